// The View Editor driven as a user drives it, from Insert > View and Edit > View: the lists and
// their entries, the refused numbers, the automatic names, Apply, and the camera Edit View
// always writes, which Reset View then goes back to.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <set>
#include "../anyfile/dialogscript.h"
#include "../../kvengine/core/scenebuild.h"
#include "editors/scenedialogs.h"
#include "helpcalls.h"
#include "project_kit.h"
#include "view_project.h"

namespace {

using Path = std::vector<uint16_t>;

// Most tests hand Run a menu command and a list of steps. The steps act on the open dialog's
// controls and copy what they see into locals, and the test compares those with the view's record,
// name or initialisers after the command has returned.
class ViewEditor : public ViewProjectTest {
protected:
    void SetUp() override
    {
        ViewProjectTest::SetUp();
        // Takes the help calls made so far, so that a test counting them starts from none.
        HelpCallsTake();
    }

    ResultCode Menu(int32_t group, uint32_t item)
    {
        // The command goes through the same entry as a menu choice: the group is the action, the
        // item's bit the detail, and the target is the project's first view.
        ESEvent event{};
        event.view = view;
        event.kind = 5;
        event.action = group;
        event.detail = static_cast<int32_t>(item);
        return ESMenuSelect(&event);
    }
    ResultCode InsertView() { return Menu(8, 0x2); }
    ResultCode EditView() { return Menu(2, 0x1000); }

    // Runs the command with these steps on its View Editor, each at its own tick; the dialog
    // is closed by the last step.
    ResultCode Run(const std::function<ResultCode()>& command, std::vector<std::function<void(HWND)>> steps)
    {
        DialogScript script;
        // Found once: a message box over the dialog bears its caption.
        HWND d = nullptr;
        // A step that returns false is tried again, so this one waits until the dialog has
        // appeared.
        script.Then([&] { return (d = DialogScript::FindDialog("View Editor")) != nullptr; });
        for (auto& step : steps)
            script.Then([&d, step] {
                step(d);
                return true;
            });
        // Started before the command, because the command does not return until the dialog is
        // closed and the steps have to run in the meantime.
        script.Start();
        ResultCode rc = command();
        script.Stop();
        // Fails when the dialog never came up or closed before all the steps had run.
        EXPECT_TRUE(script.Finished());
        return rc;
    }

    // A list set as a user sets it: the selection, then the notification the list sends.
    static void Choose(HWND d, int id, const char* text)
    {
        // Searches from the top of the list for an entry equal to the whole text, ignoring case; a
        // mere beginning does not match.
        LRESULT i = SendDlgItemMessageA(d, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_NE(i, CB_ERR) << text;
        SendDlgItemMessageA(d, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        // CB_SETCURSEL sends no notification of its own, so without this message the dialog would
        // not learn of the new choice.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // Text typed over the box's whole text: the edit is marked modified.
    static void Type(HWND d, int id, const char* text)
    {
        HWND box = GetDlgItem(d, id);
        // The zoom box is a combo box, which does not take the edit messages used below. Setting
        // its text raises no CBN_EDITCHANGE, so that is sent by hand.
        if (id == IDC_VIEW_ZOOM) {
            SetWindowTextA(box, text);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(box));
            return;
        }
        // Selecting everything and replacing it acts like typing: the edit notifies the dialog and
        // sets its modified flag, which SetWindowText would clear.
        SendMessageA(box, EM_SETSEL, 0, -1);
        SendMessageA(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    }
    static void Press(HWND d, int id) { DialogScript::Click(d, id); }
    static std::string Chosen(HWND d, int id)
    {
        char text[80] = "";
        LRESULT i = SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // With nothing selected the answer is an empty string. Entries must fit in the 80 bytes,
        // as CB_GETLBTEXT takes no size.
        return i == CB_ERR ? "" : text;
    }
    static bool Shown(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }

    // The number that ends a name made of prefix and a number, -1 for any other name.
    static int NumberAfter(const std::string& prefix, const std::string& name)
    {
        int n = -1;
        char rest = 0;
        // The %c catches anything after the number, so a result of exactly 1 means that the name
        // ends there: "View12" gives 12, while "View12a" converts two items and gives -1. The
        // prefix must match from the first character, so "Top View 3" is refused for the prefix
        // "View".
        if (name.compare(0, prefix.size(), prefix) != 0 || sscanf(name.c_str() + prefix.size(), "%d%c", &n, &rest) != 1)
            return -1;
        return n;
    }
    std::string NameOf(int32_t v) const { return TextOf(ESummaryNameGet(ref.file, Resolve(v).view)); }

    // The view made parallel, of the type, with that zoom.
    void Parallel(int32_t type, float zoom)
    {
        // Starts from a copy of the current record, so the fields not set here keep their values.
        // The view stays parallel for the rest of the test, and the write may add initialisers, so
        // a count to compare against has to be taken afterwards.
        EPropView record = *Record(view);
        record.projection = 0;
        record.viewType = type;
        record.camera.zoom = zoom;
        EdPropEdit edit{};
        edit.kind = PART_VIEW;
        edit.view = &ref;
        edit.record = &record;
        edit.changed = 0x2 | 0x4 | 0x80;
        ASSERT_EQ(EdViewApply(&ref, &edit, 0), RC_OK);
    }

    // The field paths (the last three steps: field, part of it, component) of the initialisers
    // held by the view's twin.
    std::vector<Path> Written() const
    {
        std::vector<Path> fields;
        for (const RInstInit* init : Inits(ref.view->twin))
            if (init->target.length >= 3)
                fields.push_back(Path(init->target.steps + init->target.length - 3,
                                      init->target.steps + init->target.length));
        return fields;
    }

    RVec CameraPosition()
    {
        // Reads the live camera, which can differ from the position in the view's record until
        // something stores it there.
        RVec p{};
        RenderCameraPositionGet(EViewCamera(&ref), &p);
        return p;
    }
};

// The number in the proposed name is used up by OK alone. If the first dialog offers View<n>, the
// second offers n + 1 and is cancelled, and the third offers n + 1 again.
TEST_F(ViewEditor, InsertViewNumbersOnlyWhatGetsPastTheDialog)
{
    std::string first, afterCancel, renamed;
    EXPECT_EQ(Run([&] { return InsertView(); },
                  {[&](HWND d) {
                      first = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      EXPECT_FALSE(Shown(d, IDC_VIEW_APPLY));
                      Press(d, IDOK);
                  }}),
              RC_OK);
    // The starting number is taken from the dialog rather than assumed; the later checks are
    // relative to it.
    const int n = NumberAfter("View", first);
    ASSERT_GE(n, 1) << first;
    std::vector<int32_t> views = ViewsOf(ref.file);
    // The project's own view and the new one, which comes last in the list.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(NameOf(views[1]), first);

    // Cancel makes nothing, reports nothing and uses no number.
    EXPECT_EQ(Run([&] { return InsertView(); },
                  {[&](HWND d) {
                      afterCancel = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      Press(d, IDCANCEL);
                  }}),
              RC_OK);
    EXPECT_EQ(NumberAfter("View", afterCancel), n + 1);
    EXPECT_EQ(ViewsOf(ref.file).size(), 2u);

    // "Top" chosen: a view of the Top template, named after it.
    EXPECT_EQ(Run([&] { return InsertView(); },
                  {[&](HWND d) {
                      EXPECT_EQ(NumberAfter("View", DialogScript::ItemText(d, IDC_VIEW_NAME)), n + 1);
                      Choose(d, IDC_VIEW_TYPE, "Top");
                      renamed = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      Press(d, IDOK);
                  }}),
              RC_OK);
    views = ViewsOf(ref.file);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_GE(NumberAfter("Top View ", renamed), 1) << renamed;
    EXPECT_EQ(NameOf(views[2]), renamed);
    RPartDef* top = nullptr;
    ASSERT_EQ(EdViewTemplateFind(2, &top), RC_OK);
    // All the bytes are compared, so the new view's record must be an unaltered copy of the
    // template's, camera included.
    EXPECT_EQ(memcmp(Record(views[2]), top->data, sizeof(EPropView)), 0);
    // Inserting a view also opens its window.
    EXPECT_NE(Resolve(views[2]).window, nullptr);
}

TEST_F(ViewEditor, TheTypeListShowsPerspectiveForEveryPerspectiveViewAndCustomForAnUnlistedType)
{
    // Type 3 is shown as Perspective because the projection is looked at first; for parallel views
    // the type decides, and type 7 has no entry of its own.
    struct {
        int32_t projection, type;
        const char* shown;
    } cases[] = {{1, 3, "Perspective"}, {0, 4, "Front"}, {0, 7, "Custom Parallel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Written straight into the record, without an edit, since the dialog only has to read it.
        // The dialog is cancelled, so one case does not disturb the next.
        Record(view)->projection = c.projection;
        Record(view)->viewType = c.type;
        std::string shown;
        EXPECT_EQ(Run([&] { return EditView(); },
                      {[&](HWND d) {
                          shown = Chosen(d, IDC_VIEW_TYPE);
                          Press(d, IDCANCEL);
                      }}),
                  RC_OK);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(ViewEditor, TheLensListAndTheLensBoxFollowEachOther)
{
    const EPropView before = *Record(view);
    // The cases share one open dialog, so their order matters. Typing 70 or 250 selects the preset
    // with that lens, and 71 falls back to Custom. "abc" is no number and leaves the list at the
    // "2 x Telephoto" of the case before it.
    struct {
        bool list;              // chosen from the list, else typed into the box
        const char* text;
        const char* lens;       // the box afterwards
        const char* type;       // the list afterwards
    } cases[] = {
        {true, "Custom", "100", "Custom"}, {false, "70", "70", "Normal"}, {false, "71", "71", "Custom"},
        {true, "Telephoto", "125", "Telephoto"}, {false, "250", "250", "2 x Telephoto"}, {false, "abc", "abc", "2 x Telephoto"},
    };
    std::vector<std::function<void(HWND)>> steps;
    // The state before any change: a perspective view shows the lens controls and not the zoom
    // box, and Apply is disabled.
    steps.push_back([](HWND d) {
        EXPECT_FALSE(Shown(d, IDC_VIEW_COLLISION));
        EXPECT_FALSE(Shown(d, IDC_VIEW_PARALLEL));
        EXPECT_EQ(Chosen(d, IDC_VIEW_TYPE), "Perspective");
        EXPECT_TRUE(Shown(d, IDC_VIEW_LENS));
        EXPECT_FALSE(Shown(d, IDC_VIEW_ZOOM));
        EXPECT_EQ(DialogScript::ItemText(d, IDC_VIEW_GROUP), "Perspective Lens Setting");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_VIEW_APPLY)));
    });
    for (const auto& c : cases)
        steps.push_back([&c](HWND d) {
            SCOPED_TRACE(c.text);
            if (c.list)
                Choose(d, IDC_VIEW_LENS_TYPE, c.text);
            else
                Type(d, IDC_VIEW_LENS, c.text);
            EXPECT_EQ(DialogScript::ItemText(d, IDC_VIEW_LENS), c.lens);
            EXPECT_EQ(Chosen(d, IDC_VIEW_LENS_TYPE), c.type);
            // Any of these changes enables Apply, even the text that is not a number; the value is
            // not checked until Apply or OK is pressed.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_VIEW_APPLY)));
        });
    steps.push_back([](HWND d) { Press(d, IDCANCEL); });
    EXPECT_EQ(Run([&] { return EditView(); }, steps), RC_OK);
    EXPECT_EQ(Record(view)->camera.lens, before.camera.lens) << "Cancel writes nothing";
}

TEST_F(ViewEditor, BlankNamesAndNumbersOutsideOneToAThousandAreRefused)
{
    const std::string outside = "Please enter a number between 1 and 1000.";
    // Both limits are accepted and the values just outside refused. A lens is stored as typed, a
    // zoom as a percentage divided by 100, with or without the sign: "1" becomes 0.01 and "1000%"
    // becomes 10. The lens cases come before the zoom cases because the view stays parallel once a
    // zoom case has run, and the lens box is then hidden.
    struct {
        int box;
        bool parallel;
        const char* text;
        std::string told;       // empty: accepted
        float stored;
    } cases[] = {
        {IDC_VIEW_NAME, false, "", "Please enter a name", 0},
        {IDC_VIEW_LENS, false, "0", outside, 0},    {IDC_VIEW_LENS, false, "1001", outside, 0},
        {IDC_VIEW_LENS, false, "abc", outside, 0},  {IDC_VIEW_LENS, false, "1", "", 1.0f},
        {IDC_VIEW_LENS, false, "1000", "", 1000.0f},
        {IDC_VIEW_ZOOM, true, "0", outside, 0},     {IDC_VIEW_ZOOM, true, "1001%", outside, 0},
        {IDC_VIEW_ZOOM, true, "abc", outside, 0},   {IDC_VIEW_ZOOM, true, "1", "", 0.01f},
        {IDC_VIEW_ZOOM, true, "1000%", "", 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " \"" << c.text << "\"");
        if (c.parallel)
            Parallel(2, 1.0f);
        const EPropView before = *Record(view);
        // Counted after the view is made parallel, so that this write is not taken for one by the
        // dialog.
        const size_t written = Written().size();
        const std::string name = NameOf(view);
        std::string told;
        std::vector<std::function<void(HWND)>> steps = {[&](HWND d) {
            Type(d, c.box, c.text);
            Press(d, IDOK);
        }};
        // An accepted value closes the dialog in the first step. A refused one leaves it open
        // behind a message box, so two more steps close the box and then cancel the dialog.
        if (!c.told.empty()) {
            steps.push_back([&](HWND d) { EXPECT_TRUE(DialogScript::OwnedBoxClose(d, &told)); });
            steps.push_back([&](HWND d) {
                HWND focus = GetFocus();
                // In the zoom combo box the focus lies in the edit control inside it, so the
                // parent is accepted as well.
                EXPECT_TRUE(focus == GetDlgItem(d, c.box) || GetParent(focus) == GetDlgItem(d, c.box));
                Press(d, IDCANCEL);
            });
        }
        EXPECT_EQ(Run([&] { return EditView(); }, steps), RC_OK);
        EXPECT_EQ(told, c.told);
        if (!c.told.empty()) {
            EXPECT_EQ(Written().size(), written) << "nothing written";
            EXPECT_EQ(NameOf(view), name);
            // (Edit View stores the live camera into the record before the dialog opens.)
            EXPECT_EQ(Record(view)->camera.lens, before.camera.lens);
            EXPECT_EQ(Record(view)->camera.zoom, before.camera.zoom);
        } else {
            EXPECT_FLOAT_EQ(c.parallel ? Record(view)->camera.zoom : Record(view)->camera.lens, c.stored);
        }
    }
}

TEST_F(ViewEditor, PercentagesShowTruncatedAndReadWithTheirSign)
{
    // 0.755 is 75.5 percent, which shows as "75%"; rounding would give 76.
    Parallel(0, 0.755f);
    std::string shown;
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[&](HWND d) {
                      shown = DialogScript::ItemText(d, IDC_VIEW_ZOOM);
                      EXPECT_EQ(Chosen(d, IDC_VIEW_TYPE), "Custom Parallel");
                      EXPECT_EQ(DialogScript::ItemText(d, IDC_VIEW_GROUP), "Parallel Zoom Setting");
                      EXPECT_FALSE(Shown(d, IDC_VIEW_LENS));
                      Type(d, IDC_VIEW_ZOOM, "150%");
                      Press(d, IDOK);
                  }}),
              RC_OK);
    EXPECT_EQ(shown, "75%");
    // 1.5 is exact in binary, so no tolerance is needed.
    EXPECT_EQ(Record(view)->camera.zoom, 1.5f);
}

TEST_F(ViewEditor, AProjectionChangeResetsTheWindowAndFillsTheZoomBoxWithPercentages)
{
    // Emptied so that resets made while the project was opened cannot satisfy the checks below.
    gFakeShell.windowResets.clear();
    gFakeShell.zoomResets.clear();
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[&](HWND d) {
                      // The controls change as soon as the type is chosen, before OK: the zoom box
                      // appears and the lens list goes.
                      Choose(d, IDC_VIEW_TYPE, "Top");
                      EXPECT_TRUE(Shown(d, IDC_VIEW_ZOOM));
                      EXPECT_FALSE(Shown(d, IDC_VIEW_LENS_TYPE));
                      Press(d, IDOK);
                  }}),
              RC_OK);
    EXPECT_EQ(Record(view)->projection, 0);
    EXPECT_EQ(Record(view)->viewType, 2);
    ASSERT_FALSE(gFakeShell.windowResets.empty());
    EXPECT_EQ(gFakeShell.windowResets.back(), std::make_pair(ref.window, 1));
    ASSERT_FALSE(gFakeShell.zoomResets.empty());
    EXPECT_EQ(gFakeShell.zoomResets.back(), std::make_pair(0, 1));
}

// The number is shared by all the types and does not move while a dialog is open: Side View n
// becomes Front View n in the first dialog. After OK, the second dialog offers Top View n + 1.
TEST_F(ViewEditor, ATypeRenamesTheViewUnlessTheUserNamedIt)
{
    std::string side, front;
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[&](HWND d) {
                      Choose(d, IDC_VIEW_TYPE, "Side");
                      side = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      Choose(d, IDC_VIEW_TYPE, "Front");
                      front = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      Press(d, IDOK);
                  }}),
              RC_OK);
    const int n = NumberAfter("Side View ", side);
    ASSERT_GE(n, 1) << side;
    EXPECT_EQ(NumberAfter("Front View ", front), n);
    EXPECT_EQ(NameOf(view), front);
    EXPECT_EQ(Record(view)->viewType, 4);

    std::string top;
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[&](HWND d) {
                      Choose(d, IDC_VIEW_TYPE, "Top");
                      top = DialogScript::ItemText(d, IDC_VIEW_NAME);
                      // Once a name has been typed, a later choice of type leaves it alone; until
                      // then, each choice replaces the automatic name.
                      Type(d, IDC_VIEW_NAME, "Corner");
                      Choose(d, IDC_VIEW_TYPE, "Isometric");
                      EXPECT_EQ(DialogScript::ItemText(d, IDC_VIEW_NAME), "Corner");
                      Press(d, IDOK);
                  }}),
              RC_OK);
    EXPECT_EQ(NumberAfter("Top View ", top), n + 1) << "OK counted";
    EXPECT_EQ(NameOf(view), "Corner");
    EXPECT_EQ(Record(view)->viewType, 5);
}

TEST_F(ViewEditor, EditViewKeepsTheWalkedCameraForResetView)
{
    // The view starts without initialisers, so those counted later were all written by Edit View.
    ASSERT_TRUE(Written().empty());
    // Moves the live camera alone, as walking does; the record still holds the old position.
    ASSERT_EQ(ECameraPlace(EViewCamera(&ref), 1, 3.0f, 1.0f, 4.0f, 0.0f, 1.0f, 0.0f), RC_OK);
    const RVec walked = CameraPosition();
    // OK is pressed without changing anything, yet the camera is written.
    EXPECT_EQ(Run([&] { return EditView(); }, {[](HWND d) { Press(d, IDOK); }}), RC_OK);
    // Position, target and up, three components each, and nothing else.
    std::set<Path> fields;
    for (const Path& p : Written())
        fields.insert(Path(p.begin(), p.begin() + 2));
    EXPECT_EQ(Written().size(), 9u);
    EXPECT_EQ(fields, (std::set<Path>{{14, 1}, {14, 2}, {14, 3}}));
    EXPECT_EQ(Record(view)->camera.position[0], walked.x);
    EXPECT_EQ(Record(view)->camera.position[2], walked.z);
    // Walked away again, Reset View comes back to where Edit View left the view.
    ASSERT_EQ(ECameraPlace(EViewCamera(&ref), 1, -5.0f, 2.0f, -6.0f, 0.0f, 1.0f, 0.0f), RC_OK);
    // Reset View rebuilds the camera from the record, so the position is compared with a small
    // tolerance instead of exactly.
    EXPECT_EQ(Menu(4, 0x2000), RC_OK);
    const RVec back = CameraPosition();
    EXPECT_NEAR(back.x, walked.x, 1e-4);
    EXPECT_NEAR(back.y, walked.y, 1e-4);
    EXPECT_NEAR(back.z, walked.z, 1e-4);
}

// A refused Apply leaves the dialog open and the record unchanged; an accepted one writes while
// the dialog is still open, and Cancel does not take that back.
TEST_F(ViewEditor, ApplyWritesAtOnceAndCancelAfterItKeepsIt)
{
    bool enabledAfter = true;
    float keptLens = 0;
    const float lens = Record(view)->camera.lens;
    std::string told;
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[](HWND d) {
                       EXPECT_TRUE(Shown(d, IDC_VIEW_APPLY));
                       // Apply checks the boxes as OK does: a lens of 0 is never written.
                       Type(d, IDC_VIEW_LENS, "0");
                       Press(d, IDC_VIEW_APPLY);
                   },
                   [&](HWND d) { EXPECT_TRUE(DialogScript::OwnedBoxClose(d, &told)); },
                   [&](HWND d) {
                       // Checked once the message box is closed: the lens is still the one from
                       // before the dialog.
                       EXPECT_EQ(Record(view)->camera.lens, lens);
                       Type(d, IDC_VIEW_LENS, "50");
                       Press(d, IDC_VIEW_APPLY);
                   },
                   [&](HWND d) {
                       // With its change written, Apply is disabled again until something else is
                       // edited.
                       enabledAfter = IsWindowEnabled(GetDlgItem(d, IDC_VIEW_APPLY)) != FALSE;
                       // The render side reaches the view's record by a pointer of its own, and it
                       // must show the new lens as well. If there is no render data, the lens
                       // stays 0 and the check after the dialog fails.
                       const auto* r = static_cast<const RViewRender*>(EInstRender(ref.view, PART_VIEW));
                       keptLens = r && r->view ? r->view->camera.lens : 0;
                       EXPECT_EQ(Record(view)->camera.lens, 50.0f);
                       Press(d, IDCANCEL);
                   }}),
              RC_OK);
    EXPECT_FALSE(told.empty());
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(keptLens, 50.0f);
    EXPECT_EQ(Record(view)->camera.lens, 50.0f);
}

TEST_F(ViewEditor, HelpAndF1OpenTheViewEditorsTopic)
{
    EXPECT_EQ(Run([&] { return EditView(); },
                  {[](HWND d) {
                      Press(d, IDC_HELP_BUTTON);
                      // F1 arrives as WM_HELP. Nothing but the size is filled in, so the message
                      // names no control, and the topic has to come from the dialog itself.
                      HELPINFO info{};
                      info.cbSize = sizeof info;
                      SendMessageA(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                  },
                   [](HWND d) { Press(d, IDCANCEL); }}),
              RC_OK);
    const auto calls = HelpCallsTake();
    // One call from the Help button and one from F1, both to the same file and topic.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.first, "1Domvra3D.hlp#1");
        EXPECT_EQ(call.second, 10400u);
    }
}

} // namespace
