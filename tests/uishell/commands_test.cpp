// Options and Advanced, menu initialisation, the File commands, New from a template, the
// selection's menu items and Save As, driven through their real dialogs.
#include "observed.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <algorithm>
#include <functional>
#include "../anyfile/scratchfolder.h"
#include "../filebytes.h"

namespace {

// Sent straight to the Options dialog with a control id in wParam. The test expects the answer 4
// for a blank port and 0 for a number in range.
const UINT WM_VALIDATE = WM_USER + 1;

// Windows paths ignore case and the shell shows some of them lowered, so both sides of a path
// comparison go through here. The unsigned char parameter matters because tolower is undefined for
// negative char values.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return s;
}

// Puts the character '1' in front of a path, the form in which the tests pass names to ESFileOpen
// and SFileHistoryListAdd and expect them back from ESFileDosNameGet. It returns a fresh string so
// that callers can hand out its writable data().
std::string Typed(const std::string& text)
{
    return "1" + text;
}

// A message box: its text is a static without an id; the file dialogs' type list tells them
// apart.
bool IsMessageBox(HWND w)
{
    return GetDlgItem(w, 0xFFFF) != nullptr && !GetDlgItem(w, cmb1);
}

// A message box that is up.
HWND MessageBoxFind()
{
    for (HWND w : DialogScript::Dialogs())
        if (IsMessageBox(w))
            return w;
    return nullptr;
}

// The file dialogs can change the process's current directory, so the fixture notes it before each
// test and several tests compare it afterwards.
std::string CurrentDirectory()
{
    char path[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof path, path);
    return path;
}

// True for a folder as well as for a file, since both have attributes.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetMenuState returns -1 for an id the menu does not hold, so an absent item reads as greyed too.
bool Greyed(HMENU menu, UINT id)
{
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// The record's pointer sits at offset 0 of the window's extra bytes. The result is null for a view
// whose record is not set, so callers test it before using the menu.
SView* ViewRecord(HWND window)
{
    return reinterpret_cast<SView*>(GetWindowLongPtrA(window, 0));
}

// Files moved out of the program folder for a test and put back after it.
struct MovedAway {
    // Each pair holds the present name first and the original name second, the order in which
    // MoveFileA takes them on the way back.
    std::vector<std::pair<std::string, std::string>> moves;
    bool Move(const std::string& path)
    {
        // The file is renamed within its own folder, so it stays on the same volume while its old
        // name stops resolving.
        std::string away = path + ".away";
        if (!MoveFileA(path.c_str(), away.c_str()))
            return false;
        // Recorded only after the move has succeeded, so the destructor never tries to bring back
        // a file that was not moved.
        moves.emplace_back(away, path);
        return true;
    }
    // Being a destructor, this also runs when a failed ASSERT returns early from the test, so
    // later tests find the program folder complete.
    ~MovedAway()
    {
        for (auto& m : moves)
            MoveFileA(m.first.c_str(), m.second.c_str());
    }
};

// The common file dialogs' name box and type list, as a user sees them.
HWND NameBox(HWND dialog)
{
    // Dialogs with a name history use the combo box cmb13; the others have the plain edit box
    // edt1.
    HWND combo = GetDlgItem(dialog, cmb13);
    return combo ? combo : GetDlgItem(dialog, edt1);
}

// CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELENDOK a user's
// choice would cause is sent by hand. Without it the dialog would go on using the former type. The
// index counts from zero.
void TypeChoose(HWND dialog, int index)
{
    HWND combo = GetDlgItem(dialog, cmb1);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// Fixture for commands that block in a modal dialog. Each test queues steps in a DialogScript,
// hands the command to Driving, and then checks the result, the recorded boxes, the settings and
// the files. The frame is started anew for each test.
class Commands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Taken before FrameStart and held until the base class has torn down, so the whole life
        // of the frame lies within it.
        more = std::make_unique<IniSections>(
            std::vector<std::string>{"template", "VRMLSaveOptions", "ReportFont", "PageSetup"});
        // Read before a dialog can move it. TearDown returns to this folder, and one test compares
        // against it directly.
        before = CurrentDirectory();
        ASSERT_TRUE(FrameStart());
    }
    // The order mirrors SetUp: the base class finishes first, then the extra sections are
    // released, and the directory is put back last.
    void TearDown() override
    {
        ShellTest::TearDown();
        more.reset();
        SetCurrentDirectoryA(before.c_str());
    }

    // Runs call while the steps drive its dialogs; every message box that comes up after the
    // last step is recorded in boxes and closed with OK.
    template <typename F>
    auto Driving(DialogScript& script, F call)
    {
        // This step returns false even after closing a box, so it stays the current step until
        // Stop and catches however many boxes follow. It is therefore not among the finished steps
        // that StepsDone reports.
        script.Then([this] {
            if (HWND box = MessageBoxFind()) {
                boxes.push_back({GetWindow(box, GW_OWNER), DialogScript::Text(box), DialogScript::MessageText(box)});
                DialogScript::Click(box, IDOK);
            }
            return false;
        });
        // The script has to be running before call is made, because call does not return until its
        // dialogs have been closed by the steps.
        script.Start(20000);
        auto result = call();
        script.Stop();
        Pump();
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
        return result;
    }

    // The step returns false, and so is tried again, until a dialog with this caption exists. It
    // writes the handle through the pointer, so the caller's variable must outlive the run of the
    // script.
    DialogScript::Step Opened(const char* caption, HWND* dialog)
    {
        return [caption, dialog] { return (*dialog = DialogScript::FindDialog(caption)) != nullptr; };
    }

    // Waits for a message box, records it and answers it with button.
    DialogScript::Step Answer(int button)
    {
        return [this, button] {
            HWND box = MessageBoxFind();
            if (!box)
                return false;
            // Owner, caption and text are read before the click, since the box is destroyed by it.
            boxes.push_back({GetWindow(box, GW_OWNER), DialogScript::Text(box), DialogScript::MessageText(box)});
            DialogScript::Click(box, button);
            return true;
        };
    }

    // Opens a project and returns its view window, with the view's own menu installed as an
    // activation installs it.
    HWND ProjectOpen(const std::string& path)
    {
        // ESFileOpen wants writable text, so the name lives in a local string and not in a
        // temporary constant.
        std::string name = Typed(path);
        EXPECT_EQ(ESFileOpen(name.data()), RC_OK) << path;
        Pump();
        HWND view = ActiveView();
        if (view && ViewRecord(view))
            SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(ViewRecord(view)->menu), 0);
        return view;
    }

    // Builds the event for a menu command on one view and sends it directly to the engine, without
    // going through the frame. Fields not set here stay zero. The tests use item 0x80 to give a
    // view a selection.
    ResultCode EditCommand(HWND view, uint32_t item)
    {
        ESEvent event = {};
        event.view = ViewIndexOf(view);
        event.kind = 5;
        event.action = 2;
        event.detail = static_cast<int32_t>(item);
        return ESMenuSelect(&event);
    }

    // 103 is also the id passed to SMenuFileSave. Tests enable the button beforehand, so that
    // finding it disabled shows that the save did it.
    bool SaveButtonEnabled()
    {
        return SendMessageA(gApp.toolBar, TB_ISBUTTONENABLED, 103, 0) != 0;
    }

    // Fills the history into the File popup of the menu the frame has now and reads item 111, its
    // first entry, for example "&1 C:\p\older.kvp". The result is empty when there is no such
    // item.
    std::string HistoryHead()
    {
        SFileHistoryListMenuFill(GetMenu(frame));
        HMENU file = GetSubMenu(GetMenu(frame), 0);
        char text[300] = "";
        GetMenuStringA(file, 111, text, sizeof text, MF_BYCOMMAND);
        return text;
    }

    std::unique_ptr<IniSections> more;
    std::string before;
};

} // namespace

// Walks one Options dialog through checks, Help, two refusals and a final good OK. Everything is
// read into locals inside the steps and compared after the dialog has closed, since its controls
// are gone by then.
TEST_F(Commands, OptionsChecksThePortAndOkWritesWhatWasChosen)
{
    IniSet("InternetHTTPProxy", "Address", "old.example.com");
    IniSet("InternetHTTPProxy", "Port", "80");
    HWND dialog = nullptr;
    std::vector<LRESULT> answers;
    std::string address, port, font;
    bool shown = false, startup = true, owned = false, openAfterRefusals = false;
    DialogScript script;
    script.Then(Opened("Options", &dialog))
        .Then([&] {
            owned = GetWindow(dialog, GW_OWNER) == frame;
            address = DialogScript::ItemText(dialog, 1026);
            port = DialogScript::ItemText(dialog, 1028);
            font = DialogScript::ItemText(dialog, 1047);
            shown = IsDlgButtonChecked(dialog, 1002) == BST_CHECKED;
            startup = IsDlgButtonChecked(dialog, 1058) == BST_CHECKED;
            // The check is asked for by message, without OK, so these three values raise no box
            // and leave the dialog open.
            for (const char* text : {"", "0", "66560"}) {
                SetDlgItemTextA(dialog, 1028, text);
                answers.push_back(SendMessageA(dialog, WM_VALIDATE, 1028, 0));
            }
            // 57670 is the Help button. The click is confirmed below by the help topic 21400.
            DialogScript::Click(dialog, 57670);
            // One more than the highest port allowed, so OK must raise the range message and leave
            // the dialog open.
            SetDlgItemTextA(dialog, 1028, "66561");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Answer(IDOK))
        .Then([&] {
            // The second character is the letter o, not a zero, so this checks text that is not a
            // number. It must get the same message as a number out of range.
            SetDlgItemTextA(dialog, 1028, "8o");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Answer(IDOK))
        .Then([&] {
            openAfterRefusals = IsWindowVisible(dialog) != FALSE;
            SetDlgItemTextA(dialog, 1026, "proxy.example.com");
            SetDlgItemTextA(dialog, 1028, "8080");
            // Moves the choice from 1002, "Show", to 1012, "Hide". This is what ShowToolTips 0 in
            // the settings file and in the loaded options stems from.
            CheckRadioButton(dialog, 1002, 1012, 1012);
            CheckDlgButton(dialog, 1058, BST_CHECKED);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    EXPECT_EQ(Driving(script, [&] { return SMenuToolsOptions(frame, 901, nullptr, 0); }), RC_OK);
    EXPECT_TRUE(owned);
    EXPECT_EQ(address, "old.example.com");
    EXPECT_EQ(port, "80");
    EXPECT_EQ(font, "Arial, 10 pt.");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(startup);
    // A blank port is allowed; 0 and 66560 are numbers within the range.
    EXPECT_EQ(answers, (std::vector<LRESULT>{4, 0, 0}));
    EXPECT_EQ(Seams().helpTake(), 21400u);
    ASSERT_EQ(boxes.size(), 2u);
    for (const Box& b : boxes)
        EXPECT_EQ(b.text, "Please enter a number between 0 and 66560.");
    EXPECT_TRUE(openAfterRefusals);
    EXPECT_EQ(IniGet("InternetHTTPProxy", "Address"), "proxy.example.com");
    EXPECT_EQ(IniGet("InternetHTTPProxy", "Port"), "8080");
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolTips"), "0");
    EXPECT_EQ(IniGet("ApplicationOptions", "StartupDialog"), "yes");
    // OK has to change the options in memory as well as the file.
    EXPECT_EQ(SAppOptionsTGet()->showToolTips, 0);
}

TEST_F(Commands, OptionsRefusesABadPortOnceWhileItHasTheFocus)
{
    // The refusal's box takes the focus from the port box: that must not start another check.
    HWND dialog = nullptr;
    // Counts the runs of the watching step that found no message box.
    int quietTicks = 0;
    DialogScript script;
    script.Then(Opened("Options", &dialog))
        .Then([&] {
            SetDlgItemTextA(dialog, 1028, "66561");
            // The port box must hold the focus when OK is clicked; otherwise the box that comes up
            // would take nothing away from it and the case would not be tested.
            SetFocus(GetDlgItem(dialog, 1028));
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Answer(IDOK))
        .Then([&] {
            // A second refusal would be recorded and closed here, which makes the count of boxes
            // below fail without leaving the dialog stuck.
            if (HWND box = MessageBoxFind()) {
                boxes.push_back({GetWindow(box, GW_OWNER), DialogScript::Text(box), DialogScript::MessageText(box)});
                DialogScript::Click(box, IDOK);
                return false;
            }
            // The step ends on the 21st run without a box, giving a late second message time to
            // appear before Cancel is clicked.
            return ++quietTicks > 20;
        })
        .Then([&] {
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
    EXPECT_EQ(Driving(script, [&] { return SMenuToolsOptions(frame, 901, nullptr, 0); }), RC_CANCELLED);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter a number between 0 and 66560.");
}

TEST_F(Commands, OptionsCancelLeavesTheSettings)
{
    IniSet("InternetHTTPProxy", "Address", "old.example.com");
    HWND dialog = nullptr;
    DialogScript script;
    script.Then(Opened("Options", &dialog)).Then([&] {
        SetDlgItemTextA(dialog, 1026, "new.example.com");
        CheckRadioButton(dialog, 1002, 1012, 1012);
        CheckDlgButton(dialog, 1058, BST_CHECKED);
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Driving(script, [&] { return SMenuToolsOptions(frame, 901, nullptr, 0); }), RC_CANCELLED);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(IniGet("InternetHTTPProxy", "Address"), "old.example.com");
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolTips"), "<none>");
    EXPECT_EQ(IniGet("ApplicationOptions", "StartupDialog"), "no");
}

// Runs three stored light values through Advanced, opened from Options. Each run notes what the
// boxes show at first, lets edit act as the user, and then compares messages, written values and
// the number of brightness updates.
TEST_F(Commands, AdvancedClampsChecksResetsAndWritesBrightness)
{
    struct Run {
        const char* light;            // stored before
        const char* shownLight;
        const char* shownMaterial;
        std::function<void(HWND)> edit;   // what the user does before OK; may leave a box to answer
        bool refused;                 // OK refused once with the range message first
        bool restartMessage;
        const char* writtenLight;
        const char* writtenMaterial;
    };
    const std::string restart = "You have changed the Light Intensity or Material Ambience settings. We recommend that "
                                "you exit and restart Domvira3D for these changes to properly take effect.\n";
    // In the first run 150.50% is shown as 150 and written as 150.00% without a restart message.
    // In the second, 250 is limited to 200 and a material value of 50 brings the message. In the
    // third, 300 is refused, and after Reset 100 is written with no restart message.
    Run runs[] = {
        {"150.50%", "150", "100", [](HWND) {}, false, false, "150.00%", "100.00%"},
        {"250", "200", "100",
         [](HWND advanced) {
             // 300 is out of range, but Reset restores the start value without a word.
             SetDlgItemTextA(advanced, 1062, "300");
             SendMessageA(advanced, WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED), 0);
             SetDlgItemTextA(advanced, 1063, "50");
         },
         false, true, "200.00%", "50.00%"},
        {"100", "100", "100", [](HWND advanced) { SetDlgItemTextA(advanced, 1062, "300"); }, true, false, "100.00%",
         "100.00%"},
    };
    for (Run& run : runs) {
        IniSet("ApplicationOptions", "LightAdjustment", run.light);
        // A null value deletes the key, so the material box starts from its default, which the
        // runs expect to be 100.
        WritePrivateProfileStringA("ApplicationOptions", "MaterialAmbientAdjustment", nullptr, "Domvra3D.ini");
        boxes.clear();
        // The counter is not reset between runs, so the check compares against its value from
        // before this one.
        int updates = Seams().brightnessUpdates();
        HWND options = nullptr, advanced = nullptr;
        std::string light, material;
        DialogScript script;
        script.Then(Opened("Options", &options))
            .Then([&] {
                // In Options 1016 is the "Advanced..." button; in the Advanced dialog the same
                // number is the second reset button. The handle decides which one is meant.
                DialogScript::Click(options, 1016);
                return true;
            })
            .Then(Opened("Advanced", &advanced))
            .Then([&] {
                light = DialogScript::ItemText(advanced, 1062);
                material = DialogScript::ItemText(advanced, 1063);
                run.edit(advanced);
                DialogScript::Click(advanced, IDOK);
                return true;
            });
        // An Answer step waits until a box appears, so it is queued only for runs that should show
        // one. A needless one would hold up the steps after it until the script times out.
        if (run.refused)
            script.Then(Answer(IDOK)).Then([&] {
                // The refused 300 is still in the box. Reset brings back the start value of 100,
                // which lets the second OK through.
                SendMessageA(advanced, WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED), 0);
                DialogScript::Click(advanced, IDOK);
                return true;
            });
        if (run.restartMessage)
            script.Then(Answer(IDOK));
        // The values stay written when Options is then cancelled.
        script.Then([&] { return !IsWindow(advanced); }).Then([&] {
            DialogScript::Click(options, IDCANCEL);
            return true;
        });
        EXPECT_EQ(Driving(script, [&] { return SMenuToolsOptions(frame, 901, nullptr, 0); }), RC_CANCELLED);
        EXPECT_EQ(light, run.shownLight) << run.light;
        EXPECT_EQ(material, run.shownMaterial) << run.light;
        std::vector<std::string> texts;
        for (const Box& b : boxes)
            texts.push_back(b.text);
        std::vector<std::string> expected;
        if (run.refused)
            expected.push_back("Please enter a number between 0 and 200.");
        if (run.restartMessage)
            expected.push_back(restart);
        EXPECT_EQ(texts, expected) << run.light;
        if (run.restartMessage) {
            EXPECT_EQ(boxes.back().caption, "Vexmar Domvira3D");
        }
        EXPECT_EQ(IniGet("ApplicationOptions", "LightAdjustment"), run.writtenLight);
        EXPECT_EQ(IniGet("ApplicationOptions", "MaterialAmbientAdjustment"), run.writtenMaterial);
        // One update is expected per run, even for the first, where the user changes nothing.
        EXPECT_EQ(Seams().brightnessUpdates(), updates + 1) << run.light;
    }
}

// Prepares the menus by calling the initialisers directly, first on the frame's own menu and then
// on that of an opened project, and reads the items back. No popup is actually shown.
TEST_F(Commands, MenusFollowCatalogsHistoryAndClipboard)
{
    HMENU help = GetSubMenu(GetMenu(frame), 6);
    EXPECT_EQ(SMenuPopupInit(nullptr, help, 6, 0), RC_OK);
    // No catalog has been opened yet, so Catalog Help, item 603, has nothing to serve.
    EXPECT_TRUE(Greyed(help, 603));
    std::string furniture = Typed(ProgramFolder() + "Catalog\\Furniture.kvc");
    ASSERT_EQ(ESFileOpen(furniture.data()), RC_OK);
    EXPECT_EQ(SMenuPopupInit(nullptr, help, 6, 0), RC_OK);
    EXPECT_FALSE(Greyed(help, 603));

    // This file need not exist: the entry is added to the history by name and is never opened.
    std::string older = Typed("C:\\p\\older.kvp");
    SFileHistoryListAdd(older.data());
    EXPECT_EQ(SMenuInit(frame, GetMenu(frame)), RC_OK);
    std::string frameFile = MenuText(GetSubMenu(GetMenu(frame), 0));
    EXPECT_NE(frameFile.find("111 &1 C:\\p\\older.kvp|"), std::string::npos) << frameFile;
    EXPECT_EQ(frameFile.find("32000"), std::string::npos) << frameFile;

    HWND view = ProjectOpen(ProgramFolder() + "Room.kvp");
    ASSERT_NE(view, nullptr);
    HMENU menu = GetMenu(frame);
    // From here the frame carries the project's menu, so popups have to be fetched again from it;
    // the earlier help handle belongs to the former menu.
    ASSERT_EQ(menu, ViewRecord(view)->menu);
    EXPECT_EQ(SMenuInit(frame, menu), RC_OK);
    EXPECT_NE(MenuText(GetSubMenu(menu, 0)).find("111 &1 C:\\p\\older.kvp|"), std::string::npos);

    // The engine enables the opening popup's group: Paste waits for the clipboard.
    HMENU edit = GetSubMenu(menu, 1);
    EXPECT_EQ(SMenuPopupInit(view, edit, 1, 0), RC_OK);
    EXPECT_TRUE(Greyed(edit, 204));
    EXPECT_FALSE(Greyed(edit, 211));
    // The view menu's Help popup goes through the engine too, and Catalog Help stays usable
    // while a catalog is loaded.
    HMENU viewHelp = GetSubMenu(menu, 6);
    EXPECT_EQ(SMenuPopupInit(view, viewHelp, 6, 0), RC_OK);
    EXPECT_FALSE(Greyed(viewHelp, 603));
    // A catalog's view or a window without a view record gets nothing.
    EXPECT_EQ(SMenuPopupInit(frame, edit, 1, 0), RC_FAIL);
}

// The order of the runs counts: a missing file, a project, a catalog, then Cancel. The totals
// after the loop rest on the project alone making a view and a world, and on the catalog being the
// last successful opening.
TEST_F(Commands, OpenAndOpenCatalogThroughTheirDialogs)
{
    const std::string room = ProgramFolder() + "Room.kvp";
    const std::string missing = ProgramFolder() + "Missing.kvp";
    struct {
        std::function<ResultCode()> command;
        // Empty stands for a dialog that is cancelled. The catalog is typed without a folder, so
        // it is found only if the dialog shows the catalog folder.
        std::string typed;
        ResultCode result;
    } runs[] = {
        {[&] { return SMenuFileOpen(frame, 101, nullptr, 0); }, missing, RC_FILE_NOT_FOUND},
        {[&] { return SMenuFileOpen(frame, 101, nullptr, 0); }, room, RC_OK},
        {[&] { return SMenuFileOpenCatalog(frame, 40035, nullptr, 0); }, "Furniture.kvc", RC_OK},
        {[&] { return SMenuFileOpen(frame, 101, nullptr, 0); }, "", RC_CANCELLED},
    };
    int worldAdds = Seams().worldAdds();
    for (auto& run : runs) {
        boxes.clear();
        HWND dialog = nullptr;
        DialogScript script;
        script.Then(Opened("Open", &dialog)).Then([&] {
            SetWindowTextA(NameBox(dialog), run.typed.c_str());
            DialogScript::Click(dialog, run.typed.empty() ? IDCANCEL : IDOK);
            return true;
        });
        EXPECT_EQ(Driving(script, run.command), run.result) << run.typed;
        if (run.result == RC_FILE_NOT_FOUND) {
            ASSERT_EQ(boxes.size(), 1u);
            // The message names the file in lower case between line breaks and ends with the code,
            // here 101.
            EXPECT_NE(boxes[0].text.find("\n\n" + Lower(missing) + "\n[error 101]"), std::string::npos)
                << boxes[0].text;
        } else {
            EXPECT_TRUE(boxes.empty()) << run.typed;
        }
    }
    EXPECT_EQ(ViewWindows().size(), 1u);
    EXPECT_EQ(Seams().worldAdds(), worldAdds + 1);
    // The catalog heads the list although a cancelled dialog came after it: cancelling adds no
    // entry.
    EXPECT_EQ(HistoryHead(), "&1 " + Lower(ProgramFolder()) + "catalog\\furniture.kvc");
}

// Covers three ways through Save: a project that has a file, an untitled one whose Save As is
// cancelled, and an untitled one whose chosen file is locked.
TEST_F(Commands, SaveWritesAnUnmodifiedProjectAndANewOneGoesToSaveAs)
{
    ScratchFolder dir;
    std::string copy = dir / "Room.kvp";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "Room.kvp").c_str(), copy.c_str(), FALSE));
    HWND view = ProjectOpen(copy);
    ASSERT_NE(view, nullptr);
    // With the file gone, its presence after Save proves that an unmodified project was really
    // written.
    ASSERT_TRUE(DeleteFileA(copy.c_str()));
    // Enabled by hand, because nothing was modified and the later check needs a button that Save
    // can disable.
    SEToolbarEnable(0x4, 1);
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFileSave(view, 103, nullptr, 0); }), RC_OK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Exists(copy));
    EXPECT_FALSE(SaveButtonEnabled());
    EXPECT_EQ(Lower(HistoryHead()), Lower("&1 " + copy));

    // A project never saved goes to Save As; its Cancel says nothing.
    EXPECT_EQ(SStartupProcess(frame, 1002), RC_OK);
    Pump();
    HWND untitled = ActiveView();
    ASSERT_NE(untitled, view);
    Seams().saveAsRealSet(1);
    HWND dialog = nullptr;
    DialogScript script;
    script.Then(Opened("Save As", &dialog)).Then([&] {
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Driving(script, [&] { return SMenuFileSave(untitled, 103, nullptr, 0); }), RC_CANCELLED);
    EXPECT_TRUE(boxes.empty());
    // Both steps must have finished, which shows that the Save As dialog came up and that
    // RC_CANCELLED was not returned without it.
    EXPECT_TRUE(script.StepsDone() >= 2);

    // A first Save whose file cannot be replaced says so once.
    std::string held = dir.MakeFile("Held.kvp", "kept");
    // Share mode 0 keeps others from opening the file while this handle is open, so replacing it
    // has to fail.
    HANDLE hold = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    DialogScript failing;
    failing.Then(Opened("Save As", &dialog)).Then([&] {
        SetWindowTextA(NameBox(dialog), held.c_str());
        DialogScript::Click(dialog, IDOK);
        return true;
    }).Then(Answer(IDYES));
    ResultCode failed = Driving(failing, [&] { return SMenuFileSave(untitled, 103, nullptr, 0); });
    // Closed before the contents are compared, since the lock would stop FileBytes from reading
    // the file as well.
    CloseHandle(hold);
    EXPECT_NE(failed, RC_OK);
    // The first box is the dialog's own question about replacing, answered Yes by the script. The
    // second is the error, caught by the last step of Driving.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Do you want to replace this file?"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[1].text.find("[error " + std::to_string(failed) + "]"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(FileBytes(held), "kept");
}

TEST_F(Commands, NewSaysOnceWhyTemplatePropertiesFailed)
{
    auto properties = ObservedSeam<void (*)(int, ResultCode)>("SeamTemplatePropertiesSet");
    // Puts the seam back on each way out of the test, including the early return of a failed
    // ASSERT.
    struct Restore {
        decltype(properties) set;
        ~Restore() { set(0, RC_OK); }
    } restore{properties};
    // A real failure must be explained in one box, while RC_CANCELLED, the user's own choice, must
    // stay silent. In both cases the template dialog remains open and has to be cancelled itself.
    for (ResultCode answer : {RC_NOT_IMPLEMENTED, RC_CANCELLED}) {
        properties(1, answer);
        boxes.clear();
        HWND dialog = nullptr;
        DialogScript script;
        script.Then(Opened("Project Templates", &dialog)).Then([&] {
            DialogScript::Click(dialog, 3001);
            return true;
        });
        if (answer != RC_CANCELLED)
            script.Then(Answer(IDOK));
        script.Then([&] {
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
        EXPECT_EQ(Driving(script, [&] { return SMenuFileNew(frame, 100, nullptr, 0); }), RC_CANCELLED);
        if (answer == RC_CANCELLED) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "This functionality has not yet been implemented\n[error 10]");
    }
}

TEST_F(Commands, PageSetupStoresWholeInchesAndPrintReportsFailures)
{
    // Values are in thousandths of an inch and are cut to whole inches, not rounded: 1500 is
    // stored as 1, 2000 as 2 and 999 as 0.
    PageSetupInfo entered = {1500, 2000, 999, 1000};
    Seams().pageSet(0, &entered);
    EXPECT_EQ(SMenuFilePrintSetup(frame, 106, nullptr, 0), RC_OK);
    PageSetupInfo given = {};
    Seams().pageGiven(&given);
    EXPECT_EQ(given.left, 1000);
    EXPECT_EQ(given.bottom, 1000);
    EXPECT_EQ(IniGet("PageSetup", "Left"), "1");
    EXPECT_EQ(IniGet("PageSetup", "Top"), "2");
    EXPECT_EQ(IniGet("PageSetup", "Right"), "0");
    // Cancelled: nothing stored.
    PageSetupInfo other = {5000, 5000, 5000, 5000};
    Seams().pageSet(2, &other);
    EXPECT_EQ(SMenuFilePrintSetup(frame, 106, nullptr, 0), RC_CANCELLED);
    // Still 1 from the first call; storing the cancelled values would have made it 5.
    EXPECT_EQ(IniGet("PageSetup", "Left"), "1");

    // Nothing to print: no view and no report.
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFilePrint(frame, 108, nullptr, 0); }), RC_OK);
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(ProjectOpen(ProgramFolder() + "Room.kvp"), nullptr);
    // The answer 2 counts as a cancelled print and shows nothing, while the answer 1 used further
    // down is a failure and is reported with its code.
    Seams().printAnswerSet(2);
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFilePrint(frame, 108, nullptr, 0); }), RC_CANCELLED);
    EXPECT_TRUE(boxes.empty());
    Seams().printAnswerSet(1);
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFilePrint(frame, 108, nullptr, 0); }), RC_FAIL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("[error 1]"), std::string::npos);
}

TEST_F(Commands, NewListsTheTemplatesNormalFirstAndMakesTheChosenOne)
{
    std::vector<std::string> listed;
    bool okEnabled = false;
    // Cancel runs first. The single view counted after the loop therefore comes from OK alone.
    for (int button : {IDCANCEL, IDOK}) {
        listed.clear();
        HWND dialog = nullptr;
        DialogScript script;
        script.Then(Opened("Project Templates", &dialog)).Then([&] {
            HWND list = GetDlgItem(dialog, 3000);
            for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                char text[100] = "";
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            // Both buttons are disabled in the dialog's resource, so finding them enabled means
            // that a template was already selected when the dialog opened.
            okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) && IsWindowEnabled(GetDlgItem(dialog, 3001));
            DialogScript::Click(dialog, 57670);
            DialogScript::Click(dialog, button);
            return true;
        });
        ResultCode expected = button == IDOK ? RC_OK : RC_CANCELLED;
        EXPECT_EQ(Driving(script, [&] { return SMenuFileNew(frame, 100, nullptr, 0); }), expected);
        // Normal comes first although the list box has the sorting style, which by itself would
        // put "Floor Plan" ahead of it.
        EXPECT_EQ(listed, (std::vector<std::string>{"Normal", "Floor Plan"}));
        EXPECT_TRUE(okEnabled);
        EXPECT_EQ(Seams().helpTake(), 20200u);
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(ViewWindows().size(), 1u);
    EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(Commands, NewWithOneTemplateAndNoAskingOrWithNone)
{
    // Declared before anything is moved, so both templates are put back however the test ends.
    MovedAway moved;
    ASSERT_TRUE(moved.Move(ProgramFolder() + "Template\\FloorPlan.kvt"));
    // With one template left and choose set to 0, New makes the project without showing the
    // template dialog.
    IniSet("template", "choose", "0");
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFileNew(frame, 100, nullptr, 0); }), RC_OK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ViewWindows().size(), 1u);

    ASSERT_TRUE(moved.Move(ProgramFolder() + "Template\\Normal.kvt"));
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFileNew(frame, 100, nullptr, 0); }), RC_FAIL);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "No templates found!");
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    // Still the view from the first New: the failed one must not leave a window behind.
    EXPECT_EQ(ViewWindows().size(), 1u);
}

// Follows the Edit popup of one menu while the selection passes from nothing to a part, back to
// nothing, and then to a light. The items are rebuilt by SMenuInit, so it is called before each
// reading.
TEST_F(Commands, ObjectItemsFollowTheSelection)
{
    HWND room = ProjectOpen(ProgramFolder() + "Room.kvp");
    ASSERT_NE(room, nullptr);
    HMENU edit = GetSubMenu(GetMenu(frame), 1);
    HWND part = ProjectOpen(ProgramFolder() + "Part.kvp");
    ASSERT_NE(part, nullptr);
    // Opening the second project installed that project's menu. The first one goes back in, so
    // that the popup held in edit is the one being initialised.
    SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(ViewRecord(room)->menu), 0);
    SMenuInit(frame, GetMenu(frame));
    EXPECT_EQ(MenuText(edit).find("213 "), std::string::npos);

    // The selection is made in the other project while this menu is installed, so the items must
    // follow the selection and not the menu's own view.
    ASSERT_EQ(EditCommand(part, 0x80), RC_OK);
    SMenuInit(frame, GetMenu(frame));
    std::string text = MenuText(edit);
    EXPECT_NE(text.find("212 &View...|213 &3D Part...|215 &Material...|"), std::string::npos) << text;
    EXPECT_EQ(text.find("214 "), std::string::npos) << text;
    // Closing the part's file empties the selection: the next opening takes the items away.
    ASSERT_EQ(ESFileClose(ViewIndexOf(part)), RC_OK);
    SMenuInit(frame, GetMenu(frame));
    text = MenuText(edit);
    EXPECT_EQ(text.find("213 "), std::string::npos) << text;
    EXPECT_EQ(text.find("215 "), std::string::npos) << text;

    ASSERT_EQ(EditCommand(room, 0x80), RC_OK);
    SMenuInit(frame, GetMenu(frame));
    text = MenuText(edit);
    EXPECT_NE(text.find("212 &View...|214 L&ight...|"), std::string::npos) << text;
    EXPECT_EQ(text.find("213 "), std::string::npos) << text;
    EXPECT_EQ(ESFileClose(ViewIndexOf(room)), RC_OK);
}

TEST_F(Commands, PartPopupGreysWhatServesOneItemOnly)
{
    HWND parts = ProjectOpen(ProgramFolder() + "Parts.kvp");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(EditCommand(parts, 0x80), RC_OK);
    // The popup as the user opens it: the frame initialises it, the test reads it and closes it.
    static std::string seen;
    seen.clear();
    // Displaying the popup blocks in the menu's own message loop. That loop still dispatches timer
    // messages, so the menu can be read and closed from the callback.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        // #32768 is the window class Windows gives to popup menus. If the menu is not visible yet,
        // the timer simply tries again.
        HWND popup = FindWindowA("#32768", nullptr);
        if (!popup || !IsWindowVisible(popup))
            return;
        if (HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0)))
            seen = MenuText(menu);
        // Ends the menu loop, which lets SEViewPopupDisplay return.
        EndMenu();
    });
    EXPECT_EQ(SEViewPopupDisplay(parts, 10, 10, 0), RC_OK);
    KillTimer(nullptr, timer);
    std::string text = seen;
    ASSERT_FALSE(text.empty());
    // A '~' after the id marks a greyed item: Lock stays usable here, while Go To is greyed.
    EXPECT_NE(text.find("216 &Lock|217~ &Go To|"), std::string::npos) << text;
    EXPECT_NE(text.find("311 &View...|218~ Pr&operties...|312~ C&atalog...|"), std::string::npos) << text;
    EXPECT_NE(text.find("213 Edit &3D Part...|215 Edit &Material...|"), std::string::npos) << text;
    EXPECT_EQ(ESFileClose(ViewIndexOf(parts)), RC_OK);
}

// Adds an open project to the fixture, copied into a scratch folder so that saving and exporting
// leave the program folder alone.
class SaveAs : public Commands {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        copy = dir / "Room.kvp";
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "Room.kvp").c_str(), copy.c_str(), FALSE));
        view = ProjectOpen(copy);
        ASSERT_NE(view, nullptr);
    }

    // Save As with the dialog driven by inDialog and the questions answered in turn.
    ResultCode Run(std::function<void(HWND)> inDialog, std::vector<int> answers = {})
    {
        boxes.clear();
        HWND dialog = nullptr;
        DialogScript script;
        script.Then(Opened("Save As", &dialog)).Then([&] {
            inDialog(dialog);
            return true;
        });
        for (int a : answers)
            script.Then(Answer(a));
        return Driving(script, [&] { return SMenuFileSaveAs(view, 104, nullptr, 0); });
    }

    // Returns what to do in the dialog: pick a type by its zero-based position, enter the name and
    // click OK. A type of -1 leaves the list as it is. Both arguments are captured by value,
    // because the returned function outlives them.
    static std::function<void(HWND)> Choose(int type, const std::string& name)
    {
        return [type, name](HWND dialog) {
            // The type is set before the name, so that whatever the dialog does to the name box on
            // a change of type, the name entered last stands.
            if (type >= 0)
                TypeChoose(dialog, type);
            SetWindowTextA(NameBox(dialog), name.c_str());
            DialogScript::Click(dialog, IDOK);
        };
    }

    ScratchFolder dir;
    std::string copy;
    HWND view = nullptr;
};

TEST_F(SaveAs, NativeSaveRenamesTheProject)
{
    std::string renamed = dir / "Renamed.kvp";
    SEToolbarEnable(0x4, 1);
    EXPECT_EQ(Run(Choose(-1, renamed)), RC_OK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Exists(renamed));
    int32_t index = ViewIndexOf(view);
    // Checked first because building a string from a null pointer is undefined.
    ASSERT_NE(ESFileDosNameGet(index), nullptr);
    EXPECT_EQ(Lower(ESFileDosNameGet(index)), Lower("1" + renamed));
    EXPECT_EQ(Lower(DialogScript::Text(frame)), Lower("Vexmar Domvira3D - " + renamed));
    EXPECT_EQ(Lower(HistoryHead()), Lower("&1 " + renamed));
    EXPECT_FALSE(SaveButtonEnabled());
}

TEST_F(SaveAs, ExportIntoItsOwnFolderAsksAndRestoresTheDirectory)
{
    std::string history = HistoryHead();
    SEToolbarEnable(0x4, 1);
    // The export goes into a folder named after the file: choosing plan.wrl writes plan\plan.wrl,
    // and nothing appears at the name that was typed.
    std::string folder = dir / "plan";
    EXPECT_EQ(Run(Choose(4, dir / "plan.wrl"), {IDYES}), RC_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save file(s) into " + folder + "\ndirectory.  Do you want to continue?");
    EXPECT_EQ(boxes[0].owner, GetAncestor(view, GA_ROOT));
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    EXPECT_TRUE(Exists(folder + "\\plan.wrl"));
    EXPECT_FALSE(Exists(dir / "plan.wrl"));
    // The save dialog leaves the folder it showed current; the export folder is left again.
    EXPECT_EQ(Lower(CurrentDirectory()), Lower(dir.Path()));
    // An export saved nothing of the project.
    EXPECT_EQ(HistoryHead(), history);
    // It was enabled at the start and must stay so, since the project itself still has no new
    // save.
    EXPECT_TRUE(SaveButtonEnabled());

    // Again into the same place: the second question, and No writes nothing.
    ASSERT_TRUE(DeleteFileA((folder + "\\plan.wrl").c_str()));
    EXPECT_EQ(Run(Choose(4, dir / "plan.wrl"), {IDYES, IDNO}), RC_OK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              folder + " directory is found.\nDo you still want to save file(s) into this directory?\n");
    EXPECT_FALSE(Exists(folder + "\\plan.wrl"));
    EXPECT_EQ(Lower(CurrentDirectory()), Lower(dir.Path()));

    // Declining the first question saves nothing either.
    EXPECT_EQ(Run(Choose(3, dir / "other.wrl"), {IDNO}), RC_OK);
    EXPECT_FALSE(Exists(dir / "other"));
}

// Types 5 and 6 write a single picture under the name that was typed, with no question and no
// folder of its own. The project keeps its own name.
TEST_F(SaveAs, PicturesGoStraightToTheirName)
{
    for (auto [type, name] : {std::pair<int, const char*>{5, "pic.bmp"}, {6, "pic.jpg"}}) {
        EXPECT_EQ(Run(Choose(type, dir / name)), RC_OK) << name;
        EXPECT_TRUE(boxes.empty()) << name;
        EXPECT_TRUE(Exists(dir / name)) << name;
    }
    EXPECT_EQ(Lower(ESFileDosNameGet(ViewIndexOf(view))), Lower("1" + copy));
}

TEST_F(SaveAs, EntireSceneFollowsTheSelectionAndAnAddressOffersItsLastPart)
{
    std::string entire, shown;
    // The setting is read while the dialog is still open, because it has to be in place before the
    // user chooses anything. Cancel then leaves the project as it was.
    auto look = [&](HWND dialog) {
        entire = IniGet("VRMLSaveOptions", "SaveEntireScene");
        shown = DialogScript::Text(NameBox(dialog));
        DialogScript::Click(dialog, IDCANCEL);
    };
    EXPECT_EQ(Run(look), RC_CANCELLED);
    EXPECT_EQ(entire, "1");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(EditCommand(view, 0x80), RC_OK);
    EXPECT_EQ(Run(look), RC_CANCELLED);
    // With nothing selected the setting was 1; once something is selected it turns to 0.
    EXPECT_EQ(entire, "0");

    RFile* file = FileOfView(ViewIndexOf(view));
    ASSERT_NE(file, nullptr);
    // The old name is kept and not freed, as it goes back into the record after the test's own
    // name has been deleted. That has to happen before the file is closed, so the record again
    // holds the string it came with.
    UStr local = file->file->name;
    file->file->name = UStrBuildCpy(nullptr, '1', "http://www.example.com/designs/Kitchen.kvp");
    EXPECT_EQ(Run(look), RC_CANCELLED);
    UStrDel(file->file->name);
    file->file->name = local;
    EXPECT_EQ(shown, "Kitchen.kvp");
    EXPECT_EQ(ESFileClose(ViewIndexOf(view)), RC_OK);
}

namespace {

// Returns TRUE for WM_INITDIALOG and leaves everything else to the default handling. No code fills
// or enables a control, so the dialog shows exactly what its resource holds.
INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// One expected control of a dialog resource, looked up by id within its dialog.
struct Control {
    int id;
    const char* cls;
    const char* text;   // null: not compared
    DWORD styles;       // all of these set (the low four bits: the exact button kind)
    bool disabled;
};

} // namespace

TEST(ShellDialogs, OptionsAdvancedAndTemplatesHoldTheirControls)
{
    // This finds the library only if it is already loaded in the process; it does not load it.
    HMODULE shell = GetModuleHandleA("uishell.dll");
    ASSERT_NE(shell, nullptr);
    // These are the states before any dialog code has run, which is why OK and Properties are
    // expected to be disabled in the template dialog.
    const struct {
        int id;
        const char* caption;
        std::vector<Control> controls;
    } dialogs[] = {
        {149, "Options",
         {{1002, "Button", "&Show", BS_AUTORADIOBUTTON, false},
          {1012, "Button", "Hi&de", BS_AUTORADIOBUTTON, false},
          {1026, "Edit", nullptr, 0, false},
          {1028, "Edit", nullptr, 0, false},
          {1047, "Static", "Arial, 10 pt.", 0, false},
          {1018, "Button", "Select &Font...", BS_PUSHBUTTON, false},
          {1058, "Button", "Show Start&up Dialog on application", BS_AUTOCHECKBOX, false},
          {IDOK, "Button", "OK", BS_DEFPUSHBUTTON, false},
          {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON, false},
          {1016, "Button", "&Advanced...", BS_PUSHBUTTON, false},
          {57670, "Button", "&Help", BS_PUSHBUTTON, false}}},
        {202, "Advanced",
         {{1062, "Edit", nullptr, 0, false},
          {1061, "msctls_updown32", nullptr, 0, false},
          {1015, "Button", "&Reset", BS_PUSHBUTTON, false},
          {1063, "Edit", nullptr, 0, false},
          {1060, "msctls_updown32", nullptr, 0, false},
          {1016, "Button", "Re&set", BS_PUSHBUTTON, false},
          {IDOK, "Button", "OK", BS_DEFPUSHBUTTON, false},
          {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON, false}}},
        {137, "Project Templates",
         {{3000, "ListBox", nullptr, LBS_SORT | LBS_NOTIFY, false},
          {IDOK, "Button", "OK", BS_DEFPUSHBUTTON, true},
          {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON, false},
          {57670, "Button", "&Help", BS_PUSHBUTTON, false},
          {3001, "Button", "&Properties...", BS_PUSHBUTTON, true}}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.id);
        HWND dialog = CreateDialogParamA(shell, MAKEINTRESOURCEA(d.id), nullptr, Quiet, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(DialogScript::Text(dialog), d.caption);
        for (const Control& c : d.controls) {
            SCOPED_TRACE(c.id);
            HWND w = GetDlgItem(dialog, c.id);
            ASSERT_NE(w, nullptr);
            char cls[64] = "";
            GetClassNameA(w, cls, sizeof cls);
            // Window class names do not depend on case.
            EXPECT_STRCASEEQ(cls, c.cls);
            if (c.text) {
                EXPECT_EQ(DialogScript::Text(w), c.text);
            }
            DWORD style = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
            // The higher bits are independent flags, so it is enough that the expected ones are
            // set.
            EXPECT_EQ(style & c.styles & ~0xFu, c.styles & ~0xFu);
            // The low four bits of a button style are a number, not flags: BS_AUTORADIOBUTTON, 9,
            // contains the bit of BS_DEFPUSHBUTTON, 1, so a test for set bits could confuse the
            // two. They are compared as a whole, and not at all where the expected value is 0, as
            // for BS_PUSHBUTTON.
            if (c.styles & 0xF) {
                EXPECT_EQ(style & 0xF, c.styles & 0xF);
            }
            EXPECT_EQ((style & WS_DISABLED) != 0, c.disabled);
        }
        DestroyWindow(dialog);
    }
}

namespace {

// Captions in the order in which the pages come up; the build test steps through them one by one.
const char* const kWizardPages[] = {"Floor Plan Wizard",
                                    "Floor Plan Wizard--Type",
                                    "Floor Plan Wizard--Units",
                                    "Floor Plan Wizard--General Size",
                                    "Floor Plan Wizard--Shape Selection",
                                    "Floor Plan Wizard--Height Information",
                                    "Floor Plan Wizard--Material Selection",
                                    "Floor Plan Wizard--Editor",
                                    "Floor Plan Wizard--Detail",
                                    "Floor Plan Wizard--Ready to Build"};

} // namespace

// Startup choice 1003 makes a project and starts the wizard on it. Leaving at the first page is
// enough to see who owns the page, and it still counts as RC_OK.
TEST_F(Commands, GettingStartedsFloorPlanWizardRunsOnTheNewFloorPlansTopView)
{
    HWND page = nullptr, owner = nullptr;
    DialogScript script;
    script.Then(Opened(kWizardPages[0], &page))
        .Then([&] {
            owner = GetWindow(page, GW_OWNER);
            DialogScript::Click(page, IDCANCEL);
            return true;
        })
        .Then(Answer(IDYES));
    EXPECT_EQ(Driving(script, [&] { return SStartupProcess(frame, 1003); }), RC_OK);
    // The question, and no error box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to exit the Floor Plan Wizard?");
    EXPECT_EQ(boxes[0].owner, page);
    // Pages are owned by the view's top-level window; the view is the new project's Top view.
    EXPECT_EQ(owner, frame);
    // The new floor plan opens two views, and the active one must be the Top view.
    EXPECT_EQ(ViewWindows().size(), 2u);
    EXPECT_NE(DialogScript::Text(ActiveView()).find("Top"), std::string::npos) << DialogScript::Text(ActiveView());
}

// The wizard hands the runtime's code to the menu road, which shows it once.
TEST_F(Commands, AWizardBuildWithoutItsCatalogEndsWithTheRuntimesCode)
{
    EXPECT_EQ(SStartupProcess(frame, 1002), RC_OK);
    Pump();
    HWND view = ActiveView();
    ASSERT_NE(view, nullptr);
    MovedAway moved;
    // Moved once the project exists, so the catalog is absent while the wizard builds.
    ASSERT_TRUE(moved.Move(ProgramFolder() + "Catalog\\Building_Elements.kvc"));
    DialogScript script;
    for (const char* title : kWizardPages)
        script.Then([title] {
            HWND page = DialogScript::FindDialog(title);
            if (!page)
                return false;
            // Button 1003 leads on from each page. As every step looks for its own caption, it
            // waits until the page before it has given way.
            DialogScript::Click(page, 1003);
            return true;
        });
    // Through the frame, as the Tools menu reaches it.
    EXPECT_EQ(Driving(script, [&] { return SendMessageA(frame, WM_COMMAND, 907, 0); }), 0);
    // One step for each of the ten pages, so the wizard got as far as building before it failed.
    EXPECT_TRUE(script.StepsDone() >= 10u);
    EXPECT_EQ(DialogScript::FindDialog("Floor Plan Wizard--Completed"), nullptr);
    // The failure is shown once, with the runtime's code.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("[error 1]"), std::string::npos) << boxes[0].text;
}
