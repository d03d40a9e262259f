// The file history, the Getting Started choices, Catalog Help and the question before a
// modified file is closed.
#include "observed.h"

#include "../filebytes.h"

namespace {

// The history items at the end of the File popup, "id text" each.
std::vector<std::string> HistoryItems(HWND frame)
{
    std::vector<std::string> items;
    HMENU file = GetSubMenu(GetMenu(frame), 0);
    for (int i = 0; i < GetMenuItemCount(file); ++i) {
        UINT id = GetMenuItemID(file, i);
        if (id < 111 || id > 115)
            continue;
        char text[300] = "";
        GetMenuStringA(file, i, text, sizeof text, MF_BYPOSITION);
        items.push_back(std::to_string(id) + " " + text);
    }
    return items;
}

std::string Typed(const std::string& text)
{
    return "1" + text;
}

} // namespace

TEST_F(ShellTest, HistoryKeepsTheFiveNewestDistinctNamesOnceEach)
{
    ASSERT_TRUE(FrameStart());
    for (int i = 1; i <= 6; ++i) {
        std::string name = Typed("C:\\p\\f" + std::to_string(i) + ".kvp");
        EXPECT_EQ(SFileHistoryListAdd(name.data()), RC_OK);
    }
    std::string again = Typed("c:\\P\\F4.KVP");
    SFileHistoryListAdd(again.data());
    EXPECT_EQ(SFileHistoryListMenuFill(GetMenu(frame)), RC_OK);
    EXPECT_EQ(HistoryItems(frame), (std::vector<std::string>{"111 &1 c:\\P\\F4.KVP", "112 &2 C:\\p\\f6.kvp",
                                                             "113 &3 C:\\p\\f5.kvp", "114 &4 C:\\p\\f3.kvp",
                                                             "115 &5 C:\\p\\f2.kvp"}));
    // Filled again, the items are replaced, not added to.
    std::string removed = Typed("C:\\p\\f5.kvp");
    SFileHistoryListRemove(removed.data());
    SFileHistoryListMenuFill(GetMenu(frame));
    EXPECT_EQ(HistoryItems(frame).size(), 4u);

    // A password in an address reaches neither the menu nor the settings.
    std::string address = Typed("ftp://ann:secret@127.0.0.1/cat.kvc");
    SFileHistoryListAdd(address.data());
    SFileHistoryListMenuFill(GetMenu(frame));
    EXPECT_EQ(HistoryItems(frame)[0], "111 &1 ftp://ann@127.0.0.1/cat.kvc");
    FrameEnd();
    EXPECT_EQ(IniGet("FileHistory", "File1"), "ftp://ann@127.0.0.1/cat.kvc");
    EXPECT_EQ(IniGet("FileHistory", "File2"), "c:\\P\\F4.KVP");
    EXPECT_EQ(IniGet("FileHistory", "File5"), "C:\\p\\f2.kvp");
}

class HistorySettings : public ShellTest {
protected:
    void Settings() override
    {
        IniSet("FileHistory", "File1", (ProgramFolder() + "gone.kvp").c_str());
        IniSet("FileHistory", "File3", (ProgramFolder() + "Room.kvp").c_str());
    }
};

TEST_F(HistorySettings, GapsCloseUpAndADeletedFileLeavesTheList)
{
    ASSERT_TRUE(FrameStart());
    SFileHistoryListMenuFill(GetMenu(frame));
    EXPECT_EQ(HistoryItems(frame), (std::vector<std::string>{"111 &1 " + ProgramFolder() + "gone.kvp",
                                                             "112 &2 " + ProgramFolder() + "Room.kvp"}));
    EXPECT_EQ(Answering(IDOK, [] { return SFileHistoryListActivate(0); }), 101);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot find the file specified.\nPlease ensure that the file and directory exist "
                             "and try again.\n\n" + ProgramFolder() + "gone.kvp\n[error 101]");
    SFileHistoryListMenuFill(GetMenu(frame));
    EXPECT_EQ(HistoryItems(frame), (std::vector<std::string>{"111 &1 " + ProgramFolder() + "Room.kvp"}));

    EXPECT_EQ(SFileHistoryListActivate(0), RC_OK);
    EXPECT_EQ(ViewWindows().size(), 1u);
    EXPECT_EQ(SFileHistoryListActivate(4), RC_OK);
    FrameEnd();
    EXPECT_EQ(IniGet("FileHistory", "File1"), ProgramFolder() + "Room.kvp");
    for (const char* key : {"File2", "File3", "File4", "File5"})
        EXPECT_EQ(IniGet("FileHistory", key), "") << key;
}

TEST_F(ShellTest, StartupChoicesMakeProjectsOrPostTheirCommands)
{
    ASSERT_TRUE(FrameStart());
    EXPECT_EQ(SStartupProcess(frame, 1002), RC_OK);
    Pump();
    auto views = ViewWindows();
    ASSERT_EQ(views.size(), 1u);
    char title[260] = "";
    GetWindowTextA(views[0], title, sizeof title);
    EXPECT_STREQ(title, "Normal - Room - Perspective");

    const std::pair<int32_t, WPARAM> posted[] = {{1001, 100}, {1004, 101}, {1005, 40039}, {1006, 601}};
    for (auto [choice, command] : posted) {
        EXPECT_EQ(SStartupProcess(frame, choice), RC_OK);
        MSG msg = {};
        EXPECT_TRUE(PeekMessageA(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << choice;
        EXPECT_EQ(msg.wParam, command) << choice;
    }
    // The Floor Plan choice starts the wizard on the new project's view; its failure is shown
    // once.
    MenuCapture(true, RC_NOT_IMPLEMENTED);
    EXPECT_EQ(Answering(IDOK, [&] { return SStartupProcess(frame, 1003); }), RC_OK);
    std::vector<ESEvent> wizard = MenuEventsTake();
    MenuCapture(false);
    EXPECT_GT(ViewWindows().size(), views.size());
    ASSERT_EQ(wizard.size(), 1u);
    EXPECT_EQ(wizard[0].action, 16);
    EXPECT_EQ(wizard[0].detail, 0x40);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This functionality has not yet been implemented\n[error 10]");

    EXPECT_EQ(SStartupProcess(frame, 1020), RC_FAIL);
    EXPECT_EQ(SStartupProcess(frame, 0), RC_FAIL);
    EXPECT_EQ(SStartupProcess(frame, 2), RC_OK);
    MSG msg = {};
    EXPECT_FALSE(PeekMessageA(&msg, frame, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
}

TEST_F(ShellTest, BlankDesignWithoutTheNormalTemplateSaysSoAndMakesNothing)
{
    std::string normal = ProgramFolder() + "Template\\Normal.kvt";
    std::string away = ProgramFolder() + "Template\\Normal.away";
    ASSERT_TRUE(MoveFileA(normal.c_str(), away.c_str()));
    struct PutBack {
        std::string from, to;
        ~PutBack() { MoveFileA(from.c_str(), to.c_str()); }
    } putBack{away, normal};
    ASSERT_TRUE(FrameStart());
    EXPECT_EQ(Answering(IDOK, [&] { return SStartupProcess(frame, 1002); }), RC_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Domvira3D Startup");
    EXPECT_EQ(boxes[0].text, "Could not find the Normal template.");
    EXPECT_EQ(boxes[0].owner, frame);
    EXPECT_TRUE(ViewWindows().empty());
}

TEST_F(ShellTest, CatalogHelpListsTheOpenCatalogsAndOpensTheirPages)
{
    IniSet("Help", "CatalogHelp", "http://help.example.com/cat");
    ASSERT_TRUE(FrameStart());
    std::string furniture = Typed(ProgramFolder() + "Catalog\\Furniture.kvc");
    ASSERT_EQ(ESFileOpen(furniture.data()), RC_OK);
    std::string listed, page;
    bool wentToWeb = false;
    DialogScript script;
    script.Then([&] {
              HWND dialog = DialogScript::FindDialog("Catalog Help");
              if (!dialog)
                  return false;
              char text[260] = "";
              SendDlgItemMessageA(dialog, 1000, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
              listed = text;
              page = DialogScript::ItemText(dialog, 1056);
              wentToWeb = IsWindowEnabled(GetDlgItem(dialog, 4));
              DialogScript::Click(dialog, 4);
              return true;
          })
        .Then([&] {
            HWND dialog = DialogScript::FindDialog("Catalog Help");
            if (dialog)
                DialogScript::Click(dialog, 1);
            return true;
        });
    script.Start();
    EXPECT_EQ(SMenuHelpWorld(frame, 603, nullptr, 0), RC_OK);
    script.Stop();
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(listed, "Furniture");
    EXPECT_EQ(page, "http://help.example.com/cat/Furniture.htm");
    EXPECT_TRUE(wentToWeb);
    EXPECT_EQ(OpensTake(), std::vector<std::string>{"http://help.example.com/cat/Furniture.htm|"});

    EXPECT_EQ(SMenuHelpWeb(frame, 602, nullptr, 0), RC_OK);
    EXPECT_EQ(OpensTake(), std::vector<std::string>{"http://www.example.com/help/Domvira3D.htm|"});
    IniSet("Help", "WebHelp", "");
    EXPECT_EQ(SMenuHelpWeb(frame, 602, nullptr, 0), RC_FAIL);
}

class CloseQuery : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
        // A copy of its own, which a save may change.
        room = ProgramFolder() + "RoomQuery.kvp";
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "Room.kvp").c_str(), room.c_str(), FALSE));
        saved = FileBytes(room);
        std::string name = Typed(room);
        ASSERT_EQ(ESFileOpen(name.data()), RC_OK);
        Pump();
        ASSERT_EQ(ViewWindows().size(), 1u);
        window = ViewWindows()[0];
        view = ViewIndexOf(window);
        ASSERT_GE(view, 0);
        FileOfView(view)->modified = -1;
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        DeleteFileA(room.c_str());
    }
    std::string room;
    std::string saved;
    HWND window = nullptr;
    int32_t view = -1;
};

TEST_F(CloseQuery, CancelKeepsTheWindowAndNoClosesWithoutSaving)
{
    EXPECT_EQ(Answering(IDCANCEL, [&] { return SFileCloseQuery(window, view); }), RC_CANCELLED);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file associated with this view is not saved, do you wish to save it now?");
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    EXPECT_EQ(boxes[0].owner, GetAncestor(window, GA_ROOT));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(FileOfView(view)->modified, -1);

    boxes.clear();
    EXPECT_EQ(Answering(IDNO, [&] { return SFileCloseQuery(window, view); }), RC_OK);
    Pump();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Seams().closeMark(), -1);     // closed modified, as the user said
    EXPECT_EQ(FileBytes(room), saved);
}

TEST_F(CloseQuery, YesSavesTheFileAndClosesIt)
{
    // What is on disk now is not the open project: the save must write it again.
    {
        std::ofstream out(room, std::ios::binary | std::ios::trunc);
        out << "stale";
    }
    EXPECT_EQ(Answering(IDYES, [&] { return SFileCloseQuery(window, view); }), RC_OK);
    Pump();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Seams().closeMark(), 0);
    std::string written = FileBytes(room);
    EXPECT_NE(written, "stale");
    EXPECT_GT(written.size(), 5u);

    // The saved file opens again as the project it was.
    std::string name = Typed(room);
    ASSERT_EQ(ESFileOpen(name.data()), RC_OK);
    Pump();
    ASSERT_EQ(ViewWindows().size(), 1u);
    int32_t reopened = ViewIndexOf(ViewWindows()[0]);
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(FileOfView(reopened)->modified, 0);
}

TEST_F(CloseQuery, SaveThatFailsShowsTheNameAndKeepsTheFileOpenAndModified)
{
    // The file held without sharing: no save can replace it.
    HANDLE held = CreateFileA(room.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ResultCode result = Answering(IDYES, [&] { return SFileCloseQuery(window, view); });
    CloseHandle(held);
    EXPECT_NE(result, RC_OK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("\n\n" + room + "\n[error "), std::string::npos) << boxes[1].text;
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(FileOfView(view)->modified, -1);
    EXPECT_EQ(FileBytes(room), saved);
    EXPECT_EQ(Answering(IDNO, [&] { return SFileCloseQuery(window, view); }), RC_OK);
}

TEST_F(CloseQuery, NeverSavedProjectStaysOpenWhenSaveAsDidNotSaveIt)
{
    char label[] = "1Normal";
    EFileSummary** templates = ESHTblTemplateNew();
    ASSERT_NE(templates, nullptr);
    int32_t normal = -1;
    for (int32_t i = 0; templates[i]; ++i)
        if (templates[i]->id.w[1] == 0x025A5350)
            normal = i;
    ASSERT_EQ(ESFileNew(normal, label), RC_OK);
    ESHTblTemplateDel(templates);
    Pump();
    HWND untitled = reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0));
    int32_t index = ViewIndexOf(untitled);
    ASSERT_GE(index, 0);
    ASSERT_EQ(FileOfView(index)->modified, -100);

    // Save As ends with 0 without a save of the file itself (an export).
    int calls = Seams().saveAsCalls();
    EXPECT_EQ(Answering(IDYES, [&] { return SFileCloseQuery(untitled, index); }), RC_CANCELLED);
    EXPECT_EQ(Seams().saveAsCalls(), calls + 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsWindow(untitled));

    // Save As cancelled, or failing: it shows its own box, the question adds none.
    Seams().saveAsResultSet(RC_CANCELLED);
    EXPECT_EQ(Answering(IDYES, [&] { return SFileCloseQuery(untitled, index); }), RC_CANCELLED);
    Seams().saveAsResultSet(104);
    boxes.clear();
    EXPECT_EQ(Answering(IDYES, [&] { return SFileCloseQuery(untitled, index); }), 104);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsWindow(untitled));

    boxes.clear();
    EXPECT_EQ(Answering(IDOK, [&] { return SFileCloseQuery(untitled, -1); }), RC_FAIL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("[error 1]"), std::string::npos);
}
