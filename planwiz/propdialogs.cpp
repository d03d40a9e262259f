// The window, door and wall dialogs of a double click in the editor: exact sizes checked
// against fixed limits, stored into the plan, openings kept on their walls. They run without
// an owner so the page behind stays usable, and end with Cancel as soon as another window is
// activated.
#include <stdio.h>
#include "floorplan.h"
#include "../resources/planwiz/ids.h"

using namespace planwiz;

// Runs one modal dialog at a time for an opening or a wall of the current plan. Run passes a
// DialogData to DialogProc, which fills the controls when the dialog opens and on OK reads the
// numbers, checks them and only then changes the plan. A refused number leaves both the dialog and
// the plan as they were. The lengths are in the plan's own units, so the limits exist in feet and
// in metres. This variable keeps the material row last picked in the wall dialog and outlives the
// dialog, even when it ends with Cancel.
int32_t gWallDialogMaterial = 0;

namespace {

struct DialogData {
    FloorPlanWall* wall;
    FloorPlanOpening* opening;      // null for the wall dialog
    int32_t heightId, widthId;
};

// A message box of the dialog activates it away from the dialog, which must stay open; and
// the dialog's own end deactivates it.
bool gMessageShown = false;
// Stays true after a dialog has ended; WM_INITDIALOG clears it for the next one.
bool gEnding = false;

void End(HWND dialog, INT_PTR result)
{
    // Set before EndDialog, which deactivates the window: without it the WM_ACTIVATE handler would
    // end the dialog a second time with IDCANCEL and could replace an OK.
    gEnding = true;
    EndDialog(dialog, result);
}

bool Metric()
{
    // Without a plan the answer is feet.
    return gRun.state && gRun.state->units == 2;
}

// A limit in feet, or its length in metres in metric plans.
float Limit(float feet, float metres)
{
    return Metric() ? metres : feet;
}

void Refuse(HWND dialog, int32_t message)
{
    // The flag covers exactly the time the message box is up, because MessageBoxA returns only
    // after the user has closed it.
    gMessageShown = true;
    MessageBoxA(dialog, PlanString(message), PlanString(IDS_TITLE), MB_OK | MB_ICONINFORMATION);
    gMessageShown = false;
}

void NumberShow(HWND dialog, int32_t id, float value)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    SetDlgItemTextA(dialog, id, text);
}

void Opened(HWND dialog)
{
    CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
    // The focus set here stays because DialogProc answers WM_INITDIALOG with FALSE.
    SetFocus(GetDlgItem(dialog, IDOK));
}

// Height h and width w keep the opening's middle point on its wall.
void OpeningStore(const DialogData& d, float h, float w)
{
    FloorPlanWall* wall = d.wall;
    FloorPlanOpening* o = d.opening;
    // Measuring and placing first brings the opening exactly onto the wall's line, so the middle
    // taken next lies on it too. Both calls need the wall's length, cosine and sine to be up to
    // date.
    FloorPlanOpeningMeasure(wall, o);
    FloorPlanOpeningPlace(wall, o, PLACE_FROM_START);
    const float mx = (o->line.x0 + o->line.x1) / 2, my = (o->line.y0 + o->line.y1) / 2;
    o->height = h;
    // The top edge of a window stays at 6 feet 8 inches, so its height decides the sill: a height
    // of 4 gives 6.67 - 4 = 2.67 feet. Doors keep the sill height they have.
    if (o->kind != OPENING_DOOR)
        o->sillHeight = Limit(20.0f / 3.0f, 2.032f) - h;
    const float c = wall->line.cos, s = wall->line.sin;
    // Half the new width goes to either side of the middle. On a wall along x, an opening from 2
    // to 5 has its middle at 3.5, and a width of 5 makes it run from 1 to 6.
    o->line.x0 = mx - c * w / 2;
    o->line.y0 = my - s * w / 2;
    o->line.x1 = mx + c * w / 2;
    o->line.y1 = my + s * w / 2;
    // The offsets and the width still describe the old size, and measuring again renews them from
    // the new points.
    FloorPlanOpeningMeasure(wall, o);
    FloorPlanOpeningPlace(wall, o, PLACE_FROM_START);
}

// The first failing check's string, or 0.
int32_t OpeningCheck(const DialogData& d, float h, float w)
{
    const float wallLength = d.wall->line.length;
    if (d.opening->kind == OPENING_DOOR) {
        // The checks are written as negated comparisons so that a value that is not a number, for
        // which every comparison is false, is refused as well. Text that cannot be read arrives as
        // 0 and fails the lower limit.
        if (!(h < gRun.level->ceilingHeight)) return IDS_DOOR_TALL;
        if (!(h >= Limit(4.0f, 1.2192f))) return IDS_DOOR_SHORT;
        if (!(w < wallLength)) return IDS_DOOR_WIDE;
        if (!(w >= Limit(1.5f, 0.4572f))) return IDS_DOOR_NARROW;
        return 0;
    }
    // The strict limit is the same 6 feet 8 inches from which OpeningStore subtracts the height,
    // so the sill stays above 0.
    if (!(h < Limit(20.0f / 3.0f, 2.032f))) return IDS_WINDOW_TALL;
    if (!(h >= Limit(0.5f, 0.1524f))) return IDS_WINDOW_SHORT;
    if (!(w < wallLength)) return IDS_WINDOW_WIDE;
    if (!(w >= Limit(0.5f, 0.1524f))) return IDS_WINDOW_NARROW;
    return 0;
}

void OpeningOpen(HWND dialog, const DialogData& d)
{
    NumberShow(dialog, d.heightId, d.opening->height);
    NumberShow(dialog, d.widthId, d.opening->width);
    SetDlgItemTextA(dialog, IDC_HEIGHT_UNIT, UnitWord(gRun.state->units));
    SetDlgItemTextA(dialog, IDC_WIDTH_UNIT, UnitWord(gRun.state->units));
    Opened(dialog);
}

void OpeningOk(HWND dialog, const DialogData& d)
{
    const float h = PlanNumberRead(dialog, d.heightId), w = PlanNumberRead(dialog, d.widthId);
    if (int32_t refused = OpeningCheck(d, h, w)) {
        Refuse(dialog, refused);
        return;
    }
    OpeningStore(d, h, w);
    End(dialog, IDOK);
}

// The wall dialog's material row: the wall's own material, else the kept row.
int32_t WallRow(const FloorPlanWall& wall)
{
    // Ends at the closing row without comparing it. A wall whose material is not in the table gets
    // the row picked last.
    for (int32_t i = 0; kWallMaterials[i].text[0]; ++i) {
        const uint32_t* id = kWallMaterials[i].id;
        if (wall.material.w[0] == id[0] && wall.material.w[1] == id[1] && wall.material.w[2] == id[2])
            return i;
    }
    return gWallDialogMaterial;
}

void WallOpen(HWND dialog, const DialogData& d)
{
    NumberShow(dialog, IDC_WALL_WIDTH, d.wall->thickness);
    SetDlgItemTextA(dialog, IDC_WALL_WIDTH_UNIT, UnitWord(gRun.state->units));
    for (int32_t i = 0; kWallMaterials[i].text[0]; ++i)
        SendDlgItemMessageA(dialog, IDC_WALL_MATERIALS, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(kWallMaterials[i].text));
    SendDlgItemMessageA(dialog, IDC_WALL_MATERIALS, CB_SETCURSEL, WallRow(*d.wall), 0);
    Opened(dialog);
}

void WallOk(HWND dialog, const DialogData& d)
{
    const float t = PlanNumberRead(dialog, IDC_WALL_WIDTH);
    if (!(t <= Limit(1.0f, 0.3048f))) {
        Refuse(dialog, IDS_WALL_THICK);
        return;
    }
    if (!(t >= Limit(1.0f / 12.0f, 0.0254f))) {
        Refuse(dialog, IDS_WALL_THIN);
        return;
    }
    int32_t row = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_WALL_MATERIALS, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected, and that becomes row 0. The 4 is the number
    // of rows in kWallMaterials that can be chosen.
    row = row >= 0 && row < 4 ? row : 0;
    const uint32_t* id = kWallMaterials[row].id;
    d.wall->thickness = t;
    d.wall->material = SummaryID{{id[0], id[1], id[2]}};
    // Placing works from the offsets and widths that measuring stores, so the two calls must stay
    // in this order.
    FloorPlanWallMeasureOpenings(d.wall);
    FloorPlanWallPlaceOpenings(d.wall, PLACE_FROM_START);
    End(dialog, IDOK);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer. Messages can arrive before that, so only
    // the branches for commands of this dialog's controls use it.
    DialogData* d = reinterpret_cast<DialogData*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        gEnding = false;
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        d = reinterpret_cast<DialogData*>(lParam);
        if (d->opening)
            OpeningOpen(dialog, *d);
        else
            WallOpen(dialog, *d);
        return FALSE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && !gMessageShown && !gEnding)
            End(dialog, IDCANCEL);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (d->opening)
                OpeningOk(dialog, *d);
            else
                WallOk(dialog, *d);
            return TRUE;
        case IDCANCEL:
            End(dialog, IDCANCEL);
            return TRUE;
        case IDC_WALL_MATERIALS:
            if (!d->opening && HIWORD(wParam) == CBN_SELCHANGE) {
                int32_t row = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_WALL_MATERIALS, CB_GETCURSEL, 0, 0));
                // Remembers the pick at once, without waiting for OK; the wall itself changes only
                // in WallOk.
                if (row >= 0 && row < 4)
                    gWallDialogMaterial = row;
            }
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR Run(int32_t id, DialogData data)
{
    // The dialogs read the units and the ceiling height from the current run, so they cannot open
    // outside one.
    if (!data.wall || !gRun.state || !gRun.level)
        return IDCANCEL;
    // The pointer to the local data is good for the dialog's whole life, because DialogBoxParamA
    // returns only after the dialog has ended. A dialog that cannot be made gives -1, which is
    // neither IDOK nor IDCANCEL.
    return DialogBoxParamA(PlanInstance(), MAKEINTRESOURCEA(id), nullptr, DialogProc, reinterpret_cast<LPARAM>(&data));
}

} // namespace

INT_PTR FloorPlanWindowDialog(FloorPlanWall* wall, FloorPlanOpening* opening)
{
    return opening ? Run(IDD_WINDOW, DialogData{wall, opening, IDC_WINDOW_HEIGHT, IDC_WINDOW_WIDTH}) : IDCANCEL;
}

INT_PTR FloorPlanDoorDialog(FloorPlanWall* wall, FloorPlanOpening* opening)
{
    return opening ? Run(IDD_DOOR, DialogData{wall, opening, IDC_DOOR_HEIGHT, IDC_DOOR_WIDTH}) : IDCANCEL;
}

INT_PTR FloorPlanWallDialog(FloorPlanWall* wall)
{
    return Run(IDD_WALL, DialogData{wall, nullptr, 0, 0});
}
