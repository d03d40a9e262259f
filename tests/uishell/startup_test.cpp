// Start-up and shutdown through the program's frame, the settings they read and write, the
// command line, the error box and the shell's resources.
#include "shelltest.h"

#include <commctrl.h>
#include <string.h>
#include <algorithm>
#include "commandline.h"

namespace {

// The open files: name (without its type character) and modified mark.
std::vector<std::pair<std::string, int32_t>> OpenFiles()
{
    std::vector<std::pair<std::string, int32_t>> files;
    Engine* engine = EngineGet();
    if (!engine)
        return files;
    // Walks the table by slot number; a negative slot marks the end, so an empty table gives an
    // empty list.
    for (int32_t slot = LHTableHead(engine->openFiles); slot >= 0; slot = LHTableItemNext(engine->openFiles, slot)) {
        RFile* file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, slot));
        // Prefers the name held by the inner file and falls back on the outer one; a null entry
        // still gives a row, with an empty name and mark 0.
        UStr name = file && file->file ? file->file->name : file ? file->name : nullptr;
        std::string text = name ? name + 1 : "";
        // Keeps only the part after the last backslash. Without one, npos + 1 wraps to 0 and the
        // whole name stays.
        files.emplace_back(text.substr(text.find_last_of('\\') + 1), file ? file->modified : 0);
    }
    return files;
}

bool MenuItemGreyed(HMENU menu, UINT command)
{
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// The toolbar commands that are enabled.
std::vector<int> EnabledButtons()
{
    std::vector<int> on;
    int count = static_cast<int>(SendMessageA(gApp.toolBar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON b = {};
        SendMessageA(gApp.toolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        // Separators take up a button index too but stand for no command, so they are left out of
        // the list.
        if (!(b.fsStyle & BTNS_SEP) && (b.fsState & TBSTATE_ENABLED))
            on.push_back(b.idCommand);
    }
    return on;
}

} // namespace

TEST_F(ShellTest, StartOnAnEmptySettingsFileOpensTheResourceFileAndWritesTheOptionsAtTheEnd)
{
    ASSERT_TRUE(FrameStart());
    // The streamed text is evaluated only when the check fails, so boxes[0] is not touched while
    // boxes is empty.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_NE(EngineGet(), nullptr);
    auto files = OpenFiles();
    // Must be fatal, because the next line reads files[0].
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0], (std::pair<std::string, int32_t>{"resource.kvm", 0}));
    EXPECT_TRUE(ViewWindows().empty());
    // With no view open, these two commands are the only toolbar buttons left enabled; the zoom
    // and view boxes and menu command 603 are off as well.
    EXPECT_EQ(EnabledButtons(), (std::vector<int>{100, 101}));
    EXPECT_FALSE(IsWindowEnabled(gApp.zoomBox));
    EXPECT_FALSE(IsWindowEnabled(gApp.viewBox));
    EXPECT_TRUE(MenuItemGreyed(GetMenu(frame), 603));
    SAppOptionsT* options = SAppOptionsTGet();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->showToolTips, 1);

    FrameEnd();
    // Ending the frame takes down both the options and the engine, so the options pointer fetched
    // above must not be used from here on.
    EXPECT_EQ(SAppOptionsTGet(), nullptr);
    EXPECT_EQ(EngineGet(), nullptr);
    EXPECT_EQ(IniGet("ApplicationOptions", "NumFiles"), "1");
    // The engine keeps the name of the file it found, or its path.
    std::string load0 = IniGet("ApplicationOptions", "Load0");
    EXPECT_EQ(load0.substr(load0.find_last_of('\\') + 1), "resource.kvm");
    EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolTips"), "1");
    RECT rect;
    // The call checks the stored length and checksum, so success also shows that the value was
    // written as a whole RECT.
    EXPECT_TRUE(GetPrivateProfileStructA("ApplicationOptions", "WinRect", &rect, sizeof rect, "Domvra3D.ini"));
    EXPECT_GT(rect.right, rect.left);
    // The resource file opened at start must not enter the file history, so all five entries stay
    // empty.
    for (const char* key : {"File1", "File2", "File3", "File4", "File5"})
        EXPECT_EQ(IniGet("FileHistory", key), "") << key;
}

// Adds a list of ApplicationOptions values that are written just before the frame starts. One test
// can start several times; each new list overwrites the keys it names and leaves the others in the
// file.
class StartSettings : public ShellTest {
protected:
    std::vector<std::pair<std::string, std::string>> values;
    void Settings() override
    {
        for (auto& [key, value] : values)
            IniSet("ApplicationOptions", key.c_str(), value.c_str());
    }
    void Start(std::vector<std::pair<std::string, std::string>> v)
    {
        values = std::move(v);
        // SetUp already called this, but values was still empty then, so the list has to be
        // written now, before the shell reads it.
        Settings();
        ASSERT_TRUE(FrameStart());
    }
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        SAppOptionsT* o = SAppOptionsTGet();
        // The engine may have put a found file's full path in place of its name.
        for (int32_t i = 0; o && i < o->fileCount; ++i) {
            // A null entry shows as "(none)", which keeps it apart from an empty name, whose text
            // is just its type character.
            std::string name = o->files[i] ? o->files[i] : "(none)";
            size_t cut = name.find_last_of('\\');
            // Puts the type character back in front of the bare file name: "1C:\dir\resource.kvm"
            // becomes "1resource.kvm".
            names.push_back(cut == std::string::npos ? name : name.substr(0, 1) + name.substr(cut + 1));
        }
        return names;
    }
};

TEST_F(StartSettings, ListWithAGapKeepsItsEmptyEntryAndSkipsIt)
{
    Start({{"NumFiles", "3"}, {"Load0", "resource.kvm"}, {"Load2", "resource.kvm"}});
    // Load1 was never written, yet it keeps its place as a bare "1", so the third file stays at
    // index 2 and the count is written back as 3.
    EXPECT_EQ(Files(), (std::vector<std::string>{"1resource.kvm", "1", "1resource.kvm"}));
    EXPECT_TRUE(boxes.empty());
    FrameEnd();
    EXPECT_EQ(IniGet("ApplicationOptions", "NumFiles"), "3");
    EXPECT_EQ(IniGet("ApplicationOptions", "Load1"), "");
}

TEST_F(StartSettings, ShorterListEmptiesTheStaleEntriesItLeavesBehind)
{
    Start({{"NumFiles", "2"}, {"Load0", "resource.kvm"}, {"Load1", "resource.kvm"}});
    // Another start wrote a longer list meanwhile.
    IniSet("ApplicationOptions", "NumFiles", "4");
    IniSet("ApplicationOptions", "Load2", "a.kvp");
    IniSet("ApplicationOptions", "Load3", "b.kvp");
    // The running shell holds two entries while the file now claims four. Closing has to write 2
    // and also empty Load2 and Load3, or those names would stay in the file beyond the new count.
    FrameEnd();
    EXPECT_EQ(IniGet("ApplicationOptions", "NumFiles"), "2");
    EXPECT_NE(IniGet("ApplicationOptions", "Load1").find("resource.kvm"), std::string::npos);
    EXPECT_EQ(IniGet("ApplicationOptions", "Load2"), "");
    EXPECT_EQ(IniGet("ApplicationOptions", "Load3"), "");
}

TEST_F(StartSettings, ToolTipSwitchReadsAsOneOrZeroAndIsWrittenSo)
{
    // Any nonzero number counts as on, so "5" is read as 1 and written back as "1". The last round
    // starts from a file holding "0", which shows that the setting is read afresh at each start.
    for (auto [stored, read] : {std::pair{"5", 1}, {"0", 0}, {"1", 1}}) {
        Start({{"ShowToolTips", stored}});
        // A failed assertion inside Start leaves only Start, not this test, so the pointer is
        // checked again before it is used.
        ASSERT_NE(SAppOptionsTGet(), nullptr);
        EXPECT_EQ(SAppOptionsTGet()->showToolTips, read) << stored;
        FrameEnd();
        EXPECT_EQ(IniGet("ApplicationOptions", "ShowToolTips"), read ? "1" : "0") << stored;
    }
}

TEST_F(StartSettings, DamagedValuesNeitherStopTheStartNorGetUsed)
{
    std::string longName(300, 'x');
    // Each value is broken in its own way: a count far too large, a name of 300 characters, and a
    // rectangle that is not a stored structure.
    Start({{"NumFiles", "100000"}, {"Load0", "resource.kvm"}, {"Load1", longName}, {"WinRect", "zz"}});
    EXPECT_TRUE(boxes.empty());
    auto files = Files();
    // The count of 100000 is cut to 64, so the last valid index is 63. Places without a stored
    // name hold just the type character, and the overlong name is dropped to the same form instead
    // of being shortened.
    ASSERT_EQ(files.size(), 64u);
    EXPECT_EQ(files[63], "1");
    EXPECT_EQ(files[0], "1resource.kvm");
    EXPECT_EQ(files[1], "1");
    // The unreadable rectangle leaves the field at zero.
    EXPECT_EQ(SAppOptionsTGet()->right, 0);
}

TEST_F(StartSettings, StoredFrameRectangleIsRestoredOnlyWhenItHasASize)
{
    RECT stored = {40, 30, 640, 500};
    // Written directly, since the fixture's list holds only plain strings and this value needs the
    // structure format with its checksum. For the same reason the test calls FrameStart and not
    // Start.
    WritePrivateProfileStructA("ApplicationOptions", "WinRect", &stored, sizeof stored, "Domvra3D.ini");
    ASSERT_TRUE(FrameStart());
    RECT rect;
    GetWindowRect(frame, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 500);
    FrameEnd();

    // Windows parks minimised windows at -32000. Restoring that position would put the frame off
    // the screen, so the shell must pass over it and open with its left edge at 25.
    RECT minimised = {-32000, -32000, 0, 0};
    WritePrivateProfileStructA("ApplicationOptions", "WinRect", &minimised, sizeof minimised, "Domvra3D.ini");
    ASSERT_TRUE(FrameStart());
    GetWindowRect(frame, &rect);
    EXPECT_EQ(rect.left, 25);
}

TEST_F(StartSettings, StartUpProjectHasItsWindowAndAMissingFileDoesNotStopTheNextOne)
{
    std::string room = ProgramFolder() + "Room.kvp";
    // The missing file stands between two good ones, so the catalog in Load2 is reached only if
    // the failure of Load1 does not end the loop. No message box is expected for it either.
    Start({{"NumFiles", "3"}, {"Load0", room}, {"Load1", ProgramFolder() + "missing.kvp"},
           {"Load2", ProgramFolder() + "Catalog\\Furniture.kvc"}});
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    auto views = ViewWindows();
    // Only the project gets a view window; the catalog is loaded without one and is counted
    // through the engine below.
    ASSERT_EQ(views.size(), 1u);
    char title[260];
    GetWindowTextA(views[0], title, sizeof title);
    EXPECT_EQ(std::string(title), "Room Project - Room - Front");
    // The array is handed over by address, so the pointer freed below is whichever one the call
    // leaves there.
    RFile** catalogs = static_cast<RFile**>(calloc(1, sizeof(RFile*)));
    int32_t count = 0;
    EXPECT_EQ(ESLoadedWorldFilesGet(&catalogs, &count), RC_OK);
    EXPECT_EQ(count, 1);
    free(catalogs);
}

TEST_F(ShellTest, ColourWarningShowsOnceBelowNineBitsPerPixel)
{
    // Must be set before FrameStart, as the warning comes up while the frame is being created.
    Seams().bitsSet(8);
    ASSERT_TRUE(FrameStart());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "We recommend that you use at least 16-bit color mode.");
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    // The box appeared before FrameStart returned, but its recorded owner can be compared now that
    // the frame handle is known.
    EXPECT_EQ(boxes[0].owner, frame);
    FrameEnd();

    // Answering only appends to boxes, so the warning from the first start has to be cleared
    // before the second is judged.
    boxes.clear();
    Seams().bitsSet(16);
    ASSERT_TRUE(FrameStart());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellTest, CommandLineOpensWhatTheProgramsOwnParserFinds)
{
    ASSERT_TRUE(FrameStart());
    std::string room = ProgramFolder() + "Room.kvp";
    struct Case {
        std::string line;
        std::string argument;   // what the program's parser finds; empty for nothing
        size_t windows;         // view windows afterwards
    };
    // The first three lines yield no argument: the program name alone, the switch alone, and an
    // opening quote that is never closed, which takes the path in with the program name. The next
    // two show that runs of spaces and a leading "/p" are skipped.
    const Case cases[] = {
        {"Domvra3D.exe", "", 0},
        {"Domvra3D.exe /p", "", 0},
        {"\"C:\\Program Files\\Domvra3D.exe " + room, "", 0},
        {"Domvra3D.exe /p    " + room, room, 1},
        {"Domvra3D.exe   " + room, room, 1},
        // The quoted path goes to the engine with its quotes, which it takes off.
        {"\"C:\\Program Files\\Domvra3D.exe\" \"" + room + "\"", "\"" + room + "\"", 1},
    };
    for (const Case& c : cases) {
        // The parser returns null when there is nothing to open, which the table writes as an
        // empty string.
        const char* found = CommandLineArgument(c.line.c_str());
        EXPECT_EQ(found ? found : "", c.argument) << c.line;
        // Run through Answering so that an unexpected message box is dismissed and recorded
        // instead of blocking the test.
        EXPECT_EQ(Answering(IDOK, [&] { return SAppCommandLine(c.line.c_str()); }), RC_OK) << c.line;
        EXPECT_TRUE(boxes.empty()) << c.line << ": " << (boxes.empty() ? "" : boxes[0].text);
        EXPECT_EQ(ViewWindows().size(), c.windows) << c.line;
        // Closes what this case opened, so that the next count starts from zero. The loop runs
        // over a copy of the window list, which closing views does not disturb.
        for (HWND view : ViewWindows())
            ESFileClose(ViewIndexOf(view));
        Pump();
    }
    // A null line is a success, just like a line without an argument.
    EXPECT_EQ(SAppCommandLine(nullptr), RC_OK);
}

TEST_F(ShellTest, CommandLineNamingAFileThatCannotOpenShowsItsNameAndCode)
{
    ASSERT_TRUE(FrameStart());
    std::string missing = ProgramFolder() + "missing.kvp";
    // The engine's code comes back to the caller as well as being shown in the box.
    EXPECT_EQ(Answering(IDOK, [&] { return SAppCommandLine(("Domvra3D.exe " + missing).c_str()); }), 101);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot find the file specified.\nPlease ensure that the file and directory exist "
                             "and try again.\n\n" + missing + "\n[error 101]");
    EXPECT_EQ(boxes[0].owner, frame);

    // An address holding "/p" is a file name, not the switch: the engine is asked for it.
    boxes.clear();
    std::string address = "http://127.0.0.1:1/pub/x.kvc";
    // The address is on the local machine, so the attempt does not depend on a network. The exact
    // code is left open; only failure and the name in front of the code line are checked.
    EXPECT_NE(Answering(IDOK, [&] { return SAppCommandLine(("Domvra3D.exe " + address).c_str()); }), RC_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("\n" + address + "\n[error "), std::string::npos) << boxes[0].text;
}

TEST_F(ShellTest, ErrorBoxTextsForEveryCodeWithAndWithoutAName)
{
    ASSERT_TRUE(FrameStart());
    const std::string unknown = "An unidentified error occurred.\n If the error persists please contact Vexmar technical support.";
    // Code 9 has an empty message, so its box starts directly with the name or the code line. The
    // codes at the end of the table, 0 and a negative one among them, share the general text.
    const std::pair<ResultCode, std::string> table[] = {
        {3, "A memory error occurred.  Please close one or more applications and try again."},
        {6, "An error occurred in rendering the scene.  Please restart Domvira3D and try again."},
        {7, "An error occurred while manipulating text strings.\nPlease verify that you are using the correct "
            "Domvira3D version\n for your operating system."},
        {8, "The import table contained errors and has been patched. \nPlease save your work file to save the "
            "patched file."},
        {9, ""},
        {10, "This functionality has not yet been implemented"},
        {100, "A file error occurred."},
        {101, "Cannot find the file specified.\nPlease ensure that the file and directory exist and try again."},
        {102, "Cannot find the path specified.\nPlease ensure that the drive and path are valid and try again."},
        {103, "The system could not open the file.\nPlease close one or more files and try again."},
        {104, "Could not save file.\nPlease ensure that the file and directory are not marked as Read Only and "
              "try again."},
        {107, "The requested device was not ready.\nPlease verify that the disk is in the drive and try again."},
        {0, unknown}, {1, unknown}, {2, unknown}, {105, unknown}, {106, unknown}, {-5, unknown}, {0x8001, unknown},
    };
    // The leading "1" is the type character, which the box must leave out: the expected text
    // starts at "C:".
    char name[] = "1C:\\data\\room.kvp";
    for (const auto& [code, message] : table) {
        boxes.clear();
        Answering(IDOK, [&] { return SErrorMessageShow(code, name); });
        // The second call passes no name, so each code gives two boxes, in this order.
        Answering(IDOK, [&] { return SEReportError(code, nullptr); });
        ASSERT_EQ(boxes.size(), 2u) << code;
        std::string codeLine = "[error " + std::to_string(code) + "]";
        // A blank line separates message and name, while without a name the code line follows
        // directly. Code 100 gives "A file error occurred.", an empty line, the path and "[error
        // 100]"; the second box has just the message and "[error 100]".
        EXPECT_EQ(boxes[0].text, (message.empty() ? "" : message + "\n\n") + "C:\\data\\room.kvp\n" + codeLine) << code;
        EXPECT_EQ(boxes[1].text, (message.empty() ? "" : message + "\n") + codeLine) << code;
        EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
        EXPECT_EQ(boxes[0].owner, frame);
    }
    // However long the name, the text stays within its bound.
    boxes.clear();
    std::string longName = "1" + std::string(3000, 'n');
    Answering(IDOK, [&] { return SErrorMessageShow(101, longName.data()); });
    ASSERT_EQ(boxes.size(), 1u);
    // The name alone is longer than the limit, so the text is cut at 1023 characters, which with
    // the terminator makes 1024.
    EXPECT_EQ(boxes[0].text.size(), 1023u);
}

// Needs no frame or fixture: the resources are read straight from the library already loaded in
// the process.
TEST(ShellResources, StringsDialogAndCursorsOfTheShell)
{
    HMODULE shell = GetModuleHandleA("uishell.dll");
    ASSERT_NE(shell, nullptr);
    const std::pair<UINT, const char*> strings[] = {
        {66, "Domvira3D View Window"}, {71, "CorvaneHoverClass"},
        {72, "Cannot find the file specified.\nPlease ensure that the file and directory exist and try again."},
        {73, "Cannot find the path specified.\nPlease ensure that the drive and path are valid and try again."},
        {74, "The system could not open the file.\nPlease close one or more files and try again."},
        {75, "Could not save file.\nPlease ensure that the file and directory are not marked as Read Only and try again."},
        {77, "The requested device was not ready.\nPlease verify that the disk is in the drive and try again."},
        {78, "CorvaneViewportClass"}, {79, "Can not register Viewport window class."}, {84, "LoadCursor failed"},
        {85, "Could not identify the current menu"},
        {86, "The file associated with this view is not saved, do you wish to save it now?"},
        {87, "A file error occurred."},
        {88, "A memory error occurred.  Please close one or more applications and try again."},
        {90, "An error occurred in rendering the scene.  Please restart Domvira3D and try again."},
        {91, "An error occurred while manipulating text strings.\nPlease verify that you are using the correct "
             "Domvira3D version\n for your operating system."},
        {92, "An unidentified error occurred.\n If the error persists please contact Vexmar technical support."},
        {93, "No templates found!"}, {94, "Template file invalid, could not get template name!"},
        {95, "Template Choose dialog failed!"}, {96, "Unknown return value from Template Choose dialog!"},
        {97, "Cirle &Path\tCtrl+Q"}, {98, "Stop Circle &Path\tCtrl+Q"}, {99, "&Undo "}, {100, "\tCtrl+Z"},
        {101, "&Redo "}, {102, "\tCtrl+Y"},
        {103, "The import table contained errors and has been patched. \nPlease save your work file to save the "
              "patched file."},
        {104, "Ready"}, {105, "This functionality has not yet been implemented"}, {113, "&3D Part..."},
        {114, "L&ight..."}, {115, "&Material..."}, {119, "Edit &3D Part..."}, {120, "Edit L&ight..."},
        {121, "Edit &Material..."}, {128, "&Lock"}, {129, "Un&lock"}, {130, "&Lock/Unlock"}, {131, "Add"},
        {132, "Move"}, {133, "Delete"}, {134, "Resize"}, {135, "Rotate"}, {136, "Align to Grid"},
        {137, "Align to Part"}, {138, "Smart Alignment"},
        {139, "We recommend that you use at least 16-bit color mode."}, {140, "Domvira3D Startup"},
        {141, "Could not find the Normal template."}, {142, "Could not find the Floor Plan template."},
        {143, "Unable to open %s."}, {144, "Replace view query"},
        {145, "The maximum # of views for this scene (%d) has been reached.\n Do you want to replace the current "
              "view with the new view?"},
        {148, "You have changed the Light Intensity or Material Ambience settings. We recommend that you exit and "
              "restart Domvira3D for these changes to properly take effect.\n"},
    };
    std::vector<UINT> listed;
    for (const auto& [id, text] : strings) {
        // Has to hold the longest text in the table, because LoadStringA cuts a longer one without
        // an error and the comparison would then fail.
        char loaded[512] = "";
        LoadStringA(shell, id, loaded, sizeof loaded);
        EXPECT_STREQ(loaded, text) << id;
        listed.push_back(id);
    }
    // The reverse check: an id from 60 to 199 that loads but is not in the table fails, so a
    // string added to the shell in that range needs a row above.
    for (UINT id = 60; id < 200; ++id) {
        // Eight bytes are enough, since only the presence of a string matters here and not its
        // full text.
        char loaded[8] = "";
        if (LoadStringA(shell, id, loaded, sizeof loaded) > 0) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << "unexpected string " << id;
        }
    }

    for (int id : {127, 128, 161, 165, 166, 202})
        EXPECT_NE(LoadCursorA(shell, MAKEINTRESOURCEA(id)), nullptr) << id;

    // Dialog 150, made and read back.
    HWND dialog = CreateDialogParamA(shell, MAKEINTRESOURCEA(150), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        // FALSE leaves every message to the dialog manager, so the controls are seen just as the
        // template defines them.
        return FALSE;
    }, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogScript::Text(dialog), "Catalog Help");
    auto classOf = [&](int id) {
        char name[32] = "";
        // For a control that does not exist the call fails and the name stays empty, so the
        // comparison reports it.
        GetClassNameA(GetDlgItem(dialog, id), name, sizeof name);
        return std::string(name);
    };
    EXPECT_EQ(DialogScript::ItemText(dialog, 1002), "&Select Catalog:");
    EXPECT_EQ(classOf(1000), "ListBox");
    // LBS_NOTIFY makes the list tell its parent about selection changes and double-clicks.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, 1000), GWL_STYLE) & LBS_NOTIFY);
    EXPECT_EQ(classOf(1056), "Static");
    EXPECT_EQ(DialogScript::ItemText(dialog, 1), "&Close");
    EXPECT_EQ(DialogScript::ItemText(dialog, 4), "&Go To Web");
    // The low four bits of a button's style hold its type, so they are compared as one value and
    // not tested as flags. Button 4 is the default one, not Close.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, 4), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(DialogScript::ItemText(dialog, 57670), "&Help");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 57670)));
    // A modeless dialog does not end by itself, so it has to be destroyed here.
    DestroyWindow(dialog);
}
