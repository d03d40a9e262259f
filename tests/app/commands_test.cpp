// Command routing, keyboard shortcuts, accelerators and the toolbar toggles.
#include "apptest.h"

namespace {

// NONE marks a handler that takes no window at all, so its own arguments start at index 0 instead
// of 1. Such a command is still expected to work when there is no view.
enum Target { FRAME, VIEW, NONE };

// One command: the handler it reaches, its target, and the arguments after the target.
struct Route {
    // The command identifier given to Command. It also serves as the first expected argument when
    // rest is empty.
    int id;
    const char* handler;
    Target target;
    // The value -1 is a marker too: it is replaced by the handle of the zoom box, so a row cannot
    // ask for a literal -1.
    std::vector<intptr_t> rest;     // empty: (id, control 0, code 0); kAny: not compared
};

// A skipped slot still takes up its place. In {kAny, 11, 0} with a window in front, 11 is compared
// with argument 2, not with argument 1.
const intptr_t kAny = INTPTR_MIN;

// Both routing tests walk this table, so a new row also states whether the command may act without
// a view. The history and path rows expect an index counted from the first identifier of their
// range: 115 gives 115 - 111 = 4, and 32009 gives 32009 - 32000 = 9. A handler may stand in
// several rows, because the recorded calls are cleared before each one.
const Route kRoutes[] = {
    {100, "SMenuFileNew", FRAME, {}},
    {101, "SMenuFileOpen", FRAME, {}},
    {40035, "SMenuFileOpenCatalog", FRAME, {}},
    {102, "SMenuFileClose", VIEW, {}},
    {103, "SMenuFileSave", VIEW, {}},
    {104, "SMenuFileSaveAs", VIEW, {}},
    {105, "SMenuFileProperties", VIEW, {}},
    {40034, "SMenuFileImportImage", FRAME, {}},
    {106, "SMenuFilePrintSetup", FRAME, {}},
    {108, "SMenuFilePrint", FRAME, {}},
    {1107, "SMenuFilePrint", FRAME, {}},
    {111, "SFileHistoryListActivate", NONE, {0}},
    {115, "SFileHistoryListActivate", NONE, {4}},
    {200, "SMenuEditUndo", VIEW, {}},
    {202, "SMenuEditCut", VIEW, {}},
    {203, "SMenuEditCopy", VIEW, {}},
    {204, "SMenuEditPaste", VIEW, {}},
    {206, "SMenuEditDelete", VIEW, {}},
    {207, "SMenuEditSelectAll", VIEW, {}},
    {210, "SMenuEditObject", VIEW, {}},
    {211, "SMenuEditObject", VIEW, {}},
    {214, "SMenuEditObject", VIEW, {}},
    {215, "SMenuEditObject", VIEW, {}},
    {218, "SMenuEditProperties", VIEW, {}},
    {303, "SMenuViewShowLights", VIEW, {303, 0, 1}},
    {311, "SMenuViewObject", VIEW, {}},
    {312, "SMenuViewCatalog", VIEW, {}},
    {313, "SMenuViewReport", VIEW, {}},
    {314, "SMenuViewResetView", VIEW, {}},
    {315, "SMenuViewSimulate", VIEW, {}},
    {800, "SMenuInsertScene", VIEW, {}},
    {801, "SMenuInsertView", VIEW, {}},
    {901, "SMenuToolsOptions", FRAME, {}},
    {902, "SMenuToolsGrid", VIEW, {}},
    {903, "SMenuToolsCamera", VIEW, {}},
    {907, "SMenuToolsFloorplan", VIEW, {}},
    {500, "SMenuWindowCascade", FRAME, {}},
    {501, "SMenuWindowTile", FRAME, {}},
    {600, "MainHelp", FRAME, {kAny, 11, 0}},
    {601, "MainHelp", FRAME, {kAny, 11, 0}},
    {602, "SMenuHelpWeb", FRAME, {}},
    {603, "SMenuHelpWorld", FRAME, {}},
    {40039, "GuidedTour", FRAME, {kAny, 3, 0}},
    {1002, "SViewRotate", VIEW, {90}},
    {1101, "SViewZoomUpDown", VIEW, {-1, 1}},     // -1: the zoom box
    {1102, "SViewZoomUpDown", VIEW, {-1, 0}},
    {32000, "SViewPathListActivate", VIEW, {0}},
    {32009, "SViewPathListActivate", VIEW, {9}},
};

class Commands : public FrameTest {
protected:
    // The handlers the shell has built would open their dialogs and boxes: here each only has
    // to be reached.
    void SetUp() override
    {
        FrameTest::SetUp();
        // Handlers that stand in several rows get the same answer again, which changes nothing.
        for (const Route& r : kRoutes)
            seams::Answer(r.handler, 0);
    }
};

// One view is opened so that the VIEW rows have a target. Each row then sends its command and
// compares the single recorded call with the row: first the window, then the remaining arguments,
// then the help file name where there is one.
TEST_F(Commands, EachCommandReachesItsHandlerWithTargetAndArguments)
{
    HWND view = ViewNew("View 1");
    ASSERT_NE(view, nullptr);
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.id);
        // Only the recorded calls go here. The answers given in SetUp have to outlast this, or the
        // real handlers would open their dialogs.
        seams::Clear();
        Command(r.id);
        std::vector<Call> calls = CallsOf(r.handler);
        // This has to be fatal because calls[0] is read next. It also means that the rows after a
        // failing one are not run.
        ASSERT_EQ(calls.size(), 1u);
        const Call& c = calls[0];
        // The position in the call where rest begins: 1 after a window, 0 for NONE.
        size_t first = 0;
        if (r.target != NONE) {
            EXPECT_EQ(c.Handle<HWND>(0), r.target == FRAME ? frame : view);
            first = 1;
        }
        // Row 100 has an empty list, so arguments 1 to 3 must be 100, 0 and 0. Row 303 spells its
        // list out because its last value is 1.
        std::vector<intptr_t> rest = r.rest.empty() ? std::vector<intptr_t>{r.id, 0, 0} : r.rest;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == kAny)
                continue;
            // The handle exists only at run time and so cannot stand in the constant table. For
            // row 1101, argument 1 must be the zoom box and argument 2 must be 1.
            intptr_t expected = rest[i] == -1 ? reinterpret_cast<intptr_t>(gApp.zoomBox) : rest[i];
            EXPECT_EQ(c.Arg(first + i), expected) << "argument " << first + i;
        }
        // The whole list of texts is compared, so a second string in the call would fail as well.
        if (std::string(r.handler) == "MainHelp") {
            EXPECT_EQ(c.texts, std::vector<std::string>{"1Domvra3D.hlp"});
        } else if (std::string(r.handler) == "GuidedTour") {
            EXPECT_EQ(c.texts, std::vector<std::string>{"1GTour.hlp"});
        }
    }
}

// No view is opened here. The same commands are sent, and a VIEW handler must not be called at
// all, while FRAME and NONE handlers are called once.
TEST_F(Commands, ViewCommandsDoNothingWithoutAViewWhileFrameCommandsWork)
{
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.id);
        seams::Clear();
        Command(r.id);
        EXPECT_EQ(seams::Count(r.handler), r.target == VIEW ? 0 : 1);
    }
}

// Kept at namespace scope because a Windows hook procedure has no parameter through which the test
// could hand it a local variable.
bool gLibraryLoadedAtWorldEnd = false;
// Windows calls this before a window is destroyed, so the library can be looked at while the world
// window still exists.
LRESULT CALLBACK WorldEndHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Both the program's own handle and the module list are asked. GetModuleHandleA adds no
    // reference, so the question does not keep the library loaded.
    if (code == HCBT_DESTROYWND && reinterpret_cast<HWND>(wParam) == gApp.worldWindow && gApp.worldWindow)
        gLibraryLoadedAtWorldEnd = gApp.worldLibrary != nullptr && GetModuleHandleA("worldwin.dll") != nullptr;
    // The result is passed on because a nonzero value from a WH_CBT hook would prevent the window
    // from being destroyed.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Two observers record the state in the middle of the shutdown: a seam hook on SAppTerminate and a
// CBT hook on the world window. Looking only after the command could not show the order, since by
// then window and library are both gone.
TEST_F(Commands, ExitClosesTheFrameAndTheShellStopsBeforeTheWorldWindowLibraryGoes)
{
    bool libraryLoadedAtTerminate = false;
    seams::Hook("SAppTerminate", [&](const Call&) { libraryLoadedAtTerminate = gApp.worldLibrary != nullptr; });
    // The world window goes before its library is released.
    ASSERT_NE(gApp.worldWindow, nullptr);
    // A copy is kept because IsWindow is asked after the exit, when gApp.worldWindow need not hold
    // the handle any more.
    HWND world = gApp.worldWindow;
    gLibraryLoadedAtWorldEnd = false;
    // With a null module and the current thread's identifier, the hook covers this thread only,
    // which is the one that destroys the window.
    HHOOK hook = SetWindowsHookExA(WH_CBT, WorldEndHook, nullptr, GetCurrentThreadId());
    Command(109);
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(IsWindow(world));
    EXPECT_TRUE(gLibraryLoadedAtWorldEnd);
    EXPECT_FALSE(IsWindow(frame));
    // The names passed to Names are left out of the result, so closing views does not disturb the
    // exact order expected of the other two calls.
    EXPECT_EQ(seams::Names({"SViewClose"}), (std::vector<std::string>{"SFrameDestroy", "SAppTerminate"}));
    EXPECT_EQ(CallsOf("SFrameDestroy")[0].Handle<HWND>(0), frame);
    EXPECT_TRUE(libraryLoadedAtTerminate);
    EXPECT_EQ(gApp.worldLibrary, nullptr);
}

// ---- Keys -------------------------------------------------------------------------------

struct KeyCase {
    // A virtual key code. For letters this is the upper-case character, whatever the state of
    // Shift.
    int key;
    bool ctrl, shift;
    bool wasDown;                   // the key data's previous-state bit
    const char* handler;            // the shell call it leads to, or null for none
};

// Some rows settle which modifier wins: Ctrl+Shift+Insert copies and does not paste. Others show
// that a key already held down is ignored for Delete and Ctrl+Z, but is passed on for an arrow.
const KeyCase kKeys[] = {
    {VK_INSERT, true, false, false, "SMenuEditCopy"},
    {VK_INSERT, false, true, false, "SMenuEditPaste"},
    {VK_INSERT, true, true, false, "SMenuEditCopy"},
    {VK_INSERT, false, false, false, nullptr},
    {VK_DELETE, false, true, false, "SMenuEditCut"},
    {VK_DELETE, false, false, false, "SMenuEditDelete"},
    {VK_DELETE, false, false, true, nullptr},       // held down: deleted once
    {'A', true, false, false, "SMenuEditSelectAll"},
    {'C', true, false, false, "SMenuEditCopy"},
    {'Q', true, false, false, "SMenuViewSimulate"},
    {'V', true, false, false, "SMenuEditPaste"},
    {'X', true, false, false, "SMenuEditCut"},
    {'Z', true, false, false, "SMenuEditUndo"},
    {'Q', false, false, false, nullptr},
    {'Z', true, false, true, nullptr},
    {VK_F1, false, false, false, "MainHelp"},
    {VK_F4, true, false, false, "SViewClose"},
    {VK_F4, false, false, false, nullptr},
    {VK_LEFT, false, false, false, "SKeyProcess"},
    {VK_LEFT, false, false, true, "SKeyProcess"},   // an auto-repeated arrow still walks
    {'B', false, true, false, "SKeyProcess"},
};

// A key message does not say which modifiers are held, so the thread's keyboard table is set to
// what GetKeyState should report. The setting lasts beyond the call, so the tests end by releasing
// both keys.
void KeysHeld(bool ctrl, bool shift)
{
    BYTE state[256] = {};
    // Starting from the present table leaves the other keys as they are.
    GetKeyboardState(state);
    // The high bit, 0x80, means that the key is down.
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
}

TEST_F(Commands, ShortcutsOfTheFrame)
{
    HWND view = ViewNew("View 1");
    ASSERT_NE(view, nullptr);
    // These calls may be recorded along the way and are not what a shortcut is judged by.
    const std::vector<std::string> quiet = {"SViewActivate", "SMenuLoopEnter", "SMenuLoopExit"};
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " ctrl " << k.ctrl << " shift " << k.shift
                                        << " was down " << k.wasDown);
        KeysHeld(k.ctrl, k.shift);
        seams::Clear();
        // The low word is the repeat count, here 1. Bit 30 is the previous state, so a held key
        // gives 0x40000001.
        LPARAM data = 1 | (k.wasDown ? 0x40000000 : 0);
        SendMessageA(frame, WM_KEYDOWN, k.key, data);
        std::vector<std::string> names = seams::Names(quiet);
        if (!k.handler) {
            // The text after << is evaluated only when the check fails, so names[0] is not read
            // from an empty list.
            EXPECT_TRUE(names.empty()) << names[0];
            continue;
        }
        ASSERT_EQ(names, std::vector<std::string>{k.handler});
        const Call c = seams::CallsOf(k.handler)[0];
        // Help is asked for by the frame even though a view is open. The other shortcuts go to the
        // view.
        EXPECT_EQ(c.Handle<HWND>(0), k.key == VK_F1 ? frame : view);
        if (k.key == VK_F1) {
            EXPECT_EQ(c.Arg(2), 11);
        }
        if (std::string(k.handler) == "SKeyProcess") {
            EXPECT_EQ(c.Arg(1), k.key);
            EXPECT_EQ(c.Arg(2), 1);
            // The upper half of the key data is passed on: 0x4000 for the arrow that was already
            // down, otherwise 0.
            EXPECT_EQ(c.Arg(3), HIWORD(data));
        }
    }
    KeysHeld(false, false);
}

// A repeat count of 1 is the only one accepted, even for the arrow, whose repeats do get through
// when each comes as its own message.
TEST_F(Commands, KeyUpsAndRepeatCountsAboveOneAreDropped)
{
    ASSERT_NE(ViewNew("View 1"), nullptr);
    KeysHeld(false, false);
    // Bits 30 and 31 are both set, as in a real key-up message.
    SendMessageA(frame, WM_KEYUP, VK_DELETE, 1 | 0xC0000000);
    SendMessageA(frame, WM_KEYDOWN, VK_DELETE, 2);
    SendMessageA(frame, WM_KEYDOWN, VK_LEFT, 3);
    EXPECT_EQ(seams::Count("SMenuEditDelete"), 0);
    EXPECT_EQ(seams::Count("SKeyProcess"), 0);
}

// The program's own table is loaded from its resources, and messages made by hand are put through
// TranslateAcceleratorA, so table and routing are tested together.
TEST_F(Commands, AcceleratorTable)
{
    HWND view = ViewNew("View 1");
    ASSERT_NE(view, nullptr);
    HACCEL table = LoadAcceleratorsA(gApp.instance, MAKEINTRESOURCEA(IDA_FRAME));
    ASSERT_NE(table, nullptr);
    // A view is active: its menu is installed (a greyed item turns its shortcut off).
    HMENU menu = LoadMenuA(gApp.instance, MAKEINTRESOURCEA(IDM_VIEW));
    SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(menu), 0);
    struct Case {
        UINT message;
        // For WM_CHAR this is a control character: 14 is Ctrl+N because N is the 14th letter, and
        // 23 is Ctrl+W. Ctrl is already part of the character, so those rows hold no modifier.
        WPARAM key;
        bool ctrl, shift;
        const char* handler;
        HWND target;
    } cases[] = {
        {WM_KEYDOWN, 'N', true, false, "SMenuFileNew", frame},
        {WM_KEYDOWN, VK_F4, false, true, "SMenuWindowTile", frame},
        {WM_KEYDOWN, VK_F5, false, true, "SMenuWindowCascade", frame},
        {WM_CHAR, 14, false, false, "SMenuFileNew", frame},
        {WM_CHAR, 15, false, false, "SMenuFileOpen", frame},
        {WM_CHAR, 16, false, false, "SMenuFilePrint", frame},
        {WM_CHAR, 18, false, false, "SMenuToolsCamera", view},
        {WM_CHAR, 19, false, false, "SMenuFileSave", view},
        {WM_CHAR, 23, false, false, "SMenuFileClose", view},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        KeysHeld(c.ctrl, c.shift);
        seams::Clear();
        MSG msg = {};
        msg.hwnd = frame;
        msg.message = c.message;
        msg.wParam = c.key;
        msg.lParam = 1;
        // The translation sends the command and returns only after it has been handled, so the
        // recorded calls can be read straight away.
        EXPECT_TRUE(TranslateAcceleratorA(frame, table, &msg));
        std::vector<Call> calls = CallsOf(c.handler);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Handle<HWND>(0), c.target);
    }
    KeysHeld(false, false);
    DestroyAcceleratorTable(table);
}

// ---- Toggles ----------------------------------------------------------------------------

using FlagList = std::vector<std::pair<intptr_t, intptr_t>>;

// Runs toggle commands with one view open and compares the edit mode bits handed to the shell.
// Answer 0 from SMouseEditModeFlagSet accepts a change and 1 refuses it.
class Toggles : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        view = ViewNew("View 1");
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the view again.
        ASSERT_NE(view, nullptr);
        seams::Answer("SMouseEditModeFlagSet", 0);
        // Drops the calls made while the view was opened, so that FlagCalls starts empty.
        seams::Clear();
    }

    bool Checked(int command) { return SendMessageA(gApp.toolBar, TB_ISBUTTONCHECKED, command, 0) != 0; }
    // Changes the button without sending a command. A test therefore first gives the button the
    // state a click would leave and then sends the command itself.
    void Check(int command, bool on) { SendMessageA(gApp.toolBar, TB_CHECKBUTTON, command, on); }
    int Image(int command) { return static_cast<int>(SendMessageA(gApp.toolBar, TB_GETBITMAP, command, 0)); }

    // The (bit, on) pairs handed to SMouseEditModeFlagSet, in order.
    FlagList FlagCalls()
    {
        // Holds what was recorded since the last Clear. The order is kept because clearing one bit
        // before setting another is part of what is tested.
        FlagList flags;
        for (const Call& c : CallsOf("SMouseEditModeFlagSet")) {
            EXPECT_EQ(c.Handle<HWND>(0), view);
            flags.emplace_back(c.Arg(1), c.Arg(2));
        }
        return flags;
    }

    HWND view = nullptr;
};

TEST_F(Toggles, AlignmentFromTheMenuAndTheToolbar)
{
    // The view's menu: Smart Alignment checked, the others not.
    HMENU menu = LoadMenuA(gApp.instance, MAKEINTRESOURCEA(IDM_VIEW));
    SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(menu), 0);
    struct Case {
        int id;
        // Used for toolbar identifiers only, those above 1000. The menu rows leave the buttons
        // alone.
        bool checkButton;
        FlagList flags;
    } cases[] = {
        {904, false, {{16, 0}, {8, 1}}},    // Align to Grid on leaves Align to Part first
        {905, false, {{16, 1}}},            // Align to Part alone
        {906, false, {{32, 0}}},            // Smart Alignment was checked: off
        {1103, true, {{16, 0}, {8, 1}}},
        {1104, true, {{16, 1}}},
        {1105, false, {{32, 0}}},           // the toolbar turned it off
        {1105, true, {{16, 0}, {32, 1}}},
    };
    // The rows run on one frame without resetting it, so their order matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.id > 1000) {
            Check(c.id, c.checkButton);
        }
        seams::Clear();
        Command(c.id);
        EXPECT_EQ(FlagCalls(), c.flags);
        // One update of the status text per command, even where two bits were changed.
        EXPECT_EQ(seams::Count("SEStatusAlignTextSet"), 1);
    }
}

// Accepted, command 1103 would clear 16 and then set 8. With the first step refused, the second is
// not tried and the status text is not touched.
TEST_F(Toggles, ARefusedEditModeChangeStopsTheChain)
{
    seams::Answer("SMouseEditModeFlagSet", 1);
    Check(1103, true);
    Command(1103);
    EXPECT_EQ(FlagCalls(), (FlagList{{16, 0}}));
    EXPECT_EQ(seams::Count("SEStatusAlignTextSet"), 0);

    // The refusal stays in force, because Clear leaves the answers alone.
    seams::Clear();
    Check(1106, true);
    Command(1106);
    EXPECT_EQ(FlagCalls(), (FlagList{{128, 1}}));
    EXPECT_EQ(seams::Count("SMenuEditLock"), 0);
    EXPECT_TRUE(Checked(1106));     // the button keeps its new look
    EXPECT_EQ(Image(1106), gApp.lockImage + 1);
}

// The two bits replace each other, and the old one is cleared before the new one is set: 4 off
// then 2 on, and the reverse when the button comes up.
TEST_F(Toggles, RotateChoosesTheHandles)
{
    Check(1001, true);
    Command(1001);
    EXPECT_EQ(FlagCalls(), (FlagList{{4, 0}, {2, 1}}));
    seams::Clear();
    Check(1001, false);
    Command(1001);
    EXPECT_EQ(FlagCalls(), (FlagList{{2, 0}, {4, 1}}));
}

// Bit 128 follows the wanted lock state, while 256 is cleared whichever way the lock goes.
// Argument 1 of SMenuEditLock is the command that asked, so the shell can tell button and menu
// apart.
TEST_F(Toggles, LockFromTheToolbarAndFromThePartMenu)
{
    Check(1106, true);
    Command(1106);
    EXPECT_EQ(FlagCalls(), (FlagList{{128, 1}, {256, 0}}));
    EXPECT_EQ(Image(1106), gApp.lockImage + 1);
    ASSERT_EQ(seams::Count("SMenuEditLock"), 1);
    EXPECT_EQ(CallsOf("SMenuEditLock")[0].Arg(1), 1106);

    // From the part menu the new state is the opposite of the button's, which stays.
    seams::Clear();
    Command(216);
    EXPECT_EQ(FlagCalls(), (FlagList{{128, 0}, {256, 0}}));
    EXPECT_TRUE(Checked(1106));
    EXPECT_EQ(CallsOf("SMenuEditLock")[0].Arg(1), 216);

    seams::Clear();
    Check(1106, false);
    Command(1106);
    EXPECT_EQ(FlagCalls(), (FlagList{{128, 0}, {256, 0}}));
    EXPECT_EQ(Image(1106), gApp.lockImage);
}

// Unlike Rotate and Lock, the command finds the button in its state from before the press and has
// to change the button itself.
TEST_F(Toggles, GoTo)
{
    // Pressed while checked: the mode goes off and nothing else happens.
    Check(217, true);
    Command(217);
    EXPECT_EQ(FlagCalls(), (FlagList{{64, 0}}));
    EXPECT_EQ(seams::Count("SMenuEditGoto"), 0);
    EXPECT_FALSE(Checked(217));

    // Pressed while unchecked: on, then the shell's Go To; the button follows the mode.
    for (uint32_t modeAfter : {64u, 0u}) {
        SCOPED_TRACE(modeAfter);
        seams::Clear();
        Check(217, false);
        seams::Answer("SMouseEditModeFlagGet", modeAfter);
        Command(217);
        EXPECT_EQ(FlagCalls(), (FlagList{{64, 1}}));
        EXPECT_EQ(seams::Count("SMenuEditGoto"), 1);
        EXPECT_EQ(Checked(217), modeAfter != 0);
    }
}

// Here answer 1 means success and 0 failure, the opposite of SMouseEditModeFlagSet.
TEST_F(Toggles, ShowGridPutsTheButtonBackWhenTheShellFails)
{
    seams::Answer("SViewGridStateGet", 0);
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        // Check mark and picture are both reset, since the successful first pass leaves both
        // changed.
        Check(305, false);
        SendMessageA(gApp.toolBar, TB_CHANGEBITMAP, 305, gApp.gridImage);
        seams::Answer("SMenuViewShowGrid", answer);
        seams::Clear();
        Command(305);
        ASSERT_EQ(seams::Count("SMenuViewShowGrid"), 1);
        EXPECT_EQ(CallsOf("SMenuViewShowGrid")[0].Arg(3), 1);
        EXPECT_EQ(Checked(305), answer == 1);
        EXPECT_EQ(Image(305), gApp.gridImage + (answer == 1 ? 1 : 0));
    }
}

// Focus stores "100%". The first pass accepts "abc" and leaves it. The second refuses it and must
// bring "100%" back, although the box has not gained focus again in between.
TEST_F(Toggles, ARefusedZoomTextIsReplacedByTheTextSavedOnFocus)
{
    HWND box = gApp.zoomBox;
    SetWindowTextA(box, "100%");
    Command(1100, CBN_SETFOCUS, box);
    SetWindowTextA(box, "abc");
    for (int answer : {0, 1}) {
        seams::Answer("SViewZoom", answer);
        seams::Clear();
        SetWindowTextA(box, "abc");
        Command(1100, CBN_KILLFOCUS, box);
        ASSERT_EQ(seams::Count("SViewZoom"), 1);
        EXPECT_EQ(CallsOf("SViewZoom")[0].Handle<HWND>(1), box);
        char text[64];
        GetWindowTextA(box, text, sizeof text);
        EXPECT_STREQ(text, answer ? "100%" : "abc");
    }
}

TEST_F(Toggles, ToolbarAndStatusBarAreShownOrHiddenAndRemembered)
{
    Command(301);
    Pump();
    // The style bit is read instead of IsWindowVisible, which would also depend on the parent
    // windows being visible.
    EXPECT_FALSE(GetWindowLongPtrA(gApp.toolBar, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolbar"), "0");
    RECT client;
    GetWindowRect(gApp.viewClient, &client);
    // A null source means screen coordinates. Two points are mapped because a RECT is two corners.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.top, 0);       // laid out again without the toolbar
    Command(301);
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolbar"), "1");
    Command(302);
    EXPECT_FALSE(GetWindowLongPtrA(gApp.statusBar, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowStatusbar"), "0");
}

} // namespace
