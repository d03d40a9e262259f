/*
 * Tests the render records that hang on part definitions and on the instances made from them:
 * which render objects a twin shares with its definition, which it gets as duplicates, and who
 * frees them. A test fills definition records through the helpers, links the file and then walks
 * the twins below the document instance. Project files go through RFileDeclsInit, RFileCompile and
 * RFileLink in that order, while the catalog is just linked. Releases are checked through
 * rcLiveObjectCount for the total and rcOk for a single handle. The last test feeds bytes from the
 * middle of a file to RCreateTexture and reads the counters of the fakes.
 */
#include <stdlib.h>
#include <string.h>
#include "project.h"
#include "rcore.h"
#include "../../kvdr/runtime.h"

namespace {

RClump* Clump()
{
    return RenderClumpCreate(3, 1);
}

RLight* Light()
{
    RVec down{0, -1, 0};
    return RenderLightCreate(RLIGHT_DIRECTIONAL, &down, 1.0f);
}

// The render records of definitions as the reader fills them.
void ChairModel(RPartDef* chair)
{
    // ASSERT_EQ needs a function returning void. A failure leaves this helper, not the test that
    // called it.
    ASSERT_EQ(RPartRenderInit(chair), RC_OK);
    RPart3dRender* r = static_cast<RPart3dRender*>(chair->render);
    r->clump = Clump();
    r->list = RMemLListNew();
    r->name = RMemUStrText('1', "chair.3ds");
    // The size has to agree with the allocation on the next line, as the record keeps the two
    // apart.
    r->size = 4;
    r->block = RMemAlloc(4);
}

void LampLight(RPartDef* lamp)
{
    ASSERT_EQ(RPartRenderInit(lamp), RC_OK);
    RLightRender* r = static_cast<RLightRender*>(lamp->render);
    r->light = Light();
    r->marker = Clump();
}

// The slot is the last word of the identifier, and TestPartInstAdd refers to a definition by the
// same number: the material added with slot 5 is placed in the chair by an instance ending in 5.
// Slot 2 is already the project's lamp.
RPartDef* PartDefAdd(TestProject& p, PartKind kind, uint32_t slot)
{
    RPartDef* d = TestPartDefAdd(p.file, kind, ID(1, 1001, slot));
    TestNodeInstAdd(d, 0);
    return d;
}

// A picture inside a file's bytes, read from position 3.
struct Stored {
    // Each digit equals its own offset, so the bytes that were read show where reading began: five
    // bytes from position 3 are "34567".
    uint8_t bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    FileT* file = nullptr;
    Stored()
    {
        file = MemInputFileTNew(bytes, sizeof bytes, 0);
        FileOpen(file);
        // Starting away from 0 shows that a picture is read from the current position and not from
        // the start of the file.
        FileSeek(file, 3, 0);
    }
    ~Stored() { FileTDel(file); }
};

} // namespace

// Adds nothing to RuntimeTree; it gives these tests a suite name of their own.
class RuntimeRender : public RuntimeTree {};

// Mixes shared objects (material, texture, the chair's list) with duplicated ones (clump, light),
// so closing has to tell them apart: the count must come down to exactly zero although two records
// point to the same material.
TEST_F(RuntimeRender, ClosingAFileReleasesEveryRenderObjectOnce)
{
    TestProject p = TestProjectMake("p.kvp", ID(1, 1, 1));
    ChairModel(p.chair);
    LampLight(p.lamp);
    RPartDef* material = PartDefAdd(p, PART_MATERIAL, 5);
    RPartRenderInit(material);
    static_cast<RMaterialRender*>(material->render)->material = RenderMaterialCreate();
    RPartDef* picture = PartDefAdd(p, PART_PICTURE, 6);
    Stored stored;
    // No RPartRenderInit comes first, because RCreateTexture makes the picture's render record
    // itself.
    ASSERT_EQ(RCreateTexture(stored.file, 5, picture, RIMAGE_JPEG, RTEXTURE_KEEP_BYTES), RC_OK);
    // The picture goes inside the material, and the material goes inside the chair below. Its twin
    // is therefore found as child 0 of child 0 of the chair's twin.
    TestPartInstAdd(material, -1, 0, 6);
    RPartDef* background = PartDefAdd(p, PART_BACKGROUND, 7);
    RPartRenderInit(background);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    RBitmapPair pair{nullptr, bitmap};
    static_cast<RBackgroundRender*>(background->render)->raster = RenderRasterFromBitmap(&pair, 1);
    static_cast<RBackgroundRender*>(background->render)->name = RMemUStrText('1', "sky.bmp");
    DeleteObject(bitmap);
    PartDefAdd(p, PART_VIEW, 8);
    TestPartInstAdd(p.chairIn, -1, 0, 5);
    // The order of adding fixes the indices used later: the scene has the chair at 0 and the lamp
    // at 1, so the background becomes 2 and the view 3.
    TestPartInstAdd(p.scene, -1, 0, 7);
    TestPartInstAdd(p.scene, -1, 0, 8);
    ASSERT_EQ(RFileDeclsInit(p.file), RC_OK);
    ASSERT_EQ(RFileCompile(p.file), RC_OK);
    ASSERT_EQ(RFileLink(p.file), RC_OK);

    // What the engine does when it builds the tree: parts and lights into the scene, a grid,
    // a material for a material that had none, the view record's copy.
    RPartInst* sceneTwin = TestChild(TestDocInst(p.file), 0);
    RScene* scene = static_cast<RSceneRender*>(sceneTwin->render)->scene;
    RPartInst* chairTwin = TestChild(sceneTwin, 0);
    RPartInst* lampTwin = TestChild(sceneTwin, 1);
    RPartInst* viewTwin = TestChild(sceneTwin, 3);
    RPart3dRender* chairR = static_cast<RPart3dRender*>(chairTwin->render);
    RLightRender* lampR = static_cast<RLightRender*>(lampTwin->render);
    // In a project the twin gets a clump of its own, since it is placed in a scene separately, but
    // it points to the definition's list.
    EXPECT_NE(chairR->clump, static_cast<RPart3dRender*>(p.chair->render)->clump);
    EXPECT_EQ(chairR->list, static_cast<RPart3dRender*>(p.chair->render)->list);
    EXPECT_NE(lampR->light, static_cast<RLightRender*>(p.lamp->render)->light);
    RenderSceneClumpAdd(scene, chairR->clump);
    RenderSceneLightAdd(scene, lampR->light);
    RenderSceneClumpAdd(scene, lampR->marker);
    // The grid is held by the scene's record and by the scene itself, so two places lead to one
    // clump that may be freed once.
    static_cast<RSceneRender*>(sceneTwin->render)->grid = Clump();
    RenderSceneClumpAdd(scene, static_cast<RSceneRender*>(sceneTwin->render)->grid);
    RPartInst* materialTwin = TestChild(chairTwin, 0);
    EXPECT_EQ(static_cast<RMaterialRender*>(materialTwin->render)->material,
              static_cast<RMaterialRender*>(material->render)->material);
    RPartInst* pictureTwin = TestChild(materialTwin, 0);
    EXPECT_EQ(static_cast<RPictureRender*>(pictureTwin->render)->texture,
              static_cast<RPictureRender*>(picture->render)->texture);
    RViewRender* viewR = static_cast<RViewRender*>(viewTwin->render);
    ASSERT_NE(viewR->camera, nullptr);
    viewR->view = static_cast<EPropView*>(calloc(1, sizeof(EPropView)));
    // Proves that the counter sees the objects at all; otherwise the zero expected after closing
    // could pass with nothing made.
    EXPECT_GT(rcLiveObjectCount(), 10);

    EXPECT_EQ(CloseAll(), RC_OK);
    EXPECT_EQ(rcLiveObjectCount(), 0);
}

// In a catalog the twin points to the definition's clump instead of a duplicate, so deleting the
// twin's record must leave that clump alone. The same record type thus owns its clump in one case
// and borrows it in the other.
TEST_F(RuntimeRender, ACatalogsInstancesShowTheDefinitionsOwnModel)
{
    TestProject p = TestProjectMake("c.kvc", ID(1, 1, 1), FILEKIND_CATALOG);
    ChairModel(p.chair);
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* sceneTwin = TestChild(TestDocInst(p.file), 0);
    RPartInst* chairTwin = TestChild(sceneTwin, 0);
    RClump* model = static_cast<RPart3dRender*>(p.chair->render)->clump;
    EXPECT_EQ(static_cast<RPart3dRender*>(chairTwin->render)->clump, model);
    RenderSceneClumpAdd(static_cast<RSceneRender*>(sceneTwin->render)->scene, model);

    // An instance made from that instance gets a model of its own, and frees it.
    RPartInst* copy = RPartInstNew();
    copy->kind = PART_3D;
    copy->file = p.file;
    ASSERT_EQ(RPartRenderCopy(copy, chairTwin), RC_OK);
    RClump* own = static_cast<RPart3dRender*>(copy->render)->clump;
    EXPECT_NE(own, model);
    EXPECT_EQ(static_cast<RPart3dRender*>(copy->render)->list, static_cast<RPart3dRender*>(p.chair->render)->list);
    // Taken after the copy has its clump, so deleting the copy must bring the count below this
    // number while the borrowed model stays valid.
    int32_t live = rcLiveObjectCount();
    EXPECT_EQ(RPartInstDel(copy), RC_OK);
    EXPECT_LT(rcLiveObjectCount(), live);
    EXPECT_TRUE(rcOk(model));

    // Taking the catalog's twin away leaves the definition's model.
    EXPECT_EQ(RPartInstRenderDel(chairTwin), RC_OK);
    EXPECT_EQ(chairTwin->render, nullptr);
    EXPECT_TRUE(rcOk(model));
}

// A lamp placed directly in the scene gets its own light and marker. One inside another part still
// gets a record, but with both pointers null, so code that reads such a record has to test them.
TEST_F(RuntimeRender, TwinsDuplicateLightsAndKeepEmptyRecordsInsideParts)
{
    TestProject p = TestProjectMake("p.kvp", ID(1, 1, 1));
    LampLight(p.lamp);
    RPartDef* picture = PartDefAdd(p, PART_PICTURE, 5);
    TestPartInstAdd(p.chairIn, -1, 0, 2);   // a light inside the chair
    TestPartInstAdd(p.scene, -1, 0, 5);     // a picture without a texture
    ASSERT_EQ(RFileDeclsInit(p.file), RC_OK);
    ASSERT_EQ(RFileCompile(p.file), RC_OK);
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* sceneTwin = TestChild(TestDocInst(p.file), 0);
    RPartInst* lampTwin = TestChild(sceneTwin, 1);
    RLightRender* def = static_cast<RLightRender*>(p.lamp->render);
    RLightRender* own = static_cast<RLightRender*>(lampTwin->render);
    ASSERT_NE(own->light, nullptr);
    EXPECT_NE(own->light, def->light);
    ASSERT_NE(own->marker, nullptr);
    EXPECT_NE(own->marker, def->marker);
    // The handle is kept aside because the record holding it is about to go; afterwards it is
    // passed to rcOk alone.
    RLight* duplicate = own->light;
    EXPECT_EQ(RPartInstRenderDel(lampTwin), RC_OK);
    EXPECT_FALSE(rcOk(duplicate));
    EXPECT_TRUE(rcOk(def->light));
    EXPECT_TRUE(rcOk(def->marker));

    RPartInst* innerLamp = TestChild(TestChild(sceneTwin, 0), 0);
    ASSERT_EQ(innerLamp->kind, PART_LIGHT);
    ASSERT_NE(innerLamp->render, nullptr);
    EXPECT_EQ(static_cast<RLightRender*>(innerLamp->render)->light, nullptr);
    EXPECT_EQ(static_cast<RLightRender*>(innerLamp->render)->marker, nullptr);

    RPartInst* pictureTwin = TestChild(sceneTwin, 2);
    ASSERT_EQ(pictureTwin->kind, PART_PICTURE);
    RPictureRender* pr = static_cast<RPictureRender*>(pictureTwin->render);
    EXPECT_EQ(pr->texture, nullptr);
    EXPECT_EQ(pr->format, RIMAGE_NONE);
    EXPECT_EQ(pr->gdi, RGDI_UNSET);
    (void)picture;

    // Records of another kind's layout are not copied into each other.
    EXPECT_EQ(RPartRenderCopy(pictureTwin, p.lamp), RC_FAIL);
    // A null source counts as nothing to copy and succeeds, whereas a null part to initialise, or
    // a file in place of a part, is an error.
    EXPECT_EQ(RPartRenderCopy(pictureTwin, nullptr), RC_OK);
    EXPECT_EQ(RPartRenderInit(nullptr), RC_FAIL);
    EXPECT_EQ(RPartRenderDel(p.file), RC_FAIL);
}

// The four blocks work on one picture definition, so each starts from the record the block before
// left behind. The counters of the fakes run on as well, which makes the order of the blocks part
// of the test.
TEST_F(RuntimeRender, PicturesInsideFilesBecomeTextures)
{
    TestProject p = TestProjectMake("p.kvp", ID(1, 1, 1));
    RPartDef* picture = PartDefAdd(p, PART_PICTURE, 5);
    {
        Stored stored;
        // An unknown format is refused before anything is touched: the position is still 3, no
        // loader ran and the definition has no record.
        EXPECT_EQ(RCreateTexture(stored.file, 5, picture, 256, RTEXTURE_KEEP_BYTES), RC_OK);
        EXPECT_EQ(picture->render, nullptr);
        EXPECT_EQ(FileGetCurPos(stored.file), 3);
        EXPECT_TRUE(Fakes().dibLoads.empty());
    }
    {
        Stored stored;
        ASSERT_EQ(RCreateTexture(stored.file, 5, picture, RIMAGE_JPEG, RTEXTURE_KEEP_BYTES), RC_OK);
        RPictureRender* r = static_cast<RPictureRender*>(picture->render);
        EXPECT_EQ(Fakes().dibLoads, std::vector<std::string>{"jpg"});
        EXPECT_EQ(Fakes().flips, 1);
        EXPECT_EQ(Fakes().dibsDestroyed, 1);
        // The position ends behind the picture, 3 + 5 = 8, ready for whatever follows it in the
        // file.
        EXPECT_EQ(FileGetCurPos(stored.file), 8);
        EXPECT_EQ(r->format, RIMAGE_JPEG);
        EXPECT_TRUE(rcOk(r->texture));
        EXPECT_EQ(r->gdi, nullptr);
        ASSERT_EQ(r->size, 5);
        EXPECT_EQ(memcmp(r->bytes, "34567", 5), 0);
    }
    {
        // Made again: the old texture goes; without the flag no bytes are read again.
        Stored stored;
        RTex* before = static_cast<RPictureRender*>(picture->render)->texture;
        // The fake's number differs from the picture's length on purpose: the position must end at
        // 3 + 3 = 6, following the length passed in and not this 5.
        Fakes().dibRead = 5;
        ASSERT_EQ(RCreateTexture(stored.file, 3, picture, RIMAGE_BMP, 0), RC_OK);
        RPictureRender* r = static_cast<RPictureRender*>(picture->render);
        EXPECT_EQ(Fakes().dibLoads.back(), "bmp");
        EXPECT_EQ(FileGetCurPos(stored.file), 6);
        EXPECT_FALSE(rcOk(before));
        EXPECT_TRUE(rcOk(r->texture));
        // Still the size of the bytes kept by the first block, although the new picture is 3 bytes
        // long.
        EXPECT_EQ(r->size, 5);
    }
    {
        Stored stored;
        RTex* before = static_cast<RPictureRender*>(picture->render)->texture;
        // A failed load must leave the record as it was, so the old texture can go no earlier than
        // the new one exists. The bitmap is destroyed even then, which brings the count from 2 to
        // 3.
        Fakes().dibLoadResult = RC_FILE_INVALID;
        EXPECT_EQ(RCreateTexture(stored.file, 3, picture, RIMAGE_JPEG, 0), RC_FILE_INVALID);
        EXPECT_EQ(static_cast<RPictureRender*>(picture->render)->texture, before);
        EXPECT_EQ(Fakes().dibsDestroyed, 3);
        EXPECT_EQ(RCreateTexture(nullptr, 3, picture, RIMAGE_JPEG, 0), RC_FAIL);
        EXPECT_EQ(RCreateTexture(stored.file, 3, nullptr, RIMAGE_JPEG, 0), RC_FAIL);
    }
}
