// Searching for a file name down a folder tree or up a folder chain.
#include <string.h>
#include "fileservices.h"
#include "textcopy.h"

namespace {

// Two searches for a name, one down a tree and one up a chain of folders. FileSearch splits the
// caller's text into a start folder and a bare name, and FileSearchTree then walks down depth
// first, using one folder buffer as both working path and result. FileRSearch tries the name in a
// folder and then in each parent, shortening the caller's folder string in place as it climbs.
bool EndsWithBackslash(const char* text)
{
    size_t n = strlen(text);
    return n && text[n - 1] == '\\';
}

} // namespace

int32_t FileSearchTree(const char* name, char* folder)
{
    if (!EndsWithBackslash(folder) && !TextAppend(folder, MAX_PATH, "\\"))
        return 0;
    // Taken after the separator is added, so cutting back to n later leaves the folder with its
    // trailing backslash.
    size_t n = strlen(folder);
    char pattern[MAX_PATH];
    if (!TextCopy(pattern, sizeof pattern, folder) || !TextAppend(pattern, sizeof pattern, "*.*"))
        return 0;

    WIN32_FIND_DATAA entry;
    HANDLE h = FindFirstFileA(pattern, &entry);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int32_t found = 0;
    do {
        // Compared before the folder test, so a folder of that name counts as a hit too.
        if (_stricmp(entry.cFileName, name) == 0) {
            found = 1;
            break;
        }
        // Only plain folders: one with any further attribute bit is not searched.
        if (entry.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || entry.cFileName[0] == '.')
            continue;
        if (!TextAppend(folder, MAX_PATH, entry.cFileName))
            continue;
        if (FileSearchTree(name, folder)) {
            found = 1;
            break;
        }
        folder[n] = '\0';
    } while (FindNextFileA(h, &entry));
    FindClose(h);
    return found;
}

extern "C" int32_t FileSearch(char** path, const char* folder)
{
    if (!path || !*path)
        return 0;
    const char* text = *path;
    char start[MAX_PATH];
    const char* name;
    if (folder) {
        if (!TextCopy(start, sizeof start, folder))
            return 0;
        name = text;
        for (const char* p = text; *p; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
    } else {
        if (EndsWithBackslash(text))
            return 0;
        const char* last = strrchr(text, '\\');
        if (!last || last == text) {
            name = text;
            if (DirectoryCurrentGet(start) != RC_OK)
                return 0;
        } else {
            // The backslash is kept: "C:\a\b.txt" gives the start "C:\a\" and the name "b.txt".
            if (!TextCopyPart(start, sizeof start, text, static_cast<size_t>(last - text) + 1))
                return 0;
            name = last + 1;
        }
    }
    if (!FileSearchTree(name, start))
        return 0;
    char joined[MAX_PATH];
    if (!TextCopy(joined, sizeof joined, start) || !TextAppend(joined, sizeof joined, name))
        return 0;
    char* found = FileHeapTextDup(joined, 0);
    if (!found)
        return 0;
    // Freed last because name may point into this text, and so that a failed copy leaves the
    // caller's path as it was.
    FileHeapTextDel(*path);
    *path = found;
    return 1;
}

extern "C" UStr FileRSearch(UStr folder, UStr name, uint32_t* attributes)
{
    if (!folder || !name)
        return nullptr;
    char* dir = const_cast<char*>(FileUStrText(folder));
    if (!dir)
        return nullptr;
    const int32_t nameType = name[0] == '2' ? '2' : '1';
    for (;;) {
        UStr work = UStrBuildCpy(nullptr, '1', dir);
        if (work && !EndsWithBackslash(dir)) {
            UStr r = UStrBuildCat(work, '1', "\\");
            if (!r)
                UStrDel(work);
            work = r;
        }
        if (work) {
            UStr r = UStrBuildCat(work, nameType, name + 1);
            if (!r)
                UStrDel(work);
            work = r;
        }
        if (!work)
            return nullptr;
        if (FileExist(work + 1, attributes))
            return work;
        UStrDel(work);

        // Climb: drop a trailing '\', then cut after the last remaining one.
        size_t n = strlen(dir);
        // Each round shortens dir, which ends the loop: "C:\a\b\" becomes "C:\a\", then "C:\".
        // From there the strip leaves "C:" with no backslash, and the search gives up.
        if (n && dir[n - 1] == '\\')
            dir[--n] = '\0';
        char* last = strrchr(dir, '\\');
        if (!last)
            return nullptr;
        last[1] = '\0';
    }
}
