/*
 * Checks FileT records over three kinds of storage: a disk file, a global memory block for output
 * and a byte buffer for input. A record is made, opened or created, used, closed and then deleted,
 * and the same calls serve all three kinds. The expected results are 0 for success, 1 for a call
 * the record refuses or memory bounds forbid, and 100 and above for failures to open a file or to
 * use the disk.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "anyfile.h"
#include "../../anyfile/fileservices.h"
#include "scratchfolder.h"

namespace {

// A disk FileT for a plain path.
FileT* DiskFileT(const std::string& path, int32_t mode = 0)
{
    // The leading '1' marks eight-bit text. The string is deleted before the record is used, so
    // FileTNew has to keep a copy of its own.
    UStr name = UStrBuildCpy(nullptr, '1', path.c_str());
    FileT* f = FileTNew(name, mode);
    UStrDel(name);
    return f;
}

// Copies n bytes out while the movable block is locked, since its address holds only until the
// unlock. The block must be at least n bytes long.
std::string BlockBytes(HGLOBAL h, size_t n)
{
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s(p, n);
    GlobalUnlock(h);
    return s;
}

} // namespace

TEST(MemoryOutput, GrowsByWholeStepsAndKeepsWhatWasWritten)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    FileT* f = MemOutputFileTNew(h, 0, 4, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(FileOpen(f), 0);

    // The block starts at size 0 and grows in steps of 4. Ten bytes need three steps, so the size
    // is 12 while the position is 10; ten more end at 20, which is five whole steps.
    EXPECT_EQ(FileWrite(f, "0123456789", 10), 0);
    EXPECT_EQ(f->size, 12u);
    EXPECT_EQ(f->position, 10u);
    EXPECT_EQ(FileWrite(f, "abcdefghij", 10), 0);
    EXPECT_EQ(f->size, 20u);
    EXPECT_EQ(FileGetCurPos(f), 20);

    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(f->memPtr, nullptr);
    // The caller takes the (possibly moved) block and its size from the record.
    h = f->memHandle;
    // GlobalSize may report more than was asked for, so only a lower bound can be checked.
    EXPECT_GE(GlobalSize(h), 20u);
    EXPECT_EQ(BlockBytes(h, 20), "0123456789abcdefghij");
    // Deleting the record leaves the block alone, so the caller still has to free it.
    FileTDel(f);
    GlobalFree(h);
}

TEST(MemoryOutput, StepZeroRefusesWhatDoesNotFitAndIsWriteOnly)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    FileT* f = MemOutputFileTNew(h, 8, 0, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(FileOpen(f), 0);
    EXPECT_EQ(FileWrite(f, "12345678", 8), 0);
    // The block is full and may not grow, so the write fails and both position and size stay at 8.
    EXPECT_EQ(FileWrite(f, "9", 1), 1);
    EXPECT_EQ(f->position, 8u);
    EXPECT_EQ(f->size, 8u);

    // Beyond the block's size a seek fails and keeps the position.
    EXPECT_EQ(FileSeek(f, 9, 0), 1);
    EXPECT_EQ(f->position, 8u);
    EXPECT_EQ(FileSeek(f, 2, 0), 0);
    EXPECT_EQ(FileWrite(f, "ab", 2), 0);

    char c;
    int32_t got = 0;
    // An output block cannot be read, created or copied, whatever it holds.
    EXPECT_EQ(FileRead(f, &c, 1), 1);
    EXPECT_EQ(FileReadBuffer(f, &c, 1, &got), 1);
    EXPECT_EQ(FileCreate(f), 1);
    EXPECT_EQ(FileTCopy(f), nullptr);
    FileClose(f);
    // The seek to 2 made "ab" replace the bytes "34" and nothing else.
    EXPECT_EQ(BlockBytes(f->memHandle, 8), "12ab5678");
    FileTDel(f);
    GlobalFree(h);

    // A block said to be larger than it is cannot be wrapped.
    h = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(MemOutputFileTNew(h, 4096, 4, 0), nullptr);
    GlobalFree(h);
}

TEST(MemoryInput, ReadsUpToTheEndAndNoFurther)
{
    // Each byte holds its own index, so a value read back tells the offset it came from.
    std::vector<uint8_t> bytes(95);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    FileT* f = MemInputFileTNew(bytes.data(), 95, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(FileOpen(f), 0);

    uint8_t buf[100];
    int32_t got = -1;
    ASSERT_EQ(FileSeek(f, 90, 0), 0);
    // FileReadBuffer takes what is there: from 90, a request for 100 bytes yields the last 5 and
    // still succeeds.
    EXPECT_EQ(FileReadBuffer(f, buf, 100, &got), 0);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(buf[0], 90);
    EXPECT_EQ(buf[4], 94);
    EXPECT_EQ(FileGetCurPos(f), 95);

    got = -1;
    EXPECT_EQ(FileReadBuffer(f, buf, 100, &got), 0);
    EXPECT_EQ(got, 0);
    // At the end FileReadBuffer succeeds with a count of 0, but FileRead wants the exact number of
    // bytes and so fails.
    EXPECT_EQ(FileRead(f, buf, 1), 1);

    // An exact read to the end succeeds; one byte more fails and moves nothing.
    ASSERT_EQ(FileSeek(f, -10, 2), 0);
    EXPECT_EQ(FileRead(f, buf, 10), 0);
    EXPECT_EQ(buf[9], 94);
    ASSERT_EQ(FileSeek(f, 85, 0), 0);
    EXPECT_EQ(FileRead(f, buf, 11), 1);
    EXPECT_EQ(FileGetCurPos(f), 85);
    EXPECT_EQ(FileWrite(f, buf, 1), 1);
    FileTDel(f);
}

TEST(MemoryInput, SeekPastTheEndIsAllowedAndTheNextReadFails)
{
    const char bytes[] = "abcdefghij";
    FileT* f = MemInputFileTNew(bytes, 10, 0);
    ASSERT_EQ(FileOpen(f), 0);
    char c = 0;
    int32_t got = -1;
    EXPECT_EQ(FileSeek(f, 200, 0), 0);
    EXPECT_EQ(FileGetCurPos(f), 200);
    EXPECT_EQ(FileRead(f, &c, 1), 1);
    EXPECT_EQ(FileReadBuffer(f, &c, 1, &got), 0);
    EXPECT_EQ(got, 0);
    // Neither read pulls the position back to the end, so the relative seek below starts at 200.
    EXPECT_EQ(FileGetCurPos(f), 200);
    // Origin 1 counts from the current position: 200 - 195 = 5, the index of 'f'.
    EXPECT_EQ(FileSeek(f, -195, 1), 0);
    EXPECT_EQ(FileRead(f, &c, 1), 0);
    EXPECT_EQ(c, 'f');
    // An origin other than 0, 1 or 2, here 7, is refused.
    EXPECT_EQ(FileSeek(f, 0, 7), 1);
    FileTDel(f);
}

TEST(MemoryInput, HugePositionPlusCountDoesNotWrapAround)
{
    const char bytes[] = "abcdefghij";
    FileT* f = MemInputFileTNew(bytes, 10, 0);
    ASSERT_EQ(FileOpen(f), 0);
    char buf[32];
    // Position 0xFFFFFFF0: position + 32 wraps to 16 in 32 bits.
    ASSERT_EQ(FileSeek(f, -16, 0), 0);
    EXPECT_EQ(f->position, 0xFFFFFFF0u);
    EXPECT_EQ(FileRead(f, buf, 32), 1);
    uint32_t word = 0;
    EXPECT_EQ(FileReadInt16(f, &word), 1);
    ASSERT_EQ(FileSeek(f, 1, 0), 0);
    // Position 1 plus INT32_MAX does not fit in a signed 32-bit number, and a sum gone negative
    // would look smaller than the size. The read must fail and leave the position at 1, as must a
    // negative count.
    EXPECT_EQ(FileRead(f, buf, INT32_MAX), 1);
    EXPECT_EQ(FileRead(f, buf, -1), 1);
    EXPECT_EQ(FileGetCurPos(f), 1);
    FileTDel(f);
}

TEST(FileSeekFromEnd, MemoryAndDiskAgree)
{
    ScratchFolder dir;
    std::string path = dir.MakeFile("ten.bin", "0123456789");
    FileT* disk = DiskFileT(path);
    ASSERT_EQ(FileOpen(disk), 0);
    FileT* mem = MemInputFileTNew("0123456789", 10, 0);
    ASSERT_EQ(FileOpen(mem), 0);
    // In ten bytes these offsets lead to positions 7, 10 and 0, so both ends of the range are
    // covered.
    for (int32_t offset : {-3, 0, -10}) {
        ASSERT_EQ(FileSeek(disk, offset, 2), 0);
        ASSERT_EQ(FileSeek(mem, offset, 2), 0);
        EXPECT_EQ(FileGetCurPos(disk), 10 + offset);
        EXPECT_EQ(FileGetCurPos(mem), FileGetCurPos(disk)) << offset;
    }
    EXPECT_EQ(FileClose(disk), 0);
    FileTDel(disk);
    FileTDel(mem);
}

TEST(FileErrors, Win32CodesMapToFileResults)
{
    // Many Win32 codes share one result. A code with no result of its own, such as 12345, gives
    // 100, and 0 stays 0.
    struct { DWORD code; ResultCode result; } cases[] = {
        {0, 0},      {2, 101},   {6, 101},    {107, 101},  {3, 102},   {123, 102}, {267, 102},
        {4, 103},    {113, 103}, {5, 104},    {183, 104},  {999, 104}, {11, 105},  {193, 105},
        {16, 106},   {145, 106}, {21, 107},   {997, 107},  {25, 108},  {132, 108}, {32, 109},
        {33, 110},   {167, 110}, {38, 111},   {39, 112},   {112, 112}, {62, 113},  {998, 100},
        {1, 100},    {87, 100},  {12345, 100}};
    for (auto c : cases)
        EXPECT_EQ(FileErrorFromWin32(c.code), c.result) << c.code;
}

TEST(FileErrors, DiskOpenFailuresAreMapped)
{
    ScratchFolder dir;
    FileT* missing = DiskFileT(dir / "missing.kvp");
    EXPECT_EQ(FileOpen(missing), 101);
    // A failed open leaves the handle at 0, the value that stands for a closed record.
    EXPECT_EQ(missing->handle, 0);
    FileTDel(missing);

    std::string path = dir.MakeFile("locked.kvp");
    // A share mode of 0 shuts out every other open, so FileOpen meets a sharing violation, Win32
    // code 32, which maps to 109. Once this handle is closed the same record opens, so a failed
    // open does not spoil it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FileT* shared = DiskFileT(path);
    EXPECT_EQ(FileOpen(shared), 109);
    CloseHandle(h);
    EXPECT_EQ(FileOpen(shared), 0);
    FileClose(shared);
    FileTDel(shared);

    // A write through a handle opened for reading only.
    FileT* readOnly = DiskFileT(path, OF_READ);
    ASSERT_EQ(FileOpen(readOnly), 0);
    // FileWrite passes on the mapped Win32 error, here access denied as 104, while the integer
    // writer reports the same failure as a plain 100.
    EXPECT_EQ(FileWrite(readOnly, "abc", 3), 104);
    EXPECT_EQ(FileWriteInt32(readOnly, 7), 100);
    FileClose(readOnly);
    FileTDel(readOnly);
}

TEST(FileSwap, SixteenAndThirtyTwoBitReadsAndWrites)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xFF};
    for (int swap : {0, 1}) {
        FileT* f = MemInputFileTNew(bytes, sizeof bytes, 0);
        // The swap flag belongs to the record and is set before the reads. Without it the bytes 12
        // 34 56 78 are taken low byte first and give 0x78563412; with it they give 0x12345678.
        f->readSwap = swap;
        ASSERT_EQ(FileOpen(f), 0);
        int32_t v32 = 0;
        uint32_t v16 = 0, v8 = 0;
        EXPECT_EQ(FileReadInt32(f, &v32), 0);
        EXPECT_EQ(static_cast<uint32_t>(v32), swap ? 0x12345678u : 0x78563412u);
        EXPECT_EQ(FileReadInt16(f, &v16), 0);
        EXPECT_EQ(v16, swap ? 0xABCDu : 0xCDABu);
        // Bytes are never swapped; 0xFF reads as -1.
        EXPECT_EQ(FileReadInt8(f, &v8), 0);
        EXPECT_EQ(static_cast<int32_t>(v8), -1);
        // The reads of 4, 2 and 1 bytes have used up all seven, so one more fails.
        EXPECT_EQ(FileReadInt8(f, &v8), 1);
        FileTDel(f);
    }

    ScratchFolder dir;
    for (int swap : {0, 1}) {
        // The writers mirror the readers: 0x12345678 goes out low byte first unless writeSwap is
        // set. Memory and disk must both produce these seven bytes.
        const std::string expected = swap ? std::string("\x12\x34\x56\x78\xAB\xCD\xFF", 7)
                                          : std::string("\x78\x56\x34\x12\xCD\xAB\xFF", 7);
        const uint8_t ff = 0xFF;

        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
        FileT* mem = MemOutputFileTNew(h, 16, 0, 0);
        mem->writeSwap = swap;
        ASSERT_EQ(FileOpen(mem), 0);
        EXPECT_EQ(FileWriteInt32(mem, 0x12345678), 0);
        EXPECT_EQ(FileWriteInt16(mem, 0xABCD), 0);
        EXPECT_EQ(FileWriteInt8(mem, &ff), 0);
        FileClose(mem);
        EXPECT_EQ(BlockBytes(mem->memHandle, 7), expected);
        FileTDel(mem);
        GlobalFree(h);

        std::string path = dir / ("swap" + std::to_string(swap) + ".bin");
        FileT* disk = DiskFileT(path);
        disk->writeSwap = swap;
        ASSERT_EQ(FileCreate(disk), 0);
        EXPECT_EQ(FileWriteInt32(disk, 0x12345678), 0);
        EXPECT_EQ(FileWriteInt16(disk, 0xABCD), 0);
        EXPECT_EQ(FileWriteInt8(disk, &ff), 0);
        ASSERT_EQ(FileClose(disk), 0);
        // Opening the record again starts at the beginning of the file, so the bytes just written
        // can be read back.
        ASSERT_EQ(FileOpen(disk), 0);
        char back[8] = {};
        EXPECT_EQ(FileRead(disk, back, 7), 0);
        EXPECT_EQ(std::string(back, 7), expected);
        // The file is read to its end: every further integer read is short.
        int32_t v32 = 0;
        uint32_t v16 = 0;
        EXPECT_EQ(FileReadInt32(disk, &v32), 100);
        EXPECT_EQ(FileReadInt16(disk, &v16), 100);
        FileClose(disk);
        FileTDel(disk);
    }
}

TEST(FileDisk, CreateWriteReopenAndRead)
{
    ScratchFolder dir;
    std::string path = dir / "data.bin";
    FileT* f = DiskFileT(path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileClose(f), 0);     // never opened
    ASSERT_EQ(FileCreate(f), 0);
    EXPECT_EQ(FileWrite(f, "hello world", 11), 0);
    EXPECT_EQ(FileWrite(f, "", 0), 0);
    EXPECT_EQ(FileGetCurPos(f), 11);
    ASSERT_EQ(FileClose(f), 0);
    EXPECT_EQ(f->handle, 0);
    EXPECT_EQ(FileClose(f), 0);     // closing twice is harmless

    // A zero-byte write does not cut the file at the position.
    ASSERT_EQ(FileOpen(f), 0);
    char buf[32] = {};
    EXPECT_EQ(FileRead(f, buf, 5), 0);
    EXPECT_STREQ(buf, "hello");
    int32_t got = 0;
    EXPECT_EQ(FileReadBuffer(f, buf, 32, &got), 0);
    // Five of the eleven bytes were read before, so six are left.
    EXPECT_EQ(got, 6);
    EXPECT_EQ(FileSeek(f, 6, 0), 0);
    EXPECT_EQ(FileRead(f, buf, 6), 100);    // only five bytes are left
    FileClose(f);

    FileT* copy = FileTCopy(f);
    ASSERT_NE(copy, nullptr);
    // The copy has the same name in memory of its own and no open handle, so both records can be
    // deleted independently.
    EXPECT_STREQ(copy->name, f->name);
    EXPECT_NE(copy->name, f->name);
    EXPECT_EQ(copy->handle, 0);
    FileTDel(copy);
    FileTDel(f);

    char c;
    FileT* closed = DiskFileT(path);
    // On a record that was never opened, reads, writes and seeks return 1. FileGetCurPos returns
    // -1, since 0 is a valid position.
    EXPECT_EQ(FileRead(closed, &c, 1), 1);
    EXPECT_EQ(FileWrite(closed, &c, 1), 1);
    EXPECT_EQ(FileSeek(closed, 0, 0), 1);
    EXPECT_EQ(FileGetCurPos(closed), -1);
    FileTDel(closed);
    EXPECT_EQ(FileTDel(nullptr), 0);
}

TEST(FileOpenNames, OnlyEightBitNamesOpen)
{
    UStr wide = UStrBuildCpy(nullptr, '2', L"C:\\a.kvp");
    FileT* f = FileTNew(wide, 0);
    UStrDel(wide);
    ASSERT_NE(f, nullptr);
    // The '2' marks wide text. FileTNew accepts such a name and keeps its mark; it is opening and
    // creating that refuse it with 100.
    EXPECT_EQ(f->name[0], '2');
    EXPECT_EQ(FileOpen(f), 100);
    EXPECT_EQ(FileCreate(f), 100);
    FileTDel(f);
    EXPECT_EQ(FileTNew(nullptr, 0), nullptr);
    EXPECT_EQ(FileOpen(nullptr), 1);
    EXPECT_EQ(FileClose(nullptr), 1);
}

TEST(FileOpenInternet, AFailedDownloadGives100AndLeavesNoTemporaryFile)
{
    ScratchFolder dir;
    ScratchFolder temp;
    char oldTmp[MAX_PATH] = "";
    DWORD had = GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
    // Windows looks at TMP first when it picks the temporary folder. Pointing it at an empty
    // scratch folder makes any leftover download show up in the listing.
    SetEnvironmentVariableA("TMP", (temp.Path() + "\\").c_str());

    std::string shortcut = dir.MakeFile("site.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:1/x.kvp\r\n");
    // The transfer goes to port 1 of this machine, where normally no server listens, so it fails
    // without an outside network. The three names cover a plain address, one with backslashes and
    // a shortcut file that holds an address.
    for (std::string name : {std::string("http://127.0.0.1:1/x.kvp"), std::string("ftp:\\\\127.0.0.1:1\\x.kvp"),
                             shortcut}) {
        FileT* f = DiskFileT(name);
        EXPECT_EQ(FileOpen(f), 100) << name;
        EXPECT_EQ(f->handle, 0);
        // The failed open has already cleared the temporary name and the dialog, so the close that
        // follows has nothing to do and succeeds.
        EXPECT_EQ(f->tempName, nullptr);
        EXPECT_EQ(f->dialog, nullptr);
        EXPECT_EQ(FileClose(f), 0);
        FileTDel(f);
        EXPECT_EQ(temp.Listing(), "") << name;
    }
    // Passing null removes the variable, which restores a machine where TMP was not set.
    SetEnvironmentVariableA("TMP", had ? oldTmp : nullptr);
}

TEST(FileIsInternet, AddressesAndShortcuts)
{
    // A null address marks a name that is not on the internet. An address comes back as given,
    // with "URL:" and "%20" untouched. A drive letter, "mailto:" or an "http:" further along the
    // name does not count.
    struct { const char* name; const char* address; } cases[] = {
        {"http://host/a.kvp", "http://host/a.kvp"},
        {"FTP://user@host:2121/pub/x.kvp", "FTP://user@host:2121/pub/x.kvp"},
        {"URL:http://host/a%20b.kvp", "URL:http://host/a%20b.kvp"},
        {"C:\\temp\\x.kvp", nullptr},
        {"x.kvp", nullptr},
        {"mailto:someone@host", nullptr},
        {"dir/http:x", nullptr},
    };
    for (auto c : cases) {
        HeapText a(FileIsInternet(c.name));
        if (!c.address) {
            EXPECT_EQ(a.p, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(a.p, nullptr) << c.name;
        EXPECT_STREQ(a.p, c.address);
        // The block has room for MAX_PATH characters however short the address is.
        EXPECT_GE(HeapSize(GetProcessHeap(), 0, a.p), static_cast<SIZE_T>(MAX_PATH));
    }
    EXPECT_EQ(FileIsInternet(nullptr), nullptr);

    // An address too long to keep comes back empty, which the transfer refuses.
    HeapText tooLong(FileIsInternet(("http://host/" + std::string(300, 'p')).c_str()));
    ASSERT_NE(tooLong.p, nullptr);
    EXPECT_STREQ(tooLong.p, "");

    // A shortcut is read from where its (relative) name says, and may hold no address.
    ScratchFolder dir;
    dir.MakeFile("site.URL", "[InternetShortcut]\r\nURL=ftp://host/pub/x.kvc\r\n");
    dir.MakeFile("empty.url", "[InternetShortcut]\r\n");
    char before[MAX_PATH];
    ASSERT_EQ(DirectoryCurrentGet(before), 0);
    SetCurrentDirectoryA(dir.Path().c_str());
    HeapText site(FileIsInternet("site.URL"));
    HeapText empty(FileIsInternet("empty.url"));
    // The folder is restored before the ASSERT lines, because a failed ASSERT leaves the test at
    // once and would keep the whole process in the scratch folder.
    SetCurrentDirectoryA(before);
    ASSERT_NE(site.p, nullptr);
    EXPECT_STREQ(site.p, "ftp://host/pub/x.kvc");
    ASSERT_NE(empty.p, nullptr);
    EXPECT_STREQ(empty.p, "");
}
