// The application options in "Domvra3D.ini" and the start-up files they list.
#include "shell.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kIni[] = "Domvra3D.ini";
const char kOptions[] = "ApplicationOptions";
const char kProxy[] = "InternetHTTPProxy";
// A name of 260 characters or more fills the buffer: it is skipped, never used cut.
const DWORD kNameBuffer = 261;
// Proxy values one character longer than the file services take, so that those refuse an
// overlong value instead of getting it cut.
const DWORD kAddressBuffer = 81;
const DWORD kPortBuffer = 9;
// A damaged settings file must not keep the program from starting.
const int kMaxFiles = 64;

const char kDefaultFile[] = "resource.kvm";

int FileCountRead(void)
{
    int count = static_cast<int>(GetPrivateProfileIntA(kOptions, "NumFiles", 0, kIni));
    return count > kMaxFiles ? kMaxFiles : count;
}

void KeyName(char* key, size_t size, int index)
{
    snprintf(key, size, "%s%d", "Load", index);
}

// One start-up file's name: the text read, or empty when it filled the buffer.
UStr FileNameRead(int index)
{
    char key[16];
    KeyName(key, sizeof key, index);
    char value[kNameBuffer];
    DWORD got = GetPrivateProfileStringA(kOptions, key, "", value, kNameBuffer, kIni);
    if (got >= kNameBuffer - 1)
        value[0] = '\0';
    return UStrBuildCpy(nullptr, '1', value);
}

bool IsListedName(UStr name)
{
    return name && name[0] == '1' && name[1] != '\0';
}

// Hands every listed name to the engine's start-up step (mode 1 open, 0 save when modified);
// the engine may give back another string for a name.
ResultCode FilesVisit(SAppOptionsT* options, int32_t mode, bool report)
{
    if (!options || !options->files)
        return RC_FAIL;
    ResultCode first = RC_OK;
    for (int32_t i = 0; i < options->fileCount; ++i) {
        if (!IsListedName(options->files[i]))
            continue;
        ResultCode result = ESFile(&options->files[i], mode);
        if (result == RC_OK)
            continue;
        if (report)
            ErrorBoxShow(nullptr, result, options->files[i]);
        if (first == RC_OK)
            first = result;
    }
    return first;
}

} // namespace

SAppOptionsT* SAppOptionsTNew(void)
{
    return static_cast<SAppOptionsT*>(calloc(1, sizeof(SAppOptionsT)));
}

ResultCode SAppProxyRead(UStr* address, UStr* port)
{
    char text[kAddressBuffer];
    GetPrivateProfileStringA(kProxy, "Address", "", text, kAddressBuffer, kIni);
    UStr a = UStrBuildCpy(*address, '1', text);
    if (!a)
        return RC_NOMEM;
    *address = a;
    GetPrivateProfileStringA(kProxy, "Port", "", text, kPortBuffer, kIni);
    UStr p = UStrBuildCpy(*port, '1', text);
    if (!p)
        return RC_NOMEM;
    *port = p;
    return RC_OK;
}

ResultCode SAppProxyWrite(UStr address, UStr port)
{
    if (address && port) {
        WritePrivateProfileStringA(kProxy, "Address", address + 1, kIni);
        WritePrivateProfileStringA(kProxy, "Port", port + 1, kIni);
    }
    return RC_OK;
}

ResultCode SAppToolTipsRead(SAppOptionsT* options)
{
    if (!options)
        return RC_FAIL;
    options->showToolTips = GetPrivateProfileIntA(kOptions, "ShowToolTips", 1, kIni) != 0 ? 1 : 0;
    return RC_OK;
}

ResultCode SAppToolTipsWrite(SAppOptionsT* options)
{
    if (!options)
        return RC_FAIL;
    WritePrivateProfileStringA(kOptions, "ShowToolTips", options->showToolTips == 1 ? "1" : "0", kIni);
    return RC_OK;
}

ResultCode SAppOptionsTRead(SAppOptionsT* options)
{
    if (!options)
        return RC_FAIL;
    ResultCode result = SAppProxyRead(&options->proxyAddress, &options->proxyPort);
    if (result != RC_OK)
        return result;

    RECT rect;
    if (GetPrivateProfileStructA(kOptions, "WinRect", &rect, sizeof rect, kIni)) {
        options->left = rect.left;
        options->top = rect.top;
        options->right = rect.right;
        options->bottom = rect.bottom;
    }

    int count = FileCountRead();
    if (count <= 0) {
        options->files = static_cast<UStr*>(calloc(1, sizeof(UStr)));
        if (!options->files)
            return RC_NOMEM;
        options->files[0] = UStrBuildCpy(nullptr, '1', kDefaultFile);
        if (!options->files[0])
            return RC_NOMEM;
        options->fileCount = 1;
    } else {
        options->files = static_cast<UStr*>(calloc(count, sizeof(UStr)));
        if (!options->files)
            return RC_NOMEM;
        options->fileCount = count;
        for (int i = 0; i < count; ++i) {
            options->files[i] = FileNameRead(i);
            if (!options->files[i])
                return RC_NOMEM;
        }
    }
    return SAppToolTipsRead(options);
}

ResultCode SAppOptionsTWrite(SAppOptionsT* options)
{
    if (!options)
        return RC_FAIL;
    int old = FileCountRead();
    RECT rect = {options->left, options->top, options->right, options->bottom};
    WritePrivateProfileStructA(kOptions, "WinRect", &rect, sizeof rect, kIni);
    char text[16];
    snprintf(text, sizeof text, "%d", options->fileCount);
    WritePrivateProfileStringA(kOptions, "NumFiles", text, kIni);
    char key[16];
    for (int32_t i = 0; i < options->fileCount; ++i) {
        UStr name = options->files ? options->files[i] : nullptr;
        KeyName(key, sizeof key, i);
        WritePrivateProfileStringA(kOptions, key, name ? name + 1 : "", kIni);
    }
    // No stale entry may follow the list.
    for (int i = options->fileCount; i < old; ++i) {
        KeyName(key, sizeof key, i);
        WritePrivateProfileStringA(kOptions, key, "", kIni);
    }
    SAppToolTipsWrite(options);
    return RC_OK;
}

ResultCode SAppOptionsTDel(SAppOptionsT* options)
{
    if (!options)
        return RC_OK;
    if (options->files)
        for (int32_t i = 0; i < options->fileCount; ++i)
            UStrDel(options->files[i]);
    free(options->files);
    UStrDel(options->proxyAddress);
    UStrDel(options->proxyPort);
    free(options);
    return RC_OK;
}

// Every entry is tried; the first failure is the result.
ResultCode SAppFilesLoad(SAppOptionsT* options)
{
    return FilesVisit(options, 1, false);
}

// A start-up file that failed to save is shown with its name: nothing else would tell.
ResultCode SAppFilesUnload(SAppOptionsT* options)
{
    return FilesVisit(options, 0, true);
}

extern "C" SAppOptionsT* SAppOptionsTGet(void)
{
    return gShell.options;
}
