// Paths the engine builds: a folder joined with a name, and the program's folder made the
// process's current folder while the engine looks for files relative to it.
#include <string.h>
#include "kvengine_private.h"

extern "C" UStr EPathJoin(const char* folder, const char* name)
{
    if (!folder || !name)
        return nullptr;
    size_t n = strlen(folder);
    UStr s = UStrBuildCpy(nullptr, '1', folder);
    if (s && n > 0 && folder[n - 1] != '\\') {
        UStr r = UStrBuildCat(s, '1', "\\");
        if (!r)
            UStrDel(s);
        s = r;
    }
    if (s) {
        UStr r = UStrBuildCat(s, '1', name);
        if (!r)
            UStrDel(s);
        s = r;
    }
    return s;
}

extern "C" UStr EProgramFolderGet(void)
{
    UStr work = UStrNew('*');
    if (!work)
        return nullptr;
    UStr folder = FilePathSystemGet(work);
    if (!folder) {
        UStrDel(work);
        return nullptr;
    }
    // Not known yet, or not 8-bit text: no folder to work from.
    if (folder[0] != '1' || folder[1] == '\0') {
        UStrDel(folder);
        return nullptr;
    }
    return folder;
}

extern "C" char* EFolderEnter(const char* folder)
{
    return folder ? DirectoryCurrentSet(folder) : nullptr;
}

extern "C" void EFolderLeave(char* previous)
{
    if (!previous)
        return;
    if (char* left = DirectoryCurrentSet(previous))
        HeapFree(GetProcessHeap(), 0, left);
    HeapFree(GetProcessHeap(), 0, previous);
}
