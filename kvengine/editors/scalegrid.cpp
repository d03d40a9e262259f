// Tools > Scale and Grid: the drawing scale of every view of a scene and the scene's grid,
// which follows the world side of the scale.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "kvengine_private.h"
#include "anyfile.h"
#include "uishell.h"
#include "../core/scenebuild.h"
#include "../core/stringids.h"
#include "scenedialogs.h"
#include "viewswalk.h"

namespace {

// Runs the modal dialog for scale and grid and applies its result. EScaleGridEdit copies the
// scene's grid and the view's properties into a pair; the handlers gather change bits through
// gScaleEdit, and OK reads the controls into that pair. EdScaleGridApply then writes the grid to
// the scene, the changed scale fields to the scene's views, and refreshes the grid.
// EdScalePresetGet and EdScalePresetMatch translate between the eight standard scales and a unit
// and length for each side. If no bit is set when OK is pressed, nothing is applied.
constexpr EUnit kFeet = 11;
// The change bits of the dialog.
constexpr uint32_t kWorldLength = 0x1, kPaperLength = 0x2, kWorldUnit = 0x4, kPaperUnit = 0x8,
                   kSubdivisions = 0x10, kSnap = 0x20;
// What choosing a standard scale marks, since a preset decides both lengths and both units.
constexpr uint32_t kScale = kWorldLength | kPaperLength | kWorldUnit | kPaperUnit;
// The world bits are in this mask too, because the grid takes its unit and spacing from the world
// side. A change on the paper side alone leaves the grid as it is.
constexpr uint32_t kGrid = kWorldLength | kWorldUnit | kSubdivisions | kSnap;

EdPropEdit* gScaleEdit;     // of the one dialog that runs
// Set while OK checks the lengths: the focus a refusal takes asks for no second check.
bool gScaleClosing;

// The record must be an EdScaleGridPair, as EScaleGridEdit sets it; the type is not checked.
EdScaleGridPair* Pair(EdPropEdit* edit)
{
    return static_cast<EdScaleGridPair*>(edit->record);
}

// Each entry carries its unit, preset number or subdivision count as item data, so the code does
// not depend on list positions.
int32_t ItemValue(HWND dialog, int32_t id, int32_t index)
{
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The selected entry's value; false without a selection.
bool SelectedValue(HWND dialog, int32_t id, int32_t* value)
{
    LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return false;
    *value = ItemValue(dialog, id, static_cast<int32_t>(index));
    return true;
}

// Without a matching entry the selection stays as it was. Callers use this by selecting a fallback
// first.
bool SelectValue(HWND dialog, int32_t id, int32_t value)
{
    LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < count; ++i)
        if (ItemValue(dialog, id, i) == value) {
            SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    return false;
}

void ItemAdd(HWND dialog, int32_t id, const char* text, int32_t value)
{
    // The returned index is where the entry really landed, which in a sorted list need not be the
    // end; the value has to go to that entry.
    LRESULT index = SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
}

void StringItemAdd(HWND dialog, int32_t id, int32_t stringId, int32_t value)
{
    char text[80] = "";
    LoadStringA(EngineModule(), static_cast<UINT>(stringId), text, sizeof text);
    ItemAdd(dialog, id, text, value);
}

// Unit names are found by offset: unit 11 takes the string IDS_UNIT_FIRST + 11. The string order
// therefore has to follow the unit numbers, and the order of the scale strings has to follow
// EdScalePresetGet.
void ListsFill(HWND dialog)
{
    for (int32_t i = 0; i < 8; ++i)
        StringItemAdd(dialog, IDC_SCALE_PRESETS, IDS_SCALE_FIRST + i, i);
    static const EUnit world[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14};
    static const EUnit paper[] = {0, 1, 5, 6, 7, 8, 9};
    for (EUnit u : world)
        StringItemAdd(dialog, IDC_SCALE_WORLD_UNIT, IDS_UNIT_FIRST + u, u);
    for (EUnit u : paper)
        StringItemAdd(dialog, IDC_SCALE_PAPER_UNIT, IDS_UNIT_FIRST + u, u);
    // No subdivision is stored as the count 1, which is also what EdScaleGridDialogRead writes
    // when the box is unchecked.
    ItemAdd(dialog, IDC_GRID_SUBDIVISIONS, "(none)", 1);
    for (int32_t n = 2; n <= 5; ++n) {
        char text[8];
        snprintf(text, sizeof text, "%d", n);
        ItemAdd(dialog, IDC_GRID_SUBDIVISIONS, text, n);
    }
}

void Enable(HWND dialog, int32_t id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// The standard list, or the four custom controls.
void StandardEnable(HWND dialog, bool standard)
{
    Enable(dialog, IDC_SCALE_PRESETS, standard);
    for (int32_t id : {IDC_SCALE_PAPER_LENGTH, IDC_SCALE_PAPER_UNIT, IDC_SCALE_WORLD_LENGTH, IDC_SCALE_WORLD_UNIT})
        Enable(dialog, id, !standard);
}

void LengthShow(HWND dialog, int32_t id, float length)
{
    char text[32];
    // A zero or negative length is shown as 1, so the box starts with a usable number.
    snprintf(text, sizeof text, "%g", length > 0.0f ? static_cast<double>(length) : 1.0);
    SetDlgItemTextA(dialog, id, text);
}

bool IsChecked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Bits only add up: typing a value and then restoring it still counts as a change. Needs
// gScaleEdit, so it must not run outside the dialog.
void Mark(uint32_t bits)
{
    gScaleEdit->changed |= bits;
}

// Whether the standard scale number stands for exactly the view's scale.
bool PresetIsScale(int32_t number, const EPropView* v)
{
    // The paper unit goes in as well as out, since the ratio presets 0 to 3 take it over for both
    // sides. The comparison is exact where EdScalePresetMatch truncates: a world length of 25.4
    // matches preset 2 but is not its 25.
    EUnit worldUnit = 0, paperUnit = v->paperUnit;
    float worldLength = 0, paperLength = 0;
    return EdScalePresetGet(number, &worldUnit, &worldLength, &paperUnit, &paperLength) == RC_OK &&
           worldUnit == v->worldUnit && worldLength == v->worldLength && paperUnit == v->paperUnit &&
           paperLength == v->paperLength;
}

INT_PTR ScaleGridInit(HWND dialog, EdPropEdit* edit)
{
    // Set before the controls are filled, because filling the length boxes can send EN_CHANGE,
    // which ends in Mark. The bits gathered that way are cleared after the controls have been
    // filled.
    gScaleEdit = edit;
    gScaleClosing = false;
    ListsFill(dialog);
    SendDlgItemMessageA(dialog, IDC_SCALE_PAPER_LENGTH, EM_LIMITTEXT, 10, 0);
    SendDlgItemMessageA(dialog, IDC_SCALE_WORLD_LENGTH, EM_LIMITTEXT, 10, 0);
    EdScaleGridDialogShow(dialog, Pair(edit));
    const EPropGrid* grid = Pair(edit)->grid;
    const EPropView* view = Pair(edit)->view;
    // A grid that does not follow the view's scale is rewritten on OK.
    edit->changed = 0;
    // A view in unit 6 with a grid in unit 7 marks kWorldUnit, so OK brings the grid into line
    // even if the user touches nothing.
    if (view->worldUnit != grid->unit)
        edit->changed |= kWorldUnit;
    if (view->worldLength != grid->spacing[0])
        edit->changed |= kWorldLength;
    // A standard scale preselected for a scale it only resembles is what OK will store.
    int32_t number = -1;
    if (IsChecked(dialog, IDC_SCALE_STANDARD) && SelectedValue(dialog, IDC_SCALE_PRESETS, &number) &&
        !PresetIsScale(number, view))
        edit->changed |= kScale;
    // TRUE leaves the choice of the first focus to the dialog manager.
    CenterWindow(dialog, GetParent(dialog));
    return TRUE;
}

// Turns the custom values into the closest standard entry. A combination that matches none falls
// back to preset 0, which is 1 to 100. Everything is marked, since the preset may differ from what
// was typed.
void StandardClick(HWND dialog)
{
    float paperLength = 0, worldLength = 0;
    if (EditBoxFloatValueGet(dialog, IDC_SCALE_PAPER_LENGTH, &paperLength) != 0 ||
        EditBoxFloatValueGet(dialog, IDC_SCALE_WORLD_LENGTH, &worldLength) != 0)
        return;
    int32_t paperUnit = -1, worldUnit = -1, number = -1;
    SelectedValue(dialog, IDC_SCALE_PAPER_UNIT, &paperUnit);
    SelectedValue(dialog, IDC_SCALE_WORLD_UNIT, &worldUnit);
    if (EdScalePresetMatch(&number, worldUnit, worldLength, paperUnit, paperLength) != RC_OK)
        number = 0;
    SelectValue(dialog, IDC_SCALE_PRESETS, number);
    StandardEnable(dialog, true);
    Mark(kScale);
}

void UnitChange(HWND dialog, int32_t lengthId, uint32_t bit)
{
    // A length typed for the old unit is not converted but starts again at 1. A single-line edit
    // box answers the new text with EN_CHANGE, which marks the length bit as well.
    SetDlgItemTextA(dialog, lengthId, "1");
    Mark(bit);
}

void SubdivideClick(HWND dialog)
{
    bool on = IsChecked(dialog, IDC_GRID_SUBDIVIDE);
    if (!on)
        SelectValue(dialog, IDC_GRID_SUBDIVISIONS, 1);
    Enable(dialog, IDC_GRID_SUBDIVISIONS, on);
    Mark(kSubdivisions);
}

// Returns 0 for an accepted length and 1 for a refused one; the limits are 0.0001 and 1000.
int32_t LengthValidate(HWND dialog, int32_t id)
{
    float value = 0;
    return EditBoxLimitValidate(dialog, id, 0.0001, 1000.0, &value, 0) == 0 ? 0 : 1;
}

void ScaleGridHelp(HWND dialog)
{
    char file[] = "1Domvra3D.hlp";
    MainHelp(dialog, file, HELP_CONTEXT, 21000);
}

void ScaleGridOk(HWND dialog)
{
    // Has to be set before the checks, because a refusal moves the focus during them. The next
    // EN_KILLFOCUS clears it again.
    gScaleClosing = true;
    if (LengthValidate(dialog, IDC_SCALE_WORLD_LENGTH) || LengthValidate(dialog, IDC_SCALE_PAPER_LENGTH))
        return;
    // If the controls cannot be read the dialog stays open.
    if (EdScaleGridDialogRead(dialog, Pair(gScaleEdit)) != RC_OK)
        return;
    EndDialog(dialog, IDOK);
}

INT_PTR LengthCommand(HWND dialog, int32_t id, int32_t code, uint32_t bit)
{
    // Entering a box selects its whole text, so typing replaces it.
    if (code == EN_SETFOCUS)
        SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    else if (code == EN_KILLFOCUS && gScaleClosing)
        gScaleClosing = false;
    else if (code == EN_KILLFOCUS)
        PostMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0);
    else if (code == EN_CHANGE)
        Mark(bit);
    return TRUE;
}

INT_PTR ScaleGridCommand(HWND dialog, WPARAM wParam)
{
    const int32_t id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDOK: ScaleGridOk(dialog); return TRUE;
    case IDCANCEL:
        // Drops the bits, so the edit record reports no change after a cancel.
        gScaleEdit->changed = 0;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_HELP_BUTTON: ScaleGridHelp(dialog); return TRUE;
    case IDC_SCALE_STANDARD:
        if (code == BN_CLICKED)
            StandardClick(dialog);
        return TRUE;
    case IDC_SCALE_CUSTOM:
        // Nothing is marked here: the custom boxes keep their contents, and editing one sets its
        // own bit.
        if (code == BN_CLICKED)
            StandardEnable(dialog, false);
        return TRUE;
    case IDC_SCALE_PRESETS:
        if (code == CBN_SELCHANGE)
            Mark(kScale);
        return TRUE;
    case IDC_SCALE_PAPER_UNIT:
        if (code == CBN_SELCHANGE)
            UnitChange(dialog, IDC_SCALE_PAPER_LENGTH, kPaperUnit);
        return TRUE;
    case IDC_SCALE_WORLD_UNIT:
        if (code == CBN_SELCHANGE)
            UnitChange(dialog, IDC_SCALE_WORLD_LENGTH, kWorldUnit);
        return TRUE;
    case IDC_SCALE_PAPER_LENGTH: return LengthCommand(dialog, id, code, kPaperLength);
    case IDC_SCALE_WORLD_LENGTH: return LengthCommand(dialog, id, code, kWorldLength);
    case IDC_GRID_SUBDIVIDE:
        if (code == BN_CLICKED)
            SubdivideClick(dialog);
        return TRUE;
    case IDC_GRID_SUBDIVISIONS:
        if (code == CBN_SELCHANGE)
            Mark(kSubdivisions);
        return TRUE;
    case IDC_GRID_SNAP:
        if (code == BN_CLICKED)
            Mark(kSnap);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ScaleGridDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return ScaleGridInit(dialog, reinterpret_cast<EdPropEdit*>(lParam));
    case WM_COMMAND: return ScaleGridCommand(dialog, wParam);
    case WM_HELP: ScaleGridHelp(dialog); return TRUE;
    case EDM_VALIDATE:
        // A dialog procedure passes a message's result through DWLP_MSGRESULT; the TRUE it returns
        // just says the message was handled.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, LengthValidate(dialog, static_cast<int32_t>(wParam)));
        return TRUE;
    }
    return FALSE;
}

} // namespace

// The paper unit is input for numbers 0 to 3 and output for 4 to 7. Number 1 with paper unit 6
// gives 1 to 50 with unit 6 on both sides; number 5 gives paper unit 7 and world unit 11, both
// with length 1.
extern "C" ResultCode EdScalePresetGet(int32_t number, EUnit* worldUnit, float* worldLength, EUnit* paperUnit,
                                       float* paperLength)
{
    if (!worldUnit || !worldLength || !paperUnit || !paperLength)
        return RC_FAIL;
    // The ratio scales keep the paper unit for both sides.
    *worldUnit = *paperUnit;
    if (number < 0 || number > 7)
        return RC_FAIL;
    *paperLength = 1.0f;
    if (number < 4) {
        static const float ratio[] = {100.0f, 50.0f, 25.0f, 10.0f};
        *worldLength = ratio[number];
        return RC_OK;
    }
    // 1/8, 1/4, 1/2 and whole inches to the foot.
    *paperUnit = 12 - number;
    *worldUnit = kFeet;
    *worldLength = 1.0f;
    return RC_OK;
}

// The reverse of EdScalePresetGet. On failure the number is -1, provided the pointer is not null.
extern "C" ResultCode EdScalePresetMatch(int32_t* number, EUnit worldUnit, float worldLength, EUnit paperUnit,
                                         float paperLength)
{
    if (!number)
        return RC_FAIL;
    *number = -1;
    // In every preset the paper side is exactly 1, so 2 to 100 is not recognised as 1 to 50.
    if (paperLength != 1.0f)
        return RC_FAIL;
    if (worldUnit != kFeet) {
        // Written as a negated comparison so that a NaN is refused too.
        if (paperUnit != worldUnit || !(worldLength > 0.0f))
            return RC_FAIL;
        // The fraction is dropped, so 50.9 still counts as 50. ScaleGridInit looks for such near
        // matches and marks them as changes.
        switch (EFloatTruncate(worldLength)) {
        case 10: *number = 3; break;
        case 25: *number = 2; break;
        case 50: *number = 1; break;
        case 100: *number = 0; break;
        default: return RC_FAIL;
        }
        return RC_OK;
    }
    // Paper units 5 to 8 become numbers 7 down to 4: unit 7 gives 12 - 7 = 5.
    if (worldLength != 1.0f || paperUnit < 5 || paperUnit > 8)
        return RC_FAIL;
    *number = 12 - paperUnit;
    return RC_OK;
}

extern "C" ResultCode EdScaleCustomShow(HWND dialog, EUnit worldUnit, float worldLength, EUnit paperUnit,
                                        float paperLength)
{
    for (int32_t id : {IDC_SCALE_WORLD_UNIT, IDC_SCALE_PAPER_UNIT}) {
        // The third entry is the fallback for a unit the list lacks, such as 2. CB_SETCURSEL sends
        // no CBN_SELCHANGE, so UnitChange does not run and reset the length.
        SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 2, 0);
        SelectValue(dialog, id, id == IDC_SCALE_WORLD_UNIT ? worldUnit : paperUnit);
    }
    LengthShow(dialog, IDC_SCALE_PAPER_LENGTH, paperLength);
    LengthShow(dialog, IDC_SCALE_WORLD_LENGTH, worldLength);
    return RC_OK;
}

extern "C" ResultCode EdScaleGridDialogShow(HWND dialog, EdScaleGridPair* pair)
{
    if (!pair || !pair->grid || !pair->view)
        return RC_FAIL;
    const EPropGrid* grid = pair->grid;
    const EPropView* view = pair->view;
    // Selected first as the fallback: a count of 7 is not in the list, so "(none)" stays and the
    // subdivide box is left unchecked.
    SelectValue(dialog, IDC_GRID_SUBDIVISIONS, 1);
    bool listed = grid->subdivisions >= 2 && SelectValue(dialog, IDC_GRID_SUBDIVISIONS, grid->subdivisions);
    CheckDlgButton(dialog, IDC_GRID_SUBDIVIDE, listed ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, IDC_GRID_SUBDIVISIONS, listed);
    CheckDlgButton(dialog, IDC_GRID_SNAP, (grid->flags & 0x1) ? BST_CHECKED : BST_UNCHECKED);
    // The custom controls are filled even when a standard scale matches, so switching to custom
    // starts from the view's scale and StandardClick has lengths to read.
    EdScaleCustomShow(dialog, view->worldUnit, view->worldLength, view->paperUnit, view->paperLength);
    int32_t number = -1;
    bool standard =
        EdScalePresetMatch(&number, view->worldUnit, view->worldLength, view->paperUnit, view->paperLength) == RC_OK;
    CheckRadioButton(dialog, IDC_SCALE_STANDARD, IDC_SCALE_CUSTOM, standard ? IDC_SCALE_STANDARD : IDC_SCALE_CUSTOM);
    if (standard)
        SelectValue(dialog, IDC_SCALE_PRESETS, number);
    StandardEnable(dialog, standard);
    return RC_OK;
}

extern "C" ResultCode EdScaleGridDialogRead(HWND dialog, EdScaleGridPair* pair)
{
    if (!pair || !pair->grid || !pair->view)
        return RC_FAIL;
    EPropView* view = pair->view;
    EPropGrid* grid = pair->grid;
    int32_t worldUnit = 0, paperUnit = 0;
    // With no unit selected the rest of the pair keeps its values, and the result is still RC_OK.
    if (!SelectedValue(dialog, IDC_SCALE_WORLD_UNIT, &worldUnit))
        return RC_OK;
    view->worldUnit = worldUnit;
    if (!SelectedValue(dialog, IDC_SCALE_PAPER_UNIT, &paperUnit))
        return RC_OK;
    view->paperUnit = paperUnit;
    if (IsChecked(dialog, IDC_SCALE_CUSTOM)) {
        if (EditBoxFloatValueGet(dialog, IDC_SCALE_WORLD_LENGTH, &view->worldLength) == 1 ||
            EditBoxFloatValueGet(dialog, IDC_SCALE_PAPER_LENGTH, &view->paperLength) == 1)
            return RC_FAIL;
    } else {
        int32_t number = -1;
        SelectedValue(dialog, IDC_SCALE_PRESETS, &number);
        // Replaces the units read above. For a ratio preset the paper unit just read from its
        // disabled list is the input, so it decides the unit of both sides.
        EdScalePresetGet(number, &view->worldUnit, &view->worldLength, &view->paperUnit, &view->paperLength);
    }
    grid->unit = view->worldUnit;
    // The grid step is the world length on all three axes: 1 to 50 in unit 6 gives a grid of unit
    // 6 with spacing 50.
    grid->spacing[0] = grid->spacing[1] = grid->spacing[2] = view->worldLength;
    int32_t subdivisions = 1;
    // An unchecked box skips the list and keeps the count of 1.
    if (IsChecked(dialog, IDC_GRID_SUBDIVIDE) && !SelectedValue(dialog, IDC_GRID_SUBDIVISIONS, &subdivisions))
        return RC_OK;
    grid->subdivisions = subdivisions;
    // Touches bit 0 alone; the grid's other flags pass through unchanged.
    grid->flags = IsChecked(dialog, IDC_GRID_SNAP) ? (grid->flags | 0x1u) : (grid->flags & ~0x1u);
    return RC_OK;
}

extern "C" ResultCode EdScaleGridDialogRun(HWND owner, EdPropEdit* edit)
{
    if (!edit || !edit->record)
        return RC_FAIL;
    INT_PTR end = DialogBoxParamA(EngineModule(), MAKEINTRESOURCEA(IDD_SCALE_GRID), owner, ScaleGridDlgProc,
                                  reinterpret_cast<LPARAM>(edit));
    // The edit belongs to the caller and may be gone after return, so the handlers' pointer is
    // dropped here.
    gScaleEdit = nullptr;
    if (end == IDCANCEL)
        return RC_CANCELLED;
    // DialogBoxParamA gives 0 or -1 when the dialog cannot be run, and both end as RC_FAIL.
    return end == IDOK ? RC_OK : RC_FAIL;
}

// Carries the changed scale fields to each view the walk yields for this scene. The other fields
// come from the view's own record, so a view with a different paper unit keeps it unless that unit
// was changed in the dialog.
extern "C" ResultCode EdScaleGridViewsApply(RPartInst* scene, EdPropEdit* edit)
{
    if (!scene || !edit || !edit->record)
        return RC_FAIL;
    const EPropView* edited = Pair(edit)->view;
    ResultCode rc = EdViewsWalk([&](EViewRef& ref, EViewMap*) -> ResultCode {
        if (ref.scene != scene)
            return RC_OK;
        // Comes before the record is copied, because the record goes back with the camera bits set
        // and an older copy would bring back an older camera.
        ResultCode stored = EdViewCameraStore(&ref);
        if (stored != RC_OK)
            return stored;
        EPropView record = *static_cast<const EPropView*>(EInstProps(ref.view));
        EdPropEdit view = {};
        view.kind = PART_VIEW;
        view.view = &ref;
        view.record = &record;
        // The dialog's bits are translated into those of a view record. World length and world
        // unit, 0x1 and 0x4, become 0x800 and 0x200; with the four bits set for every view that
        // makes 0xAF0.
        if (edit->changed & kWorldLength) {
            record.worldLength = edited->worldLength;
            view.changed |= 0x800;
        }
        if (edit->changed & kPaperLength) {
            record.paperLength = edited->paperLength;
            view.changed |= 0x400;
        }
        if (edit->changed & kWorldUnit) {
            record.worldUnit = edited->worldUnit;
            view.changed |= 0x200;
        }
        if (edit->changed & kPaperUnit) {
            record.paperUnit = edited->paperUnit;
            view.changed |= 0x100;
        }
        // Each view keeps its own camera and zoom.
        view.changed |= 0x10 | 0x20 | 0x40 | 0x80;
        return EdViewApply(&ref, &view, 1);
    });
    if (rc != RC_OK)
        return rc;
    // The toolbar follows the view the dialog was opened from. Projection 2 shows the zoom in
    // percent, so 0.5 appears as 50; other projections, or no camera, show the lens.
    RCam* camera = edit->view ? EViewCamera(edit->view) : nullptr;
    if (camera && RenderCameraProjectionGet(camera) == 2) {
        SEToolBarZoomComboReset(0, 1);
        SEToolBarZoomComboSelect(edited->camera.zoom * 100.0f, 1);
    } else {
        SEToolBarZoomComboReset(0, 0);
        SEToolBarZoomComboSelect(edited->camera.lens, 0);
    }
    return RC_OK;
}

// Applies to the scene first, then the views, then the grid display, and stops at the first
// failure. Steps already done are not taken back here.
extern "C" ResultCode EdScaleGridApply(EViewRef* ref, EdPropEdit* edit)
{
    if (!ref || !edit || !edit->record || !ref->file || !ref->scene || !ref->view)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    const EPropScene* current = static_cast<const EPropScene*>(EInstProps(ref->scene));
    if (!current)
        return RC_FAIL;
    // A full copy with just the grid replaced, so the other scene properties are passed on as they
    // are.
    EPropScene record = *current;
    record.grid = *Pair(edit)->grid;
    EdPropEdit scene = {};
    scene.kind = PART_SCENE;
    scene.view = ref;
    scene.record = &record;
    // A change of paper length alone gives 0 here: the scene is still applied, but with no field
    // marked as changed.
    scene.changed = (edit->changed & kGrid) ? 0x80 : 0;
    ResultCode rc = EdSceneApply(ref, &scene);
    if (rc == RC_OK)
        rc = EdScaleGridViewsApply(ref->scene, edit);
    if (rc == RC_OK)
        rc = EdGridRefresh(ref->scene);
    return rc;
}

// The dialog works on heap copies, so cancelling leaves scene and view untouched and is reported
// as RC_OK.
extern "C" ResultCode EScaleGridEdit(EViewRef* ref)
{
    const EPropScene* scene = ref ? static_cast<const EPropScene*>(EInstProps(ref->scene)) : nullptr;
    const EPropView* view = ref ? static_cast<const EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!scene || !view)
        return RC_FAIL;
    EdScaleGridPair pair = {static_cast<EPropGrid*>(malloc(sizeof(EPropGrid))),
                            static_cast<EPropView*>(malloc(sizeof(EPropView)))};
    ResultCode rc = RC_NOMEM;
    // Both copies are needed. If one allocation fails the result stays RC_NOMEM, and free accepts
    // the null pointer below.
    if (pair.grid && pair.view) {
        *pair.grid = scene->grid;
        *pair.view = *view;
        EdPropEdit edit = {};
        edit.view = ref;
        edit.record = &pair;
        rc = EdScaleGridDialogRun(ref->window, &edit);
        if (rc == RC_OK)
            rc = EdScaleGridApply(ref, &edit);
        else if (rc == RC_CANCELLED)
            rc = RC_OK;
    }
    free(pair.grid);
    free(pair.view);
    return rc;
}
