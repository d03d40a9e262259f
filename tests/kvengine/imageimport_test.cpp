// File > Import Image: the Imported Images catalog found, opened or written from the template,
// and the imports of a material, a picture and a background into it, through the engine and the
// real Import Image dialog.
#include <windows.h>
#include <dlgs.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "fixturefiles.h"
#include "helpcalls.h"
#include "../anyfile/dialogscript.h"
#include "../shared/picturewrite.h"
#include "imagecatalog_kit.h"
#include "project_kit.h"
#include "../../kvengine/editors/imageimport.h"

extern bool gCopyBreaks;   // fileread_test.cpp: FileWrite fails half way

namespace {

struct Box {
    std::string text, caption;
    UINT type;
};
// Filled by BoxRecord and emptied in SetUp. A test that counts the messages of one step clears it
// again before that step.
std::vector<Box> gBoxes;
int gBoxAnswer = IDOK;

// Takes the place of MessageBoxA through gEdImportMessageBox. No window opens: the call is
// recorded, and gBoxAnswer is returned as the button the user pressed. The signature and WINAPI
// must match MessageBoxA, since both are assigned to the same pointer.
int WINAPI BoxRecord(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    gBoxes.push_back({text ? text : "", caption ? caption : "", type});
    return gBoxAnswer;
}

constexpr const char* kCaption = "Vexmar Domvira3D";
constexpr const char* kCreated =
    "Cannot find the Imported Image catalog in the Catalog directory.  \nCreating a new one now.";

// CREATE_ALWAYS empties an existing file first, so shorter bytes leave no rest of the old ones. A
// failed assertion ends this helper but not the test that called it.
void BytesWrite(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// A null definition, or one without a summary, gives an empty text, so a comparison fails with a
// message instead of a crash.
std::string NameOf(RFile* file, const RPartDef* def)
{
    return def && def->summary ? TextOf(EFileStringGet(file, def->summary->nameIndex)) : "";
}

std::string InfoOf(RFile* file, const RPartDef* def)
{
    return def && def->summary ? TextOf(EFileStringGet(file, def->summary->infoIndex)) : "";
}

// The live definitions of a kind, in declaration order.
std::vector<RPartDef*> DefsOf(RFile* file, PartKind kind)
{
    std::vector<RPartDef*> found;
    // The table is walked along its links from the head, not by rising index; a negative index
    // ends the walk.
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s)) {
        auto* def = static_cast<RPartDef*>(LHTableItemGet(file->decls, s));
        // The table can hold other kinds of declarations, so the code is tested before the fields
        // of RPartDef are read. Definitions marked deleted or gone can still be linked in and are
        // passed over.
        if (EDeclCode(def) == DECL_PART_DEF && def->kind == kind && def->state != PARTSTATE_DELETED &&
            def->state != PARTSTATE_GONE)
            found.push_back(def);
    }
    return found;
}

// The property record starts propOffset bytes into the definition's data. The tests read it by
// offset: the texture settings at 52 and one word at 144. The pointer is good as long as the
// definition's data is.
const uint8_t* RecordOf(const RPartDef* def)
{
    return def->data + def->propOffset;
}

class ImageImport : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        gBoxes.clear();
        gBoxAnswer = IDOK;
        // Set before anything else runs, so that a message from the engine is recorded and does
        // not stop the run waiting for a user.
        gEdImportMessageBox = BoxRecord;
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        pictures = scratch.MakeFolder("Pictures");
        catalogPath = PathOf("Catalog\\Imported_Images.kvc");
    }
    void TearDown() override
    {
        // These two are globals that outlive the fixture. They are put back here because a test
        // that stops at a failed assertion does not reach its own reset, and gCopyBreaks left on
        // would make file writes fail in later tests.
        gEdImportMessageBox = MessageBoxA;
        gCopyBreaks = false;
        EngineTest::TearDown();
    }

    // The kind of picture has to follow the extension of the name: "Sky.jpg" is expected to import
    // as a JPEG and "Brick.bmp" as a BMP. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    std::string Picture(const std::string& name, int width = 16, int height = 8, COLORREF colour = RGB(200, 0, 0))
    {
        std::string path = pictures + "\\" + name;
        EXPECT_TRUE(PictureWrite(path, width, height, colour)) << path;
        return path;
    }

    // A record as the dialog leaves it after OK.
    EdImportRecord* Record(const std::string& path, EdImportChoice choice, const char* name = "Brick",
                           const char* info = "Red bricks")
    {
        // The caller owns the record and gives it back with EdImportRecordDel.
        EdImportRecord* r = EdImportRecordNew();
        EXPECT_NE(r, nullptr);
        // The build call takes the old string and returns the one to use from now on, so its
        // result must be stored back in the same field.
        r->path = UStrBuildCpy(r->path, '1', path.c_str());
        r->name = UStrBuildCpy(r->name, '1', name);
        r->info = UStrBuildCpy(r->info, '1', info);
        r->choice = choice;
        // A background has no texture settings. For a picture the stretch flag is added by hand,
        // because it is the dialog that sets it when Picture is chosen, and no dialog runs here.
        if (choice != EDIMPORT_BACKGROUND) {
            EXPECT_EQ(EdImportSettingsInit(nullptr, r), RC_OK);
            if (choice == EDIMPORT_PICTURE)
                r->settings->flags |= TEXFLAG_STRETCH;
        }
        return r;
    }

    // Imports without the dialog, straight through EdImportDispatch. The record is deleted whether
    // the import succeeds or not, so a test that needs its settings builds it with Record instead.
    ResultCode Import(RFile* catalog, const std::string& path, EdImportChoice choice, const char* name = "Brick",
                      const char* info = "Red bricks")
    {
        EdImportRecord* r = Record(path, choice, name, info);
        ResultCode rc = EdImportDispatch(nullptr, catalog, r);
        EdImportRecordDel(r);
        return rc;
    }

    // The template stored in the program's resources, which a newly written catalog must equal
    // byte for byte. The block is the caller's to free, so the bytes are copied out first; they
    // may contain zeros, hence the explicit size.
    std::string TemplateBytes()
    {
        void* block = nullptr;
        int32_t size = 0;
        EXPECT_EQ(EdResourceLoad(&block, &size, MAKEINTRESOURCEA(133), RT_RCDATA), RC_OK);
        std::string bytes(static_cast<const char*>(block), static_cast<size_t>(size));
        free(block);
        return bytes;
    }

    // The instance of the definition in the catalog's scene with that word.
    RPartInst* InstIn(RFile* catalog, uint32_t sceneWord, const RPartDef* def)
    {
        // A scene is named by three words. The first is taken from the catalog, since it is
        // stamped anew when the catalog is written: for the materials that gives {1, 47604060,
        // 0x03010000}. A null result means either that the scene was not found or that it does not
        // hold the definition, and some tests rely on the second.
        const SummaryID scene = {{catalog->prop.summary->id.w[0], sceneWord, 0x03010000}};
        RPartInst* s = ESPartSceneInstFromRPartDocInst(catalog, &scene);
        return s ? EPartInstFind(catalog, s, nullptr, &def->summary->id, def->kind) : nullptr;
    }

    // A new project from "Normal" (its view index) and the Imported Images catalog, as the
    // program has them at the first import.
    void ProjectAndCatalog(int32_t* view, RFile** catalog)
    {
        // The results go out through pointers because the ASSERT macros need a function returning
        // void. They leave just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        scratch.MakeFolder("Program\\Template");
        for (const char* name : {"resource.kvm", "Template\\Normal.kvt"})
            ASSERT_TRUE(CopyFileA((BinDir() + name).c_str(), PathOf(name).c_str(), FALSE)) << name;
        ASSERT_EQ(Open(PathOf("resource.kvm")), RC_OK);
        *view = NewProject();
        ASSERT_GE(*view, 0);
        *catalog = EdImageCatalogGet(nullptr, 1);
        ASSERT_NE(*catalog, nullptr);
    }

    IniSections ini{{"Images"}};
    std::string pictures, catalogPath;
};

// The middle words of the identifiers of three scenes in the template, for InstIn: where
// materials, pictures and backgrounds are expected to land.
constexpr uint32_t kMaterials = 47604060, kPictures = 47607660, kBackgrounds = 47517660;

TEST_F(ImageImport, TheFirstImportWritesTheTemplateListsTheCatalogAndAddsAMaterial)
{
    const std::string brick = Picture("Brick.bmp");
    // Makes sure that the folder is missing too, so the call below has to make both the folder and
    // the file.
    ASSERT_FALSE(FileExist(PathOf("Catalog").c_str(), nullptr));
    RFile* catalog = EdImageCatalogGet(nullptr, 1);
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, kCreated);
    EXPECT_EQ(gBoxes[0].caption, kCaption);
    EXPECT_EQ(gBoxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    const std::string templ = TemplateBytes();
    EXPECT_EQ(templ.size(), 1207u);
    EXPECT_EQ(FileBytes(catalogPath), templ);
    EXPECT_EQ(IniGet("Images", "ImageFile1"), "Imported_Images.kvc");
    EXPECT_EQ(IniGet("Images", "NumberOfImageFiles"), "1");
    // Taken over by the user (1): the file, its own entry, its scenes and documents.
    EXPECT_EQ(catalog->prop.summary->id.w[0], 1u);
    EXPECT_EQ(static_cast<RFileTabItem*>(LHTableItemGet(catalog->fileTable, 0))->id.w[0], 1u);
    // Counted because the loop would also pass with empty lists. The template's scenes and
    // documents together must come to five.
    size_t stamped = 0;
    for (PartKind kind : {PART_SCENE, PART_DOCUMENT})
        for (RPartDef* d : DefsOf(catalog, kind)) {
            EXPECT_EQ(d->summary->id.w[0], 1u);
            ++stamped;
        }
    EXPECT_EQ(stamped, 5u);
    // Fetched again: by its identifier now, with no message.
    EXPECT_EQ(EdImageCatalogGet(nullptr, 0), catalog);
    EXPECT_EQ(gBoxes.size(), 1u);

    EdImportRecord* r = Record(brick, EDIMPORT_MATERIAL);
    // Changed by the test, so that comparing the whole settings block further down also shows that
    // an edited value reaches the material.
    r->settings->tileWidth = 2.5f;
    // A copy, since the record and the settings it points to are gone by the time of the
    // comparison.
    const EPropTexture settings = *r->settings;
    ASSERT_EQ(EdImportDispatch(nullptr, catalog, r), RC_OK);
    EdImportRecordDel(r);
    auto pictureDefs = DefsOf(catalog, PART_PICTURE);
    auto materialDefs = DefsOf(catalog, PART_MATERIAL);
    // One import makes two definitions: the picture, which holds the bytes of the file, and the
    // material, which holds the texture settings. Both carry the name and info of the record.
    ASSERT_EQ(pictureDefs.size(), 1u);
    ASSERT_EQ(materialDefs.size(), 1u);
    RPartDef* picture = pictureDefs[0];
    RPartDef* material = materialDefs[0];
    for (RPartDef* d : {picture, material}) {
        EXPECT_EQ(NameOf(catalog, d), "Brick");
        EXPECT_EQ(InfoOf(catalog, d), "Red bricks");
    }
    const auto* render = static_cast<RPictureRender*>(picture->render);
    EXPECT_EQ(render->format, RIMAGE_BMP);
    EXPECT_EQ(TextOf(render->name), "Brick.bmp");
    // Built with the stored size, because picture bytes contain zeros that would end a plain text
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(render->bytes), static_cast<size_t>(render->size)),
              FileBytes(brick))
        << "the catalog keeps the picture's bytes";
    uint32_t word144 = 0;
    memcpy(&word144, RecordOf(material) + 144, 4);
    // The word is 1 for an import as material; the picture test below finds 0 in the same place.
    EXPECT_EQ(word144, 1u);
    EXPECT_EQ(memcmp(RecordOf(material) + 52, &settings, sizeof settings), 0);
    RPartInst* inst = InstIn(catalog, kMaterials, material);
    ASSERT_NE(inst, nullptr);
    // Its item in the world window, under the scene's "Materials" category.
    WorldTreeNode* tree = TreeOf(IndexOf(catalog));
    ASSERT_NE(tree, nullptr);
    char typed[32];
    WorldTreeNode* scene = TreeFindWithName(tree, UStrMake(typed, sizeof typed, '1', "Materials"));
    ASSERT_NE(scene, nullptr);
    // The scene and its category bear the same name, so the category is sought among the scene's
    // children; a search from the root could give the scene again. The buffer can be reused
    // because the first search is finished.
    WorldTreeNode* category = TreeFindChildWithName(scene, UStrMake(typed, sizeof typed, '1', "Materials"));
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->kind, WNODE_CATEGORY);
    WorldTreeNode* item = TreeChildFirstGet(category);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, std::string("1Brick"));
    EXPECT_TRUE(item->flags & WNODE_HAS_PREVIEW);

    // Saved, closed and opened again: both definitions and the picture's bytes.
    ASSERT_EQ(EFileSave(catalog, nullptr, nullptr, catalog->prop.kind), RC_OK);
    // Closing the file ends the life of the catalog and of the pointers taken from it. The
    // catalog, the definitions and the render record are therefore all fetched again below.
    Close(catalog);
    ASSERT_EQ(Open(catalogPath), RC_OK);
    catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->prop.summary->id.w[0], 1u);
    pictureDefs = DefsOf(catalog, PART_PICTURE);
    ASSERT_EQ(pictureDefs.size(), 1u);
    ASSERT_EQ(DefsOf(catalog, PART_MATERIAL).size(), 1u);
    EXPECT_EQ(NameOf(catalog, pictureDefs[0]), "Brick");
    render = static_cast<RPictureRender*>(pictureDefs[0]->render);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(render->bytes), static_cast<size_t>(render->size)),
              FileBytes(brick));
}

TEST_F(ImageImport, AJpegAsPictureIsStretchedAndGoesToThePicturesScene)
{
    RFile* catalog = EdImageCatalogGet(nullptr, 1);
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(Import(catalog, Picture("Sky.jpg"), EDIMPORT_PICTURE, "Sky"), RC_OK);
    auto pictures = DefsOf(catalog, PART_PICTURE);
    auto materials = DefsOf(catalog, PART_MATERIAL);
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(static_cast<RPictureRender*>(pictures[0]->render)->format, RIMAGE_JPEG);
    EPropTexture texture;
    memcpy(&texture, RecordOf(materials[0]) + 52, sizeof texture);
    // The two flags have different sources: stretch was added by Record for a picture, while
    // keep-aspect comes from EdImportSettingsInit.
    EXPECT_TRUE(texture.flags & TEXFLAG_STRETCH);
    EXPECT_TRUE(texture.flags & TEXFLAG_KEEP_ASPECT);
    uint32_t word144 = 0;
    memcpy(&word144, RecordOf(materials[0]) + 144, 4);
    EXPECT_EQ(word144, 0u);
    // Both lookups are needed: the material of a picture import must be in the pictures scene and
    // must not show up among the materials as well.
    EXPECT_NE(InstIn(catalog, kPictures, materials[0]), nullptr);
    EXPECT_EQ(InstIn(catalog, kMaterials, materials[0]), nullptr);
}

// Which settings lists get the new catalog, and that only a catalog written now is listed.
TEST_F(ImageImport, OnlyANewlyWrittenCatalogIsListedAndOnlyUnderItsExactName)
{
    struct Case {
        const char* listed;     // ImageFile1 before, or null for an empty list
        bool onDisk;            // the catalog lies in "Catalog" already
        const char* count;      // NumberOfImageFiles after
        const char* second;     // ImageFile2 after
    } cases[] = {
        {nullptr, false, "1", "<none>"},
        {"Imported_Images.kvc", false, "1", "<none>"},
        {"imported_images.KVC", false, "2", "Imported_Images.kvc"},
        {"Other.kvc", true, "1", "<none>"},
    };
    // The exact name is already listed, so the second case adds nothing. In the third the listed
    // name differs in letter case alone, and the catalog is added as a second entry, giving a
    // count of 2. In the last the file lay on disk and is just opened, so the list stays as it was
    // even though it names another catalog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed ? c.listed : "(empty)");
        // A null key removes the whole section, so entries of the case before cannot count in this
        // one.
        WritePrivateProfileStringA("Images", nullptr, nullptr, "Domvra3D.ini");
        if (c.listed) {
            IniSet("Images", "NumberOfImageFiles", "1");
            IniSet("Images", "ImageFile1", c.listed);
        }
        if (c.onDisk) {
            scratch.MakeFolder("Program\\Catalog");
            BytesWrite(catalogPath, TemplateBytes());
        }
        gBoxes.clear();
        RFile* catalog = EdImageCatalogGet(nullptr, 1);
        ASSERT_NE(catalog, nullptr);
        // The message belongs to writing a new catalog; opening one that is already on disk is
        // silent.
        EXPECT_EQ(gBoxes.size(), c.onDisk ? 0u : 1u);
        EXPECT_EQ(IniGet("Images", "NumberOfImageFiles"), c.count);
        EXPECT_EQ(IniGet("Images", "ImageFile2"), c.second);
        // Closed and deleted so that the next case starts without the catalog. One left open would
        // be found in memory, and nothing would be written or listed.
        Close(catalog);
        ASSERT_TRUE(DeleteFileA(catalogPath.c_str()));
    }
}

TEST_F(ImageImport, AnUnreadableCatalogIsLeftAsItIsAndAFailedWriteLeavesNone)
{
    scratch.MakeFolder("Program\\Catalog");
    BytesWrite(catalogPath, "not a catalog at all");
    EXPECT_EQ(EdImageCatalogGet(nullptr, 1), nullptr);
    EXPECT_EQ(FileBytes(catalogPath), "not a catalog at all");
    // The attempt above may have left messages of its own; the count below is for the menu command
    // alone.
    gBoxes.clear();
    // The command gives RC_OK although no catalog could be had: the user learns of the failure
    // from the message box, not from the code.
    EXPECT_EQ(EdImportImage(nullptr, 0), RC_OK);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "File not found.");
    EXPECT_EQ(gBoxes[0].caption, kCaption);
    EXPECT_EQ(gBoxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(FileBytes(catalogPath), "not a catalog at all");
    EXPECT_EQ(IniGet("Images", "NumberOfImageFiles"), "<none>");

    ASSERT_TRUE(DeleteFileA(catalogPath.c_str()));
    gCopyBreaks = true;
    EXPECT_EQ(EdImageCatalogGet(nullptr, 1), nullptr);
    // Switched off before the checks, so that the failing writes are limited to the one call.
    gCopyBreaks = false;
    EXPECT_FALSE(FileExist(catalogPath.c_str(), nullptr));
    // The folder stays, but it must be empty: neither half a catalog nor a temporary file may
    // remain in it.
    EXPECT_EQ(scratch.Listing("Program\\Catalog"), "");
    EXPECT_EQ(IniGet("Images", "NumberOfImageFiles"), "<none>");
}

// Pictures the import refuses: each gives its code and leaves the catalog as it was.
TEST_F(ImageImport, ARefusedPictureLeavesTheCatalogUnchanged)
{
    RFile* catalog = EdImageCatalogGet(nullptr, 1);
    ASSERT_NE(catalog, nullptr);
    // Saved first, so the bytes on disk are those of the catalog in memory, and any later
    // difference comes from a refused import.
    ASSERT_EQ(EFileSave(catalog, nullptr, nullptr, catalog->prop.kind), RC_OK);
    const std::string saved = FileBytes(catalogPath);
    // A BMP header whose size claims 100000 x 100000 pixels.
    std::string huge = FileBytes(Picture("small.bmp"));
    const int32_t side = 100000;
    // A BMP file holds its width at byte 18 and its height at byte 22, four bytes each. The pixels
    // of the small 16 x 8 picture stay as they are, so the header claims far more than the file
    // contains.
    memcpy(&huge[18], &side, 4);
    memcpy(&huge[22], &side, 4);
    std::string jpeg = FileBytes(Picture("whole.jpg", 64, 64));
    struct Case {
        const char* name;
        std::string bytes;
        EdImportChoice choice;
    } cases[] = {
        {"animated.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", EDIMPORT_MATERIAL},
        {"animated2.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", EDIMPORT_PICTURE},
        {"empty.bmp", "", EDIMPORT_MATERIAL},
        {"huge.bmp", huge, EDIMPORT_MATERIAL},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 3), EDIMPORT_PICTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pictures + "\\" + c.name;
        BytesWrite(path, c.bytes);
        // Counts every entry in the table, whatever its state. An import that added definitions
        // and then merely marked them deleted would pass the DefsOf checks but not this one.
        const int32_t before = LHTableNumItems(catalog->decls);
        HGLOBAL dib = nullptr;
        UStr typed = Str(path.c_str());
        // The same file is run through the decoder alone, and its code becomes the expected one,
        // so no particular number is fixed here.
        const ResultCode decoded = EDIBLoadFromFile(&dib, typed);
        UStrDel(typed);
        EDIBDestroy(dib);
        const ResultCode rc = Import(catalog, path, c.choice);
        // Also guards the comparison below: if the decoder accepted the file, decoded would be
        // RC_OK and an import that wrongly succeeded would match it.
        EXPECT_NE(rc, RC_OK);
        // Files the decoder reads are refused with its code; the rest with 1.
        EXPECT_EQ(rc, strstr(c.name, ".gif") || c.bytes.empty() ? RC_FAIL : decoded);
        EXPECT_EQ(LHTableNumItems(catalog->decls), before);
        EXPECT_TRUE(DefsOf(catalog, PART_PICTURE).empty());
        EXPECT_TRUE(DefsOf(catalog, PART_MATERIAL).empty());
        EXPECT_EQ(FileBytes(catalogPath), saved);
    }
}

// Once the new material is built in the open files, a failure to list it in the world window
// keeps the definitions (nothing built may point at a freed one) and saves the catalog.
TEST_F(ImageImport, AFailureAfterTheBuildKeepsTheMaterialAndSavesTheCatalog)
{
    RFile* catalog = EdImageCatalogGet(nullptr, 1);
    ASSERT_NE(catalog, nullptr);
    // Without its tree the catalog has no place for the new item, so the import fails at the step
    // that lists it, after the definitions have been made.
    ASSERT_EQ(ESWorldTreeDestroy(IndexOf(catalog)), RC_OK);
    ASSERT_EQ(Import(catalog, Picture("Brick.bmp"), EDIMPORT_MATERIAL), RC_FAIL);
    auto materials = DefsOf(catalog, PART_MATERIAL);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(DefsOf(catalog, PART_PICTURE).size(), 1u);
    EXPECT_NE(InstIn(catalog, kMaterials, materials[0]), nullptr);
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN) << "saved";
    // Together with the clean mark this shows a real save: the catalog on disk is no longer the
    // bare template.
    EXPECT_NE(FileBytes(catalogPath), TemplateBytes());
}

// The Import Image dialog, driven as a user drives it.
class ImportDialog : public ImageImport {
protected:
    // The dialog (its blank-check boxes bear its caption too).
    static HWND Dialog()
    {
        for (HWND w : DialogScript::Dialogs())
            if (DialogScript::Text(w) == "Import Image" && GetDlgItem(w, IDC_IMPORT_PATH))
                return w;
        return nullptr;
    }

    // Runs the command with the steps given, after which the dialog must be gone.
    ResultCode Run(std::vector<DialogScript::Step> steps)
    {
        // The script is started before the command because the command runs a modal dialog and
        // comes back when that has closed. The steps do their work while it waits. Steps still
        // open at the end fail the test with the number done.
        DialogScript script;
        for (auto& s : steps)
            script.Then(std::move(s));
        script.Start(15000);
        ResultCode rc = EdImportImage(nullptr, 0);
        script.Stop();
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        return rc;
    }

    static DialogScript::Step Do(std::function<void(HWND)> action)
    {
        // Wraps an action as a step: false says that the dialog is not there yet, true that the
        // action has run. The action is captured by value, since the parameter is gone when the
        // step runs. What the action itself holds by reference must outlive the script.
        return [action] {
            HWND d = Dialog();
            if (!d)
                return false;
            action(d);
            return true;
        };
    }

    // Setting the text of a single-line edit field notifies the dialog as typing does, so a path
    // entered this way is also taken up by the preview and the tile height.
    static void Type(HWND d, int id, const std::string& text) { SetDlgItemTextA(d, id, text.c_str()); }
    static void Choose(HWND d, int id)
    {
        // CheckDlgButton changes the look of a button but sends no notification. The three are
        // therefore set by hand, and the click is then sent to make the dialog follow the choice.
        for (int other : {IDC_IMPORT_MATERIAL, IDC_IMPORT_PICTURE, IDC_IMPORT_BACKGROUND})
            CheckDlgButton(d, other, other == id ? BST_CHECKED : BST_UNCHECKED);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    static void Press(HWND d, int id)
    {
        // Sent, so it returns once the dialog has dealt with the command. For a command that opens
        // a modal window that is after the window has closed, which is why the tests use
        // DialogScript::Click for Browse and Settings.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
};

TEST_F(ImportDialog, StartsOnMaterialWithItsLimitsAndFollowsTheChoice)
{
    struct Shown {
        std::string settings, note;
        bool enabled;
    };
    std::vector<Shown> seen;
    std::vector<LRESULT> limits;
    bool preview = false, material = false;
    auto look = [&seen](HWND d) {
        seen.push_back({DialogScript::ItemText(d, IDC_IMPORT_SETTINGS), DialogScript::ItemText(d, IDC_IMPORT_NOTE),
                        IsWindowEnabled(GetDlgItem(d, IDC_IMPORT_SETTINGS)) != 0});
    };
    // Everything happens in one step, since each sent command is finished when the next line runs.
    // The dialog is looked at four times; the last look, back on Material, shows that the settings
    // button disabled by Background is enabled again.
    ResultCode rc = Run({Do([&](HWND d) {
                             preview = IsDlgButtonChecked(d, IDC_IMPORT_SHOW) == BST_CHECKED;
                             material = IsDlgButtonChecked(d, IDC_IMPORT_MATERIAL) == BST_CHECKED;
                             for (int id : {IDC_IMPORT_PATH, IDC_IMPORT_NAME, IDC_IMPORT_INFO})
                                 limits.push_back(SendDlgItemMessageA(d, id, EM_GETLIMITTEXT, 0, 0));
                             look(d);
                             Choose(d, IDC_IMPORT_PICTURE);
                             look(d);
                             Choose(d, IDC_IMPORT_BACKGROUND);
                             look(d);
                             Choose(d, IDC_IMPORT_MATERIAL);
                             look(d);
                             Press(d, IDC_IMPORT_HELP);
                             Press(d, IDCANCEL);
                         })});
    EXPECT_EQ(rc, RC_CANCELLED);
    EXPECT_TRUE(preview);
    EXPECT_TRUE(material);
    EXPECT_EQ(limits, (std::vector<LRESULT>{260, 128, 32000}));
    ASSERT_EQ(seen.size(), 4u);
    const Shown expected[] = {
        {"Material Settings...", "This material is stored in the Imported Image catalog.", true},
        {"Picture Settings...", "This picture is stored in the Imported Image catalog.", true},
        {"Image Settings...", "This background is available in the Scene Editor.", false},
        {"Material Settings...", "This material is stored in the Imported Image catalog.", true},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].settings, expected[i].settings);
        EXPECT_EQ(seen[i].note, expected[i].note);
        EXPECT_EQ(seen[i].enabled, expected[i].enabled);
    }
    // The recorded calls are shared by the whole test program. Exactly one is expected, so calls
    // left untaken by an earlier test would show up here.
    auto help = HelpCallsTake();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].first, "1Domvra3D.hlp#1");
    EXPECT_EQ(help[0].second, 21100u);
    // Cancelled: nothing added, nothing saved beyond the new template.
    RFile* catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(DefsOf(catalog, PART_MATERIAL).empty());
    EXPECT_EQ(FileBytes(catalogPath), TemplateBytes());
}

// The settings: keep-aspect and no stretch at start, stretch set by the first Picture only,
// the tile height from each picture's aspect, the Texture Editor titled by the choice and its
// edits kept on its OK only;
// and the preview box showing the picture with its aspect while Preview is checked.
TEST_F(ImportDialog, SettingsFollowTheChoiceThePictureAndTheTextureEditor)
{
    // Four times as wide as high, so that both the tile height and the empty parts of a square
    // preview can be told apart from a picture that was simply stretched.
    const std::string wide = Picture("Wide.bmp", 40, 10, RGB(0, 0, 255));
    // The test makes the record and runs the dialog on it directly, not through EdImportImage.
    // That lets the steps read and change the settings while the dialog is open, and lets the test
    // read them after it has closed.
    EdImportRecord* record = EdImportRecordNew();
    ASSERT_NE(record, nullptr);
    std::vector<uint32_t> stretch;
    float width = 0, height = 0;
    COLORREF centre = 0, above = 0, unchecked = 0;
    // The mask keeps stretch (0x01) and keep-aspect (0x04). 0xFF stands for settings not made yet
    // and cannot be mistaken for a masked value.
    auto flagsNow = [&] { stretch.push_back(record->settings ? record->settings->flags & 0x05 : 0xFF); };
    // What the dialog draws into a 100 x 100 box, at a point.
    auto drawnAt = [](HWND d, int x, int y) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // The bitmap is made for the screen because a new memory context starts with a one-pixel
        // monochrome bitmap, in which the colours to be checked would be lost.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // A hand-made drawing request, as Windows would send for an owner-drawn button, so the
        // result does not depend on what is visible on the screen.
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = IDC_IMPORT_PREVIEW;
        item.hwndItem = GetDlgItem(d, IDC_IMPORT_PREVIEW);
        item.hDC = dc;
        item.rcItem = {0, 0, 100, 100};
        SendMessageA(d, WM_DRAWITEM, IDC_IMPORT_PREVIEW, reinterpret_cast<LPARAM>(&item));
        COLORREF c = GetPixel(dc, x, y);
        // The old bitmap goes back in first, because a bitmap must not be deleted while it is
        // selected into a context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return c;
    };
    std::vector<std::string> titles, names;
    auto editor = [&](bool ok) -> DialogScript::Step {
        return [ok, &titles, &names] {
            HWND t = TextureSettingsFind();
            if (!t)
                return false;
            titles.push_back(DialogScript::Text(t));
            names.push_back(DialogScript::ItemText(t, 1026));
            // The same edit is made whether the editor ends with OK or Cancel: field 1028, the
            // tile width, is set to 3. Just the closing button decides whether it reaches the
            // record.
            SetDlgItemTextA(t, 1028, "3");
            SendMessageA(t, EDM_VALIDATE, 1028, 0);
            DialogScript::Click(t, ok ? IDOK : IDCANCEL);
            return true;
        };
    };
    DialogScript script;
    script.Then(Do([&](HWND d) {
        flagsNow();
        Choose(d, IDC_IMPORT_PICTURE);
        flagsNow();
        record->settings->flags &= ~TEXFLAG_STRETCH;   // as the Texture Editor would
        Choose(d, IDC_IMPORT_MATERIAL);
        Choose(d, IDC_IMPORT_PICTURE);
        // The flags so far read 0x04 at the start, 0x05 after the first Picture, and 0x04 here:
        // once the user has cleared stretch, choosing Picture again must not bring it back.
        flagsNow();
        Choose(d, IDC_IMPORT_MATERIAL);
        // Set before the path, because the new path works out the height from it: 2.0 x 10 / 40 =
        // 0.5.
        record->settings->tileWidth = 2.0f;
        Type(d, IDC_IMPORT_PATH, wide);
        width = record->settings->tileWidth;
        height = record->settings->tileHeight;
        centre = drawnAt(d, 50, 50);
        // Fitted into 100 x 100, the 40 x 10 picture is 100 wide and 25 high. In the middle of the
        // box it covers about 37 to 62 from the top, so row 50 is blue and row 20 lies outside.
        above = drawnAt(d, 50, 20);
        CheckDlgButton(d, IDC_IMPORT_SHOW, BST_UNCHECKED);
        Type(d, IDC_IMPORT_PATH, wide);
        // Checked again without a notification, so the dialog gets no occasion to load the picture
        // now. What is drawn next is what it kept from the path entered while Preview was off.
        CheckDlgButton(d, IDC_IMPORT_SHOW, BST_CHECKED);
        unchecked = drawnAt(d, 50, 50);
        Type(d, IDC_IMPORT_NAME, "Brick");
        DialogScript::Click(d, IDC_IMPORT_SETTINGS);
    }));
    script.Then(editor(false));
    script.Then(Do([&](HWND d) {
        // Overwrites the width read earlier. The editor was given 3 and cancelled, so the record
        // must still hold 2.
        width = record->settings->tileWidth;
        Choose(d, IDC_IMPORT_PICTURE);
        DialogScript::Click(d, IDC_IMPORT_SETTINGS);
    }));
    script.Then(editor(true));
    script.Then(Do([&](HWND d) { DialogScript::Click(d, IDCANCEL); }));
    script.Start(15000);
    EXPECT_EQ(EdEditorRun(nullptr, IDD_IMPORT_IMAGE, EdImportDlgProc, reinterpret_cast<LPARAM>(record)), RC_CANCELLED);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.StepsDone();
    EXPECT_EQ(stretch, (std::vector<uint32_t>{0x04, 0x05, 0x04}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Material Settings", "Picture Settings"})) << "titled by the choice";
    EXPECT_EQ(names, (std::vector<std::string>{"Brick", "Brick"})) << "the Name field in the name box";
    EXPECT_FLOAT_EQ(width, 2.0f) << "the Texture Editor's Cancel keeps the settings";
    EXPECT_FLOAT_EQ(height, 0.5f);
    EXPECT_FLOAT_EQ(record->settings->tileWidth, 3.0f) << "its OK keeps the edit";
    EXPECT_EQ(centre, RGB(0, 0, 255));
    EXPECT_NE(above, RGB(0, 0, 255)) << "a 4:1 picture leaves the top of a square box empty";
    EXPECT_NE(unchecked, RGB(0, 0, 255)) << "picked while Preview was off: no picture kept";
    EdImportRecordDel(record);
}

TEST_F(ImportDialog, OkRefusesABlankOrMissingFileAndFillsAnEmptyName)
{
    const std::string brick = Picture("Brick.bmp");
    std::vector<std::string> complaints;
    bool focused = false;
    DWORD selection = 0;
    // A blank path is stopped by a real message box, which the second step has to find and close.
    // A missing file is reported through gEdImportMessageBox, where BoxRecord answers at once, so
    // the third step can go straight on.
    ResultCode rc = Run({Do([&](HWND d) {
                             DialogScript::Click(d, IDOK);   // blank path: the library's blank check complains
                         }),
                         [&] {
                             std::string text;
                             if (!DialogScript::OwnedBoxClose(Dialog(), &text))
                                 return false;
                             complaints.push_back(text);
                             return true;
                         },
                         [&] {
                             HWND d = Dialog();
                             // Waits until the complaint has really closed; the dialog cannot be
                             // worked on while it still owns an open box.
                             if (!d || DialogScript::FindOwned(d))
                                 return false;
                             Type(d, IDC_IMPORT_PATH, pictures + "\\missing.bmp");
                             Press(d, IDOK);
                             // GetFocus answers for the calling thread, so this works because the
                             // step runs on the thread of the dialog. It is read before the next
                             // text goes in, which would change the selection.
                             focused = GetFocus() == GetDlgItem(d, IDC_IMPORT_PATH);
                             selection = static_cast<DWORD>(SendDlgItemMessageA(d, IDC_IMPORT_PATH, EM_GETSEL, 0, 0));
                             Type(d, IDC_IMPORT_PATH, brick);
                             Type(d, IDC_IMPORT_INFO, "From the yard");
                             Press(d, IDOK);
                             return true;
                         }});
    EXPECT_EQ(rc, RC_OK);
    EXPECT_EQ(complaints, std::vector<std::string>{"Please enter a name"});
    // The first message is the one about the newly created catalog, so the missing file is at
    // index 1.
    ASSERT_GE(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[1].text, "File not found.");
    EXPECT_EQ(gBoxes[1].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(focused);
    const std::string missing = pictures + "\\missing.bmp";
    // EM_GETSEL gives the start in the low word and the end in the high word. From 0 to the length
    // of the path means that the whole wrong path is selected, ready to be typed over.
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), missing.size());
    RFile* catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    auto materials = DefsOf(catalog, PART_MATERIAL);
    ASSERT_EQ(materials.size(), 1u);
    // The name was left empty, so it comes from the file: "Brick.bmp" gives "Brick".
    EXPECT_EQ(NameOf(catalog, materials[0]), "Brick");
    EXPECT_EQ(InfoOf(catalog, materials[0]), "From the yard");
    EXPECT_NE(FileBytes(catalogPath), TemplateBytes()) << "saved";
}

// Browse opens the system's open dialog on the field's path; the chosen file fills the field
// and its picture the preview, and a cancelled choice leaves the field as it was.
TEST_F(ImportDialog, BrowseFillsTheFieldWithTheChosenPicture)
{
    const std::string brick = Picture("Brick.bmp", 16, 16, RGB(0, 160, 0));
    auto openDialog = [] {
        // The system's open dialog is known by its file name control, which is a combo box (cmb13)
        // in one style of the dialog and an edit field (edt1) in another.
        for (HWND w : DialogScript::Dialogs())
            if (GetDlgItem(w, cmb13) || GetDlgItem(w, edt1))
                return w;
        // The cast gives both returns the type HWND; a lambda without a stated return type cannot
        // mix it with a plain nullptr.
        return static_cast<HWND>(nullptr);
    };
    auto pick = [&](bool ok) -> DialogScript::Step {
        return [=] {
            HWND o = openDialog();
            if (!o)
                return false;
            HWND name = GetDlgItem(o, cmb13) ? GetDlgItem(o, cmb13) : GetDlgItem(o, edt1);
            // The cancelled choice types another name, so a dialog that took over the text in
            // spite of Cancel would be noticed.
            SetWindowTextA(name, ok ? brick.c_str() : "other.bmp");
            DialogScript::Click(o, ok ? IDOK : IDCANCEL);
            return true;
        };
    };
    std::string afterPick, afterCancel;
    DialogScript script;
    script.Then(Do([&](HWND d) { DialogScript::Click(d, IDC_IMPORT_BROWSE); }));
    script.Then(pick(true));
    script.Then([&] {
        HWND d = Dialog();
        // Waits until the open dialog has gone, because the field is filled after it returns. The
        // second Browse then starts from that path.
        if (!d || openDialog())
            return false;
        afterPick = DialogScript::ItemText(d, IDC_IMPORT_PATH);
        DialogScript::Click(d, IDC_IMPORT_BROWSE);
        return true;
    });
    script.Then(pick(false));
    script.Then([&] {
        HWND d = Dialog();
        if (!d || openDialog())
            return false;
        afterCancel = DialogScript::ItemText(d, IDC_IMPORT_PATH);
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    EdImportRecord* record = EdImportRecordNew();
    ASSERT_NE(record, nullptr);
    script.Start(15000);
    EXPECT_EQ(EdEditorRun(nullptr, IDD_IMPORT_IMAGE, EdImportDlgProc, reinterpret_cast<LPARAM>(record)), RC_CANCELLED);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.StepsDone();
    // Compared without regard to letter case, as the system may hand back a path in a different
    // case than it was typed.
    EXPECT_STRCASEEQ(afterPick.c_str(), brick.c_str());
    EXPECT_STRCASEEQ(afterCancel.c_str(), brick.c_str());
    // The path is written to the record while the dialog is open, so it is there even though the
    // dialog ended with Cancel.
    EXPECT_STRCASEEQ(TextOf(record->path).c_str(), brick.c_str());
    EdImportRecordDel(record);
}

// A background is copied into "Images" under its first name part and last extension; an
// existing copy is replaced only when the user says so, never when it is read-only.
TEST_F(ImportDialog, ABackgroundIsCopiedIntoImagesAndNamesTheCopy)
{
    // The name has two dots on purpose: the first part "a" and the last extension ".jpg" make
    // "a.jpg", and the "b" is dropped.
    const std::string source = Picture("a.b.jpg", 16, 16);
    auto importAs = [&](const std::string& path, const char* name, const char* info) {
        return Run({Do([&](HWND d) {
            Type(d, IDC_IMPORT_PATH, path);
            Type(d, IDC_IMPORT_NAME, name);
            Type(d, IDC_IMPORT_INFO, info);
            Choose(d, IDC_IMPORT_BACKGROUND);
            Press(d, IDOK);
            // A dialog that is still there after OK has refused the import, and it is cancelled so
            // that the run can end. RC_CANCELLED from importAs therefore means refused, and RC_OK
            // means imported.
            if (Dialog())
                Press(d, IDCANCEL);
        })});
    };
    ASSERT_EQ(importAs(source, "Dawn", "Early"), RC_OK);
    const std::string copy = PathOf("Images\\a.jpg");
    EXPECT_EQ(FileBytes(copy), FileBytes(source));
    RFile* catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    auto backgrounds = DefsOf(catalog, PART_BACKGROUND);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(TextOf(static_cast<RBackgroundRender*>(backgrounds[0]->render)->name), "a.jpg");
    EXPECT_EQ(NameOf(catalog, backgrounds[0]), "Dawn");
    RPartInst* inst = InstIn(catalog, kBackgrounds, backgrounds[0]);
    ASSERT_NE(inst, nullptr);
    // Unlike a material, an imported background gets no item in the world window.
    EXPECT_EQ(TreeFindWithName(TreeOf(IndexOf(catalog)), const_cast<char*>("1Dawn")), nullptr) << "no tree item";

    // The copy exists: No keeps the dialog open and the copy as it was.
    BytesWrite(copy, "older picture");
    gBoxes.clear();
    gBoxAnswer = IDNO;
    ASSERT_EQ(importAs(source, "Dusk", ""), RC_CANCELLED);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, copy + "\nalready exists.  Do you want to replace the existing file?");
    EXPECT_EQ(gBoxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(FileBytes(copy), "older picture");
    // Read-only: refused after the question.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY);
    gBoxes.clear();
    gBoxAnswer = IDYES;
    ASSERT_EQ(importAs(source, "Dusk", ""), RC_CANCELLED);
    // Two messages: the question, answered with Yes, and then the failure. The read-only file is
    // noticed when the copy is tried, not before asking.
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[1].text, "Unable to copy file.");
    EXPECT_EQ(FileBytes(copy), "older picture");
    // Made writable again, or the replacement below and the deletion near the end would fail.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Yes replaces it; the same picture again changes only the name and info.
    gBoxes.clear();
    // gBoxAnswer is still IDYES from the step before, so the question is answered with Yes here as
    // well.
    ASSERT_EQ(importAs(source, "Dusk", "Late"), RC_OK);
    EXPECT_EQ(FileBytes(copy), FileBytes(source));
    backgrounds = DefsOf(catalog, PART_BACKGROUND);
    // The same picture name leads to the existing definition, so the count stays at one and "Dusk"
    // replaces "Dawn" on its instance.
    ASSERT_EQ(backgrounds.size(), 1u);
    inst = InstIn(catalog, kBackgrounds, backgrounds[0]);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(TextOf(ESummaryNameGet(catalog, inst)), "Dusk");
    // The copy itself, picked from "Images": no question, no copy.
    gBoxes.clear();
    // Source and target are the same file here, so there is nothing to copy and no reason to ask.
    ASSERT_EQ(importAs(copy, "Noon", ""), RC_OK);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(DefsOf(catalog, PART_BACKGROUND).size(), 1u);

    // Once the picture has gone from "Images" the check drops the background and saves.
    ASSERT_TRUE(DeleteFileA(copy.c_str()));
    const std::string before = FileBytes(catalogPath);
    EXPECT_EQ(EdImageCatalogsCheck(0), RC_OK);
    // The background counts as dropped when no live definition is left or when its instance is no
    // longer live.
    EXPECT_TRUE(DefsOf(catalog, PART_BACKGROUND).empty() || !EInstIsLive(InstIn(catalog, kBackgrounds, backgrounds[0])));
    EXPECT_NE(FileBytes(catalogPath), before);
}

// An imported background is offered by the Scene Editor of a project; once its picture has gone
// from "Images" the check drops it from the catalog on disk, and the list no longer offers it.
TEST_F(ImageImport, TheSceneEditorOffersAnImportedBackgroundUntilItsPictureIsGone)
{
    int32_t view = -1;
    RFile* catalog = nullptr;
    ASSERT_NO_FATAL_FAILURE(ProjectAndCatalog(&view, &catalog));
    scratch.MakeFolder("Program\\Images");
    const std::string copy = PathOf("Images\\Dawn.jpg");
    // Written straight into "Images", so the import finds the picture in place and has nothing to
    // copy.
    ASSERT_TRUE(PictureWrite(copy, 16, 16, RGB(0, 0, 200)));
    ASSERT_EQ(Import(catalog, copy, EDIMPORT_BACKGROUND, "Dawn", "Early"), RC_OK);
    ASSERT_EQ(EFileSave(catalog, nullptr, nullptr, catalog->prop.kind), RC_OK);
    // The list reads the catalog as it is on disk.
    Close(catalog);
    auto offered = [&] {
        std::vector<std::string> entries;
        // The entries are read before Cancel is pressed, while the list still exists. Cancelling
        // the Scene Editor leaves the project alone and still gives RC_OK.
        EXPECT_EQ(SceneEditorRun(view, 2, 0x800, [&](HWND d) { entries = SceneImageEntries(d); }, IDCANCEL),
                  RC_OK);
        return entries;
    };
    EXPECT_EQ(offered(), std::vector<std::string>{"Dawn"});

    ASSERT_TRUE(DeleteFileA(copy.c_str()));
    // The catalog was closed above, and a check with 0 leaves closed catalogs alone. Listing the
    // backgrounds has opened it again, so the check reaches it.
    EXPECT_EQ(EdImageCatalogsCheck(0), RC_OK);
    catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    // Closed and opened once more, so that the checks below see what was saved and not what is
    // left in memory.
    Close(catalog);
    ASSERT_EQ(Open(catalogPath), RC_OK);
    catalog = FileNamed("Imported_Images.kvc");
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(DefsOf(catalog, PART_BACKGROUND).empty()) << "the saved catalog keeps no background";
    RPartInst** list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(EFileBackgroundsGet(catalog, &list, &count), RC_OK);
    free(list);
    // The instances are checked as well as the definitions: no background may remain in a scene of
    // the saved catalog.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(offered().empty());
}

// The first import makes and lists the catalog but no "Images" folder (only a background makes
// one): inserting a scene, which checks the listed catalogs, still succeeds.
TEST_F(ImageImport, InsertSceneSucceedsWithTheCatalogListedAndNoImagesFolder)
{
    int32_t view = -1;
    RFile* catalog = nullptr;
    ASSERT_NO_FATAL_FAILURE(ProjectAndCatalog(&view, &catalog));
    ASSERT_EQ(Import(catalog, Picture("Brick.bmp"), EDIMPORT_MATERIAL), RC_OK);
    // Confirms the state the test is about: a material keeps its picture inside the catalog, so
    // importing one makes no "Images" folder.
    ASSERT_FALSE(FileExist(PathOf("Images").c_str(), nullptr));
    // With no backgrounds in the catalog, the missing folder is no error for the check, which the
    // insert below depends on.
    EXPECT_EQ(EdImageCatalogsCheck(0), RC_OK);
    RFile* project = Resolve(view).file;
    const size_t views = ViewsOf(project).size();
    // No steps are needed: the Scene Editor is accepted as it opens, with the default OK button.
    EXPECT_EQ(SceneEditorRun(view, 8, 0x1, [](HWND) {}), RC_OK);
    EXPECT_EQ(ViewsOf(project).size(), views + 1) << "the new scene's first view";
}

} // namespace
