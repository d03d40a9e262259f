// The services the engine calls back: view windows, menus, status text, progress bar, toolbar,
// cursors and web pages.
#include "shelltest.h"

#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include "../../uishell/shell.h"

namespace {

// Gives the window's outer rectangle in the coordinates of the client area that holds the views.
// The two corners are passed to MapWindowPoints as two points, so the result can be compared
// directly with offsets and sizes inside that area.
RECT InClient(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, gApp.viewClient, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Title(HWND window)
{
    char text[520] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The view window keeps its record pointer in its extra bytes at offset 0. GetWindowLongPtrA gives
// 0 when it fails, so callers assert that the result is not null before using it.
SView* RecordOf(HWND view)
{
    return reinterpret_cast<SView*>(GetWindowLongPtrA(view, 0));
}

// MF_BYCOMMAND also searches the submenus, so a popup or a whole menu bar can be passed. The text
// stays empty when the command is not found.
std::string ItemText(HMENU menu, UINT command)
{
    char text[260] = "";
    GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// These are matched against the second word of a template's id, so the tests do not depend on the
// order in which the templates are listed.
const uint32_t kNormalTemplate = 0x025A5350;
const uint32_t kFloorPlanTemplate = 0x031436D0;

// A new untitled project from a built-in template (Normal unless given); its active view
// window.
HWND NewProject(uint32_t templateId = kNormalTemplate)
{
    // The list ends with a null pointer and must be given back with ESHTblTemplateDel. That
    // happens only after ESFileNew, because the index passed there refers to this list.
    EFileSummary** templates = ESHTblTemplateNew();
    if (!templates)
        return nullptr;
    int32_t normal = -1;
    // The loop does not stop at a match, so the last template with this id would win. The index
    // stays -1 when there is none, and the engine is then not asked for a file at all.
    for (int32_t i = 0; templates[i]; ++i)
        if (templates[i]->id.w[1] == templateId)
            normal = i;
    char label[] = "1Normal";
    ResultCode result = normal >= 0 ? ESFileNew(normal, label) : RC_FAIL;
    ESHTblTemplateDel(templates);
    Pump();
    // A failure is reported here but does not stop the calling test, since this is a helper that
    // returns a value. Callers therefore assert that the window is not null.
    EXPECT_EQ(result, RC_OK) << normal;
    if (result != RC_OK)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0));
}

// Each test starts with a running frame. A fatal failure in SetUp makes the test framework skip
// the test body, so the bodies may use the frame and the gApp windows without checking them.
class Services : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
    }
};

} // namespace

TEST_F(Services, ViewWindowsCascadeAndStartAgainWhenTheNextWouldCross)
{
    ClientSize(1000, 700);
    // The expected cascade offset is the height of a caption button plus that of the sizing frame,
    // read from the system because both vary with its settings.
    int step = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    std::vector<HWND> views;
    for (int i = 0; i < 3; ++i)
        views.push_back(NewProject());
    ASSERT_NE(views[0], nullptr);
    // Positions are checked relative to the first window, so the test does not fix where the
    // cascade begins.
    RECT first = InClient(views[0]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(views[i], nullptr);
        RECT r = InClient(views[i]);
        EXPECT_EQ(r.left, first.left + i * step) << i;
        EXPECT_EQ(r.top, first.top + i * step) << i;
        EXPECT_EQ(r.right - r.left, 640);
        EXPECT_EQ(r.bottom - r.top, 480);
    }
    EXPECT_EQ(Title(views[0]), "Normal - Room - Perspective");
    EXPECT_EQ(Title(frame), "Vexmar Domvira3D - untitled.kvp");
    // The system menu's Close names its shortcut.
    char close[64] = "";
    // In the standard system menu Close is at position 6, after Restore, Move, Size, Minimize,
    // Maximize and the separator.
    GetMenuStringA(GetSystemMenu(views[0], FALSE), 6, close, sizeof close, MF_BYPOSITION);
    EXPECT_STREQ(close, "&Close\tCtrl+F4");

    // A client in which the next window would cross its bottom edge.
    ClientSize(1000, 480 + first.top + 3 * step - 10);
    // The fourth window would have its top at first.top + 3 * step and its bottom 480 lower, which
    // is 10 pixels below the client just set. With first.top 0 and a step of 30, the client is 560
    // high and the bottom would be at 570. The cascade must then start again at the corner.
    HWND again = NewProject();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(InClient(again).left, 0);
    EXPECT_EQ(InClient(again).top, 0);
}

TEST_F(Services, NarrowClientGivesAPerspectiveWindowExactlyItsWidth)
{
    ClientSize(500, 700);
    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    RECT client;
    // The width is read back from the view client itself, so the expectation does not rest on the
    // size asked for above. A client.right of 500 calls for a window 501 wide, not the usual 640.
    GetClientRect(gApp.viewClient, &client);
    RECT r = InClient(view);
    EXPECT_EQ(r.right - r.left, client.right + 1);
}

TEST_F(Services, CatalogsGetNoWindowAndTitlesFollowTheKind)
{
    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    size_t before = ViewWindows().size();
    int32_t index = ViewIndexOf(view);
    ASSERT_GE(index, 0);
    // Kinds 2 and 8 succeed without making a window, so success alone does not mean that one
    // exists. The count of view windows taken before shows this.
    EXPECT_EQ(SEWindowNew(index, 2), RC_OK);
    EXPECT_EQ(SEWindowNew(index, 8), RC_OK);
    EXPECT_EQ(SEWindowNew(-2, 1), RC_FAIL);
    EXPECT_EQ(ViewWindows().size(), before);

    // The kind passed in decides the form of the title, whatever the window shows: kind 2 gives
    // the name alone, kind 4 adds the room and the view.
    EXPECT_EQ(SEViewWindowTitleSet(view, 2), RC_OK);
    EXPECT_EQ(Title(view), "Normal");
    EXPECT_EQ(SEViewWindowTitleSet(view, 4), RC_OK);
    EXPECT_EQ(Title(view), "Normal - Room - Perspective");
    // The frame is a valid window but not a view, and must be refused just like a null handle.
    EXPECT_EQ(SEViewWindowTitleSet(frame, 1), RC_FAIL);
    EXPECT_EQ(SEViewWindowTitleSet(nullptr, 1), RC_FAIL);
}

TEST_F(Services, FailureAfterBindingLeavesNoWindowAndAClearEntry)
{
    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    int32_t index = ViewIndexOf(view);
    ASSERT_GE(index, 0);
    // The view's window goes, and a new one for the same view cannot get its title.
    SEWindowClose(index);
    Pump();
    EXPECT_FALSE(IsWindow(view));
    // From here ESWindowInfoGet answers null, so the title cannot be made and SEWindowNew fails
    // late, when the window already exists and is bound to the view. The seam is switched off
    // again straight after the call so that the checks below see the engine's own answers.
    Seams().infoFail(1);
    EXPECT_EQ(SEWindowNew(index, 1), RC_FAIL);
    Seams().infoFail(0);
    Pump();
    EXPECT_TRUE(ViewWindows().empty());
    // The map entry outlives the window and must not keep handles to it. The test's
    // ESWindowViewShow, for one, asks for a new window only while entry->window is null.
    EViewMap* entry = ESViewMapPtr(EngineGet(), index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->window, nullptr);
    EXPECT_EQ(entry->viewport, nullptr);
}

TEST_F(Services, PerspectiveResetWithResizeShrinksByTheScrollBars)
{
    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    RECT before;
    GetWindowRect(view, &before);
    EXPECT_EQ(SEViewWindowReset(view, 1), RC_OK);
    RECT after;
    GetWindowRect(view, &after);
    // The reset takes away the scroll bar's size less one pixel in each direction. With scroll
    // bars 17 pixels wide, the window becomes 16 narrower.
    EXPECT_EQ((after.right - after.left) - (before.right - before.left), 1 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ((after.bottom - after.top) - (before.bottom - before.top), 1 - GetSystemMetrics(SM_CYHSCROLL));
    SView* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    // A perspective view has neither a horizontal scroll bar nor a distance trackbar, so code that
    // uses these fields must allow for null.
    EXPECT_EQ(record->hScroll, nullptr);
    EXPECT_EQ(record->distance, nullptr);
    EXPECT_EQ(SEViewWindowReset(frame, 0), RC_FAIL);
}

TEST_F(Services, ActiveViewAndItsUndoLabel)
{
    // Both variables start with values that cannot be the right answer, which proves that the call
    // writes -1 and null when no view is active.
    int32_t index = 7;
    HWND window = frame;
    EXPECT_EQ(SEWindowActiveViewGet(&index, &window), RC_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(SEEditUndo(1), RC_OK);     // no view: nothing to label

    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SEWindowActiveViewGet(&index, &window), RC_OK);
    EXPECT_EQ(window, view);
    EXPECT_EQ(index, ViewIndexOf(view));
    SView* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    SMenuGroupEntry* groups = MenuGroups(record);
    ASSERT_NE(groups, nullptr);
    HMENU edit = groups[1].popup;
    ASSERT_NE(edit, nullptr);
    // Operations 1 to 5 have names. Any other value tried here, 0 and 6, leaves the name out but
    // keeps the mnemonic and the shortcut.
    const std::pair<int32_t, const char*> labels[] = {
        {1, "&Undo Add\tCtrl+Z"},    {2, "&Undo Delete\tCtrl+Z"}, {3, "&Undo Resize\tCtrl+Z"},
        {4, "&Undo Move\tCtrl+Z"},   {5, "&Undo Rotate\tCtrl+Z"}, {0, "&Undo \tCtrl+Z"},
        {6, "&Undo \tCtrl+Z"},
    };
    for (auto [op, text] : labels) {
        EXPECT_EQ(SEEditUndo(op), RC_OK);
        EXPECT_EQ(ItemText(edit, 200), text) << op;
    }
    // Entry n carries the bit 1 << n, so the nine groups run from 1 to 256. The Edit popup at
    // index 1 is thus group 2, the value SEMenuEnable is given for it below.
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(groups[n].group, 1u << n);
}

TEST_F(Services, DestroyedViewMenuNeverStaysTheMenuBar)
{
    // Taken before any view exists, so this is the frame's own menu, the one that must come back.
    HMENU frameMenu = GetMenu(frame);
    HWND view = NewProject();
    ASSERT_NE(view, nullptr);
    SView* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    // Makes the view's menu the menu bar, as for an active view. Closing the view destroys that
    // menu, so the frame must get its own back or it would be left with a dead handle.
    SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(record->menu), 0);
    ASSERT_EQ(GetMenu(frame), record->menu);
    SEWindowClose(ViewIndexOf(view));
    Pump();
    EXPECT_TRUE(IsMenu(GetMenu(frame)));
    EXPECT_EQ(GetMenu(frame), frameMenu);
}

TEST_F(Services, MenuEnableByGroupAndBits)
{
    HMENU menu = GetMenu(frame);
    auto state = [&](UINT command) { return GetMenuState(menu, command, MF_BYCOMMAND); };
    struct Case {
        SMenuGroup group;
        uint32_t mask;
        int32_t flag;
        UINT command;
        UINT expected;      // MF_GRAYED or MF_CHECKED bits of the item afterwards
        UINT bits;
    };
    // Within a group, bit n of the mask stands for the n-th command: in group 1, 0x8 is 103 and
    // 0x10 is 104. Flag 0 enables and 1 grays, but command 305 is checked instead, and there 1
    // unchecks while 0 and 7 check. Groups 8 and 32 stay gray even with flag 0. The rows run in
    // order on one menu, so each starts from the state the earlier ones left.
    const Case cases[] = {
        {1, 0x8 | 0x10, 0, 103, 0, MF_GRAYED},     {1, 0x8 | 0x10, 0, 104, 0, MF_GRAYED},
        {1, 0x8, 1, 103, MF_GRAYED, MF_GRAYED},    {1, 0x1, 1, 100, MF_GRAYED, MF_GRAYED},
        {1, 0x1, 0, 100, 0, MF_GRAYED},            {2, 0x4, 0, 202, 0, MF_GRAYED},
        {4, 0x2, 1, 301, MF_GRAYED, MF_GRAYED},    {4, 0x2, 0, 301, 0, MF_GRAYED},
        {4, 0x20, 0, 305, MF_CHECKED, MF_CHECKED}, {4, 0x20, 1, 305, 0, MF_CHECKED},
        {4, 0x20, 7, 305, MF_CHECKED, MF_CHECKED}, {16, 0x2, 1, 901, MF_GRAYED, MF_GRAYED},
        {8, 0x1, 0, 800, MF_GRAYED, MF_GRAYED},    {32, 0xFFFF, 0, 500, MF_GRAYED, MF_GRAYED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SEMenuEnable(c.group, c.mask, c.flag), RC_OK);
        EXPECT_EQ(state(c.command) & c.bits, c.expected) << c.group << " " << c.mask << " " << c.flag;
    }
    // Enabled by hand first, so that the gray state found below can only come from the call. Group
    // 64 grays it even with an empty mask.
    EnableMenuItem(menu, 603, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_EQ(SEMenuEnable(64, 0, 0), RC_OK);
    EXPECT_TRUE(state(603) & MF_GRAYED);
    // 65 is 64 and 1 together. Groups are compared as whole values, not bit by bit, so command
    // 100, which the table left enabled, is not grayed, and the call still succeeds.
    EXPECT_EQ(SEMenuEnable(65, 0x1, 1), RC_OK);
    EXPECT_FALSE(state(100) & MF_GRAYED);
}

TEST_F(Services, AlignmentTextInStatusPartTwo)
{
    auto part2 = [] {
        char text[64] = "";
        SendMessageA(gApp.statusBar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    // Several bits may be set at once and the order of precedence matters: 0x10 wins over 0x20,
    // and 0x20 over 0x8. With none of the three the part is emptied, so no old text stays behind.
    const std::pair<EditModeFlags, const char*> cases[] = {
        {0x10 | 0x20 | 0x8, "Align to Part"}, {0x20 | 0x8, "Smart Alignment"}, {0x8, "Align to Grid"}, {0x4, ""},
    };
    for (auto [flags, text] : cases) {
        // Replaces the edit mode the shell reads, so no project is needed.
        Seams().modeSet(1, flags);
        EXPECT_EQ(SEStatusAlignTextSet(), RC_OK);
        EXPECT_EQ(part2(), text) << flags;
    }
}

TEST_F(Services, ProgressValuesStayWithinTheBarAndMoveOnlyWhileItShows)
{
    HWND bar = gApp.progressBar;
    // Reads the control itself, to check that it agrees with the value the shell keeps.
    auto position = [&] { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); };
    ShowWindow(bar, SW_HIDE);
    EXPECT_EQ(SEProgressBarValueSet(40), RC_FAIL);
    EXPECT_EQ(SEProgressBarValueGet(), 0);
    ASSERT_EQ(SEProgressBarDisplay(), RC_OK);
    // Values above 100 are cut to 100, both in the kept value and in the control.
    EXPECT_EQ(SEProgressBarValueSet(150), RC_OK);
    EXPECT_EQ(SEProgressBarValueGet(), 100);
    EXPECT_EQ(position(), 100);
    SEProgressBarValueSet(50);
    // 50 + 30 gives 80, the next step would give 110 and is held at 100, and a further one stays
    // there.
    for (int expected : {80, 100, 100}) {
        EXPECT_EQ(SEProgressBarValueIncr(30), RC_OK);
        EXPECT_EQ(SEProgressBarValueGet(), expected);
    }
    SEProgressBarValueSet(50);
    // The parameter is an unsigned 16-bit value, so -5 arrives as 65531. It must be read as signed
    // again: 50 - 5 gives 45, not a jump to the upper limit.
    EXPECT_EQ(SEProgressBarValueIncr(static_cast<uint16_t>(-5)), RC_OK);
    EXPECT_EQ(SEProgressBarValueGet(), 45);
    EXPECT_EQ(position(), 45);
    EXPECT_EQ(SEProgressBarTextSet("Reading", "room.kvp"), RC_OK);
    char text[64] = "";
    SendMessageA(gApp.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Reading room.kvp");

    EXPECT_EQ(SEProgressBarHide(), RC_OK);
    EXPECT_FALSE(IsWindowVisible(bar));
    SendMessageA(gApp.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Ready");
    // A step while the bar is hidden is refused and leaves the kept value at 45.
    EXPECT_EQ(SEProgressBarValueIncr(10), RC_FAIL);
    EXPECT_EQ(SEProgressBarValueGet(), 45);
    // Reset differs from the step above: it reports failure while the bar is hidden, yet the kept
    // value does go back to 0.
    EXPECT_EQ(SEProgressBarValueReset(), RC_FAIL);
    EXPECT_EQ(SEProgressBarValueGet(), 0);

    // The progress bar cannot be displayed while the status bar is hidden. The status bar is shown
    // again afterwards.
    ShowWindow(gApp.statusBar, SW_HIDE);
    EXPECT_EQ(SEProgressBarDisplay(), RC_FAIL);
    ShowWindow(gApp.statusBar, SW_SHOW);
}

TEST_F(Services, ToolbarEnablesByMaskAndGridAndLockChangeTheirPictures)
{
    HWND bar = gApp.toolBar;
    auto enabled = [&](int command) { return SendMessageA(bar, TB_ISBUTTONENABLED, command, 0) != 0; };
    auto checked = [&](int command) { return SendMessageA(bar, TB_ISBUTTONCHECKED, command, 0) != 0; };
    auto image = [&](int command) { return static_cast<int>(SendMessageA(bar, TB_GETBITMAP, command, 0)); };

    // 0x200 is the button 1001 and 0x400 is 1002. Both are switched on and off together first, so
    // that the next call with 0x200 alone proves that the other is left as it was.
    EXPECT_EQ(SEToolbarEnable(0x600, 1), RC_OK);
    EXPECT_TRUE(enabled(1001));
    EXPECT_TRUE(enabled(1002));
    SEToolbarEnable(0x600, 0);
    EXPECT_EQ(SEToolbarEnable(0x200, 1), RC_OK);
    EXPECT_TRUE(enabled(1001));
    EXPECT_FALSE(enabled(1002));
    // These bits reach the zoom and view boxes, which are windows of their own and so are checked
    // with IsWindowEnabled.
    EXPECT_EQ(SEToolbarEnable(0x10000 | 0x80000, 1), RC_OK);
    EXPECT_TRUE(IsWindowEnabled(gApp.zoomBox));
    EXPECT_TRUE(IsWindowEnabled(gApp.viewBox));

    SEToolbarEnable(0x4000 | 0x8000, 1);
    // The plain picture is read, not assumed. The checked picture is the one right after it.
    int grid = image(305);
    EXPECT_EQ(SEToolbarStateSet(0x4000, 1), RC_OK);
    EXPECT_TRUE(checked(305));
    EXPECT_EQ(image(305), grid + 1);
    // Setting the same state twice must not move on by another picture: the state is set, not
    // toggled.
    SEToolbarStateSet(0x4000, 1);
    EXPECT_EQ(image(305), grid + 1);
    SEToolbarStateSet(0x4000, 2);
    EXPECT_FALSE(checked(305));
    EXPECT_EQ(image(305), grid);

    SEToolbarStateSet(0x8000, 1);
    EXPECT_EQ(image(1106), 23);
    EXPECT_TRUE(checked(1106));
    SEToolbarStateSet(0x8000, 2);
    EXPECT_EQ(image(1106), 22);
    EXPECT_FALSE(checked(1106));
    // State 3 is the third one, neither checked nor unchecked.
    SEToolbarStateSet(0x8000, 3);
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONINDETERMINATE, 1106, 0));
}

namespace {

// A COLORREF holds red in its lowest byte, while the pixels it is compared with hold blue there.
// Pure red, 0x0000FF as a COLORREF, becomes 0xFF0000.
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

} // namespace

TEST_F(Services, DistanceTrackbarShowsAnUpwardMarkerAtItsThumb)
{
    HWND view = NewProject(kFloorPlanTemplate);     // its top view, a parallel one, is active
    ASSERT_NE(view, nullptr);
    SView* record = RecordOf(view);
    ASSERT_NE(record, nullptr);
    HWND trackbar = record->distance;
    ASSERT_NE(trackbar, nullptr);
    MoveWindow(trackbar, 0, 0, 24, 200, FALSE);     // where the view's layout would put it
    // The middle of the range keeps the thumb away from both ends, so there is background to
    // sample above and below it.
    SendMessageA(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageA(trackbar, TBM_SETPOS, TRUE, 50);
    InvalidateRect(trackbar, nullptr, TRUE);
    UpdateWindow(trackbar);

    RECT client, thumb = {};
    GetClientRect(trackbar, &client);
    SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int w = client.right, h = client.bottom;
    // These limits keep the points sampled below inside the picture and apart from each other. The
    // lowest one beside the thumb, thumb.bottom + 1, is at most h - 1, the last row.
    ASSERT_GT(w, 4);
    ASSERT_GT(thumb.bottom - thumb.top, 2);
    ASSERT_LT(thumb.bottom, h - 1);
    std::vector<uint32_t> pixels = WindowPixels(trackbar, w, h);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
    const uint32_t back = Rgb(GetSysColor(COLOR_SCROLLBAR)), marker = Rgb(GetSysColor(COLOR_BTNSHADOW));
    // With equal colours the marker could not be told from its background, and the checks would
    // prove nothing.
    ASSERT_NE(back, marker);
    // The triangle stands on the thumb's bottom across the whole width, its tip in the middle
    // at the thumb's top; everything else is the scroll-bar colour.
    EXPECT_EQ(at(w / 2, thumb.bottom - 1), marker);
    EXPECT_EQ(at(1, thumb.bottom - 1), marker);
    EXPECT_EQ(at(w - 3, thumb.bottom - 1), marker);
    EXPECT_EQ(at(w / 2, (thumb.top + thumb.bottom) / 2), marker);
    EXPECT_EQ(at(1, thumb.top + 1), back);
    EXPECT_EQ(at(w - 2, thumb.top + 1), back);
    EXPECT_EQ(at(w / 2, thumb.bottom + 1), back);
    EXPECT_EQ(at(w / 2, 0), back);
    EXPECT_EQ(at(w / 2, h - 1), back);
}

TEST_F(Services, DistanceTipShowsItsTextOnTheTipBackground)
{
    // The tip is the small window that follows the distance trackbar while it is dragged.
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 50, 50, 120, 20, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    Pump();
    EXPECT_EQ(SEViewDistAdjustTipTextSet("12.50 m"), RC_OK);     // no tip: nothing drawn
    Seams().distanceTipSet(tip);
    EXPECT_EQ(SEViewDistAdjustTipTextSet("12.50 m"), RC_OK);
    std::vector<uint32_t> pixels = WindowPixels(tip, 120, 20);
    const uint32_t back = Rgb(GetSysColor(COLOR_INFOBK)), ink = Rgb(GetSysColor(COLOR_INFOTEXT));
    ASSERT_NE(back, ink);
    // Counts the pixels of exactly this colour in the columns from fromX up to but not including
    // toX, over all 20 rows.
    auto count = [&](uint32_t colour, int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = fromX; x < toX; ++x)
                n += pixels[static_cast<size_t>(y) * 120 + x] == colour;
        return n;
    };
    // Text at the left, vertically centred; the rest of the tip is background.
    EXPECT_GT(count(ink, 0, 60), 10);
    EXPECT_EQ(count(ink, 90, 120), 0);
    EXPECT_EQ(count(back, 90, 120), 30 * 20);
    int top = 20, bottom = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (pixels[static_cast<size_t>(y) * 120 + x] == ink) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Rows run from 0 to 19, so centred text has a top and bottom row adding up to 19, such as 5
    // and 14. A difference of 4 allows it to sit two rows off centre. The starting values 20 and
    // -1 also add up to 19, so it is the ink count above that proves there is text.
    EXPECT_LE(std::abs((top + bottom) - 19), 4) << top << " " << bottom;

    // An empty text leaves only the background.
    EXPECT_EQ(SEViewDistAdjustTipTextSet(""), RC_OK);
    pixels = WindowPixels(tip, 120, 20);
    // All 2400 pixels are background, so the earlier text has been painted over too.
    EXPECT_EQ(count(back, 0, 120), 120 * 20);
    // The shell must forget the tip before the window goes, or it would keep a handle to a
    // destroyed window.
    Seams().distanceTipSet(nullptr);
    DestroyWindow(tip);
}

TEST_F(Services, CursorCodes)
{
    HMODULE shell = GetModuleHandleA("uishell.dll");
    // LoadCursorA returns the same shared handle for the same cursor each time, so handles can be
    // compared directly. Codes 0 and 1 both give the arrow.
    const std::pair<int32_t, HCURSOR> cursors[] = {
        {0, LoadCursorA(nullptr, IDC_ARROW)},
        {1, LoadCursorA(nullptr, IDC_ARROW)},
        {2, LoadCursorA(nullptr, IDC_NO)},
        {3, LoadCursorA(shell, MAKEINTRESOURCEA(128))},
        {4, LoadCursorA(shell, MAKEINTRESOURCEA(127))},
        {5, LoadCursorA(shell, MAKEINTRESOURCEA(161))},
        {6, LoadCursorA(shell, MAKEINTRESOURCEA(165))},
        {7, LoadCursorA(shell, MAKEINTRESOURCEA(166))},
        {8, LoadCursorA(shell, MAKEINTRESOURCEA(202))},
        {9, LoadCursorA(nullptr, IDC_WAIT)},
    };
    for (auto [code, cursor] : cursors) {
        // A cursor that could not be loaded would be null and could match a null current cursor,
        // so it is ruled out first.
        ASSERT_NE(cursor, nullptr) << code;
        EXPECT_EQ(SECursorSet(code), RC_OK);
        EXPECT_EQ(GetCursor(), cursor) << code;
    }
}

TEST_F(Services, WebPageFallsBackToTheBrowserThenSaysItCannotOpen)
{
    const char address[] = "http://www.example.com/help/Domvira3D.htm";
    EXPECT_EQ(SEHelpWeb(nullptr, address), RC_OK);
    EXPECT_EQ(OpensTake(), std::vector<std::string>{std::string(address) + "|"});

    // The answers follow ShellExecute, where only values above 32 mean success: 2 is a refusal, 42
    // an open.
    INT_PTR refusedThenOpened[] = {2, 42};
    Seams().openResultsSet(refusedThenOpened, 2);
    Seams().browserSet("\"C:\\Web\\browser.exe\"");
    EXPECT_EQ(SEHelpWeb(nullptr, address), RC_OK);
    // The address itself is tried first, then the browser with the address as its parameter. The
    // quotes around the browser's path are taken off before it is used as the file.
    EXPECT_EQ(OpensTake(), (std::vector<std::string>{std::string(address) + "|",
                                                     std::string("C:\\Web\\browser.exe|") + address}));
    EXPECT_TRUE(boxes.empty());

    // The last answer set is repeated for every further open, so one refusal covers both the
    // address and the browser.
    INT_PTR refused = 2;
    Seams().openResultsSet(&refused, 1);
    for (const char* browser : {"", "C:\\Web\\browser.exe"}) {
        boxes.clear();
        Seams().browserSet(browser);
        // The call reports success even though nothing opened. The user learns of it from the
        // message box alone.
        EXPECT_EQ(Answering(IDOK, [&] { return SEHelpWeb(nullptr, address); }), RC_OK);
        ASSERT_EQ(boxes.size(), 1u) << browser;
        EXPECT_EQ(boxes[0].text, std::string("Unable to open ") + address + ".");
        // No owner was passed, so the frame takes its place.
        EXPECT_EQ(boxes[0].owner, frame);
    }
    // Drops the opens recorded in the loop, so that the check for none below counts only its own
    // call.
    OpensTake();

    // An address that would split into several arguments is not opened at all.
    Seams().openResultsSet(refusedThenOpened + 1, 1);
    boxes.clear();
    // Opens would succeed now, since the answer set is 42, so the message can only come from the
    // address being turned down beforehand.
    const char quoted[] = "http://h/a\" --run \"x";
    Answering(IDOK, [&] { return SEHelpWeb(frame, quoted); });
    EXPECT_TRUE(OpensTake().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Unable to open ") + quoted + ".");
}

TEST_F(Services, ReplaceQueryAsksWithoutOwnerAndStoresTheAnswer)
{
    // Starts as neither answer, so a call that failed to store one would show.
    int32_t answer = -1;
    EXPECT_EQ(Answering(IDYES, [&] { return SEWindowReplaceViewQuery(0, 3, &answer); }), RC_OK);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Replace view query");
    // The second argument, 3, is the number shown in the text.
    EXPECT_EQ(boxes[0].text, "The maximum # of views for this scene (3) has been reached.\n Do you want to replace "
                             "the current view with the new view?");
    EXPECT_EQ(boxes[0].owner, nullptr);
    // No is also a success of the call. The caller has to look at the stored value, 1 for Yes and
    // 0 for No, not at the result code.
    EXPECT_EQ(Answering(IDNO, [&] { return SEWindowReplaceViewQuery(0, 3, &answer); }), RC_OK);
    EXPECT_EQ(answer, 0);
}
