// Telling an Internet address from a file name: an http: or ftp: address, or a ".url"
// Internet shortcut file that holds one.
#include <string.h>
#include "fileservices.h"
#include "textcopy.h"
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
    GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, full);
    TextCopy(out, MAX_PATH, url);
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
    TextCopy(address, MAX_PATH, name);
    return address;
}
