// The wizard's records and the functions its files share: the plan model, the build, the
// editor window and its dialogs, and the run that holds them together.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <initializer_list>
#include <string>
#include "baselib.h"
#include "kvdr.h"
#include "kvengine.h"
#include "plantables.h"

// ---- Plan model: plan units (feet, or metres for units 2), y downward -----------------------

struct FloorPlanLine {
    float x0, y0;
    float x1, y1;
    float length;
    float cos, sin;
    float angle;                // degrees, (-180, 180]
    float reverseCos, reverseSin;
    float reverseAngle;
};

struct FloorPlanWall;

enum { OPENING_NEW = -1, OPENING_DOOR = 0, OPENING_WINDOW = 1 };

struct FloorPlanOpening {
    int32_t kind;
    FloorPlanLine line;         // only the end points are kept up to date
    float height;
    float sillHeight;
    float startOffset;
    float endOffset;
    float width;
    FloorPlanWall* wall;        // the owner, not owned
};

struct FloorPlanWall {
    float thickness;
    FloorPlanLine line;         // centre line; its ends are the wall's corners
    SummaryID material;
    LList* openings;            // FloorPlanOpening*, owned
};

struct FloorPlanLevel {
    float floorThickness;
    float ceilingHeight;        // floor to ceiling
    float elevation;
    float wallThickness;
    SummaryID wallMaterial;
    SummaryID floorMaterial;    // all zero: no floor slab
    SummaryID ceilingMaterial;  // all zero: no ceiling slab
    LList* walls;               // FloorPlanWall*, owned, in the order added
};

struct FloorPlanState {
    int32_t planType;           // 1 home, 2 office
    int32_t units;              // 0 Feet/Inches, 1 Feet/Decimal, 2 Meters
    int32_t gridDivisions;      // 1, 2 or 4
    LList* levels;              // FloorPlanLevel*, owned
};

FloorPlanState*   FloorPlanStateNew(void);
ResultCode        FloorPlanStateDel(FloorPlanState* state);
FloorPlanLevel*   FloorPlanLevelNew(void);
ResultCode        FloorPlanLevelDel(FloorPlanLevel* level);
ResultCode        FloorPlanLevelAddToState(FloorPlanState* state, FloorPlanLevel* level);
ResultCode        FloorPlanLevelWallsDel(FloorPlanLevel* level);
FloorPlanWall*    FloorPlanWallNew(void);
ResultCode        FloorPlanWallDel(FloorPlanWall* wall);
ResultCode        FloorPlanWallAddToLevel(FloorPlanLevel* level, FloorPlanWall* wall);
ResultCode        FloorPlanWallSubFromLevel(FloorPlanLevel* level, FloorPlanWall* wall);
FloorPlanOpening* FloorPlanOpeningNew(void);
ResultCode        FloorPlanOpeningDel(FloorPlanOpening* opening);
ResultCode        FloorPlanOpeningAddToWall(FloorPlanWall* wall, FloorPlanOpening* opening);
ResultCode        FloorPlanOpeningSubFromWall(FloorPlanWall* wall, FloorPlanOpening* opening);

ResultCode FloorPlanLineSet(FloorPlanLine* line, float x0, float y0, float x1, float y1);
ResultCode FloorPlanLineUpdate(FloorPlanLine* line);
ResultCode FloorPlanOpeningMeasure(FloorPlanWall* wall, FloorPlanOpening* opening);
enum { PLACE_FROM_START = 1, PLACE_FROM_END = 2 };
ResultCode FloorPlanOpeningPlace(FloorPlanWall* wall, FloorPlanOpening* opening, int32_t side);
ResultCode FloorPlanWallMeasureOpenings(FloorPlanWall* wall);
ResultCode FloorPlanWallPlaceOpenings(FloorPlanWall* wall, int32_t side);
ResultCode FloorPlanLevelDefaults(FloorPlanLevel* level, int32_t planType, int32_t units);

// The records of a list, in order.
template <typename T, typename F>
void FloorPlanEach(LList* list, F f)
{
    for (LListItem* i = list ? LListHead(list) : nullptr; i;) {
        LListItem* next = LListItemNext(i);     // f may take the item out
        f(static_cast<T*>(i->data));
        i = next;
    }
}

// ---- Building the plan into the design -------------------------------------------------------

enum { PIECE_FILL = 0, PIECE_WALL = 1, PIECE_WINDOW = 2, PIECE_DOOR = 3 };

struct FloorPlanPiece {
    int32_t kind;
    float length;
    FloorPlanWall* wall;            // kind 1
    FloorPlanOpening* opening;      // kinds 2 and 3
    float start[2];                 // kind 0
    SummaryID material;             // kind 0
};

// The wall's pieces in order (the table is sized to the wall).
ResultCode FloorPlanCutWall(FloorPlanWall* wall, FloorPlanPiece** pieces, int32_t* count);
// Makes one box part in the run's scene and appends its live instance to made; 0, or the
// code of the first step that failed.
ResultCode FloorPlanAddPart(const float turn[3], const float position[3], const float size[3],
                            const SummaryID* material, const char* name, RPartInst*** made, int32_t* count);
// Builds the run's plan into its scene: 0 when a part was made and the rebuild succeeded.
ResultCode FloorPlanBuild(void);

// ---- The run ---------------------------------------------------------------------------------

// What one run works on.
struct WizardRunData {
    EViewRef view;
    FloorPlanState* state;
    FloorPlanLevel* level;
    char name[64];                  // the plan's name, empty by default
};

// Choices kept from one run to the next.
struct WizardKept {
    int32_t planType;
    int32_t size;
    int32_t shape;
    int32_t variant;
    int32_t floorMaterial;
    int32_t ceilingMaterial;
    int32_t wallMaterial;
    int32_t detail;                 // radio button id: 1036 Low, 1037 Normal, 1038 High
    bool laidOut;
};

extern WizardRunData gRun;
extern WizardKept gKept;

// The library's own resources (the DLL, or the program that links its objects).
HINSTANCE PlanInstance(void);
// A string of the library's table ("" when it cannot load).
const char* PlanString(int32_t id);
// What every page does when it opens: centred over its owner, the focus on the button.
BOOL FloorPlanPageOpened(HWND dialog, int32_t focus);
// Cancel asks first; Yes ends the page with 2.
void FloorPlanPageCancel(HWND dialog);
// Typed text read as a number; text that is no number reads as 0.
float PlanNumberRead(HWND dialog, int32_t id);

// ---- The editor window -----------------------------------------------------------------------

extern const char kFloorPlanEditorClass[];
LRESULT CALLBACK FloorPlanEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode FloorPlanEditorClassRegister(void);
void FloorPlanEditorClassUnregister(void);
// Snapped pixel coordinate.
int32_t FloorPlanSnap(int32_t c, int32_t divisions);
// Pixels per plan unit for the units.
int32_t FloorPlanScale(int32_t units);
// Lays the shape's walls out over a width by depth box centred on the origin.
void FloorPlanLayOut(FloorPlanLevel* level, const planwiz::ShapeTemplate& shape, float width, float depth);

// What the last recording hit test found.
struct FloorPlanHit {
    FloorPlanWall* wall;
    FloorPlanLine* line;            // the wall's centre line or the opening's line
    FloorPlanOpening* opening;
    POINT a, b;                     // pixel ends of the line; a corner's pixel point in a
    float cornerX, cornerY;         // plan point of a hit corner or opening end
    int32_t end;                    // 1 start, 2 end of an opening
};

enum { SEL_NONE = 0, SEL_WALL = 1, SEL_CORNER = 2, SEL_WINDOW = 3, SEL_DOOR = 4 };

struct FloorPlanSelection {
    int32_t kind;
    FloorPlanWall* wall;
    FloorPlanLine* line;
    FloorPlanOpening* opening;
    float cornerX, cornerY;
};

enum { GRAB_NONE = 0, GRAB_CORNER, GRAB_WALL, GRAB_OPENING, GRAB_END };

// One end of a Wall tool gesture.
struct FloorPlanWallEnd {
    int32_t on;                     // 0 nothing, 1 a wall, 2 a corner
    FloorPlanWall* wall;
    FloorPlanLine* line;
    POINT corner;
};

// The editor window's state (one editor window at a time).
struct FloorPlanEditor {
    HWND window;
    int32_t scale;
    int32_t tool;
    POINT press, release, last;
    FloorPlanHit hit;
    FloorPlanSelection selection;
    bool feedback;
    int32_t grab;
    bool firstMove;
    FloorPlanWallEnd wallStart, wallEnd;
    HCURSOR notAllowed, arrow, corner, wall, openingEnd, opening;
    HCURSOR toolCursors[planwiz::kToolCount];
    HPEN dotted;
};

extern FloorPlanEditor gEditor;

// Private messages that the gestures post to the window.
enum {
    PWM_MOVEWALL = WM_USER + 3,
    PWM_ADDWALL = WM_USER + 4,
    PWM_ADDCORNER = WM_USER + 5,
    PWM_MOVECORNER = WM_USER + 7,
    PWM_ADDWINDOW = WM_USER + 8,
    PWM_MOVEWINDOW = WM_USER + 10,
    PWM_SIZEWINDOW = WM_USER + 11,
    PWM_ADDDOOR = WM_USER + 12,
    PWM_MOVEDOOR = WM_USER + 14,
    PWM_SIZEDOOR = WM_USER + 15,
};

// Hit tests at a logical pixel point; record fills gEditor.hit.
bool FloorPlanLineTest(POINT a, POINT b, POINT p);
POINT FloorPlanPixel(float x, float y);
bool FloorPlanCornerTest(POINT p, bool record);
bool FloorPlanWallTest(POINT p, bool record);
bool FloorPlanOpeningTest(POINT p, bool record);
bool FloorPlanOpeningEndTest(FloorPlanOpening* opening, POINT p, bool record);

// Gestures (mouse messages) and edit operations (the private messages).
void FloorPlanGesturePress(HWND window, POINT p);
void FloorPlanGestureMove(HWND window, POINT p, bool buttonDown);
void FloorPlanGestureRelease(HWND window, POINT p);
void FloorPlanEditMessage(HWND window, UINT message, WPARAM wParam);
void FloorPlanSelectionDelete(HWND window);
// Drawn selection, in not-XOR: a second drawing removes it.
void FloorPlanSelectionDraw(HDC dc);

// Readouts of a position or change in pixels, and of a length in plan units, for the units.
std::string FloorPlanReadout(POINT p, int32_t units);
std::string FloorPlanLengthReadout(float length, int32_t units);

// The editor page's dialog procedure.
INT_PTR CALLBACK EditorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The property dialogs of a double click: 1 when they stored the entries.
INT_PTR FloorPlanWindowDialog(FloorPlanWall* wall, FloorPlanOpening* opening);
INT_PTR FloorPlanDoorDialog(FloorPlanWall* wall, FloorPlanOpening* opening);
INT_PTR FloorPlanWallDialog(FloorPlanWall* wall);
// The kept material row of the wall dialog.
extern int32_t gWallDialogMaterial;
