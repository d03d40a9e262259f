// File > New: the design template is chosen in the Project Templates dialog (unless there is
// only one and the settings say not to ask), and the engine makes the project from it.
#include "shell.h"

#include <string.h>

namespace {

enum { IDC_TEMPLATE_LIST = 3000, IDC_TEMPLATE_PROPERTIES = 3001, IDC_HELP_BUTTON = 57670 };

const ULONG_PTR kHelpContext = 20200;
const int kNameBuffer = 264;

// Handed to the dialog: the templates and the index chosen in it (-2 until one is).
struct TemplateChooser {
    // Borrowed from the TemplateArray in SFileNewTemplateChoose, which outlives the dialog. The
    // array ends with a null entry.
    EFileSummary** templates;
    // An index into templates, not a position in the list box; the two differ once the list is
    // sorted or an unnamed template is left out.
    int32_t chosen;
};

// Left empty: the engine names the new project itself.
char gNewName[kNameBuffer];

// The template array, freed at the end of the command whatever its path.
struct TemplateArray {
    // The list may be null; TemplateCount then answers 0 and the command ends with the message for
    // no templates.
    EFileSummary** list = ESHTblTemplateNew();
    ~TemplateArray() { ESHTblTemplateDel(list); }
};

int32_t TemplateCount(EFileSummary** list)
{
    int32_t n = 0;
    while (list && list[n])
        ++n;
    return n;
}

bool HasName(const EFileSummary* summary)
{
    // The first character is a mark and not part of the name: only '1' counts as named. The dialog
    // shows what follows it, so "1Normal" appears as "Normal".
    return summary && summary->name && summary->name[0] == '1';
}

void ShellStringMessage(HWND window, UINT id)
{
    char text[260] = "";
    ShellStringGet(id, text, sizeof text);
    ShellMessageBox(window, text, MB_OK | MB_ICONEXCLAMATION);
}

// The engine's failure is shown here, as the template failures are: File > New shows nothing
// more.
ResultCode NewFromTemplate(int32_t index)
{
    // The buffer is static and lasts from one command to the next, so it is emptied before each
    // use.
    gNewName[0] = '\0';
    return ResultReported(WaitCursorRun([&] { return ESFileNew(index, gNewName); }));
}

TemplateChooser* ChooserOf(HWND dialog)
{
    // Null until WM_INITDIALOG has stored the pointer, which is why the callers test it.
    return reinterpret_cast<TemplateChooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ChoiceTake(HWND dialog)
{
    TemplateChooser* chooser = ChooserOf(dialog);
    LRESULT item = SendDlgItemMessageA(dialog, IDC_TEMPLATE_LIST, LB_GETCURSEL, 0, 0);
    // With nothing selected, the earlier choice and the state of the buttons stay as they are.
    if (!chooser || item == LB_ERR)
        return;
    // The array index comes from the item's data, stored by TemplateDlgInit. The list position
    // itself would name the wrong template after sorting.
    chooser->chosen = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_TEMPLATE_LIST, LB_GETITEMDATA, item, 0));
    EnableWindow(GetDlgItem(dialog, IDC_TEMPLATE_PROPERTIES), TRUE);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

BOOL TemplateDlgInit(HWND dialog, TemplateChooser* chooser)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(chooser));
    HWND list = GetDlgItem(dialog, IDC_TEMPLATE_LIST);
    for (int32_t i = 0; chooser && chooser->templates && chooser->templates[i]; ++i) {
        // Unnamed templates are left out but still use up an index, since i counts array entries.
        if (!HasName(chooser->templates[i]))
            continue;
        // LB_ADDSTRING answers with the sorted position, or a negative error. If "1Zeta" and
        // "1Alpha" are added in that order, Alpha stands first with data 1 and Zeta second with
        // data 0.
        LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(chooser->templates[i]->name + 1));
        if (item >= 0)
            SendMessageA(list, LB_SETITEMDATA, item, i);
    }
    // Must come before the selection, so that the first entry selected is "Normal" if there is
    // one.
    STemplateListNormalFirst(list);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the first choice has to be taken by hand. An empty
    // list has no selection and the choice stays -2.
    ChoiceTake(dialog);
    SetFocus(list);
    // FALSE tells the dialog manager to leave the focus on the list, where it was just set.
    return FALSE;
}

void HelpShow(HWND dialog)
{
    ShellHelpShow(dialog, kHelpContext);
}

void PropertiesShow(HWND dialog)
{
    TemplateChooser* chooser = ChooserOf(dialog);
    // Turns away the starting value -2 as well as an index past the end of the array.
    if (!chooser || chooser->chosen < 0 || chooser->chosen >= TemplateCount(chooser->templates))
        return;
    ResultReported(ESTemplatePropertiesShow(dialog, chooser->templates[chooser->chosen]));
}

// The dialog ends with 1 to create and 2 to cancel; SFileNewTemplateChoose switches on these
// numbers. A double click takes the entry first and then counts as OK.
void TemplateDlgCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_TEMPLATE_LIST:
        if (code == LBN_SELCHANGE) {
            ChoiceTake(dialog);
        } else if (code == LBN_DBLCLK) {
            ChoiceTake(dialog);
            EndDialog(dialog, 1);
        }
        break;
    case IDC_TEMPLATE_PROPERTIES: PropertiesShow(dialog); break;
    case IDOK: EndDialog(dialog, 1); break;
    case IDCANCEL: EndDialog(dialog, 2); break;
    case IDC_HELP_BUTTON: HelpShow(dialog); break;
    default: break;
    }
}

} // namespace

// Answers 0 when "Normal" stands at the top, whether moved or already there, and 1 when the list
// has no such entry.
int32_t STemplateListNormalFirst(HWND list)
{
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageA(list, LB_GETTEXTLEN, i, 0);
        // The length test also protects the buffer: six characters and the terminator need 7 of
        // its 8 bytes.
        if (length != 6)
            continue;
        char text[8] = "";
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        if (_stricmp(text, "Normal") != 0)
            continue;
        if (i == 0)
            return 0;
        // Read before the insertion, which shifts the positions. The template index must go along
        // to the new entry, or choosing it would name another template.
        LRESULT data = SendMessageA(list, LB_GETITEMDATA, i, 0);
        // The list sorts what is added: the top entry goes in by position.
        LRESULT top = SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Normal"));
        SendMessageA(list, LB_SETITEMDATA, top, data);
        // The insertion at the top pushed the old entry down by one: found at 3, it is now at 4.
        SendMessageA(list, LB_DELETESTRING, i + 1, 0);
        return 0;
    }
    return 1;
}

INT_PTR CALLBACK STemplateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return TemplateDlgInit(dialog, reinterpret_cast<TemplateChooser*>(lParam));
    case WM_COMMAND: TemplateDlgCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HELP: HelpShow(dialog); return TRUE;
    default: return FALSE;
    }
}

ResultCode SFileNewTemplateChoose(HWND window)
{
    // Stays alive through the dialog and the engine's work, and is freed on every return below.
    TemplateArray templates;
    int32_t count = TemplateCount(templates.list);
    if (count == 0) {
        ShellStringMessage(window, IDS_NO_TEMPLATES);
        return RC_FAIL;
    }
    // The default of 1 means that a missing file or key asks; only an explicit 0 skips the dialog,
    // and only with a single template.
    if (count == 1 && GetPrivateProfileIntA("template", "choose", 1, "Domvra3D.ini") == 0) {
        // The dialog would have left an unnamed template out of its list, so the shortcut must
        // refuse it as well.
        if (!HasName(templates.list[0])) {
            ShellStringMessage(window, IDS_TEMPLATE_NO_NAME);
            return RC_FAIL;
        }
        return NewFromTemplate(0);
    }
    TemplateChooser chooser = {templates.list, -2};
    INT_PTR answer = DialogBoxParamA(ShellInstance(), MAKEINTRESOURCEA(IDD_TEMPLATES), window, STemplateDlgProc,
                                     reinterpret_cast<LPARAM>(&chooser));
    switch (answer) {
    case 1: return NewFromTemplate(chooser.chosen);
    case 2: return RC_CANCELLED;
    // DialogBoxParamA itself answers -1 when the dialog can't be made. An unusable parent window
    // gives 0, which ends in the default case.
    case -1: ShellStringMessage(window, IDS_TEMPLATE_DIALOG_FAILED); return RC_FAIL;
    default: ShellStringMessage(window, IDS_TEMPLATE_DIALOG_UNKNOWN); return RC_FAIL;
    }
}
