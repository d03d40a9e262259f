// The system's colour dialog on one colour value.
#include <windows.h>
#include <commdlg.h>
#include "baselib.h"

namespace {

// The custom colours the user mixed stay for the rest of the process.
COLORREF gCustomColours[16] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};

} // namespace

extern "C" int32_t ColorDlgEdit(HWND owner, COLORREF* colour)
{
    if (!colour)
        return 0;
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = *colour;
    choose.lpCustColors = gCustomColours;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&choose))
        return 0;
    *colour = choose.rgbResult;
    return 1;
}
