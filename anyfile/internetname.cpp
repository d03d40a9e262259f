// Telling an Internet address from a file name: an http: or ftp: address, or a ".url"
// Internet shortcut file that holds one.
#include <string.h>
#include "fileservices.h"
#include "net/url.h"

namespace {

// True when the text parses as an ftp or http address.
bool HasTransferScheme(const char* text)
{
    CUrl url(text);
    int32_t scheme = CUrlSchemeCode(&url);
    return CUrlIsValid(&url) && (scheme == CURL_FTP || scheme == CURL_HTTP);
}

// The shortcut's address; left empty when it is missing or too long for an address.
void ShortcutAddress(const char* name, char* out)
{
    // Relative shortcut names are meant from the current folder, not the Windows folder
    // where the profile functions would look.
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(name, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return;
    char url[2 * MAX_PATH];
    DWORD got = GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, full);
    if (got <= kFilePathMax)
        memcpy(out, url, got + 1);
}

} // namespace

extern "C" char* FileIsInternet(const char* name)
{
    if (!name)
        return nullptr;
    char* address = FileHeapTextNew(MAX_PATH);
    if (!address)
        return nullptr;
    const char* dot = strrchr(name, '.');
    if (dot && _stricmp(dot, ".url") == 0) {
        ShortcutAddress(name, address);
        return address;
    }
    if (!HasTransferScheme(name)) {
        FileHeapTextDel(address);
        return nullptr;
    }
    // An address too long to keep is handed on empty, which the transfer refuses.
    if (strlen(name) <= kFilePathMax)
        strcpy(address, name);
    return address;
}
