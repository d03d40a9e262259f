// About, the splash, Getting Started and the Windows dialog, driven by a timer script.
#include "apptest.h"

#include <mmsystem.h>
#include <string>

namespace {

struct Sound {
    // A resource sound is passed as a small integer in place of a string pointer, so it is stored
    // as a number and must not be read as text.
    UINT_PTR id;
    HMODULE module;
    DWORD flags;
};
// Shared with RecordSound, which is a plain function and has no other way to hand its calls to a
// test. The test that uses it empties it again.
std::vector<Sound> gSounds;

// Has the signature of PlaySoundA so that it can be put in gAppPlaySound. It reports success
// without making a sound.
BOOL WINAPI RecordSound(LPCSTR sound, HMODULE module, DWORD flags)
{
    gSounds.push_back({reinterpret_cast<UINT_PTR>(sound), module, flags});
    return TRUE;
}

// Holds what the dialog tests share: a way to run a modal dialog under a script, a step that waits
// for a dialog, and the position of a control for mouse messages.
class Dialogs : public FrameTest {
protected:
    void TearDown() override
    {
        // Put back here and not in the test, so that a test that stops early cannot leave the
        // recorder installed for the next one.
        gAppPlaySound = PlaySoundA;
        FrameTest::TearDown();
    }

    // Runs the command while the script answers the dialog it opens.
    void RunWith(int command, DialogScript& script)
    {
        // The script must be running before the command is sent, because Command does not return
        // until the modal dialog has ended. The steps run from inside the dialog's message loop.
        script.Start();
        Command(command);
        script.Stop();
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        EXPECT_FALSE(script.TimedOut());
    }

    // The step writes through found when it runs, long after this function has returned, so the
    // variable must live as long as the script. It gives false while the dialog is not there yet
    // and true once the handle has been stored.
    static DialogScript::Step Find(const char* caption, HWND* found)
    {
        return [caption, found] {
            *found = DialogScript::FindDialog(caption);
            return *found != nullptr;
        };
    }

    // The centre of a control in its dialog's client coordinates.
    static LPARAM Centre(HWND dialog, int id)
    {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // Both corners are taken from screen to client coordinates, the form a mouse message
        // carries in its lParam.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(Dialogs, AboutShowsTheVersion)
{
    HWND about = nullptr;
    std::string version;
    DialogScript script;
    script.Then(Find("About Vexmar Domvira3D", &about)).Then([&] {
        // The text is read while the dialog is open, since the control goes away with it. The
        // comparison waits until the command has returned.
        version = DialogScript::ItemText(about, 102);
        EXPECT_EQ(GetWindow(about, GW_OWNER), frame);
        DialogScript::Click(about, IDOK);
        return true;
    });
    RunWith(604, script);
    EXPECT_EQ(version, "Version 1.01");
}

TEST_F(Dialogs, SplashEndsOnAKey)
{
    ASSERT_NE(gApp.splash, nullptr);
    EXPECT_EQ(GetWindow(gApp.splash, GW_OWNER), frame);
    SendMessageA(gApp.splash, WM_KEYDOWN, VK_SPACE, 1);
    // This holds whether the splash was hidden or destroyed, because IsWindowVisible is false for
    // a window that no longer exists.
    EXPECT_FALSE(IsWindowVisible(gApp.splash));
}

// ---- Getting Started ----------------------------------------------------------------------

class GettingStarted : public Dialogs {
protected:
    // Opens the dialog from the Help menu, lets act play on it, and gives the choice handed
    // to the shell.
    int Run(const std::function<void(HWND)>& act)
    {
        HWND dialog = nullptr;
        DialogScript script;
        script.Then(Find("Domvira3D - Getting Started", &dialog)).Then([&] {
            act(dialog);
            return true;
        });
        // Calls from an earlier run must not count towards the single SStartupProcess expected
        // below.
        seams::Clear();
        RunWith(40040, script);
        auto calls = CallsOf("SStartupProcess");
        // A function that returns a value cannot use the fatal checks, so an empty list is guarded
        // by hand below and gives -1, which no test expects as a choice.
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.empty() ? nullptr : calls[0].Handle<HWND>(0), frame);
        return calls.empty() ? -1 : static_cast<int>(calls[0].Arg(1));
    }
};

// Picture n is control 1047 + n and must give choice 1000 + n: n = 1 clicks 1048 and gives 1001, n
// = 6 clicks 1053 and gives 1006. The check box is ticked for odd n, so both values are written in
// turn.
TEST_F(GettingStarted, AClickOnAPictureChoosesItAndRemembersTheCheckBox)
{
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        bool dontShow = n % 2 == 1;
        // A value the dialog does not write, so an entry left by the previous round cannot pass
        // for a new one.
        IniSet("ApplicationOptions", "StartupDialog", "unset");
        int choice = Run([&](HWND d) {
            CheckDlgButton(d, 1018, dontShow ? BST_CHECKED : BST_UNCHECKED);
            LPARAM at = Centre(d, 1047 + n);
            // Press and release are posted to the dialog itself at the same point and are handled
            // in this order after the step has returned.
            PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(d, WM_LBUTTONUP, 0, at);
        });
        EXPECT_EQ(choice, 1000 + n);
        EXPECT_EQ(IniGet("ApplicationOptions", "StartupDialog"), dontShow ? "no" : "yes");
    }
}

// The label, control 1015, must give 1003, the same choice as its picture. Close gives its own
// identifier, 1020, and stores the setting, while Escape gives 2 and leaves the setting untouched.
TEST_F(GettingStarted, ALabelIsPartOfItsPictureAndCloseAndEscapeEndIt)
{
    // The label of the Floor Plan Wizard picture.
    EXPECT_EQ(Run([](HWND d) {
                  LPARAM at = Centre(d, 1015);
                  PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, at);
                  PostMessageA(d, WM_LBUTTONUP, 0, at);
              }),
              1003);

    IniSet("ApplicationOptions", "StartupDialog", "unset");
    EXPECT_EQ(Run([](HWND d) { DialogScript::Click(d, 1020); }), 1020);
    EXPECT_EQ(IniGet("ApplicationOptions", "StartupDialog"), "yes");

    // Escape writes nothing.
    IniSet("ApplicationOptions", "StartupDialog", "unset");
    EXPECT_EQ(Run([](HWND d) { DialogScript::Click(d, IDCANCEL); }), 2);
    EXPECT_EQ(IniGet("ApplicationOptions", "StartupDialog"), "unset");
}

// The press falls on picture 1050 and the release on the place of the Close button. Both messages
// go to the dialog and not to the button, so neither is chosen, and Enter then ends the dialog
// with 2.
TEST_F(GettingStarted, PressingInAndReleasingOutsideLeavesTheChoiceTwo)
{
    EXPECT_EQ(Run([](HWND d) {
                  PostMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, Centre(d, 1050));
                  PostMessageA(d, WM_LBUTTONUP, 0, Centre(d, 1020));
                  PostMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
                  PostMessageA(d, WM_COMMAND, IDOK, 0);      // Enter
              }),
              2);
}

TEST_F(GettingStarted, HoveringDescribesThePictureAndPlaysTheSound)
{
    gAppPlaySound = RecordSound;
    std::string described, cleared;
    HWND help = nullptr;
    Run([&](HWND d) {
        // Sent and not posted, so that the description is already in place when the next line
        // reads it.
        SendMessageA(d, WM_MOUSEMOVE, 0, Centre(d, 1051));
        described = DialogScript::ItemText(d, 1054);
        // Exactly one sound is expected at the end, so staying on the same picture must not play
        // it again.
        SendMessageA(d, WM_MOUSEMOVE, 0, Centre(d, 1051));     // still the same picture
        SendMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
        cleared = DialogScript::ItemText(d, 1054);
        SendMessageA(d, WM_HELP, 0, 0);
        // The handle is kept because the help call is compared after the dialog has closed.
        help = d;
        DialogScript::Click(d, IDCANCEL);
    });
    EXPECT_EQ(described, "Open a project file, either a sample project or one you have been working on.");
    EXPECT_EQ(cleared, "");
    ASSERT_EQ(gSounds.size(), 1u);
    EXPECT_EQ(gSounds[0].id, 168u);
    EXPECT_EQ(gSounds[0].module, gApp.instance);
    EXPECT_EQ(gSounds[0].flags, static_cast<DWORD>(SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
    auto helpCalls = CallsOf("MainHelp");
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].Handle<HWND>(0), help);
    EXPECT_EQ(helpCalls[0].Arg(2), 11);
    EXPECT_EQ(helpCalls[0].Arg(3), 20100);
    gSounds.clear();

    // The real sound never holds the dialog up, with or without sound output.
    gAppPlaySound = PlaySoundA;
    DWORD took = 0;
    Run([&](HWND d) {
        DWORD start = GetTickCount();
        SendMessageA(d, WM_MOUSEMOVE, 0, Centre(d, 1048));
        // Unsigned subtraction gives the right time even if the tick counter wraps in between.
        took = GetTickCount() - start;
        DialogScript::Click(d, IDCANCEL);
    });
    EXPECT_LT(took, 1000u);
}

// ---- Windows dialog ---------------------------------------------------------------------

class WindowsDialog : public Dialogs {
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        // The handles are stored in the order of the titles, which is also the order expected in
        // the list, so an index in the list can be used for views until an entry is removed.
        for (const char* title : {"Room - Scene - Top", "Room - Scene - Front", "Hall - Scene - Top"})
            views.push_back(ViewNew(title));
        // The middle view is made active, so that a selection of 1 in the dialog cannot come from
        // simply taking the first or the last entry.
        SendMessageA(gApp.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(views[1]), 0);
        seams::Clear();
    }

    static std::vector<std::string> Entries(HWND d)
    {
        std::vector<std::string> entries;
        HWND list = GetDlgItem(d, 1000);
        int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is not told the size of the buffer, so a title has to fit in 300
            // characters with its terminator.
            char text[300] = "";
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }
    // LB_ERR, which is -1, comes back when nothing is selected.
    static int Selected(HWND d) { return static_cast<int>(SendDlgItemMessageA(d, 1000, LB_GETCURSEL, 0, 0)); }
    // LB_SETCURSEL sends the dialog no selection notice, so the dialog has to look at the list
    // when a button is pressed.
    static void Select(HWND d, int i) { SendDlgItemMessageA(d, 1000, LB_SETCURSEL, i, 0); }

    std::vector<HWND> views;
};

// Save must act on the entry selected in the list, views[2], and not on the active view, views[1].
// The dialog stays open after it, and button 1001 then ends it and makes the selected view active.
TEST_F(WindowsDialog, ListsTheViewsAndActivatesTheChosenOne)
{
    HWND d = nullptr;
    std::vector<std::string> entries;
    int selected = -1;
    DialogScript script;
    script.Then(Find("Windows", &d)).Then([&] {
        entries = Entries(d);
        selected = Selected(d);
        Select(d, 2);
        SendMessageA(d, WM_HELP, 0, 0);
        DialogScript::Click(d, 3);      // Save
        return true;
    }).Then([&] {
        DialogScript::Click(d, 1001);
        return true;
    });
    RunWith(510, script);
    EXPECT_EQ(entries, (std::vector<std::string>{"Room - Scene - Top", "Room - Scene - Front", "Hall - Scene - Top"}));
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(seams::Count("SMenuFileSave"), 1);
    EXPECT_EQ(CallsOf("SMenuFileSave")[0].args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(views[2]), 0, 0, 0}));
    EXPECT_EQ(CallsOf("MainHelp")[0].Arg(3), 20700);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0)), views[2]);
    auto activations = CallsOf("SViewActivate");
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[1].Arg(4), 0);
}

// With the titles shortened to Top, Front and Hall: closing entry 0 leaves Front and Hall with 0
// selected. Closing entry 1 leaves Front with 0 selected. A refusal changes nothing, and the last
// close ends the dialog. Front is asked twice, so views[1] appears twice in the calls.
TEST_F(WindowsDialog, ClosingKeepsTheSelectionInPlaceAndEndsWithTheLastView)
{
    HWND d = nullptr;
    std::vector<std::vector<std::string>> after;
    std::vector<int> selection;
    // Called at the start of the step after each click, when the dialog has dealt with the click.
    auto record = [&] {
        after.push_back(Entries(d));
        selection.push_back(Selected(d));
    };
    seams::Answer("SViewClose", 0);
    DialogScript script;
    script.Then(Find("Windows", &d)).Then([&] {
        Select(d, 0);
        DialogScript::Click(d, 4);
        return true;
    }).Then([&] {
        record();       // the entry below moved up and stays selected
        Select(d, 1);
        DialogScript::Click(d, 4);
        return true;
    }).Then([&] {
        record();       // the last one went: the new last is selected
        seams::Answer("SViewClose", 2);
        DialogScript::Click(d, 4);
        return true;
    }).Then([&] {
        record();       // refused: it stays
        seams::Answer("SViewClose", 0);
        DialogScript::Click(d, 4);      // the last view: the dialog ends
        return true;
    });
    RunWith(510, script);
    // Fatal, because the three recorded states are indexed below.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], (std::vector<std::string>{"Room - Scene - Front", "Hall - Scene - Top"}));
    EXPECT_EQ(selection[0], 0);
    EXPECT_EQ(after[1], std::vector<std::string>{"Room - Scene - Front"});
    EXPECT_EQ(selection[1], 0);
    EXPECT_EQ(after[2], std::vector<std::string>{"Room - Scene - Front"});
    std::vector<HWND> asked;
    for (const Call& c : CallsOf("SViewClose"))
        asked.push_back(c.Handle<HWND>(0));
    EXPECT_EQ(asked, (std::vector<HWND>{views[0], views[2], views[1], views[1]}));
}

} // namespace
