// The wizard's run: the row of modal pages, every page's controls and rules, and the choices
// kept from one run to the next. The editor page lives in editorpage.cpp.
#include <stdio.h>
#include <stdlib.h>
#include "floorplan.h"
#include "planwiz.h"
#include "thismodule.h"
#include "../resources/planwiz/ids.h"

using namespace planwiz;

// Leads the user through a row of modal dialogs that collect the data of a plan and then build it.
// WizardRun creates the state and its level, shows one page after another and moves forwards or
// back by the button identifier with which a page ended. PageProc serves the pages other than the
// editor and hands opening and commands to the functions of the page whose number it got at
// creation. Two shared records carry the data: gRun holds the current plan and is cleared at both
// ends of a run, while gKept holds the user's choices and survives. The pages use gRun.state and
// gRun.level without checking them, so they may open only inside WizardRun.
WizardRunData gRun;
WizardKept gKept = {1, 0, 0, 0, 0, 0, 0, IDC_DETAIL_NORMAL, false};

namespace {

// The result of the run's build, once page 109 built.
ResultCode gBuildResult = RC_OK;
// Cleared when a run starts, so a result left from an earlier run is not taken for this one.
bool gBuilt = false;

// Pages in the order Next leads through them.
const int32_t kPages[] = {IDD_WELCOME, IDD_TYPE,   IDD_UNITS,  IDD_SIZE,  IDD_SHAPE,    IDD_HEIGHTS,
                          IDD_MATERIALS, IDD_EDITOR, IDD_DETAIL, IDD_READY, IDD_COMPLETED};
// Follows the array, so a page added there is counted without a further change.
constexpr int32_t kPageCount = sizeof kPages / sizeof kPages[0];

// The position in this array is the variant's number in the shape row and the value kept in
// gKept.variant.
const int32_t kVariantButtons[4] = {IDC_VARIANT1, IDC_VARIANT2, IDC_VARIANT3, IDC_VARIANT4};

void ComboFill(HWND dialog, int32_t id, const char* const* texts, int32_t count)
{
    HWND box = GetDlgItem(dialog, id);
    // Clearing first lets the same box be filled again, as the grid box is whenever the units
    // change. The selection is lost with it, and the caller must set it again.
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    // Stops at count or at the first empty text, whichever comes first. The callers take the row
    // number in the box for the row in the table, so a box must not sort its texts.
    for (int32_t i = 0; i < count && texts[i][0]; ++i)
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

int32_t ComboSelection(HWND dialog, int32_t id)
{
    // Gives -1 when nothing is selected, so a caller must check the range before using the result
    // as a table row.
    return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// Copies one text column of a table, picked by a member pointer, into a plain array. N is deduced
// and includes the closing row, at which ComboFill stops.
template <typename Row, size_t N>
void ComboFillRows(HWND dialog, int32_t id, const Row (&rows)[N], const char* Row::*text)
{
    const char* texts[N];
    for (size_t i = 0; i < N; ++i)
        texts[i] = rows[i].*text;
    ComboFill(dialog, id, texts, static_cast<int32_t>(N));
}

void TextSet(HWND dialog, int32_t id, const char* format, double value)
{
    char text[64];
    // The format must hold exactly one conversion for a double. Text longer than the buffer is
    // cut, not written past it.
    snprintf(text, sizeof text, format, value);
    SetDlgItemTextA(dialog, id, text);
}

// ---- Page 102: type and name ------------------------------------------------------------------

void TypeOpen(HWND dialog)
{
    gRun.state->planType = gKept.planType;
    // Clears the buttons with identifiers from the first to the last and checks the third, so the
    // two type buttons must have neighbouring numbers.
    CheckRadioButton(dialog, IDC_HOME, IDC_OFFICE, gKept.planType == 1 ? IDC_HOME : IDC_OFFICE);
    // One less than the array, which leaves room for the closing zero when GetDlgItemTextA copies
    // the name.
    SendDlgItemMessageA(dialog, IDC_PLAN_NAME, EM_LIMITTEXT, sizeof gRun.name - 1, 0);
    SetDlgItemTextA(dialog, IDC_PLAN_NAME, "");
}

// Stores the chosen type; false when no button is chosen.
bool TypeStore(HWND dialog)
{
    const bool home = IsDlgButtonChecked(dialog, IDC_HOME) == BST_CHECKED;
    const bool office = IsDlgButtonChecked(dialog, IDC_OFFICE) == BST_CHECKED;
    if (!home && !office)
        return false;
    // The choice goes to the plan and to the kept record at once, so the next run opens with it.
    gRun.state->planType = gKept.planType = home ? 1 : 2;
    return true;
}

void TypeCommand(HWND dialog, int32_t id)
{
    if (id == IDC_NEXT) {
        if (!TypeStore(dialog))
            return;
        // The default ceiling depends on the type, 8 feet for type 1 and 9 for type 2, so leaving
        // this page sets the heights anew. Values typed on the heights page earlier in the run are
        // lost.
        FloorPlanLevelDefaults(gRun.level, gRun.state->planType, gRun.state->units);
        GetDlgItemTextA(dialog, IDC_PLAN_NAME, gRun.name, sizeof gRun.name);
        EndDialog(dialog, IDC_NEXT);
    } else if (id == IDC_PREV) {
        // The result is ignored on purpose of the page's rule: going back needs no choice, and
        // then the type stays as it was.
        TypeStore(dialog);
        FloorPlanLevelDefaults(gRun.level, gRun.state->planType, gRun.state->units);
        EndDialog(dialog, IDC_PREV);
    }
}

// ---- Page 105: units and grid -----------------------------------------------------------------

void GridFill(HWND dialog, int32_t position)
{
    // Only the wording depends on the units. The rows mean the same divisions in both columns, so
    // the position passed in stays right for the new texts.
    ComboFillRows(dialog, IDC_GRID, kGrids, gRun.state->units == 2 ? &GridRow::metric : &GridRow::feet);
    SendDlgItemMessageA(dialog, IDC_GRID, CB_SETCURSEL, position, 0);
}

void UnitsOpen(HWND dialog)
{
    ComboFillRows(dialog, IDC_UNITS, kUnits, &UnitRow::text);
    const int32_t units = gRun.state->units;
    SendDlgItemMessageA(dialog, IDC_UNITS, CB_SETCURSEL, units == 1 ? 1 : units == 2 ? 2 : 0, 0);
    int32_t position = 0;
    // Looks the row up by its divisions, since the state keeps that number and not the row. An
    // unknown number leaves the position at the first row.
    for (int32_t i = 0; kGrids[i].metric[0]; ++i)
        if (kGrids[i].divisions == gRun.state->gridDivisions) {
            position = i;
            break;
        }
    GridFill(dialog, position);
}

void UnitsCommand(HWND dialog, int32_t id, int32_t code)
{
    if (id == IDC_GRID && code == CBN_SELCHANGE) {
        int32_t row = ComboSelection(dialog, IDC_GRID);
        if (row >= 0 && row < 3)
            gRun.state->gridDivisions = kGrids[row].divisions;
    } else if (id == IDC_UNITS && code == CBN_SELCHANGE) {
        int32_t row = ComboSelection(dialog, IDC_UNITS);
        // The grid row must be read before GridFill, which empties the box.
        int32_t position = ComboSelection(dialog, IDC_GRID);
        if (row < 0 || row > 2)
            return;
        position = position >= 0 && position < 3 ? position : 0;
        gRun.state->units = kUnits[row].value;
        GridFill(dialog, position);
        // Stored again because the position may just have fallen back to 0. Normally nothing
        // changes: with Three Inches selected, a change to metres shows 25 Centimeters and keeps 4
        // divisions.
        gRun.state->gridDivisions = kGrids[position].divisions;
    } else if (id == IDC_NEXT || id == IDC_PREV) {
        // Turns the heights into defaults of the chosen units; 8 feet of ceiling, for example,
        // become 2.4384 metres. This happens in both directions, whether or not the units changed.
        FloorPlanLevelDefaults(gRun.level, gRun.state->planType, gRun.state->units);
        EndDialog(dialog, id);
    }
}

// ---- Page 103: general size -------------------------------------------------------------------

void SizeShow(HWND dialog)
{
    // The kept size is used as a table row without a check. SizeCommand guarantees the range by
    // storing only rows 0 to 5.
    const SizeRow& row = kSizes[gKept.size];
    const float* wd = gRun.state->units == 2 ? row.metres : row.feet;
    TextSet(dialog, IDC_SIZE_WIDTH, "%.1f", wd[0]);
    TextSet(dialog, IDC_SIZE_DEPTH, "%.1f", wd[1]);
}

void SizeOpen(HWND dialog)
{
    SetDlgItemTextA(dialog, IDC_SIZE_UNIT, UnitWord(gRun.state->units));
    ComboFillRows(dialog, IDC_SIZES, kSizes, &SizeRow::text);
    SendDlgItemMessageA(dialog, IDC_SIZES, CB_SETCURSEL, gKept.size, 0);
    SizeShow(dialog);
}

void SizeCommand(HWND dialog, int32_t id, int32_t code)
{
    if (id == IDC_SIZES && code == CBN_SELCHANGE) {
        int32_t row = ComboSelection(dialog, IDC_SIZES);
        // Six sizes can be chosen; the limit keeps the closing row of kSizes out and must grow
        // with the table.
        if (row >= 0 && row < 6) {
            gKept.size = row;
            SizeShow(dialog);
        }
    } else if (id == IDC_NEXT || id == IDC_PREV) {
        EndDialog(dialog, id);
    }
}

// ---- Page 104: shape --------------------------------------------------------------------------

void VariantClicked(int32_t position)
{
    gKept.variant = position;
    // Cleared even when the variant clicked is the one already chosen.
    gKept.laidOut = false;
}

// Fits the four buttons to the kept shape: the first n get their icons and the others are hidden.
// It needs a shape with at least one variant, because a count of 0 would make the chosen position
// -1.
void VariantsSetUp(HWND dialog)
{
    const ShapeRow& shape = kShapes[gKept.shape];
    const int32_t n = shape.variants;
    for (int32_t i = 0; i < 4; ++i) {
        HWND button = GetDlgItem(dialog, kVariantButtons[i]);
        if (i < n) {
            // LoadIconA returns a shared icon, so nothing here has to destroy it.
            HICON icon = LoadIconA(PlanInstance(), MAKEINTRESOURCEA(shape.variant[i].icon));
            SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
            ShowWindow(button, SW_SHOW);
        } else {
            // A hidden button also loses its pressed state, its check mark and its icon, so
            // nothing of the earlier shape shows when it comes back.
            SendMessageA(button, BM_SETSTATE, FALSE, 0);
            SendMessageA(button, BM_SETCHECK, BST_UNCHECKED, 0);
            SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, 0);
            ShowWindow(button, SW_HIDE);
        }
    }
    // Keeps the variant's position where the new shape has it and takes the last one otherwise.
    // Variant 3 of an L becomes 1 for Offset, which has two, and 0 for Triangular, which has one.
    const int32_t chosen = gKept.variant < n - 1 ? gKept.variant : n - 1;
    for (int32_t i = 0; i < 4; ++i)
        SendDlgItemMessageA(dialog, kVariantButtons[i], BM_SETCHECK, i == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
    // BM_SETCHECK sends no click to the dialog, so the position is stored by a direct call.
    VariantClicked(chosen);
}

void ShapeOpen(HWND dialog)
{
    // Ten shapes and the closing row, at which ComboFill stops. A new shape needs a larger number
    // here and in the check in ShapeCommand.
    const char* texts[11];
    for (int32_t i = 0; i < 11; ++i)
        texts[i] = kShapes[i].text;
    ComboFill(dialog, IDC_SHAPES, texts, 11);
    SendDlgItemMessageA(dialog, IDC_SHAPES, CB_SETCURSEL, gKept.shape, 0);
    VariantsSetUp(dialog);
    // Merely opening the page clears the mark, even if the user then leaves it without a change.
    gKept.laidOut = false;
}

void ShapeCommand(HWND dialog, int32_t id, int32_t code)
{
    for (int32_t i = 0; i < 4; ++i)
        if (id == kVariantButtons[i] && code == BN_CLICKED) {
            VariantClicked(i);
            return;
        }
    if (id == IDC_SHAPES && code == CBN_SELCHANGE) {
        int32_t row = ComboSelection(dialog, IDC_SHAPES);
        // Row 10 is the closing row without variants, which VariantsSetUp cannot take.
        if (row >= 0 && row < 10) {
            gKept.shape = row;
            VariantsSetUp(dialog);
            gKept.laidOut = false;
        }
    } else if (id == IDC_NEXT || id == IDC_PREV) {
        EndDialog(dialog, id);
    }
}

// ---- Page 107: heights ------------------------------------------------------------------------

struct HeightCheck {
    // Names the member to test, so one loop can check all four values of the level.
    float FloorPlanLevel::*field;
    bool atLeast;                   // the value must be >= the limit, else <=
    float feet;
    float metres;
    int32_t message;
};

// Tested from top to bottom, and only the first failure is reported, so the order decides which
// message appears. The metric limits are the feet converted, as in -10 * 0.3048 = -3.048. A field
// needs two rows, one for either end of its range.
const HeightCheck kHeightChecks[] = {
    {&FloorPlanLevel::elevation, true, -10.0f, -3.048f, IDS_ELEVATION_LOW},
    {&FloorPlanLevel::elevation, false, 40.0f, 12.192f, IDS_ELEVATION_HIGH},
    {&FloorPlanLevel::ceilingHeight, true, 2.0f, 0.6096f, IDS_CEILING_LOW},
    {&FloorPlanLevel::ceilingHeight, false, 20.0f, 6.096f, IDS_CEILING_HIGH},
    {&FloorPlanLevel::floorThickness, true, 0.25f, 0.0762f, IDS_FLOOR_THIN},
    {&FloorPlanLevel::floorThickness, false, 3.0f, 0.9144f, IDS_FLOOR_THICK},
    {&FloorPlanLevel::wallThickness, true, 1.0f / 12.0f, 0.0254f, IDS_WALL_THIN},
    {&FloorPlanLevel::wallThickness, false, 1.0f, 0.3048f, IDS_WALL_THICK},
};

void HeightsShow(HWND dialog)
{
    // The boxes show two decimals, and HeightsRead takes the numbers back from them. A default of
    // 2.4384 metres is shown as 2.44 and is stored as 2.44 when the page is left.
    TextSet(dialog, IDC_ELEVATION, "%.2f", gRun.level->elevation);
    TextSet(dialog, IDC_CEILING, "%.2f", gRun.level->ceilingHeight);
    TextSet(dialog, IDC_FLOOR_THICKNESS, "%.2f", gRun.level->floorThickness);
    TextSet(dialog, IDC_WALL_THICKNESS, "%.2f", gRun.level->wallThickness);
}

void HeightsOpen(HWND dialog)
{
    for (int32_t id : {IDC_ELEVATION_UNIT, IDC_CEILING_UNIT, IDC_FLOOR_UNIT, IDC_WALL_UNIT})
        SetDlgItemTextA(dialog, id, UnitWord(gRun.state->units));
    HeightsShow(dialog);
}

void HeightsRead(HWND dialog)
{
    // Writes straight into the level, before any check.
    gRun.level->elevation = PlanNumberRead(dialog, IDC_ELEVATION);
    gRun.level->ceilingHeight = PlanNumberRead(dialog, IDC_CEILING);
    gRun.level->floorThickness = PlanNumberRead(dialog, IDC_FLOOR_THICKNESS);
    gRun.level->wallThickness = PlanNumberRead(dialog, IDC_WALL_THICKNESS);
}

void HeightsCommand(HWND dialog, int32_t id)
{
    if (id == IDC_RESET) {
        FloorPlanLevelDefaults(gRun.level, gRun.state->planType, gRun.state->units);
        HeightsShow(dialog);
    } else if (id == IDC_PREV) {
        // Values go back unchecked here so that the user finds them again. They cannot go on
        // unchecked, because the way forward leads through this page and its Next.
        HeightsRead(dialog);
        EndDialog(dialog, IDC_PREV);
    } else if (id == IDC_NEXT) {
        HeightsRead(dialog);
        const bool metres = gRun.state->units == 2;
        for (const HeightCheck& c : kHeightChecks) {
            const float value = gRun.level->*c.field, limit = metres ? c.metres : c.feet;
            // The negated form also refuses a value that is not a number, for which both
            // comparisons are false. A value equal to the limit passes: a ceiling of exactly 20
            // feet is accepted.
            if (c.atLeast ? !(value >= limit) : !(value <= limit)) {
                MessageBoxA(dialog, PlanString(c.message), PlanString(IDS_TITLE), MB_OK | MB_ICONINFORMATION);
                // The page stays open with the typed text, and the level holds the refused values
                // until they are read again.
                return;
            }
        }
        EndDialog(dialog, IDC_NEXT);
    }
}

// ---- Page 130: materials ----------------------------------------------------------------------

void MaterialsOpen(HWND dialog)
{
    ComboFillRows(dialog, IDC_FLOOR_MATERIAL, kFloorMaterials, &MaterialRow::text);
    ComboFillRows(dialog, IDC_CEILING_MATERIAL, kCeilingMaterials, &MaterialRow::text);
    ComboFillRows(dialog, IDC_WALL_MATERIAL, kWallMaterials, &MaterialRow::text);
    // The kept rows are set without a check; MaterialsCommand stores only rows that exist.
    SendDlgItemMessageA(dialog, IDC_FLOOR_MATERIAL, CB_SETCURSEL, gKept.floorMaterial, 0);
    SendDlgItemMessageA(dialog, IDC_CEILING_MATERIAL, CB_SETCURSEL, gKept.ceilingMaterial, 0);
    SendDlgItemMessageA(dialog, IDC_WALL_MATERIAL, CB_SETCURSEL, gKept.wallMaterial, 0);
}

SummaryID MaterialID(const MaterialRow& row)
{
    return SummaryID{{row.id[0], row.id[1], row.id[2]}};
}

void MaterialsCommand(HWND dialog, int32_t id, int32_t code)
{
    // A button's click carries code 0 and CBN_SELCHANGE is 1, so Next and Prev do not end up in
    // this branch. All three boxes are read again, whichever of them changed.
    if (code == CBN_SELCHANGE) {
        int32_t floor = ComboSelection(dialog, IDC_FLOOR_MATERIAL);
        int32_t ceiling = ComboSelection(dialog, IDC_CEILING_MATERIAL);
        int32_t wall = ComboSelection(dialog, IDC_WALL_MATERIAL);
        // The limits are the numbers of rows that can be chosen: five for floors and four each for
        // ceilings and walls. No selection becomes row 0.
        gKept.floorMaterial = floor >= 0 && floor < 5 ? floor : 0;
        gKept.ceilingMaterial = ceiling >= 0 && ceiling < 4 ? ceiling : 0;
        gKept.wallMaterial = wall >= 0 && wall < 4 ? wall : 0;
    } else if (id == IDC_NEXT) {
        // The identifiers reach the level only with Next. Going back leaves the level alone, while
        // the rows stay in gKept.
        gRun.level->wallMaterial = MaterialID(kWallMaterials[gKept.wallMaterial]);
        gRun.level->floorMaterial = MaterialID(kFloorMaterials[gKept.floorMaterial]);
        gRun.level->ceilingMaterial = MaterialID(kCeilingMaterials[gKept.ceilingMaterial]);
        EndDialog(dialog, IDC_NEXT);
    } else if (id == IDC_PREV) {
        EndDialog(dialog, IDC_PREV);
    }
}

// ---- Pages 138, 109, 110 and 101 ---------------------------------------------------------------

void DetailCommand(HWND dialog, int32_t id)
{
    if (id == IDC_NEXT) {
        // Normal is the answer when neither of the other two is checked. The kept value is the
        // identifier of the button itself, which PageOpen passes to CheckRadioButton.
        gKept.detail = IsDlgButtonChecked(dialog, IDC_DETAIL_LOW) == BST_CHECKED    ? IDC_DETAIL_LOW
                       : IsDlgButtonChecked(dialog, IDC_DETAIL_HIGH) == BST_CHECKED ? IDC_DETAIL_HIGH
                                                                                    : IDC_DETAIL_NORMAL;
        EndDialog(dialog, IDC_NEXT);
    } else if (id == IDC_PREV) {
        EndDialog(dialog, IDC_PREV);
    }
}

void ReadyCommand(HWND dialog, int32_t id)
{
    if (id == IDC_NEXT) {
        // The build runs while this page is still open. Its code goes into a variable because the
        // dialog's result only tells which button ended it.
        gBuildResult = FloorPlanBuild();
        gBuilt = true;
        // The page ends after a failed build too; WizardRun then looks at the code and stops
        // before the completed page.
        EndDialog(dialog, IDC_NEXT);
    } else if (id == IDC_PREV) {
        EndDialog(dialog, IDC_PREV);
    }
}

void PageOpen(HWND dialog, int32_t page)
{
    switch (page) {
    // The first page has nothing before it, so its Prev button is turned off.
    case IDD_WELCOME: EnableWindow(GetDlgItem(dialog, IDC_PREV), FALSE); break;
    case IDD_TYPE: TypeOpen(dialog); break;
    case IDD_UNITS: UnitsOpen(dialog); break;
    case IDD_SIZE: SizeOpen(dialog); break;
    case IDD_SHAPE: ShapeOpen(dialog); break;
    case IDD_HEIGHTS: HeightsOpen(dialog); break;
    case IDD_MATERIALS: MaterialsOpen(dialog); break;
    case IDD_DETAIL: CheckRadioButton(dialog, IDC_DETAIL_LOW, IDC_DETAIL_HIGH, gKept.detail); break;
    case IDD_COMPLETED:
        // Once the plan is built there is no way back, so only the Continue button remains.
        EnableWindow(GetDlgItem(dialog, IDC_PREV), FALSE);
        ShowWindow(GetDlgItem(dialog, IDC_PREV), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
        break;
    default: break;
    }
}

void PageCommand(HWND dialog, int32_t page, int32_t id, int32_t code)
{
    switch (page) {
    case IDD_TYPE: TypeCommand(dialog, id); break;
    case IDD_UNITS: UnitsCommand(dialog, id, code); break;
    case IDD_SIZE: SizeCommand(dialog, id, code); break;
    case IDD_SHAPE: ShapeCommand(dialog, id, code); break;
    case IDD_HEIGHTS: HeightsCommand(dialog, id); break;
    case IDD_MATERIALS: MaterialsCommand(dialog, id, code); break;
    case IDD_DETAIL: DetailCommand(dialog, id); break;
    case IDD_READY: ReadyCommand(dialog, id); break;
    case IDD_COMPLETED:
        if (id == IDC_CONTINUE)
            EndDialog(dialog, IDC_CONTINUE);
        break;
    default:
        // Pages without data of their own, such as the welcome page, only pass the button on.
        if (id == IDC_NEXT || id == IDC_PREV)
            EndDialog(dialog, id);
        break;
    }
}

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Is 0 until WM_INITDIALOG has stored the number; a command that arrives earlier falls to the
    // default branch of PageCommand.
    const int32_t page = static_cast<int32_t>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the page is filled, because setting texts can send notifications, and
        // those should find their page.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        PageOpen(dialog, static_cast<int32_t>(lParam));
        return FloorPlanPageOpened(dialog, lParam == IDD_COMPLETED ? IDC_CONTINUE : IDC_NEXT);
    case WM_COMMAND:
        // The Esc key and the close box arrive as IDCANCEL too, so they ask the same question as
        // the button.
        if (LOWORD(wParam) == IDCANCEL)
            FloorPlanPageCancel(dialog);
        else
            PageCommand(dialog, page, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

HINSTANCE PlanInstance(void)
{
    return ThisModule();
}

const char* PlanString(int32_t id)
{
    // Several texts live at once (a message and its title).
    static char texts[4][256];
    static int32_t next = 0;
    // Four buffers take turns, so a returned text stays good for three more calls and is
    // overwritten by the fourth. A caller that needs it longer must copy it.
    char* text = texts[next++ % 4];
    // A string that cannot be loaded gives an empty text and never null, so the result can go
    // straight to MessageBoxA.
    if (LoadStringA(PlanInstance(), static_cast<UINT>(id), text, sizeof texts[0]) <= 0)
        text[0] = '\0';
    return text;
}

float PlanNumberRead(HWND dialog, int32_t id)
{
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // Reads the number at the front and ignores what follows: "8 ft" gives 8. Empty or unreadable
    // text gives 0, so the callers' lower limits have to catch it.
    return static_cast<float>(atof(text));
}

BOOL FloorPlanPageOpened(HWND dialog, int32_t focus)
{
    CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
    SetFocus(GetDlgItem(dialog, focus));
    // FALSE tells Windows to leave the focus where it was just set. The dialog procedure must
    // return this value from WM_INITDIALOG.
    return FALSE;
}

void FloorPlanPageCancel(HWND dialog)
{
    // With any answer but Yes the page simply stays open with its contents.
    if (MessageBoxA(dialog, PlanString(IDS_EXIT_QUESTION), PlanString(IDS_TITLE), MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(dialog, IDCANCEL);
}

extern "C" int32_t WizardRun(EViewRef* view)
{
    if (!view)
        return RC_FAIL;
    // Comes before the pages because the editor page needs the class. From here on every way out
    // passes the unregistering at the end.
    if (FloorPlanEditorClassRegister() != RC_OK)
        return RC_FAIL;
    const EViewRef ref = *view;         // the caller's record may be the run's own
    gRun = WizardRunData{};
    gRun.view = ref;
    gRun.state = FloorPlanStateNew();
    gRun.level = FloorPlanLevelNew();
    gBuilt = false;
    gBuildResult = RC_OK;
    ResultCode rc = RC_OK;
    // Without memory for the plan there is nothing to run.
    if (gRun.state && gRun.level && FloorPlanLevelAddToState(gRun.state, gRun.level) == RC_OK) {
        int32_t step = 0;
        for (;;) {
            const int32_t page = kPages[step];
            // Only the editor has a procedure of its own. The page number is both the dialog
            // resource and the creation parameter from which PageProc learns which page it is.
            INT_PTR result = DialogBoxParamA(PlanInstance(), MAKEINTRESOURCEA(page), ref.window,
                                             page == IDD_EDITOR ? EditorPageProc : PageProc, page);
            // The value DialogBoxParamA gives when it cannot create the dialog; the run ends with
            // RC_FAIL.
            if (result == -1) {
                rc = RC_FAIL;
                break;
            }
            // Cancelling is not an error, so rc stays RC_OK and the caller cannot tell it from a
            // finished run by the code.
            if (result == IDCANCEL || page == IDD_COMPLETED)
                break;
            // A build that made nothing shows no completed page; the caller reports its code.
            if (page == IDD_READY && result == IDC_NEXT && gBuilt && gBuildResult != RC_OK) {
                rc = gBuildResult;
                break;
            }
            // The bounds keep step inside kPages at both ends. A page ended by Prev is shown
            // afresh when the user returns, filled from gRun and gKept.
            if (result == IDC_NEXT && step + 1 < kPageCount)
                ++step;
            else if (result == IDC_PREV && step > 0)
                --step;
        }
    } else {
        // Only in this branch is the level freed by itself; once added, it is freed with the
        // state, and a second deletion would free it twice. A null level is accepted.
        FloorPlanLevelDel(gRun.level);      // the state does not hold it
    }
    FloorPlanStateDel(gRun.state);
    // Clears the pointers to the freed plan. The property dialogs test them and refuse to open
    // after the run.
    gRun = WizardRunData{};
    FloorPlanEditorClassUnregister();
    return rc;
}
