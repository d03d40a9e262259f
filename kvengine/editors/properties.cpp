// The Properties dialog of a file, a template or an item, and the file's own name that the
// runtime's messages and the parts report show.
#include <stdio.h>
#include <string.h>
#include <string>
#include "kvengine_private.h"
#include "anyfile.h"
#include "uishell.h"
#include "../core/stringids.h"
#include "scenedialogs.h"
#include "viewswalk.h"

// Shows the strings of an instance, a file or a template in one modal dialog and writes back a
// changed name or info. A showing has a fixed order: EdPropsNew makes a record of strings, a fill
// function copies into it, PropsRun edits that copy, a store function writes changes back, and
// EdPropsDel frees the record. Bits 0x1 (name) and 0x2 (info) of the record's changed field, set
// on EN_CHANGE, tell the store what to write. The dialog procedure reaches the record through the
// single static gProps, so only one such dialog can run at a time.
EdShellExecuteFn gEdShellExecute = ShellExecuteA;

namespace {

// Whether the dialog opens expanded; the user's last choice, for the whole run.
bool gPropsExpanded = false;

// State of the running dialog. The sizes are measured from the dialog at its start and stay fixed,
// so More and Less can switch between them; PropsRun resets the whole struct when the dialog ends.
struct PropsDialog {
    EdProps* props = nullptr;
    int32_t width = 0;
    int32_t fullHeight = 0;
    int32_t shortHeight = 0;
    // Set while OK checks the name: the focus its refusal takes asks for no second check.
    bool closing = false;
};
PropsDialog gProps;

// Looks at the head of the list alone; null for no file, no list or an empty list.
RStringTable* FirstTable(RFile* file)
{
    LListItem* head = file && file->strings ? LListHead(file->strings) : nullptr;
    return head ? static_cast<RStringTable*>(head->data) : nullptr;
}

// A copy of the source (its type kept) into *out; an absent source leaves the empty string.
ResultCode Copy(UStr* out, UStr source)
{
    if (!source)
        return RC_OK;
    // The result may be a different pointer than the one passed in, so it must be stored back; on
    // failure the slot keeps its old pointer.
    UStr built = UStrBuild(*out, source);
    if (!built)
        return RC_STRING;
    *out = built;
    return RC_OK;
}

// Plain C text carries no type character, so the type '1' is given here, where Copy takes it from
// its source.
ResultCode CopyText(UStr* out, const char* text)
{
    UStr built = UStrBuildCpy(*out, '1', text);
    if (!built)
        return RC_STRING;
    *out = built;
    return RC_OK;
}

ResultCode TitleSet(EdProps* props, int32_t id)
{
    // The buffer starts empty, so a missing string resource gives an empty title and not a
    // failure.
    char text[128] = "";
    LoadStringA(EngineModule(), static_cast<UINT>(id), text, sizeof text);
    return CopyText(&props->title, text);
}

// Major in bits 8-15, minor in bits 4-7, build in bits 16-23.
ResultCode VersionSet(EdProps* props, uint32_t word)
{
    // For example 0x00120350 gives major 3, minor 5 and build 0x12, shown as "3.05.0018". A word
    // of 0 shows as "0.00.0000".
    char text[32];
    snprintf(text, sizeof text, "%d.%.2d.%.4d", static_cast<int>((word >> 8) & 0xFF),
             static_cast<int>((word >> 4) & 0xF), static_cast<int>((word >> 16) & 0xFF));
    return CopyText(&props->version, text);
}

// The titles are consecutive string ids, so their order in the resources must match these offsets:
// 0 to 6 for instances, then 7 to 9 in FileTitle and 10 for a template.
int32_t InstanceTitle(PartKind kind)
{
    switch (kind) {
    case PART_MATERIAL: return IDS_PROPERTIES_FIRST;
    case PART_LIGHT: return IDS_PROPERTIES_FIRST + 1;
    case PART_3D: return IDS_PROPERTIES_FIRST + 2;
    case PART_DOCUMENT: return IDS_PROPERTIES_FIRST + 3;
    case PART_SCENE: return IDS_PROPERTIES_FIRST + 4;
    case PART_VIEW: return IDS_PROPERTIES_FIRST + 5;
    default: return IDS_PROPERTIES_FIRST + 6;
    }
}

int32_t FileTitle(FileKind kind)
{
    // Kind 0 takes the same title as a project; kinds other than these and the catalog share the
    // last one.
    if (kind == 0 || kind == FILEKIND_PROJECT)
        return IDS_PROPERTIES_FIRST + 8;
    return kind == FILEKIND_CATALOG ? IDS_PROPERTIES_FIRST + 7 : IDS_PROPERTIES_FIRST + 9;
}

// The string of a definition's summary, else that of the summary of the file holding it.
UStr SummaryString(RFile* defFile, const RSummary* def, int32_t RSummary::*index)
{
    UStr s = def ? EFileStringGet(defFile, def->*index) : nullptr;
    if (!s && defFile && defFile->prop.summary)
        s = EFileStringGet(defFile, defFile->prop.summary->*index);
    return s;
}

// Replaces the string at *index of the file's first table, or appends it and points the index
// at it when the index names no string.
ResultCode FileStringStore(RFile* file, int32_t* index, UStr text)
{
    RStringTable* table = FirstTable(file);
    if (!table || !text)
        return RC_FAIL;
    // An index in range is rewritten in place and keeps its number, so the summary needs no
    // change.
    if (*index >= 0 && *index < table->count && table->strings) {
        UStr built = UStrBuild(table->strings[*index], text);
        if (!built)
            return RC_STRING;
        table->strings[*index] = built;
        return RC_OK;
    }
    // The index moves only after the append has worked. With 5 strings and an index of -1, the
    // table grows to 6 and the index becomes 5.
    ResultCode rc = RStringTableAddString(text, table);
    if (rc != RC_OK)
        return rc;
    *index = table->count - 1;
    return RC_OK;
}

void MarkModified(RFile* file)
{
    // Only a clean file changes its mark; one that already carries another mark keeps it.
    if (file && file->modified == FILEMARK_CLEAN)
        file->modified = FILEMARK_MODIFIED;
}

// ---- Go To Web -----------------------------------------------------------------------------

bool SchemeIs(const char* url, const char* scheme)
{
    // Compares just the length of the scheme and ignores case, so "HTTP:" passes as well.
    return _strnicmp(url, scheme, strlen(scheme)) == 0;
}

// Only a web address is handed on, and none that could add arguments to a command line.
bool WebAddressOk(const char* url)
{
    if (!SchemeIs(url, "http:") && !SchemeIs(url, "ftp:"))
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20 and be refused.
    for (const char* p = url; *p; ++p)
        if (*p == '"' || *p == ' ' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return true;
}

bool Opened(HINSTANCE result)
{
    // ShellExecute reports success as a value above 32; smaller values are error codes, not
    // handles.
    return reinterpret_cast<intptr_t>(result) > 32;
}

// Tries the system's handler for the address first, then the default browser as a program with the
// address as its argument. An address that WebAddressOk refuses starts neither and goes straight
// to the message.
void WebOpen(HWND dialog, const char* url)
{
    bool done = false;
    if (WebAddressOk(url)) {
        done = Opened(gEdShellExecute(dialog, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
        if (!done) {
            char browser[MAX_PATH] = "";
            DefaultInternetBrowserGet(browser);
            // Quotes are dropped because the program is passed as a bare file name, where they
            // would count as part of the path.
            std::string program;
            for (const char* p = browser; *p; ++p)
                if (*p != '"')
                    program += *p;
            if (!program.empty()) {
                // WebAddressOk has already refused a quote inside the address, so this pair
                // encloses all of it as one argument.
                std::string argument = std::string("\"") + url + "\"";
                done = Opened(gEdShellExecute(dialog, "open", program.c_str(), argument.c_str(), nullptr,
                                              SW_SHOWNORMAL));
            }
        }
    }
    if (done)
        return;
    char caption[128] = "", format[128] = "";
    LoadStringA(EngineModule(), IDS_MESSAGE_CAPTION, caption, sizeof caption);
    LoadStringA(EngineModule(), IDS_UNABLE_TO_OPEN, format, sizeof format);
    // Room for the whole format, the whole address and the terminating null; the placeholder that
    // the address replaces is counted too, so the result fits.
    std::string text(strlen(format) + strlen(url) + 1, '\0');
    snprintf(text.data(), text.size(), format, url);
    MessageBoxA(dialog, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// ---- The dialog ---------------------------------------------------------------------------

const char* Text(UStr s)
{
    // The first character of a UStr is its type, so the text begins one further; null reads as
    // empty text.
    return s ? s + 1 : "";
}

void SizeToState(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    // Only the height differs between the two states, and the top left corner stays where it is.
    // The button names what the next click will do, not the present state.
    SetWindowPos(dialog, nullptr, 0, 0, gProps.width, gPropsExpanded ? gProps.fullHeight : gProps.shortHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDlgItemTextA(dialog, IDC_PROPS_MORE, gPropsExpanded ? "&Less <<" : "&More >>");
}

void PropsDialogShow(HWND dialog, const EdProps* p)
{
    static const struct {
        int32_t id;
        int32_t limit;
    } limits[] = {{IDC_PROPS_NAME, 128},      {IDC_PROPS_AUTHOR, 128},  {IDC_PROPS_INFO, 32000},
                  {IDC_PROPS_URL, 128},       {IDC_PROPS_COPYRIGHT, 128}, {IDC_PROPS_VERSION, 128}};
    // Only the name and info boxes are switched here, the same two that PropsOk reads back.
    if (p->readOnly) {
        SendDlgItemMessageA(dialog, IDC_PROPS_NAME, EM_SETREADONLY, TRUE, 0);
        SendDlgItemMessageA(dialog, IDC_PROPS_INFO, EM_SETREADONLY, TRUE, 0);
    }
    // EM_LIMITTEXT restrains typing only; longer text set by the program below is still shown in
    // full.
    for (const auto& l : limits)
        SendDlgItemMessageA(dialog, l.id, EM_LIMITTEXT, static_cast<WPARAM>(l.limit), 0);
    // The button starts disabled and is enabled at the end only if the record has an address to
    // open.
    EnableWindow(GetDlgItem(dialog, IDC_PROPS_WEB), FALSE);
    SetWindowTextA(dialog, Text(p->title));
    SetDlgItemTextA(dialog, IDC_PROPS_NAME, Text(p->name));
    SetDlgItemTextA(dialog, IDC_PROPS_AUTHOR, Text(p->author));
    SetDlgItemTextA(dialog, IDC_PROPS_INFO, Text(p->info));
    SetDlgItemTextA(dialog, IDC_PROPS_URL, Text(p->url));
    SetDlgItemTextA(dialog, IDC_PROPS_COPYRIGHT, Text(p->copyright));
    SetDlgItemTextA(dialog, IDC_PROPS_VERSION, Text(p->version));
    SetDlgItemTextA(dialog, IDC_PROPS_FILENAME, Text(p->fileName));
    if (*Text(p->url))
        EnableWindow(GetDlgItem(dialog, IDC_PROPS_WEB), TRUE);
}

INT_PTR PropsInit(HWND dialog, EdProps* props)
{
    // Must come before the boxes are filled: setting their text sends WM_COMMAND, and PropsCommand
    // reads the record through gProps.
    gProps.props = props;
    PropsDialogShow(dialog, props);
    RECT window, copyright;
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDC_PROPS_COPYRIGHT), &copyright);
    gProps.width = window.right - window.left;
    gProps.fullHeight = window.bottom - window.top;
    gProps.shortHeight = copyright.top - window.top;
    SizeToState(dialog);
    // Filling the boxes can itself raise EN_CHANGE and set the bits; clearing them here leaves
    // only the user's own edits to be stored.
    props->changed = 0;
    CenterWindow(dialog, GetParent(dialog));
    // The focus is set by hand, and FALSE tells the dialog manager not to move it to the first
    // control.
    SetFocus(dialog);
    return FALSE;
}

void PropsMore(HWND dialog)
{
    gPropsExpanded = !gPropsExpanded;
    SizeToState(dialog);
}

void PropsHelp(HWND dialog)
{
    char file[] = "1Domvra3D.hlp";
    MainHelp(dialog, file, HELP_CONTEXT, 20400);
}

// A result other than 0 means the name was refused.
int32_t PropsNameValidate(HWND dialog)
{
    return EditBoxBlankValidate(dialog, IDC_PROPS_NAME, "Please enter a name");
}

void PropsOk(HWND dialog)
{
    EdProps* p = gProps.props;
    // A read-only record closes without a check or a read, so its strings stay as they were
    // filled.
    if (!p->readOnly) {
        gProps.closing = true;
        if (PropsNameValidate(dialog))
            return;
        // The boxes are read back into the record before EndDialog, as the controls are gone once
        // the dialog has ended. A failed read keeps the dialog open.
        if (EditBoxUStringGet(dialog, IDC_PROPS_NAME, &p->name) != 0 ||
            EditBoxUStringGet(dialog, IDC_PROPS_INFO, &p->info) != 0)
            return;
    }
    EndDialog(dialog, IDOK);
}

INT_PTR PropsCommand(HWND dialog, WPARAM wParam)
{
    EdProps* p = gProps.props;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDOK: PropsOk(dialog); return TRUE;
    case IDCANCEL:
        // Escape and the close box arrive here too, as the dialog manager turns both into
        // IDCANCEL.
        p->changed = 0;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_PROPS_MORE: PropsMore(dialog); return TRUE;
    case IDC_PROPS_HELP: PropsHelp(dialog); return TRUE;
    case IDC_PROPS_WEB: WebOpen(dialog, Text(p->url)); return TRUE;
    // Leaving the box asks for a check by a posted message, so that it runs after the focus change
    // is complete and can put the focus back. A bit once set stays set, even if the user types the
    // old name again.
    case IDC_PROPS_NAME:
        if (code == EN_CHANGE)
            p->changed |= 0x1;
        else if (code == EN_KILLFOCUS && gProps.closing)
            gProps.closing = false;
        else if (code == EN_KILLFOCUS && !p->readOnly)
            PostMessageA(dialog, EDM_VALIDATE, IDC_PROPS_NAME, 0);
        return TRUE;
    case IDC_PROPS_INFO:
        if (code == EN_CHANGE)
            p->changed |= 0x2;
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK PropsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return PropsInit(dialog, reinterpret_cast<EdProps*>(lParam));
    case WM_COMMAND: return PropsCommand(dialog, wParam);
    case WM_HELP: PropsHelp(dialog); return TRUE;
    case EDM_VALIDATE:
        // A dialog procedure's own return value only says that the message was handled; the result
        // for the sender goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, wParam == IDC_PROPS_NAME ? PropsNameValidate(dialog) : 0);
        return TRUE;
    }
    return FALSE;
}

ResultCode PropsRun(HWND owner, EdProps* props)
{
    INT_PTR end = DialogBoxParamA(EngineModule(), MAKEINTRESOURCEA(IDD_PROPERTIES), owner, PropsDlgProc,
                                  reinterpret_cast<LPARAM>(props));
    // Drops the pointer to the record, which the caller frees soon after, and the closing flag and
    // sizes with it.
    gProps = PropsDialog{};
    if (end == IDCANCEL)
        return RC_CANCELLED;
    // DialogBoxParam gives -1 or 0 when the dialog could not be run, and both become RC_FAIL.
    return end == IDOK ? RC_OK : RC_FAIL;
}

// One showing: the record filled, the dialog run, a change stored and its file marked.
template <typename Fill, typename Store>
ResultCode PropsShowing(HWND owner, RFile* file, Fill fill, Store store)
{
    // Each step runs only if the one before gave RC_OK, so a cancelled dialog stores nothing and
    // its RC_CANCELLED goes back to the caller. The record is freed on every path once it has been
    // made.
    EdProps* p = EdPropsNew();
    if (!p)
        return RC_NOMEM;
    ResultCode rc = fill(p);
    if (rc == RC_OK)
        rc = PropsRun(owner, p);
    if (rc == RC_OK)
        rc = store(p);
    if (rc == RC_OK && !p->readOnly && p->changed)
        MarkModified(file);
    EdPropsDel(p);
    return rc;
}

} // namespace

// The name string of the file's own summary, borrowed from its first string table; null for
// no file, no summary or a name index outside the table.
extern "C" UStr EdFileSummaryNameGet(RFile* file)
{
    if (!file || !file->prop.summary)
        return nullptr;
    // The string still belongs to the table: a caller must not free it, and a later
    // FileStringStore on the same index may replace it.
    return EFileStringGet(file, file->prop.summary->nameIndex);
}

extern "C" EdProps* EdPropsNew(void)
{
    // Zeroed memory matters for the failure path: strings not yet made are null, not stray
    // pointers, when EdPropsDel gets the half-made record.
    EdProps* p = static_cast<EdProps*>(calloc(1, sizeof(EdProps)));
    if (!p)
        return nullptr;
    for (UStr* s : {&p->title, &p->name, &p->author, &p->info, &p->url, &p->copyright, &p->version, &p->fileName})
        if (!(*s = UStrNew('1'))) {
            EdPropsDel(p);
            return nullptr;
        }
    return p;
}

extern "C" ResultCode EdPropsDel(EdProps* p)
{
    if (!p)
        return RC_OK;
    for (UStr s : {p->title, p->name, p->author, p->info, p->url, p->copyright, p->version, p->fileName})
        UStrDel(s);
    free(p);
    return RC_OK;
}

extern "C" ResultCode EdObjPropsFill(RPartInst* inst, EdProps* p)
{
    if (!inst || !p)
        return RC_FAIL;
    RFile* file = inst->file;
    p->readOnly = file && file->prop.kind == FILEKIND_CATALOG;
    ResultCode rc = TitleSet(p, InstanceTitle(inst->kind));
    if (rc != RC_OK)
        return rc;
    RFile* defFile = nullptr;
    void* found = nullptr;
    rc = RDefFromInst(file, inst, &defFile, &found);
    // A definition found by its id is as good as one found directly, so this code counts as
    // success.
    if (rc == RC_FOUND_BY_ID)
        rc = RC_OK;
    if (rc != RC_OK)
        return rc;
    const RSummary* def = found ? static_cast<RPartDef*>(found)->summary : nullptr;
    if ((rc = Copy(&p->name, ESummaryNameGet(file, inst))) != RC_OK ||
        (rc = Copy(&p->info, ESummaryInfoGet(file, inst))) != RC_OK ||
        (rc = Copy(&p->author, SummaryString(defFile, def, &RSummary::authorIndex))) != RC_OK ||
        (rc = Copy(&p->url, SummaryString(defFile, def, &RSummary::urlIndex))) != RC_OK ||
        (rc = Copy(&p->copyright, SummaryString(defFile, def, &RSummary::copyrightIndex))) != RC_OK ||
        (rc = VersionSet(p, def ? def->version : 0)) != RC_OK)
        return rc;
    // A definition file without a file record leaves the file name as the empty string from
    // EdPropsNew.
    return defFile && defFile->file ? Copy(&p->fileName, defFile->file->name) : RC_OK;
}

extern "C" ResultCode EdFilePropsFill(RFile* file, EdProps* p)
{
    if (!file || !p)
        return RC_FAIL;
    p->readOnly = file->prop.kind == FILEKIND_CATALOG;
    const RSummary* s = file->prop.summary;
    // Without a summary each string comes back null, which Copy accepts, so the dialog still opens
    // with empty boxes.
    auto string = [&](int32_t RSummary::*index) { return s ? EFileStringGet(file, s->*index) : nullptr; };
    ResultCode rc;
    if ((rc = TitleSet(p, FileTitle(file->prop.kind))) != RC_OK ||
        (rc = Copy(&p->name, string(&RSummary::nameIndex))) != RC_OK ||
        (rc = Copy(&p->info, string(&RSummary::infoIndex))) != RC_OK ||
        (rc = Copy(&p->author, string(&RSummary::authorIndex))) != RC_OK ||
        (rc = Copy(&p->url, string(&RSummary::urlIndex))) != RC_OK ||
        (rc = Copy(&p->copyright, string(&RSummary::copyrightIndex))) != RC_OK ||
        (rc = VersionSet(p, s ? s->version : 0)) != RC_OK)
        return rc;
    return file->file ? Copy(&p->fileName, file->file->name) : RC_OK;
}

extern "C" ResultCode EdTemplatePropsFill(EFileSummary* t, EdProps* p)
{
    if (!t || !p)
        return RC_FAIL;
    // A template can only be looked at: the dialog locks its boxes and no store follows.
    p->readOnly = 1;
    ResultCode rc;
    if ((rc = TitleSet(p, IDS_PROPERTIES_FIRST + 10)) != RC_OK || (rc = Copy(&p->name, t->name)) != RC_OK ||
        (rc = Copy(&p->info, t->info)) != RC_OK || (rc = Copy(&p->author, t->author)) != RC_OK ||
        (rc = Copy(&p->url, t->url)) != RC_OK || (rc = Copy(&p->copyright, t->copyright)) != RC_OK ||
        (rc = VersionSet(p, t->version)) != RC_OK)
        return rc;
    return Copy(&p->fileName, t->fileName);
}

extern "C" ResultCode EdObjPropsStore(RPartInst* inst, EdProps* p)
{
    if (!inst || !p)
        return RC_FAIL;
    // Leaving a read-only record alone is not an error, so the caller goes on as after a normal
    // store.
    if (p->readOnly)
        return RC_OK;
    ResultCode rc = RC_OK;
    if (p->changed & 0x1)
        rc = ESummaryNameUpdate(inst->file, inst, p->name);
    // Info is written only if the name went in or had not changed; the first failure is what the
    // caller gets.
    if (rc == RC_OK && (p->changed & 0x2))
        rc = ESummaryInfoUpdate(inst->file, inst, p->info);
    return rc;
}

extern "C" ResultCode EdFilePropsStore(RFile* file, EdProps* p)
{
    if (!file || !p)
        return RC_FAIL;
    // Tested before the summary is, so a file without one can still be shown and closed with OK if
    // nothing was typed.
    if (p->readOnly || !(p->changed & 0x3))
        return RC_OK;
    RSummary* s = file->prop.summary;
    if (!s)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    if (p->changed & 0x1)
        rc = FileStringStore(file, &s->nameIndex, p->name);
    if (rc == RC_OK && (p->changed & 0x2))
        rc = FileStringStore(file, &s->infoIndex, p->info);
    return rc;
}

extern "C" ResultCode EdFileTitlesRefresh(RFile* file)
{
    // Walks the open views and renews the title of those showing this file; the others just answer
    // RC_OK.
    return EdViewsWalk([file](EViewRef& ref, EViewMap* entry) -> ResultCode {
        return ref.file == file ? SEViewWindowTitleSet(entry->window, 0) : RC_OK;
    });
}

extern "C" ResultCode EdObjPropsShow(HWND owner, RPartInst* inst)
{
    if (!inst)
        return RC_FAIL;
    return PropsShowing(owner, inst->file, [inst](EdProps* p) { return EdObjPropsFill(inst, p); },
                        [inst](EdProps* p) { return EdObjPropsStore(inst, p); });
}

extern "C" ResultCode EdFilePropsShow(HWND owner, RFile* file)
{
    if (!file)
        return RC_FAIL;
    ResultCode rc = PropsShowing(owner, file, [file](EdProps* p) { return EdFilePropsFill(file, p); },
                                 [file](EdProps* p) { return EdFilePropsStore(file, p); });
    // The titles are renewed after any OK, changed or not; a cancel or a failure leaves them
    // alone.
    return rc == RC_OK ? EdFileTitlesRefresh(file) : rc;
}

extern "C" ResultCode ESTemplatePropertiesShow(HWND owner, EFileSummary* summary)
{
    if (!summary)
        return RC_FAIL;
    EdProps* p = EdPropsNew();
    if (!p)
        return RC_NOMEM;
    ResultCode rc = EdTemplatePropsFill(summary, p);
    if (rc == RC_OK) {
        rc = PropsRun(owner, p);
        // Closing by Cancel is a normal end here, unlike in the other two dialogs, which pass
        // RC_CANCELLED on.
        if (rc == RC_CANCELLED)
            rc = RC_OK;
    }
    EdPropsDel(p);
    return rc;
}
