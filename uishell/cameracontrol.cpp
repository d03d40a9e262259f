// Camera Control: a modeless dialog whose compass arrows move the active view's camera while
// held, whose dial knob turns it, and whose Top, Side and Front buttons choose what the dial
// turns. Each view keeps its own dial state; the dialog loads it when the view becomes active
// and writes it back after every turn.
#include "shell.h"

#include <math.h>

namespace {

const float kPi = 3.14159265358979f;

// Loops count upwards from IDI_TOP, IDC_TOP and IDC_ARROW_FIRST, so the three icons, the three
// mode buttons and the eight arrow controls need consecutive numbers.
enum {
    IDD_CAMERA = 108,
    IDB_COMPASS = 109,
    IDB_COMPASS_MASK = 118,
    IDB_ARROWS = 146,
    IDB_ARROWS_MASK = 176,
    IDB_DIAGONALS = 147,
    IDB_DIAGONALS_MASK = 148,
    IDI_TOP = 121,
    IDC_KNOB_DRAGGING = 127,
    IDC_KNOB_PRESSED = 128,
    IDC_TOP = 1036,
    IDC_SIDE = 1037,
    IDC_FRONT = 1038,
    IDC_COMPASS = 1039,
    IDC_KNOB = 1042,
    IDC_SYMBOL = 1043,
    IDC_ARROW_FIRST = 1044
};

const int kCompassSize = 91;
const int kCompassCentre = 46;
const int kKnobRadius = 27;
const int kKnobSize = 12;
const int kSymbolSize = 32;
const int kSymbolCentre = 15;
const int kStraightSize = 20;
const int kDiagonalSize = 14;
const int kArrows = 8;
const UINT_PTR kRepeatTimer = 103;
const UINT kRepeatPeriod = 50;
const DWORD kHelpContext = 11100;

// By mode index (0 Top, 1 Side, 2 Front).
const uint32_t kModes[3] = {1, 2, 4};
const int kModeButtons[3] = {IDC_TOP, IDC_SIDE, IDC_FRONT};
// The dial angle at which a view's stored angle is zero. StateLoad adds it, StateSave takes it
// off, and a double click on the symbol returns to it.
const float kBases[3] = {kPi / 2, 0, kPi / 2};
const int kSymbols[3] = {174, 173, 172};

// The six bitmaps, in the order they are loaded.
enum { kCompass, kCompassMask, kStraights, kStraightsMask, kDiagonals, kDiagonalsMask, kBitmaps };
const int kBitmapIds[kBitmaps] = {IDB_COMPASS,   IDB_COMPASS_MASK, IDB_ARROWS,
                                  IDB_ARROWS_MASK, IDB_DIAGONALS,  IDB_DIAGONALS_MASK};

// What a held arrow does, fixed at the press for SCameraRepeatProc, whose arguments carry none of
// it. The movement stays with the view that was active at the press, even if another becomes
// active meanwhile.
struct Repeat {
    HWND view = nullptr;
    uint32_t mode = 0;
    float amount = 0;
    // Tick count at the press, from which the speed is worked out.
    DWORD pressed = 0;
};

// State of the single dialog; a null dialog member means it is closed. DialogInit resets the whole
// structure, so nothing carries over from an earlier opening.
struct CameraDialog {
    HWND dialog = nullptr;
    int mode = 0;                       // index into kModes
    // Radians, anticlockwise from the right, one per mode: pi / 2 puts the knob at the top.
    float angles[3] = {kPi / 2, 0, kPi / 2};
    // The angle the knob last settled on. DialTurn needs it beside angles to tell how far the
    // camera has to turn.
    float current = kPi / 2;
    RECT knob = {};                     // compass picture coordinates
    bool knobDrag = false;
    bool arrowPressed = false;
    // Has a meaning only while arrowPressed is set.
    int arrow = 0;
    Repeat repeat;
    POINT centre = {};                  // dialog client coordinates
    int origin = 0;                     // the compass picture's left and top
    int straight = 0;                   // A: centre to the straight arrows
    int diagonal = 0;                   // D: centre to the diagonal arrows
    EMetafile* symbols[3] = {};
    EMetafile* symbol = nullptr;        // the shown copy, turned to the dial
    HBITMAP bitmaps[kBitmaps] = {};
    HCURSOR dragging = nullptr;
    HCURSOR pressed = nullptr;
};
CameraDialog gCamera;

// Turns a mode bit into its index, 4 into 2 for instance. A value that is not exactly one of the
// three bits counts as Top.
int ModeIndex(uint32_t mode)
{
    for (int i = 0; i < 3; ++i)
        if (kModes[i] == mode)
            return i;
    return 0;
}

// Views of these file kinds get neither moves nor turns: SCameraMove and SCameraRotate return
// RC_FAIL for them.
bool RefusedKind(int32_t view)
{
    FileKind kind = ESFileTypeGet(view);
    return kind == 2 || kind == 8;
}

// The view's scroll bars and trackbar follow a parallel camera; the window paints it anew.
void ViewRefresh(HWND window, SView* view)
{
    if (ESViewIsParallel(view->view) == 1) {
        SViewScrollBarReset(window);
        SViewDistAdjustReset(window);
    }
    InvalidateRect(window, nullptr, FALSE);
}

// Null without a view client; callers test the result before they start the timer or turn a
// camera.
HWND ActiveView(void)
{
    if (!gShell.viewClient)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(gShell.viewClient, SWM_GETACTIVEVIEW, 0, 0));
}

// Arrows are numbered anticlockwise from the right in steps of 45 degrees, and SCameraCompassHit
// derives the angle from that order. Even ones are straight, with size s and their near edge a
// from the centre m; odd ones are diagonal, with size t and their near corner d away on both axes.
// With m (60, 60), a 49 and s 20, arrow 0 covers (109, 50) to (129, 70).
RECT ArrowRect(int index, POINT m, int a, int d, int s, int t)
{
    POINT p;
    int size = index % 2 ? t : s;
    switch (index) {
    case 0: p = {m.x + a, m.y - s / 2}; break;
    case 1: p = {m.x + d, m.y - d - t}; break;
    case 2: p = {m.x - s / 2, m.y - a - s}; break;
    case 3: p = {m.x - d - t, m.y - d - t}; break;
    case 4: p = {m.x - a - s, m.y - s / 2}; break;
    case 5: p = {m.x - d - t, m.y + d}; break;
    case 6: p = {m.x - s / 2, m.y + a}; break;
    default: p = {m.x + d, m.y + d}; break;
    }
    return {p.x, p.y, p.x + size, p.y + size};
}

ResultCode ArrowDraw(int index, bool pressed)
{
    // Straight and diagonal arrows have a strip each, four columns wide, with the pressed pictures
    // in the second row. Arrow 5 is column 2 of the diagonal strip, so pressed it starts at (28,
    // 14).
    int column = index / 2;
    RECT source;
    ResultCode result;
    HWND control = GetDlgItem(gCamera.dialog, IDC_ARROW_FIRST + index);
    if (index % 2 == 0) {
        int top = pressed ? kStraightSize : 0;
        source = {kStraightSize * column, top, kStraightSize * column + 19, top + 19};
        result = SCameraBitmapDraw(control, gCamera.bitmaps[kStraights], gCamera.bitmaps[kStraightsMask], &source);
    } else {
        int top = pressed ? kDiagonalSize : 0;
        source = {kDiagonalSize * column, top, kDiagonalSize * column + 13, top + 13};
        result = SCameraBitmapDraw(control, gCamera.bitmaps[kDiagonals], gCamera.bitmaps[kDiagonalsMask], &source);
    }
    return result;
}

ResultCode CompassDraw(void)
{
    RECT source = {0, 0, kCompassSize, kCompassSize};
    return SCameraBitmapDraw(GetDlgItem(gCamera.dialog, IDC_COMPASS), gCamera.bitmaps[kCompass],
                             gCamera.bitmaps[kCompassMask], &source);
}

ResultCode KnobDraw(void)
{
    // The knob's picture is the top left corner of the compass bitmap, drawn without a mask.
    RECT source = {0, 0, kKnobSize, kKnobSize};
    return SCameraBitmapDraw(GetDlgItem(gCamera.dialog, IDC_KNOB), gCamera.bitmaps[kCompass], nullptr, &source);
}

ResultCode SymbolDraw(void)
{
    HWND control = GetDlgItem(gCamera.dialog, IDC_SYMBOL);
    // GetDC of a null window would return the context of the whole screen, so a missing control
    // has to be caught first.
    HDC dc = control ? GetDC(control) : nullptr;
    if (!dc)
        return RC_FAIL;
    RECT all = {0, 0, kSymbolSize, kSymbolSize};
    // Wipes the previous symbol, which would otherwise show beside the newly turned one.
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    ResultCode result = EMetafileRender(gCamera.symbol, 0, dc);
    ReleaseDC(control, dc);
    return result;
}

ResultCode AllDraw(void)
{
    // The compass goes first because the knob and the symbol lie over its area. The first failure
    // ends the drawing, and Paint then closes the dialog.
    ResultCode result = CompassDraw();
    if (result == RC_OK)
        result = KnobDraw();
    // A held arrow is drawn pressed again, so a repaint during the hold does not release it
    // visually.
    for (int i = 0; i < kArrows && result == RC_OK; ++i)
        result = ArrowDraw(i, gCamera.arrowPressed && gCamera.arrow == i);
    if (result == RC_OK)
        result = SymbolDraw();
    return result;
}

// A fresh copy of the mode's symbol, turned as far as the dial is from the mode's base.
void SymbolBuild(float angle)
{
    EMetafileDestroy(gCamera.symbol);
    gCamera.symbol = nullptr;
    // The rotation is measured from the base, so it needs an unturned copy; turning the last copy
    // again would add the angles up.
    if (EMetafileClone(&gCamera.symbol, gCamera.symbols[gCamera.mode]) == RC_OK)
        EMetafileRotate(gCamera.symbol, -(angle - kBases[gCamera.mode]), kSymbolCentre, kSymbolCentre);
}

// Centres the knob's box on a circle of radius 27 around the compass centre. Window y grows
// downwards, hence the minus before the sine. At pi / 2 the box is (40, 13, 52, 25).
void KnobMove(float angle)
{
    // Float quarter turns land a hair short of whole pixels.
    int left = static_cast<int>(kCompassCentre + kKnobRadius * cos(angle) - kKnobSize / 2 + 1e-3);
    int top = static_cast<int>(kCompassCentre - kKnobRadius * sin(angle) - kKnobSize / 2 + 1e-3);
    // The box is kept relative to the compass picture, as ButtonDown tests it; the control itself
    // is placed in dialog coordinates, so origin is added there.
    gCamera.knob = {left, top, left + kKnobSize, top + kKnobSize};
    MoveWindow(GetDlgItem(gCamera.dialog, IDC_KNOB), gCamera.origin + left, gCamera.origin + top, kKnobSize, kKnobSize,
               TRUE);
}

// Also clears up after a load that stopped halfway. The members are set to null, so no stale
// handle remains for a later call.
void ResourcesFree(void)
{
    for (HBITMAP& b : gCamera.bitmaps) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
    for (EMetafile*& m : gCamera.symbols) {
        EMetafileDestroy(m);
        m = nullptr;
    }
    EMetafileDestroy(gCamera.symbol);
    gCamera.symbol = nullptr;
    // LoadCursor returns shared cursors, which must not be destroyed, so the handles are just
    // forgotten.
    gCamera.dragging = gCamera.pressed = nullptr;
}

// Stops at the first failure and leaves what was loaded in gCamera; DialogInit then calls
// DialogClose, which frees it.
bool ResourcesLoad(HWND dialog)
{
    HINSTANCE shell = ShellInstance();
    for (int i = 0; i < 3; ++i) {
        gCamera.symbols[i] = EMetafileLoadFromResource(shell, MAKEINTRESOURCEA(kSymbols[i]));
        // Centred on the same point about which SymbolBuild turns the copy, so the symbol spins in
        // place.
        if (!gCamera.symbols[i] || EMetafileCenter(gCamera.symbols[i], kSymbolCentre, kSymbolCentre) != RC_OK)
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        HICON icon = LoadIconA(shell, MAKEINTRESOURCEA(IDI_TOP + i));
        if (!icon)
            return false;
        SendDlgItemMessageA(dialog, kModeButtons[i], BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    gCamera.dragging = LoadCursorA(shell, MAKEINTRESOURCEA(IDC_KNOB_DRAGGING));
    gCamera.pressed = LoadCursorA(shell, MAKEINTRESOURCEA(IDC_KNOB_PRESSED));
    if (!gCamera.dragging || !gCamera.pressed)
        return false;
    for (int i = 0; i < kBitmaps; ++i)
        if (!(gCamera.bitmaps[i] = LoadBitmapA(shell, MAKEINTRESOURCEA(kBitmapIds[i]))))
            return false;
    return true;
}

// Used for the close command and for failures in loading or drawing alike. A second call returns
// at once.
void DialogClose(void)
{
    HWND dialog = gCamera.dialog;
    if (!dialog)
        return;
    // The capture is given back before the flags that tell of it are cleared.
    if (gCamera.knobDrag || gCamera.arrowPressed)
        ReleaseCapture();
    KillTimer(dialog, kRepeatTimer);
    gCamera.knobDrag = gCamera.arrowPressed = false;
    ResourcesFree();
    // Cleared before the window is destroyed, so calls that arrive during the destruction already
    // find the dialog closed.
    gCamera.dialog = nullptr;
    DestroyWindow(dialog);
}

BOOL DialogInit(HWND dialog)
{
    gCamera = CameraDialog();
    // Set before anything else, as DialogClose and the placing and drawing helpers find their
    // window through it.
    gCamera.dialog = dialog;
    int half = kCompassSize / 2;
    gCamera.straight = half + 4;
    // 0.7 is close to the cosine of 45 degrees, which puts the diagonal arrows near the compass
    // rim. Half is 45, so this gives 31, and the straight distance is 49.
    gCamera.diagonal = static_cast<int>(half * 0.7);
    if (!ResourcesLoad(dialog)) {
        DialogClose();
        return FALSE;
    }
    RECT client;
    GetClientRect(dialog, &client);
    int w = client.right;
    // The client width serves both axes, so the compass square sits at the top with equal space to
    // its left and above it.
    gCamera.centre = {w / 2, w / 2};
    gCamera.origin = (w - kCompassSize) / 2;
    MoveWindow(GetDlgItem(dialog, IDC_COMPASS), gCamera.origin, gCamera.origin, kCompassSize, kCompassSize, FALSE);
    MoveWindow(GetDlgItem(dialog, IDC_SYMBOL), gCamera.origin + 30, gCamera.origin + 30, kSymbolSize, kSymbolSize,
               FALSE);
    gCamera.mode = 0;
    gCamera.current = kBases[0];
    SymbolBuild(gCamera.current);
    CheckRadioButton(dialog, IDC_TOP, IDC_FRONT, IDC_TOP);
    KnobMove(gCamera.current);
    for (int i = 0; i < kArrows; ++i) {
        RECT r = ArrowRect(i, gCamera.centre, gCamera.straight, gCamera.diagonal, kStraightSize, kDiagonalSize);
        MoveWindow(GetDlgItem(dialog, IDC_ARROW_FIRST + i), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    // Beside the views: half the dialog over the view client's left edge.
    RECT own, views = {};
    GetWindowRect(dialog, &own);
    if (gShell.viewClient)
        GetWindowRect(gShell.viewClient, &views);
    // Views starting at x 300 and a dialog 120 wide put its left edge at 240.
    SetWindowPos(dialog, nullptr, views.left - (own.right - own.left) / 2, views.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(dialog);
    // FALSE tells the dialog manager to leave the focus as set above.
    return FALSE;
}

// Shows the angle remembered for the chosen mode. No camera turns here: current is set straight to
// the new dial angle, so the next drag measures its change from there.
void ModeChoose(int command)
{
    gCamera.mode = command - IDC_TOP;
    gCamera.current = gCamera.angles[gCamera.mode];
    SymbolBuild(gCamera.current);
    KnobMove(gCamera.current);
    SymbolDraw();
}

// The state of a view window that still exists, else null: a view may close while the
// message naming it waits in the queue.
SCameraState* StateOf(LPARAM window)
{
    SView* view = SViewGet(reinterpret_cast<HWND>(window));
    return view ? &view->camera : nullptr;
}

// Null stands for no view and brings the dial back to Top with all angles at their bases. A window
// that has closed since the message was posted leaves the dialog unchanged.
void StateLoad(LPARAM window)
{
    HWND dialog = gCamera.dialog;
    if (window) {
        SCameraState* state = StateOf(window);
        if (!state)
            return;
        // All buttons are enabled first, since the view shown before may have had some disabled.
        for (int button : kModeButtons)
            EnableWindow(GetDlgItem(dialog, button), TRUE);
        gCamera.mode = ModeIndex(state->mode);
        gCamera.angles[0] = state->topAngle + kBases[0];
        gCamera.angles[1] = state->sideAngle + kBases[1];
        gCamera.angles[2] = state->frontAngle + kBases[2];
        // enabled holds the kModes bits of the modes the view permits: 5 keeps Top and Front and
        // disables Side.
        for (int i = 0; i < 3; ++i)
            if (!(state->enabled & kModes[i]))
                EnableWindow(GetDlgItem(dialog, kModeButtons[i]), FALSE);
    } else {
        gCamera.mode = 0;
        for (int i = 0; i < 3; ++i)
            gCamera.angles[i] = kBases[i];
    }
    // CheckDlgButton does not clear the other buttons of the group, so that is done by hand.
    for (int button : kModeButtons)
        CheckDlgButton(dialog, button, BST_UNCHECKED);
    CheckDlgButton(dialog, kModeButtons[gCamera.mode], BST_CHECKED);
    // Checking a button from code sends no command, so the one a click would send is posted.
    // ModeChoose then takes current, symbol and knob from the angles loaded above.
    PostMessageA(dialog, WM_COMMAND, kModeButtons[gCamera.mode], 0);
    SetFocus(GetDlgItem(dialog, kModeButtons[gCamera.mode]));
    InvalidateRect(dialog, nullptr, TRUE);
}

// The reverse of StateLoad: all three angles go back relative to their bases, not just that of the
// current mode. The enabled bits are left alone.
void StateSave(LPARAM window)
{
    SCameraState* state = StateOf(window);
    if (!state)
        return;
    state->mode = kModes[gCamera.mode];
    state->topAngle = gCamera.angles[0] - kBases[0];
    state->sideAngle = gCamera.angles[1] - kBases[1];
    state->frontAngle = gCamera.angles[2] - kBases[2];
}

POINT InCompass(LPARAM lParam)
{
    // The casts to short keep the sign: under capture the mouse can be left of or above the
    // dialog, where 0xFFFB means -5.
    return {static_cast<short>(LOWORD(lParam)) - gCamera.origin, static_cast<short>(HIWORD(lParam)) - gCamera.origin};
}

void ButtonDown(LPARAM lParam)
{
    // Capture brings the button's release here even when the mouse has left the dialog, so a held
    // arrow or knob is let go.
    SetCapture(gCamera.dialog);
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    float angle;
    int32_t index;
    if (SCameraCompassHit(gCamera.centre, gCamera.straight, gCamera.diagonal, kStraightSize, kDiagonalSize, point,
                          &angle, &index) == RC_OK) {
        gCamera.arrowPressed = true;
        gCamera.arrow = index;
        if (ArrowDraw(index, true) != RC_OK) {
            DialogClose();
            return;
        }
        HWND view = ActiveView();
        float dial = gCamera.current;
        float amount;
        // Top and Side take the arrow relative to the dial, with opposite signs; Front takes the
        // arrow's own angle. In Top with the dial at pi / 2, the upper arrow gives 0 and the right
        // one pi / 2.
        switch (kModes[gCamera.mode]) {
        case 1: amount = dial - angle; break;
        case 2: amount = angle - dial; break;
        default: amount = angle; break;
        }
        gCamera.repeat = {view, kModes[gCamera.mode], amount, ShellTickCount()};
        // The first move comes with the first tick, 50 ms after the press. Without an active view
        // the arrow just looks pressed.
        if (view)
            SetTimer(gCamera.dialog, kRepeatTimer, kRepeatPeriod, SCameraRepeatProc);
    }
    POINT p = InCompass(lParam);
    if (PtInRect(&gCamera.knob, p)) {
        SetCursor(gCamera.pressed);
        gCamera.knobDrag = true;
    }
}

void ButtonUp(void)
{
    ReleaseCapture();
    gCamera.knobDrag = false;
    if (gCamera.arrowPressed) {
        // Cleared before the redraw, so that a DialogClose after a failure does not release the
        // capture again.
        gCamera.arrowPressed = false;
        KillTimer(gCamera.dialog, kRepeatTimer);
        if (ArrowDraw(gCamera.arrow, false) != RC_OK)
            DialogClose();
    }
}

// The dial goes to angle: the symbol, the stored angle and the knob follow, and the active
// view's camera turns by the change.
void DialTurn(float angle)
{
    SymbolBuild(angle);
    // Stored before the camera turns: SCameraRotate posts a save, and StateSave takes the angle
    // from here.
    gCamera.angles[gCamera.mode] = angle;
    KnobMove(angle);
    SymbolDraw();
    if (HWND view = ActiveView())
        SCameraRotate(view, kModes[gCamera.mode], angle - gCamera.current);
    // Comes last because the turn above is the difference from the old value; from pi / 2 to pi
    // the camera gets +pi / 2.
    gCamera.current = angle;
}

void KnobDrag(WPARAM keys, LPARAM lParam)
{
    // An exact comparison, so the dial pauses while Shift, Ctrl or another mouse button is down as
    // well.
    if (!gCamera.knobDrag || keys != MK_LBUTTON)
        return;
    SetCursor(gCamera.dragging);
    POINT p = InCompass(lParam);
    float angle;
    // Straight above or below the centre the quarter turn is set outright; the centre point itself
    // counts as below.
    if (p.x == kCompassCentre)
        angle = p.y < kCompassCentre ? kPi / 2 : -kPi / 2;
    else
        angle = atan2f(static_cast<float>(-(p.y - kCompassCentre)), static_cast<float>(p.x - kCompassCentre));
    // Brings the angle into the range from 0 to 2 pi: straight down, -pi / 2 becomes 3 pi / 2.
    if (angle < 0)
        angle += 2 * kPi;
    DialTurn(angle);
}

void DoubleClick(LPARAM lParam)
{
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT symbol;
    GetWindowRect(GetDlgItem(gCamera.dialog, IDC_SYMBOL), &symbol);
    // GetWindowRect gives screen coordinates, while the click is in client coordinates; two points
    // convert the whole rectangle.
    MapWindowPoints(nullptr, gCamera.dialog, reinterpret_cast<POINT*>(&symbol), 2);
    // Goes through DialTurn, so the view's camera turns back along with the knob.
    if (PtInRect(&symbol, point))
        DialTurn(kBases[gCamera.mode]);
}

// The dialog's own background first, as it would overpaint the pictures; its other controls
// paint themselves.
void Paint(HWND dialog)
{
    // This pair also marks the window as painted. The pictures are drawn through other device
    // contexts, so without it WM_PAINT would keep coming.
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    EndPaint(dialog, &paint);
    if (AllDraw() != RC_OK)
        DialogClose();
}

void Help(HWND dialog)
{
    char helpFile[] = "1Domvra3D.hlp";
    MainHelp(dialog, helpFile, 1, kHelpContext);
}

} // namespace

// Opens the dialog, or just gives it the focus when it is open already; the view's state is loaded
// on opening alone.
extern "C" ResultCode SMenuToolsCamera(HWND window, int32_t, HWND, int32_t)
{
    if (!gCamera.dialog) {
        HWND dialog = CreateDialogParamA(ShellInstance(), MAKEINTRESOURCEA(IDD_CAMERA), gShell.frame, SCameraDlgProc, 0);
        // When loading fails, DialogInit has already closed the dialog, so the cleared member
        // counts as failure whatever handle came back.
        if (!dialog || !gCamera.dialog)
            return RC_FAIL;
        ShowWindow(dialog, SW_SHOW);
        SCameraStateLoadPost(window);
    }
    SetFocus(gCamera.dialog);
    return RC_OK;
}

// A null view is posted too and makes StateLoad show the base state. With the dialog closed
// nothing is posted, and that still counts as success.
ResultCode SCameraStateLoadPost(HWND view)
{
    if (gCamera.dialog)
        PostMessageA(gCamera.dialog, SWM_CAMERASTATELOAD, 0, reinterpret_cast<LPARAM>(view));
    return RC_OK;
}

// Unlike the load, this refuses a null view, as there would be nowhere to store the angles.
// SCameraRotate ignores the result, so turning works without the dialog as well.
ResultCode SCameraStateSavePost(HWND view)
{
    if (!view || !gCamera.dialog)
        return RC_FAIL;
    PostMessageA(gCamera.dialog, SWM_CAMERASTATESAVE, 0, reinterpret_cast<LPARAM>(view));
    return RC_OK;
}

// Moves by the view's own step size times speed. A window that is no longer a view gives RC_FAIL,
// which covers a view closed while its arrow is held.
ResultCode SCameraMove(HWND window, uint32_t mode, float amount, float speed)
{
    SView* view = SViewGet(window);
    if (!view || RefusedKind(view->view))
        return RC_FAIL;
    float step = 0;
    ResultCode result = ESViewStepsizeGet(view->view, &step);
    if (result == RC_OK)
        result = ESToolsCameraMove(view->view, static_cast<int32_t>(mode), amount, step * speed);
    if (result != RC_OK)
        return result;
    ViewRefresh(window, view);
    return RC_OK;
}

// The change is relative, in radians, and mode is one of the kModes bits, not an index.
ResultCode SCameraRotate(HWND window, uint32_t mode, float change)
{
    SView* view = SViewGet(window);
    if (!view || RefusedKind(view->view))
        return RC_FAIL;
    ResultCode result = ESToolsCameraRotate(view->view, static_cast<int32_t>(mode), change);
    if (result != RC_OK)
        return result;
    // Posted, so the dialog writes its angles after this turn.
    SCameraStateSavePost(window);
    ViewRefresh(window, view);
    return RC_OK;
}

// Finds the arrow under a point and gives its direction as index times pi / 4: arrow 3 gives 3 pi
// / 4. On a miss angle becomes -1 and index is not written, so the result has to be tested before
// index is used.
ResultCode SCameraCompassHit(POINT centre, int32_t straight, int32_t diagonal, int32_t straightSize,
                             int32_t diagonalSize, POINT point, float* angle, int32_t* index)
{
    for (int i = 0; i < kArrows; ++i) {
        RECT r = ArrowRect(i, centre, straight, diagonal, straightSize, diagonalSize);
        if (PtInRect(&r, point)) {
            *angle = static_cast<float>(i) * kPi / 4;
            *index = i;
            return RC_OK;
        }
    }
    *angle = -1;
    return RC_FAIL;
}

ResultCode SCameraBitmapDraw(HWND control, HBITMAP bitmap, HBITMAP mask, const RECT* source)
{
    // A null control must not reach GetDC, which would hand out the screen's context and draw
    // there.
    HDC dc = control ? GetDC(control) : nullptr;
    if (!dc)
        return RC_FAIL;
    ResultCode result = EBitmapDraw(dc, bitmap, mask, source, 0, 0);
    ReleaseDC(control, dc);
    return result;
}

void CALLBACK SCameraRepeatProc(HWND, UINT, UINT_PTR, DWORD)
{
    // Faster the longer the arrow is held: one more step length per second.
    float speed = 1 + static_cast<float>(ShellTickCount() - gCamera.repeat.pressed) / 1000.0f;
    // After 2500 ms speed is 3.5. The result is dropped: if the view has closed, the ticks do
    // nothing until the button is released.
    SCameraMove(gCamera.repeat.view, gCamera.repeat.mode, gCamera.repeat.amount, speed);
}

INT_PTR CALLBACK SCameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return DialogInit(dialog);
    case WM_COMMAND:
        // Receives both real clicks on the mode buttons and the command StateLoad posts.
        if (LOWORD(wParam) >= IDC_TOP && LOWORD(wParam) <= IDC_FRONT)
            ModeChoose(LOWORD(wParam));
        return TRUE;
    case SWM_CAMERASTATELOAD:
        StateLoad(lParam);
        return TRUE;
    case SWM_CAMERASTATESAVE:
        StateSave(lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        ButtonDown(lParam);
        return TRUE;
    case WM_LBUTTONUP:
        ButtonUp();
        return TRUE;
    case WM_MOUSEMOVE:
        KnobDrag(wParam, lParam);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        DoubleClick(lParam);
        return TRUE;
    case WM_PAINT:
        Paint(dialog);
        return TRUE;
    case WM_CLOSE:
        // A modeless dialog has to be destroyed with DestroyWindow, which DialogClose does;
        // EndDialog is for modal ones.
        DialogClose();
        return TRUE;
    case WM_HELP:
        Help(dialog);
        return TRUE;
    }
    return FALSE;
}
