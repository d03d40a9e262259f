/*
 * Drives the Windows open and save dialogs through FileDlgOpen and FileDlgSave and checks the
 * result code, the name returned and the save type. Both calls are modal, so a test first queues
 * its steps in the fixture's DialogScript and then calls Open or Save; a thread timer runs the
 * steps while the dialog's message loop waits. Clicks and type changes are posted, so their effect
 * shows only in a later step. Names carry a leading '1' in and out, and the result is 0 for a
 * chosen name and 2 after Cancel.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <algorithm>
#include <string>
#include "anyfile.h"
#include "../../anyfile/dialogres.h"
#include "dialogscript.h"
#include "scratchfolder.h"

namespace {

std::string Lower(std::string s)
{
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return s;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Parts of the common dialogs, as a user sees them.
HWND NameBox(HWND dialog)
{
    // The name field is a combo box in some forms of the dialog and a plain edit control in
    // others, so the edit is the fallback.
    HWND combo = GetDlgItem(dialog, cmb13);
    return combo ? combo : GetDlgItem(dialog, edt1);
}

std::string NameShown(HWND dialog) { return DialogScript::Text(NameBox(dialog)); }

// Replaces the whole text whatever the focus or selection is, so it can't show what real typing
// would do.
void NameType(HWND dialog, const char* text) { SetWindowTextA(NameBox(dialog), text); }

std::string FolderShown(HWND dialog)
{
    char path[MAX_PATH] = "";
    // The path stays empty if the dialog doesn't answer, and the comparison with the expected
    // folder then fails.
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    return path;
}

std::string TypeShown(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, cmb1);
    LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[256] = "";
    // CB_GETCURSEL gives -1 when nothing is selected; the text then stays empty.
    if (i >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
}

// Every file type the list offers, one per line.
std::string TypesListed(HWND dialog)
{
    return DialogScript::ComboTexts(GetDlgItem(dialog, cmb1));
}

// Chooses the file type at position index (from 0) as the user would.
void TypeChoose(HWND dialog, int index)
{
    HWND combo = GetDlgItem(dialog, cmb1);
    // CB_SETCURSEL doesn't notify the parent, so the dialog would not notice the new type without
    // the CBN_SELENDOK posted next.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

BOOL CALLBACK FindId(HWND w, LPARAM found)
{
    if (GetDlgCtrlID(w) == IDC_SAVE_OPTIONS) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// The options button of the save dialog's child template.
HWND OptionsButton(HWND dialog)
{
    HWND button = nullptr;
    // GetDlgItem sees only direct children, while this button sits inside a child dialog.
    // EnumChildWindows goes down through all descendants, and the handle stays null if none
    // matches.
    EnumChildWindows(dialog, FindId, reinterpret_cast<LPARAM>(&button));
    return button;
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, before);
        // The tests expect the dialogs to start in these two subfolders of the folder given to
        // FilePathSystemSet below.
        project = dir.MakeFolder("project");
        catalog = dir.MakeFolder("catalog");
        OwnedUStr folder(UStrBuildCpy(nullptr, '1', dir.Path().c_str()));
        ASSERT_EQ(FilePathSystemSet(folder.s), 0);
        type = FileSaveTypeNew();
        ASSERT_NE(type, nullptr);
    }
    void TearDown() override
    {
        FileSaveTypeDel(type);
        // The dialogs may move the current folder as the user browses.
        SetCurrentDirectoryA(before);
    }

    // Passes name as the previous run left it, so a second call in one test also shows that an old
    // name doesn't reach the dialog.
    ResultCode Open(int32_t kind)
    {
        script.Start();
        ResultCode r = FileDlgOpen(nullptr, name, kind);
        Finish();
        return r;
    }
    ResultCode Save(const char* suggested, FileSaveTypeCode code)
    {
        // "room.kvp" goes in as "1room.kvp".
        snprintf(name, sizeof name, "1%s", suggested);
        // Set anew for each run, because the dialog changes the code when the user picks a type or
        // types an extension.
        type->code = code;
        script.Start();
        ResultCode r = FileDlgSave(nullptr, name, type);
        Finish();
        return r;
    }
    // Both checks must come before Reset: with the steps cleared, Finished compares 0 with 0 and
    // would hold for any run.
    void Finish()
    {
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
        EXPECT_TRUE(script.Finished()) << "ended after step " << script.StepsDone();
        script.Reset();
    }
    // Makes a step that is tried again at each tick until the window shows, and keeps its handle
    // for the steps after it. Only an unowned window counts, since the question about replacing a
    // file has the caption "Save As" too but is owned by the dialog.
    DialogScript::Step Opened(const char* caption)
    {
        return [this, caption] { return (dialog = DialogScript::FindUnowned(caption)) != nullptr; };
    }
    DialogScript::Step Press(int id)
    {
        return [this, id] {
            DialogScript::Click(dialog, id);
            return true;
        };
    }

    ScratchFolder dir;
    std::string project, catalog;
    char before[MAX_PATH] = "";
    FileSaveType* type = nullptr;
    char name[FILE_NAME_BUFFER] = "";
    DialogScript script;
    HWND dialog = nullptr;
};

} // namespace

TEST_F(FileDialogs, OpenGivesATypedAddressAsTyped)
{
    const char* addresses[] = {"http://www.Example.com/Catalogs/Room.KVC", "FTP://Host.example.com/Pub/Item.KVP",
                               "HTTP://WWW.EXAMPLE.COM/A.KVP"};
    for (const char* address : addresses) {
        // The steps hold references to the loop's variables. That works because Open runs them
        // within the same pass and Finish then drops them.
        script.Then(Opened("Open")).Then([&] {
            NameType(dialog, address);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
        ASSERT_EQ(Open(0), 0) << address;
        EXPECT_EQ(std::string(name), std::string("1") + address);
    }
}

TEST_F(FileDialogs, OpenGivesLocalNamesInLowerCase)
{
    std::string folder;
    script.Then(Opened("Open")).Then([&] {
        folder = FolderShown(dialog);
        NameType(dialog, "Living ROOM.KVP");
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    // No file of this name was made in the folder, yet the result is 0: the open dialog accepts a
    // name that doesn't exist.
    ASSERT_EQ(Open(0), 0);
    EXPECT_TRUE(SameText(folder, project)) << folder;
    EXPECT_EQ(std::string(name), std::string("1").append(Lower(folder + "\\living room.kvp")));

    // The next dialog starts with an empty name.
    std::string shown = "?";
    script.Then(Opened("Open")).Then([&] {
        shown = NameShown(dialog);
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Open(0), 2);
    // shown started as "?", so a step that never ran can't pass for an empty name box.
    EXPECT_EQ(shown, "");
}

TEST_F(FileDialogs, OpenStartsCatalogsInTheCatalogFolderWithTheCatalogFilter)
{
    // The order of the runs matters: a choice made in one run must not show in the next run of the
    // same kind. The first run picks position 4, and the fourth must start with the default filter
    // again.
    struct {
        int32_t kind;
        const std::string* folder;
        const char* filter;
        int choose;   // a filter the user picks before cancelling (-1: none)
    } runs[] = {
        {0, &project, "Default Files (*.KVP,*.KVC,*.URL)", 4},
        {1, &catalog, "Catalog Files (*.KVC)", 1},
        {1, &catalog, "Catalog Files (*.KVC)", -1},
        {0, &project, "Default Files (*.KVP,*.KVC,*.URL)", 4},
        // The user's choice of filter is not remembered.
        {0, &project, "Default Files (*.KVP,*.KVC,*.URL)", -1},
    };
    std::string listed;
    for (auto& r : runs) {
        std::string folder, filter;
        script.Then(Opened("Open")).Then([&] {
            folder = FolderShown(dialog);
            filter = TypeShown(dialog);
            listed = TypesListed(dialog);
            if (r.choose >= 0)
                TypeChoose(dialog, r.choose);
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
        EXPECT_EQ(Open(r.kind), 2);
        EXPECT_TRUE(SameText(folder, *r.folder)) << folder << " for kind " << r.kind;
        EXPECT_EQ(filter, r.filter) << "kind " << r.kind;
        // The list is the same for both kinds; the kind decides only the starting folder and the
        // type shown first.
        EXPECT_EQ(listed, "Default Files (*.KVP,*.KVC,*.URL)\nProject Files (*.KVP)\nCatalog Files (*.KVC)\n"
                          "Internet Shortcut Files (*.URL)\nAll Files (*.*)\n");
    }
}

TEST_F(FileDialogs, SaveTypeChangeRenamesTheFileAndSetsTheOptionsButton)
{
    struct Seen {
        std::string name, button;
        bool enabled;
        FileSaveTypeCode code;
    };
    std::vector<Seen> seen;
    std::string listed;
    HWND options = nullptr;
    HWND html = nullptr;
    // Reads type->code while the dialog is still open, which shows that the code follows the type
    // list at once and not only on OK.
    auto look = [&] {
        HWND button = OptionsButton(dialog);
        seen.push_back({NameShown(dialog), DialogScript::Text(button), IsWindowEnabled(button) != FALSE, type->code});
    };
    auto choose = [&](int index) {
        // index is copied because the parameter is gone by the time the step runs.
        return [&, index] {
            TypeChoose(dialog, index);
            return true;
        };
    };
    script.Then(Opened("Save As"))
        .Then([&] {
            look();
            listed = TypesListed(dialog);
            // Position 2, counting from 0. The change is posted, so the look above still records
            // the old state and the next step's look the new one.
            TypeChoose(dialog, 2);   // Web Page Files
            return true;
        })
        .Then([&] {
            look();
            // The options button opens the HTML options over the save dialog.
            options = OptionsButton(dialog);
            // Posted to the button's own parent, the child template, since that is the window that
            // gets the button's WM_COMMAND.
            PostMessageA(GetParent(options), WM_COMMAND, MAKEWPARAM(IDC_SAVE_OPTIONS, BN_CLICKED),
                         reinterpret_cast<LPARAM>(options));
            return true;
        })
        .Then([&] { return (html = DialogScript::FindDialog("HTML Options")) != nullptr; })
        .Then([&] {
            EXPECT_EQ(GetWindow(html, GW_OWNER), dialog);
            DialogScript::Click(html, IDCANCEL);
            return true;
        })
        .Then([&] { return !IsWindow(html) || !IsWindowVisible(html); })
        .Then(choose(3))   // VRML 1.0
        .Then([&] {
            look();
            TypeChoose(dialog, 6);   // JPEG
            return true;
        })
        .Then([&] {
            look();
            NameType(dialog, "");
            // With nothing to rename, the type still puts its extension in the box, giving ".kvt".
            TypeChoose(dialog, 1);   // Template, with an empty name box
            return true;
        })
        .Then([&] {
            look();
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
    EXPECT_EQ(Save("room.kvp", SAVETYPE_PROJECT), 2);
    EXPECT_EQ(listed, "Project Files (*.KVP)\nTemplate Files (*.KVT)\nWeb Page Files (*.HTM)\n"
                      "VRML 1.0 Files (*.WRL)\nVRML 2.0 Files (*.WRL)\nWindows Bitmap Files (*.BMP)\n"
                      "JPEG Files (*.JPG)\n");
    // Stops the test here if a step was missed, as the lines below index seen up to 4.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].name, "room.kvp");
    EXPECT_EQ(seen[0].button, "File &Options...");
    EXPECT_FALSE(seen[0].enabled);
    EXPECT_EQ(seen[1].name, "room.htm");
    EXPECT_EQ(seen[1].button, "HTML &Options...");
    EXPECT_TRUE(seen[1].enabled);
    EXPECT_EQ(seen[1].code, SAVETYPE_HTML);
    EXPECT_EQ(seen[2].name, "room.wrl");
    EXPECT_EQ(seen[2].button, "VRML &Options...");
    EXPECT_TRUE(seen[2].enabled);
    EXPECT_EQ(seen[2].code, SAVETYPE_VRML1);
    EXPECT_EQ(seen[3].name, "room.jpg");
    EXPECT_EQ(seen[3].button, "File &Options...");
    EXPECT_FALSE(seen[3].enabled);
    EXPECT_EQ(seen[3].code, SAVETYPE_JPEG);
    EXPECT_EQ(seen[4].name, ".kvt");
    EXPECT_EQ(seen[4].code, SAVETYPE_TEMPLATE);
    // The options the user opened stay with the save type.
    EXPECT_NE(type->html, nullptr);
}

TEST_F(FileDialogs, SaveNamesFollowTheirExtensionOrTakeTheTypes)
{
    // A typed extension that belongs to a type wins over the type picked: "photo.bmp" under JPEG
    // is saved as BMP. Both VRML types use .wrl, so VRML 1.0 stays when it is already picked, and
    // from another type the name leads to VRML 2.0. An unknown extension such as .txt leaves both
    // name and type alone, and a name without one gets the type's.
    struct {
        FileSaveTypeCode start;
        int choose;   // file type picked (from 0), -1: the one shown
        const char* typed;
        const char* saved;
        FileSaveTypeCode code;
    } cases[] = {
        {SAVETYPE_PROJECT, 6, "photo", "photo.jpg", SAVETYPE_JPEG},
        {SAVETYPE_PROJECT, 6, "photo.bmp", "photo.bmp", SAVETYPE_BMP},
        {SAVETYPE_PROJECT, 3, "world.wrl", "world.wrl", SAVETYPE_VRML1},
        {SAVETYPE_PROJECT, 2, "world.WRL", "world.WRL", SAVETYPE_VRML2},
        {SAVETYPE_PROJECT, -1, "plan", "plan.kvp", SAVETYPE_PROJECT},
        {SAVETYPE_TEMPLATE, -1, "style", "style.kvt", SAVETYPE_TEMPLATE},
        {SAVETYPE_PROJECT, 4, "notes.txt", "notes.txt", SAVETYPE_VRML2},
    };
    for (auto c : cases) {
        std::string folder;
        script.Then(Opened("Save As")).Then([&] {
            folder = FolderShown(dialog);
            if (c.choose >= 0)
                TypeChoose(dialog, c.choose);
            return true;
        });
        // Typing waits for its own step so that the dialog has handled the posted type change
        // first; otherwise the change would act on the typed name.
        script.Then([&] {
            NameType(dialog, c.typed);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
        ASSERT_EQ(Save("room", c.start), 0) << c.typed;
        EXPECT_TRUE(SameText(folder, project)) << folder;
        EXPECT_TRUE(SameText(name, "1" + folder + "\\" + c.saved)) << name;
        // The name keeps the case it was typed in.
        std::string saved = name;
        // Compares the end of the name with case: for "photo.jpg", the last 9 characters. The min
        // keeps the start at 0 when the name is shorter than expected, where the subtraction would
        // wrap round.
        EXPECT_EQ(saved.compare(saved.size() - std::min(saved.size(), strlen(c.saved)), std::string::npos, c.saved), 0)
            << saved;
        EXPECT_EQ(type->code, c.code) << c.typed;
    }
}

TEST_F(FileDialogs, SaveOffersItsNameSelectedSoTypingReplacesIt)
{
    HWND edit = nullptr, focus = nullptr;
    // Start values that differ from the expected 0 and 12, so an unanswered EM_GETSEL fails the
    // test.
    DWORD from = 99, to = 99;
    script.Then(Opened("Save As")).Then([&] {
        HWND box = NameBox(dialog);
        // In the combo form the text and its selection belong to the edit control inside the combo
        // box.
        edit = GetDlgCtrlID(box) == cmb13 ? FindWindowExA(box, nullptr, "Edit", nullptr) : box;
        focus = GetFocus();
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // Typed as the keyboard types, into the window that has the focus.
        for (char c : std::string("room"))
            SendMessageA(focus, WM_CHAR, static_cast<WPARAM>(c), 1);
        // The characters above were sent and so are already in the box when this posted click is
        // handled.
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    ASSERT_EQ(Save("untitled.kvp", SAVETYPE_PROJECT), 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(focus, edit);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, strlen("untitled.kvp"));
    // Had the old name not been fully selected, parts of "untitled.kvp" would remain around the
    // typed text.
    EXPECT_TRUE(SameText(name, "1" + project + "\\room.kvp")) << name;
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAndNoKeepsTheDialogOpen)
{
    // The file has to exist under the very name Save suggests, or OK would close the dialog
    // without a question.
    std::string existing = dir.MakeFile("project\\room.kvp");
    std::string question, caption, nameAfterNo;
    bool openAfterNo = false;
    HWND box = nullptr;
    script.Then(Opened("Save As"))
        .Then(Press(IDOK))
        .Then([&] { return (box = DialogScript::FindOwned(dialog)) != nullptr; })
        .Then([&] {
            question = DialogScript::MessageText(box);
            caption = DialogScript::Text(box);
            DialogScript::Click(box, IDNO);
            return true;
        })
        .Then([&] {
            // Waits until the first question is gone; otherwise the search after the second OK
            // could find the old box again.
            if (IsWindow(box) && IsWindowVisible(box))
                return false;
            openAfterNo = IsWindowVisible(dialog) != FALSE;
            nameAfterNo = NameShown(dialog);
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then([&] { return (box = DialogScript::FindOwned(dialog)) != nullptr; })
        .Then([&] {
            DialogScript::Click(box, IDYES);
            return true;
        });
    ASSERT_EQ(Save("room.kvp", SAVETYPE_PROJECT), 0);
    EXPECT_EQ(caption, "Save As");
    EXPECT_TRUE(SameText(question, existing + "\nThis file already exists.\n\nDo you want to replace this file?"))
        << question;
    EXPECT_TRUE(openAfterNo);
    // After No the box still holds the short name, not the full path shown in the question.
    EXPECT_EQ(nameAfterNo, "room.kvp");
    EXPECT_TRUE(SameText(name, "1" + existing)) << name;
    EXPECT_EQ(type->code, SAVETYPE_PROJECT);
}
