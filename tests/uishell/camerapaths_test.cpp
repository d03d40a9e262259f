// The camera-path list: the paths of the program folder's "PATHS.INI" at the end of a view's
// View menu, played one at a time, stopped with their view, never ticked while a step runs.
#include "observed.h"

#include <fstream>
#include <iterator>

namespace {

// Returns one section of the paths file as text. The number is padded to two digits, so 4 gives
// "[path04]" and 10 gives "[path10]". All sections share the same two points; only the number and
// the name tell them apart.
std::string Section(int n, const std::string& name)
{
    char head[16];
    snprintf(head, sizeof head, "[path%02d]\n", n);
    return std::string(head) + "name=" + name +
           "\nnpoints=2\nloop=0\nspline=0\n"
           "point000=6.0 1.7 0.0  0.0 1.0 0.0  0.0 0.0 0.0  -30 0\n"
           "point001=0.0 1.7 6.0  0.0 1.0 0.0  0.0 0.0 0.0  -30 0\n";
}

// Joins the sections in the order given. A number left out leaves a gap in the file, as {0, 1, 2,
// 4, 5} has no "[path03]", and an empty list gives an empty file.
std::string Sections(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += Section(n, "Path " + std::to_string(n));
    return text;
}

std::string PathsFile()
{
    return ProgramFolder() + "PATHS.INI";
}

// The View popup's items from the first path item on: "id*label" with '*' when checked.
std::vector<std::string> PathItems(HMENU menu)
{
    HMENU popup = GetSubMenu(menu, 2);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        UINT id = GetMenuItemID(popup, i);
        // Ten ids, one for each path the menu can list. A separator has id 0 and an item that
        // opens a submenu gives UINT -1, so both fall outside the range and are skipped.
        if (id < 32000 || id > 32009)
            continue;
        char text[128] = "";
        GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
        bool checked = GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED;
        items.push_back(std::to_string(id) + (checked ? "*" : " ") + text);
    }
    return items;
}

// The tests overwrite the program folder's own PATHS.INI, so the fixture keeps its bytes and puts
// them back after each test.
class CameraPaths : public ShellTest {
protected:
    void SetUp() override
    {
        // Must come before any Start, which truncates the file. Binary mode here and in TearDown
        // keeps the line endings as they were.
        std::ifstream in(PathsFile(), std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        // A test may leave the steps slowed, so the delay goes back to 0 before the shell is taken
        // down. The file is restored last, once the shell has ended.
        PathStepDelaySet(0);
        ShellTest::TearDown();
        std::ofstream(PathsFile(), std::ios::binary | std::ios::trunc) << shipped;
    }
    // The shell reads the paths when the frame starts it.
    void Start(const std::string& paths)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before FrameStart reads it.
        std::ofstream(PathsFile(), std::ios::binary | std::ios::trunc) << paths;
        ASSERT_TRUE(FrameStart());
    }
    // Calls the fill routine directly on the view's menu, so a test can list the paths and their
    // check marks at any moment without opening the menu.
    void Fill(HWND view)
    {
        ObservedSeam<ResultCode (*)(HMENU)>("SeamPathMenuFill")(RecordOf(view)->menu);
    }
    // The path held in the view's record, null while none plays. It must be fetched again after
    // each command, since another path may have taken its place.
    EPath* Playing(HWND view)
    {
        return static_cast<EPath*>(RecordOf(view)->path);
    }
    std::string shipped;
};

} // namespace

// Each case writes its own file and runs a whole frame from start to end, because the paths are
// read only when the frame starts. Eleven sections give 10 items, and with section 3 missing the
// list ends at 3 although 4 and 5 exist.
TEST_F(CameraPaths, MenuListsThePathsUpToTheFirstGapAndAtMostTen)
{
    struct Case {
        std::vector<int> sections;
        size_t items;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, 5},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
        {{0, 1, 2, 4, 5}, 3},
        {{}, 0},
    };
    for (const Case& c : cases) {
        Start(Sections(c.sections));
        HWND view = ProjectNew("Normal");
        ASSERT_NE(view, nullptr);
        Fill(view);
        std::vector<std::string> items = PathItems(RecordOf(view)->menu);
        ASSERT_EQ(items.size(), c.items) << c.sections.size();
        // Ids and path names count from 0 but the label counts from 1, so the tenth item reads
        // "32009 &10 Path 9".
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i], std::to_string(32000 + i) + " &" + std::to_string(i + 1) + " Path " + std::to_string(i));
        // They stand at the end of the popup, and a refill replaces them.
        HMENU popup = GetSubMenu(RecordOf(view)->menu, 2);
        int count = GetMenuItemCount(popup);
        Fill(view);
        EXPECT_EQ(GetMenuItemCount(popup), count);
        EXPECT_EQ(PathItems(RecordOf(view)->menu), items);
        if (!items.empty()) {
            // With five paths the last entry of the popup must have id 32000 + 5 - 1 = 32004.
            EXPECT_EQ(GetMenuItemID(popup, count - 1), 32000 + items.size() - 1);
        }
        FrameEnd();
    }
}

TEST_F(CameraPaths, ChoosingPlaysAPathChoosingItAgainStopsItAndAnotherTakesOver)
{
    Start(Sections({0, 1, 2}));
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    PathStepDelaySet(0);
    SendMessageA(frame, WM_COMMAND, 32000, 0);
    ASSERT_NE(Playing(view), nullptr);
    EXPECT_STREQ(Playing(view)->name, "Path 0");
    EXPECT_EQ(Playing(view)->active, 1);
    EXPECT_TRUE(PumpUntil([] { return PathSteps() >= 2; }));
    Fill(view);
    std::vector<std::string> items = PathItems(RecordOf(view)->menu);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "32000*&1 Path 0");
    EXPECT_EQ(items[1], "32001 &2 Path 1");

    // Kept so that its active flag can be read after the second path has replaced it in the view's
    // record.
    EPath* first = Playing(view);
    SendMessageA(frame, WM_COMMAND, 32001, 0);
    ASSERT_NE(Playing(view), nullptr);
    EXPECT_STREQ(Playing(view)->name, "Path 1");
    EXPECT_EQ(first->active, 0);
    Fill(view);
    items = PathItems(RecordOf(view)->menu);
    EXPECT_EQ(items[0], "32000 &1 Path 0");
    EXPECT_EQ(items[1], "32001*&2 Path 1");

    EPath* second = Playing(view);
    SendMessageA(frame, WM_COMMAND, 32001, 0);
    EXPECT_EQ(Playing(view), nullptr);
    EXPECT_EQ(second->active, 0);
    // Delivers whatever the stopped path had already posted, so that no late tick is counted in
    // the wait below.
    Pump();
    PathStepDelaySet(0);
    // The condition is never true, so the wait runs its full length. Steps were counted earlier in
    // this test, so expecting 0 relies on the PathStepDelaySet call before it to restart the
    // count.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(PathSteps(), 0);
    Fill(view);
    for (const std::string& item : PathItems(RecordOf(view)->menu))
        EXPECT_EQ(item.find('*'), std::string::npos) << item;

    // No path at that position: nothing happens.
    EXPECT_EQ(SViewPathListActivate(view, 7), RC_OK);
    EXPECT_EQ(Playing(view), nullptr);
    EXPECT_EQ(SViewPathListActivate(frame, 0), RC_FAIL);
}

TEST_F(CameraPaths, ClosingThePlayingViewStopsTheTimer)
{
    Start(Sections({0}));
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(SViewPathListActivate(view, 0), RC_OK);
    // Fetched while the view still exists, as its record cannot be asked once the view is
    // destroyed.
    EPath* path = Playing(view);
    ASSERT_NE(path, nullptr);
    SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(view), 0);
    EXPECT_EQ(path->active, 0);
    Pump();
    PathStepDelaySet(0);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(PathSteps(), 0);
}

TEST_F(CameraPaths, NoTickIsPostedWhileAStepRuns)
{
    Start(Sections({0}));
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    // Slow steps give a timer that kept running time to post a tick in the middle of one. The
    // longer limit on the wait below leaves room for three such steps.
    PathStepDelaySet(350);
    ASSERT_EQ(SViewPathListActivate(view, 0), RC_OK);
    EXPECT_TRUE(PumpUntil([] { return PathSteps() >= 3; }, 5000));
    EXPECT_EQ(TicksDuringSteps(), 0);
    // Choosing the playing path again stops it, so nothing plays when the test ends.
    EXPECT_EQ(SViewPathListActivate(view, 0), RC_OK);
}

TEST_F(CameraPaths, OpeningTheMenuOfAViewListsHistoryAndPathsTheFramesOnlyHistory)
{
    Start(Sections({0, 1}));
    // The leading '1' belongs to the stored form of the name and does not show in the menu text
    // expected below.
    std::string older = "1C:\\p\\older.kvp";
    SFileHistoryListAdd(older.data());
    // Taken before a project is open, because the frame carries the view's menu from then on.
    HMENU own = GetMenu(frame);
    EXPECT_EQ(SMenuInit(frame, own), RC_OK);
    EXPECT_NE(MenuText(GetSubMenu(own, 0)).find("111 &1 C:\\p\\older.kvp|"), std::string::npos);
    EXPECT_EQ(MenuText(own).find("3200"), std::string::npos) << MenuText(own);

    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    HMENU menu = GetMenu(frame);
    ASSERT_EQ(menu, RecordOf(view)->menu);
    EXPECT_TRUE(PathItems(menu).empty()) << "filled when the menu opens";
    EXPECT_EQ(SMenuInit(frame, menu), RC_OK);
    EXPECT_EQ(PathItems(menu), (std::vector<std::string>{"32000 &1 Path 0", "32001 &2 Path 1"}));
    EXPECT_NE(MenuText(GetSubMenu(menu, 0)).find("111 &1 C:\\p\\older.kvp|"), std::string::npos);
    // Opening it again lists them once.
    EXPECT_EQ(SMenuInit(frame, menu), RC_OK);
    EXPECT_EQ(PathItems(menu).size(), 2u);
    // A menu that is not the frame's, or a minimised frame, is left alone.
    HWND second = ProjectNew("Normal");
    ASSERT_NE(second, nullptr);
    HMENU other = RecordOf(second)->menu;
    // Puts the first view's menu back on the frame, so that both the second view's menu and the
    // frame's own are now menus the frame does not show.
    SendMessageA(gApp.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(view), 0);
    Pump();
    ASSERT_EQ(GetMenu(frame), menu);
    EXPECT_EQ(SMenuInit(frame, other), RC_OK);
    EXPECT_TRUE(PathItems(other).empty());
    EXPECT_EQ(SMenuInit(frame, own), RC_OK);
    EXPECT_EQ(MenuText(own).find("3200"), std::string::npos);
}
