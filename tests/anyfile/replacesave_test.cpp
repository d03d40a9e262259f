// Saving by replacement: the old file stays unless the whole new one reached the disk.
#include <gtest/gtest.h>
#include <string>
#include "anyfile.h"
#include "scratchfolder.h"

namespace {

struct Writing {
    std::string bytes;          // what the writer writes
    ResultCode answer = RC_OK;  // and then answers
    int calls = 0;
};

ResultCode WriteBytes(FileT* f, void* context)
{
    Writing* w = static_cast<Writing*>(context);
    ++w->calls;
    ResultCode rc = FileWrite(f, w->bytes.data(), static_cast<int32_t>(w->bytes.size()));
    return rc != RC_OK ? rc : w->answer;
}

// The whole file, or "<none>" when it cannot be read.
std::string Contents(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<none>";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// A folder of the scratch tree of 200 characters, and a file in it whose path has 'length'.
std::string LongFolder(const ScratchFolder& dir)
{
    return std::string(200 - dir.Path().size() - 1, 'f');
}

std::string PathOfLength(const ScratchFolder& dir, size_t length)
{
    std::string folder = dir.MakeFolder(LongFolder(dir));
    return folder + "\\" + std::string(length - folder.size() - 5, 'n') + ".kvp";
}

TEST(FileReplaceSave, ReplacesOnlyWhenTheWholeWriteReachedTheDisk)
{
    enum Setup { kOld, kNone, kHeldOpen };
    struct Case {
        const char* what;
        size_t length;          // of the target path; 0 = a short name
        Setup setup;
        ResultCode answer;      // of the writer
        ResultCode want;
    } cases[] = {
        {"short name over an old file", 0, kOld, RC_OK, RC_OK},
        {"new file", 0, kNone, RC_OK, RC_OK},
        {"258 characters", 258, kOld, RC_OK, RC_OK},
        {"259 characters", 259, kOld, RC_OK, RC_OK},
        {"259 characters, new file", 259, kNone, RC_OK, RC_OK},
        {"the writer fails", 0, kOld, RC_FILE_DISK_FULL, RC_FILE_DISK_FULL},
        {"the writer fails at 259 characters", 259, kOld, RC_FAIL, RC_FAIL},
        {"target held open without sharing", 0, kHeldOpen, RC_OK, RC_FILE_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        std::string target = c.length ? PathOfLength(dir, c.length) : dir / "design.kvp";
        ASSERT_EQ(target.size(), c.length ? c.length : target.size()) << c.what;
        if (c.setup != kNone)
            dir.MakeFile(target.substr(dir.Path().size() + 1), "old contents");
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.setup == kHeldOpen)
            held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_EQ(held == INVALID_HANDLE_VALUE, c.setup != kHeldOpen) << c.what;

        Writing w{"new contents", c.answer};
        EXPECT_EQ(FileReplaceSave(target.c_str(), WriteBytes, &w), c.want) << c.what;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(w.calls, 1) << c.what;
        std::string was = c.setup == kNone ? "<none>" : "old contents";
        EXPECT_EQ(Contents(target), c.want == RC_OK ? w.bytes : was) << c.what;
        // Nothing but the target is left beside it.
        std::string name = target.substr(target.rfind('\\') + 1);
        EXPECT_EQ(dir.Listing(c.length ? LongFolder(dir) : ""), c.want == RC_OK || c.setup != kNone ? name : "")
            << c.what;
    }
}

TEST(FileReplaceSave, RefusesWhatItCannotSaveWithoutWriting)
{
    ScratchFolder dir;
    Writing w{"new contents"};
    // A target longer than any the file services take.
    std::string tooLong = PathOfLength(dir, 260);
    ASSERT_EQ(tooLong.size(), 260u);
    EXPECT_EQ(FileReplaceSave(tooLong.c_str(), WriteBytes, &w), RC_FILE_BAD_PATH);
    // A folder that is not there.
    EXPECT_EQ(FileReplaceSave((dir / "missing\\design.kvp").c_str(), WriteBytes, &w), RC_FILE_BAD_PATH);
    EXPECT_EQ(FileReplaceSave(nullptr, WriteBytes, &w), RC_FAIL);
    EXPECT_EQ(FileReplaceSave("", WriteBytes, &w), RC_FAIL);
    EXPECT_EQ(FileReplaceSave((dir / "design.kvp").c_str(), nullptr, &w), RC_FAIL);
    EXPECT_EQ(w.calls, 0);
    EXPECT_EQ(dir.Listing(), LongFolder(dir));
    EXPECT_EQ(dir.Listing(LongFolder(dir)), "");
}

} // namespace
