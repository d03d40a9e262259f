// The Print Options dialog: title lines, resolution, size and placement of a view's picture
// on the page.
#include <windows.h>
#include <math.h>
#include "printoptions.h"
#include "dialogres.h"
#include "thismodule.h"

namespace {

// Placement words as the printing reads them: 0 centred on either axis; any other value
// than right (4) or bottom (2) keeps to the left or the top.
constexpr int32_t kCentre = 0;
constexpr int32_t kTop = 1;
constexpr int32_t kBottom = 2;
constexpr int32_t kLeft = 3;
constexpr int32_t kRight = 4;
constexpr double kSizeMin = 1.0;
constexpr double kSizeMax = 100.0;

PrintOptions* OptionsOf(HWND dialog)
{
    // This is the pointer Init stored from the dialog's creation parameter. The dialog only
    // borrows it, so the options must stay alive until the dialog has ended.
    return reinterpret_cast<PrintOptions*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

int HorizontalButton(int32_t place)
{
    // A word that is neither centre nor right selects the left button, as the printing reads it.
    // Ok then stores kLeft for it, so a stored 7 becomes 3 once the user confirms.
    return place == kCentre ? IDC_PRINT_HCENTER : place == kRight ? IDC_PRINT_RIGHT : IDC_PRINT_LEFT;
}

int VerticalButton(int32_t place)
{
    return place == kCentre ? IDC_PRINT_VCENTER : place == kBottom ? IDC_PRINT_BOTTOM : IDC_PRINT_TOP;
}

BOOL Init(HWND dialog, PrintOptions* options)
{
    // The pointer is stored at creation because later messages no longer carry it, and Ok needs it
    // to write the choices back.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(options));
    CheckDlgButton(dialog, IDC_PRINT_TITLES, options->titles == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Checking one button clears the others in the id range, so the first and last ids given here
    // must enclose the whole group.
    CheckRadioButton(dialog, IDC_PRINT_SCREEN, IDC_PRINT_HIGH,
                     options->resolution == 1 ? IDC_PRINT_HIGH : IDC_PRINT_SCREEN);
    SendDlgItemMessageA(dialog, IDC_PRINT_SIZE, EM_LIMITTEXT, 8, 0);
    SetDlgItemInt(dialog, IDC_PRINT_SIZE, static_cast<UINT>(options->sizePercent), TRUE);
    CheckRadioButton(dialog, IDC_PRINT_LEFT, IDC_PRINT_RIGHT, HorizontalButton(options->hPlace));
    CheckRadioButton(dialog, IDC_PRINT_TOP, IDC_PRINT_BOTTOM, VerticalButton(options->vPlace));
    CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
    return TRUE;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Nothing is written until every box holds a value it may.
void Ok(HWND dialog)
{
    float size = 0.0f;
    // A nonzero result leaves the dialog open with the options untouched, so the user can correct
    // the size.
    if (EditBoxLimitValidate(dialog, IDC_PRINT_SIZE, kSizeMin, kSizeMax, &size, 0) != 0)
        return;
    PrintOptions* options = OptionsOf(dialog);
    options->titles = Checked(dialog, IDC_PRINT_TITLES) ? 1 : 0;
    options->resolution = Checked(dialog, IDC_PRINT_HIGH) ? 1 : 0;
    // The options hold whole percents, so a typed 12.5 is stored as 13.
    options->sizePercent = static_cast<int32_t>(lroundf(size));
    options->hPlace = Checked(dialog, IDC_PRINT_HCENTER) ? kCentre : Checked(dialog, IDC_PRINT_RIGHT) ? kRight : kLeft;
    options->vPlace = Checked(dialog, IDC_PRINT_VCENTER) ? kCentre : Checked(dialog, IDC_PRINT_BOTTOM) ? kBottom : kTop;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK PrintOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // TRUE from WM_INITDIALOG lets Windows give the focus to the first control.
        return Init(dialog, reinterpret_cast<PrintOptions*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The Enter and Esc keys also arrive as IDOK and IDCANCEL, so both must be handled even
        // when no button is clicked.
        case IDOK:
            Ok(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

int32_t PrintOptionsDlgRun(HWND owner, PrintOptions* options)
{
    if (!options)
        return 1;
    INT_PTR result = DialogBoxParamA(ThisModule(), MAKEINTRESOURCEA(IDD_PRINT_OPTIONS), owner, PrintOptionsDlgProc,
                                     reinterpret_cast<LPARAM>(options));
    if (result == IDOK)
        return 0;
    // DialogBoxParamA gives -1 or 0 when it cannot make the dialog; both end up as 1, apart from
    // the user's cancel.
    return result == IDCANCEL ? 2 : 1;
}
