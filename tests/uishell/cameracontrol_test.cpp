// Camera Control: its resources, its layout, the arrows that move the active view's camera
// while held (faster the longer), the knob that turns it, the aspect buttons that follow each
// view's state, and Reset View.
#include "observed.h"

#include <math.h>

namespace {

const float kPi = 3.14159265f;

// Finds the dialog by its title among this thread's top-level windows, and null when it is missing
// or hidden. Tests that expect a closed dialog depend on that null.
HWND CameraDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) {
            // The lambda captures nothing, as it must to serve as a Windows callback; the result
            // goes out through the LPARAM.
            char text[64] = "";
            GetWindowTextA(w, text, sizeof text);
            if (strcmp(text, "Camera Control") == 0 && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // A RECT is passed as its two corner points, hence the 2; the null window stands for screen
    // coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct Layout {
    POINT centre;
    int origin;
};

// Works from the client width alone, because the compass sits in a square at the top of the
// dialog. The origin is the left and top of the 91 pixel compass: a client 211 wide gives the
// centre (105, 105) and the origin 60.
Layout LayoutOf(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    return {{client.right / 2, client.right / 2}, (client.right - 91) / 2};
}

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// 1: the aspect symbols cannot be loaded; 2: no picture can be drawn; 0: neither.
void CameraFail(int what)
{
    ObservedSeam<void (*)(int)>("SeamCameraFail")(what);
}

// The engine's answer to every camera move and turn (0: the engine's own).
void CameraResultSet(ResultCode result)
{
    ObservedSeam<void (*)(ResultCode)>("SeamCameraResultSet")(result);
}

// Opens the dialog through the shell's own menu handler and drives it with mouse messages; the
// tests then compare the recorded engine calls, the control positions and the view's camera state.
class CameraControl : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
        // Taking the calls empties the record, so that a test sees none from the start of the
        // frame.
        CameraCallsTake();
    }
    void TearDown() override
    {
        // The clock and both failure switches outlive a test, so they are put back here even when
        // an assertion ended the test early.
        ClockSet(false, 0);
        CameraFail(0);
        CameraResultSet(RC_OK);
        // There is one dialog per process; left open, it would be the one that the next test gets.
        if (HWND dialog = CameraDialog())
            SendMessageA(dialog, WM_CLOSE, 0, 0);
        ShellTest::TearDown();
    }
    // The Floor Plan project's top view, made the active view.
    HWND ParallelView()
    {
        if (!ProjectNew("Floor Plan"))
            return nullptr;
        // Takes the first view that the engine calls parallel and activates it by the view
        // client's own message. Null when the project could not be made or has no such view.
        for (HWND w : ViewWindows())
            if (ESViewIsParallel(ViewIndexOf(w)) == 1) {
                SendMessageA(gApp.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(w), 0);
                Pump();
                return w;
            }
        return nullptr;
    }
    // Returns the visible dialog, or null. With the dialog already open it gives the same window
    // again, so it can be called repeatedly.
    HWND Open(HWND view)
    {
        EXPECT_EQ(SMenuToolsCamera(view, 903, nullptr, 0), RC_OK);
        Pump();
        return CameraDialog();
    }
    // The engine's step size for the view, which is the distance of an arrow's move during the
    // first second it is held.
    float Step(HWND view)
    {
        float step = 0;
        EXPECT_EQ(ESViewStepsizeGet(ViewIndexOf(view), &step), RC_OK);
        return step;
    }
    // Moves made while the arrow at (x, y) is held until count of them came.
    std::vector<CameraCall> Hold(HWND dialog, POINT at, size_t count)
    {
        // The message goes to the dialog, not to the arrow's static control, so the point is in
        // the dialog's client coordinates and the dialog does the hit test itself.
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(at.x, at.y));
        std::vector<CameraCall> calls;
        // The repeat timer fires only while messages are pumped. Each poll empties the record into
        // calls, so the result can hold more than count moves, or fewer if the wait ran out.
        PumpUntil([&] {
            for (const CameraCall& c : CameraCallsTake())
                calls.push_back(c);
            return calls.size() >= count;
        });
        // Sent after a wait that ran out as well, so that the arrow does not stay held for the
        // rest of the test.
        SendMessageA(dialog, WM_LBUTTONUP, 0, At(at.x, at.y));
        return calls;
    }
};

POINT Centre(RECT r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The point of the dial's circle at angle a, where the knob's centre goes.
LPARAM OnDial(const Layout& l, float a)
{
    // The dial's centre is 46 from the origin both ways and its radius is 27. The sine is
    // subtracted because y grows downwards: a quarter turn gives (origin + 46, origin + 19), a
    // half turn (origin + 19, origin + 46).
    return At(l.origin + 46 + static_cast<int>(lround(27 * cos(a))), l.origin + 46 - static_cast<int>(lround(27 * sin(a))));
}

} // namespace

TEST_F(CameraControl, ResourcesHaveTheirSizesMasksAndOnePolygonPerRectangle)
{
    // Takes no reference on the library, so there is nothing to free; the shell must be loaded
    // already.
    HINSTANCE shell = GetModuleHandleA("uishell.dll");
    struct BitmapCase {
        int id, width, height, bits;
    };
    // The bitmaps come in pairs of one size, a 4 bit picture followed by its 1 bit mask: 109 with
    // 118, 146 with 176, 147 with 148.
    for (const BitmapCase& c : {BitmapCase{109, 91, 91, 4}, {118, 91, 91, 1}, {146, 80, 40, 4}, {176, 80, 40, 1},
                                {147, 56, 28, 4}, {148, 56, 28, 1}}) {
        // LR_CREATEDIBSECTION keeps the resource's own colour depth. Without it the bitmap would
        // take the screen's depth and the check of bits would say nothing about the resource.
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(shell, MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr) << c.id;
        BITMAP info = {};
        GetObjectA(b, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
        EXPECT_EQ(info.bmBitsPixel, c.bits) << c.id;
        DeleteObject(b);
    }
    // The knob cell of the compass is drawn without the mask, so the mask leaves it out.
    HBITMAP mask = LoadBitmapA(shell, MAKEINTRESOURCEA(118));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    int black = 0;
    // The corner cell of 12 x 12 pixels has the size of the knob. Any pixel in it that is not
    // white is counted, and none may be.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            black += GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_EQ(black, 0);
    // A point on the compass itself must be black, or a mask that is white all over would pass the
    // check before.
    EXPECT_EQ(GetPixel(dc, 46, 10), RGB(0, 0, 0));
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mask);

    for (int id : {121, 122, 123}) {
        HICON icon = static_cast<HICON>(LoadImageA(shell, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr) << id;
        // Loaded without LR_SHARED, the icon belongs to the test. The cursors below come from
        // LoadCursorA, which shares them, so they are not destroyed.
        DestroyIcon(icon);
    }
    for (int id : {127, 128})
        EXPECT_NE(LoadCursorA(shell, MAKEINTRESOURCEA(id)), nullptr) << id;

    // Symbols: Front 172 has four rectangles, Side 173 and Top 174 two each.
    struct SymbolCase {
        int id, rectangles;
    };
    // The symbols are read through the engine's metafile calls, and the number of polygons must
    // equal the number of rectangles drawn.
    for (const SymbolCase& c : {SymbolCase{172, 4}, {173, 2}, {174, 2}}) {
        EMetafile* m = EMetafileLoadFromResource(shell, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(m, nullptr) << c.id;
        int32_t count = 0;
        EMetafileGetNumPolygons(m, &count);
        EXPECT_EQ(count, c.rectangles) << c.id;
        for (int32_t p = 0; p < count; ++p) {
            int32_t n = 0;
            POINT* v = nullptr;
            EMetafilePolygonGetNumVertices(m, p, &n);
            EMetafilePolygonGetVertices(m, p, &v);
            EXPECT_EQ(n, 5) << c.id;
            for (int32_t i = 0; v && i < n; ++i) {
                // Both coordinates stay within 4 to 26, which keeps the drawing centred on 15 with
                // an even margin around it.
                EXPECT_TRUE(v[i].x >= 4 && v[i].x <= 26 && v[i].y >= 4 && v[i].y <= 26) << c.id;
            }
        }
        EMetafileDestroy(m);
    }

    // The dialog template: 105 x 138 units.
    HRSRC found = FindResourceA(shell, MAKEINTRESOURCEA(108), reinterpret_cast<LPCSTR>(RT_DIALOG));
    ASSERT_NE(found, nullptr);
    // Read as plain words; the memory belongs to the module and is not freed.
    const auto* words = static_cast<const WORD*>(LockResource(LoadResource(shell, found)));
    // Stops the test if it fails, because the size is at words 11 and 12 only in the extended
    // layout; the older one has it at 7 and 8.
    ASSERT_EQ(words[1], 0xFFFF);            // the extended template
    EXPECT_EQ(words[11], 105);
    EXPECT_EQ(words[12], 138);
}

TEST_F(CameraControl, ParallelViewOffersOnlyFrontAndThePicturesSitAroundTheCompass)
{
    HWND view = ParallelView();
    ASSERT_NE(view, nullptr);
    HWND dialog = Open(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), frame);
    // Buttons 1036, 1037 and 1038 are Top, Side and Front. A parallel view leaves the first two
    // disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1036)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1037)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1038)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1038), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1036), BST_UNCHECKED);

    Layout l = LayoutOf(dialog);
    POINT m = l.centre;
    RECT compass = ControlRect(dialog, 1039);
    EXPECT_EQ(compass.left, l.origin);
    EXPECT_EQ(compass.top, l.origin);
    EXPECT_EQ(compass.right - compass.left, 91);
    RECT symbol = ControlRect(dialog, 1043);
    // 30 plus half of the width of 32 is 46, so the symbol shares its centre with the dial.
    EXPECT_EQ(symbol.left, l.origin + 30);
    EXPECT_EQ(symbol.right - symbol.left, 32);
    // Arrows right, up-right, ... down-right: straight ones 49 from the centre, diagonal 31.
    const POINT corners[8] = {{m.x + 49, m.y - 10}, {m.x + 31, m.y - 45}, {m.x - 10, m.y - 69}, {m.x - 45, m.y - 45},
                              {m.x - 69, m.y - 10}, {m.x - 45, m.y + 31}, {m.x - 10, m.y + 49}, {m.x + 31, m.y + 31}};
    // Controls 1044 to 1051 run counter-clockwise in steps of 45 degrees. Left and top edges are
    // compared, so arrows on the far side add their own size: the left one starts at -49 - 20 =
    // -69, a diagonal one at -31 - 14 = -45.
    for (int i = 0; i < 8; ++i) {
        RECT r = ControlRect(dialog, 1044 + i);
        EXPECT_EQ(r.left, corners[i].x) << i;
        EXPECT_EQ(r.top, corners[i].y) << i;
        EXPECT_EQ(r.right - r.left, i % 2 ? 14 : 20) << i;
    }
    // Front's dial at its base, a quarter turn: the knob straight above the centre.
    RECT knob = ControlRect(dialog, 1042);
    // The knob's centre is at (46, 19) from the origin at a quarter turn; less half its size of
    // 12, that makes (40, 13).
    EXPECT_EQ(knob.left, l.origin + 40);
    EXPECT_EQ(knob.top, l.origin + 13);
    EXPECT_EQ(knob.right - knob.left, 12);
    // Half of it lies left of the view client.
    RECT own, views;
    GetWindowRect(dialog, &own);
    GetWindowRect(gApp.viewClient, &views);
    EXPECT_EQ(own.left, views.left - (own.right - own.left) / 2);
    EXPECT_EQ(own.top, views.top);

    // The aspect buttons are push-like radio buttons showing icons; the pictures are statics.
    char name[32];
    for (int id : {1036, 1037, 1038}) {
        GetClassNameA(GetDlgItem(dialog, id), name, sizeof name);
        EXPECT_STREQ(name, "Button") << id;
        LONG style = GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE);
        EXPECT_EQ(style & (BS_PUSHLIKE | BS_ICON), BS_PUSHLIKE | BS_ICON) << id;
        // The style alone shows no picture: an icon must have been set on the button as well.
        EXPECT_NE(SendDlgItemMessageA(dialog, id, BM_GETIMAGE, IMAGE_ICON, 0), 0) << id;
    }
    for (int id : {1039, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051}) {
        GetClassNameA(GetDlgItem(dialog, id), name, sizeof name);
        EXPECT_STREQ(name, "Static") << id;
    }

    // One dialog per process.
    EXPECT_EQ(Open(view), dialog);
}

TEST_F(CameraControl, EachArrowMovesTowardsItsAngleAndAMissMovesNothing)
{
    HWND view = ParallelView();
    ASSERT_NE(view, nullptr);
    HWND dialog = Open(view);
    ASSERT_NE(dialog, nullptr);
    // A clock that stands still keeps the time held at zero, so that the distance is one plain
    // step however slowly the test runs.
    ClockSet(true, 5000);
    float step = Step(view);
    int32_t index = ViewIndexOf(view);
    for (int i = 0; i < 8; ++i) {
        std::vector<CameraCall> calls = Hold(dialog, Centre(ControlRect(dialog, 1044 + i)), 1);
        ASSERT_FALSE(calls.empty()) << i;
        EXPECT_EQ(calls[0].rotate, 0) << i;
        EXPECT_EQ(calls[0].view, index) << i;
        // Front's mode. Here the angle of the move is the arrow's own: 0 for right, then a quarter
        // of pi more for the next one, up to seven quarters.
        EXPECT_EQ(calls[0].mode, 4) << i;
        EXPECT_NEAR(calls[0].angle, i * kPi / 4, 1e-5) << i;
        EXPECT_FLOAT_EQ(calls[0].distance, step) << i;
    }
    // Beside every arrow and off the knob: the mouse is held, nothing moves.
    Layout l = LayoutOf(dialog);
    // 20 right of the centre is past the symbol, which reaches 16, and well short of the arrow,
    // which starts at 49.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(l.centre.x + 20, l.centre.y + 5));
    // A press takes the mouse even when it hits nothing, so the release must give it back.
    EXPECT_EQ(GetCapture(), dialog);
    // The condition never comes true, so this simply runs the message loop for 200 ms, time enough
    // for several ticks if a timer had been started.
    PumpUntil([] { return false; }, 200);
    SendMessageA(dialog, WM_LBUTTONUP, 0, At(l.centre.x + 20, l.centre.y + 5));
    EXPECT_TRUE(CameraCallsTake().empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CameraControl, HeldArrowMovesEveryTickAndTheStepGrowsWithTheSecondsHeld)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    HWND dialog = Open(view);
    ASSERT_NE(dialog, nullptr);
    float step = Step(view);
    // Taken before the press, as the point has to serve for the release too.
    POINT right = Centre(ControlRect(dialog, 1044));
    ClockSet(true, 10000);
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(right.x, right.y));
    // Top mode: the move is the dial's angle less the arrow's.
    std::vector<CameraCall> calls;
    DWORD start = GetTickCount();
    PumpUntil([] { return false; }, 500);
    DWORD elapsed = GetTickCount() - start;
    calls = CameraCallsTake();
    // A tick is due every 50 ms. Half of the expected number is enough, so that a busy machine
    // does not fail the test: 500 ms give ten ticks, and five must have come.
    EXPECT_GE(calls.size(), static_cast<size_t>(elapsed / 50 / 2));
    for (const CameraCall& c : calls) {
        EXPECT_EQ(c.mode, 1);
        // The dial stands at its base of half pi and the right arrow at 0, so the difference is
        // half pi.
        EXPECT_NEAR(c.angle, kPi / 2, 1e-5);
        EXPECT_FLOAT_EQ(c.distance, step);
    }
    for (int seconds : {1, 2}) {
        // Moves the clock on while the arrow stays held; the seconds count from the press at
        // 10000. After one second a move is two steps long, after two seconds three.
        ClockSet(true, 10000 + 1000 * seconds);
        // Drops the moves made under the old time. No message is handled between the two calls, so
        // what comes later was made under the new one.
        CameraCallsTake();
        std::vector<CameraCall> later;
        ASSERT_TRUE(PumpUntil([&] {
            later = CameraCallsTake();
            return !later.empty();
        }));
        EXPECT_FLOAT_EQ(later.back().distance, step * (1 + seconds)) << seconds;
    }
    SendMessageA(dialog, WM_LBUTTONUP, 0, At(right.x, right.y));
    // Clears what came before the release; any call recorded in the next 200 ms would mean that
    // the timer was still running.
    CameraCallsTake();
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(CameraCallsTake().empty());
}

TEST_F(CameraControl, QuarterTurnOfTheKnobTurnsByHalfPiAndDoubleClickOrResetViewGoBack)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    HWND dialog = Open(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1036), BST_CHECKED);
    Layout l = LayoutOf(dialog);
    auto onDial = [&](float a) { return OnDial(l, a); };
    // The press must land on the knob to start a drag, and in Top mode the knob rests at a quarter
    // turn.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, onDial(kPi / 2));
    // Nine moves of ten degrees, from 100 to 180. They are sent, not posted, so Windows cannot
    // merge them into fewer.
    for (int degrees = 100; degrees <= 180; degrees += 10)
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, onDial(degrees * kPi / 180));
    SendMessageA(dialog, WM_LBUTTONUP, 0, onDial(kPi));
    std::vector<CameraCall> calls = CameraCallsTake();
    ASSERT_GE(calls.size(), 8u);
    float total = 0;
    for (const CameraCall& c : calls) {
        EXPECT_EQ(c.rotate, 1);
        EXPECT_EQ(c.mode, 1);
        total += c.angle;
    }
    // The calls carry differences of angle, so their sum is the last angle less the first: pi less
    // half pi. Rounding the points between to whole pixels cancels out.
    EXPECT_NEAR(total, kPi / 2, 1e-4);
    RECT knob = ControlRect(dialog, 1042);
    // At a half turn the knob's centre is 27 left of the dial's centre, and its corner 6 further
    // left and above.
    EXPECT_EQ(knob.left, l.origin + 46 - 27 - 6);
    EXPECT_EQ(knob.top, l.origin + 46 - 6);
    // The turn is written back into the view's state, less Top's base.
    Pump();
    // The state holds pi less the base of half pi. It is read after Pump because the dialog saves
    // it by a message to itself.
    EXPECT_NEAR(RecordOf(view)->camera.topAngle, kPi / 2, 1e-4);

    // A move with another button held as well is no drag.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, onDial(kPi));
    // The extra flag used here is MK_SHIFT: a move counts as a drag when the left button is the
    // one flag set.
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, onDial(kPi / 2));
    SendMessageA(dialog, WM_LBUTTONUP, 0, onDial(kPi / 2));
    EXPECT_TRUE(CameraCallsTake().empty());

    // A double click on the symbol: back to the base.
    SendMessageA(dialog, WM_LBUTTONDBLCLK, MK_LBUTTON, At(l.origin + 46, l.origin + 46));
    calls = CameraCallsTake();
    ASSERT_EQ(calls.size(), 1u);
    // One call makes the whole way back: from pi to the base of half pi is minus half pi.
    EXPECT_NEAR(calls[0].angle, -kPi / 2, 1e-4);
    knob = ControlRect(dialog, 1042);
    EXPECT_EQ(knob.left, l.origin + 40);
    EXPECT_EQ(knob.top, l.origin + 13);
    Pump();
    EXPECT_NEAR(RecordOf(view)->camera.topAngle, 0, 1e-5);

    // Side turned away from its base, then Reset View: the reset state, shown by the dialog.
    SendMessageA(dialog, WM_COMMAND, 1037, 0);
    // Side's base is angle 0, so the knob now lies to the right of the centre and the press must
    // go there. The angle reached is therefore stored unchanged, as half pi.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, onDial(0));
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, onDial(kPi / 2));
    SendMessageA(dialog, WM_LBUTTONUP, 0, onDial(kPi / 2));
    Pump();
    EXPECT_EQ(RecordOf(view)->camera.mode, 2u);
    EXPECT_NEAR(RecordOf(view)->camera.sideAngle, kPi / 2, 1e-4);
    EXPECT_EQ(SMenuViewResetView(view, 314, nullptr, 0), RC_OK);
    Pump();
    // A reference into the view's own record, taken after Pump so that the reset has gone through.
    const SCameraState& s = RecordOf(view)->camera;
    EXPECT_EQ(s.mode, 1u);
    EXPECT_EQ(s.sideAngle, 0.0f);
    // The modes are single bits, Top 1, Side 2 and Front 4, so 7 means that all three buttons are
    // on offer.
    EXPECT_EQ(s.enabled, 7u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1036), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1037), BST_UNCHECKED);
    knob = ControlRect(dialog, 1042);
    EXPECT_EQ(knob.left, l.origin + 40);
    EXPECT_EQ(knob.top, l.origin + 13);
}

TEST_F(CameraControl, LoadQueuedForAViewThatClosesChangesNothing)
{
    HWND parallel = ParallelView();
    ASSERT_NE(parallel, nullptr);
    HWND perspective = ProjectNew("Normal");
    ASSERT_NE(perspective, nullptr);
    HWND dialog = Open(parallel);
    ASSERT_NE(dialog, nullptr);
    // The starting point of the test: if Top were enabled already, the checks at the end could not
    // tell whether the load had been obeyed.
    ASSERT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1036)));
    // Posted, so both wait in the queue while the view is destroyed by the message sent next. Pump
    // then delivers them with the handle of a window that is gone.
    PostMessageA(dialog, SWM_CAMERASTATELOAD, 0, reinterpret_cast<LPARAM>(perspective));
    PostMessageA(dialog, SWM_CAMERASTATESAVE, 0, reinterpret_cast<LPARAM>(perspective));
    SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(perspective), 0);
    Pump();
    // Loading the perspective view's state would have enabled Top and checked it, so an unchanged
    // set of buttons shows that the message was dropped.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1036)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1038), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1036), BST_UNCHECKED);
}

TEST_F(CameraControl, WhatCannotBeLoadedOrDrawnClosesTheDialogSilently)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    // A symbol that cannot be loaded: no dialog, and nothing said, also through the menu.
    CameraFail(1);
    // Answering closes a message box with the given button and notes it in boxes, so a box that
    // should not appear fails the test instead of blocking it.
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuToolsCamera(view, 903, nullptr, 0); }), RC_FAIL);
    // The same command by way of the frame, whose menu handling might report the failure that the
    // handler returned.
    Answering(IDOK, [&] { return SendMessageA(frame, WM_COMMAND, 903, 0); });
    Pump();
    EXPECT_EQ(CameraDialog(), nullptr);
    EXPECT_TRUE(boxes.empty());
    CameraFail(0);

    // A picture that cannot be drawn when the dialog paints, when an arrow is pressed and when
    // it is released: the dialog goes, the mouse is free, no move is made.
    POINT right = {};
    // Each step gets a dialog of its own, since the one before has been destroyed. The point is
    // captured by reference because it is not known until the loop has opened the dialog.
    const std::function<void(HWND)> steps[] = {
        [](HWND dialog) {
            // UpdateWindow paints at once, so the failure happens inside Answering and not at some
            // later message.
            InvalidateRect(dialog, nullptr, TRUE);
            UpdateWindow(dialog);
        },
        [&](HWND dialog) { SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(right.x, right.y)); },
        [&](HWND dialog) {
            // The loop has switched the failure on already. It goes off for the press, so that the
            // arrow is really held, and on again for the release.
            CameraFail(0);
            SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(right.x, right.y));
            CameraFail(2);
            SendMessageA(dialog, WM_LBUTTONUP, 0, At(right.x, right.y));
        },
    };
    int step = 0;
    for (const auto& fail : steps) {
        HWND dialog = Open(view);
        ASSERT_NE(dialog, nullptr) << step;
        right = Centre(ControlRect(dialog, 1044));
        // Set after opening, so that the dialog is complete and the failure falls in the step
        // under test.
        CameraFail(2);
        Answering(IDOK, [&] {
            fail(dialog);
            return 0;
        });
        CameraFail(0);
        EXPECT_FALSE(IsWindow(dialog)) << step;
        EXPECT_EQ(GetCapture(), nullptr) << step;
        EXPECT_TRUE(boxes.empty()) << step;
        // The last step's press was a good one and may have made a move; that one is dropped
        // before the wait for further ticks.
        CameraCallsTake();
        PumpUntil([] { return false; }, 150);
        EXPECT_TRUE(CameraCallsTake().empty()) << "the repeat timer went with the dialog " << step;
        ++step;
    }
    // It opens again as before.
    EXPECT_NE(Open(view), nullptr);
}

TEST_F(CameraControl, RefusedMovesAndTurnsLeaveTheViewAsItWas)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    HWND dialog = Open(view);
    ASSERT_NE(dialog, nullptr);
    Layout l = LayoutOf(dialog);
    auto onDial = [&](float a) { return OnDial(l, a); };
    // Presses at one angle, then moves half way and to the end: two moves, so two turns reach the
    // engine unless they are refused earlier. The knob must be at the first angle, or the press
    // misses it.
    auto turn = [&](float from, float to) {
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, onDial(from));
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, onDial((from + to) / 2));
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, onDial(to));
        SendMessageA(dialog, WM_LBUTTONUP, 0, onDial(to));
        Pump();
    };
    POINT right = Centre(ControlRect(dialog, 1044));

    // The engine refuses: the ticks go on and the knob follows the mouse, but nothing is said
    // and the view's state keeps its angle.
    CameraResultSet(static_cast<ResultCode>(7));
    ClockSet(true, 10000);
    std::vector<CameraCall> calls = Answering(IDOK, [&] { return Hold(dialog, right, 3); });
    EXPECT_GE(calls.size(), 3u);
    Answering(IDOK, [&] {
        turn(kPi / 2, kPi);
        return 0;
    });
    calls = CameraCallsTake();
    // One call for each of the two moves: the first refusal does not end the drag.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rotate, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(IsWindow(dialog));
    RECT knob = ControlRect(dialog, 1042);
    // The knob is at a half turn although the view did not turn; the second part of the test
    // starts from there.
    EXPECT_EQ(knob.left, l.origin + 46 - 27 - 6);
    // Compared exactly, since the angle must not have been written at all.
    EXPECT_EQ(RecordOf(view)->camera.topAngle, 0.0f);

    // A catalog's view is refused before the engine hears of it.
    CameraResultSet(RC_OK);
    RFile* file = nullptr;
    {
        Engine* engine = EngineGet();
        // The way to the file is by the view's map entry, whose index leads into the engine's
        // table of open files.
        EViewMap* entry = ESViewMapPtr(engine, ViewIndexOf(view));
        ASSERT_NE(entry, nullptr);
        file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, entry->openFileIndex));
    }
    ASSERT_NE(file, nullptr);
    FileKind kept = file->prop.kind;
    // Makes the open project pass for a catalog without loading one; the real kind is kept to be
    // put back.
    file->prop.kind = 2;
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(right.x, right.y));
    PumpUntil([] { return false; }, 200);
    SendMessageA(dialog, WM_LBUTTONUP, 0, At(right.x, right.y));
    // Starts at pi, where the refused turn left the knob.
    turn(kPi, kPi / 2);
    // Put back before the checks, so that the file is closed under its real kind whatever they
    // find.
    file->prop.kind = kept;
    // Unlike the refusals above, nothing may be recorded here: the shell has to stop before it
    // calls the engine.
    EXPECT_TRUE(CameraCallsTake().empty());
    EXPECT_EQ(RecordOf(view)->camera.topAngle, 0.0f);
}
