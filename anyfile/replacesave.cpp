// Saving by replacement: the new contents go to "name.tmp" beside the target, reach the disk,
// and only then take the target's place, so a failed save leaves the old file as it was.
#include <string.h>
#include <string>
#include "fileservices.h"

namespace {

const char kTempSuffix[] = ".tmp";

// A path in the wide form the system takes, converted as the 8-bit file functions convert.
std::wstring Widen(const char* text)
{
    UINT page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    int n = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, text, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

// The temporary file's name. Where the suffix would carry it past the longest path the
// 8-bit functions take, the name is given in the long form ("\\?\" and the full path), which
// has no such limit: a target the file services accept always saves.
bool TemporaryName(const char* target, const std::wstring& wideTarget, std::wstring* temp)
{
    if (strlen(target) + strlen(kTempSuffix) <= kFilePathMax) {
        *temp = wideTarget + L".tmp";
        return true;
    }
    DWORD n = GetFullPathNameW(wideTarget.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return false;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wideTarget.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size())
        return false;
    full.resize(n);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0)
        *temp = full;
    else if (full.compare(0, 2, L"\\\\") == 0)
        *temp = L"\\\\?\\UNC\\" + full.substr(2);
    else
        *temp = L"\\\\?\\" + full;
    *temp += L".tmp";
    return true;
}

ResultCode LastFileError()
{
    ResultCode rc = FileErrorFromWin32(GetLastError());
    return rc == RC_OK ? RC_FILE : rc;
}

// Writes the temporary file through a file object over it; the bytes are on the disk when
// this answers 0.
ResultCode TemporaryWrite(HANDLE h, const char* target, FileSaveWriter write, void* context)
{
    UStr name = UStrBuildCpy(nullptr, '1', (std::string(target) + kTempSuffix).c_str());
    FileT* f = name ? FileTNew(name, OF_READWRITE) : nullptr;
    UStrDel(name);
    if (!f) {
        CloseHandle(h);
        return RC_NOMEM;
    }
    // The file object takes the handle the way its own create would have made it.
    f->handle = HandleToLong(h);
    ResultCode rc = write(f, context);
    if (rc == RC_OK && !FlushFileBuffers(h))
        rc = LastFileError();
    ResultCode closed = FileClose(f);
    FileTDel(f);
    return rc != RC_OK ? rc : closed;
}

} // namespace

extern "C" ResultCode FileReplaceSave(const char* target, FileSaveWriter write, void* context)
{
    if (!target || !target[0] || !write)
        return RC_FAIL;
    if (strnlen(target, kFilePathMax + 1) > kFilePathMax)
        return RC_FILE_BAD_PATH;
    try {
        std::wstring wideTarget = Widen(target);
        std::wstring temp;
        if (wideTarget.empty() || !TemporaryName(target, wideTarget, &temp))
            return RC_FILE_BAD_PATH;
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return LastFileError();
        ResultCode rc = TemporaryWrite(h, target, write, context);
        if (rc == RC_OK && !MoveFileExW(temp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            rc = LastFileError();
        if (rc != RC_OK)
            DeleteFileW(temp.c_str());
        return rc;
    } catch (...) {
        return RC_NOMEM;
    }
}
