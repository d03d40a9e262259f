// Splitting file names into folder, name and extension, and the native file kind of a name.
#include <string.h>
#include "fileservices.h"

namespace {

// Start of the name part: after the last '\' or '/'.
const char* NamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

int32_t Empty(char* out)
{
    if (out)
        out[0] = '\0';
    return 0;
}

} // namespace

extern "C" int32_t FilePathGet(const char* path, char* out)
{
    if (!out)
        return 0;
    if (!path)
        return Empty(out);
    size_t n = static_cast<size_t>(NamePart(path) - path);
    // A drive without a folder ("C:name") still names where the file is.
    if (n == 0 && path[0] && path[1] == ':')
        n = 2;
    return FileTextOut(path, n, out);
}

extern "C" int32_t FileNameExtGet(const char* path, char* out)
{
    if (!out)
        return 0;
    if (!path)
        return Empty(out);
    const char* name = NamePart(path);
    return FileTextOut(name, strlen(name), out);
}

extern "C" int32_t FileNameGet(const char* path, char* out)
{
    if (!out)
        return 0;
    if (!path)
        return Empty(out);
    const char* name = NamePart(path);
    return FileTextOut(name, strcspn(name, "."), out);
}

extern "C" int32_t FileExtensionGet(const char* path, char* out)
{
    if (!out)
        return 0;
    if (!path)
        return Empty(out);
    const char* dot = strrchr(NamePart(path), '.');
    if (!dot)
        return Empty(out);
    return FileTextOut(dot, strlen(dot), out);
}

extern "C" FileKind FileTypeGet(char* path)
{
    if (!path)
        return -1;
    const char* dot = strrchr(NamePart(path), '.');
    if (!dot)
        return -1;
    if (_stricmp(dot, ".kvp") == 0 || _stricmp(dot, ".kvb") == 0)
        return FILEKIND_PROJECT;
    if (_stricmp(dot, ".kvc") == 0)
        return FILEKIND_CATALOG;
    if (_stricmp(dot, ".kvw") == 0) {
        // The caller goes on with the ".kvc" name.
        path[strlen(path) - 1] = 'c';
        return FILEKIND_CATALOG;
    }
    if (_stricmp(dot, ".kvt") == 0)
        return FILEKIND_TEMPLATE;
    return -1;
}
