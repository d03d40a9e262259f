// The program's module name and folder, kept for the whole process, and the working folders
// ("Project", "Catalog", "Template", "Images") found at or above the program's folder.
#include <string.h>
#include "fileservices.h"

namespace {

constexpr int32_t kStoreSize = 261;

// Empty work strings until the shell sets them at start-up.
char gModuleName[kStoreSize] = "*";
char gSystemFolder[kStoreSize] = "*";

// Keeps the text of s; a '*' string with text counts as 8-bit text.
ResultCode StoreSet(char* store, UStr s)
{
    if (!s)
        return RC_FAIL;
    int32_t type = s[0] == '2' ? '2' : '1';
    return UStrMake(store, kStoreSize, type, s + 1) ? RC_OK : RC_FAIL;
}

UStr StoreGet(const char* store, UStr work)
{
    if (!work)
        return nullptr;
    return UStrBuild(work, const_cast<char*>(store));
}

// A new type '1' string of text followed by '\' when it does not end with one; 0 on failure.
UStr WithBackslash(const char* text)
{
    UStr s = UStrBuildCpy(nullptr, '1', text);
    size_t n = strlen(text);
    if (s && (n == 0 || text[n - 1] != '\\')) {
        UStr r = UStrBuildCat(s, '1', "\\");
        if (!r)
            UStrDel(s);
        s = r;
    }
    return s;
}

} // namespace

extern "C" ResultCode FileModuleNameSet(UStr name) { return StoreSet(gModuleName, name); }
extern "C" UStr FileModuleNameGet(UStr work) { return StoreGet(gModuleName, work); }
extern "C" ResultCode FilePathSystemSet(UStr folder) { return StoreSet(gSystemFolder, folder); }
extern "C" UStr FilePathSystemGet(UStr work) { return StoreGet(gSystemFolder, work); }
extern "C" ResultCode FilePathCurrentSet(UStr folder) { return FilePathSystemSet(folder); }
extern "C" UStr FilePathCurrentGet(UStr work) { return FilePathSystemGet(work); }
extern "C" ResultCode FileInitialize(void) { return RC_OK; }
extern "C" ResultCode FileTerminate(void) { return RC_OK; }

extern "C" UStr ProjectDirectorySearch(UStr name, int32_t create)
{
    // Without a known program folder there is nothing to search from.
    const char* system = FileUStrText(gSystemFolder);
    if (!system || !system[0])
        return nullptr;
    UStr folder = WithBackslash(system);
    if (!folder)
        return nullptr;
    if (!name)
        return folder;

    uint32_t attributes = FILE_ATTRIBUTE_DIRECTORY;
    UStr found = FileRSearch(folder, name, &attributes);
    UStrDel(folder);
    if (!found) {
        if (!create)
            return nullptr;
        const char* text = FileUStrText(name);
        if (!text)
            return nullptr;
        char* made = DirectoryCreate(system, text);
        if (!made)
            return nullptr;
        found = UStrBuildCpy(nullptr, '1', made);
        FileHeapTextDel(made);
        if (!found)
            return nullptr;
    }
    UStr r = WithBackslash(found + 1);
    UStrDel(found);
    return r;
}
