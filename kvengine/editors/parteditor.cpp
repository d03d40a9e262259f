// The 3D Part Editor: the dialog on one or several selected 3D parts (name, position in the
// view's unit, orientation, size and the lock), what differs among the selected parts, and the
// write of an edit to one part.
#include "kvengine_private.h"
#include "baselib.h"

namespace {

enum {
    kName = 1010, kFirstBox = 1001, kLastBox = 1009, kPositionUnit = 1040, kSizeUnit = 1041, kLock = 1011,
    kReset = 1013, kApply = 1014, kHelp = 57670
};
// The block of lock bits is treated as one: any of them set shows the box as checked, and clearing
// the box clears them all.
constexpr int32_t kHelpContext = 10600;
constexpr uint32_t kLockBits = 0x7FC0;

// The one 3D Part Editor of the process.
struct PartDialog {
    // Borrowed from the caller, who reads the edits back from it; PartEnd deletes the two copies
    // below but never this one.
    EdPropEdit* context = nullptr;
    // Holds the name that EdPartMaskFromBaseline compares with to drop a name edit that changed
    // nothing.
    EdPropEdit* baseline = nullptr;
    // The values as the dialog opened. It is not refreshed after an Apply, so Reset always goes
    // back to the opening state.
    EdPropEdit* reset = nullptr;
    // Set while OK is being handled, so that a box losing focus does not post a second check.
    bool closing = false;
    bool applied = false;
};
PartDialog gPart;

// The cast is unchecked: EdPartEdit has to turn away a null record or another kind before the
// dialog runs.
EPropPart* Record(EdPropEdit* edit)
{
    return static_cast<EPropPart*>(edit->record);
}

// A box's field bit: 1001-1009 are 2 to 0x200.
uint32_t BoxBit(int32_t id)
{
    return 0x2u << (id - kFirstBox);
}

// The record's float that a box shows, and its limits.
float* BoxField(EPropPart* r, int32_t id)
{
    const int32_t i = (id - kFirstBox) % 3;
    switch ((id - kFirstBox) / 3) {
    case 0: return &r->position[i];
    case 1: return &r->orientation[i];
    default: return &r->size[i];
    }
}

void BoxLimits(const EPropPart* r, int32_t id, float* lo, float* hi)
{
    const int32_t i = (id - kFirstBox) % 3;
    switch ((id - kFirstBox) / 3) {
    case 0: *lo = r->positionMin[i]; *hi = r->positionMax[i]; break;
    case 1: *lo = r->orientationMin[i]; *hi = r->orientationMax[i]; break;
    default: *lo = r->sizeMin[i]; *hi = r->sizeMax[i]; break;
    }
}

// The display unit of positions: that of the view the editor was opened in.
EUnit ViewUnit(const EdPropEdit* edit)
{
    const auto* view = edit->view ? static_cast<const EPropView*>(EInstProps(edit->view->view)) : nullptr;
    return view ? view->worldUnit : UNIT_METERS;
}

// The control gets an empty text when the unit has no name or the name can't be converted. Windows
// copies the text, so the string can be deleted straight after.
void UnitShow(HWND dialog, int32_t id, EUnit unit)
{
    UStr name = EUnitNameGet(unit);
    SetDlgItemTextA(dialog, id, name && ENameAsText(&name) ? name + 1 : "");
    UStrDel(name);
}

// Reset is offered only for a single part, while Apply is enabled whatever the count.
void Enable(HWND dialog, bool reset)
{
    EdDlgItemEnable(dialog, kApply, 1);
    if (reset && gPart.context->count < 2)
        EdDlgItemEnable(dialog, kReset, 1);
}

// Every way out of the dialog comes through here. EndDialog only marks the dialog as ended, so the
// pointers are cleared first and nothing handled afterwards finds a deleted copy.
void PartEnd(HWND dialog, INT_PTR code)
{
    EdPropEditDel(gPart.baseline);
    EdPropEditDel(gPart.reset);
    gPart.baseline = gPart.reset = nullptr;
    EndDialog(dialog, code);
}

BOOL PartInit(HWND dialog, EdPropEdit* context)
{
    gPart = PartDialog{};
    gPart.context = context;
    gPart.baseline = EdPropEditNew(PART_3D);
    gPart.reset = EdPropEditNew(PART_3D);
    if (!gPart.baseline || !gPart.reset || EdPropEditCopy(gPart.baseline, context) != RC_OK ||
        EdPropEditCopy(gPart.reset, context) != RC_OK || EdPartDialogFieldsShow(dialog, context) != RC_OK) {
        PartEnd(dialog, EDEND_FAILED);
        return TRUE;
    }
    gPart.baseline->view = gPart.reset->view = context->view;
    // Filling the boxes sends EN_CHANGE, which sets change bits and enables the buttons as if the
    // user had typed. The bits and both buttons are therefore cleared only after
    // EdPartDialogFieldsShow.
    context->changed = 0;
    EdDlgItemEnable(dialog, kApply, 0);
    EdDlgItemEnable(dialog, kReset, 0);
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    // FALSE tells Windows that the focus has been set here and must not be moved to the first
    // control.
    return FALSE;
}

// The boxes the user changed are checked before their values are read.
ResultCode ChangedBoxesValidate(HWND dialog)
{
    if (EdDlgValidateSend(dialog, kName) != RC_OK)
        return RC_FAIL;
    for (int32_t id = kFirstBox; id <= kLastBox; ++id)
        if ((gPart.context->changed & BoxBit(id)) && EdDlgValidateSend(dialog, id) != RC_OK)
            return RC_FAIL;
    return RC_OK;
}

void PartApply(HWND dialog)
{
    static const EdApplySteps steps = {ChangedBoxesValidate, EdPartDialogFieldsRead, EdPartMaskFromBaseline, PART_3D,
                                       kApply};
    if (EdEditorApply(dialog, gPart.context, gPart.baseline, &steps) == RC_OK)
        gPart.applied = true;
}

void PartOk(HWND dialog)
{
    // Must be set before the checks, which can move the focus. If a check fails the dialog stays
    // open, and the next number box to lose focus clears the flag.
    gPart.closing = true;
    if (EdDlgEditsValidate(dialog) != 0)
        return;
    EdPropEdit* c = gPart.context;
    // An enabled Apply button is the sign that edits are pending. When it is disabled the change
    // bits are cleared, so the caller has nothing left to write.
    if (EdDlgItemEnabled(dialog, kApply)) {
        if (EdPartDialogFieldsRead(dialog, c) != RC_OK || EdPartMaskFromBaseline(c, gPart.baseline) != RC_OK)
            return;
    } else {
        c->changed = 0;
    }
    PartEnd(dialog, IDOK);
}

void PartReset(HWND dialog)
{
    if (EdPartDialogFieldsShow(dialog, gPart.reset) != RC_OK)
        return;
    // The restored values are only in the boxes so far; the user still has to press Apply or OK to
    // have them taken over.
    EdDlgItemEnable(dialog, kApply, 1);
    if (gPart.applied)
        EdPropEditCopy(gPart.baseline, gPart.context);
}

void PartLockClick(HWND dialog)
{
    // The user chooses locked or unlocked; the mixed state is only shown.
    if (IsDlgButtonChecked(dialog, kLock) == BST_INDETERMINATE)
        CheckDlgButton(dialog, kLock, BST_UNCHECKED);
    // 0x400 is the next bit after the last box's 0x200, so the lock shares the mask without a
    // clash.
    gPart.context->changed |= 0x400;
    Enable(dialog, false);
}

void PartBoxNotify(HWND dialog, int32_t id, int32_t code)
{
    if (code == EN_KILLFOCUS) {
        if (id != kName && gPart.closing)
            gPart.closing = false;
        else
            PostMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0);
        return;
    }
    if (code != EN_CHANGE)
        return;
    if (id == kName) {
        if (gPart.context->count < 2)
            gPart.context->changed |= 0x1;
    } else {
        gPart.context->changed |= BoxBit(id);
    }
    Enable(dialog, true);
}

BOOL PartCommand(HWND dialog, int32_t id, int32_t code)
{
    if (id == kName || (id >= kFirstBox && id <= kLastBox)) {
        PartBoxNotify(dialog, id, code);
        return TRUE;
    }
    switch (id) {
    case kLock:
        PartLockClick(dialog);
        break;
    case kReset:
        PartReset(dialog);
        break;
    case kApply:
        PartApply(dialog);
        break;
    case IDOK:
        PartOk(dialog);
        break;
    case IDCANCEL:
        // With no change bits left, EdPartApply returns before it writes anything.
        gPart.context->changed = 0;
        PartEnd(dialog, IDCANCEL);
        break;
    case kHelp:
        EdEditorHelp(dialog, kHelpContext);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// Returns 1 to reject the box and 0 to accept it. A blank name is refused only for a single part,
// since several parts can't be renamed together.
int32_t PartValidate(HWND dialog, int32_t id)
{
    EdPropEdit* c = gPart.context;
    if (id == kName)
        return c->count < 2 ? EditBoxBlankValidate(dialog, id, "Please enter a name") : 0;
    if (id < kFirstBox || id > kLastBox)
        return 0;
    float lo = 0.0f, hi = 0.0f;
    BoxLimits(Record(c), id, &lo, &hi);
    // Position limits are metres; the box shows the view's unit, and so does the check.
    if (id <= kFirstBox + 2 && (EUnitsConvert(UNIT_METERS, ViewUnit(c), &lo, &lo) != RC_OK ||
                                EUnitsConvert(UNIT_METERS, ViewUnit(c), &hi, &hi) != RC_OK))
        return 1;
    const uint32_t bit = BoxBit(id);
    float value = 0.0f;
    // The last argument is true for a box whose value differs among the parts and which the user
    // hasn't touched; such a box was left empty by EdPartDialogFieldsShow.
    int32_t rc = EditBoxLimitValidate(dialog, id, lo, hi, &value, (c->differs & bit) && !(c->changed & bit));
    if (rc == 0 && (c->changed & bit))
        Enable(dialog, true);
    return rc == 1 ? 1 : 0;
}

} // namespace

extern "C" ResultCode EdPartEdit(HWND parent, EdPropEdit* edit)
{
    if (!edit || !edit->record || edit->kind != PART_3D)
        return RC_FAIL;
    return EdEditorRun(parent, 114, EdPartDlgProc, reinterpret_cast<LPARAM>(edit));
}

extern "C" INT_PTR CALLBACK EdPartDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return PartInit(dialog, reinterpret_cast<EdPropEdit*>(lParam));
    case WM_COMMAND:
        return PartCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case EDM_VALIDATE:
        EdDlgValidate(dialog, static_cast<int32_t>(wParam), PartValidate);
        return TRUE;
    case WM_HELP:
        EdEditorHelp(dialog, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

extern "C" ResultCode EdPartDialogFieldsShow(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    EPropPart* r = Record(edit);
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, 128, 0);
    for (int32_t id = kFirstBox; id <= kLastBox; ++id)
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 32, 0);
    EdDlgNameShow(dialog, kName, edit);
    const EUnit unit = ViewUnit(edit);
    UnitShow(dialog, kPositionUnit, unit);
    UnitShow(dialog, kSizeUnit, unit);
    UnitShow(dialog, kSizeUnit, r->unit);
    for (int32_t id = kFirstBox; id <= kLastBox; ++id) {
        if (edit->differs & BoxBit(id)) {
            SetDlgItemTextA(dialog, id, "");
            continue;
        }
        // The conversion works on a copy, so the record stays in metres. Orientation and size are
        // shown as stored.
        float shown = *BoxField(r, id);
        if (id <= kFirstBox + 2) {
            if (ResultCode rc = EUnitsConvert(UNIT_METERS, unit, &shown, &shown); rc != RC_OK)
                return rc;
        }
        EditBoxFloatValueShow(dialog, id, shown);
    }
    CheckDlgButton(dialog, kLock,
                   (edit->differs & 0x400) ? BST_INDETERMINATE : (r->lock & kLockBits) ? BST_CHECKED : BST_UNCHECKED);
    return RC_OK;
}

extern "C" ResultCode EdPartDialogFieldsRead(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    EPropPart* r = Record(edit);
    // Only what the user changed is read back: a mixed or untouched box is never written.
    if (edit->count < 2 && (edit->changed & 0x1)) {
        if (int32_t rc = EditBoxUStringGet(dialog, kName, &edit->name); rc != 0)
            return rc;
    }
    const EUnit unit = ViewUnit(edit);
    for (int32_t id = kFirstBox; id <= kLastBox; ++id) {
        if (!(edit->changed & BoxBit(id)))
            continue;
        float value = 0.0f;
        int32_t rc = EditBoxFloatValueGet(dialog, id, &value);
        // On this result the box is passed over: the record keeps its old value and reading goes
        // on. Any other nonzero result stops the read, leaving earlier boxes already stored.
        if (rc == 4)
            continue;
        if (rc != 0)
            return rc;
        if (id <= kFirstBox + 2 && (rc = EUnitsConvert(unit, UNIT_METERS, &value, &value)) != RC_OK)
            return rc;
        *BoxField(r, id) = value;
    }
    if (edit->changed & 0x400) {
        // An indeterminate box matches neither branch, so the record's lock is left as it was.
        const UINT state = IsDlgButtonChecked(dialog, kLock);
        if (state == BST_CHECKED)
            r->lock = kLockBits;
        else if (state == BST_UNCHECKED)
            r->lock &= ~kLockBits;
    }
    return RC_OK;
}

// Only the name bit can be cleared here. It stays set if either name is null; number boxes keep
// their bits even when the value typed equals the old one.
extern "C" ResultCode EdPartMaskFromBaseline(EdPropEdit* edit, EdPropEdit* baseline)
{
    if (!edit || !baseline)
        return RC_FAIL;
    if (edit->count >= 2 || (edit->name && baseline->name && UStrCmp(edit->name, baseline->name) == 0))
        edit->changed &= ~0x1u;
    return RC_OK;
}

// Compares one part with the edit's record. Bits are only added, so calls for several parts build
// up one mask, and the caller must start with differs cleared. Floats are compared exactly, so the
// smallest difference marks a box as mixed.
extern "C" ResultCode EdPartDiff(RPartInst* part, RFile* file, EdPropEdit* edit)
{
    if (!part || !file || !edit || !edit->record)
        return RC_FAIL;
    const auto* own = static_cast<const EPropPart*>(EInstProps(part));
    if (!own)
        return RC_FAIL;
    const auto* r = static_cast<const EPropPart*>(edit->record);
    if (EdNamesDifferIgnoringCase(ESummaryNameGet(file, part), edit->name))
        edit->differs |= 0x1;
    for (int i = 0; i < 3; ++i) {
        if (own->position[i] != r->position[i])
            edit->differs |= 0x2u << i;
        if (own->orientation[i] != r->orientation[i])
            edit->differs |= 0x10u << i;
        if (own->size[i] != r->size[i])
            edit->differs |= 0x80u << i;
    }
    if (own->lock != r->lock)
        edit->differs |= 0x400;
    return RC_OK;
}

extern "C" ResultCode EdPartApply(EdSelListEntry* entry, EdPropEdit* edit)
{
    if (!entry || !entry->inst || !entry->file || !entry->scene || !edit || !edit->record)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    ResultCode rc = EdItemPropsApply(entry, edit, 0x1);
    // Runs even when the write failed, but the write's error is the one returned; the sync result
    // counts only after a successful write.
    ResultCode sync = EdModeLockSync();
    return rc != RC_OK ? rc : sync;
}
