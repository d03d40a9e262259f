// Background pictures: rasters from the "Images" folder shared per definition, backdrops of
// view cameras and their tracking, background colours, and the scene box.
#include <gtest/gtest.h>
#include <math.h>
#include <deque>
#include <string>
#include "../../kvengine/core/scenebuild.h"
#include "../anyfile/scratchfolder.h"
#include "render_calls.h"
#include "scene_kit.h"

namespace {

// Fixture with an open renderer, a scratch program folder set as the system file path, and an
// empty scene in one document. Picture writes real bitmaps into the folder's Images subfolder,
// Background makes instances that name them, and View adds cameras. The tests read results from
// the render data and, through calls, from what was sent to the renderer.
class Backgrounds : public ::testing::Test {
protected:
    // The renderer opens before the kit makes parts, since a view part carries a render camera.
    // The current system path goes into saved before the scratch folder replaces it, so that
    // TearDown can restore it.
    void SetUp() override
    {
        const int32_t capture[2] = {RDEVINFO_DC_CAPTURE, 16};
        ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
        saved = FilePathSystemGet(UStrNew('*'));
        UStr here = UStrBuildCpy(nullptr, '1', program.Path().c_str());
        FilePathSystemSet(here);
        UStrDel(here);
        images = program.MakeFolder("Images");
        kit.StartEngine();   // the runtime's definition lookup needs one
        doc = kit.Document(&file);
        scene = kit.Part(PART_SCENE, doc, sceneRecord);
    }
    // Members are destroyed after this body, so kit outlives RenderClose, and the old path is back
    // before the scratch folder object goes away.
    void TearDown() override
    {
        FilePathSystemSet(saved);
        UStrDel(saved);
        RenderClose();
    }

    // A width x height picture in the image folder, left half red, right half blue.
    void Picture(const std::string& name, int width, int height)
    {
        HDC screen = GetDC(nullptr);
        // Taken from the screen DC: a fresh memory DC holds a 1 x 1 monochrome bitmap, and a
        // bitmap compatible with that would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT left = {0, 0, width / 2, height}, right = {width / 2, 0, width, height};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        // GDI wants a bitmap out of its DC before the bits are read with GetDIBits or the bitmap
        // is deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(red);
        DeleteObject(blue);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        UStr path = UStrBuildCpy(nullptr, '1', (images + "\\" + name).c_str());
        // A failed ASSERT returns from Picture only; the calling test carries on.
        ASSERT_EQ(EBitmapSaveToFile(bitmap, path), RC_OK);
        UStrDel(path);
        DeleteObject(bitmap);
    }

    // A background instance of def named name in the scene.
    RPartInst* Background(RPartDef* def, const char* name)
    {
        RPartInst* b = kit.Part(PART_BACKGROUND, scene);
        // A short string keeps its characters inside the string object, so a container that moved
        // its elements would leave this pointer dangling; a deque growing at its end does not. An
        // empty name still gives the one-character string "1".
        SceneKit::Render<RBackgroundRender>(b)->name = names.emplace_back(std::string("1") + name).data();
        SceneKit::Refer(b, def);
        return b;
    }

    // The camera stands at the origin, so the target is also the direction of sight: (0, 0, 1)
    // looks along +z. The target must therefore not be the origin itself. Position comes before
    // look-at, as the direction depends on it.
    RPartInst* View(float atX, float atY, float atZ)
    {
        RPartInst* v = kit.Part(PART_VIEW, scene);
        const RVec pos = {0, 0, 0}, target = {atX, atY, atZ};
        RCam* cam = SceneKit::Render<RViewRender>(v)->camera;
        RenderCameraPositionSet(cam, &pos);
        RenderCameraLookAt(cam, &target);
        return v;
    }

    static RCam* Camera(RPartInst* v) { return SceneKit::Render<RViewRender>(v)->camera; }

    ScratchFolder program;
    std::string images;
    UStr saved = nullptr;
    SceneKit kit;
    RFile* file = nullptr;
    RPartInst* doc = nullptr;
    RPartInst* scene = nullptr;
    EPropScene sceneRecord{};
    std::deque<std::string> names;   // stable: the render data points into them
    RenderCalls calls;
};

} // namespace

// Loading through one instance puts the raster into the definition's render data as well, and that
// is where another instance of the same definition finds it.
TEST_F(Backgrounds, OneRasterServesEveryInstanceOfADefinition)
{
    Picture("sky.bmp", 8, 4);
    RPartDef* def = kit.Definition(PART_BACKGROUND, file);
    RPartInst* first = Background(def, "sky.bmp");
    RPartInst* second = Background(def, "sky.bmp");
    ASSERT_EQ(EImageRasterGet(file, first), RC_OK);
    RRas* raster = SceneKit::Render<RBackgroundRender>(first)->raster;
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(RenderRasterWidthGet(raster), 8);
    EXPECT_EQ(RenderRasterHeightGet(raster), 4);
    EXPECT_EQ(static_cast<RBackgroundRender*>(def->render)->raster, raster);
    // The second instance reads no file: the picture is gone and it still gets the raster.
    ASSERT_TRUE(DeleteFileA((images + "\\sky.bmp").c_str()));
    ASSERT_EQ(EImageRasterGet(file, second), RC_OK);
    EXPECT_EQ(SceneKit::Render<RBackgroundRender>(second)->raster, raster);
    // An instance that already has its raster succeeds too, with the file still gone.
    EXPECT_EQ(EImageRasterGet(file, first), RC_OK);
}

// The refused names include ones that would reach something real if simply joined to a folder:
// ../outside.bmp from the image folder, Images\x.bmp from the program folder. missing.bmp is a
// plain name, but has no file.
TEST_F(Backgrounds, OnlyPlainNamesInTheImageFolderArePictures)
{
    Picture("x.bmp", 4, 4);
    program.MakeFile("outside.bmp");
    RPartDef* def = kit.Definition(PART_BACKGROUND, file);
    for (const char* name : {"..\\x.bmp", "../outside.bmp", "Images\\x.bmp", "c:x.bmp", "..", "", "missing.bmp"}) {
        RPartInst* b = Background(def, name);
        EXPECT_EQ(EImageRasterGet(file, b), RC_FAIL) << name;
        EXPECT_EQ(SceneKit::Render<RBackgroundRender>(b)->raster, nullptr) << name;
    }
    // A failed load must leave nothing in the shared definition, or later instances would pick it
    // up.
    EXPECT_EQ(static_cast<RBackgroundRender*>(def->render)->raster, nullptr);
    // Without a name, a file or render data there is nothing to load.
    RPartInst* unnamed = kit.Part(PART_BACKGROUND, scene);
    EXPECT_EQ(EImageRasterGet(file, unnamed), RC_FAIL);
    // x.bmp exists and the definition holds no raster yet, so the missing file argument alone
    // makes this fail.
    EXPECT_EQ(EImageRasterGet(nullptr, Background(def, "x.bmp")), RC_FAIL);
    EXPECT_EQ(EImageRasterGet(file, kit.Part(PART_3D, scene)), RC_FAIL);
}

TEST_F(Backgrounds, BackdropsFollowTheModeAndNeverShowFromAbove)
{
    Picture("one.bmp", 16, 8);
    Picture("two.bmp", 32, 8);
    RPartDef* defOne = kit.Definition(PART_BACKGROUND, file);
    RPartDef* defTwo = kit.Definition(PART_BACKGROUND, file);
    RPartInst* one = Background(defOne, "one.bmp");
    RPartInst* two = Background(defTwo, "two.bmp");
    RPartInst* front = View(0, 0, -1);
    // Almost straight down: a tilt of 0.0005 towards +z still counts as a view from above.
    RPartInst* top = View(0, -1, 0.0005f);
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    EXPECT_EQ(ESceneBackgroundsBuild(file, scene, one, colour, 0), RC_OK);
    RRas* rasterOne = SceneKit::Render<RBackgroundRender>(one)->raster;
    ASSERT_NE(rasterOne, nullptr);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(front)), rasterOne);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(top)), nullptr);
    // Both cameras take the colour, also the one that gets no backdrop. 0.25 and 0.75 are exact in
    // binary, so they can be compared without a tolerance.
    for (RPartInst* v : {front, top}) {
        float r = 0, g = 0, b = 0;
        RenderCameraBackColorGet(Camera(v), &r, &g, &b);
        EXPECT_EQ(r, 0.25f);
        EXPECT_EQ(b, 0.75f);
    }
    // Mode 0 keeps the backdrop a camera shows, mode 1 replaces it.
    EXPECT_EQ(ESceneBackgroundsBuild(file, scene, two, colour, 0), RC_OK);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(front)), rasterOne);
    EXPECT_EQ(ESceneBackgroundsBuild(file, scene, two, colour, 1), RC_OK);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(front)), SceneKit::Render<RBackgroundRender>(two)->raster);
    // No picture takes the backdrop away.
    EXPECT_EQ(ECameraBackdropSet(file, front, nullptr, 0), RC_OK);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(front)), nullptr);
    // A picture that cannot be loaded leaves the view without a backdrop and reports nothing.
    RPartInst* missing = Background(defOne, "missing.bmp");
    // defOne still holds the raster of one.bmp, and the missing instance would take that without
    // looking for its own file.
    static_cast<RBackgroundRender*>(defOne->render)->raster = nullptr;
    EXPECT_EQ(ESceneBackgroundsBuild(file, scene, missing, colour, 1), RC_OK);
    EXPECT_EQ(RenderCameraBackdropGet(Camera(front)), nullptr);
    // Called directly, the same failed load is reported, while the scene-wide build above returned
    // RC_OK.
    EXPECT_EQ(ECameraBackdropSet(file, front, missing, 1), RC_FAIL);
    EXPECT_EQ(ECameraBackdropSet(file, kit.Part(PART_VIEW, nullptr), one, 1), RC_OK);
    // Backdrop and back colour both need the view's camera and fail without it.
    SceneKit::Render<RViewRender>(front)->camera = nullptr;
    EXPECT_EQ(ECameraBackdropSet(file, front, one, 1), RC_FAIL);
    EXPECT_EQ(EViewBackColorSet(front, colour), RC_FAIL);
    SceneKit::Render<RViewRender>(front)->camera = Camera(top);
}

// The 1024 pixels of the picture span a full turn, with the heading counted from +z towards +x.
// The offset is minus the heading's share of the width, minus 320, half the viewport: a quarter
// turn gives -256 - 320 = -576, half a turn -512 - 320 = -832. Vertically the picture is centred
// at 240 - 50 = 190, and looking up 30 degrees moves it down by 180 to 370.
TEST_F(Backgrounds, BackdropScrollsWithHeadingAndPitch)
{
    Picture("wide.bmp", 1024, 100);
    RPartInst* pano = Background(kit.Definition(PART_BACKGROUND, file), "wide.bmp");
    const struct {
        const char* what;
        RVec at;
        int32_t across, down;
    } cases[] = {
        {"heading 0", {0, 0, 1}, -320, 240 - 50},
        {"heading pi, facing -z", {0, 0, -1}, -832, 240 - 50},
        {"a quarter turn, facing +x", {1, 0, 0}, -256 - 320, 240 - 50},
        {"facing -x", {-1, 0, 0}, -768 - 320, 240 - 50},
        {"looking up 30 degrees", {0, 0.5f, 0.8660254f}, -320, 240 + 180 - 50},
    };
    for (const auto& c : cases) {
        // A new view for each case gives a new camera, so Last finds the calls of this case only.
        RPartInst* v = View(c.at.x, c.at.y, c.at.z);
        ASSERT_EQ(ECameraBackdropSet(file, v, pano, 1), RC_OK) << c.what;
        EXPECT_EQ(calls.Last("RenderCameraBackdropOffsetSet", Camera(v)), (std::vector<float>{float(c.across), 0}))
            << c.what;
        // The strip is as wide as the viewport and as high as the picture; pitch moves the strip,
        // while the vertical offset inside it stays 0.
        EXPECT_EQ(calls.Last("RenderCameraBackdropViewportSet", Camera(v)),
                  (std::vector<float>{0, float(c.down), 640, 100}))
            << c.what;
    }
    // The picture on screen: heading 0 puts its left edge (red) in the middle of the viewport.
    RPartInst* v = View(0, 0, 1);
    ASSERT_EQ(ECameraBackdropSet(file, v, pano, 1), RC_OK);
    RCam* cam = Camera(v);
    // No clump is rendered between begin and end, so the pixels read below come from the clear,
    // which paints the backdrop.
    RenderCameraBegin(cam, nullptr);
    RenderCameraViewportInvalidate(cam);
    RenderCameraViewportClear(cam);
    RenderCameraEnd(cam);
    HDC dc = RenderCameraBufferGet(cam);
    // With offset -320, screen column 320 shows picture column 0, and column 319 shows -1, which
    // wraps to 1023 in the blue half. Row 240 lies inside the strip from 190 to 290.
    EXPECT_EQ(GetPixel(dc, 320, 240), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 319, 240), RGB(0, 0, 255));   // the picture's right edge, repeated
    // Without a backdrop nothing moves.
    calls.Clear();
    RCam* bare = Camera(View(0, 0, 1));
    EXPECT_EQ(ETrackBackdrop(bare), RC_OK);
    EXPECT_TRUE(calls.Of("RenderCameraBackdropOffsetSet").empty());
    EXPECT_EQ(ETrackBackdrop(nullptr), RC_FAIL);
}

// No picture files exist here: the search goes by part type and state, not by loaded rasters. The
// light added after b2 is passed over, as are both the deleted and the gone state.
TEST_F(Backgrounds, TheLastLiveBackgroundIsTheScenes)
{
    RPartDef* def = kit.Definition(PART_BACKGROUND, file);
    EXPECT_EQ(ESceneBackgroundGet(scene), nullptr);
    RPartInst* b1 = Background(def, "a.bmp");
    RPartInst* b2 = Background(def, "b.bmp");
    kit.Part(PART_LIGHT, scene);
    EXPECT_EQ(ESceneBackgroundGet(scene), b2);
    b2->state = PARTSTATE_DELETED;
    EXPECT_EQ(ESceneBackgroundGet(scene), b1);
    b1->state = PARTSTATE_GONE;
    EXPECT_EQ(ESceneBackgroundGet(scene), nullptr);
    EXPECT_EQ(ESceneBackgroundGet(nullptr), nullptr);
}

namespace {

// A 3D part whose box runs from x0 to x1, from 0.5 to 1.5 in y and from 0 to 1 in z. The lift in y
// keeps the part off the origin, so a minimum y of 0 in the scene box can only come from the
// origin.
RPartInst* PartAt(SceneKit& kit, RPartInst* scene, float x0, float x1)
{
    EPropPart record{};
    RPartInst* p = kit.Part(PART_3D, scene, record);
    RClump* c = BoxClump(x1 - x0, 1, 1);
    const RVec move = {x0, 0.5f, 0};
    RMtx* m = RenderMatrixCreate();
    RenderMatrixTranslate(m, &move, RCOMBINE_REPLACE);
    RenderClumpTransform(c, m, RCOMBINE_REPLACE);
    RenderMatrixDestroy(m);
    SceneKit::Render<RPart3dRender>(p)->clump = c;
    return p;
}

std::vector<float> Box(RPartInst* scene)
{
    float b[6];
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(ESceneBoxGet(scene, b), RC_OK);
    return std::vector<float>(b, b + 6);
}

} // namespace

// Each step adds or removes one part and computes the box anew, so the expected numbers build on
// the parts still alive from earlier steps.
TEST_F(Backgrounds, SceneBoxHoldsTheOriginAndEveryPart)
{
    ASSERT_EQ(ESceneBoxCompute(scene), RC_OK);
    EXPECT_EQ(Box(scene), std::vector<float>(6, 0.0f));
    PartAt(kit, scene, 1, 3);
    ASSERT_EQ(ESceneBoxCompute(scene), RC_OK);
    // The part starts at x = 1 and y = 0.5, yet the minimum stays 0 because the origin belongs to
    // the box.
    EXPECT_EQ(Box(scene), (std::vector<float>{0, 0, 0, 3, 1.5f, 1}));
    // A deleted part does not count; a light counts by its marker.
    PartAt(kit, scene, -5, -4)->state = PARTSTATE_DELETED;
    EPropLight lightRecord{};
    lightRecord.marker = 1;
    RPartInst* light = kit.Part(PART_LIGHT, scene, lightRecord);
    ASSERT_EQ(EBuildLightMarker(&SceneKit::Render<RLightRender>(light)->marker, &lightRecord), RC_OK);
    ASSERT_EQ(ESceneBoxCompute(scene), RC_OK);
    // The marker reaches 0.1 to each side of the origin and so moves the minimum only. The deleted
    // part would have pulled x down to -5.
    EXPECT_EQ(Box(scene), (std::vector<float>{-0.1f, -0.1f, -0.1f, 3, 1.5f, 1}));
    // A light without a marker stops the walk with what was gathered so far.
    RPartInst* bare = kit.Part(PART_LIGHT, scene, lightRecord);
    // Added after the bare light, so the stopped walk does not reach it and the maximum x stays 3
    // instead of 8.
    PartAt(kit, scene, 7, 8);
    EXPECT_EQ(ESceneBoxCompute(scene), RC_FAIL);
    EXPECT_EQ(Box(scene)[3], 3.0f);
    // Deleted parts are skipped before their marker matters, so the walk now gets through to the
    // part that ends at x = 8.
    bare->state = PARTSTATE_DELETED;
    ASSERT_EQ(ESceneBoxCompute(scene), RC_OK);
    EXPECT_EQ(Box(scene)[3], 8.0f);
    // Growing takes lights and 3D parts only.
    EXPECT_EQ(ESceneBoxGrow(scene, kit.Part(PART_MATERIAL, nullptr)), RC_OK);
    EXPECT_EQ(ESceneBoxCompute(kit.Part(PART_SCENE, doc)), RC_FAIL);   // no record

    // A stored inverted box comes back with its corners swapped whole.
    EPropScene* record = SceneKit::Props<EPropScene>(scene);
    // Only x is inverted here, 5 against 1. The corners are exchanged as a whole, so y and z,
    // which were in order, come back reversed.
    const float stored[6] = {5, 0, 0, 1, 2, 3};
    memcpy(record->boxMin, stored, sizeof stored);
    EXPECT_EQ(Box(scene), (std::vector<float>{1, 2, 3, 5, 0, 0}));
    EXPECT_EQ(record->boxMin[0], 5.0f);   // the record keeps what it holds
}
