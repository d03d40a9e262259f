// The system's open dialog for choosing a picture file.
#include <windows.h>
#include <commdlg.h>
#include "baselib.h"
#include "textcopy.h"

extern "C" int32_t ImageBrowser(HWND owner, UStr* path)
{
    if (!path)
        return 1;
    // The dialog starts on the caller's 8-bit path; one too long for the buffer starts empty.
    char name[MAX_PATH] = "";
    if (*path && (*path)[0] == '1')
        TextCopy(name, sizeof name, *path + 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "Image Files (*.bmp;*.jpg;*.jpeg)\0*.bmp;*.jpg;*.jpeg\0"
                      "Bitmap Files (*.bmp)\0*.bmp\0"
                      "JPEG Files (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&ofn))
        return CommDlgExtendedError() == 0 ? 2 : 1;
    UStr chosen = UStrBuildCpy(*path, '1', name);
    if (!chosen)
        return 1;
    *path = chosen;
    return 0;
}
