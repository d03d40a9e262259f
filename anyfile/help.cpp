// Help entry points: WinHelp on a help file in the program's folder, or a message saying that
// this copy has no such help file.
#include "fileservices.h"

FileHelpMessageBoxFn gFileHelpMessageBox = MessageBoxA;
FileHelpWinHelpFn gFileHelpWinHelp = WinHelpA;

namespace {

// String table of anyfile.
constexpr UINT kNoGuidedTour = 4;
constexpr UINT kNoOnlineHelp = 5;
constexpr UINT kHelpCaption = 6;

int32_t HelpOpen(HWND owner, UStr helpFile, UINT command, ULONG_PTR data, UINT missingText)
{
    if (!helpFile)
        return 0;
    UStr path = ProjectDirectorySearch(nullptr, 0);
    if (!path)
        return 0;
    UStr full = UStrBuildCat(path, helpFile[0] == '2' ? '2' : '1', helpFile + 1);
    if (!full) {
        UStrDel(path);
        return 0;
    }
    int32_t result = FileExist(full + 1, nullptr);
    if (result == 1) {
        result = gFileHelpWinHelp(owner, full + 1, command, data);
    } else {
        char text[512] = "";
        char caption[64] = "";
        HINSTANCE module = FileModuleInstance();
        LoadStringA(module, missingText, text, sizeof text);
        LoadStringA(module, kHelpCaption, caption, sizeof caption);
        gFileHelpMessageBox(owner, text, caption, MB_ICONINFORMATION | MB_OK);
    }
    UStrDel(full);
    return result;
}

} // namespace

extern "C" int32_t MainHelp(HWND owner, UStr helpFile, UINT command, ULONG_PTR data)
{
    return HelpOpen(owner, helpFile, command, data, kNoOnlineHelp);
}

extern "C" int32_t GuidedTour(HWND owner, UStr helpFile, UINT command, ULONG_PTR data)
{
    return HelpOpen(owner, helpFile, command, data, kNoGuidedTour);
}
