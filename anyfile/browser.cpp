// The default web browser: asked of the shell once, else read from the registry, then kept.
#include <ctype.h>
#include <string.h>
#include "fileservices.h"
#include "textcopy.h"
#include <shellapi.h>

namespace {

char gBrowser[MAX_PATH];
bool gBrowserKnown = false;

// The program that the shell opens a new temporary file with the extension with, when it is
// a program; false also when no temporary file could be made (noTemp set).
bool ShellBrowser(const char* extension, char* out, bool* noTemp)
{
    char* temp = TempFileNameCreate(nullptr, extension);
    if (!temp) {
        *noTemp = true;
        return false;
    }
    char program[MAX_PATH] = "";
    INT_PTR r = reinterpret_cast<INT_PTR>(FindExecutableA(temp, nullptr, program));
    DeleteFileA(temp);
    FileHeapTextDel(temp);
    program[MAX_PATH - 1] = '\0';
    return r > 32 && FileIsProgram(program) && TextCopy(out, MAX_PATH, program);
}

// Reads the "command" value under a classes-root key; false when it cannot be read.
bool OpenCommandRead(HKEY key, char* out)
{
    HKEY command;
    if (RegOpenKeyExA(key, "command", 0, KEY_READ, &command) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = MAX_PATH - 1;
    LONG r = RegQueryValueExA(command, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
    RegCloseKey(command);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    out[size < MAX_PATH ? size : MAX_PATH - 1] = '\0';
    return true;
}

// The reduced program of a command, or "" when it names no existing program.
void CommandCheck(char* text)
{
    BrowserCommandNormalize(text);
    if (!FileExist(text, nullptr) || !FileIsProgram(text))
        text[0] = '\0';
}

// A browser from the command of one of the html classes, or "".
void HtmlClassBrowser(const char* keyName, char* out)
{
    out[0] = '\0';
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    if (OpenCommandRead(key, out))
        CommandCheck(out);
    else
        out[0] = '\0';
    RegCloseKey(key);
}

// Looks the browser up in the registry; false when the http command cannot be read, in which
// case the next call looks again.
bool RegistryBrowser(char* out)
{
    out[0] = '\0';
    HKEY http;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open", 0, KEY_READ, &http) == ERROR_SUCCESS) {
        bool read = OpenCommandRead(http, out);
        RegCloseKey(http);
        if (!read) {
            out[0] = '\0';
            return false;
        }
        CommandCheck(out);
        return true;
    }
    char other[MAX_PATH];
    HtmlClassBrowser("htmlfile\\shell\\open", out);
    HtmlClassBrowser("HtmlDefBrowser\\shell\\open", other);
    if (!out[0])
        TextCopy(out, MAX_PATH, other);
    return true;
}

} // namespace

void BrowserCommandNormalize(char* text)
{
    size_t n = strlen(text);
    if (text[0] != '"') {
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
        char* exe = strstr(text, ".exe");
        if (exe) {
            exe[4] = '\0';
            n = static_cast<size_t>(exe + 4 - text);
        }
        if (n + 2 > kFilePathMax) {
            text[0] = '\0';
            return;
        }
        memmove(text + 1, text, n);
        text[0] = '"';
        text[n + 1] = '"';
        text[n + 2] = '\0';
    } else {
        char* close = strchr(text + 1, '"');
        if (close)
            close[1] = '\0';
    }
    n = strlen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"' && !strchr(text, ' ')) {
        memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    }
}

int32_t FileIsProgram(const char* path)
{
    char name[MAX_PATH];
    if (!path || !TextCopy(name, sizeof name, path))
        return 0;
    TrimChar(name, '"');
    const char* dot = strrchr(name, '.');
    return dot && _stricmp(dot, ".exe") == 0 ? 1 : 0;
}

extern "C" ResultCode DefaultInternetBrowserGet(char* out)
{
    if (!out)
        return RC_FAIL;
    if (!gBrowserKnown) {
        bool noTemp = false;
        char found[MAX_PATH] = "";
        bool shell = ShellBrowser(".html", found, &noTemp);
        if (!shell && !noTemp)
            shell = ShellBrowser(".htm", found, &noTemp);
        if (!shell && !RegistryBrowser(found))
            return RC_OK;
        TextCopy(gBrowser, sizeof gBrowser, found);
        gBrowserKnown = true;
    }
    TextCopy(out, MAX_PATH, gBrowser);
    return RC_OK;
}
