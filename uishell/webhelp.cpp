// Help from the maker's web site, and the Catalog Help dialog that opens a catalog's own page.
#include "shell.h"

#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "anyfile.h"
#include "textcopy.h"

namespace {

// Opens help pages on the web, with addresses read from an ini file and built-in defaults behind
// them. SMenuHelpWeb opens one fixed page, while SMenuHelpWorld runs a dialog that lists the
// loaded world files and builds a page address from the selected one. The dialog's functions share
// gBase and gCatalogFiles, which CatalogHelpInit resets before filling, so only one such dialog
// can be open at a time.
const char kIni[] = "Domvra3D.ini";
const char kSection[] = "Help";
const char kWebHelpDefault[] = "http://www.example.com/help/Domvira3D.htm";
const char kCatalogHelpDefault[] = "http://www.example.com/help/catalog/";
const DWORD kAddressSize = 260;
const int kHelpContext = 21500;

enum {
    IDC_CATALOG_LIST = 1000,
    IDC_CATALOG_PAGE = 1056,
    IDC_GO_TO_WEB = 4,
    IDC_HELP_BUTTON = 57670
};

// The dialog's base address, always ending in "/", and the file name of each list entry.
char gBase[kAddressSize] = "";
std::vector<std::string> gCatalogFiles;

// The page of a catalog file: the base, the file's base name and ".htm".
std::string CatalogPage(const std::string& file)
{
    char name[MAX_PATH + 1] = "";
    FileNameGet(file.c_str(), name);
    name[MAX_PATH] = '\0';
    return std::string(gBase) + name + ".htm";
}

// The file of the selected entry, or null without one.
const std::string* SelectedFile(HWND dialog)
{
    LRESULT index = SendDlgItemMessageA(dialog, IDC_CATALOG_LIST, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return nullptr;
    // Item data is the index into gCatalogFiles plus one, so an entry whose data was not set reads
    // 0 and counts as no file. The row number is not used, as it need not match the order of the
    // vector.
    LRESULT data = SendDlgItemMessageA(dialog, IDC_CATALOG_LIST, LB_GETITEMDATA, index, 0);
    if (data == LB_ERR || data <= 0 || static_cast<size_t>(data) > gCatalogFiles.size())
        return nullptr;
    return &gCatalogFiles[data - 1];
}

void SelectionShow(HWND dialog)
{
    const std::string* file = SelectedFile(dialog);
    std::string text = file ? CatalogPage(*file) : "No catalog help is available.";
    SetDlgItemTextA(dialog, IDC_CATALOG_PAGE, text.c_str());
    EnableWindow(GetDlgItem(dialog, IDC_GO_TO_WEB), file ? TRUE : FALSE);
}

void CatalogsList(HWND dialog)
{
    // The count leaves out the terminator, so got - 1 is the last character. An ini name without a
    // path is looked up in the Windows directory.
    DWORD got = GetPrivateProfileStringA(kSection, "CatalogHelp", kCatalogHelpDefault, gBase, kAddressSize, kIni);
    if (got == 0)
        return;
    if (gBase[got - 1] != '/' && !TextAppend(gBase, sizeof gBase, "/"))
        return;
    // The engine gets the address of this pointer and may replace the array, so whatever it leaves
    // there is freed at the end.
    RFile** files = static_cast<RFile**>(calloc(1, sizeof(RFile*)));
    int32_t count = 0;
    if (!files)
        return;
    if (ESLoadedWorldFilesGet(&files, &count) == RC_OK) {
        for (int32_t i = 0; i < count; ++i) {
            RFile* file = files[i];
            UStr name = nullptr;
            int32_t index = file && file->prop.summary ? file->prop.summary->nameIndex : -1;
            if (!file || !file->file || !file->file->name || ESFileStringGet(file, index, &name) != RC_OK || !name)
                continue;
            LRESULT item = SendDlgItemMessageA(dialog, IDC_CATALOG_LIST, LB_ADDSTRING, 0,
                                               reinterpret_cast<LPARAM>(name + 1));
            if (item < 0)
                continue;
            gCatalogFiles.push_back(file->file->name + 1);
            // The size after the push is the one-based index: the first file stores 1.
            SendDlgItemMessageA(dialog, IDC_CATALOG_LIST, LB_SETITEMDATA, item, gCatalogFiles.size());
            // Whenever a new entry lands in the top row it becomes the selection, so the page
            // shown matches that row.
            if (item == 0) {
                SendDlgItemMessageA(dialog, IDC_CATALOG_LIST, LB_SETCURSEL, 0, 0);
                SelectionShow(dialog);
            }
        }
    }
    free(files);
}

void GoToWeb(HWND dialog)
{
    if (const std::string* file = SelectedFile(dialog))
        SEHelpWeb(dialog, CatalogPage(*file).c_str());
}

void HelpShow(HWND dialog)
{
    ShellHelpShow(dialog, kHelpContext);
}

// Returns FALSE because the focus is set by hand; TRUE would let the dialog manager move it. If
// listing throws, the dialog still opens with the entries added so far.
BOOL CatalogHelpInit(HWND dialog)
{
    gBase[0] = '\0';
    gCatalogFiles.clear();
    EnableWindow(GetDlgItem(dialog, IDC_GO_TO_WEB), FALSE);
    try {
        CatalogsList(dialog);
    } catch (...) {
    }
    SetFocus(GetDlgItem(dialog, IDC_CATALOG_LIST));
    return FALSE;
}

void CatalogHelpCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_CATALOG_LIST:
        if (code == LBN_SELCHANGE)
            SelectionShow(dialog);
        else if (code == LBN_DBLCLK)
            GoToWeb(dialog);
        break;
    case IDC_GO_TO_WEB: GoToWeb(dialog); break;
    case IDOK: EndDialog(dialog, 1); break;
    case IDCANCEL: EndDialog(dialog, 2); break;
    case IDC_HELP_BUTTON: HelpShow(dialog); break;
    default: break;
    }
}

} // namespace

INT_PTR CALLBACK SCatalogHelpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return CatalogHelpInit(dialog);
    case WM_COMMAND: CatalogHelpCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HELP: HelpShow(dialog); return TRUE;
    case WM_DESTROY: gCatalogFiles.clear(); return FALSE;
    default: return FALSE;
    }
}

extern "C" ResultCode SMenuHelpWeb(HWND window, int32_t, HWND, int32_t)
{
    char address[kAddressSize] = "";
    GetPrivateProfileStringA(kSection, "WebHelp", kWebHelpDefault, address, kAddressSize, kIni);
    // An entry present in the ini file but left blank overrides the default and ends here.
    if (!address[0])
        return RC_FAIL;
    return SEHelpWeb(window, address);
}

// The dialog is modal, so this returns after it closes, with the same result whichever button
// ended it.
extern "C" ResultCode SMenuHelpWorld(HWND window, int32_t, HWND, int32_t)
{
    DialogBoxParamA(ShellInstance(), MAKEINTRESOURCEA(IDD_CATALOG_HELP), window, SCatalogHelpDlgProc, 0);
    return RC_OK;
}
