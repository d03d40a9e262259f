// The Properties dialog of items, files and templates: where each field comes from, what OK
// stores, the short and expanded forms, and Go To Web.
#include <windows.h>
#include "fixturefiles.h"
#include "helpcalls.h"
#include "../anyfile/dialogscript.h"
#include "editors/scenedialogs.h"

namespace {

// ---- Fields from records built by hand ----------------------------------------------------

class PropsFill : public EngineRecordTest {
protected:
    void SetUp() override
    {
        EngineRecordTest::SetUp();
        catalog = FileMake("cat.kvc", ID(0, 20, 1), "Catalog");
        catalog->prop.kind = FILEKIND_CATALOG;
        catalog->prop.summary->authorIndex = StringAdd(catalog, "Catalog Maker");
        catalog->prop.summary->urlIndex = StringAdd(catalog, "http://maker.example/");
        catalog->prop.summary->copyrightIndex = StringAdd(catalog, "(c) Maker");
        lamp = DefAdd(catalog, PART_LIGHT, ID(0, 20, 2), "Lamp", "A lamp", &lampSlot);
        RPartDef* scene = DefAdd(catalog, PART_SCENE, ID(0, 20, 3), "Lights");
        inst = PartAdd(scene, PART_LIGHT);
        // File table index 0 together with lampSlot points the instance at the Lamp definition in
        // its own catalog.
        inst->fileTabIndex = 0;
        inst->defIndex = lampSlot;
        Open(catalog);
        props = EdPropsNew();
        ASSERT_NE(props, nullptr);
    }
    void TearDown() override
    {
        EdPropsDel(props);
        EngineRecordTest::TearDown();
    }
    RFile* catalog = nullptr;
    RPartDef* lamp = nullptr;
    int32_t lampSlot = -1;
    RPartInst* inst = nullptr;
    EdProps* props = nullptr;
};

TEST_F(PropsFill, ACatalogItemIsReadOnlyAndTakesWhatItsDefinitionLacksFromTheCatalog)
{
    lamp->summary->copyrightIndex = StringAdd(catalog, "(c) Lamp");
    lamp->summary->authorIndex = 99;    // names no string: the catalog's
    ASSERT_EQ(EdObjPropsFill(inst, props), RC_OK);
    EXPECT_EQ(props->readOnly, 1);
    EXPECT_EQ(TextOf(props->title), "Light Properties");
    EXPECT_EQ(TextOf(props->name), "Lamp");
    EXPECT_EQ(TextOf(props->info), "A lamp");
    EXPECT_EQ(TextOf(props->author), "Catalog Maker");
    EXPECT_EQ(TextOf(props->url), "http://maker.example/");
    EXPECT_EQ(TextOf(props->copyright), "(c) Lamp");
    EXPECT_EQ(TextOf(props->fileName), "cat.kvc");

    // The file itself, then as a project, whose kind titles it and lets it be changed.
    ASSERT_EQ(EdFilePropsFill(catalog, props), RC_OK);
    EXPECT_EQ(TextOf(props->title), "Catalog Properties");
    EXPECT_EQ(TextOf(props->name), "Catalog");
    EXPECT_EQ(props->readOnly, 1);
    // Kind 0 is titled like a project, and a template falls to the general File title. The record
    // still holds readOnly = 1 from the catalog, so each fill has to write 0 and not merely leave
    // the field alone.
    struct {
        FileKind kind;
        const char* title;
    } kinds[] = {{0, "Project Properties"}, {FILEKIND_PROJECT, "Project Properties"}, {FILEKIND_TEMPLATE, "File Properties"}};
    for (const auto& k : kinds) {
        catalog->prop.kind = k.kind;
        ASSERT_EQ(EdFilePropsFill(catalog, props), RC_OK);
        EXPECT_EQ(TextOf(props->title), k.title);
        EXPECT_EQ(props->readOnly, 0);
    }
}

// Major is read from bits 8 to 15, minor from bits 4 to 7 and build from bits 16 to 23. The second
// word is 0x00030210, giving 2, 1 and 3, with minor padded to two digits and build to four. With
// all bits set the fields stop at 255, 15 and 255, so neighbouring bits don't leak in.
TEST_F(PropsFill, TheVersionWordReadsMajorMinorAndBuild)
{
    struct {
        uint32_t word;
        const char* text;
    } cases[] = {{0, "0.00.0000"}, {(3u << 16) | (2u << 8) | (1u << 4), "2.01.0003"}, {0xFFFFFFFF, "255.15.0255"}};
    for (const auto& c : cases) {
        lamp->summary->version = c.word;
        catalog->prop.summary->version = c.word;
        ASSERT_EQ(EdObjPropsFill(inst, props), RC_OK);
        EXPECT_EQ(TextOf(props->version), c.text);
        ASSERT_EQ(EdFilePropsFill(catalog, props), RC_OK);
        EXPECT_EQ(TextOf(props->version), c.text);
    }
}

TEST_F(PropsFill, AFileWithoutNameIndexGetsItsNameAppended)
{
    // A catalog would fill the record as read-only and the store would then change nothing.
    catalog->prop.kind = FILEKIND_PROJECT;
    RStringTable* table = static_cast<RStringTable*>(LListHead(catalog->strings)->data);
    catalog->prop.summary->nameIndex = -1;
    catalog->prop.summary->infoIndex = 1000;    // outside the table: appended too
    ASSERT_EQ(EdFilePropsFill(catalog, props), RC_OK);
    props->name = UStrBuildCpy(props->name, '1', "Home");
    props->info = UStrBuildCpy(props->info, '1', "Two floors");
    // Bit 0x1 marks the name as changed, and 0x3 marks the name and the info text together.
    props->changed = 0x3;
    // Taken before the store, because the new strings go to the end of the table. With 5 strings
    // there, the name gets index 5, the info text 6, and the count becomes 7.
    int32_t count = table->count;
    ASSERT_EQ(EdFilePropsStore(catalog, props), RC_OK);
    ASSERT_EQ(table->count, count + 2);
    EXPECT_EQ(catalog->prop.summary->nameIndex, count);
    EXPECT_EQ(catalog->prop.summary->infoIndex, count + 1);
    EXPECT_EQ(TextOf(EdFileSummaryNameGet(catalog)), "Home");

    // With an index the string is replaced in place.
    props->name = UStrBuildCpy(props->name, '1', "Cottage");
    props->changed = 0x1;
    ASSERT_EQ(EdFilePropsStore(catalog, props), RC_OK);
    EXPECT_EQ(table->count, count + 2);
    EXPECT_EQ(TextOf(EdFileSummaryNameGet(catalog)), "Cottage");

    // A read-only record stores nothing.
    props->readOnly = 1;
    props->name = UStrBuildCpy(props->name, '1', "Other");
    ASSERT_EQ(EdFilePropsStore(catalog, props), RC_OK);
    EXPECT_EQ(TextOf(EdFileSummaryNameGet(catalog)), "Cottage");
}

// ---- The dialog on the shipped files ---------------------------------------------------------

HINSTANCE gShellAnswers[2];
// Picks the answer by parity: the first call gets gShellAnswers[0], the second gets [1]. It must
// be set to 0 before each case, or an odd number of earlier calls would swap the two.
int gShellCalls = 0;
std::vector<std::string> gShellOpened;

HINSTANCE ShellRecord(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR, INT)
{
    // Joins verb, file and any parameters with spaces, so a test can compare a whole call as one
    // string. A null params adds nothing, not even a space.
    gShellOpened.push_back(std::string(verb) + " " + file + (params ? std::string(" ") + params : ""));
    return gShellAnswers[gShellCalls++ % 2];
}

class PropsDialog : public EngineTest {
protected:
    void SetUp() override
    {
        // BinDir ends in a separator, as the paths built from it show, and Start gets the
        // directory without it.
        Start(BinDir().substr(0, BinDir().size() - 1));
        // Stands in for ShellExecuteA so that no test starts a real browser. TearDown puts the
        // system's function back, since the pointer is global and outlives the fixture.
        gEdShellExecute = ShellRecord;
        // The result is dropped so that calls recorded earlier don't turn up in this test's
        // comparison.
        HelpCallsTake();
    }
    void TearDown() override
    {
        gEdShellExecute = ShellExecuteA;
        EngineTest::TearDown();
    }

    // The first live part of the kind below the part, depth first.
    static RPartInst* FirstIn(RPartInst* part, PartKind kind)
    {
        // A part without contents starts at -1 and skips the loop. Each part is tested before its
        // own children, and a part that isn't live is passed over while its children are still
        // searched.
        for (int32_t s = part->contents ? LHTableHead(part->contents) : -1; s >= 0;
             s = LHTableItemNext(part->contents, s)) {
            RPartInst* p = EPartInstAt(part->contents, s);
            if (p && p->kind == kind && EInstIsLive(p))
                return p;
            if (RPartInst* q = p ? FirstIn(p, kind) : nullptr)
                return q;
        }
        return nullptr;
    }

    // Runs the show with the steps on the Properties dialog, then Cancel unless a step closed it.
    template <typename Show>
    ResultCode Run(Show show, std::function<void(HWND)> steps, bool ok = false)
    {
        DialogScript script;
        // The step answers false until a dialog titled with the member caption exists, so the
        // caption must be set before Run. Once found, the steps run a single time and ok chooses
        // the button that closes the dialog. The lambda holds references to Run's own arguments,
        // which is fine because the script is stopped before Run returns.
        script.Then([&] {
                  HWND d = DialogScript::FindDialog(caption);
                  if (!d)
                      return false;
                  steps(d);
                  DialogScript::Click(d, ok ? IDOK : IDCANCEL);
                  return true;
              });
        // Started before show, which returns only when the dialog has been closed, so the script
        // has to work while that call is under way.
        script.Start();
        ResultCode rc = show();
        script.Stop();
        EXPECT_TRUE(script.Finished()) << caption;
        return rc;
    }

    std::string caption;
};

TEST_F(PropsDialog, ACatalogLightIsShownReadOnlyAndOkLeavesItsFileClean)
{
    ASSERT_EQ(Open(BinDir() + "Catalog\\Furniture.kvc"), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    RPartInst* light = FirstIn(ESPartSceneInstFromRPartDocInst(catalog, nullptr), PART_LIGHT);
    ASSERT_NE(light, nullptr);
    caption = "Light Properties";
    // Starts as false, so the check after the run fails if the steps were never reached.
    bool readOnly = false, webEnabled = true;
    EXPECT_EQ(Run([&] { return ESObjPropNew(light, IndexOf(catalog), nullptr); },
                  [&](HWND d) {
                      readOnly = (GetWindowLongA(GetDlgItem(d, IDC_PROPS_NAME), GWL_STYLE) & ES_READONLY) &&
                                 (GetWindowLongA(GetDlgItem(d, IDC_PROPS_INFO), GWL_STYLE) & ES_READONLY);
                      webEnabled = IsWindowEnabled(GetDlgItem(d, IDC_PROPS_WEB)) != 0;
                      EXPECT_EQ(DialogScript::ItemText(d, IDC_PROPS_NAME), TextOf(ESummaryNameGet(catalog, light)));
                  },
                  true),
              RC_OK);
    EXPECT_TRUE(readOnly);
    // The Web button must be enabled exactly when the catalog has an address, whichever way the
    // shipped file has it.
    EXPECT_EQ(webEnabled, !TextOf(EFileStringGet(catalog, catalog->prop.summary->urlIndex)).empty());
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN);
}

TEST_F(PropsDialog, RenamingAnUnnamedItemGivesItItsOwnNameAndLeavesTheDefinitions)
{
    int32_t view = NewProject();
    EViewRef ref = Resolve(view);
    RPartInst* part = FirstIn(ref.scene, PART_LIGHT);
    ASSERT_NE(part, nullptr);
    // The rest of the test needs a light that shows its definition's name. A missing summary
    // counts as no name, just like an index of -1.
    ASSERT_EQ(part->summary ? part->summary->nameIndex : -1, -1) << "the template's light has no name of its own";
    std::string defName = TextOf(ESummaryNameGet(ref.file, part));
    ASSERT_FALSE(defName.empty());
    // Set by hand after the project is made, so any later mark can only come from the dialog.
    ref.file->modified = FILEMARK_CLEAN;
    caption = "Light Properties";

    // Cancel changes nothing, a blank name is refused, OK stores the new one.
    EXPECT_EQ(Run([&] { return EdObjPropsShow(nullptr, part); },
                  [&](HWND d) { SetDlgItemTextA(d, IDC_PROPS_NAME, "Reading Lamp"); }),
              RC_CANCELLED);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, part)), defName);
    EXPECT_EQ(ref.file->modified, FILEMARK_CLEAN);

    DialogScript script;
    HWND dialog = nullptr;
    std::string refusal;
    // The steps run in order and each repeats until it answers true: find the dialog, press OK
    // with a blank name, close the refusal box and keep its text, then enter a real name and press
    // OK.
    script.Then([&] { return (dialog = DialogScript::FindDialog(caption)) != nullptr; })
        .Then([&] {
            EXPECT_EQ(DialogScript::ItemText(dialog, IDC_PROPS_NAME), defName);
            SetDlgItemTextA(dialog, IDC_PROPS_NAME, "");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then([&] {
            return DialogScript::OwnedBoxClose(dialog, &refusal);
        })
        .Then([&] {
            // Waits until the refusal box is gone and the dialog is showing again, since the
            // second OK is meant for the dialog itself.
            if (DialogScript::FindOwned(dialog) || !IsWindowVisible(dialog))
                return false;
            SetDlgItemTextA(dialog, IDC_PROPS_NAME, "Reading Lamp");
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    script.Start();
    EXPECT_EQ(EdObjPropsShow(nullptr, part), RC_OK);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(refusal, "Please enter a name");
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, part)), "Reading Lamp");
    RFile* defFile = nullptr;
    void* def = nullptr;
    // Result codes up to RC_FOUND_BY_ID count as found. defFile is needed as well as def, because
    // a name index only has meaning in the string table of the file that holds the definition.
    ASSERT_LE(RDefFromInst(ref.file, part, &defFile, &def), RC_FOUND_BY_ID);
    // The definition must still have its old name, which shows that the new one was stored on the
    // instance.
    EXPECT_EQ(TextOf(EFileStringGet(defFile, static_cast<RPartDef*>(def)->summary->nameIndex)), defName);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

TEST_F(PropsDialog, AProjectsNewNameRetitlesItsWindowsOnly)
{
    int32_t view = NewProject();
    // Open only so that its windows could be retitled by mistake.
    int32_t other = NewProject();
    RFile* file = Resolve(view).file;
    file->prop.summary->nameIndex = -1;
    std::vector<HWND> windows;
    for (int32_t v : ViewsOf(file))
        windows.push_back(ESViewMapPtr(EngineGet(), v)->window);
    ASSERT_FALSE(windows.empty());
    // Drops the titles set while the projects were opened, leaving just those the dialog causes.
    gFakeShell.titles.clear();
    caption = "Project Properties";
    EXPECT_EQ(Run([&] { return ESObjFilePropNew(nullptr, IndexOf(file), nullptr); },
                  [&](HWND d) { SetDlgItemTextA(d, IDC_PROPS_NAME, "Home"); }, true),
              RC_OK);
    EXPECT_EQ(TextOf(EdFileSummaryNameGet(file)), "Home");
    // Compares whole lists, so a missing window, a repeated one, one of the other project or a
    // different order fails.
    EXPECT_EQ(gFakeShell.titles, windows);
    EXPECT_NE(Resolve(other).file, file);
}

// The form is remembered between openings, so the dialog is opened twice. The first run starts
// short and presses More, and the second must come up expanded without any press.
TEST_F(PropsDialog, MoreAndLessIsKeptForTheNextOpeningAndHelpNamesItsContext)
{
    int32_t view = NewProject();
    RFile* file = Resolve(view).file;
    caption = "Project Properties";
    auto height = [](HWND d) {
        RECT r;
        GetWindowRect(d, &r);
        return r.bottom - r.top;
    };
    auto below = [](HWND d, int id) {
        RECT r, item;
        GetWindowRect(d, &r);
        GetWindowRect(GetDlgItem(d, id), &item);
        // The short form leaves the lower controls in place and cuts the window off above them, so
        // a control is out of sight when its top is at or under the window's bottom edge.
        return item.top >= r.bottom;
    };
    int32_t shortHeight = 0, fullHeight = 0;
    std::string more, less;
    Run([&] { return EdFilePropsShow(nullptr, file); },
        [&](HWND d) {
            shortHeight = height(d);
            more = DialogScript::ItemText(d, IDC_PROPS_MORE);
            EXPECT_TRUE(below(d, IDC_PROPS_COPYRIGHT));
            EXPECT_FALSE(below(d, IDC_PROPS_URL));
            // SendMessage returns after the dialog has handled the press, so the button and help
            // messages are dealt with in this order before Run clicks Cancel.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PROPS_MORE, BN_CLICKED), 0);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PROPS_HELP, BN_CLICKED), 0);
            HELPINFO help{};
            help.cbSize = sizeof help;
            SendMessageA(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        });
    Run([&] { return EdFilePropsShow(nullptr, file); },
        [&](HWND d) {
            fullHeight = height(d);
            less = DialogScript::ItemText(d, IDC_PROPS_MORE);
            EXPECT_FALSE(below(d, IDC_PROPS_FILENAME));
            // Presses Less so that the remembered form is the short one again for whatever opens
            // the dialog next.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PROPS_MORE, BN_CLICKED), 0);
        });
    EXPECT_EQ(more, "&More >>");
    EXPECT_EQ(less, "&Less <<");
    EXPECT_GT(fullHeight, shortHeight);
    using Calls = std::vector<std::pair<std::string, ULONG_PTR>>;
    // Two equal entries are expected, one from the Help button and one from WM_HELP, both leading
    // to the same topic.
    EXPECT_EQ(HelpCallsTake(), (Calls{{"1Domvra3D.hlp#1", 20400}, {"1Domvra3D.hlp#1", 20400}}));
}

TEST_F(PropsDialog, GoToWebOpensOnlyPlainWebAddresses)
{
    int32_t view = NewProject();
    RFile* file = Resolve(view).file;
    // ShellExecute reports success with a value above 32, so 42 stands for an opened address and 2
    // for a failure.
    const HINSTANCE ok = reinterpret_cast<HINSTANCE>(42), fail = reinterpret_cast<HINSTANCE>(2);
    // Each row gives the address, the shell's two answers, the calls expected and whether a
    // message follows. The upper-case FTP row shows that the scheme is matched without regard to
    // case. Other schemes, and addresses with a quote, space or tab, must never reach the shell,
    // so their list is empty even though the shell would have answered ok.
    struct {
        const char* url;
        HINSTANCE first, second;
        std::vector<std::string> opened;
        bool message;
    } cases[] = {
        {"http://www.example.com/", ok, ok, {"open http://www.example.com/"}, false},
        {"FTP://files.example.com/a", ok, ok, {"open FTP://files.example.com/a"}, false},
        {"file:c:\\windows\\system.ini", ok, ok, {}, true},
        {"javascript:alert(1)", ok, ok, {}, true},
        {"http://a.example/\"x", ok, ok, {}, true},
        {"http://a.example/ x", ok, ok, {}, true},
        {"http://a.example/\tx", ok, ok, {}, true},
        {"http://www.example.com/", fail, fail, {"open http://www.example.com/"}, true},
    };
    caption = "Project Properties";
    char browser[MAX_PATH] = "";
    DefaultInternetBrowserGet(browser);
    std::string program;
    // Takes the quotes out of the browser's path, since the call is expected to name the program
    // without them.
    for (char* p = browser; *p; ++p)
        if (*p != '"')
            program += *p;
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        // When the shell can't open the address itself, the default browser is tried with the
        // address in quotes as its parameter. The path depends on the machine, so this call is
        // added here, and where no browser is found just the first attempt is expected.
        if (c.first == fail && !program.empty())
            c.opened.push_back("open " + program + " \"" + c.url + "\"");
        file->prop.summary->urlIndex = StringAdd(file, c.url);
        gShellAnswers[0] = c.first;
        gShellAnswers[1] = c.second;
        gShellCalls = 0;
        gShellOpened.clear();
        std::string message;
        DialogScript script;
        HWND dialog = nullptr;
        script.Then([&] { return (dialog = DialogScript::FindDialog(caption)) != nullptr; })
            .Then([&] {
                DialogScript::Click(dialog, IDC_PROPS_WEB);
                return true;
            })
            .Then([&] {
                // Closing a box answers false, so the step runs again and Cancel is clicked only
                // once no box is left. Without a box the first pass goes straight to Cancel and
                // message stays empty.
                if (DialogScript::OwnedBoxClose(dialog, &message))
                    return false;
                DialogScript::Click(dialog, IDCANCEL);
                return true;
            });
        script.Start();
        EXPECT_EQ(EdFilePropsShow(nullptr, file), RC_CANCELLED);
        script.Stop();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(gShellOpened, c.opened);
        EXPECT_EQ(message, c.message ? std::string("Unable to open ") + c.url + "." : "");
    }

    // Without an address the button stays grey.
    file->prop.summary->urlIndex = -1;
    // Starts as true, so the check below passes only if the step ran and found the button
    // disabled.
    bool enabled = true;
    Run([&] { return EdFilePropsShow(nullptr, file); },
        [&](HWND d) { enabled = IsWindowEnabled(GetDlgItem(d, IDC_PROPS_WEB)) != 0; });
    EXPECT_FALSE(enabled);
}

TEST_F(PropsDialog, TemplatePropertiesAnswerZeroAfterOkAndCancel)
{
    EFileSummary** templates = ESHTblTemplateNew();
    ASSERT_NE(templates, nullptr);
    ASSERT_NE(templates[0], nullptr);
    caption = "Template Properties";
    std::string name;
    // Unlike the item and file dialogs, which give RC_CANCELLED on Cancel, this one must answer
    // RC_OK for both buttons.
    for (bool ok : {true, false})
        EXPECT_EQ(Run([&] { return ESTemplatePropertiesShow(nullptr, templates[0]); },
                      [&](HWND d) { name = DialogScript::ItemText(d, IDC_PROPS_NAME); }, ok),
                  RC_OK);
    EXPECT_EQ(name, TextOf(templates[0]->name));
    // No script is running here, so a null template has to be refused before a dialog opens, as
    // nothing would close it.
    EXPECT_EQ(ESTemplatePropertiesShow(nullptr, nullptr), RC_FAIL);
    // Comes last because templates[0] is still read by the name check above.
    ESHTblTemplateDel(templates);
}

} // namespace
