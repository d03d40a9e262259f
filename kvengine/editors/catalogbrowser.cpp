// The catalog browser: the 3D parts and materials of the open catalogs, one at a time, with
// their info, a short data text and a preview in an object viewer window of the shell.
#include "catalogbrowser.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include "anyfile.h"
#include "baselib.h"
#include "uishell.h"
#include "core/scenebuild.h"

namespace {

// kCatalogs, kTypes and kItems are combo boxes whose entries carry data: an RFile pointer, a
// PartKind and an RPartInst pointer. The selections and this data are the browser's state; the
// code reads them back instead of keeping its own lists.
enum {
    kCatalogs = 1001, kFirst = 1002, kLast = 1003, kPrevious = 1004, kNext = 1005, kInfo = 1006, kData = 1007,
    kTypes = 1010, kItems = 1011, kFrame = 1012, kPosition = 1052, kHelp = 57670
};
constexpr int32_t kDialogId = 120;
constexpr int32_t kHelpContext = 11200;
// Leaves room in the title buffer of EdCatalogRefresh: 10 characters of prefix, 99 of name and the
// terminating zero make 110 of 128.
constexpr size_t kTitleNameMax = 99;
// The terminating zero is not counted, so buffers for this text are one larger.
constexpr size_t kDataTextMax = 199;
constexpr float kFlatItemLens = 44.0f;

// The one browser of the process.
struct CatalogBrowser {
    HWND preview = nullptr;
    // A copy of what the caller passed, zero when the dialog was started without a target.
    EdCatalogTarget target{};
    HWND items = nullptr;
    // The number of items at the last call of ItemCount. It must be taken again after each refill
    // of the list, because some handlers use it without asking the control.
    int32_t count = 0;
};
// Reset at the start and at the end of the dialog. Two browsers open at once would overwrite each
// other's handles.
CatalogBrowser gBrowser;

std::string Text(UStr s)
{
    // The characters begin one place after the pointer. Null gives an empty string, so callers can
    // pass a failed name lookup straight in.
    return s ? std::string(s + 1) : std::string();
}

// The preview follows the two words the shell keeps at the head of its viewer record.
ESObjView* ViewOf(HWND preview)
{
    // The record hangs on the window's extra bytes at offset 0. It can be missing even when the
    // window exists, so callers must test for null.
    auto* record = preview ? reinterpret_cast<char*>(GetWindowLongPtrA(preview, 0)) : nullptr;
    return record ? reinterpret_cast<ESObjView*>(record + 2 * sizeof(int32_t)) : nullptr;
}

// The definition behind an instance; a definition found by its identifier counts as found.
RPartDef* DefOf(RFile* file, RPartInst* inst, ResultCode* rc)
{
    RFile* defFile = nullptr;
    void* def = nullptr;
    *rc = RDefFromInst(file, inst, &defFile, &def);
    if (*rc == RC_FOUND_BY_ID)
        *rc = RC_OK;
    // Anything but a part definition with a summary is refused, so callers may read
    // def->summary->id from a result without another test.
    if (*rc == RC_OK && (EDeclCode(def) != DECL_PART_DEF || !static_cast<RPartDef*>(def)->summary))
        *rc = RC_FAIL;
    return *rc == RC_OK ? static_cast<RPartDef*>(def) : nullptr;
}

// The last part of that kind in a contents table, searched from the tail.
RPartInst* LastOfKind(LHTable* contents, PartKind kind)
{
    if (!contents)
        return nullptr;
    // A negative slot ends the walk; starting at the tail makes the first match the last one in
    // the table.
    for (int32_t slot = LHTableTail(contents); slot >= 0; slot = LHTableItemPrev(contents, slot))
        if (RPartInst* inst = EPartInstAt(contents, slot); inst && inst->kind == kind)
            return inst;
    return nullptr;
}

LRESULT Send(HWND dialog, int32_t id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

int32_t Selected(HWND dialog, int32_t id)
{
    // CB_ERR, which is -1, when nothing is selected.
    return static_cast<int32_t>(Send(dialog, id, CB_GETCURSEL));
}

// The data of the list's selected entry, or null.
void* SelectedData(HWND dialog, int32_t id)
{
    int32_t sel = Selected(dialog, id);
    if (sel == CB_ERR)
        return nullptr;
    LRESULT data = Send(dialog, id, CB_GETITEMDATA, sel);
    // Null also comes back for an entry whose data is zero, so the two cases look the same to the
    // caller.
    return data == CB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

int32_t ItemCount(HWND dialog)
{
    LRESULT n = Send(dialog, kItems, CB_GETCOUNT);
    // A failed query counts as an empty list.
    gBrowser.count = n == CB_ERR ? 0 : static_cast<int32_t>(n);
    return gBrowser.count;
}

void ItemSelectShow(HWND dialog, int32_t index)
{
    // Selecting by message sends no CBN_SELCHANGE, so the item has to be shown here explicitly.
    Send(dialog, kItems, CB_SETCURSEL, index);
    EdCatalogItemShow(dialog, gBrowser.preview);
}

// Each name keeps as much of itself as fits beside the other in the text's bound.
void NamesFit(std::string& first, std::string& second, size_t room)
{
    if (first.size() + second.size() <= room)
        return;
    // With room 10, names of 3 and 12 characters become 3 and 7, as the short one leaves its rest
    // to the other; names of 8 and 9 become 5 and 5. For an odd room the second gets the extra
    // character.
    size_t half = room / 2;
    if (first.size() <= half)
        second.resize(room - first.size());
    else if (second.size() <= half)
        first.resize(room - second.size());
    else
        first.resize(half), second.resize(room - half);
}

// ---- Messages --------------------------------------------------------------------------------

BOOL BrowserStart(HWND dialog, const EdCatalogTarget* target)
{
    // Clears what an earlier dialog left before any handle is stored.
    gBrowser = CatalogBrowser{};
    gBrowser.items = GetDlgItem(dialog, kItems);
    RECT r;
    HWND frame = GetDlgItem(dialog, kFrame);
    // A failed start leaves the dialog open with what it has so far. TRUE lets Windows set the
    // focus, as no control was given it here.
    if (!frame || !GetClientRect(frame, &r))
        return TRUE;
    // The frame's client area is turned into dialog coordinates, since the preview becomes a child
    // of the dialog. The rectangle is passed as its two corner points.
    MapWindowPoints(frame, dialog, reinterpret_cast<POINT*>(&r), 2);
    HWND preview = SECatalogPreviewCreate(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!preview)
        return TRUE;
    // Above the frame, which would otherwise paint over it.
    SetWindowPos(preview, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Stored before the steps that can still fail, so that BrowserEnd reaches the viewer in those
    // cases too.
    gBrowser.preview = preview;
    // The viewer class attaches its record when it is made; a second one would drop the first.
    if (!ViewOf(preview) && SObjViewCreate(preview) != RC_OK)
        return TRUE;
    if (target)
        gBrowser.target = *target;
    // The lists must be filled first: the position is found by comparing the data of their
    // entries.
    if (EdCatalogListsFill(dialog) != RC_OK)
        return TRUE;
    if (EdCatalogPositionSet(dialog, target ? &gBrowser.target : nullptr) != RC_OK)
        return TRUE;
    // Comes after the position is set, because it reads which item is now selected.
    EdCatalogPagingSet(dialog, ItemCount(dialog), Selected(dialog, kItems));
    if (EdCatalogItemShow(dialog, preview) != RC_OK)
        return TRUE;
    InvalidateRect(preview, nullptr, FALSE);
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(gBrowser.items);
    // FALSE tells Windows to keep the focus set above.
    return FALSE;
}

// The rendering objects of the preview go with the dialog: after a clear the clump is out of
// the scene, and the viewer's own close would not reach it.
void BrowserEnd(void)
{
    EdCatalogPreviewFree(ViewOf(gBrowser.preview));
    // Drops the handles of windows that are about to disappear.
    gBrowser = CatalogBrowser{};
}

void CatalogChosen(HWND dialog)
{
    EdCatalogRefresh(dialog);
    // A catalog may hold only one of the two kinds. If the chosen kind is empty, the other is
    // selected and the list is filled again.
    if (ItemCount(dialog) == 0) {
        Send(dialog, kTypes, CB_SETCURSEL, Selected(dialog, kTypes) == 0 ? 1 : 0);
        EdCatalogRefresh(dialog);
        ItemCount(dialog);
    }
    // Neither kind has an entry: the texts and the preview of the previous catalog must go.
    if (gBrowser.count == 0) {
        EdCatalogPreviewClear(dialog, gBrowser.preview);
        EdCatalogPagingSet(dialog, 0, 0);
        return;
    }
    // The refilled list has no selection yet; its first entry is selected and shown next.
    EdCatalogPagingSet(dialog, gBrowser.count, 0);
    ItemSelectShow(dialog, 0);
}

void TypeChosen(HWND dialog)
{
    // Unlike a change of catalog, an empty kind stays selected here and simply shows nothing.
    EdCatalogRefresh(dialog);
    int32_t count = ItemCount(dialog);
    EdCatalogPagingSet(dialog, count, 0);
    if (count == 0)
        EdCatalogPreviewClear(dialog, gBrowser.preview);
    else
        ItemSelectShow(dialog, 0);
}

void ItemChosen(HWND dialog)
{
    EdCatalogItemShow(dialog, gBrowser.preview);
    // The stored count is still right, since choosing an item does not change the list.
    EdCatalogPagingSet(dialog, gBrowser.count, Selected(dialog, kItems));
}

// First, last, previous and next: the entry to show, or none when it is outside the list.
void PageTo(HWND dialog, int32_t control)
{
    int32_t count = ItemCount(dialog);
    int32_t sel = Selected(dialog, kItems);
    // In an empty list the last index becomes -1, and previous from the first item gives -1 as
    // well; both fail the range test below. With nothing selected sel is -1, so next leads to the
    // first item.
    int32_t index = control == kFirst ? 0 : control == kLast ? count - 1 : control == kPrevious ? sel - 1 : sel + 1;
    if (index >= 0 && index < count)
        ItemSelectShow(dialog, index);
    EdCatalogPagingSet(dialog, count, index);
}

void BrowserHelp(HWND dialog)
{
    EdEditorHelp(dialog, kHelpContext);
}

BOOL BrowserCommand(HWND dialog, int32_t id, int32_t event)
{
    switch (id) {
    case kCatalogs:
        // Other notifications of the combo box are taken as handled but cause nothing.
        if (event == CBN_SELCHANGE)
            CatalogChosen(dialog);
        return TRUE;
    case kTypes:
        if (event == CBN_SELCHANGE)
            TypeChosen(dialog);
        return TRUE;
    case kItems:
        if (event == CBN_SELCHANGE)
            ItemChosen(dialog);
        return TRUE;
    case kFirst:
    case kLast:
    case kPrevious:
    case kNext:
        PageTo(dialog, id);
        return TRUE;
    case IDOK:
        // CatalogOpen does not look at the result, so OK and Cancel both just close the browser.
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case kHelp:
        BrowserHelp(dialog);
        return TRUE;
    default:
        return FALSE;
    }
}

// The way in of both entry points: only materials and 3D parts have a place in the browser.
ResultCode CatalogOpen(HWND owner, RPartInst* inst, RFile* file)
{
    // Another kind is not an error: the call succeeds without opening a dialog.
    if (inst->kind != PART_3D && inst->kind != PART_MATERIAL)
        return RC_OK;
    EdCatalogTarget target{};
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(file, inst, &defFile, &def);
    // A definition found by its identifier is as good as a direct hit. Any other result is
    // returned before a dialog appears.
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    target.def = static_cast<RPartDef*>(def);
    target.file = defFile;
    // The dialog is modal, so the target on this stack frame stays valid for as long as the dialog
    // procedure can read it.
    DialogBoxParamA(EngineModule(), MAKEINTRESOURCEA(kDialogId), owner, EdCatalogDlgProc,
                    reinterpret_cast<LPARAM>(&target));
    return RC_OK;
}

} // namespace

extern "C" ResultCode ESCatalogView(HWND owner, RPartInst* inst, int32_t openFile)
{
    Engine* engine = EngineGet();
    // The file is given by its place in the engine's table of open files; no engine or no such
    // entry ends in RC_FAIL below.
    RFile* file = engine ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, openFile)) : nullptr;
    if (!inst || !file)
        return RC_FAIL;
    return CatalogOpen(owner, inst, file);
}

extern "C" ResultCode EdCatalogShow(HWND owner, RPartInst* inst, RFile* file)
{
    if (!inst || !file)
        return RC_FAIL;
    return CatalogOpen(owner, inst, file);
}

extern "C" INT_PTR CALLBACK EdCatalogDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the target that CatalogOpen handed to DialogBoxParamA.
        return BrowserStart(dialog, reinterpret_cast<const EdCatalogTarget*>(lParam));
    case WM_COMMAND:
        return BrowserCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HELP:
        BrowserHelp(dialog);
        return TRUE;
    case WM_DESTROY:
        // WM_DESTROY reaches the dialog while its child windows still exist, so the viewer's
        // record can still be read from the preview.
        BrowserEnd();
        return FALSE;
    default:
        return FALSE;
    }
}

extern "C" ResultCode EdCatalogListsFill(HWND dialog)
{
    RFile** files = nullptr;
    int32_t count = 0;
    // The array belongs to this function and is freed below on success and failure alike; the
    // files it points to are not.
    ResultCode rc = ESLoadedWorldFilesGet(&files, &count);
    for (int32_t i = 0; rc == RC_OK && i < count; ++i) {
        RFile* file = files[i];
        UStr name = nullptr;
        // A catalog whose name cannot be read is left out of the list without failing the whole
        // fill.
        if (file->prop.kind != FILEKIND_CATALOG || !file->prop.summary ||
            ESFileStringGet(file, file->prop.summary->nameIndex, &name) != RC_OK || !name)
            continue;
        // The data must go to the index the control returns, since a sorted combo box may insert
        // the name anywhere.
        LRESULT at = Send(dialog, kCatalogs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name + 1));
        if (at == CB_ERR || at == CB_ERRSPACE)
            rc = RC_NOMEM;
        else
            Send(dialog, kCatalogs, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(file));
    }
    free(files);
    if (rc != RC_OK)
        return rc;
    static const struct {
        const char* text;
        PartKind kind;
    } kTypeEntries[] = {{"3D Part", PART_3D}, {"Material", PART_MATERIAL}};
    // CatalogChosen switches between indices 0 and 1 and so relies on there being exactly these
    // two entries.
    for (const auto& type : kTypeEntries) {
        LRESULT at = Send(dialog, kTypes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.text));
        if (at == CB_ERR || at == CB_ERRSPACE)
            return RC_NOMEM;
        Send(dialog, kTypes, CB_SETITEMDATA, at, type.kind);
    }
    Send(dialog, kTypes, CB_SETCURSEL, 0);
    return RC_OK;
}

extern "C" ResultCode EdCatalogPositionSet(HWND dialog, const EdCatalogTarget* target)
{
    if (!target || !target->def || !target->file) {
        Send(dialog, kCatalogs, CB_SETCURSEL, 0);
        Send(dialog, kTypes, CB_SETCURSEL, 0);
        return RC_OK;
    }
    // Selects the first entry whose data satisfies the test and reports whether there was one.
    // Without a match the selection stays as it was.
    auto selectByData = [dialog](int32_t id, auto matches) {
        LRESULT n = Send(dialog, id, CB_GETCOUNT);
        for (int32_t i = 0; n != CB_ERR && i < n; ++i)
            if (matches(Send(dialog, id, CB_GETITEMDATA, i))) {
                Send(dialog, id, CB_SETCURSEL, i);
                return true;
            }
        return false;
    };
    // Kind and catalog are both selected before the refresh, which reads the two selections to
    // fill the items.
    if (!selectByData(kTypes, [&](LRESULT kind) { return kind == target->def->kind; }))
        return RC_FAIL;
    const int32_t fileIndex = target->file->openFileIndex;
    if (!selectByData(kCatalogs, [&](LRESULT data) {
            auto* file = reinterpret_cast<RFile*>(data);
            // CB_ERR is tested first because as a pointer it would lead nowhere. Files are
            // compared by their open file index, not by address.
            return data != CB_ERR && file && file->openFileIndex == fileIndex;
        }))
        return RC_FAIL;
    EdCatalogRefresh(dialog);
    auto* catalog = static_cast<RFile*>(SelectedData(dialog, kCatalogs));
    // A start definition without a summary matches no entry.
    const SummaryID* wanted = target->def->summary ? &target->def->summary->id : nullptr;
    LRESULT n = wanted ? Send(dialog, kItems, CB_GETCOUNT) : 0;
    for (int32_t i = 0; n != CB_ERR && i < n; ++i) {
        ResultCode rc;
        // The first entry whose definition cannot be found ends the search; the result is still
        // RC_OK, with no item selected.
        RPartDef* def = DefOf(catalog, reinterpret_cast<RPartInst*>(Send(dialog, kItems, CB_GETITEMDATA, i)), &rc);
        if (!def)
            break;
        // Comparing identifiers rather than addresses also matches a definition that is held by
        // another file.
        if (IDCompare(&def->summary->id, wanted)) {
            Send(dialog, kItems, CB_SETCURSEL, i);
            break;
        }
    }
    return RC_OK;
}

extern "C" ResultCode EdCatalogRefresh(HWND dialog)
{
    int32_t sel = Selected(dialog, kCatalogs);
    auto* catalog = static_cast<RFile*>(SelectedData(dialog, kCatalogs));
    if (!catalog)
        return RC_FAIL;
    LRESULT length = Send(dialog, kCatalogs, CB_GETLBTEXTLEN, sel);
    // Sized to the text without its terminating zero; the zero written by CB_GETLBTEXT falls on
    // the string's own terminator. An error or an empty name gives an empty string.
    std::string name(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0 && Send(dialog, kCatalogs, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(&name[0])) == CB_ERR)
        name.clear();
    // Cuts at the first zero byte and at the bound, whichever comes sooner.
    name.resize(std::min(strlen(name.c_str()), kTitleNameMax));
    char title[128];
    snprintf(title, sizeof title, "Catalog - %s", name.c_str());
    SetWindowTextA(dialog, title);
    void* kind = SelectedData(dialog, kTypes);
    // Null stands for no selected type here, so this works only while no listed kind has the value
    // 0.
    if (!kind)
        return RC_FAIL;
    return EdCatalogItemsFill(dialog, catalog, static_cast<PartKind>(reinterpret_cast<INT_PTR>(kind)));
}

extern "C" ResultCode EdCatalogItemsFill(HWND dialog, RFile* catalog, PartKind kind)
{
    HWND list = GetDlgItem(dialog, kItems);
    // Emptied before the checks, so a failure cannot leave the previous catalog's items, whose
    // data would not belong to the selected file.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    if (!catalog || !catalog->decls)
        return RC_FAIL;
    LHTable* decls = catalog->decls;
    // The result of the latest scene. It is returned only when the walk ends early; a walk that
    // gets through returns RC_OK.
    ResultCode last = RC_FAIL;
    // Items lie two levels down: the catalog's declarations hold documents, a document holds
    // scenes, and each scene's contents hold the parts and materials.
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        RPartInst* document = EPartInstAt(decls, slot);
        if (!document || document->kind != PART_DOCUMENT)
            continue;
        // A document without contents ends the walk; what was listed before it stays.
        LHTable* scenes = document->contents;
        if (!scenes)
            return last;
        // A scene that fails keeps what it listed, and the walk goes on with the next one.
        for (int32_t s = LHTableHead(scenes); s >= 0; s = LHTableItemNext(scenes, s))
            last = EdCatalogSceneItemsAdd(list, catalog, EPartInstAt(scenes, s), kind);
    }
    return RC_OK;
}

extern "C" ResultCode EdCatalogSceneItemsAdd(HWND list, RFile* catalog, RPartInst* scene, PartKind kind)
{
    if (!list || !catalog || !scene || !scene->contents)
        return RC_FAIL;
    LHTable* contents = scene->contents;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        RPartInst* inst = EPartInstAt(contents, slot);
        if (!inst || inst->kind != kind)
            continue;
        // The same definition may be used by several instances, in this scene or an earlier one;
        // only the first gets an entry. The list itself serves as the memory of what was seen.
        int32_t listed = 0;
        if (ResultCode rc = EdCatalogItemListed(list, inst, &listed); rc != RC_OK)
            return rc;
        if (listed)
            continue;
        // The temporary string lives until the end of this statement, long enough for the control
        // to read it.
        LRESULT at = SendMessageA(list, CB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(Text(ESummaryNameGet(catalog, inst)).c_str()));
        if (at == CB_ERR || at == CB_ERRSPACE)
            return RC_NOMEM;
        // The instance, not its definition, is stored; EdCatalogItemShow reads it back to build
        // the texts and the preview.
        SendMessageA(list, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(inst));
    }
    return RC_OK;
}

extern "C" ResultCode EdCatalogItemListed(HWND list, RPartInst* inst, int32_t* listed)
{
    if (!list || !inst || !listed)
        return RC_FAIL;
    *listed = 0;
    ResultCode rc;
    // Definitions are compared, not instances, so two instances of one definition count as the
    // same item.
    RPartDef* def = DefOf(inst->file, inst, &rc);
    if (!def)
        return rc;
    LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (int32_t i = 0; n != CB_ERR && i < n; ++i) {
        auto* entry = reinterpret_cast<RPartInst*>(SendMessageA(list, CB_GETITEMDATA, i, 0));
        RPartDef* other = entry ? DefOf(entry->file, entry, &rc) : nullptr;
        // An entry that cannot be resolved makes the answer unknown, so the error is returned
        // instead of a plain no.
        if (!other)
            return entry ? rc : RC_FAIL;
        if (IDCompare(&other->summary->id, &def->summary->id)) {
            *listed = 1;
            return RC_OK;
        }
    }
    return RC_OK;
}

extern "C" ResultCode EdCatalogItemShow(HWND dialog, HWND preview)
{
    auto* inst = static_cast<RPartInst*>(SelectedData(dialog, kItems));
    auto* catalog = static_cast<RFile*>(SelectedData(dialog, kCatalogs));
    if (!inst || !catalog)
        return RC_FAIL;
    SetDlgItemTextA(dialog, kInfo, Text(ESummaryInfoGet(catalog, inst)).c_str());
    // Emptied first because the data text is appended to what the box holds.
    SetDlgItemTextA(dialog, kData, "");
    if (ResultCode rc = EdCatalogDataShow(GetDlgItem(dialog, kData), catalog, inst); rc != RC_OK)
        return rc;
    ESObjView* view = ViewOf(preview);
    if (!view)
        return RC_FAIL;
    // Without a device context the previous item stays on show.
    RECT client;
    HDC dc = GetDC(preview);
    if (!dc)
        return RC_FAIL;
    if (!GetClientRect(preview, &client)) {
        ReleaseDC(preview, dc);
        return RC_FAIL;
    }
    // Must come before the build, which clears the view's record and would lose the pointers to
    // the old objects.
    EdCatalogPreviewFree(view);
    // A client rectangle starts at 0,0, so bottom is the height and right the width.
    ResultCode rc = EdCatalogPreviewBuild(inst, view, client.bottom, client.right);
    if (rc == RC_OK)
        rc = ESObjViewRender(preview, dc, view);
    // Reached whether the build and the render worked or not, so the device context is given back
    // either way.
    ReleaseDC(preview, dc);
    return rc;
}

extern "C" ResultCode EdCatalogDataShow(HWND box, RFile* catalog, RPartInst* inst)
{
    if (!inst)
        return RC_FAIL;
    switch (inst->kind) {
    case PART_MATERIAL:
        return EdCatalogMaterialText(box, catalog, inst);
    case PART_3D:
        return EdCatalogPartText(box, catalog, inst);
    default:
        return RC_FAIL;
    }
}

extern "C" UStr EdMaterialTextureNameGet(RFile* catalog, RPartInst* material)
{
    // With several pictures the last in the table counts; without one the result is null, and the
    // text then has no texture line.
    RPartInst* picture = material ? LastOfKind(material->contents, PART_PICTURE) : nullptr;
    return picture ? ESummaryNameGet(catalog, picture) : nullptr;
}

extern "C" ResultCode EdCatalogMaterialText(HWND box, RFile* catalog, RPartInst* material)
{
    UStr name = material ? ESummaryNameGet(catalog, material) : nullptr;
    if (!name)
        return RC_FAIL;
    std::string materialName = Text(name);
    UStr picture = EdMaterialTextureNameGet(catalog, material);
    std::string text;
    if (picture) {
        std::string pictureName = Text(picture);
        static const size_t fixed = strlen("Material: \r\nTexture: \r\n ");
        // The labels take 24 characters, which leaves 175 of 199 for the two names. Shortening the
        // names rather than the finished text keeps both labels and the line ends.
        NamesFit(materialName, pictureName, kDataTextMax - fixed);
        text = "Material: " + materialName + "\r\nTexture: " + pictureName + "\r\n ";
    } else {
        static const size_t fixed = strlen("Material: \r\n ");
        // Here the fixed text takes 13 characters, so the name may have 186.
        if (materialName.size() > kDataTextMax - fixed)
            materialName.resize(kDataTextMax - fixed);
        text = "Material: " + materialName + "\r\n ";
    }
    return EdEditTextAppend(box, text.c_str());
}

extern "C" ResultCode EdCatalogPartText(HWND box, RFile* catalog, RPartInst* part)
{
    if (!part || !part->contents)
        return RC_FAIL;
    const auto* record = static_cast<const EPropPart*>(EInstProps(part));
    if (!record)
        return RC_FAIL;
    // A part that wears no material of its own (its colour in its record) still has a size.
    RPartInst* material = LastOfKind(part->contents, PART_MATERIAL);
    // Goes first so that the dimensions follow below the material lines. A material that cannot be
    // described stops the text before the size.
    if (ResultCode rc = material ? EdCatalogMaterialText(box, catalog, material) : RC_OK; rc != RC_OK)
        return rc;
    char sizes[3][20];
    for (int i = 0; i < 3; ++i)
        EFormatedFloat(sizes[i], sizeof sizes[i], record->size[i]);
    // The name belongs to this function until UStrDel below; Text makes a copy for the format
    // call.
    UStr unit = EUnitNameGet(record->unit);
    char text[kDataTextMax + 1];
    // snprintf cuts at 199 characters and always ends the text with a zero.
    snprintf(text, sizeof text, "Dimension: %s x %s x %s %s \r\n ", sizes[0], sizes[1], sizes[2],
             Text(unit).c_str());
    UStrDel(unit);
    return EdEditTextAppend(box, text);
}

extern "C" ResultCode EdEditTextAppend(HWND box, const char* text)
{
    if (!box || !text)
        return RC_FAIL;
    int length = GetWindowTextLengthA(box);
    // Each text ends in a space, and the next is inserted before the last one. A box holding a
    // letter, a line break and a space has length 4, so the insertion is at 3, the start of the
    // new line. An empty box starts at 0.
    int at = length > 0 ? length - 1 : 0;
    SendMessageA(box, EM_SETSEL, at, at);
    SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    return RC_OK;
}

extern "C" ResultCode EdCatalogPreviewBuild(RPartInst* inst, ESObjView* view, int32_t height, int32_t width)
{
    if (!inst || !view)
        return RC_FAIL;
    // Only forgets the old pointers and destroys nothing, so the caller has to run
    // EdCatalogPreviewFree first.
    memset(view, 0, sizeof *view);
    ResultCode rc = EPreviewBuild(inst, width, height, GetSysColor(COLOR_WINDOW), view);
    // Pictures and materials get a lens of their own; a 3D part keeps the camera as EPreviewBuild
    // set it.
    if (rc == RC_OK && (inst->kind == PART_PICTURE || inst->kind == PART_MATERIAL))
        rc = ECameraLensSet(view->camera, kFlatItemLens, height, width);
    if (rc == RC_OK)
        rc = ESObjViewCenter(view);
    return rc;
}

extern "C" ResultCode EdCatalogPreviewFree(ESObjView* view)
{
    if (!view)
        return RC_FAIL;
    // Each object is tested, so a view that was only partly built can be freed too. The scene goes
    // last, after the clump and the camera.
    if (view->object)
        RenderClumpDestroy(view->object);
    if (view->camera)
        RenderCameraDestroy(view->camera);
    if (view->scene)
        RenderSceneDestroy(view->scene);
    // The null pointers make a second call harmless; both the next item and the end of the dialog
    // free the same view.
    view->object = nullptr;
    view->camera = nullptr;
    view->scene = nullptr;
    return RC_OK;
}

extern "C" ResultCode EdCatalogPreviewClear(HWND dialog, HWND preview)
{
    SetDlgItemTextA(dialog, kInfo, "");
    SetDlgItemTextA(dialog, kData, "");
    // Only taken out of the scene: the next show or the dialog's end destroys it.
    if (ESObjView* view = ViewOf(preview); view && view->object)
        RenderClumpRemove(view->object);
    // Erases the background, so that the picture of the removed object does not stay on the
    // window.
    InvalidateRect(preview, nullptr, TRUE);
    return RC_OK;
}

extern "C" ResultCode EdCatalogPagingSet(HWND dialog, int32_t count, int32_t index)
{
    // The index counts from 0. With 5 items, index 0 enables only next and last, index 4 only
    // first and previous; a single item enables none.
    const bool back = count >= 2 && index >= 1;
    const bool forth = count >= 2 && index <= count - 2;
    EdDlgItemEnable(dialog, kFirst, back);
    EdDlgItemEnable(dialog, kPrevious, back);
    EdDlgItemEnable(dialog, kNext, forth);
    EdDlgItemEnable(dialog, kLast, forth);
    char text[32] = "";
    // The display counts from 1, so index 0 of 5 reads "1 of 5". An empty list clears the text.
    if (count > 0)
        snprintf(text, sizeof text, "%d of %d", static_cast<int>(index + 1), static_cast<int>(count));
    SetDlgItemTextA(dialog, kPosition, text);
    return RC_OK;
}
