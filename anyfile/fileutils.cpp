// File utilities: existence, size, attributes, rename, delete, copy, folders, version texts,
// temporary names and file enumeration.
#include <stdio.h>
#include <string.h>
#include <vector>
#include "fileservices.h"
#include "textcopy.h"

namespace {

// Copies a name into buf (MAX_PATH) without surrounding double quotes; false when too long.
bool UnquotedName(const char* name, char* buf)
{
    // Copied before trimming, so the quotes count toward the MAX_PATH limit.
    if (!TextCopy(buf, MAX_PATH, name))
        return false;
    TrimChar(buf, '"');
    return true;
}

// The version resource's text under the given name, as a heap text.
char* VersionText(const char* path, const char* key)
{
    char name[MAX_PATH];
    if (!path || !UnquotedName(path, name))
        return nullptr;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(name, &ignored);
    if (size == 0)
        return nullptr;
    std::vector<char> block;
    // The allocation may throw, and the exported callers must not let an exception out.
    try {
        block.resize(size);
    } catch (...) {
        return nullptr;
    }
    if (!GetFileVersionInfoA(name, 0, size, block.data()))
        return nullptr;
    void* value = nullptr;
    UINT length = 0;
    // A translation entry is two 16-bit words, language and code page, hence at least 4 bytes.
    // Just the first entry is used.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return nullptr;
    const WORD* translation = static_cast<const WORD*>(value);
    char query[80];
    // The words 0x0409 and 0x04B0 with the key FileVersion give
    // "\StringFileInfo\040904B0\FileVersion".
    snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\%s", translation[0], translation[1], key);
    if (!VerQueryValueA(block.data(), query, &value, &length) || !value)
        return nullptr;
    // value points into block, which is freed on return, so the text has to be copied out first.
    return FileHeapTextDup(static_cast<const char*>(value), 0);
}

// The first entry matching a name or pattern.
bool FirstMatch(const char* name, WIN32_FIND_DATAA* data)
{
    HANDLE h = FindFirstFileA(name, data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

} // namespace

extern "C" int32_t FileExist(const char* name, uint32_t* attributes)
{
    char buf[MAX_PATH];
    if (!name || !UnquotedName(name, buf))
        return 0;
    WIN32_FIND_DATAA data;
    // Folders match as well as files, and a pattern matches when at least one entry fits it. The
    // attributes are written on a hit and left alone otherwise.
    if (!FirstMatch(buf, &data))
        return 0;
    if (attributes)
        *attributes = data.dwFileAttributes;
    return 1;
}

extern "C" uint32_t FileSizeGet(UStr name)
{
    const char* text = FileUStrText(name);
    if (!text)
        return 0;
    WIN32_FIND_DATAA data;
    // A size of 0 stands for an empty file as well as for no match.
    return FirstMatch(text, &data) ? data.nFileSizeLow : 0;
}

extern "C" ResultCode FileAttributesSet(const char* path, uint32_t attributes)
{
    if (!path || !SetFileAttributesA(path, attributes))
        return RC_FAIL;
    return RC_OK;
}

extern "C" ResultCode FileRename(const char* oldPath, const char* newPath)
{
    if (!oldPath || !newPath)
        return RC_FAIL;
    // An existing target is refused rather than replaced.
    if (!FileExist(oldPath, nullptr) || FileExist(newPath, nullptr))
        return RC_FILE;
    return MoveFileA(oldPath, newPath) ? RC_OK : RC_FILE;
}

extern "C" ResultCode FileDelete(const char* path)
{
    if (!path)
        return RC_FAIL;
    return DeleteFileA(path) ? RC_OK : RC_FILE;
}

extern "C" ResultCode FileCopy(const char* source, const char* target)
{
    if (!source || !target)
        return RC_FAIL;
    // FALSE lets the copy overwrite an existing target, unlike FileRename.
    return CopyFileA(source, target, FALSE) ? RC_OK : RC_FILE;
}

extern "C" char* DirectoryCreate(const char* parent, const char* name)
{
    if (!name)
        return nullptr;
    char path[MAX_PATH];
    if (parent) {
        if (!TextCopy(path, sizeof path, parent))
            return nullptr;
    } else if (DirectoryCurrentGet(path) != RC_OK) {
        return nullptr;
    }
    size_t n = strlen(path);
    const char* separator = n && path[n - 1] == '\\' ? "" : "\\";
    if (!TextAppend(path, sizeof path, separator) || !TextAppend(path, sizeof path, name))
        return nullptr;
    // Creates one level, so the parent must exist; a folder that is already there gives null too.
    if (!CreateDirectoryA(path, nullptr))
        return nullptr;
    return FileHeapTextDup(path, 0);
}

extern "C" ResultCode DirectoryCurrentGet(char* buffer)
{
    if (!buffer)
        return RC_FAIL;
    DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    // On success the count excludes the terminator and is below MAX_PATH. A larger value is the
    // size needed, with no usable path in the buffer.
    if (n == 0 || n >= MAX_PATH) {
        buffer[0] = '\0';
        return RC_FILE;
    }
    return RC_OK;
}

extern "C" char* DirectoryCurrentSet(const char* path)
{
    if (!path)
        return nullptr;
    char* previous = FileHeapTextNew(MAX_PATH);
    if (!previous)
        return nullptr;
    // The old folder is read before the change, so a failure at either call leaves the current
    // folder as it was. On success the caller owns the returned text.
    if (DirectoryCurrentGet(previous) != RC_OK || !SetCurrentDirectoryA(path)) {
        FileHeapTextDel(previous);
        return nullptr;
    }
    return previous;
}

extern "C" char* GetFileDescription(const char* path)
{
    return VersionText(path, "FileDescription");
}

extern "C" char* GetFileVersion(const char* path)
{
    return VersionText(path, "FileVersion");
}

extern "C" char* TempFileNameCreate(const char* folder, const char* extension)
{
    char dir[MAX_PATH];
    if (folder) {
        if (!TextCopy(dir, sizeof dir, folder))
            return nullptr;
    } else {
        DWORD n = GetTempPathA(MAX_PATH, dir);
        if (n == 0 || n >= MAX_PATH)
            return nullptr;
    }
    char* name = FileHeapTextNew(MAX_PATH);
    if (!name)
        return nullptr;
    // The 0 makes Windows choose a unique number and create the empty file, so from here on each
    // failure has to delete it.
    if (!GetTempFileNameA(dir, "~D1", 0, name)) {
        FileHeapTextDel(name);
        return nullptr;
    }
    char* dot = extension ? strrchr(name, '.') : nullptr;
    if (!dot)
        return name;
    char renamed[MAX_PATH];
    // The extension brings its own dot: for "C:\T\~D11A2B.tmp" the stem is 12 characters, and
    // ".txt" makes "C:\T\~D11A2B.txt".
    size_t stem = static_cast<size_t>(dot - name);
    // A failed rename must not leave the made file behind.
    if (!TextCopyPart(renamed, sizeof renamed, name, stem) || !TextAppend(renamed, sizeof renamed, extension)) {
        DeleteFileA(name);
        FileHeapTextDel(name);
        return nullptr;
    }
    // The number was unique for the .tmp name only; the move fails if the new name is already
    // taken.
    if (!MoveFileA(name, renamed)) {
        DeleteFileA(name);
        FileHeapTextDel(name);
        return nullptr;
    }
    TextCopy(name, MAX_PATH, renamed);
    return name;
}

extern "C" UStr FileFindFirst(UStr pattern, UStr work, FileFindRecord* find)
{
    const char* text = FileUStrText(pattern);
    if (!text || !work || !find)
        return nullptr;
    // The search handle stays open in the record between calls. FileFindNext closes it at the end
    // of the list, so an enumeration stopped early still holds it.
    find->handle = FindFirstFileA(text, &find->data);
    if (find->handle == INVALID_HANDLE_VALUE)
        return nullptr;
    UStr r = UStrBuildCpy(work, '1', find->data.cFileName);
    if (!r) {
        FindClose(find->handle);
        find->handle = INVALID_HANDLE_VALUE;
    }
    return r;
}

extern "C" UStr FileFindNext(UStr pattern, UStr work, FileFindRecord* find)
{
    if (!pattern || !work || !find || find->handle == INVALID_HANDLE_VALUE)
        return nullptr;
    UStr r = nullptr;
    if (FindNextFileA(find->handle, &find->data))
        r = UStrBuildCpy(work, '1', find->data.cFileName);
    // The end of the list and a failed string build both close the search. The invalid handle then
    // makes further calls return null instead of using a closed one.
    if (!r) {
        FindClose(find->handle);
        find->handle = INVALID_HANDLE_VALUE;
    }
    return r;
}
