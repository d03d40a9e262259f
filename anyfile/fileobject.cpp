// The file object: disk files, memory input blocks, growable memory output blocks, and
// Internet addresses downloaded into a temporary copy.
#include <stdlib.h>
#include <string.h>
#include <string>
#include "fileservices.h"
#include "net/transfer.h"
#include "net/url.h"

namespace {

// Gives one set of open, read, write and seek calls to disk files, caller-supplied memory and
// downloaded addresses. Each call tests memHandle and memPtr to pick the output block, input block
// or disk path. The integer readers and writers go through ReadExact and WriteExact and swap bytes
// when readSwap or writeSwap is set. An address is downloaded to a temporary file at open, then
// treated as a disk file until FileClose deletes it. Disk calls need FileOpen or FileCreate first,
// as a handle of 0 means not open.
bool IsOutputBlock(const FileT* f) { return f->memHandle != nullptr; }
// The handle has to be tested too, because a locked output block also has memPtr set.
bool IsInputBlock(const FileT* f) { return !f->memHandle && f->memPtr; }
bool IsMemory(const FileT* f) { return f->memHandle || f->memPtr; }

// The zero fill matters: handle 0 means not open, and null pointers mean no memory block, no
// temporary copy and no dialog. The constructors set only what differs.
FileT* FileTAlloc()
{
    return static_cast<FileT*>(calloc(1, sizeof(FileT)));
}

// Has to run before another Windows call can replace the thread's last error.
ResultCode LastFileError()
{
    return FileErrorFromWin32(GetLastError());
}

// Locks an output block's handle into memPtr. A block of no bytes has no address; that is
// not a failure, the first write grows it.
ResultCode MemLock(FileT* f)
{
    if (f->memPtr)
        return RC_OK;
    void* p = GlobalLock(f->memHandle);
    if (!p && GlobalSize(f->memHandle) != 0)
        return RC_FAIL;
    f->memPtr = static_cast<uint8_t*>(p);
    return RC_OK;
}

// Clearing memPtr keeps locks and unlocks paired: MemLock does nothing while it is set, and a
// second MemUnlock does nothing once it is null.
void MemUnlock(FileT* f)
{
    if (f->memPtr) {
        GlobalUnlock(f->memHandle);
        f->memPtr = nullptr;
    }
}

// Reverses the four bytes: 0x11223344 gives 0x11, 0x3300, 0x220000 and 0x44000000, together
// 0x44332211.
uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The shift works on a wider int, so the cast drops the excess: 0x1234 gives 0x123412, cut to
// 0x3412.
uint16_t Swap16(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

// Reads exactly n (1, 2 or 4) bytes for the integer readers.
ResultCode ReadExact(FileT* f, void* bytes, int32_t n)
{
    if (!f)
        return RC_FAIL;
    if (IsMemory(f)) {
        int32_t got = 0;
        if (FileReadBuffer(f, bytes, n, &got) != RC_OK || got != n)
            return RC_FAIL;
        return RC_OK;
    }
    if (!f->handle)
        return RC_FAIL;
    UINT got = _lread(f->handle, bytes, static_cast<UINT>(n));
    return got == static_cast<UINT>(n) ? RC_OK : RC_FILE;
}

// Writes exactly n (1, 2 or 4) bytes for the integer writers.
ResultCode WriteExact(FileT* f, const void* bytes, int32_t n)
{
    if (!f)
        return RC_FAIL;
    if (IsMemory(f))
        return FileWrite(f, bytes, n) == RC_OK ? RC_OK : RC_FAIL;
    if (!f->handle)
        return RC_FAIL;
    UINT put = _lwrite(f->handle, static_cast<LPCCH>(bytes), static_cast<UINT>(n));
    return put == static_cast<UINT>(n) ? RC_OK : RC_FILE;
}

// Opens a disk name with _lopen; the handle or 0.
ResultCode DiskOpen(FileT* f, const char* name)
{
    HFILE h = _lopen(name, f->mode);
    if (h == HFILE_ERROR) {
        f->handle = 0;
        return LastFileError();
    }
    f->handle = h;
    return RC_OK;
}

// The null left in tempName makes a repeated call harmless and tells InternetOpen that the
// download failed.
void TempCopyDelete(FileT* f)
{
    if (f->tempName) {
        DeleteFileA(f->tempName);
        FileHeapTextDel(f->tempName);
        f->tempName = nullptr;
    }
}

// After a download the name that is kept (and stored by whoever keeps the FileT) carries no
// user name or password.
void NameWithoutUserInfo(FileT* f)
{
    try {
        std::string clean = CUrlWithoutUserInfo(f->name + 1);
        if (clean == f->name + 1)
            return;
        UStr name = UStrBuildCpy(f->name, '1', clean.c_str());
        if (name)
            f->name = name;
    } catch (...) {
    }
}

// Downloads an address into a new temporary file behind the transfer dialog, then opens it.
ResultCode InternetOpen(FileT* f, char* address)
{
    f->tempName = TempFileNameCreate(nullptr, nullptr);
    if (!f->tempName)
        return RC_FILE;
    // Changes the caller's address text in place, before the transfer gets it.
    for (char* p = address; *p; ++p)
        if (*p == '\\')
            *p = '/';

    // The dialog is a courtesy to the user; a download runs without it.
    f->dialog = TransferDialogNew(f);

    int32_t status = FileInternetTransfer(f->tempName, address, TransferProgress, TransferSignatureCheck, f);
    if (status != 0)
        TempCopyDelete(f);
    else
        NameWithoutUserInfo(f);
    // The dialog goes away after success and failure alike, before the outcome is looked at.
    if (f->dialog) {
        DestroyWindow(f->dialog);
        f->dialog = nullptr;
    }
    // The failed transfer cleared tempName above, so null here stands for a non-zero status.
    if (!f->tempName)
        return RC_FILE;
    ResultCode rc = DiskOpen(f, f->tempName);
    if (rc != RC_OK)
        TempCopyDelete(f);      // nothing would ever delete it otherwise
    return rc;
}

} // namespace

// Searches the rows in order, so 112 gives RC_FILE_DISK_FULL and a code in no row gives RC_FILE.
ResultCode FileErrorFromWin32(DWORD code)
{
    struct Range {
        ResultCode result;
        DWORD codes[20];
    };
    static const Range table[] = {
        {RC_FILE_NOT_FOUND, {2, 6, 18, 107}},
        {RC_FILE_BAD_PATH, {3, 15, 17, 34, 52, 53, 55, 67, 70, 85, 111, 123, 124, 125, 144, 154, 161, 206, 208, 267}},
        {RC_FILE_TOO_MANY_OPEN, {4, 36, 68, 113}},
        {RC_FILE_ACCESS_DENIED, {5, 12, 19, 29, 54, 58, 64, 65, 71, 80, 82, 86, 170, 183, 999}},
        {RC_FILE_INVALID, {11, 26, 60, 66, 114, 182, 191, 193}},
        {RC_FILE_REMOVE_DIR, {16, 145}},
        {RC_FILE_HARDWARE, {20, 21, 22, 23, 57, 59, 88, 117, 995, 996, 997}},
        {RC_FILE_SEEK, {24, 25, 27, 30, 131, 132}},
        {RC_FILE_SHARING, {32}},
        {RC_FILE_LOCK, {33, 108, 167}},
        {RC_FILE_EOF, {38}},
        {RC_FILE_DISK_FULL, {39, 112}},
        {RC_FILE_SERVER_FULL, {62}},
    };
    // Must come before the search: the unused slots of each row are zero, so code 0 would
    // otherwise match the first row.
    if (code == 0)
        return RC_OK;
    for (const Range& r : table)
        for (DWORD c : r.codes)
            if (c == code)
                return r.result;
    return RC_FILE;
}

// The mode is only stored here; DiskOpen hands it to _lopen. Nothing is opened yet.
extern "C" FileT* FileTNew(UStr name, int32_t mode)
{
    if (!name)
        return nullptr;
    FileT* f = FileTAlloc();
    if (!f)
        return nullptr;
    f->name = UStrBuild(nullptr, name);
    if (!f->name) {
        free(f);
        return nullptr;
    }
    f->mode = mode;
    return f;
}

// Reads come straight from the caller's bytes, which must outlive the object and are not freed by
// FileTDel. The const is cast away only to fit the field; FileWrite refuses input blocks.
extern "C" FileT* MemInputFileTNew(const void* bytes, uint32_t size, int32_t mode)
{
    if (!bytes)
        return nullptr;
    FileT* f = FileTAlloc();
    if (!f)
        return nullptr;
    f->memPtr = static_cast<uint8_t*>(const_cast<void*>(bytes));
    f->size = size;
    f->mode = mode;
    return f;
}

// A step of 0 makes the block fixed in size; otherwise FileWrite grows it by whole steps. The
// handle is not locked until FileOpen or the first write.
extern "C" FileT* MemOutputFileTNew(HGLOBAL handle, uint32_t size, uint32_t step, int32_t mode)
{
    // The block must really hold the size it is said to have.
    if (!handle || size > GlobalSize(handle))
        return nullptr;
    FileT* f = FileTAlloc();
    if (!f)
        return nullptr;
    f->memHandle = handle;
    f->size = size;
    f->step = step;
    f->mode = mode;
    return f;
}

// Frees the object and its name but not the memory block, which stays with the caller. An open
// disk file needs FileClose first, since that closes the handle and removes the temporary copy.
extern "C" ResultCode FileTDel(FileT* f)
{
    if (!f)
        return RC_OK;
    if (IsOutputBlock(f))
        MemUnlock(f);
    UStrDel(f->name);
    free(f);
    return RC_OK;
}

// The copy starts closed at position 0 with the same name, mode and swap flags. Memory objects are
// refused, so two objects never share a block this way.
extern "C" FileT* FileTCopy(FileT* f)
{
    if (!f || IsMemory(f))
        return nullptr;
    FileT* c = FileTNew(f->name, f->mode);
    if (c) {
        c->readSwap = f->readSwap;
        c->writeSwap = f->writeSwap;
    }
    return c;
}

extern "C" ResultCode FileOpen(FileT* f)
{
    if (!f)
        return RC_FAIL;
    // Opening an output block rewinds it but keeps its size and contents, so new writes go over
    // the old bytes.
    if (IsOutputBlock(f)) {
        if (MemLock(f) != RC_OK)
            return RC_FAIL;
        f->position = 0;
        return RC_OK;
    }
    if (IsInputBlock(f)) {
        f->position = 0;
        return RC_OK;
    }
    if (!f->name)
        return RC_FAIL;
    // The first character of a name is a tag and the text starts after it; only names tagged '1'
    // are opened.
    if (f->name[0] != '1')
        return RC_FILE;
    char* address = FileIsInternet(f->name + 1);
    if (!address)
        return DiskOpen(f, f->name + 1);
    ResultCode rc = InternetOpen(f, address);
    FileHeapTextDel(address);
    return rc;
}

// Closing a memory object resets the position, so a caller that needs the number of bytes written
// must ask FileGetCurPos first. The block itself and its size stay.
extern "C" ResultCode FileClose(FileT* f)
{
    if (!f)
        return RC_FAIL;
    if (IsMemory(f)) {
        if (IsOutputBlock(f))
            MemUnlock(f);
        f->position = 0;
        return RC_OK;
    }
    if (!f->handle)
        return RC_OK;
    HFILE r = _lclose(f->handle);
    // Taken before TempCopyDelete, whose DeleteFileA may change the last error. The delete itself
    // has to wait for the close, as Windows would refuse it while this handle is open.
    DWORD error = GetLastError();
    TempCopyDelete(f);
    if (r == HFILE_ERROR)
        return FileErrorFromWin32(error);
    f->handle = 0;
    return RC_OK;
}

// _lcreat empties a file that already exists. The object's mode plays no part here.
extern "C" ResultCode FileCreate(FileT* f)
{
    if (!f || IsMemory(f) || !f->name)
        return RC_FAIL;
    const char* name = FileUStrText(f->name);
    if (!name)
        return RC_FILE;
    HFILE h = _lcreat(name, 0);
    if (h == HFILE_ERROR) {
        f->handle = 0;
        return LastFileError();
    }
    f->handle = h;
    return RC_OK;
}

// All or nothing for an input block: when too few bytes are left it fails without copying or
// moving. A short disk read is RC_FILE, though the file pointer has moved.
extern "C" ResultCode FileRead(FileT* f, void* buffer, int32_t count)
{
    if (!f || !buffer || count < 0)
        return RC_FAIL;
    if (IsOutputBlock(f))
        return RC_FAIL;
    if (IsInputBlock(f)) {
        uint32_t n = static_cast<uint32_t>(count);
        // The position is compared first because FileSeek may put it past the end, where size
        // minus position would wrap to a huge number.
        if (f->position > f->size || n > f->size - f->position)
            return RC_FAIL;
        memcpy(buffer, f->memPtr + f->position, n);
        f->position += n;
        return RC_OK;
    }
    if (!f->handle)
        return RC_FAIL;
    if (count == 0)
        return RC_OK;
    UINT got = _lread(f->handle, buffer, static_cast<UINT>(count));
    return got == static_cast<UINT>(count) ? RC_OK : RC_FILE;
}

// Unlike FileRead, accepts fewer bytes than asked: with size 10, position 8 and count 4, got
// becomes 2. The end of the data is RC_OK with got 0, not an error.
extern "C" ResultCode FileReadBuffer(FileT* f, void* buffer, int32_t count, int32_t* got)
{
    if (!f || !buffer || count < 0)
        return RC_FAIL;
    if (IsOutputBlock(f))
        return RC_FAIL;
    if (IsInputBlock(f)) {
        uint32_t available = f->position < f->size ? f->size - f->position : 0;
        uint32_t n = static_cast<uint32_t>(count) < available ? static_cast<uint32_t>(count) : available;
        if (n)
            memcpy(buffer, f->memPtr + f->position, n);
        f->position += n;
        if (got)
            *got = static_cast<int32_t>(n);
        return RC_OK;
    }
    if (!f->handle)
        return RC_FAIL;
    if (count == 0)
        return RC_OK;
    UINT n = _lread(f->handle, buffer, static_cast<UINT>(count));
    // _lread returns an unsigned count, so its -1 for failure has to be compared as unsigned.
    if (n == static_cast<UINT>(HFILE_ERROR))
        return RC_FAIL;
    if (got)
        *got = static_cast<int32_t>(n);
    return RC_OK;
}

extern "C" ResultCode FileWrite(FileT* f, const void* buffer, int32_t count)
{
    if (!f || (!buffer && count) || count < 0)
        return RC_FAIL;
    if (IsInputBlock(f))
        return RC_FAIL;
    if (IsOutputBlock(f)) {
        // Locks on demand, so a write also works on a block that was not opened or has been
        // closed.
        if (MemLock(f) != RC_OK)
            return RC_FAIL;
        // 64-bit sums keep a position near 4 GB from wrapping past the size checks.
        uint64_t end = static_cast<uint64_t>(f->position) + static_cast<uint32_t>(count);
        if (end > f->size) {
            if (f->step == 0)
                return RC_FAIL;
            // Rounds the shortfall up to whole steps: size 100, step 64, position 90 and count 80
            // end at 170, 70 over; (70 + 63) / 64 is 2 steps, so the new size is 228.
            uint64_t steps = (end - f->size + f->step - 1) / f->step;
            uint64_t newSize = f->size + steps * f->step;
            if (newSize > UINT32_MAX)
                return RC_FAIL;
            // The block must be unlocked to be free to move. Growing may return another handle, so
            // afterwards the caller has to take the block from memHandle, not from the handle it
            // passed in.
            MemUnlock(f);
            HGLOBAL h = GlobalReAlloc(f->memHandle, static_cast<SIZE_T>(newSize), GMEM_MOVEABLE | GMEM_ZEROINIT);
            if (h) {
                f->memHandle = h;
                f->size = static_cast<uint32_t>(newSize);
            }
            // Locks again even when growing failed: the old block is still valid then, and the
            // object stays usable at its old size.
            if (MemLock(f) != RC_OK || !h)
                return RC_FAIL;
        }
        if (count) {
            if (!f->memPtr)
                return RC_FAIL;
            memcpy(f->memPtr + f->position, buffer, static_cast<size_t>(count));
        }
        f->position += static_cast<uint32_t>(count);
        return RC_OK;
    }
    if (!f->handle)
        return RC_FAIL;
    // _lwrite of 0 bytes would cut the file at the current position.
    if (count == 0)
        return RC_OK;
    // Cleared so that a short write that sets no error can be told from one that does; the former
    // is reported as a full disk.
    SetLastError(0);
    UINT put = _lwrite(f->handle, static_cast<LPCCH>(buffer), static_cast<UINT>(count));
    if (put == static_cast<UINT>(count))
        return RC_OK;
    DWORD error = GetLastError();
    return error ? FileErrorFromWin32(error) : RC_FILE_DISK_FULL;
}

// On failure the value is left alone. A null f is caught by ReadExact before readSwap is looked
// at.
extern "C" ResultCode FileReadInt32(FileT* f, int32_t* value)
{
    if (!value)
        return RC_FAIL;
    uint32_t v = 0;
    ResultCode rc = ReadExact(f, &v, 4);
    if (rc != RC_OK)
        return rc;
    *value = static_cast<int32_t>(f->readSwap ? Swap32(v) : v);
    return RC_OK;
}

// Replaces only the low half of value, so the caller must have set it before: 0xAAAA0000 and a
// stored 0x1234 give 0xAAAA1234.
extern "C" ResultCode FileReadInt16(FileT* f, uint32_t* value)
{
    if (!value)
        return RC_FAIL;
    uint16_t v = 0;
    ResultCode rc = ReadExact(f, &v, 2);
    if (rc != RC_OK)
        return rc;
    if (f->readSwap)
        v = Swap16(v);
    *value = (*value & 0xFFFF0000u) | v;
    return RC_OK;
}

// The byte is sign-extended: 0x7F stays 0x7F, but 0xFF becomes 0xFFFFFFFF.
extern "C" ResultCode FileReadInt8(FileT* f, uint32_t* value)
{
    if (!value)
        return RC_FAIL;
    int8_t v = 0;
    ResultCode rc = ReadExact(f, &v, 1);
    if (rc != RC_OK)
        return rc;
    *value = static_cast<uint32_t>(static_cast<int32_t>(v));
    return RC_OK;
}

extern "C" ResultCode FileWriteInt32(FileT* f, int32_t value)
{
    if (!f)
        return RC_FAIL;
    uint32_t v = static_cast<uint32_t>(value);
    if (f->writeSwap)
        v = Swap32(v);
    return WriteExact(f, &v, 4);
}

// Only the low 16 bits are written: 0x12345678 goes out as 0x5678, or as 0x7856 when swapped.
extern "C" ResultCode FileWriteInt16(FileT* f, uint32_t value)
{
    if (!f)
        return RC_FAIL;
    uint16_t v = static_cast<uint16_t>(value);
    if (f->writeSwap)
        v = Swap16(v);
    return WriteExact(f, &v, 2);
}

extern "C" ResultCode FileWriteInt8(FileT* f, const uint8_t* byte)
{
    if (!f || !byte)
        return RC_FAIL;
    return WriteExact(f, byte, 1);
}

// Origins are 0 for the start, 1 for the current position and 2 for the end, for memory and disk
// alike. Negative offsets work through unsigned wrap: position 10 with offset -4 gives 6. An
// output block may be set exactly to its size, where the next write grows it.
extern "C" ResultCode FileSeek(FileT* f, int32_t offset, int32_t origin)
{
    if (!f)
        return RC_FAIL;
    if (IsMemory(f)) {
        uint32_t target;
        switch (origin) {
        case 0: target = static_cast<uint32_t>(offset); break;
        case 1: target = f->position + static_cast<uint32_t>(offset); break;
        // From the end as on disk: end + offset.
        case 2: target = f->size + static_cast<uint32_t>(offset); break;
        default: return RC_FAIL;
        }
        // Input blocks take any target: their reads check the bounds.
        if (IsOutputBlock(f) && target > f->size)
            return RC_FAIL;
        f->position = target;
        return RC_OK;
    }
    if (!f->handle)
        return RC_FAIL;
    if (_llseek(f->handle, offset, origin) == HFILE_ERROR)
        return LastFileError();
    return RC_OK;
}

extern "C" int32_t FileGetCurPos(FileT* f)
{
    if (!f)
        return -1;
    if (IsMemory(f))
        return static_cast<int32_t>(f->position);
    if (!f->handle)
        return -1;
    // A move of 0 from the current position returns the position without changing it; a failure
    // gives -1, like the other failures here.
    return _llseek(f->handle, 0, 1);
}
