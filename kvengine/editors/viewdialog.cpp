// The View Editor: name, view type, lens or zoom of one view record, with Apply for an existing
// view. Insert View and Edit View run it; they do the apply after OK.
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "kvengine_private.h"
#include "anyfile.h"
#include "../core/stringids.h"
#include "scenedialogs.h"
#include "viewdialog.h"

namespace {

// Runs one modal dialog at a time over an edit record that belongs to the caller, and reports the
// outcome through that record's changed bits. EdViewDialogRun opens it, ViewInit keeps a baseline
// copy and shows the record, and user changes reach ViewCommand, whose handlers set bits and have
// EDM_VIEWAPPLYSTATE enable Apply. OK and Apply check the boxes first, then EdViewDialogFieldsRead
// moves the controls into the record; only Apply writes to the view from here. These steps share
// the statics below, so two of these dialogs cannot run side by side.
constexpr int32_t kHelpContext = 10400;
// The bits of camera position, target and up as EdViewMaskReduce compares them, together 0x70.
constexpr uint32_t kCamera = 0x10 | 0x20 | 0x40;

// Numbers the automatic names "%s View %d"; grows on every Apply and every OK that reads.
int32_t gRenameCounter = 1;
// Borrowed from the caller's parameter and not freed here, while gBaseline is the dialog's own and
// is freed in End.
EdPropEdit* gEdit;          // of the one dialog that runs
EdPropEdit* gBaseline;      // the record as the dialog opened on it
// Set while OK or Apply checks the boxes: the focus a refusal moves asks for no second check.
bool gChecking;

EPropView* RecordOf(EdPropEdit* edit)
{
    return static_cast<EPropView*>(edit->record);
}

int32_t ItemValue(HWND dialog, int32_t id, LRESULT index)
{
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void ItemAdd(HWND dialog, int32_t id, const char* text, int32_t value)
{
    // The value is attached by the returned index, because a sorting list need not put the new
    // entry last. A negative index is an error, and the entry then gets no value.
    LRESULT index = SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
}

// The entry whose value equals value is selected, else the one of fallback; its index.
LRESULT ValueSelect(HWND dialog, int32_t id, double value, int32_t fallback)
{
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    LRESULT chosen = CB_ERR;
    // The comparison is exact: a lens of 50 finds the entry 50, while 50.5 finds none and leaves
    // the choice to the fallback loop.
    for (LRESULT i = 0; i < count && chosen == CB_ERR; ++i)
        if (ItemValue(dialog, id, i) == value)
            chosen = i;
    for (LRESULT i = 0; i < count && chosen == CB_ERR; ++i)
        if (ItemValue(dialog, id, i) == fallback)
            chosen = i;
    // With neither value listed, chosen is still CB_ERR and this clears the selection.
    // CB_SETCURSEL raises no CBN_SELCHANGE, so LensEdited can select an entry without starting
    // LensTypeChange.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return chosen;
}

void ListsFill(HWND dialog)
{
    // Each value pairs with the string at the same offset from its first id, so the arrays and the
    // string ids must keep one order. The 0 entry is the one ValueSelect falls back to for a value
    // not listed.
    static const int32_t lenses[] = {250, 125, 70, 50, 25, 0};
    static const int32_t types[] = {1, 2, 3, 4, 5, 0};
    char text[80];
    for (int32_t i = 0; i < 6; ++i) {
        LoadStringA(EngineModule(), static_cast<UINT>(IDS_LENS_FIRST + i), text, sizeof text);
        ItemAdd(dialog, IDC_VIEW_LENS_TYPE, text, lenses[i]);
        LoadStringA(EngineModule(), static_cast<UINT>(IDS_VIEW_TYPE_FIRST + i), text, sizeof text);
        ItemAdd(dialog, IDC_VIEW_TYPE, text, types[i]);
    }
    for (int32_t percent : {800, 400, 200, 150, 100, 75, 50, 25}) {
        snprintf(text, sizeof text, "%d%%", percent);
        ItemAdd(dialog, IDC_VIEW_ZOOM, text, percent);
    }
}

bool IsChecked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The bits are those EdViewMaskReduce tests, plus 0x1 for the name, so a control must pass the bit
// of the field it edits.
void Mark(HWND dialog, uint32_t bits)
{
    gEdit->changed |= bits;
    SendMessageA(dialog, EDM_VIEWAPPLYSTATE, 0, 0);
}

// The lens controls for a perspective view, the zoom controls for a parallel one.
void ControlsShow(HWND dialog)
{
    const bool parallel = IsChecked(dialog, IDC_VIEW_PARALLEL);
    for (int32_t id : {IDC_VIEW_LENS, IDC_VIEW_LENS_TYPE, IDC_VIEW_LENS_LABEL, IDC_VIEW_LENS_TYPE_LABEL})
        ShowWindow(GetDlgItem(dialog, id), parallel ? SW_HIDE : SW_SHOW);
    for (int32_t id : {IDC_VIEW_ZOOM, IDC_VIEW_ZOOM_LABEL})
        ShowWindow(GetDlgItem(dialog, id), parallel ? SW_SHOW : SW_HIDE);
    SetDlgItemTextA(dialog, IDC_VIEW_GROUP, parallel ? "Parallel Zoom Setting" : "Perspective Lens Setting");
}

// Answers EDM_VALIDATE: 1 refuses the box, 0 accepts it. Lens and zoom share the range 1 to 1000;
// the zoom is in percent, so its upper end is a zoom fraction of 10.
int32_t Validate(HWND dialog, int32_t id)
{
    if (id == IDC_VIEW_NAME)
        return EditBoxBlankValidate(dialog, id, "Please enter a name") != 0 ? 1 : 0;
    float value = 0;
    return EditBoxLimitValidate(dialog, id, 1.0, 1000.0, &value, 0) == 0 ? 0 : 1;
}

// The name, then the lens or the percentage, whichever the projection shows.
bool BoxesValid(HWND dialog)
{
    gChecking = true;
    // A refused name ends the check here, so the user meets one refusal at a time.
    const bool valid = EdDlgValidateSend(dialog, IDC_VIEW_NAME) == RC_OK &&
                       EdDlgValidateSend(dialog, IsChecked(dialog, IDC_VIEW_PARALLEL) ? IDC_VIEW_ZOOM : IDC_VIEW_LENS) ==
                           RC_OK;
    gChecking = false;
    return valid;
}

void NameModifiedClear(HWND dialog)
{
    SendDlgItemMessageA(dialog, IDC_VIEW_NAME, EM_SETMODIFY, FALSE, 0);
}

INT_PTR ViewInit(HWND dialog, EdViewDialogParam* param)
{
    // Tested only when a dialog opens, so repeated Applies within one dialog can still count past
    // 1000.
    if (gRenameCounter > 1000)
        gRenameCounter = 1;
    gChecking = false;
    gEdit = param ? param->edit : nullptr;
    // The baseline must exist before the controls are filled: ViewCommand drops commands without
    // it, and the lens type is selected only through the lens box's EN_CHANGE. It also has to be
    // copied before EdViewDialogFieldsShow, which may change the record's view type.
    gBaseline = gEdit ? EdPropEditNew(PART_VIEW) : nullptr;
    if (!gBaseline || EdPropEditCopy(gBaseline, gEdit) != RC_OK) {
        EdPropEditDel(gBaseline);
        gBaseline = nullptr;
        return TRUE;
    }
    ListsFill(dialog);
    SendDlgItemMessageA(dialog, IDC_VIEW_NAME, EM_LIMITTEXT, 128, 0);
    SendDlgItemMessageA(dialog, IDC_VIEW_LENS, EM_LIMITTEXT, 10, 0);
    EdViewDialogFieldsShow(dialog, gEdit);
    const bool existing = (gEdit->mode & 0x1) != 0;
    ShowWindow(GetDlgItem(dialog, IDC_VIEW_APPLY), existing ? SW_SHOW : SW_HIDE);
    // Filling the boxes raises EN_CHANGE, which sets bits and enables Apply, so both are reset
    // only after the fields are shown. A new view starts with all thirteen bits set; 0x2 among
    // them makes a later read take the view type's template.
    gEdit->changed = existing ? 0 : 0x1FFF;
    EdDlgItemEnable(dialog, IDC_VIEW_APPLY, 0);
    NameModifiedClear(dialog);
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(GetDlgItem(dialog, IDC_VIEW_NAME));
    // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void TypeChange(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_VIEW_TYPE, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    // Type 1 alone is perspective; every other entry, 0 included, ticks the parallel box.
    // CheckDlgButton raises no BN_CLICKED, so the projection bit and the control switch follow by
    // hand.
    CheckDlgButton(dialog, IDC_VIEW_PARALLEL, ItemValue(dialog, IDC_VIEW_TYPE, index) == 1 ? BST_UNCHECKED : BST_CHECKED);
    gEdit->changed |= 0x2 | 0x4;
    SendMessageA(dialog, EDM_VIEWCONTROLS, 0, 0);
    SendMessageA(dialog, EDM_VIEWAPPLYSTATE, 0, 0);
    // A name the user typed stays.
    if (SendDlgItemMessageA(dialog, IDC_VIEW_NAME, EM_GETMODIFY, 0, 0))
        return;
    char type[80] = "", name[128];
    // CB_GETLBTEXT takes no buffer size; the text fits because ListsFill loaded it through a
    // buffer of the same 80 bytes.
    SendDlgItemMessageA(dialog, IDC_VIEW_TYPE, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(type));
    snprintf(name, sizeof name, "%s View %d", type, gRenameCounter);
    SetDlgItemTextA(dialog, IDC_VIEW_NAME, name);
    Mark(dialog, 0x1);
    // The generated name must count as untyped, or the next type change would leave it standing.
    NameModifiedClear(dialog);
}

void LensTypeChange(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_VIEW_LENS_TYPE, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    const int32_t value = ItemValue(dialog, IDC_VIEW_LENS_TYPE, index);
    char text[16];
    // The 0 entry has no lens of its own and writes 100. Setting the text raises EN_CHANGE, and
    // LensEdited then finds no entry 100 and selects the 0 entry again; 50 leads back to the entry
    // 50 in the same way.
    snprintf(text, sizeof text, "%d", value == 0 ? 100 : value);
    SetDlgItemTextA(dialog, IDC_VIEW_LENS, text);
    Mark(dialog, 0x8);
}

void LensEdited(HWND dialog)
{
    float lens = 0;
    if (EditBoxFloatValueGet(dialog, IDC_VIEW_LENS, &lens) != 0)
        return;
    ValueSelect(dialog, IDC_VIEW_LENS_TYPE, lens, 0);
    Mark(dialog, 0x8);
}

void Help(HWND dialog)
{
    EdEditorHelp(dialog, kHelpContext);
}

void Apply(HWND dialog)
{
    if (!BoxesValid(dialog) || EdViewDialogFieldsRead(dialog, gEdit, gBaseline) != RC_OK)
        return;
    // Compared with the view as it is now, so a field changed and then put back is not written.
    // The camera bits are added afterwards because this call clears them when the camera is equal.
    EdViewMaskReduce(gEdit->view, gEdit);
    gEdit->changed |= kCamera;
    EdViewApply(gEdit->view, gEdit, 1);
    // Runs after the apply, since it copies the view's own record, which must already hold the new
    // values.
    EdViewKeptRecordRefresh(gEdit->view->view);
    gEdit->changed = 0;
    ++gRenameCounter;
    SendMessageA(dialog, EDM_VIEWAPPLYSTATE, 0, 0);
    NameModifiedClear(dialog);
    // Apply has just been greyed and may hold the focus, where a disabled button would take no
    // keys.
    SetFocus(dialog);
}

void End(HWND dialog, INT_PTR code)
{
    // Also reached after a failed opening, when the baseline is already null. Once it is null,
    // ViewCommand ignores whatever the closing controls still send, except Cancel.
    EdPropEditDel(gBaseline);
    gBaseline = nullptr;
    EndDialog(dialog, code);
}

void Ok(HWND dialog)
{
    if (!BoxesValid(dialog))
        return;
    // Apply's enabled state serves as the changed flag even for a new view, where the button is
    // hidden. An untouched new view thus closes with 0 bits and an unread record, and EdViewInsert
    // sets all bits itself.
    if (!EdDlgItemEnabled(dialog, IDC_VIEW_APPLY)) {
        // Nothing changed since the last Apply.
        gEdit->changed = 0;
    } else {
        if (EdViewDialogFieldsRead(dialog, gEdit, gBaseline) != RC_OK)
            return;
        ++gRenameCounter;
    }
    End(dialog, IDOK);
}

// Losing the focus checks the box, unless OK or Apply is checking it already.
void FocusLost(HWND dialog, int32_t id)
{
    // Posted rather than sent, so that the focus change is finished before a refusal shows its
    // message.
    if (!gChecking)
        PostMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0);
}

INT_PTR ViewCommand(HWND dialog, WPARAM wParam)
{
    const int32_t id = LOWORD(wParam), code = HIWORD(wParam);
    // A dialog whose opening failed can only be closed.
    if (!gBaseline && id != IDCANCEL)
        return TRUE;
    switch (id) {
    case IDOK: Ok(dialog); return TRUE;
    case IDCANCEL:
        // Drops only what is still pending; what an earlier Apply wrote to the view stays.
        if (gEdit)
            gEdit->changed = 0;
        End(dialog, IDCANCEL);
        return TRUE;
    case IDC_VIEW_APPLY:
        if (code == BN_CLICKED)
            Apply(dialog);
        return TRUE;
    case IDC_HELP_BUTTON: Help(dialog); return TRUE;
    case IDC_VIEW_NAME:
        if (code == EN_CHANGE)
            Mark(dialog, 0x1);
        else if (code == EN_KILLFOCUS)
            FocusLost(dialog, id);
        return TRUE;
    case IDC_VIEW_TYPE:
        if (code == CBN_SELCHANGE)
            TypeChange(dialog);
        return TRUE;
    case IDC_VIEW_LENS_TYPE:
        if (code == CBN_SELCHANGE)
            LensTypeChange(dialog);
        return TRUE;
    case IDC_VIEW_LENS:
        if (code == EN_CHANGE)
            LensEdited(dialog);
        else if (code == EN_KILLFOCUS)
            FocusLost(dialog, id);
        return TRUE;
    case IDC_VIEW_ZOOM:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            Mark(dialog, 0x80);
        else if (code == CBN_KILLFOCUS)
            FocusLost(dialog, id);
        return TRUE;
    case IDC_VIEW_COLLISION:
        if (code == BN_CLICKED)
            Mark(dialog, 0x1000);
        return TRUE;
    case IDC_VIEW_PARALLEL:
        if (code == BN_CLICKED) {
            SendMessageA(dialog, EDM_VIEWCONTROLS, 0, 0);
            Mark(dialog, 0x4);
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace

extern "C" INT_PTR CALLBACK EdViewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return ViewInit(dialog, reinterpret_cast<EdViewDialogParam*>(lParam));
    case WM_COMMAND: return ViewCommand(dialog, wParam);
    case WM_HELP: Help(dialog); return TRUE;
    // The verdict travels in the dialog's message result, because the TRUE returned here only says
    // that the message was handled.
    case EDM_VALIDATE: EdDlgValidateAnswer(dialog, Validate(dialog, static_cast<int32_t>(wParam))); return TRUE;
    case EDM_VIEWCONTROLS: ControlsShow(dialog); return TRUE;
    case EDM_VIEWAPPLYSTATE: EdDlgItemEnable(dialog, IDC_VIEW_APPLY, gEdit && gEdit->changed != 0); return TRUE;
    }
    return FALSE;
}

extern "C" ResultCode EdViewDialogFieldsShow(HWND dialog, EdPropEdit* edit)
{
    EPropView* record = edit ? RecordOf(edit) : nullptr;
    if (!record)
        return RC_FAIL;
    // Alters the caller's record, not the baseline, which ViewInit copied earlier.
    if (record->projection == 1)
        record->viewType = 1;
    EdDlgNameShow(dialog, IDC_VIEW_NAME, edit);
    ValueSelect(dialog, IDC_VIEW_TYPE, record->viewType, 0);
    EditBoxFloatValueShow(dialog, IDC_VIEW_LENS, record->camera.lens);
    char zoom[24];
    // The fraction becomes a whole percentage with the rest cut off: 0.75 shows as 75%, 1.5 as
    // 150%.
    snprintf(zoom, sizeof zoom, "%d%%", static_cast<int32_t>(static_cast<double>(record->camera.zoom) * 100.0));
    SetDlgItemTextA(dialog, IDC_VIEW_ZOOM, zoom);
    CheckDlgButton(dialog, IDC_VIEW_PARALLEL, record->projection == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Must follow the parallel box, whose state decides which controls ControlsShow reveals.
    SendMessageA(dialog, EDM_VIEWCONTROLS, 0, 0);
    CheckDlgButton(dialog, IDC_VIEW_COLLISION, (record->flags & VIEWFLAG_COLLISION) ? BST_CHECKED : BST_UNCHECKED);
    return RC_OK;
}

extern "C" ResultCode EdViewDialogFieldsRead(HWND dialog, EdPropEdit* edit, const EdPropEdit* baseline)
{
    EPropView* record = edit ? RecordOf(edit) : nullptr;
    if (!record)
        return RC_FAIL;
    if (EditBoxUStringGet(dialog, IDC_VIEW_NAME, &edit->name) == 1)
        return RC_FAIL;
    record->projection = IsChecked(dialog, IDC_VIEW_PARALLEL) ? 0 : 1;
    if (edit->changed & 0x2) {
        edit->changed |= kCamera;
        const LRESULT index = SendDlgItemMessageA(dialog, IDC_VIEW_TYPE, CB_GETCURSEL, 0, 0);
        if (index == CB_ERR)
            return RC_OK;
        const int32_t type = ItemValue(dialog, IDC_VIEW_TYPE, index);
        RPartDef* templ = nullptr;
        ResultCode rc = EdViewTemplateFind(type, &templ);
        if (rc != RC_OK)
            return rc;
        const EPropView* model = reinterpret_cast<const EPropView*>(templ->data);
        const EPropView* before = baseline ? static_cast<const EPropView*>(baseline->record) : nullptr;
        // A new view of a built-in type takes the whole template record. Lens, zoom and collision
        // are read from the controls further down, so what the user entered there replaces the
        // template's values.
        if (!(edit->mode & 0x1)) {
            if (type != 0)
                memcpy(record, model, sizeof *record);
        } else if (before && type == before->viewType) {
            // Going back to the type the dialog opened on restores that camera. From type 2 to 3
            // the camera comes from template 3; choosing 2 again brings back the baseline's
            // position, target and up.
            memcpy(record->camera.position, before->camera.position, sizeof record->camera.position);
            memcpy(record->camera.target, before->camera.target, sizeof record->camera.target);
            memcpy(record->camera.up, before->camera.up, sizeof record->camera.up);
        } else if (type != 0) {
            // Only the camera's placement comes from the template; the other fields of an existing
            // view stay. Type 0 gets here neither template nor baseline and keeps the camera in
            // the record.
            memcpy(record->camera.position, model->camera.position, sizeof record->camera.position);
            memcpy(record->camera.target, model->camera.target, sizeof record->camera.target);
            memcpy(record->camera.up, model->camera.up, sizeof record->camera.up);
        }
        record->viewType = type;
    }
    if (EditBoxFloatValueGet(dialog, IDC_VIEW_LENS, &record->camera.lens) == 1)
        return RC_FAIL;
    // A blank box leaves the zoom fraction as it was.
    float percent = 0;
    switch (EditBoxFloatValueGet(dialog, IDC_VIEW_ZOOM, &percent)) {
    case 1: return RC_FAIL;
    // The box holds a percentage and the record a fraction, so 150 is stored as 1.5.
    case 0: record->camera.zoom = percent / 100.0f; break;
    }
    // Changes the collision bit alone, as the word may carry other flags.
    record->flags = IsChecked(dialog, IDC_VIEW_COLLISION) ? (record->flags | VIEWFLAG_COLLISION)
                                                          : (record->flags & ~static_cast<uint32_t>(VIEWFLAG_COLLISION));
    return RC_OK;
}

extern "C" ResultCode EdViewDialogRun(HWND parent, EdViewDialogParam* param)
{
    if (!param || !param->edit || !param->edit->name || !param->edit->record)
        return RC_FAIL;
    const ResultCode rc = EdEditorRun(parent, IDD_VIEW_EDITOR, EdViewDlgProc, reinterpret_cast<LPARAM>(param));
    // The record belongs to the caller and may be freed after the return, so the static must not
    // keep pointing at it.
    gEdit = nullptr;
    return rc;
}
