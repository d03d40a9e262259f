// The printer font, the page margins and the options of a print, as the print commands read
// them from the settings file.
#include <windows.h>
#include "baselib.h"
#include "balloc.h"
#include "textcopy.h"

namespace {

const char kIni[] = "Domvra3D.ini";
const char kFontSection[] = "ReportFont";
const char kPageSection[] = "PageSetup";

} // namespace

extern "C" int32_t FontInfoRead(FontInfo* info)
{
    if (!info)
        return 1;
    info->pointSize = static_cast<int32_t>(GetPrivateProfileIntA(kFontSection, "PointSize", 10, kIni));
    char face[sizeof info->faceName] = "";
    GetPrivateProfileStringA(kFontSection, "FaceName", "Arial", face, sizeof face, kIni);
    // An empty stored name would leave the font to the device's choice.
    TextCopy(info->faceName, sizeof info->faceName, face[0] ? face : "Arial");
    return 0;
}

extern "C" HFONT FontCreate(HDC dc, const FontInfo* info)
{
    if (!dc || !info)
        return nullptr;
    LOGFONTA lf = {};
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
