// The open and save dialogs: the common Explorer-style dialogs with a child template and a
// hook each. The open dialog also takes a typed http: or ftp: address; the save dialog turns
// the chosen file type into the caller's save type and names the file after it.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "fileservices.h"
#include "textcopy.h"
#include "saveoptions.h"
#include "dialogres.h"

UINT_PTR CALLBACK FileDlgOpenHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK FileDlgSaveHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// Name and title buffers of the dialogs, in characters with the terminator.
constexpr DWORD kNameSize = 260;
constexpr UINT kFileExists = 2;
constexpr int32_t kNoKind = -1000;

// A row of a filter list: the label's string and the pattern.
struct FilterRow {
    UINT label;
    const char* pattern;
};

const FilterRow kOpenFilter[] = {
    {IDS_FILTER_DEFAULT, "*.KVP;*.KVC;*.URL"},
    {IDS_FILTER_PROJECT, "*.KVP"},
    {IDS_FILTER_CATALOG, "*.KVC"},
    {IDS_FILTER_SHORTCUT, "*.URL"},
    {IDS_FILTER_ALL, "*.*"},
};

// What each entry of the save filter list shows and means, in list order.
struct SaveTypeRow {
    FilterRow filter;
    FileSaveTypeCode code;
    const char* extension;
    UINT button;
    bool options;
};
const SaveTypeRow kSaveTypes[] = {
    {{IDS_FILTER_PROJECT, "*.KVP"}, SAVETYPE_PROJECT, ".kvp", IDS_FILE_OPTIONS, false},
    {{IDS_FILTER_TEMPLATE, "*.KVT"}, SAVETYPE_TEMPLATE, ".kvt", IDS_FILE_OPTIONS, false},
    {{IDS_FILTER_HTML, "*.HTM"}, SAVETYPE_HTML, ".htm", IDS_HTML_OPTIONS, true},
    {{IDS_FILTER_VRML1, "*.WRL"}, SAVETYPE_VRML1, ".wrl", IDS_VRML_OPTIONS, true},
    {{IDS_FILTER_VRML2, "*.WRL"}, SAVETYPE_VRML2, ".wrl", IDS_VRML_OPTIONS, true},
    {{IDS_FILTER_BMP, "*.BMP"}, SAVETYPE_BMP, ".bmp", IDS_FILE_OPTIONS, false},
    {{IDS_FILTER_JPEG, "*.JPG"}, SAVETYPE_JPEG, ".jpg", IDS_FILE_OPTIONS, false},
};

// A label of the module's string table, "" when it has none.
struct Label {
    char text[80] = "";
    explicit Label(UINT id) { LoadStringA(FileModuleInstance(), id, text, sizeof text); }
};

// A filter list as the common dialogs take it: the label and the pattern of each row, each
// ending with a zero, and one more zero after the last (the string's own terminator).
void FilterAdd(std::string& list, const FilterRow& row)
{
    list += Label(row.label).text;
    list += '\0';
    list += row.pattern;
    list += '\0';
}

// The open dialog's state, kept for the process: what was asked last and where it starts.
char gOpenName[kNameSize];
char gTitle[kNameSize];
int32_t gOpenKind = kNoKind;
const char* gOpenFolder = "\\project";
DWORD gOpenFilter = 1;

// The save dialog's type while it is open.
FileSaveType* gSaveType = nullptr;

// A typed string freed at the end of the scope.
struct WorkString {
    UStr s = nullptr;
    ~WorkString() { UStrDel(s); }
};

// The program's folder followed by sub ("\project" or "\catalog") as 8-bit text in path.
bool StartFolderBuild(const char* sub, WorkString* path)
{
    WorkString system;
    system.s = UStrNew('*');
    if (!system.s)
        return false;
    UStr got = FilePathSystemGet(system.s);
    if (!got)
        return false;
    system.s = got;
    path->s = UStrNew('1');
    if (!path->s)
        return false;
    UStr built = UStrBuildCat(path->s, system.s[0] == '2' ? '2' : '1', system.s + 1);
    if (!built)
        return false;
    path->s = built;
    built = UStrBuildCat(path->s, '1', sub);
    if (!built)
        return false;
    path->s = built;
    return true;
}

void FileDlgInit(OPENFILENAMEA* ofn)
{
    memset(ofn, 0, sizeof *ofn);
    ofn->lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn->hInstance = FileModuleInstance();
    ofn->nMaxFile = kNameSize;
    ofn->nMaxFileTitle = kNameSize;
}

ResultCode DialogFailure()
{
    return CommDlgExtendedError() != 0 ? RC_FILE : RC_CANCELLED;
}

// Case-insensitive search for an ASCII word.
char* FindNoCase(char* text, const char* word)
{
    size_t n = strlen(word);
    for (char* p = text; *p; ++p)
        if (_strnicmp(p, word, n) == 0)
            return p;
    return nullptr;
}

// The open dialog puts its folder in front of a typed address: the name starts at the
// address then, with its case kept. Local names are lower-cased.
void OpenNameFix(OPENFILENAMEA* ofn)
{
    char* name = ofn->lpstrFile;
    if (!name)
        return;
    char* address = FindNoCase(name, "http:");
    if (!address)
        address = FindNoCase(name, "ftp:");
    if (address)
        ofn->lpstrFile = address;
    else
        CharLowerA(name);
}

// The file-name box of the common dialog: a combo box on newer systems, an edit on older.
int NameBoxId(HWND dialog)
{
    return GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
}

void SaveTypeChange(HWND hook, const OPENFILENAMEA* ofn)
{
    DWORD index = ofn->nFilterIndex;
    if (index < 1 || index > sizeof kSaveTypes / sizeof kSaveTypes[0])
        return;
    const SaveTypeRow& row = kSaveTypes[index - 1];
    HWND dialog = GetParent(hook);
    int box = NameBoxId(dialog);
    char text[kNameSize + 1] = "";
    GetDlgItemTextA(dialog, box, text, sizeof text);
    char bare[FILE_NAME_BUFFER] = "";
    FileNameGet(text, bare);
    gSaveType->code = row.code;
    std::string name = std::string(bare) + row.extension;
    HWND button = GetDlgItem(hook, IDC_SAVE_OPTIONS);
    SetWindowTextA(button, Label(row.button).text);
    EnableWindow(button, row.options ? TRUE : FALSE);
    SendMessageA(dialog, CDM_SETCONTROLTEXT, static_cast<WPARAM>(box), reinterpret_cast<LPARAM>(name.c_str()));
}

// The offered name is selected, so that what the user types replaces it.
void SaveNameSelect(HWND hook)
{
    HWND dialog = GetParent(hook);
    int id = NameBoxId(dialog);
    HWND box = GetDlgItem(dialog, id);
    if (id == cmb13)
        SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
        SendMessageA(box, EM_SETSEL, 0, -1);
}

const char* ExtensionOfCode(FileSaveTypeCode code)
{
    switch (code) {
    case SAVETYPE_PROJECT: return ".kvp";
    case SAVETYPE_TEMPLATE: return ".kvt";
    case SAVETYPE_VRML1:
    case SAVETYPE_VRML2: return ".wrl";
    case SAVETYPE_HTML: return ".htm";
    case SAVETYPE_JPEG: return ".jpg";
    case SAVETYPE_BMP: return ".bmp";
    }
    return nullptr;
}

UINT_PTR Refuse(HWND hook)
{
    SetWindowLongPtrA(hook, DWLP_MSGRESULT, -1);
    return 1;
}

// The extension of the chosen name decides the type; a name without one gets the type's.
UINT_PTR SaveFileOk(HWND hook, OPENFILENAMEA* ofn)
{
    char* name = ofn->lpstrFile;
    if (!name)
        return 0;
    char extension[FILE_NAME_BUFFER] = "";
    FileExtensionGet(name, extension);
    FileSaveTypeCode& code = gSaveType->code;
    if (!extension[0]) {
        const char* add = ExtensionOfCode(code);
        // A name with no room left for its extension is refused rather than cut.
        if (add && (!TextAppend(name, ofn->nMaxFile, add) ||
                    (ofn->lpstrFileTitle && !TextAppend(ofn->lpstrFileTitle, ofn->nMaxFileTitle, add))))
            return Refuse(hook);
    } else if (_stricmp(extension, ".kvp") == 0) {
        code = SAVETYPE_PROJECT;
    } else if (_stricmp(extension, ".kvt") == 0) {
        code = SAVETYPE_TEMPLATE;
    } else if (_stricmp(extension, ".wrl") == 0) {
        if (code != SAVETYPE_VRML1 && code != SAVETYPE_VRML2)
            code = SAVETYPE_VRML2;
    } else if (_stricmp(extension, ".htm") == 0) {
        code = SAVETYPE_HTML;
    } else if (_stricmp(extension, ".bmp") == 0) {
        code = SAVETYPE_BMP;
    } else if (_stricmp(extension, ".jpg") == 0) {
        code = SAVETYPE_JPEG;
    }
    if (FileExist(name, nullptr) != 1)
        return 0;
    char question[128] = "";
    LoadStringA(FileModuleInstance(), kFileExists, question, sizeof question);
    std::string text = std::string(name) + "\n" + question;
    if (MessageBoxA(GetParent(hook), text.c_str(), Label(IDS_SAVE_AS).text, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return Refuse(hook);
    return 0;
}

void SaveOptionsRun(HWND hook)
{
    HWND owner = GetParent(hook);
    if (gSaveType->code == SAVETYPE_VRML1 || gSaveType->code == SAVETYPE_VRML2)
        VRMLOptionsDlgForSave(FileModuleInstance(), owner, gSaveType);
    else if (gSaveType->code == SAVETYPE_HTML)
        HTMLOptionsDlgForSave(FileModuleInstance(), owner, gSaveType);
}

} // namespace

UINT_PTR CALLBACK FileDlgOpenHook(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        return LOWORD(wParam) == IDC_OPEN_INTERNET ? 1 : 0;
    case WM_NOTIFY: {
        auto* notify = reinterpret_cast<OFNOTIFYA*>(lParam);
        if (notify->hdr.code == CDN_FILEOK)
            OpenNameFix(notify->lpOFN);
        return 0;
    }
    }
    return 0;
}

UINT_PTR CALLBACK FileDlgSaveHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        gSaveType = reinterpret_cast<FileSaveType*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SAVE_OPTIONS) {
            if (gSaveType && HIWORD(wParam) == BN_CLICKED)
                SaveOptionsRun(hook);
            return 1;
        }
        return LOWORD(wParam) == IDC_SAVE_INTERNET ? 1 : 0;
    case WM_NOTIFY: {
        auto* notify = reinterpret_cast<OFNOTIFYA*>(lParam);
        if (notify->hdr.code == CDN_INITDONE)
            SaveNameSelect(hook);
        if (!gSaveType)
            return 0;
        if (notify->hdr.code == CDN_TYPECHANGE)
            SaveTypeChange(hook, notify->lpOFN);
        else if (notify->hdr.code == CDN_FILEOK)
            return SaveFileOk(hook, notify->lpOFN);
        return 0;
    }
    }
    return 0;
}

extern "C" ResultCode FileDlgOpen(HWND owner, char* name, int32_t kind)
{
    if (!name)
        return RC_FAIL;
    // Catalogs always start with the catalogs; projects only when the kind changed, so a
    // repeated call keeps what the last one set.
    bool changed = kind != gOpenKind;
    gOpenKind = kind;
    if (kind == 1) {
        gOpenFolder = "\\catalog";
        gOpenFilter = 3;
    } else if (changed) {
        gOpenFolder = "\\project";
        gOpenFilter = 1;
    }
    try {
        WorkString folder;
        if (!StartFolderBuild(gOpenFolder, &folder))
            return RC_NOMEM;
        std::string filter;
        for (const FilterRow& row : kOpenFilter)
            FilterAdd(filter, row);
        OPENFILENAMEA ofn;
        FileDlgInit(&ofn);
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = gOpenFilter;
        ofn.lpstrFile = gOpenName;
        ofn.lpstrFileTitle = gTitle;
        ofn.lpstrInitialDir = folder.s + 1;
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
        ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_FILE_OPEN);
        ofn.lpfnHook = FileDlgOpenHook;
        if (!GetOpenFileNameA(&ofn))
            return DialogFailure();
        name[0] = '1';
        snprintf(name + 1, kNameSize, "%s", ofn.lpstrFile);
        gOpenName[0] = '\0';
        return RC_OK;
    } catch (...) {
        return RC_NOMEM;
    }
}

extern "C" ResultCode FileDlgSave(HWND owner, char* name, FileSaveType* type)
{
    if (!name || !type)
        return RC_FAIL;
    try {
        WorkString folder;
        if (!StartFolderBuild("\\project", &folder))
            return RC_NOMEM;
        std::string filter;
        for (const SaveTypeRow& row : kSaveTypes)
            FilterAdd(filter, row.filter);
        OPENFILENAMEA ofn;
        FileDlgInit(&ofn);
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = type->code == SAVETYPE_TEMPLATE ? 2 : 1;
        ofn.lpstrFile = name + 1;
        ofn.lpstrFileTitle = gTitle;
        ofn.lpstrInitialDir = folder.s + 1;
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
        ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_FILE_SAVE);
        ofn.lpfnHook = FileDlgSaveHook;
        ofn.lCustData = reinterpret_cast<LPARAM>(type);
        BOOL chosen = GetSaveFileNameA(&ofn);
        gSaveType = nullptr;
        if (!chosen)
            return DialogFailure();
        name[0] = '1';
        return RC_OK;
    } catch (...) {
        gSaveType = nullptr;
        return RC_NOMEM;
    }
}
