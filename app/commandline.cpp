// A second start's command line made independent of its current folder before it is handed
// to the running frame.
#include "app.h"

#include <stdio.h>
#include <string.h>

namespace {

bool StartsWithNoCase(const char* text, const char* head)
{
    return _strnicmp(text, head, strlen(head)) == 0;
}

// Names that do not depend on a current folder: URLs and full paths.
bool IsAbsoluteOrUrl(const char* name)
{
    if (strstr(name, "://") || StartsWithNoCase(name, "http:") || StartsWithNoCase(name, "ftp:"))
        return true;
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' &&
        (name[2] == '\\' || name[2] == '/'))
        return true;
    return (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
}

} // namespace

bool CommandLineAbsolute(const char* line, const char* folder, char* out, size_t size)
{
    const char* argument = CommandLineArgument(line);
    if (!argument || !folder)
        return snprintf(out, size, "%s", line ? line : "") < static_cast<int>(size);

    // A quoted name keeps its quotes; the name inside them is what is resolved.
    size_t length = strlen(argument);
    bool quoted = length >= 2 && argument[0] == '"' && argument[length - 1] == '"';
    char name[MAX_PATH * 2];
    if (snprintf(name, sizeof name, "%.*s", static_cast<int>(quoted ? length - 2 : length),
                 quoted ? argument + 1 : argument) >= static_cast<int>(sizeof name))
        return false;
    if (IsAbsoluteOrUrl(name))
        return snprintf(out, size, "%s", line) < static_cast<int>(size);

    // Rooted names ("\dir\x") take the folder's drive, drive-relative ones ("d:x") stay for
    // the system to resolve, others are joined to the folder.
    char joined[MAX_PATH * 3];
    int n = (name[0] == '\\' || name[0] == '/') ? snprintf(joined, sizeof joined, "%.2s%s", folder, name)
            : name[0] && name[1] == ':'          ? snprintf(joined, sizeof joined, "%s", name)
                                                 : snprintf(joined, sizeof joined, "%s\\%s", folder, name);
    if (n >= static_cast<int>(sizeof joined))
        return false;
    char full[MAX_PATH * 3];
    DWORD got = GetFullPathNameA(joined, sizeof full, full, nullptr);
    if (got == 0 || got >= sizeof full)
        return false;
    const char* q = quoted ? "\"" : "";
    return snprintf(out, size, "%.*s%s%s%s", static_cast<int>(argument - line), line, q, full, q) <
           static_cast<int>(size);
}
