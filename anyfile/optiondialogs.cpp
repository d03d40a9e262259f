// The VRML Options and HTML Options dialogs behind the save dialog's options button.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "fileservices.h"
#include "saveoptions.h"
#include "dialogres.h"

namespace {

// Runs two modal option dialogs, each with a file-level record that its procedure and helpers
// share while it is open. The entry points at the end find or make an options record, pass it
// through its Read function and open the dialog on it. OK validates the number boxes first, then
// copies the controls into that record, hands it to its Write function and closes with 1; Cancel
// closes with 2. The HTML dialog can open the VRML dialog over itself for the VRML record nested
// in its own options.
constexpr UINT kMemoryFull = 1;
constexpr ULONG_PTR kVrmlHelpContext = 21200;
constexpr ULONG_PTR kHtmlHelpContext = 21300;
// Upper end of both the spin range and the typed value, so arrows and keyboard obey the same
// limit.
constexpr float kPercentMax = 200.0f;

// The dialogs are modal, one of each at a time: their records live here while they are open.
struct VrmlDialogState {
    // The caller's record, edited directly and not through a copy.
    VRMLOptions* options = nullptr;
    // What the reset buttons bring back: the values at opening, after clamping. VrmlInit replaces
    // these initial numbers.
    float lightReset = 100.0f;
    float ambientReset = 100.0f;
    // True while a box is being validated. A complaint's message box runs its own message loop, so
    // further commands can arrive before the first check has returned.
    bool validating = false;
};
VrmlDialogState gVrml;
// Kept between dialogs: set by the last DlgForSave call.
int32_t gNothingSelected = 0;

struct HtmlDialogState {
    HTMLOptions* options = nullptr;
    // Kept for the Advanced button, which needs it to open the VRML dialog; HTMLOptionsDlgForSave
    // sets it before the dialog starts.
    HINSTANCE instance = nullptr;
};
HtmlDialogState gHtml;

int32_t Help(HWND dialog, ULONG_PTR context)
{
    char file[] = "1Domvra3D.hlp";
    return MainHelp(dialog, file, HELP_CONTEXT, context);
}

// Brings a value into 0..200: 250 becomes 200, and -5 becomes 0.
float PercentClamp(float value)
{
    if (!(value >= 0.0f))   // NaN too
        return 0.0f;
    return value > kPercentMax ? kPercentMax : value;
}

void PercentShow(HWND dialog, int box, int spin, float value)
{
    HWND updown = GetDlgItem(dialog, spin);
    SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, box)), 0);
    // Set before the position, because the control cuts a position to the range in force at that
    // moment.
    SendMessageA(updown, UDM_SETRANGE32, 0, static_cast<LPARAM>(kPercentMax));
    // The up-down writes its integer into the box: show the exact value after it.
    SendMessageA(updown, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
    EditBoxFloatValueShow(dialog, box, value);
}

// Expects one of the two percentage boxes; an id other than the light box gets the ambient button.
int ResetButtonOf(int box)
{
    return box == IDC_VRML_LIGHT ? IDC_VRML_LIGHT_RESET : IDC_VRML_AMBIENT_RESET;
}

// ---- VRML Options ----------------------------------------------------------------------

BOOL VrmlInit(HWND dialog, VRMLOptions* options)
{
    // Without a record there is nothing to edit, so the dialog ends with the same result as
    // Cancel.
    if (!options) {
        EndDialog(dialog, 2);
        return TRUE;
    }
    gVrml.options = options;
    gVrml.validating = false;
    CheckDlgButton(dialog, IDC_VRML_TEXTURES, options->saveTextures ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_VRML_MAPPING, options->saveMapping ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_VRML_NORMALS, options->saveNormals ? BST_CHECKED : BST_UNCHECKED);
    // The stored entire-scene choice is not shown: only the selection decides.
    if (gNothingSelected == 1) {
        // With nothing selected, the choice is greyed out and the entire scene is the only one
        // left.
        EnableWindow(GetDlgItem(dialog, IDC_VRML_SELECTED), FALSE);
        CheckRadioButton(dialog, IDC_VRML_ENTIRE, IDC_VRML_SELECTED, IDC_VRML_ENTIRE);
    } else {
        CheckRadioButton(dialog, IDC_VRML_ENTIRE, IDC_VRML_SELECTED, IDC_VRML_SELECTED);
    }
    // Clamped in the record itself, so the corrected value remains there even after Cancel. It
    // must come before PercentShow, which converts the value to an integer for the spin control.
    options->lightAdjustment = PercentClamp(options->lightAdjustment);
    options->ambientAdjustment = PercentClamp(options->ambientAdjustment);
    PercentShow(dialog, IDC_VRML_LIGHT, IDC_VRML_LIGHT_SPIN, options->lightAdjustment);
    PercentShow(dialog, IDC_VRML_AMBIENT, IDC_VRML_AMBIENT_SPIN, options->ambientAdjustment);
    // Taken after the clamp: a stored 250 resets to 200, a value that validation accepts.
    gVrml.lightReset = options->lightAdjustment;
    gVrml.ambientReset = options->ambientAdjustment;
    return TRUE;
}

// Returns 0 when the box is accepted. A nested call also returns 0 without checking anything, so a
// caller that relies on the answer must look at the validating flag first, as VrmlOk does.
LRESULT VrmlValidate(HWND dialog, int box)
{
    if (gVrml.validating)
        return 0;
    gVrml.validating = true;
    float value = 0.0f;
    LRESULT r = EditBoxLimitValidate(dialog, box, 0.0, kPercentMax, &value, 0);
    gVrml.validating = false;
    return r;
}

// A box lost the focus. No complaint when the focus went to the box's own reset button, to
// Cancel, or out of the dialog (the complaint's own message box among others): OK checks
// the boxes anyway.
LRESULT VrmlFocusLeft(HWND dialog, int box)
{
    HWND focus = GetFocus();
    if (focus == GetDlgItem(dialog, ResetButtonOf(box)) || focus == GetDlgItem(dialog, IDCANCEL) ||
        !focus || (focus != dialog && !IsChild(dialog, focus)))
        return 0;
    return VrmlValidate(dialog, box);
}

void VrmlOk(HWND dialog)
{
    // Not while a complaint about a box is still showing.
    if (gVrml.validating)
        return;
    // Both boxes are checked before the record is touched, so a refusal leaves it unchanged. The
    // light box is not checked once the ambient box has been refused, which limits the user to one
    // complaint at a time.
    if (VrmlValidate(dialog, IDC_VRML_AMBIENT) != 0 || VrmlValidate(dialog, IDC_VRML_LIGHT) != 0)
        return;
    VRMLOptions* options = gVrml.options;
    options->saveTextures = IsDlgButtonChecked(dialog, IDC_VRML_TEXTURES) == BST_CHECKED;
    options->saveMapping = IsDlgButtonChecked(dialog, IDC_VRML_MAPPING) == BST_CHECKED;
    options->saveNormals = IsDlgButtonChecked(dialog, IDC_VRML_NORMALS) == BST_CHECKED;
    options->entireScene = IsDlgButtonChecked(dialog, IDC_VRML_ENTIRE) == BST_CHECKED;
    EditBoxFloatValueGet(dialog, IDC_VRML_LIGHT, &options->lightAdjustment);
    EditBoxFloatValueGet(dialog, IDC_VRML_AMBIENT, &options->ambientAdjustment);
    // Comes after the last field is copied, because the record is written out as it stands at this
    // point.
    VRMLOptionsWrite(options);
    EndDialog(dialog, 1);
}

BOOL VrmlCommand(HWND dialog, int id, int code)
{
    if (id == IDC_VRML_LIGHT || id == IDC_VRML_AMBIENT) {
        // Posted, not called: the focus is still moving when this notice arrives, and
        // VrmlFocusLeft needs GetFocus to name the control that ends up with it.
        if (code == EN_KILLFOCUS)
            PostMessageA(dialog, kVrmlValidateMessage, static_cast<WPARAM>(id), 0);
        return TRUE;
    }
    // Enter and Escape pass this test as well, since the dialog manager sends them as IDOK and
    // IDCANCEL with code 0, which equals BN_CLICKED.
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_VRML_LIGHT_RESET:
        EditBoxFloatValueShow(dialog, IDC_VRML_LIGHT, gVrml.lightReset);
        return TRUE;
    case IDC_VRML_AMBIENT_RESET:
        EditBoxFloatValueShow(dialog, IDC_VRML_AMBIENT, gVrml.ambientReset);
        return TRUE;
    case IDOK:
        VrmlOk(dialog);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 2);
        return TRUE;
    case IDC_VRML_HELP:
        Help(dialog, kVrmlHelpContext);
        return TRUE;
    }
    return FALSE;
}

// ---- HTML Options ----------------------------------------------------------------------

void TextShow(HWND dialog, int id, UStr s)
{
    // The first character tells the kind of text: after '2' come UTF-16 units, after another
    // character 8-bit text. It is skipped and never shown. A null string shows as empty.
    if (s && s[0] == '2') {
        // UTF-16 text in a string need not be aligned.
        std::wstring text;
        // Ends only at a pair of zero bytes, since a single zero is normal inside UTF-16: "A" is
        // stored as 41 00.
        for (const char* p = s + 1; p[0] || p[1]; p += 2) {
            wchar_t c;
            memcpy(&c, p, sizeof c);
            text += c;
        }
        SetDlgItemTextW(dialog, id, text.c_str());
    } else {
        SetDlgItemTextA(dialog, id, s ? s + 1 : "");
    }
}

void AdvancedEnable(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, IDC_HTML_ADVANCED), on ? TRUE : FALSE);
}

BOOL HtmlInit(HWND dialog, HTMLOptions* options)
{
    if (!options) {
        EndDialog(dialog, 2);
        return TRUE;
    }
    gHtml.options = options;
    // These limits bound what the user can type. Text put in by the program is not cut, so a
    // longer stored string still appears whole.
    SendDlgItemMessageA(dialog, IDC_HTML_TITLE, EM_SETLIMITTEXT, 1024, 0);
    SendDlgItemMessageA(dialog, IDC_HTML_HEADING, EM_SETLIMITTEXT, 1024, 0);
    SendDlgItemMessageA(dialog, IDC_HTML_TEXT, EM_SETLIMITTEXT, 32000, 0);
    // Without a VRML record, -1 matches neither VRML format and the JPEG button is chosen.
    int32_t format = options->vrml ? options->vrml->format : -1;
    int radio = format == SAVETYPE_VRML1 ? IDC_HTML_VRML1 : format == SAVETYPE_VRML2 ? IDC_HTML_VRML2 : IDC_HTML_JPEG;
    CheckRadioButton(dialog, IDC_HTML_JPEG, IDC_HTML_VRML2, radio);
    // The Advanced button leads to VRML settings, so it is enabled only for the two VRML formats.
    AdvancedEnable(dialog, radio != IDC_HTML_JPEG);
    char text[32];
    snprintf(text, sizeof text, "%ld", static_cast<long>(options->width));
    SetDlgItemTextA(dialog, IDC_HTML_WIDTH, text);
    snprintf(text, sizeof text, "%ld", static_cast<long>(options->height));
    SetDlgItemTextA(dialog, IDC_HTML_HEIGHT, text);
    TextShow(dialog, IDC_HTML_TITLE, options->title);
    TextShow(dialog, IDC_HTML_HEADING, options->heading);
    TextShow(dialog, IDC_HTML_TEXT, options->text);
    return TRUE;
}

// A preview side: refused (with the library's complaint) outside 1..kHtmlPreviewMax.
bool SizeGet(HWND dialog, int id, int32_t* out)
{
    float value = 0.0f;
    if (EditBoxLimitValidate(dialog, id, 1.0, kHtmlPreviewMax, &value, 0) != 0)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

void HtmlOk(HWND dialog)
{
    HTMLOptions* options = gHtml.options;
    int32_t width = 0, height = 0;
    // Both sizes are checked before the options change; a refused one keeps the dialog open with
    // the record untouched.
    if (!SizeGet(dialog, IDC_HTML_WIDTH, &width) || !SizeGet(dialog, IDC_HTML_HEIGHT, &height))
        return;
    const struct {
        int id;
        int32_t format;
    } radios[] = {{IDC_HTML_JPEG, SAVETYPE_JPEG}, {IDC_HTML_VRML1, SAVETYPE_VRML1}, {IDC_HTML_VRML2, SAVETYPE_VRML2}};
    for (const auto& r : radios) {
        if (IsDlgButtonChecked(dialog, r.id) == BST_CHECKED) {
            // The format is stored in the nested VRML record, even for JPEG. Without that record
            // the choice is not kept.
            if (options->vrml)
                options->vrml->format = r.format;
            break;
        }
    }
    options->width = width;
    options->height = height;
    // The strings are fetched one after another, and the first failure stops the chain. The dialog
    // then stays open and HTMLOptionsWrite is not reached, though the format, the sizes and any
    // string fetched earlier are already in the record.
    if (EditBoxUStringGet(dialog, IDC_HTML_TITLE, &options->title) != 0 ||
        EditBoxUStringGet(dialog, IDC_HTML_HEADING, &options->heading) != 0 ||
        EditBoxUStringGet(dialog, IDC_HTML_TEXT, &options->text) != 0) {
        char text[64] = "";
        LoadStringA(FileModuleInstance(), kMemoryFull, text, sizeof text);
        MessageBoxA(dialog, text, nullptr, MB_OK | MB_ICONSTOP);
        return;
    }
    HTMLOptionsWrite(options);
    EndDialog(dialog, 1);
}

BOOL HtmlCommand(HWND dialog, int id, int code)
{
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_HTML_JPEG:
    case IDC_HTML_VRML1:
    case IDC_HTML_VRML2:
        // Decided from the button just clicked, in step with the rule HtmlInit applies at opening.
        AdvancedEnable(dialog, id != IDC_HTML_JPEG);
        return TRUE;
    case IDC_HTML_ADVANCED:
        // Edits the same nested record that HtmlOk uses. Changes accepted there are written at
        // once and remain even if the HTML dialog is then cancelled.
        if (gHtml.options && gHtml.options->vrml)
            VRMLOptionsDlgForHTML(gHtml.instance, dialog, gHtml.options->vrml);
        return TRUE;
    case IDOK:
        HtmlOk(dialog);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 2);
        return TRUE;
    case IDC_HTML_HELP:
        Help(dialog, kHtmlHelpContext);
        return TRUE;
    }
    return FALSE;
}

// Returns only once the dialog has closed: 1 for OK, 2 for Cancel, or -1 if it could not be made.
INT_PTR VrmlDialogRun(HINSTANCE instance, HWND owner, VRMLOptions* options)
{
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_VRML_OPTIONS), owner, VRMLOptionsDlgProc,
                           reinterpret_cast<LPARAM>(options));
}

} // namespace

INT_PTR CALLBACK VRMLOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return VrmlInit(dialog, reinterpret_cast<VRMLOptions*>(lParam));
    case WM_COMMAND:
        return VrmlCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case kVrmlValidateMessage:
        // A dialog procedure's return value says only whether the message was handled; the result
        // itself has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, VrmlFocusLeft(dialog, static_cast<int>(wParam)));
        return TRUE;
    case WM_HELP:
        Help(dialog, kVrmlHelpContext);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK HTMLOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HtmlInit(dialog, reinterpret_cast<HTMLOptions*>(lParam));
    case WM_COMMAND:
        return HtmlCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HELP:
        Help(dialog, kHtmlHelpContext);
        return TRUE;
    }
    return FALSE;
}

ResultCode VRMLOptionsDlgForSave(HINSTANCE instance, HWND owner, FileSaveType* type)
{
    if (!type)
        return RC_FAIL;
    // Must precede the dialog, because VrmlInit reads it to decide which scene choices are
    // offered.
    gNothingSelected = type->nothingSelected;
    // Made on first use and left in type, so later calls with the same type edit the same record.
    if (!type->vrml) {
        type->vrml = VRMLOptionsNew();
        if (!type->vrml)
            return RC_FAIL;
    }
    VRMLOptionsRead(type->vrml);
    VrmlDialogRun(instance, owner, type->vrml);
    // Also returned after Cancel: the dialog's own result is dropped, so callers cannot tell the
    // two apart from this value.
    return RC_OK;
}

ResultCode HTMLOptionsDlgForSave(HINSTANCE instance, HWND owner, FileSaveType* type)
{
    if (!type)
        return RC_FAIL;
    // Not used by the HTML dialog itself, but by the VRML dialog that its Advanced button may
    // open.
    gNothingSelected = type->nothingSelected;
    if (!type->html) {
        type->html = HTMLOptionsNew();
        if (!type->html)
            return RC_FAIL;
    }
    HTMLOptionsRead(type->html);
    gHtml.instance = instance;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_HTML_OPTIONS), owner, HTMLOptionsDlgProc,
                    reinterpret_cast<LPARAM>(type->html));
    return RC_OK;
}

// Receives no selection state, so the VRML dialog goes by what the last save call left in
// gNothingSelected. The record must already exist; null fails instead of creating one.
ResultCode VRMLOptionsDlgForHTML(HINSTANCE instance, HWND owner, VRMLOptions* options)
{
    if (!options)
        return RC_FAIL;
    VRMLOptionsRead(options);
    VrmlDialogRun(instance, owner, options);
    return RC_OK;
}
