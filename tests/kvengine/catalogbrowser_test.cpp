// The catalog browser's inner steps on a catalog built by hand: which items the lists hold and
// under which name, the paging buttons and position text, and the data texts of materials and
// 3D parts.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "fixturefiles.h"
#include "helpcalls.h"
#include "rcore.h"
#include "uishell.h"
#include "../anyfile/dialogscript.h"
#include "../comboentries.h"
#include "../../kvengine/editors/catalogbrowser.h"

// Previews made by the viewer stand-in below: how many browsers started.
static int gViewersMade = 0;

namespace {

// Control numbers of dialog 120 in the engine module; they have to agree with that template. The
// first four are the paging buttons, kData is the text box, kItems the list and kPosition the text
// such as 2 of 5.
enum { kFirst = 1002, kLast = 1003, kPrevious = 1004, kNext = 1005, kData = 1007, kItems = 1011, kPosition = 1052 };

// Accepts the default focus and leaves the rest unhandled, so the template's controls exist
// without the browser's own reactions, and a test sees just what the called step did.
INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

class CatalogBrowser : public EngineRecordTest {
protected:
    void SetUp() override
    {
        EngineRecordTest::SetUp();
        catalog = FileMake("walk.kvc", ID(0, 30, 1), "Walk");
        catalog->prop.kind = FILEKIND_CATALOG;
        Open(catalog);
        dialog = CreateDialogParamA(EngineModule(), MAKEINTRESOURCEA(120), nullptr, Quiet, 0);
        ASSERT_NE(dialog, nullptr);
        box = GetDlgItem(dialog, kData);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the parts its list entries point to still exist.
        DestroyWindow(dialog);
        EngineRecordTest::TearDown();
    }
    // An instance of the catalog's definition at slot, in parent's contents.
    RPartInst* InstOf(void* parent, PartKind kind, int32_t slot, const char* ownName = nullptr)
    {
        RPartInst* inst = PartAdd(parent, kind);
        // Slot 0 of the file table resolves to the file that holds the instance, so slot is a
        // definition of the catalog itself.
        inst->fileTabIndex = 0;
        inst->defIndex = slot;
        // The instance's own name is stored as a string index of the catalog inside a summary.
        // Without one the definition's name is shown, as with Oak below.
        if (ownName) {
            RSummaryBasic* s = RSummaryBasicNew();
            s->nameIndex = StringAdd(catalog, ownName);
            inst->summary = s;
        }
        return inst;
    }
    std::vector<std::string> Listed() { return ComboEntries(GetDlgItem(dialog, kItems)); }

    RFile* catalog = nullptr;
    HWND dialog = nullptr;
    HWND box = nullptr;
};

// Two scenes use the chair: it shows once, as its first instance is called. The document's
// first scene has no contents, which does not stop the later ones; an item whose definition
// cannot be found ends its own scene only.
TEST_F(CatalogBrowser, EachDefinitionIsListedOnceUnderItsFirstInstancesName)
{
    int32_t chair = -1, table = -1, oak = -1, lamp = -1;
    DefAdd(catalog, PART_3D, ID(0, 30, 2), "Chair", nullptr, &chair);
    DefAdd(catalog, PART_3D, ID(0, 30, 3), "Table", nullptr, &table);
    DefAdd(catalog, PART_MATERIAL, ID(0, 30, 4), "Oak", nullptr, &oak);
    DefAdd(catalog, PART_LIGHT, ID(0, 30, 5), "Lamp", nullptr, &lamp);
    RPartInst* document = DocumentAdd(catalog);
    // A scene without contents, placed first so that it would hide the others if the walk ended on
    // it.
    PartAdd(document, PART_SCENE);
    RPartInst* first = PartAdd(document, PART_SCENE);
    InstOf(first, PART_3D, chair, "Kitchen Chair");
    InstOf(first, PART_MATERIAL, oak);
    InstOf(first, PART_LIGHT, lamp);
    RPartInst* second = PartAdd(document, PART_SCENE);
    InstOf(second, PART_3D, chair, "Office Chair");
    // No definition has slot 77, so the second scene ends here: the unnamed table behind it is not
    // listed, and the third scene's Round Table is the first one met. Had the scene gone on, the
    // list would read Table instead.
    InstOf(second, PART_3D, 77);
    InstOf(second, PART_3D, table);
    RPartInst* third = PartAdd(document, PART_SCENE);
    InstOf(third, PART_3D, table, "Round Table");
    InstOf(third, PART_MATERIAL, oak, "Light Oak");

    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_3D), RC_OK);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Kitchen Chair", "Round Table"}));
    // Filling again replaces the earlier entries, so the 3D parts are gone from the list.
    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_MATERIAL), RC_OK);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Oak"}));
    // Each entry carries its instance.
    HWND list = GetDlgItem(dialog, kItems);
    // The entry's data is the pointer to the instance itself, so its parent tells which of the two
    // oaks was listed.
    auto* entry = reinterpret_cast<RPartInst*>(SendMessageA(list, CB_GETITEMDATA, 0, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parent, first);
}

TEST_F(CatalogBrowser, TheRefillAnswersForWhatItCouldWalk)
{
    int32_t chair = -1;
    DefAdd(catalog, PART_3D, ID(0, 30, 2), "Chair", nullptr, &chair);
    // No declaration table at all, then one without documents.
    RFile* bare = FileMake("bare.kvc", ID(0, 31, 1), "Bare");
    // Taken off for one call and put back, so RFileDel gets the file with its table.
    LHTable* decls = bare->decls;
    bare->decls = nullptr;
    EXPECT_EQ(EdCatalogItemsFill(dialog, bare, PART_3D), RC_FAIL);
    bare->decls = decls;
    RFileDel(bare);
    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_3D), RC_OK);
    EXPECT_TRUE(Listed().empty());

    // A document without contents ends the walk with the last scene's answer: none yet gives 1;
    // an empty scene before it gives 1; a scene that listed its items gives 0.
    RPartInst* empty = DocumentAdd(catalog);
    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_3D), RC_FAIL);
    // Taken out of the catalog before it is freed, so the file does not keep a pointer to a
    // deleted document.
    RPartInstSubPtrFromFile(catalog, empty);
    RPartInstDel(empty);
    RPartInst* document = DocumentAdd(catalog);
    RPartInst* scene = PartAdd(document, PART_SCENE);
    // This document has no contents and stands between two others; the chair in the later one must
    // not be reached.
    DocumentAdd(catalog);
    RPartInst* later = DocumentAdd(catalog);
    InstOf(PartAdd(later, PART_SCENE), PART_3D, chair);
    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_3D), RC_FAIL);
    EXPECT_TRUE(Listed().empty());
    // The same walk again, now with an item in the scene: the answer turns to RC_OK although the
    // walk still ends at the empty document.
    InstOf(scene, PART_3D, chair);
    EXPECT_EQ(EdCatalogItemsFill(dialog, catalog, PART_3D), RC_OK);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Chair"}));
}

TEST_F(CatalogBrowser, PagingFollowsThePositionInTheList)
{
    // Going back is possible from index 1 on, going forth while index is below count - 1. The text
    // counts from 1, so index -1, no choice yet, reads 0 of 5 and still allows going forth; an
    // empty list has no text.
    const struct {
        int32_t count, index;
        bool back, forth;
        const char* text;
    } cases[] = {
        {0, 0, false, false, ""},      {1, 0, false, false, "1 of 1"}, {5, -1, false, true, "0 of 5"},
        {5, 0, false, true, "1 of 5"}, {5, 1, true, true, "2 of 5"},   {5, 3, true, true, "4 of 5"},
        {5, 4, true, false, "5 of 5"}, {2, 1, true, false, "2 of 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdCatalogPagingSet(dialog, c.count, c.index), RC_OK);
        SCOPED_TRACE(std::to_string(c.count) + ", " + std::to_string(c.index));
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kFirst)) != FALSE, c.back);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kPrevious)) != FALSE, c.back);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kNext)) != FALSE, c.forth);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kLast)) != FALSE, c.forth);
        EXPECT_EQ(DialogScript::Text(GetDlgItem(dialog, kPosition)), c.text);
    }
}

TEST_F(CatalogBrowser, DataTextsNameTheMaterialItsPictureAndThePartsSize)
{
    int32_t oak = -1, grain = -1, blank = -1, chair = -1;
    DefAdd(catalog, PART_MATERIAL, ID(0, 30, 2), "Oak", nullptr, &oak);
    DefAdd(catalog, PART_PICTURE, ID(0, 30, 3), "Grain", nullptr, &grain);
    // A definition without a name, for a picture that has nothing to show in the texture line.
    DefAdd(catalog, PART_PICTURE, ID(0, 30, 4), nullptr, nullptr, &blank);
    DefAdd(catalog, PART_3D, ID(0, 30, 5), "Chair", nullptr, &chair);
    RPartInst* scene = PartAdd(DocumentAdd(catalog), PART_SCENE);

    RPartInst* plain = InstOf(scene, PART_MATERIAL, oak);
    EXPECT_EQ(EdCatalogDataShow(box, catalog, plain), RC_OK);
    EXPECT_EQ(DialogScript::Text(box), "Material: Oak\r\n ");
    EXPECT_EQ(EdMaterialTextureNameGet(catalog, plain), nullptr);

    // The picture searched from the tail: the last one counts, named or not.
    RPartInst* textured = InstOf(scene, PART_MATERIAL, oak, "Oak Grain");
    InstOf(textured, PART_PICTURE, blank);
    InstOf(textured, PART_PICTURE, grain);
    // Cleared between calls, so the text read afterwards is the work of one call.
    SetWindowTextA(box, "");
    EXPECT_EQ(EdCatalogDataShow(box, catalog, textured), RC_OK);
    EXPECT_EQ(DialogScript::Text(box), "Material: Oak Grain\r\nTexture: Grain\r\n ");
    // The unnamed picture is now the last one; the search does not go on to Grain, so the texture
    // line is missing.
    InstOf(textured, PART_PICTURE, blank);
    SetWindowTextA(box, "");
    EXPECT_EQ(EdCatalogDataShow(box, catalog, textured), RC_OK);
    EXPECT_EQ(DialogScript::Text(box), "Material: Oak Grain\r\n ");

    // A 3D part: its last material (when it wears one), then its size in its unit's plural
    // name, put before the material text's last space.
    RPartInst* part = InstOf(scene, PART_3D, chair);
    // The sizes are printed six characters wide, with fewer decimals as they grow: 0.45 as 0.450,
    // 12.5 as 12.50 and 1234 without decimals. Unit 3 is named meters.
    EPropPart record{};
    record.unit = 3;
    record.size[0] = 0.45f;
    record.size[1] = 12.5f;
    record.size[2] = 1234.0f;
    // The part points at a record on the stack, so propLoc is set back to -1 before the test
    // returns and the record is gone.
    part->propLoc = reinterpret_cast<intptr_t>(&record);
    SetWindowTextA(box, "");
    EXPECT_EQ(EdCatalogDataShow(box, catalog, part), RC_FAIL) << "no contents";
    EXPECT_EQ(DialogScript::Text(box), "");
    // A picture gives the part contents but no material, so the size stands alone in the text.
    InstOf(part, PART_PICTURE, grain);
    EXPECT_EQ(EdCatalogDataShow(box, catalog, part), RC_OK);
    EXPECT_EQ(DialogScript::Text(box), "Dimension:  0.450 x  12.50 x   1234 meters \r\n ");
    InstOf(part, PART_MATERIAL, oak, "Pine");
    InstOf(part, PART_MATERIAL, oak);
    SetWindowTextA(box, "");
    EXPECT_EQ(EdCatalogDataShow(box, catalog, part), RC_OK);
    // Oak is the last material, so Pine does not show. The size goes in before the final space and
    // brings a space of its own, which leaves two at the end.
    EXPECT_EQ(DialogScript::Text(box), "Material: Oak\r\nDimension:  0.450 x  12.50 x   1234 meters \r\n  ");
    part->propLoc = -1;

    // Other kinds write nothing.
    SetWindowTextA(box, "");
    EXPECT_EQ(EdCatalogDataShow(box, catalog, InstOf(scene, PART_PICTURE, grain)), RC_FAIL);
    EXPECT_EQ(DialogScript::Text(box), "");
}

TEST_F(CatalogBrowser, LongNamesAreCutToKeepTheTextWithinItsBound)
{
    int32_t oak = -1, grain = -1;
    const std::string longName(300, 'm'), longPicture(300, 'p');
    DefAdd(catalog, PART_MATERIAL, ID(0, 30, 2), longName.c_str(), nullptr, &oak);
    DefAdd(catalog, PART_PICTURE, ID(0, 30, 3), longPicture.c_str(), nullptr, &grain);
    RPartInst* scene = PartAdd(DocumentAdd(catalog), PART_SCENE);
    RPartInst* material = InstOf(scene, PART_MATERIAL, oak);
    // With one name, 10 characters of label, 186 of the name and 3 for the line break and final
    // space make 199.
    EXPECT_EQ(EdCatalogMaterialText(box, catalog, material), RC_OK);
    std::string text = DialogScript::Text(box);
    EXPECT_EQ(text.size(), 199u);
    EXPECT_EQ(text, "Material: " + longName.substr(0, 186) + "\r\n ");

    InstOf(material, PART_PICTURE, grain);
    SetWindowTextA(box, "");
    // With two names the room is shared: 10 + 87 + 2 for the material line and 9 + 88 + 3 for the
    // texture line with the final space, again 199.
    EXPECT_EQ(EdCatalogMaterialText(box, catalog, material), RC_OK);
    text = DialogScript::Text(box);
    EXPECT_EQ(text.size(), 199u);
    EXPECT_EQ(text, "Material: " + longName.substr(0, 87) + "\r\nTexture: " + longPicture.substr(0, 88) + "\r\n ");
}

// The entry points: what opens nothing, and a reference whose import slot is stale but whose
// definition is found by its identifier, which opens the browser on that definition.
TEST_F(CatalogBrowser, EntryPointsOpenOnlyOnMaterialsAndPartsTheyCanResolve)
{
    int32_t oak = -1, lamp = -1, pine = -1;
    DefAdd(catalog, PART_MATERIAL, ID(0, 30, 2), "Oak", nullptr, &oak);
    DefAdd(catalog, PART_LIGHT, ID(0, 30, 3), "Lamp", nullptr, &lamp);
    DefAdd(catalog, PART_MATERIAL, ID(0, 30, 4), "Pine", nullptr, &pine);
    RPartInst* scene = PartAdd(DocumentAdd(catalog), PART_SCENE);
    InstOf(scene, PART_MATERIAL, pine);
    InstOf(scene, PART_MATERIAL, oak);
    RPartInst* light = InstOf(scene, PART_LIGHT, lamp);

    RFile* project = FileMake("p.kvp", ID(0, 32, 1), "Project");
    const int32_t index = Open(project);
    RPartDef* room = DefAdd(project, PART_SCENE, ID(0, 32, 2), "Room");
    RPartInst* stale = PartAdd(room, PART_MATERIAL);
    // The entry is made with Pine's slot but Oak's identifier, so the two disagree; defIndex 0
    // picks the first import item of that entry.
    stale->fileTabIndex = EntryAdd(project, catalog, pine, ID(0, 30, 2));
    stale->defIndex = 0;
    // The import item names Pine's slot; Oak is found by its identifier, and the slot repaired.
    auto* entry = static_cast<RFileTabItem*>(LHTableItemGet(project->fileTable, stale->fileTabIndex));
    ASSERT_NE(entry, nullptr);
    auto* item = static_cast<RImportItem*>(HTableItemGet(entry->imports, 0));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->declIndex, pine);
    // Refers to slot 77 of its own file, where no definition exists.
    RPartInst* lost = PartAdd(room, PART_MATERIAL);
    lost->fileTabIndex = 0;
    lost->defIndex = 77;

    std::vector<std::string> shown;
    std::vector<std::pair<std::string, ULONG_PTR>> help;
    DialogScript script;
    // ESCatalogView does not return until the dialog is closed, so this step collects what is to
    // be checked while it is open. It returns false as long as no dialog with both the list and
    // the position text is found.
    script.Then([&] {
        for (HWND w : DialogScript::Dialogs())
            if (GetDlgItem(w, kItems) && GetDlgItem(w, kPosition)) {
                shown = {DialogScript::Text(w), ComboChosen(GetDlgItem(w, kItems)),
                         DialogScript::ItemText(w, kPosition)};
                // Empties the record of help calls, so the two taken below come from command 57670
                // and from F1 on the list.
                HelpCallsTake();
                SendMessageA(w, WM_COMMAND, MAKEWPARAM(57670, BN_CLICKED), 0);
                HELPINFO f1 = {sizeof f1, HELPINFO_WINDOW, kItems, GetDlgItem(w, kItems), 0, {0, 0}};
                SendMessageA(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&f1));
                help = HelpCallsTake();
                // Posted, not sent, so the dialog closes after this step has returned and not in
                // the middle of it.
                PostMessageA(w, WM_COMMAND, IDOK, 0);
                return true;
            }
        return false;
    });
    script.Start(20000);
    EXPECT_EQ(ESCatalogView(nullptr, stale, index), RC_OK);
    script.Stop();
    // Pine was put into the scene first, so Oak is the second of two.
    EXPECT_EQ(shown, (std::vector<std::string>{"Catalog - Walk", "Oak", "2 of 2"}));
    EXPECT_EQ(item->declIndex, oak) << "the lookup went by the identifier";
    const std::pair<std::string, ULONG_PTR> topic = {"1Domvra3D.hlp#1", 11200};
    EXPECT_EQ(help, (std::vector<std::pair<std::string, ULONG_PTR>>{topic, topic}));
    // Made stale again for the calls that follow.
    item->declIndex = pine;

    // The calls below may not make a preview. They separate two outcomes: a light that resolves is
    // no error and gives RC_OK, while a missing definition, file or instance gives RC_FAIL.
    const int made = gViewersMade;
    EXPECT_EQ(ESCatalogView(nullptr, light, 0), RC_OK) << "a light opens nothing";
    EXPECT_EQ(EdCatalogShow(nullptr, light, catalog), RC_OK);
    EXPECT_EQ(ESCatalogView(nullptr, lost, index), RC_FAIL) << "no definition";
    EXPECT_EQ(EdCatalogShow(nullptr, lost, project), RC_FAIL);
    EXPECT_EQ(ESCatalogView(nullptr, stale, 9), RC_FAIL) << "no open file there";
    EXPECT_EQ(ESCatalogView(nullptr, nullptr, index), RC_FAIL);
    EXPECT_EQ(EdCatalogShow(nullptr, stale, nullptr), RC_FAIL);
    EXPECT_EQ(gViewersMade, made);
}

// ---- The dialog with its preview -----------------------------------------------------------

// The shell's object viewer as the browser meets it: the window attaches its record when it is
// made (two words, then the engine's object view), paints through the engine and frees its
// view with itself.
struct ViewerRecord {
    int32_t unused[2];
    // Zeroed with the rest of the record by calloc in SObjViewCreate, so object is null until
    // something is shown.
    ESObjView view;
};

// The record's pointer lives at offset 0 of the window's extra bytes. It is null before WM_CREATE
// and again after WM_DESTROY, and messages arrive in both periods, hence the checks.
LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<ViewerRecord*>(GetWindowLongPtrA(window, 0));
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowExA destroy the window and return null.
        return SObjViewCreate(window) == RC_OK ? 0 : -1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a record: they clear the update region, and
        // without that Windows would go on sending WM_PAINT.
        HDC dc = BeginPaint(window, &ps);
        if (record)
            ESObjViewRender(window, dc, &record->view);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DESTROY:
        // The view's objects have to go before the memory that holds the view.
        if (record)
            ESObjViewDestroy(&record->view);
        free(record);
        // Messages such as WM_NCDESTROY still follow, so the freed pointer must not stay in the
        // window.
        SetWindowLongPtrA(window, 0, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

// Stands outside the unnamed namespace and has C linkage, so that the engine's request for a
// preview window can link to it. The class is registered on the first call and kept for the
// process. The counter goes up before the window is made, so it counts requests, not windows.
extern "C" HWND SECatalogPreviewCreate(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    static ATOM registered = 0;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ViewerProc;
        // Room for the one pointer that SObjViewCreate stores and ViewerProc reads at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestCatalogPreview";
        registered = RegisterClassA(&wc);
    }
    ++gViewersMade;
    return CreateWindowExA(0, "TestCatalogPreview", "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Gives the window its record, which the window then owns: ViewerProc frees it in WM_DESTROY, so
// it has to come from calloc or malloc.
extern "C" ResultCode SObjViewCreate(HWND window)
{
    auto* record = static_cast<ViewerRecord*>(calloc(1, sizeof(ViewerRecord)));
    if (!record)
        return RC_NOMEM;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
    return RC_OK;
}

namespace {

// Runs the whole browser on a catalog file from the program's own folder and watches the
// renderer's count of live objects.
class CatalogBrowserDialog : public EngineTest {
protected:
    // The first instance of that name in the catalog's scenes.
    RPartInst* Item(RFile* file, const std::string& name)
    {
        // Three nested walks: the file's documents, a document's scenes and a scene's items. A
        // table is followed from its head by next links until the index turns negative, and the
        // first matching name ends the search.
        for (int32_t d = LHTableHead(file->decls); d >= 0; d = LHTableItemNext(file->decls, d)) {
            RPartInst* document = EPartInstAt(file->decls, d);
            if (!document || document->kind != PART_DOCUMENT || !document->contents)
                continue;
            for (int32_t s = LHTableHead(document->contents); s >= 0; s = LHTableItemNext(document->contents, s)) {
                RPartInst* scene = EPartInstAt(document->contents, s);
                LHTable* items = scene ? scene->contents : nullptr;
                // A scene that is null or has no contents starts at -1, which skips the loop.
                for (int32_t i = items ? LHTableHead(items) : -1; i >= 0; i = LHTableItemNext(items, i))
                    if (RPartInst* inst = EPartInstAt(items, i); inst && TextOf(ESummaryNameGet(file, inst)) == name)
                        return inst;
            }
        }
        return nullptr;
    }
};

// Each shown item replaces the previous preview's objects; a cleared preview's item, out of its
// scene, still goes with the dialog: closing leaves the renderer as it was.
TEST_F(CatalogBrowserDialog, ThePreviewsObjectsGoWithEachShowAndWithTheDialog)
{
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    ASSERT_EQ(Open(BinDir() + "Catalog\\Building_Elements.kvc"), RC_OK);
    RFile* catalog = FileNamed("Building_Elements.kvc");
    ASSERT_NE(catalog, nullptr);
    RPartInst* wood = Item(catalog, "Wood");
    ASSERT_NE(wood, nullptr);

    // The first round closes the dialog with an item still in the preview; the second clears the
    // preview before closing, when the item no longer hangs in a scene and has to be freed by
    // itself. The starting count is taken anew for each.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "shown");
        const int32_t before = rcLiveObjectCount();
        const int made = gViewersMade;
        // Both start at -1, so a step that did not run makes the comparison with before fail.
        int32_t first = -1, next = -1;
        RClump* shown = nullptr;
        DialogScript script;
        script.Then([&] {
            for (HWND w : DialogScript::Dialogs()) {
                HWND preview = GetDlgItem(w, kItems) ? FindWindowExA(w, nullptr, "TestCatalogPreview", nullptr) : nullptr;
                if (!preview)
                    continue;
                auto* record = reinterpret_cast<ViewerRecord*>(GetWindowLongPtrA(preview, 0));
                shown = record ? record->view.object : nullptr;
                first = rcLiveObjectCount();
                // Sent, so the next item is in place before the objects are counted again.
                SendMessageA(w, WM_COMMAND, MAKEWPARAM(kNext, BN_CLICKED), 0);
                next = rcLiveObjectCount();
                if (clear)
                    EdCatalogPreviewClear(w, preview);
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                return true;
            }
            return false;
        });
        script.Start(20000);
        EXPECT_EQ(ESCatalogView(nullptr, wood, IndexOf(catalog)), RC_OK);
        script.Stop();
        // One preview window serves both items; going to the next does not ask for another.
        EXPECT_EQ(gViewersMade, made + 1);
        EXPECT_NE(shown, nullptr);
        EXPECT_GT(first, before);
        // An equal count means the second item's objects came in exchange for the first's; had
        // those stayed, the number would have grown.
        EXPECT_EQ(next, first);
        EXPECT_EQ(rcLiveObjectCount(), before);
    }
}

} // namespace
