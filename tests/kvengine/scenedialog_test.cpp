// Insert Scene and the Scene Editor driven from the menu on a project from "Normal" with a
// second view beside its first, whose scene shows the listed catalog's "Sky".
#include <math.h>
#include <stdio.h>
#include "imagecatalog_kit.h"
#include "helpcalls.h"
#include "editors/scenedialogs.h"

namespace {

// The red, green and blue boxes of the system's full colour dialog.
constexpr int kRed = 706, kGreen = 707, kBlue = 708;

// A null table counts as empty.
int SlotCount(LHTable* t)
{
    int n = 0;
    for (int32_t s = t ? LHTableHead(t) : -1; s >= 0; s = LHTableItemNext(t, s))
        ++n;
    return n;
}

// No state is checked here, so the count goes by kind alone.
int ScenesOf(RPartInst* document)
{
    int n = 0;
    for (int32_t s = LHTableHead(document->contents); s >= 0; s = LHTableItemNext(document->contents, s))
        if (RPartInst* p = EPartInstAt(document->contents, s); p && p->kind == PART_SCENE)
            ++n;
    return n;
}

// The component rounded down to the dialog's steps of 1/255.
float Step(float c)
{
    // The cast cuts the fraction off: 0.5 gives 127.5, then 127, and comes back as 127/255, about
    // 0.498. Expected colours must pass through here whenever the dialog has written them.
    return static_cast<float>(static_cast<int>(c * 255.0f)) / 255.0f;
}

// Each test starts with a clean project whose scene has two views and shows "Sky", and with the
// catalog open beside it. Edit and Insert both go through Run, which hands the steps to
// SceneEditorRun; the tests then look at the record, the parts and the file's modified mark.
class SceneEditor : public ImageCatalogTest {
protected:
    void SetUp() override
    {
        // The base comes first, as the lines below already use its scratch folder.
        ImageCatalogTest::SetUp();
        scratch.MakeFolder("Program\\Template");
        // Both files have to be in place before Open and NewProject below.
        for (const char* name : {"resource.kvm", "Template\\Normal.kvt"})
            ASSERT_TRUE(CopyFileA((BinDir() + name).c_str(), PathOf(name).c_str(), FALSE)) << name;
        ASSERT_EQ(Open(PathOf("resource.kvm")), RC_OK);
        view = NewProject();
        ref = Resolve(view);
        ASSERT_NE(ref.scene, nullptr);
        // A second view of the scene, as Insert View makes it without its dialog.
        EViewRef second = ref;
        ASSERT_EQ(EdViewInsert(nullptr, &second, 0), RC_OK);
        ASSERT_EQ(ViewsOf(ref.file).size(), 2u);
        UStr name = Str("Skies.kvc");
        catalog = EdImageCatalogOpen(name, 1);
        UStrDel(name);
        ASSERT_NE(catalog, nullptr);
        ASSERT_EQ(EdSceneBackgroundSet(ref.file, ref.scene, CatalogBackground("Sky")), RC_OK);
        ASSERT_EQ(Shown(ref.scene), "Sky");
        ASSERT_EQ(EdSceneDefaultColorGet(defaultColour), RC_OK);
        // The set-up itself has changed the project. Marking it clean lets a test tell whether its
        // own action sets FILEMARK_MODIFIED.
        ref.file->modified = FILEMARK_CLEAN;
        // Drops the help calls recorded so far, so that a test sees only its own.
        HelpCallsTake();
    }

    // Compares summary names exactly, so "Sky" does not match "Sky Blue". The answer is null when
    // no name fits; the list is the caller's to free, but not the parts in it.
    RPartInst* CatalogBackground(const std::string& name)
    {
        RPartInst** list = nullptr;
        int32_t count = 0;
        EXPECT_EQ(EFileBackgroundsGet(catalog, &list, &count), RC_OK);
        RPartInst* found = nullptr;
        for (int32_t i = 0; i < count; ++i)
            if (TextOf(ESummaryNameGet(catalog, list[i])) == name)
                found = list[i];
        free(list);
        return found;
    }

    // The scene's live background, or null.
    RPartInst* Background(RPartInst* scene)
    {
        // The find may succeed and still give no part or one that is no longer live; both come
        // back as null.
        RPartInst* b = nullptr;
        EXPECT_EQ(EdSceneBackgroundFind(ref.file, scene, &b), RC_OK);
        return b && EInstIsLive(b) ? b : nullptr;
    }
    std::string Shown(RPartInst* scene)
    {
        // An empty string stands for no background, so a comparison with a name fails cleanly
        // instead of following null.
        RPartInst* b = Background(scene);
        return b ? TextOf(ESummaryNameGet(ref.file, b)) : "";
    }

    // The background parts the scene's definition holds, in any state.
    std::vector<RPartInst*> BackgroundParts()
    {
        // States are deliberately left in: replaced parts stay in the definition as deleted until
        // a save, and the tests count them.
        RFile* defFile = nullptr;
        RPartDef* def = nullptr;
        EXPECT_EQ(EdSceneDefFind(ref.file, ref.scene, &defFile, &def), RC_OK);
        std::vector<RPartInst*> parts;
        LHTable* t = def ? def->contents : nullptr;
        for (int32_t s = t ? LHTableHead(t) : -1; s >= 0; s = LHTableItemNext(t, s))
            if (RPartInst* p = EPartInstAt(t, s); p && p->kind == PART_BACKGROUND)
                parts.push_back(p);
        return parts;
    }
    // A failed ASSERT leaves only this function, not the test that called it.
    void Save() { ASSERT_EQ(EFileSave(ref.file, nullptr, nullptr, ref.file->prop.kind), RC_OK); }

    EPropScene* Record() { return static_cast<EPropScene*>(EInstProps(ref.scene)); }
    // Writes straight into the live record, past the store functions, so neither an initialiser
    // nor the modified mark comes from it.
    void Colour(const float* c) { memcpy(Record()->background, c, sizeof Record()->background); }
    // Stored fields appear as initialisers in the twin's contents, so an unchanged count shows
    // that no new one was written.
    int Initialisers() { return SlotCount(ref.scene->twin->contents); }

    static void Toggle(HWND d, int id, bool on)
    {
        // CheckDlgButton changes the box without telling the dialog, so the BN_CLICKED a user's
        // click would cause is sent by hand.
        CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    static void Choose(HWND d, int index)
    {
        // CB_SETCURSEL sends no CBN_SELCHANGE either; without the second message the dialog would
        // not learn of the choice.
        SendDlgItemMessageA(d, IDC_SCENE_IMAGES, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_SCENE_IMAGES, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_SCENE_IMAGES)));
    }
    static bool On(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
    static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }
    static std::vector<std::string> Entries(HWND d) { return SceneImageEntries(d); }
    static int Selected(HWND d)
    {
        return static_cast<int>(SendDlgItemMessageA(d, IDC_SCENE_IMAGES, CB_GETCURSEL, 0, 0));
    }

    // The steps run in the open dialog and the button then closes it. Tests pass 0 as the button
    // when the steps in more close the dialog themselves, for example after a message box has been
    // answered.
    ResultCode Run(int32_t group, uint32_t item, std::function<void(HWND)> steps, int button = IDOK,
                   std::function<void(DialogScript&)> more = {})
    {
        return SceneEditorRun(view, group, item, steps, button, more, &dialog);
    }
    ResultCode Edit(std::function<void(HWND)> steps, int button = IDOK, std::function<void(DialogScript&)> more = {})
    {
        return Run(2, 0x800, std::move(steps), button, std::move(more));
    }
    ResultCode Insert(std::function<void(HWND)> steps, int button = IDOK, std::function<void(DialogScript&)> more = {})
    {
        return Run(8, 0x1, std::move(steps), button, std::move(more));
    }

    // The source of the backgrounds; a test also checks that it was saved after losing an entry.
    RFile* catalog = nullptr;
    float defaultColour[3] = {};
    int32_t view = -1;
    // The first view with its file, document and scene; taken once in SetUp and reused by the
    // helpers above.
    EViewRef ref{};
    // Filled in during Run. The later script steps get no window handle and reach the dialog
    // through this.
    HWND dialog = nullptr;
};

// Two runs: the first presses OK with nothing touched and must leave the initialisers, the mark
// and the background as they were; the second flips one flag and must change nothing else.
TEST_F(SceneEditor, OpensOnTheScenesFieldsAndOkUnchangedWritesNothing)
{
    // A scene colour equal to the default is what leaves the colour box unchecked below.
    Colour(defaultColour);
    Record()->displayQuality = 5;
    const uint32_t flags = Record()->flags;
    const int inits = Initialisers();
    RPartInst* shown = Background(ref.scene);
    std::string name;
    EXPECT_EQ(Edit([&](HWND d) {
                  name = DialogScript::ItemText(d, IDC_SCENE_NAME);
                  EXPECT_FALSE(On(d, IDC_SCENE_COLOR));
                  EXPECT_FALSE(Enabled(d, IDC_SCENE_COLORS));
                  // The list is sorted, so "Sky" is entry 0 and "Sky Blue" entry 1; the tests that
                  // choose by index depend on this.
                  EXPECT_EQ(Entries(d), (std::vector<std::string>{"Sky", "Sky Blue"}));
                  EXPECT_EQ(Selected(d), 0);
                  EXPECT_TRUE(On(d, IDC_SCENE_IMAGE));
                  EXPECT_TRUE(On(d, IDC_SCENE_SHOW_PREVIEW));
                  for (int id : {IDC_SCENE_SMOOTH, IDC_SCENE_FLAT, IDC_SCENE_WIRE})
                      EXPECT_FALSE(On(d, id)) << "quality 5 has no button";
                  EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_SCENE_APPLY)));
                  EXPECT_FALSE(Enabled(d, IDC_SCENE_APPLY));
                  const LONG list = GetWindowLongA(GetDlgItem(d, IDC_SCENE_IMAGES), GWL_STYLE);
                  EXPECT_EQ(list & CBS_SORT, CBS_SORT);
                  // The low two bits hold the combo box's type: 2 is CBS_DROPDOWN, while a list
                  // without an edit field would give 3.
                  EXPECT_EQ(list & 3, CBS_DROPDOWN);
                  for (int id : {IDC_SCENE_SWATCH, IDC_SCENE_PREVIEW})
                      EXPECT_EQ(GetWindowLongA(GetDlgItem(d, id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
              }),
              RC_OK);
    EXPECT_EQ(name, TextOf(ESummaryNameGet(ref.file, ref.scene)));
    EXPECT_EQ(Initialisers(), inits);
    EXPECT_EQ(ref.file->modified, FILEMARK_CLEAN);
    // The same pointer, not just the same name: an unchanged OK must not make the part anew.
    EXPECT_EQ(Background(ref.scene), shown);

    // Texture smoothing alone: the quality no button shows is kept.
    EXPECT_EQ(Edit([&](HWND d) { Toggle(d, IDC_SCENE_SMOOTHING, !(flags & 0x1)); }), RC_OK);
    EXPECT_EQ(Record()->displayQuality, 5);
    // The exclusive or flips the lowest bit alone, so this also proves that the other bits are
    // kept: 0x5 would have to become 0x4.
    EXPECT_EQ(Record()->flags, flags ^ 0x1);
    EXPECT_EQ(Background(ref.scene), shown) << "the background is not touched";
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

// The first run switches the colour off, which writes the default; the second picks a colour in
// the system dialog. Either change replaces the background part though the picture stays the same.
TEST_F(SceneEditor, ClearingColourResetsItAndAChosenColourRenewsTheBackgroundPart)
{
    const float grey[3] = {0.2f, 0.2f, 0.2f};
    Colour(grey);
    bool colour = false, colours = false;
    EXPECT_EQ(Edit([&](HWND d) {
                  colour = On(d, IDC_SCENE_COLOR);
                  colours = Enabled(d, IDC_SCENE_COLORS);
                  Toggle(d, IDC_SCENE_COLOR, false);
                  EXPECT_FALSE(Enabled(d, IDC_SCENE_COLORS));
                  EXPECT_TRUE(Enabled(d, IDC_SCENE_APPLY));
              }),
              RC_OK);
    EXPECT_TRUE(colour && colours);
    // The default is compared after Step because the dialog stores colours in whole steps of
    // 1/255.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Record()->background[c], Step(defaultColour[c])) << c;

    // "C&olors..." with "Sky" chosen: the colour, and a new part of the same background.
    RPartInst* old = Background(ref.scene);
    EXPECT_EQ(Edit(
                  [](HWND d) {
                      Toggle(d, IDC_SCENE_COLOR, true);
                      DialogScript::Click(d, IDC_SCENE_COLORS);
                  },
                  0,
                  [this](DialogScript& s) {
                      // A step answers false while the window it needs is not up and true once it
                      // has acted. The colour dialog is recognised by its red box.
                      s.Then([] {
                          for (HWND w : DialogScript::Dialogs())
                              if (GetDlgItem(w, kRed)) {
                                  SetDlgItemTextA(w, kRed, "64");
                                  SetDlgItemTextA(w, kGreen, "96");
                                  SetDlgItemTextA(w, kBlue, "128");
                                  DialogScript::Click(w, IDOK);
                                  return true;
                              }
                          return false;
                      });
                      s.Then([this] {
                          // Only when the colour dialog has closed is the editor the single dialog
                          // left, and only then may OK be pressed.
                          if (DialogScript::Dialogs().size() != 1)
                              return false;
                          DialogScript::Click(dialog, IDOK);
                          return true;
                      });
                  }),
              RC_OK);
    // 64, 96 and 128 are whole steps already, so they are compared without Step.
    EXPECT_EQ(Record()->background[0], 64 / 255.0f);
    EXPECT_EQ(Record()->background[1], 96 / 255.0f);
    EXPECT_EQ(Record()->background[2], 128 / 255.0f);
    EXPECT_EQ(Shown(ref.scene), "Sky");
    EXPECT_NE(Background(ref.scene), old);
    EXPECT_EQ(old->state, PARTSTATE_DELETED) << "purged when the file is saved";
    // The original part and the one made when the colour was cleared are both replaced by now;
    // with the current part that makes three.
    EXPECT_EQ(BackgroundParts().size(), 3u) << "both colour changes left their part until the save";
    Save();
    // The definition holds the twin and the scene the live instance, so the single part left is
    // compared through twin.
    EXPECT_EQ(BackgroundParts(), std::vector<RPartInst*>{Background(ref.scene)->twin});
    EXPECT_EQ(Shown(ref.scene), "Sky");
}

TEST_F(SceneEditor, ApplyWritesAndStaysOpenAndCancelAfterwardsKeepsIt)
{
    // Starts as true so that the check below fails if the step never runs.
    bool applyAfter = true;
    std::string info;
    EXPECT_EQ(Edit(
                  [&](HWND d) {
                      // Typed: a multi-line box tells no change of WM_SETTEXT.
                      SendDlgItemMessageA(d, IDC_SCENE_INFO, EM_SETSEL, 0, -1);
                      SendDlgItemMessageA(d, IDC_SCENE_INFO, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Sunny side"));
                      EXPECT_TRUE(Enabled(d, IDC_SCENE_APPLY));
                      // Sent rather than posted: when the call returns, Apply has been handled and
                      // the next two lines can read its result.
                      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_SCENE_APPLY, BN_CLICKED), 0);
                      applyAfter = Enabled(d, IDC_SCENE_APPLY);
                      // Read while the dialog is still open, which shows that Apply wrote the text
                      // and not the closing.
                      info = TextOf(ESummaryInfoGet(ref.file, ref.scene));
                  },
                  IDCANCEL),
              RC_OK);
    EXPECT_FALSE(applyAfter);
    EXPECT_EQ(info, "Sunny side");
    EXPECT_EQ(TextOf(ESummaryInfoGet(ref.file, ref.scene)), "Sunny side");
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

// A background the listed catalogs do not offer stays the scene's, also through a colour
// change; one whose picture has gone counts as removed, and "Sky" is never taken for "Sky Blue".
TEST_F(SceneEditor, ABackgroundTheListCannotOfferIsKeptUnlessItsPictureIsGone)
{
    const float grey[3] = {0.2f, 0.2f, 0.2f};
    Colour(grey);
    // With no image files listed the combo box is empty, yet the picture itself still exists.
    IniSet("Images", "NumberOfImageFiles", "0");
    RPartInst* old = Background(ref.scene);
    EXPECT_EQ(Edit([&](HWND d) {
                  EXPECT_TRUE(Entries(d).empty());
                  EXPECT_TRUE(On(d, IDC_SCENE_IMAGE));
                  // Not being in the list is no change by itself, so there is nothing to apply
                  // yet.
                  EXPECT_FALSE(Enabled(d, IDC_SCENE_APPLY));
                  Toggle(d, IDC_SCENE_COLOR, false);
              }),
              RC_OK);
    EXPECT_EQ(Shown(ref.scene), "Sky");
    EXPECT_NE(Background(ref.scene), old) << "a new part of the same background";
    EXPECT_EQ(Record()->background[0], Step(defaultColour[0]));

    // The listing is back, but this time the picture's file is gone, which the dialog treats
    // differently from a background that is merely unlisted.
    IniSet("Images", "NumberOfImageFiles", "3");
    ASSERT_TRUE(DeleteFileA((images + "\\Sky.bmp").c_str()));
    EXPECT_EQ(Edit([&](HWND d) {
                  EXPECT_EQ(Entries(d), std::vector<std::string>{"Sky Blue"});
                  EXPECT_EQ(Selected(d), -1);
                  EXPECT_FALSE(On(d, IDC_SCENE_IMAGE));
                  EXPECT_FALSE(Enabled(d, IDC_SCENE_IMAGES));
                  // Ready from the start: the missing picture already counts as a removal waiting
                  // to be written.
                  EXPECT_TRUE(Enabled(d, IDC_SCENE_APPLY));
                  // "I&mage" set again with nothing chosen takes the first entry.
                  Toggle(d, IDC_SCENE_IMAGE, true);
                  EXPECT_EQ(Selected(d), 0);
                  EXPECT_TRUE(Enabled(d, IDC_SCENE_IMAGES));
              }),
              RC_OK);
    EXPECT_EQ(Shown(ref.scene), "Sky Blue");

    // Now neither picture is left, so the image box cannot fall back on another entry and OK
    // removes the background.
    ASSERT_TRUE(DeleteFileA((images + "\\Sky Blue.jpg").c_str()));
    EXPECT_EQ(Edit([&](HWND d) {
                  EXPECT_FALSE(On(d, IDC_SCENE_IMAGE));
                  EXPECT_TRUE(Enabled(d, IDC_SCENE_APPLY));
              }),
              RC_OK);
    EXPECT_EQ(Background(ref.scene), nullptr);
}

// The catalog check that follows a removal drops "Sky" from the catalog for good, while the
// project still holds the removed part until it is saved: a later background must still be made.
TEST_F(SceneEditor, ABackgroundRemovedWithItsPictureLeavesTheSceneOpenToAnother)
{
    ASSERT_TRUE(DeleteFileA((images + "\\Sky.bmp").c_str()));
    // No step is needed: the dialog opens with the removal pending, and OK alone writes it.
    EXPECT_EQ(Edit([](HWND) {}), RC_OK);
    EXPECT_EQ(Background(ref.scene), nullptr);
    EXPECT_EQ(LiveBackgrounds(catalog), std::vector<std::string>{"Sky Blue"});
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN) << "the catalog was saved without it";

    EXPECT_EQ(Edit([](HWND d) {
                  Toggle(d, IDC_SCENE_IMAGE, true);
                  // With "Sky" gone, entry 0 is "Sky Blue".
                  Choose(d, 0);
              }),
              RC_OK);
    EXPECT_EQ(Shown(ref.scene), "Sky Blue");
    EXPECT_TRUE(gFakeShell.reports.empty()) << "no definition reported missing";

    // The removed part goes at the save.
    Save();
    EXPECT_EQ(Shown(ref.scene), "Sky Blue");
    // Both the removed "Sky" part and its deleted state are gone from the definition; only the new
    // part's twin remains.
    EXPECT_EQ(BackgroundParts(), std::vector<RPartInst*>{Background(ref.scene)->twin});
}

// The file disappears after the list was filled, so the loss is noticed at the moment the entry is
// chosen.
TEST_F(SceneEditor, APictureGoneWhileTheDialogShowsIsToldAndItsEntryDropped)
{
    std::string message;
    std::vector<std::string> left;
    EXPECT_EQ(Edit(
                  [this](HWND d) {
                      ASSERT_TRUE(DeleteFileA((images + "\\Sky Blue.jpg").c_str()));
                      SendDlgItemMessageA(d, IDC_SCENE_IMAGES, CB_SETCURSEL, 1, 0);
                      // Posted, not sent: the handler puts up a message box, and a send would hold
                      // this step until the box is closed, which is the job of the next step.
                      PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_SCENE_IMAGES, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_SCENE_IMAGES)));
                  },
                  0,
                  [&](DialogScript& s) {
                      s.Then([&] { return DialogScript::OwnedBoxClose(dialog, &message); });
                      s.Then([&] {
                          // Waits for the box to go before reading the list, so the entry has been
                          // dropped by then.
                          if (DialogScript::Dialogs().size() != 1)
                              return false;
                          left = Entries(dialog);
                          DialogScript::Click(dialog, IDCANCEL);
                          return true;
                      });
                  }),
              RC_OK);
    // Only the end is compared, as the folder in front depends on where the test runs. The size
    // check keeps the subtraction from wrapping round on a shorter message.
    const std::string tail = "\\Images\\Sky Blue.jpg does not exist!";
    EXPECT_TRUE(message.size() > tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0)
        << message;
    EXPECT_EQ(left, std::vector<std::string>{"Sky"});
    EXPECT_EQ(Shown(ref.scene), "Sky") << "Cancel";
}

TEST_F(SceneEditor, ABlankNameIsRefusedAndANewNameRetitlesTheScenesWindows)
{
    std::string message;
    bool stayed = false;
    EXPECT_EQ(Edit(
                  [](HWND d) {
                      // Two spaces and not an empty field: blank characters alone must not pass as
                      // a name.
                      SetDlgItemTextA(d, IDC_SCENE_NAME, "  ");
                      DialogScript::Click(d, IDOK);
                  },
                  0,
                  [&](DialogScript& s) {
                      s.Then([&] { return DialogScript::OwnedBoxClose(dialog, &message); });
                      s.Then([&] {
                          if (DialogScript::Dialogs().size() != 1)
                              return false;
                          stayed = IsWindow(dialog) != 0;
                          SetDlgItemTextA(dialog, IDC_SCENE_NAME, "Living Room");
                          // Cleared just before OK, so the list below holds only the windows
                          // retitled by this rename.
                          gFakeShell.titles.clear();
                          DialogScript::Click(dialog, IDOK);
                          return true;
                      });
                  }),
              RC_OK);
    EXPECT_EQ(message, "Please enter a scene name");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, ref.scene)), "Living Room");
    std::vector<HWND> windows;
    // Both views show the same scene, so both windows are expected, in the order of ViewsOf.
    for (int32_t v : ViewsOf(ref.file))
        windows.push_back(Resolve(v).window);
    EXPECT_EQ(gFakeShell.titles, windows);
}

TEST_F(SceneEditor, HelpAndF1NameTheDialogsContext)
{
    EXPECT_EQ(Edit(HelpAndF1Send, IDCANCEL), RC_OK);
    using Calls = std::vector<std::pair<std::string, ULONG_PTR>>;
    // One call for the Help button and one for F1, both with the same file and number.
    EXPECT_EQ(HelpCallsTake(), (Calls{{"1Domvra3D.hlp#1", 10300}, {"1Domvra3D.hlp#1", 10300}}));
}

// Checks the proposed name, then a scene made with plain OK against the template's record, and
// last that the next proposal has moved on by one.
TEST_F(SceneEditor, InsertSceneNumbersItsNamesAndMakesTheTemplatesSceneWithAFirstView)
{
    void* templ = nullptr;
    ASSERT_EQ(EdSceneTemplateFind(&templ), RC_OK);
    // A copy of the template's record, to compare the new scene with after it is made.
    const EPropScene base = *EdSceneTemplateRecord(templ);
    const int scenes = ScenesOf(ref.document);
    const size_t views = ViewsOf(ref.file).size();
    // Opens Insert Scene, reads the number out of the proposed name and closes with the given
    // button. "Scene2" gives 2; a name of another form leaves -1.
    auto proposed = [&](int button) {
        int n = -1;
        EXPECT_EQ(Insert([&](HWND d) { sscanf(DialogScript::ItemText(d, IDC_SCENE_NAME).c_str(), "Scene%d", &n); },
                         button),
                  RC_OK);
        return n;
    };
    const int first = proposed(IDCANCEL);
    ASSERT_GT(first, 0);
    EXPECT_EQ(ScenesOf(ref.document), scenes) << "Cancel makes nothing";
    EXPECT_EQ(ref.file->modified, FILEMARK_CLEAN);

    // Both start as true, the opposite of what is expected, so a step that never ran would show.
    bool applyShown = true, colour = true;
    std::string chosen;
    EXPECT_EQ(Insert([&](HWND d) {
                  applyShown = IsWindowVisible(GetDlgItem(d, IDC_SCENE_APPLY)) != 0;
                  colour = On(d, IDC_SCENE_COLOR);
                  // Nothing selected is -1, which must not be used as an index.
                  chosen = Selected(d) >= 0 ? Entries(d)[static_cast<size_t>(Selected(d))] : "";
              }),
              RC_OK);
    EXPECT_FALSE(applyShown);
    EXPECT_FALSE(colour);
    EXPECT_EQ(chosen, "Sky");
    ASSERT_EQ(ScenesOf(ref.document), scenes + 1);
    std::vector<int32_t> now = ViewsOf(ref.file);
    ASSERT_EQ(now.size(), views + 1);
    // The new view is taken from the end of the list; the check on its scene below confirms it is
    // not one of the old ones.
    EViewRef made = Resolve(now.back());
    ASSERT_NE(made.scene, ref.scene);
    EXPECT_NE(made.window, nullptr);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, made.scene)), "Scene" + std::to_string(first));
    const EPropScene* r = static_cast<const EPropScene*>(EInstProps(made.scene));
    // The new scene's colour went through the dialog and the template's did not, hence Step on the
    // expected side only.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(r->background[c], Step(base.background[c])) << c;
    EXPECT_EQ(r->displayQuality, base.displayQuality);
    EXPECT_EQ(r->flags, base.flags);
    EXPECT_EQ(memcmp(&r->grid, &base.grid, sizeof base.grid), 0);
    EXPECT_EQ(static_cast<const EPropView*>(EInstProps(made.view))->viewType,
              static_cast<const EPropView*>(EInstProps(ref.view))->viewType);
    EXPECT_EQ(Shown(made.scene), "Sky");
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);

    // Cancelling used up no number, since the scene made after it was still named with first.
    // Making that scene did: if first is 2, the next proposal is "Scene3".
    EXPECT_EQ(proposed(IDCANCEL), first + 1);
}

// The chosen picture goes missing before OK and the user keeps things as they were: the scene
// made on the way is taken back whole (the tear-down checks the windows, view-map entries and
// renderer objects).
TEST_F(SceneEditor, ANewSceneWhosePictureIsRefusedLeavesNothing)
{
    const int scenes = ScenesOf(ref.document);
    // The declarations are counted as well, because a scene brings a definition into the file and
    // not only an instance into the document.
    const int decls = SlotCount(ref.file->decls);
    const size_t views = ViewsOf(ref.file).size();
    std::string question;
    EXPECT_EQ(Insert(
                  [&](HWND d) {
                      Toggle(d, IDC_SCENE_SHOW_PREVIEW, false);
                      // The picture still exists when entry 1, "Sky Blue", is chosen; it is
                      // deleted only afterwards, so the loss is met at OK.
                      Choose(d, 1);
                      ASSERT_TRUE(DeleteFileA((images + "\\Sky Blue.jpg").c_str()));
                  },
                  IDOK,
                  [&](DialogScript& s) {
                      s.Then([&] {
                          // This question has no owner window, unlike the boxes in the tests
                          // above, so it is looked up by its caption.
                          HWND box = DialogScript::FindUnowned("Vexmar Domvira3D");
                          if (!box)
                              return false;
                          question = DialogScript::MessageText(box);
                          // Posted, so that the step returns before the box acts on the answer.
                          PostMessageA(box, WM_COMMAND, IDNO, 0);
                          return true;
                      });
                  }),
              RC_FILE_NOT_FOUND);
    EXPECT_NE(question.find("Sky Blue.jpg does not exist!"), std::string::npos) << question;
    EXPECT_EQ(ScenesOf(ref.document), scenes);
    EXPECT_EQ(SlotCount(ref.file->decls), decls);
    EXPECT_EQ(ViewsOf(ref.file).size(), views);
    // Clean again means that taking the scene back leaves no trace in the mark either.
    EXPECT_EQ(ref.file->modified, FILEMARK_CLEAN);
}

} // namespace
