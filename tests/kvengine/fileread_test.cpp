// Reading one file (header only or all of it), and the local copy of a download that asks for
// one: where it goes, which names and which existing files it may replace.
#include <string>
#include "../anyfile/net/netserver.h"
#include "../shared/fakeshell.h"
#include "enginefiles.h"

// A copy that breaks off halfway: the bytes after the first write do not reach the file. Also
// set by the image import's tests, for a catalog template that cannot be written.
bool gCopyBreaks = false;
extern "C" ResultCode __real_FileWrite(FileT* f, const void* buffer, int32_t count);
extern "C" ResultCode __wrap_FileWrite(FileT* f, const void* buffer, int32_t count)
{
    if (!gCopyBreaks)
        return __real_FileWrite(f, buffer, count);
    __real_FileWrite(f, buffer, count / 2);
    return RC_FILE_DISK_FULL;
}

namespace {

const SummaryID kChairs = ID(0, 40, 1);
const SummaryID kOther = ID(0, 40, 2);

class ReadFile : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        gFakeShell = FakeShell();
    }
    void TearDown() override
    {
        gCopyBreaks = false;
        ProgramFolderTest::TearDown();
    }
    // A file as a download leaves it: named by its address, its bytes in a temporary copy of
    // source, its summary with the identifier and the keep-local-copy flag as given.
    RFile* Downloaded(const std::string& address, const std::string& source, SummaryID id, FileKind kind,
                      uint32_t flags = RSUMMARY_KEEPLOCAL)
    {
        RFile* f = RFileNew();
        f->prop.kind = kind;
        RSummary* s = RSummaryNew();
        s->id = id;
        s->flags = flags;
        RSummaryAddToFile(f, s);
        OwnedUStr name(Str(address.c_str()));
        f->file = FileTNew(name.s, 0);
        char* temp = TempFileNameCreate(scratch.Path().c_str(), nullptr);
        CopyFileA(source.c_str(), temp, FALSE);
        f->file->tempName = temp;
        f->file->handle = _lopen(temp, OF_READ);     // open on the copy, as after the read
        EXPECT_NE(f->file->handle, HFILE_ERROR);
        return f;
    }
};

TEST_F(ReadFile, TheScanReadsTheHeaderAndTheOpenAllOfIt)
{
    std::string path = scratch / "Chairs.kvc";
    ASSERT_TRUE(NativeFileWrite(path, FILEKIND_CATALOG, kChairs));
    OwnedUStr name(Str(path.c_str()));

    RFile* probe = RFileNew();
    ASSERT_EQ(EFileScan(probe, name.s), RC_OK);
    ASSERT_NE(probe->file, nullptr);
    EXPECT_EQ(TextOf(probe->file->name), path);
    EXPECT_EQ(IDCompare(&probe->prop.summary->id, &kChairs), 1);
    EXPECT_EQ(RFileDel(probe), RC_OK);

    gFakeShell = FakeShell();
    RFile* f = RFileNew();
    ASSERT_EQ(EFileOpen(f, name.s), RC_OK);
    EXPECT_EQ(IDCompare(&f->prop.summary->id, &kChairs), 1);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);
    EXPECT_EQ(TextOf(f->file->name), path);
    ASSERT_FALSE(gFakeShell.barTexts.empty());
    EXPECT_EQ(gFakeShell.barTexts[0], "Opening... " + path);
    EXPECT_FALSE(gFakeShell.barShown);
    EXPECT_EQ(RFileDel(f), RC_OK);

    // A file the reader refuses, or none at all: the code, and no file object left behind.
    std::string cut = scratch.MakeFile("Cut.kvc", FileBytes(path).substr(0, 30));
    std::string missing = scratch / "Missing.kvc";
    struct Case {
        std::string path;
        ResultCode expected;
    } cases[] = {{cut, RC_FILE_INVALID}, {missing, RC_FILE_NOT_FOUND}};
    for (const Case& c : cases) {
        OwnedUStr n(Str(c.path.c_str()));
        for (bool scan : {true, false}) {
            RFile* g = RFileNew();
            EXPECT_EQ(scan ? EFileScan(g, n.s) : EFileOpen(g, n.s), c.expected) << c.path << scan;
            EXPECT_EQ(g->file, nullptr);
            EXPECT_EQ(RFileDel(g), RC_OK);
        }
    }
    RFile* g = RFileNew();
    EXPECT_EQ(EFileOpen(g, nullptr), RC_FAIL);
    EXPECT_EQ(RFileDel(g), RC_OK);
}

TEST_F(ReadFile, OnlyAPlainNameWithItsKindsExtensionGetsALocalPath)
{
    const FileKind project = FILEKIND_PROJECT, catalog = FILEKIND_CATALOG, templ = FILEKIND_TEMPLATE, other = 8;
    struct Case {
        const char* name;
        const FileKind* kind;
        const char* expected;   // under the program folder, or null
    } cases[] = {
        {"http://host/cat/Chairs.kvc", &catalog, "Catalog\\Chairs.kvc"},
        {"http://host/cat/Chairs.kvc", nullptr, "Catalog\\Chairs.kvc"},
        {"ftp://host/Plan.kvt", &templ, "Template\\Plan.kvt"},
        {"C:\\somewhere\\Room.kvp", &project, "Project\\Room.kvp"},
        {"http://host/cat/Chairs.kvp", &catalog, nullptr},   // another kind's extension
        {"http://host/cat/Chairs", &catalog, nullptr},
        {"http://host/cat/", &catalog, nullptr},
        {"http://host/cat/..", &catalog, nullptr},
        {"http://host/.", nullptr, nullptr},
        {"http://host/c:Chairs.kvc", &catalog, nullptr},
        {"http://host/x.kvc", &other, nullptr},
    };
    for (const Case& c : cases) {
        OwnedUStr path(EFileLocalPath(c.name, c.kind));
        if (c.expected)
            EXPECT_EQ(TextOf(path.s), program + "\\" + c.expected) << c.name;
        else
            EXPECT_EQ(path.s, nullptr) << c.name << " gave " << TextOf(path.s);
    }
    EXPECT_EQ(EFileLocalPath(nullptr, &catalog), nullptr);
}

TEST_F(ReadFile, ALocalCopyReplacesOnlyACopyOfTheSameFile)
{
    const std::string address = "http://host/cat/Chairs.kvc";
    std::string source = scratch / "download.kvc";
    ASSERT_TRUE(NativeFileWrite(source, FILEKIND_CATALOG, kChairs));
    std::string local = scratch.MakeFolder("Program\\Catalog") + "\\Chairs.kvc";
    std::string stranger = scratch / "stranger.kvc";
    ASSERT_TRUE(NativeFileWrite(stranger, FILEKIND_CATALOG, kOther));
    std::string older = scratch / "older.kvc";
    ASSERT_TRUE(NativeFileWrite(older, FILEKIND_CATALOG, kChairs, RSUMMARY_KEEPLOCAL | RSUMMARY_LISTED));
    ASSERT_NE(FileBytes(older), FileBytes(source));

    struct Case {
        const char* what;
        std::string existing;       // copied to the local path first, or none
        bool readOnly;
        uint32_t flags;
        bool breaks;
        ResultCode expected;
        bool copied;                // the local file holds the download afterwards
    } cases[] = {
        {"no file there", "", false, RSUMMARY_KEEPLOCAL, false, RC_OK, true},
        {"another file's copy", stranger, false, RSUMMARY_KEEPLOCAL, false, RC_OK, false},
        {"an older read-only copy", older, true, RSUMMARY_KEEPLOCAL, false, RC_OK, true},
        {"a copy that breaks off", older, false, RSUMMARY_KEEPLOCAL, true, RC_FILE_DISK_FULL, false},
        {"no keep-local flag", "", false, 0, false, RC_OK, false},
    };
    for (const Case& c : cases) {
        SetFileAttributesA(local.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(local.c_str());
        if (!c.existing.empty()) {
            ASSERT_TRUE(CopyFileA(c.existing.c_str(), local.c_str(), FALSE));
            if (c.readOnly)
                SetFileAttributesA(local.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        std::string before = FileBytes(local);
        RFile* f = Downloaded(address, source, kChairs, FILEKIND_CATALOG, c.flags);
        gCopyBreaks = c.breaks;
        EXPECT_EQ(EFileLocalCopy(f), c.expected) << c.what;
        gCopyBreaks = false;
        if (c.copied) {
            EXPECT_EQ(FileBytes(local), FileBytes(source)) << c.what;
            EXPECT_EQ(TextOf(f->file->name), local) << c.what;
        } else {
            EXPECT_EQ(FileBytes(local), before) << c.what;
            EXPECT_EQ(TextOf(f->file->name), address) << c.what;
        }
        // Nothing is left beside the local file but the local file.
        EXPECT_EQ(scratch.Listing("Program\\Catalog"), before.empty() && !c.copied ? "" : "Chairs.kvc") << c.what;
        EXPECT_EQ(RFileDel(f), RC_OK);
    }

    // A file that was not downloaded is read where it is.
    RFile* f = Downloaded(address, source, kChairs, FILEKIND_CATALOG);
    FileClose(f->file);
    EXPECT_EQ(EFileLocalCopy(f), RC_OK);
    EXPECT_EQ(TextOf(f->file->name), address);
    EXPECT_EQ(RFileDel(f), RC_OK);
}

TEST_F(ReadFile, ADownloadedCatalogThatKeepsALocalCopyIsNamedByIt)
{
    std::string source = scratch / "served.kvc";
    ASSERT_TRUE(NativeFileWrite(source, FILEKIND_CATALOG, kChairs, RSUMMARY_KEEPLOCAL));
    std::string bytes = FileBytes(source);
    nettest::HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes, 0}};
    server.Start();

    std::string address = "http://127.0.0.1:" + std::to_string(server.listener.port) + "/catalogs/Chairs.kvc";
    OwnedUStr name(Str(address.c_str()));
    RFile* f = RFileNew();
    ASSERT_EQ(EFileOpen(f, name.s), RC_OK);
    server.Join();
    std::string local = program + "\\Catalog\\Chairs.kvc";
    EXPECT_EQ(TextOf(f->file->name), local);
    EXPECT_EQ(FileBytes(local), bytes);
    EXPECT_EQ(f->file->tempName, nullptr);     // the downloaded copy is gone
    EXPECT_EQ(IDCompare(&f->prop.summary->id, &kChairs), 1);
    EXPECT_EQ(RFileDel(f), RC_OK);
}

} // namespace
