// Catalog item previews and object viewers: the sample cube of the shipped resource file
// wearing a material, 3D parts seen through their own views or the default camera, and the
// viewer's lens, title, pick and spin. Nothing of a preview may stay behind.
#include <math.h>
#include <vector>
#include "bitmap_kit.h"
#include "fixturefiles.h"
#include "scene_kit.h"
#include "core/scenebuild.h"
#include "rcore.h"

namespace {

// The view window a camera gets from a lens, for comparing.
std::pair<float, float> LensWindow(float lens, int32_t size)
{
    // The lens is set on a throwaway camera, so the expected window comes from the engine's own
    // lens routine and no number is written down here. The camera goes before the return, which
    // keeps the live object counts of the callers undisturbed.
    RCam* c = RenderCameraCreate(size, size);
    ECameraLensSet(c, lens, size, size);
    float w = 0, h = 0;
    RenderCameraViewWindowGet(c, &w, &h);
    RenderCameraDestroy(c);
    return {w, h};
}

// The tests compare this pair with LensWindow by plain equality, without a tolerance, so both
// sides must be set up with the same lens and the same size.
std::pair<float, float> WindowOf(RCam* camera)
{
    float w = 0, h = 0;
    RenderCameraViewWindowGet(camera, &w, &h);
    return {w, h};
}

RVec Sub(RVec a, RVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(RVec a, RVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RVec Scaled(RVec a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// A vertex of the clump in world coordinates.
RVec WorldVertex(RClump* clump, int32_t n)
{
    // The vertex comes in the clump's own coordinates and is then carried through the world
    // matrix. Without that step a turn of the clump would not show in the result.
    RVec v{};
    RenderClumpVertexGet(clump, n, &v);
    RMtx* m = RenderMatrixCreate();
    RenderClumpWorldMatrixGet(clump, m);
    RenderPointTransform(&v, m);
    RenderMatrixDestroy(m);
    return v;
}

// Gives one entry for each polygon visited, so a material worn by several polygons appears several
// times. The lambda captures nothing, which lets it pass as a plain callback; the vector reaches
// it through the user pointer.
std::vector<RMat*> PolygonMaterials(RClump* clump)
{
    std::vector<RMat*> out;
    RenderClumpForAllPolygons(
        clump,
        [](RPoly* p, void* all) {
            static_cast<std::vector<RMat*>*>(all)->push_back(RenderPolygonMaterialGet(p));
            return p;
        },
        &out);
    return out;
}

// The fixture owns what its helpers make: Texture, Material and Part3d record their objects in the
// members below, and TearDown frees them. Tests free just what the engine hands back to them.
class Previews : public EngineTest {
protected:
    void SetUp() override
    {
        // BinDir ends in a separator, as the joined path on the next line shows, while Start gets
        // the folder without it: "C:\bin\" becomes "C:\bin".
        Start(BinDir().substr(0, BinDir().size() - 1));
        ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
        resource = FileNamed("resource.kvm");
        ASSERT_NE(resource, nullptr);
        doc = kit.Document(nullptr);
    }
    void TearDown() override
    {
        // Users go before what they use: materials before the texture they wear, the texture
        // before the raster it was made from. The engine is closed last, because these calls still
        // need it. The null checks matter when a test made no texture or SetUp stopped early.
        for (RMat* m : materials)
            RenderMaterialRelease(m);
        for (RClump* c : clumps)
            RenderClumpDestroy(c);
        if (texture)
            RenderTextureDestroy(texture);
        if (raster)
            RenderRasterDestroy(raster);
        EngineTest::TearDown();
    }

    // A picture of one colour as the materials' texture.
    RTex* Texture(COLORREF colour)
    {
        HDC screen = GetDC(nullptr);
        // The bitmap is made to match the screen, not the memory DC: a new memory DC holds a
        // monochrome bitmap, and a bitmap compatible with it would lose the colour.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 8, 8};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // GDI wants a bitmap out of its DC before it is read or deleted, so the old one goes back
        // in before the raster is made.
        SelectObject(dc, old);
        RBitmapPair pair = {screen, bitmap};
        raster = RenderRasterFromBitmap(&pair, 5);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        // There is one slot for the raster and one for the texture, so a test calls this at most
        // once; a second call would overwrite the pointers TearDown needs.
        texture = RenderTextureCreate(raster);
        return texture;
    }

    // A material part under parent, lit by its own colour alone.
    RPartInst* Material(RPartInst* parent, RTex* tex = nullptr)
    {
        EPropMaterial record{};
        record.texture.tileWidth = 1.0f;
        record.texture.tileHeight = 1.0f;
        RPartInst* m = kit.Part(PART_MATERIAL, parent, record);
        RMat* mat = RenderMaterialCreate();
        RenderMaterialSurfaceSet(mat, 1.0f, 0.0f, 0.0f);
        // White leaves the texture's colour as it is, which the exact comparison of the middle
        // pixel relies on.
        RenderMaterialColorSet(mat, 1.0f, 1.0f, 1.0f);
        if (tex)
            RenderMaterialTextureSet(mat, tex);
        // The part merely points at the material. The reference held in the materials list is the
        // one TearDown releases.
        SceneKit::Render<RMaterialRender>(m)->material = mat;
        materials.push_back(mat);
        return m;
    }

    // A 3D part whose clump stands at (3, 1, 0).
    RPartInst* Part3d()
    {
        EPropPart record{};
        RPartInst* p = kit.Part(PART_3D, doc, record);
        RClump* c = BoxClump(0.5f, 0.5f, 0.5f);
        RMtx* m = RenderMatrixCreate();
        // The clump is put off the origin on purpose: a preview that forgot to move its copy would
        // show x = 3 and y = 1 instead of 0.
        const RVec at = {3.0f, 1.0f, 0.0f};
        RenderMatrixTranslate(m, &at, RCOMBINE_REPLACE);
        RenderClumpTransform(c, m, RCOMBINE_REPLACE);
        RenderMatrixDestroy(m);
        SceneKit::Render<RPart3dRender>(p)->clump = c;
        clumps.push_back(c);
        return p;
    }

    // The shipped part of that name, as the file's scene holds it (by default the resource
    // file's sample parts).
    RPartInst* SamplePart(const char* name, RFile* file = nullptr)
    {
        // A default argument cannot name a member of the object, so null stands for the resource
        // file.
        if (!file)
            file = resource;
        // Searches the file's declarations in table order, each one down through its contents, and
        // returns the first match. A name that is not found gives null, so callers assert the
        // result before using it.
        for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s))
            if (RPartInst* found = Find(file, EPartInstAt(file->decls, s), name))
                return found;
        return nullptr;
    }
    // The part itself is tested before its contents, so an outer part wins over an inner one of
    // the same name. A table slot may yield no part, and the recursion ends there.
    RPartInst* Find(RFile* file, RPartInst* in, const char* name)
    {
        if (!in)
            return nullptr;
        // Parts of other kinds are not asked for a name, but their contents are still searched, so
        // a 3D part inside a scene is found.
        UStr shown = in->kind == PART_3D ? ESummaryNameGet(file, in) : nullptr;
        // The text of a UStr starts after one leading byte, which is skipped for the comparison.
        if (shown && strcmp(shown + 1, name) == 0)
            return in;
        for (int32_t s = LHTableHead(in->contents); s >= 0; s = LHTableItemNext(in->contents, s))
            if (RPartInst* found = Find(file, EPartInstAt(in->contents, s), name))
                return found;
        return nullptr;
    }

    SceneKit kit;
    RFile* resource = nullptr;
    RPartInst* doc = nullptr;
    RTex* texture = nullptr;
    RRas* raster = nullptr;
    std::vector<RMat*> materials;
    std::vector<RClump*> clumps;
};

TEST_F(Previews, TexturedMaterialShowsTheCentredCubeOnTheWindowColour)
{
    RPartInst* material = Material(doc, Texture(RGB(255, 0, 0)));
    // Counted once the material and its texture exist, so that a difference at the end can come
    // only from making the preview.
    int32_t live = rcLiveObjectCount();
    Pixels p = PreviewPixels(material);
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 64);
    // The sample cube stands 2 m off the origin in its scene: only centred does it show.
    EXPECT_EQ(p.At(32, 32), 0xFF0000u);
    // The corners must keep the window colour, which shows that the cube does not fill the picture
    // and that the background was cleared.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_EQ(p.At(x, y), WindowColour()) << x << "," << y;
    EXPECT_EQ(rcLiveObjectCount(), live);
}

TEST_F(Previews, PartIsMovedToTheOriginAndSeenThroughItsOwnViewElseTheDefault)
{
    struct Case {
        bool view;
        RVec position;
        float lens;
        int32_t projection;
    } cases[] = {{false, {0, 0, 1}, 88.0f, RPROJ_PERSPECTIVE}, {true, {0, 2, 5}, 50.0f, RPROJ_PARALLEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view ? "with a view" : "default camera");
        RPartInst* part = Part3d();
        if (c.view) {
            EPropView record{};
            // A projection of 0 in the record must come out as RPROJ_PARALLEL. The case without a
            // view expects perspective, so the two cannot be confused.
            record.projection = 0;
            // The camera is expected at exactly this position even though the part itself moves
            // from (3, 1, 0) to the origin.
            record.camera.position[1] = 2.0f;
            record.camera.position[2] = 5.0f;
            record.camera.lens = 50.0f;
            RPartInst* v = kit.Part(PART_VIEW, part, record);
            // With the view's ready camera gone, the preview has to make its own from the record.
            // The pointer is cleared so that nobody follows it to the destroyed camera.
            RenderCameraDestroy(SceneKit::Render<RViewRender>(v)->camera);
            SceneKit::Render<RViewRender>(v)->camera = nullptr;
        }
        int32_t live = rcLiveObjectCount();
        ESObjView view{};
        ASSERT_EQ(EPreviewBuild(part, 64, 64, RGB(1, 2, 3), &view), RC_OK);
        ASSERT_NE(view.camera, nullptr);
        RVec at{};
        RenderCameraPositionGet(view.camera, &at);
        EXPECT_NEAR(at.x, c.position.x, 1e-5);
        EXPECT_NEAR(at.y, c.position.y, 1e-5);
        EXPECT_NEAR(at.z, c.position.z, 1e-5);
        EXPECT_EQ(RenderCameraProjectionGet(view.camera), c.projection);
        EXPECT_EQ(WindowOf(view.camera), LensWindow(c.lens, 64));
        float r, g, b;
        RenderCameraBackColorGet(view.camera, &r, &g, &b);
        // The three channels of RGB(1, 2, 3) differ, so red and blue in the wrong order would
        // fail: red must be 1/255 and blue 3/255.
        EXPECT_NEAR(r, 1 / 255.0f, 1e-6);
        EXPECT_NEAR(b, 3 / 255.0f, 1e-6);
        // The copy, not the part's own clump, and at the origin.
        EXPECT_NE(view.object, SceneKit::Render<RPart3dRender>(part)->clump);
        RVec p{};
        RenderClumpPositionGet(view.object, &p);
        EXPECT_NEAR(p.x, 0.0f, 1e-5);
        EXPECT_NEAR(p.y, 0.0f, 1e-5);
        // Whoever builds a preview destroys its scene and its camera. The object is not destroyed
        // separately; it goes with the scene, as the count below confirms.
        RenderSceneDestroy(view.scene);
        RenderCameraDestroy(view.camera);
        EXPECT_EQ(rcLiveObjectCount(), live);
    }
}

TEST_F(Previews, PartWithTwoMaterialsWearsTheLaterOne)
{
    RPartInst* part = Part3d();
    Material(part);
    RPartInst* later = Material(part);
    ESObjView view{};
    ASSERT_EQ(EPreviewBuild(part, 64, 64, 0, &view), RC_OK);
    // Pointers are compared, so the copy must wear the part's very material and not a duplicate of
    // it.
    RMat* expected = SceneKit::Render<RMaterialRender>(later)->material;
    std::vector<RMat*> worn = PolygonMaterials(view.object);
    // Without this an object with no polygons would pass, as the loop below would check nothing.
    ASSERT_FALSE(worn.empty());
    for (RMat* m : worn)
        EXPECT_EQ(m, expected);
    RenderSceneDestroy(view.scene);
    RenderCameraDestroy(view.camera);
}

TEST_F(Previews, WhatCannotBeShownGivesMinusTwoAndLeavesNothing)
{
    EPropLight lightRecord{};
    lightRecord.type = 2;
    lightRecord.brightness = 1.0f;
    lightRecord.direction[1] = -1.0f;
    RPartInst* light = kit.Part(PART_LIGHT, doc, lightRecord);
    RPartInst* background = kit.Part(PART_BACKGROUND, doc);
    RPartDef* definition = kit.Definition(PART_3D);
    RPartInst* material = Material(doc, Texture(RGB(0, 255, 0)));
    struct Case {
        const char* what;
        // Instances and definitions both pass as untyped pointers, so the engine has to find out
        // for itself what it was given.
        void* object;
        bool closeResource;
    } cases[] = {{"light", light, false},           {"background", background, false},
                 {"definition", definition, false}, {"nothing", nullptr, false},
                 {"material, no sample cube", material, true}};
    // The order counts: the case that closes the resource file comes last, because the file stays
    // closed for whatever follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.closeResource)
            Close(resource);
        // Taken after the file is closed, so that the objects freed by closing do not count as a
        // difference.
        int32_t live = rcLiveObjectCount();
        // The failure value is KV_BAD_HANDLE in the shape of a handle, not null, so a caller's
        // null check would not catch it.
        EXPECT_EQ(EPreviewNew(c.object), reinterpret_cast<HBITMAP>(KV_BAD_HANDLE));
        EXPECT_EQ(rcLiveObjectCount(), live);
    }
}

TEST_F(Previews, TheDragImageOfACatalogPartShowsItOnTheBackgroundAndOfAnythingElseIsMinusTwo)
{
    ASSERT_EQ(Open(BinDir() + "Catalog\\Furniture.kvc"), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    ASSERT_NE(catalog, nullptr);
    RPartInst* chair = SamplePart("Dining Chair", catalog);
    RPartInst* lamp = SamplePart("Floor Lamp", catalog);
    ASSERT_NE(chair, nullptr);
    ASSERT_NE(lamp, nullptr);
    const HBITMAP none = reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
    // The catalog is already open here, so its objects are part of the baseline.
    int32_t live = rcLiveObjectCount();
    for (COLORREF back : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
        SCOPED_TRACE(back);
        HBITMAP image = ESDragViewNew(chair, 64, 64, static_cast<int32_t>(back));
        ASSERT_NE(image, none);
        ASSERT_NE(image, nullptr);
        Pixels p = Read(image);
        // The caller owns the bitmap.
        EXPECT_TRUE(DeleteObject(image));
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 64);
        // A COLORREF keeps red in the low byte, the pixels read back keep it in the high one:
        // RGB(1, 2, 3) is 0x030201 as a COLORREF and becomes 0x010203 here.
        const uint32_t background = (GetRValue(back) << 16) | (GetGValue(back) << 8) | GetBValue(back);
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
            EXPECT_EQ(p.At(x, y), background) << x << "," << y;
        // The chair fills a good part of the picture.
        int covered = 0;
        for (uint32_t v : p.rgb)
            covered += v != background;
        // 64 * 64 / 10 is 409 in whole numbers, so at least 410 pixels must differ from the
        // background.
        EXPECT_GT(covered, 64 * 64 / 10);
    }
    EXPECT_EQ(rcLiveObjectCount(), live);

    // A definition, no object, and a part instance that shows nothing (the lamp's light).
    RPartInst* light = nullptr;
    for (int32_t s = LHTableHead(lamp->contents); s >= 0; s = LHTableItemNext(lamp->contents, s))
        if (RPartInst* p = EPartInstAt(lamp->contents, s); p && p->kind == PART_LIGHT)
            light = p;
    ASSERT_NE(light, nullptr);
    ASSERT_NE(chair->def, nullptr);
    // The casts give the three entries one type, which the braced list needs. The definition and
    // the light belong to a chair and a lamp that do have pictures, so being related to a showable
    // part is not enough.
    for (void* object : {static_cast<void*>(chair->def), static_cast<void*>(nullptr), static_cast<void*>(light)}) {
        EXPECT_EQ(ESDragViewNew(object, 64, 64, 0), none);
        EXPECT_EQ(rcLiveObjectCount(), live);
    }
}

TEST_F(Previews, ViewersOfAPartAndAMaterial)
{
    RPartInst* sphere = SamplePart("Sphere");
    ASSERT_NE(sphere, nullptr);
    RPartInst* material = Material(doc, Texture(RGB(0, 0, 255)));
    HWND window = WindowNew();
    int32_t index = IndexOf(resource);
    int32_t live = rcLiveObjectCount();

    ESObjView part{}, flat{};
    ASSERT_EQ(ESObjViewNew(sphere, index, &part, window), RC_OK);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Sphere");
    EXPECT_EQ(part.instance, sphere);
    EXPECT_EQ(part.window, window);
    // The viewer's picture is 256 pixels square, so the picks below aim at its middle with 128,
    // 128. A part gets a lens of 88, a material one of 44.
    EXPECT_EQ(WindowOf(part.camera), LensWindow(88.0f, 256));
    // The sphere's light now lights the preview, which owns it; the part lets go of it.
    int32_t lights = 0;
    RenderSceneForAllLights(
        part.scene, [](RLight* l, void* n) { ++*static_cast<int32_t*>(n); return l; }, &lights);
    EXPECT_EQ(lights, 1);
    RPartInst* light = nullptr;
    for (int32_t s = LHTableHead(sphere->contents); s >= 0; s = LHTableItemNext(sphere->contents, s))
        if (RPartInst* p = EPartInstAt(sphere->contents, s); p && p->kind == PART_LIGHT)
            light = p;
    ASSERT_NE(light, nullptr);
    // The part's pointers must be cleared once the preview owns the light, or both would hold it
    // and the part would be left with a dead pointer after the viewer is destroyed.
    EXPECT_EQ(SceneKit::Render<RLightRender>(light)->light, nullptr);
    EXPECT_EQ(SceneKit::Render<RLightRender>(light)->marker, nullptr);
    ASSERT_EQ(ESObjViewNew(material, index, &flat, window), RC_OK);
    EXPECT_EQ(WindowOf(flat.camera), LensWindow(44.0f, 256));

    // Rendered into the window's DC; the object in the middle, nothing in a corner.
    HDC dc = GetDC(window);
    EXPECT_EQ(ESObjViewRender(window, dc, &part), RC_OK);
    ReleaseDC(window, dc);
    EXPECT_EQ(ESObjViewPick(&part, POINT{128, 128}), 1);
    EXPECT_EQ(ESObjViewPick(&part, POINT{3, 3}), 0);
    // The copy shares its handles with the original, so it is never destroyed itself. Clearing the
    // scene here leaves the original whole for the calls below.
    ESObjView bare = part;
    bare.scene = nullptr;
    EXPECT_EQ(ESObjViewPick(&bare, POINT{128, 128}), 0);

    EXPECT_EQ(ESObjViewDestroy(&part), RC_OK);
    EXPECT_EQ(ESObjViewDestroy(&flat), RC_OK);
    // The first destroy must leave the record in a state the second one recognises, so that a
    // repeated call is refused instead of freeing twice.
    EXPECT_EQ(ESObjViewDestroy(&part), RC_FAIL);
    EXPECT_EQ(rcLiveObjectCount(), live);
    DestroyWindow(window);
}

TEST_F(Previews, DraggingTurnsTheObjectAboutTheCameraAxesThroughItsCentre)
{
    RPartInst* cube = SamplePart("Cube1");
    ASSERT_NE(cube, nullptr);
    HWND window = WindowNew();
    ESObjView view{};
    ASSERT_EQ(ESObjViewNew(cube, IndexOf(resource), &view, window), RC_OK);
    // The axes are read once, before the first spin, and serve both cases: the object turns while
    // the camera stays where it is.
    RVec up{}, right{};
    RenderCameraUpGet(view.camera, &up);
    RenderCameraRightGet(view.camera, &right);
    const RVec centre = {view.centre[0], view.centre[1], view.centre[2]};
    struct Case {
        POINT move;
        RVec axis;
    } cases[] = {{{10, 0}, up}, {{0, 10}, right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.x ? "right" : "down");
        // Read afresh in each round, because the second drag starts from where the first left the
        // object. Vertex 1 must lie off the axis, or the angle below would divide by zero.
        RVec before = Sub(WorldVertex(view.object, 1), centre);
        ASSERT_EQ(ESObjViewSpin(&view, c.move), RC_OK);
        RVec after = Sub(WorldVertex(view.object, 1), centre);
        // The centre stays, the part along the axis stays, the rest turns by 10 degrees.
        ESObjView moved = view;
        // The centre is worked out anew in a copy, so the viewer's stored centre remains the value
        // to compare with.
        ASSERT_EQ(ESObjViewCenter(&moved), RC_OK);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(moved.centre[i], view.centre[i], 1e-4);
        EXPECT_NEAR(Dot(before, c.axis), Dot(after, c.axis), 1e-4);
        // Takes away the part along the axis, which needs an axis of length 1. With the axis (0,
        // 1, 0), an offset of (1, 1, 1) leaves (1, 0, 1), and the angle is measured between such
        // remainders.
        RVec b = Sub(before, Scaled(c.axis, Dot(before, c.axis)));
        RVec a = Sub(after, Scaled(c.axis, Dot(after, c.axis)));
        float cosine = Dot(a, b) / sqrtf(Dot(a, a) * Dot(b, b));
        // A drag of 10 pixels must give 10 degrees. The arc cosine tells the size of the turn, not
        // its sense.
        EXPECT_NEAR(acosf(cosine) * 180.0f / 3.14159265f, 10.0f, 0.05f);
    }
    EXPECT_EQ(ESObjViewDestroy(&view), RC_OK);
    DestroyWindow(window);
}

TEST_F(Previews, ViewerThatCannotBeMadeLeavesAnEmptyRecord)
{
    EPropLight record{};
    record.type = 2;
    record.brightness = 1.0f;
    record.direction[1] = -1.0f;
    RPartInst* light = kit.Part(PART_LIGHT, doc, record);
    RPartInst* cube = SamplePart("Cube1");
    HWND window = WindowNew();
    int32_t live = rcLiveObjectCount();
    ESObjView view{};
    // Three failures share one record: a file index with no file behind it, no object, and a
    // light, which cannot be viewed. The check after them would also catch a field left over from
    // an earlier attempt.
    EXPECT_EQ(ESObjViewNew(cube, 77, &view, window), RC_FAIL);
    EXPECT_EQ(ESObjViewNew(nullptr, IndexOf(resource), &view, window), RC_FAIL);
    EXPECT_NE(ESObjViewNew(light, IndexOf(resource), &view, window), RC_OK);
    EXPECT_TRUE(!view.camera && !view.scene && !view.object && !view.instance && !view.window);
    EXPECT_EQ(rcLiveObjectCount(), live);
    DestroyWindow(window);
}

} // namespace
