// Tools > Options: tool tips, the HTTP proxy, the report font and the Getting Started switch;
// its Advanced dialog holds the brightness adjustments of lights and materials.
#include "shell.h"

#include <commctrl.h>
#include <stdio.h>
#include "anyfile.h"
#include "textcopy.h"

namespace {

// Two dialogs share these ids. 1016 stands twice, as the Advanced button of Options and as the
// material Reset of Advanced; each dialog has its own command handler, so the two never meet.
enum {
    IDC_TIPS_SHOW = 1002,
    IDC_TIPS_HIDE = 1012,
    IDC_ADVANCED = 1016,
    IDC_FONT_SELECT = 1018,
    IDC_PROXY_ADDRESS = 1026,
    IDC_PROXY_PORT = 1028,
    IDC_FONT_TEXT = 1047,
    IDC_STARTUP = 1058,
    IDC_HELP_BUTTON = 57670,
    IDC_LIGHT_RESET = 1015,
    IDC_MATERIAL_RESET = 1016,
    IDC_MATERIAL_SPIN = 1060,
    IDC_LIGHT_SPIN = 1061,
    IDC_LIGHT = 1062,
    IDC_MATERIAL = 1063
};

// Posted when a checked box loses the focus; its answer is the check's result.
const UINT WM_VALIDATE = WM_USER + 1;

const ULONG_PTR kHelpContext = 21400;
const char kIni[] = "Domvra3D.ini";
const char kSection[] = "ApplicationOptions";
// The port box allows this, not 65535.
const double kPortMax = 66560;
// In percent. The stored values, the spin controls and the check of both Advanced boxes keep to
// this one limit.
const int kBrightnessMax = 200;

// A check shows a message box, which takes the focus from the box it checks: while one runs
// no further check is started.
bool gValidating = false;

// Used for the port box, which is checked with blankOk 1. The Advanced boxes pass blankOk 0, and
// their OK accepts 0 alone.
bool Valid(int32_t result)
{
    return result == 0 || result == 4;
}

// Returns the result of EditBoxLimitValidate for the range 0 to hi. The number itself is dropped,
// so callers read the box again when they need it. A call made while another check runs answers 0,
// the same as a good entry.
int32_t Validate(HWND dialog, int id, double hi, int32_t blankOk)
{
    if (gValidating)
        return 0;
    gValidating = true;
    float value = 0.0f;
    int32_t result = EditBoxLimitValidate(dialog, id, 0, hi, &value, blankOk);
    gValidating = false;
    return result;
}

// The check is posted, not run inside EN_KILLFOCUS, so the focus change is finished before a
// message box can appear. AdvancedValidate also relies on this when it asks which control has the
// focus now.
void ValidateLater(HWND dialog, int id)
{
    if (!gValidating)
        PostMessageA(dialog, WM_VALIDATE, static_cast<WPARAM>(id), 0);
}

// A dialog procedure's own return value only says that the message was handled; the real result
// has to travel through DWLP_MSGRESULT.
INT_PTR Answer(HWND dialog, LRESULT answer)
{
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
}

// Null until SOptionsDlgInit has stored the pointer. The record belongs to SOptionsDlgRun and
// lives on its stack while the modal dialog runs.
SOptionsRecord* RecordOf(HWND dialog)
{
    return reinterpret_cast<SOptionsRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void FontShow(HWND dialog, const FontInfo& font)
{
    char text[80] = "";
    // One byte longer than the field, so a face name that fills the whole field still has room for
    // its end. With an empty name the label is cleared.
    char face[sizeof font.faceName + 1] = "";
    TextCopyPart(face, sizeof face, font.faceName, sizeof font.faceName);
    if (face[0])
        snprintf(text, sizeof text, "%s, %d pt.", face, font.pointSize);
    SetDlgItemTextA(dialog, IDC_FONT_TEXT, text);
}

void FontSelect(HWND dialog, FontInfo* font)
{
    LOGFONTA logical = {};
    HDC screen = GetDC(nullptr);
    // Points are 1/72 inch, and a negative height asks for character height rather than cell
    // height. For example, 10 pt at 96 dots per inch gives MulDiv(10, 96, 72) = 13, so lfHeight is
    // -13.
    logical.lfHeight = -MulDiv(font->pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    TextCopyPart(logical.lfFaceName, sizeof logical.lfFaceName, font->faceName, sizeof font->faceName);
    int32_t size = font->pointSize;
    // Any nonzero answer leaves the record's font as it was.
    if (TFontDlgEdit(dialog, &logical, &size) != 0)
        return;
    font->pointSize = size;
    TextCopyPart(font->faceName, sizeof font->faceName, logical.lfFaceName, sizeof logical.lfFaceName);
    FontShow(dialog, *font);
}

void OptionsOk(HWND dialog)
{
    SOptionsRecord* record = RecordOf(dialog);
    if (!record || !Valid(Validate(dialog, IDC_PROXY_PORT, kPortMax, 1)))
        return;
    // Each step that fails leaves the dialog open. Only the end of this method closes it with 1,
    // the answer on which SOptionsDlgRun stores the settings.
    if (SOptionsDlgApply(dialog, record) != RC_OK)
        return;
    if (SEdReportUIFontSet() != RC_OK)
        return;
    EndDialog(dialog, 1);
}

void OptionsCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_PROXY_PORT:
        if (code == EN_KILLFOCUS)
            ValidateLater(dialog, id);
        break;
    case IDC_FONT_SELECT:
        // The choice changes only the record. FontInfoWrite runs after OK, so Cancel drops it.
        if (SOptionsRecord* record = RecordOf(dialog))
            FontSelect(dialog, &record->font);
        break;
    case IDC_ADVANCED:
        DialogBoxParamA(ShellInstance(), MAKEINTRESOURCEA(IDD_ADVANCED), dialog, SAdvancedDlgProc, 0);
        break;
    case IDC_HELP_BUTTON: ShellHelpShow(dialog, kHelpContext); break;
    case IDOK: OptionsOk(dialog); break;
    case IDCANCEL: EndDialog(dialog, 2); break;
    default: break;
    }
}

// ---- Advanced ------------------------------------------------------------------------------

// What the two boxes started with: Reset shows it again, OK compares with it.
float gLightStart = 100.0f;
float gMaterialStart = 100.0f;

float AdjustmentRead(const char* key)
{
    // The stored percent's whole part ("150.50%" is 150).
    int value = static_cast<int>(GetPrivateProfileIntA(kSection, key, 100, kIni));
    // A missing key gives 100, and a stored 450 becomes 200, so both boxes start with a value that
    // their own check accepts.
    if (value < 0)
        value = 0;
    if (value > kBrightnessMax)
        value = kBrightnessMax;
    return static_cast<float>(value);
}

// Writes the box's value; true when it differs from where it started.
bool AdjustmentWrite(HWND dialog, int box, const char* key, float start)
{
    // Preset, so that a read which stores nothing writes the start value back and counts as
    // unchanged.
    float value = start;
    EditBoxFloatValueGet(dialog, box, &value);
    char text[32];
    snprintf(text, sizeof text, "%.2f%%", value);
    WritePrivateProfileStringA(kSection, key, text, kIni);
    return value != start;
}

void SpinSet(HWND dialog, int spin, int box)
{
    SendDlgItemMessageA(dialog, spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, box)), 0);
    SendDlgItemMessageA(dialog, spin, UDM_SETRANGE32, 0, kBrightnessMax);
}

BOOL AdvancedInit(HWND dialog)
{
    SpinSet(dialog, IDC_LIGHT_SPIN, IDC_LIGHT);
    SpinSet(dialog, IDC_MATERIAL_SPIN, IDC_MATERIAL);
    gLightStart = AdjustmentRead("LightAdjustment");
    gMaterialStart = AdjustmentRead("MaterialAmbientAdjustment");
    EditBoxFloatValueShow(dialog, IDC_LIGHT, gLightStart);
    EditBoxFloatValueShow(dialog, IDC_MATERIAL, gMaterialStart);
    CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
    SetFocus(GetDlgItem(dialog, IDC_LIGHT));
    // FALSE keeps the system from moving the focus away from the light box set above.
    return FALSE;
}

void AdvancedReset(HWND dialog, int box, float start)
{
    EditBoxFloatValueShow(dialog, box, start);
    SetFocus(GetDlgItem(dialog, box));
}

// A Reset press is never held up by a bad entry in its box.
int32_t AdvancedValidate(HWND dialog, int box)
{
    // Pressing Reset takes the focus from the box, and the posted check arrives when the button
    // already has it.
    int reset = box == IDC_LIGHT ? IDC_LIGHT_RESET : IDC_MATERIAL_RESET;
    if (GetFocus() == GetDlgItem(dialog, reset))
        return 0;
    return Validate(dialog, box, kBrightnessMax, 0);
}

void AdvancedOk(HWND dialog)
{
    // Both boxes are checked again here, because OK by the Enter key takes no focus from the box
    // being edited and so starts no check.
    if (Validate(dialog, IDC_MATERIAL, kBrightnessMax, 0) != 0 || Validate(dialog, IDC_LIGHT, kBrightnessMax, 0) != 0)
        return;
    bool changed = AdjustmentWrite(dialog, IDC_LIGHT, "LightAdjustment", gLightStart);
    // The write stands before the || so that it runs even when the light value has already
    // changed.
    changed = AdjustmentWrite(dialog, IDC_MATERIAL, "MaterialAmbientAdjustment", gMaterialStart) || changed;
    if (changed) {
        char text[260] = "";
        ShellStringGet(IDS_BRIGHTNESS_CHANGED, text, sizeof text);
        ShellMessageBox(dialog, text, MB_OK | MB_ICONEXCLAMATION);
    }
    // Comes after both values are in the settings file.
    ESBrightnessUpdate();
    EndDialog(dialog, 1);
}

void AdvancedCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_LIGHT:
    case IDC_MATERIAL:
        if (code == EN_KILLFOCUS)
            ValidateLater(dialog, id);
        break;
    case IDC_LIGHT_RESET: AdvancedReset(dialog, IDC_LIGHT, gLightStart); break;
    case IDC_MATERIAL_RESET: AdvancedReset(dialog, IDC_MATERIAL, gMaterialStart); break;
    case IDOK: AdvancedOk(dialog); break;
    case IDCANCEL: EndDialog(dialog, 2); break;
    default: break;
    }
}

} // namespace

void ShellHelpShow(HWND owner, ULONG_PTR context)
{
    char helpFile[] = "1Domvra3D.hlp";
    MainHelp(owner, helpFile, HELP_CONTEXT, context);
}

ResultCode SOptionsDlgInit(HWND dialog, SOptionsRecord* record)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    // 80 and 8 characters, plus the ending zero, are exactly the 81 and 9 byte buffers of
    // SAppProxyRead.
    SendDlgItemMessageA(dialog, IDC_PROXY_ADDRESS, EM_LIMITTEXT, 80, 0);
    SendDlgItemMessageA(dialog, IDC_PROXY_PORT, EM_LIMITTEXT, 8, 0);
    if (!record || !record->options)
        return RC_FAIL;
    SAppOptionsT* options = record->options;
    // The text starts after the leading type character, hence the + 1 here and for the port.
    if (options->proxyAddress)
        SetDlgItemTextA(dialog, IDC_PROXY_ADDRESS, options->proxyAddress + 1);
    if (options->proxyPort)
        SetDlgItemTextA(dialog, IDC_PROXY_PORT, options->proxyPort + 1);
    CheckRadioButton(dialog, IDC_TIPS_SHOW, IDC_TIPS_HIDE, options->showToolTips == 1 ? IDC_TIPS_SHOW : IDC_TIPS_HIDE);
    FontShow(dialog, record->font);
    char startup[8] = "";
    // A missing key counts as "yes". Case is ignored, and any other text clears the box.
    GetPrivateProfileStringA(kSection, "StartupDialog", "yes", startup, sizeof startup, kIni);
    CheckDlgButton(dialog, IDC_STARTUP, _stricmp(startup, "yes") == 0 ? BST_CHECKED : BST_UNCHECKED);
    CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
    SetFocus(dialog);
    return RC_OK;
}

ResultCode SOptionsDlgApply(HWND dialog, SOptionsRecord* record)
{
    SAppOptionsT* options = record ? record->options : nullptr;
    if (!options)
        return RC_FAIL;
    if (EditBoxUStringGet(dialog, IDC_PROXY_ADDRESS, &options->proxyAddress) != 0 ||
        EditBoxUStringGet(dialog, IDC_PROXY_PORT, &options->proxyPort) != 0)
        return RC_FAIL;
    options->showToolTips = IsDlgButtonChecked(dialog, IDC_TIPS_SHOW) == BST_CHECKED ? 1 : 0;
    // This switch goes to the settings file at once, while the proxy and tool tip values change
    // only in memory until SOptionsDlgRun writes them.
    WritePrivateProfileStringA(kSection, "StartupDialog",
                               IsDlgButtonChecked(dialog, IDC_STARTUP) == BST_CHECKED ? "yes" : "no", kIni);
    return RC_OK;
}

INT_PTR CALLBACK SOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: SOptionsDlgInit(dialog, reinterpret_cast<SOptionsRecord*>(lParam)); return FALSE;
    case WM_COMMAND: OptionsCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_VALIDATE: return Answer(dialog, Validate(dialog, static_cast<int>(wParam), kPortMax, 1));
    case WM_HELP: ShellHelpShow(dialog, kHelpContext); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK SAdvancedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return AdvancedInit(dialog);
    case WM_COMMAND: AdvancedCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_VALIDATE: return Answer(dialog, AdvancedValidate(dialog, static_cast<int>(wParam)));
    case WM_HELP: ShellHelpShow(dialog, kHelpContext); return TRUE;
    default: return FALSE;
    }
}

ResultCode SOptionsDlgRun(HWND window, SAppOptionsT* options)
{
    if (!options)
        return RC_FAIL;
    SOptionsRecord record = {options, {}};
    FontInfoRead(&record.font);
    // Proxy and tool tips are read again from the settings file, so the dialog opens with the
    // stored values and not with those in memory.
    ResultCode result = SAppProxyRead(&options->proxyAddress, &options->proxyPort);
    if (result == RC_OK)
        result = SAppToolTipsRead(options);
    if (result != RC_OK)
        return result;
    INT_PTR answer = DialogBoxParamA(ShellInstance(), MAKEINTRESOURCEA(IDD_OPTIONS), window, SOptionsDlgProc,
                                     reinterpret_cast<LPARAM>(&record));
    if (answer == 2)
        return RC_CANCELLED;
    // Covers the -1 or 0 that DialogBoxParamA returns when the dialog cannot be made.
    if (answer != 1)
        return RC_FAIL;
    FontInfoWrite(&record.font);
    SAppProxyWrite(options->proxyAddress, options->proxyPort);
    FileInternetSetProxy(options->proxyAddress, options->proxyPort);
    return SAppToolTipsWrite(options);
}
