// The image catalogs listed in the settings: found or opened, their backgrounds dropped when
// the picture has gone, and a scene's background replaced by one of them.
#include "imagecatalog_kit.h"

namespace {

using ImageCatalogs = ImageCatalogTest;

TEST_F(ImageCatalogs, AListedCatalogIsOpenedOnlyWhenAsked)
{
    UStr name = Str("skies.KVC");
    // Asked with 0, a listed catalog that is not open gives null; with 1 the next call opens it.
    // The name differs in letter case from the listed "Skies.kvc" and still has to match.
    EXPECT_EQ(EdImageCatalogOpen(name, 0), nullptr);
    RFile* catalog = EdImageCatalogOpen(name, 1);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog, FileNamed("Skies.kvc"));
    EXPECT_EQ(EdImageCatalogOpen(name, 0), catalog);
    UStrDel(name);
    name = Str("Missing.kvc");
    EXPECT_EQ(EdImageCatalogOpen(name, 1), nullptr);
    UStrDel(name);
}

TEST_F(ImageCatalogs, ABackgroundWhosePictureHasGoneIsDroppedAndTheCatalogSaved)
{
    // Closed catalogs are left alone by the check without opening.
    EXPECT_EQ(EdImageCatalogsCheck(0), RC_OK);
    EXPECT_EQ(FileNamed("Skies.kvc"), nullptr);
    EXPECT_EQ(EdImageCatalogsCheck(1), RC_OK);
    RFile* catalog = FileNamed("Skies.kvc");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(LiveBackgrounds(catalog), (std::vector<std::string>{"Sky", "Sky Blue"}));
    // Both pictures exist, so the check has nothing to drop and must not mark the catalog as
    // changed.
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN);

    ASSERT_TRUE(DeleteFileA((images + "\\Sky.bmp").c_str()));
    // Read before the check. A clean mark afterwards could also mean that nothing was changed;
    // together with different bytes on disk it proves that the catalog was changed and then saved.
    const std::string before = FileBytes(PathOf("Catalog\\Skies.kvc"));
    EXPECT_EQ(EdImageCatalogsCheck(0), RC_OK);
    EXPECT_EQ(LiveBackgrounds(catalog), std::vector<std::string>{"Sky Blue"});
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN) << "saved";
    EXPECT_NE(FileBytes(PathOf("Catalog\\Skies.kvc")), before);
}

// A design whose scene shows the catalog's "Sky": its background replaced, and a missing
// picture that the user declines to drop.
TEST_F(ImageCatalogs, ASceneBackgroundIsReplacedOrKeptAsTheUserDecides)
{
    // Opened ahead of the design, whose scene refers to a background defined in this catalog.
    ASSERT_EQ(Open(PathOf("Catalog\\Skies.kvc")), RC_OK);
    {
        FixtureFile d(FILEKIND_PROJECT, kDesign, "Design");
        int32_t view = d.Def(PART_VIEW, "View", [](void* r) {
            auto* record = static_cast<EPropView*>(r);
            record->projection = 1;
            record->camera.position[2] = 5;
            record->camera.up[1] = 1;
            record->camera.lens = 50;
        });
        int32_t scene = d.Def(PART_SCENE, "Room");
        d.Inst(scene, view);
        // The instance names its definition by two identifiers, the catalog's (kSkies) and that of
        // "Sky" inside it, because the definition is not in the design itself.
        d.InstOf(scene, SummaryID{{0, kSkies, 0}}, skyID);
        int32_t doc = d.Def(PART_DOCUMENT, "Design");
        d.Inst(doc, scene);
        ASSERT_TRUE(d.Write(PathOf("design.kvp")));
    }
    ASSERT_EQ(Open(PathOf("design.kvp")), RC_OK);
    RFile* design = FileNamed("design.kvp");
    RFile* catalog = FileNamed("Skies.kvc");
    ASSERT_TRUE(design && catalog);
    EViewRef ref = Resolve(ViewsOf(design)[0]);
    // Gives the name of the scene's live background. No background and a deleted one both come out
    // as an empty text.
    auto shown = [&]() -> std::string {
        RPartInst* b = nullptr;
        EXPECT_EQ(EdSceneBackgroundFind(design, ref.scene, &b), RC_OK);
        return b && EInstIsLive(b) ? TextOf(ESummaryNameGet(design, b)) : "";
    };
    ASSERT_EQ(shown(), "Sky");
    RPartInst* skyBlueInst = nullptr;
    {
        RPartInst** list = nullptr;
        int32_t count = 0;
        ASSERT_EQ(EFileBackgroundsGet(catalog, &list, &count), RC_OK);
        for (int32_t i = 0; i < count; ++i)
            if (TextOf(ESummaryNameGet(catalog, list[i])) == "Sky Blue")
                skyBlueInst = list[i];
        free(list);
    }
    ASSERT_NE(skyBlueInst, nullptr);
    RPartInst* old = nullptr;
    EdSceneBackgroundFind(design, ref.scene, &old);
    ASSERT_EQ(EdSceneBackgroundSet(design, ref.scene, skyBlueInst), RC_OK);
    EXPECT_EQ(shown(), "Sky Blue");
    // The replaced instance is marked deleted and not freed at once, which is why its state can
    // still be read through the old pointer.
    EXPECT_EQ(old->state, PARTSTATE_DELETED);

    // The picture has gone: No keeps the scene as it was, Yes takes the background away.
    ASSERT_TRUE(DeleteFileA((images + "\\Sky Blue.jpg").c_str()));
    // No has to come first: it leaves "Sky Blue" in the scene, so that Yes still has a background
    // to take away.
    for (int answer : {IDNO, IDYES}) {
        std::string question;
        DialogScript script;
        script.Then([&] {
            HWND box = DialogScript::FindUnowned("Vexmar Domvira3D");
            if (!box)
                return false;
            question = DialogScript::MessageText(box);
            // Posted, not sent, so the step returns before the box acts on the answer. The
            // button's identifier is the command, as if it had been pressed.
            PostMessageA(box, WM_COMMAND, answer, 0);
            return true;
        });
        script.Start();
        ResultCode rc = EdSceneBackgroundSet(design, ref.scene, skyBlueInst);
        script.Stop();
        EXPECT_TRUE(script.Finished());
        // The message begins with the full path of the scratch folder, which differs between runs,
        // so just its end is compared.
        const std::string tail = "\\Images\\Sky Blue.jpg does not exist!\nDo you want to remove your current background?";
        EXPECT_TRUE(question.size() > tail.size() && question.compare(question.size() - tail.size(), tail.size(), tail) == 0)
            << question;
        EXPECT_EQ(rc, answer == IDNO ? RC_FILE_NOT_FOUND : RC_OK);
        EXPECT_EQ(shown(), answer == IDNO ? "Sky Blue" : "");
    }
}

} // namespace
