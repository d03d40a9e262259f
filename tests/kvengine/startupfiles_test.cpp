// The shell's start-up files: found in the program's folders, opened at start, saved at exit
// when open and modified. Opening and saving are observed on their way (startupfiles.wrap);
// outside these tests an open goes on to the engine's own.
#include <string>
#include <vector>
#include "enginefiles.h"

namespace {

bool gRecording = false;

struct Calls {
    std::vector<std::string> opened;    // type character and text of each name
    std::vector<RFile*> saved;
} gCalls;

} // namespace

extern "C" ResultCode __real_ESFileOpen(UStr name);
extern "C" ResultCode __wrap_ESFileOpen(UStr name)
{
    if (!gRecording)
        return __real_ESFileOpen(name);
    std::string seen;
    if (name) {
        seen += name[0];
        seen += TextOf(name);
    }
    gCalls.opened.push_back(seen);
    return RC_OK;
}

extern "C" ResultCode __real_EFileSave(RFile* file, UStr path, int32_t* kind, int32_t code);
extern "C" ResultCode __wrap_EFileSave(RFile* file, UStr path, int32_t* kind, int32_t code)
{
    if (!gRecording)
        return __real_EFileSave(file, path, kind, code);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(kind, nullptr);
    EXPECT_EQ(code, file->prop.kind);
    gCalls.saved.push_back(file);
    return RC_OK;
}

namespace {

class StartupFiles : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        gCalls = Calls();
        gRecording = true;
        scratch.MakeFolder("Program\\Catalog");
    }
    void TearDown() override
    {
        gRecording = false;
        ProgramFolderTest::TearDown();
    }
};

TEST_F(StartupFiles, AFileNotWhereItsNameSaysIsFoundAndTheNameReplaced)
{
    scratch.MakeFile("Program\\Catalog\\Start.kvc");
    scratch.MakeFile("Program\\resource.kvm");
    scratch.MakeFile("shared.kvb");     // above the program's folder

    struct Case {
        const char* name;
        ResultCode expected;
        std::string opened;             // the name handed on, or none
    } cases[] = {
        {"start.kvc", RC_OK, "1" + program + "\\Catalog\\start.kvc"},
        {"Elsewhere\\start.kvc", RC_OK, "1" + program + "\\Catalog\\start.kvc"},
        {"resource.kvm", RC_OK, "1" + program + "\\resource.kvm"},
        {"shared.kvb", RC_OK, "1" + scratch.Path() + "\\shared.kvb"},
        {"nowhere.kvc", RC_FILE_NOT_FOUND, ""},
        {"noextension", RC_FAIL, ""},
    };
    for (const Case& c : cases) {
        gCalls = Calls();
        UStr name = Str(c.name);
        EXPECT_EQ(ESFile(&name, 1), c.expected) << c.name;
        if (c.opened.empty()) {
            EXPECT_TRUE(gCalls.opened.empty()) << c.name;
            EXPECT_EQ(TextOf(name), c.name);
        } else {
            EXPECT_EQ(gCalls.opened, std::vector<std::string>{c.opened}) << c.name;
            EXPECT_EQ(std::string(name, 1) + TextOf(name), c.opened) << c.name;
        }
        UStrDel(name);
    }
    // The current folder is the caller's again.
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_NE(std::string(current), program);
}

TEST_F(StartupFiles, AWorkStringIsOpenedAsText)
{
    // A work string that holds text, as the command line and the file history keep names.
    std::string path = scratch.MakeFile("Program\\Catalog\\Start.kvc");
    UStr name = Str(path.c_str());
    name[0] = '*';
    ASSERT_EQ(ESFile(&name, 1), RC_OK);
    EXPECT_EQ(gCalls.opened, std::vector<std::string>{"1" + path});
    EXPECT_EQ(name[0], '1');
    UStrDel(name);
}

TEST_F(StartupFiles, OnlyAnOpenModifiedFileIsSavedAtExit)
{
    std::string path = scratch.MakeFile("Program\\resource.kvm");
    RFile* file = FileMake(path.c_str(), ID(0, 50, 1));
    file->prop.kind = FILEKIND_PROJECT;
    Open(file);

    UStr name = Str("resource.kvm");
    EXPECT_EQ(ESFile(&name, 0), RC_OK);          // not modified: nothing written
    EXPECT_TRUE(gCalls.saved.empty());
    for (RFileModifiedMark mark : {FILEMARK_MODIFIED, FILEMARK_NEW_FROM_TEMPLATE}) {
        gCalls.saved.clear();
        file->modified = mark;
        EXPECT_EQ(ESFile(&name, 0), RC_OK);
        EXPECT_EQ(gCalls.saved, std::vector<RFile*>{file});
    }
    UStrDel(name);

    // A start-up file that is not open (or exists nowhere) has nothing to save.
    gCalls.saved.clear();
    scratch.MakeFile("Program\\Catalog\\Closed.kvc");
    for (const char* other : {"Closed.kvc", "nowhere.kvc"}) {
        UStr n = Str(other);
        EXPECT_EQ(ESFile(&n, 0), RC_OK) << other;
        UStrDel(n);
    }
    EXPECT_TRUE(gCalls.saved.empty());
    EXPECT_TRUE(gCalls.opened.empty());

    // Not started, or no name: 1.
    UStr n = Str("resource.kvm");
    EngineSet(nullptr);
    EXPECT_EQ(ESFile(&n, 1), RC_FAIL);
    EngineSet(engine);
    EXPECT_EQ(ESFile(nullptr, 1), RC_FAIL);
    UStrDel(n);
}

} // namespace
