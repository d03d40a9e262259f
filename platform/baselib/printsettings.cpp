// The printer font, the page margins and the options of a print, as the print commands read
// them from the settings file, and the dialogs that change them.
#include <windows.h>
#include <commdlg.h>
#include "baselib.h"
#include "balloc.h"
#include "textcopy.h"
#include "printoptions.h"

namespace {

// A name without a path makes the profile functions use the file in the Windows directory, not the
// one beside the program.
const char kIni[] = "Domvra3D.ini";
const char kFontSection[] = "ReportFont";
const char kPageSection[] = "PageSetup";

} // namespace

extern "C" int32_t FontInfoRead(FontInfo* info)
{
    if (!info)
        return 1;
    // The default of 10 applies only when the key is absent; a value that does not start with a
    // number reads as 0.
    info->pointSize = static_cast<int32_t>(GetPrivateProfileIntA(kFontSection, "PointSize", 10, kIni));
    char face[sizeof info->faceName] = "";
    GetPrivateProfileStringA(kFontSection, "FaceName", "Arial", face, sizeof face, kIni);
    // An empty stored name would leave the font to the device's choice.
    TextCopy(info->faceName, sizeof info->faceName, face[0] ? face : "Arial");
    return 0;
}

// Makes the font for one device, since the height depends on that device's resolution. The caller
// owns the handle and must release it with DeleteObject after selecting it out of the context.
extern "C" HFONT FontCreate(HDC dc, const FontInfo* info)
{
    if (!dc || !info)
        return nullptr;
    LOGFONTA lf = {};
    // A negative height asks for the character height without internal leading, which is what a
    // point size means. At 600 dots per inch, 10 points give MulDiv(10, 600, 72) = 83, so lfHeight
    // is -83.
    lf.lfHeight = -MulDiv(info->pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    TextCopyPart(lf.lfFaceName, sizeof lf.lfFaceName, info->faceName, sizeof info->faceName);
    return CreateFontIndirectA(&lf);
}

extern "C" int32_t PageSetupInfoRead(PageSetupInfo* info)
{
    if (!info)
        return 1;
    info->left = static_cast<int32_t>(GetPrivateProfileIntA(kPageSection, "Left", 1, kIni));
    info->top = static_cast<int32_t>(GetPrivateProfileIntA(kPageSection, "Top", 1, kIni));
    info->right = static_cast<int32_t>(GetPrivateProfileIntA(kPageSection, "Right", 1, kIni));
    info->bottom = static_cast<int32_t>(GetPrivateProfileIntA(kPageSection, "Bottom", 1, kIni));
    return 0;
}

// The zeroed block already means target 0, normal resolution and centred on both axes; only the
// title lines and the full size need setting. Returns null when there is no memory, and the result
// is released with PrintOptionsDel.
extern "C" PrintOptions* PrintOptionsNew(void)
{
    PrintOptions* options = static_cast<PrintOptions*>(BLAllocZero(sizeof(PrintOptions)));
    if (options) {
        options->titles = 1;
        options->sizePercent = 100;
    }
    return options;
}

extern "C" int32_t PrintOptionsDel(PrintOptions* options)
{
    BLFree(options);
    return 0;
}

extern "C" int32_t FontInfoWrite(const FontInfo* info)
{
    if (!info)
        return 1;
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char text[16];
    wsprintfA(text, "%d", info->pointSize);
    // One byte longer than the field, so a name that fills the field without a terminator still
    // has room for one.
    char face[sizeof info->faceName + 1] = "";
    TextCopyPart(face, sizeof face, info->faceName, sizeof info->faceName);
    WritePrivateProfileStringA(kFontSection, "PointSize", text, kIni);
    WritePrivateProfileStringA(kFontSection, "FaceName", face, kIni);
    return 0;
}

extern "C" int32_t PageSetupInfoWrite(const PageSetupInfo* info)
{
    if (!info)
        return 1;
    const struct {
        const char* key;
        int32_t value;
    } margins[] = {{"Left", info->left}, {"Top", info->top}, {"Right", info->right}, {"Bottom", info->bottom}};
    for (const auto& m : margins) {
        char text[16];
        wsprintfA(text, "%d", m.value);
        WritePrivateProfileStringA(kPageSection, m.key, text, kIni);
    }
    return 0;
}

// Edits the font in place. Returns 0 when the user chose one, 2 on cancel and 1 on failure; the
// point size is written only for 0.
extern "C" int32_t TFontDlgEdit(HWND owner, LOGFONTA* font, int32_t* pointSize)
{
    if (!font || !pointSize)
        return 1;
    CHOOSEFONTA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.lpLogFont = font;
    // The dialog counts in tenths of a point, so 10 points are 100 here. On the way back the
    // division drops the fraction, and 10.5 points (105) become 10.
    choose.iPointSize = *pointSize * 10;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFontA(&choose))
        return CommDlgExtendedError() ? 1 : 2;
    *pointSize = choose.iPointSize / 10;
    return 0;
}

namespace {

// How a system dialog that returned no choice ended: cancelled, or with no printer to offer,
// which the dialog has already told the user (so it is not reported again), else failed.
int32_t PrinterDialogEnd()
{
    // Zero means the user closed or cancelled the dialog. The code belongs to the latest common
    // dialog call, so it must be read before another one is made.
    DWORD error = CommDlgExtendedError();
    return error == 0 || error == PDERR_NODEFAULTPRN ? 2 : 1;
}

} // namespace

extern "C" int32_t PageSetUpDlgEdit(HWND owner, PageSetupInfo* info)
{
    if (!info)
        return 1;
    PAGESETUPDLGA setup = {};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = owner;
    // Margins go in and come back in thousandths of an inch, so 500 is half an inch. PSD_MARGINS
    // makes the dialog start from rtMargin instead of its own defaults.
    setup.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS;
    setup.rtMargin = {info->left, info->top, info->right, info->bottom};
    if (!PageSetupDlgA(&setup))
        return PrinterDialogEnd();
    // The dialog allocates these blocks for the chosen printer and leaves them to the caller. Only
    // the margins are kept, so both are freed here.
    if (setup.hDevMode)
        GlobalFree(setup.hDevMode);
    if (setup.hDevNames)
        GlobalFree(setup.hDevNames);
    info->left = setup.rtMargin.left;
    info->top = setup.rtMargin.top;
    info->right = setup.rtMargin.right;
    info->bottom = setup.rtMargin.bottom;
    return 0;
}

// Runs the print dialog and, for a view, the options dialog after it. On 0 the caller owns
// print->hDC and ends it with DCDelete; on a cancel or failure of the options dialog the context
// is already gone.
extern "C" int32_t PrintDlgEdit(HWND owner, PRINTDLGA* print, PrintOptions* options)
{
    if (!print || !options)
        return 1;
    print->lStructSize = sizeof *print;
    print->hwndOwner = owner;
    // The caller's own flags are kept. PD_RETURNDC makes the dialog create the printer context,
    // and the other two grey out the page range and the selection.
    print->Flags |= PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (!PrintDlgA(print))
        return PrinterDialogEnd();
    if (print->hDevMode)
        GlobalFree(print->hDevMode);
    if (print->hDevNames)
        GlobalFree(print->hDevNames);
    // The handles are cleared so that the caller cannot free them again or pass them to a later
    // dialog.
    print->hDevMode = nullptr;
    print->hDevNames = nullptr;
    if (!print->hDC)
        return 1;
    // A view's page has options of its own; the report's has none.
    if (options->target != 0)
        return 0;
    int32_t result = PrintOptionsDlgRun(owner, options);
    if (result != 0) {
        // Nothing will be printed: the printer's context is not handed out.
        DeleteDC(print->hDC);
        print->hDC = nullptr;
    }
    return result;
}

extern "C" int32_t DCDelete(HDC dc)
{
    if (dc)
        DeleteDC(dc);
    return 0;
}

extern "C" int32_t CenterWindow(HWND window, HWND owner)
{
    if (!window)
        return 1;
    RECT area;
    // A hidden or minimised owner has no useful place on the screen, so the window is centred in
    // the primary monitor's work area instead.
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // With an area from 0 to 1920 and a width of 400, x is 760. A window wider than its owner
    // sticks out evenly: owner 100 to 300 and width 400 give x = 0.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}
