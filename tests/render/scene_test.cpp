// Clump hierarchies, matrices, boxes, picking, walks, cameras and who owns what.
#include <cmath>
#include "render_fixture.h"

namespace {

// Compares component by component, within tol. A failure is reported at these lines and not at the
// caller's, so the values printed are the clue to which check failed.
void ExpectVec(RVec want, RVec got, float tol = 1e-5f)
{
    EXPECT_NEAR(want.x, got.x, tol);
    EXPECT_NEAR(want.y, got.y, tol);
    EXPECT_NEAR(want.z, got.z, tol);
}

// Counter for a polygon walk whose callback receives an integer instead of a pointer. A lambda
// without captures has no other place to keep a count between calls. Set it to 0 before each such
// walk.
int gPolysSeen = 0;

// Takes the vertex from clump coordinates to world coordinates through the clump's world matrix,
// which includes its parents. It is transformed as a point, so translations count.
RVec WorldOfVertex(RClump* c, int32_t n)
{
    RVec p;
    RenderClumpVertexGet(c, n, &p);
    RMtx* w = Matrix();
    RenderClumpWorldMatrixGet(c, w);
    RenderPointTransform(&p, w);
    RenderMatrixDestroy(w);
    return p;
}

}  // namespace

// A child at (0, 2, 0) under a parent at (1, 0, 0), then a quarter turn about z combined in
// each mode: the child's origin and its vertex (1, 0, 0) land where p' = p.M says.
TEST_F(RenderTest, CombineModesOnAChildGiveExpectedWorldPositions)
{
    // Take the AFTER row: the child's vertex (1, 0, 0) moves to (1, 2, 0), turns to (-2, 1, 0),
    // and the parent's shift by 1 in x makes it (-1, 1, 0). With BEFORE it turns to (0, 1, 0)
    // first, then moves to (0, 3, 0) and ends at (1, 3, 0).
    struct Case {
        int32_t mode;
        RVec origin, vertex;
    } cases[] = {
        {RCOMBINE_REPLACE, {1, 0, 0}, {1, 1, 0}},    // own = R
        {RCOMBINE_BEFORE, {1, 2, 0}, {1, 3, 0}},     // own = R.T: turned, then moved
        {RCOMBINE_AFTER, {-1, 0, 0}, {-1, 1, 0}},    // own = T.R: moved, then turned about the parent's origin
    };
    for (const Case& c : cases) {
        // Each mode gets a fresh hierarchy, because the combined matrix of one case would carry
        // over into the next.
        RClump* parent = RenderClumpCreate(0, 0);
        RClump* child = RenderClumpCreate(1, 0);
        RenderClumpVertexAdd(child, 1, 0, 0);
        ASSERT_EQ(parent, RenderClumpChildAdd(parent, child));
        Translate(parent, 1, 0, 0, RCOMBINE_REPLACE);
        Translate(child, 0, 2, 0, RCOMBINE_REPLACE);
        Rotate(child, 0, 0, 1, 90, c.mode);

        RVec pos;
        // The position read is the world one: the parent's shift is part of the expected origins.
        ASSERT_EQ(child, RenderClumpPositionGet(child, &pos));
        ExpectVec(c.origin, pos);
        ExpectVec(c.vertex, WorldOfVertex(child, 1));
        // The box holds the minimum corner in its first three numbers and the maximum in the last
        // three. With a single vertex both corners are that vertex.
        float box[6];
        RenderClumpBoxGet(child, box);
        ExpectVec(c.vertex, RVec{box[0], box[1], box[2]});
        ExpectVec(c.vertex, RVec{box[3], box[4], box[5]});
        EXPECT_EQ(parent, RenderClumpRootGet(child));
        EXPECT_EQ(1, RenderClumpDestroy(parent));
        EXPECT_EQ(0, RenderClumpDestroy(child)) << "destroyed with its parent";
    }
}

TEST_F(RenderTest, WorldAndLocalBoxesOfARotatedHierarchy)
{
    // The root has no vertices and serves as a pure transform, so the same hierarchy also covers
    // the box of an empty clump.
    RClump* root = RenderClumpCreate(0, 0);
    RClump* child = RenderClumpCreate(2, 0);
    RenderClumpVertexAdd(child, 0, 0, 0);
    RenderClumpVertexAdd(child, 2, 1, 0.5f);
    RenderClumpChildAdd(root, child);
    Rotate(root, 0, 1, 0, 90, RCOMBINE_REPLACE);   // x -> -z, z -> x
    // AFTER applies the shift once the turn is done, so it runs along world x. Combined BEFORE,
    // the shift itself would be turned and the root would land at (0, 0, -10).
    Translate(root, 10, 0, 0, RCOMBINE_AFTER);
    Translate(child, 0, 0, 1, RCOMBINE_REPLACE);

    float box[6];
    ASSERT_EQ(child, RenderClumpLocalBoxGet(child, box));
    // The local box leaves out every matrix: it spans the two vertices as they were added,
    // although root and child have both been placed by now.
    const float local[6] = {0, 0, 0, 2, 1, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(local[i], box[i]);
    // Child points (x, y, z + 1), turned: (z + 1, y, -x), then moved by 10 in x.
    ASSERT_EQ(child, RenderClumpBoxGet(child, box));
    // Vertex (0, 0, 0) goes to (11, 0, 0) and (2, 1, 0.5) to (11.5, 1, -2). The turn swaps which
    // point has the smaller z, so the corners must be sorted again per axis.
    const float world[6] = {11, 0, -2, 11.5f, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(world[i], box[i], 1e-5f) << i;
    // A clump without vertices: the point at its world origin.
    ASSERT_EQ(root, RenderClumpBoxGet(root, box));
    const float point[6] = {10, 0, 0, 10, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(point[i], box[i], 1e-5f);
    // In its own coordinates the empty clump's box is the origin. The array still holds the world
    // box from before, so the zeros show that all six numbers were written.
    RenderClumpLocalBoxGet(root, box);
    for (float v : box)
        EXPECT_EQ(0.0f, v);
}

TEST_F(RenderTest, HierarchyRulesAndWalkOrder)
{
    RScene* scene = RenderSceneCreate();
    RClump* a = RenderClumpCreate(0, 0);
    RClump* b = RenderClumpCreate(0, 0);
    RClump* c = RenderClumpCreate(0, 0);
    RClump* d = RenderClumpCreate(0, 0);
    // The tree is a with children b and d, and b with child c. The refusals that follow must leave
    // it as it is, since the walk further down checks its shape.
    ASSERT_EQ(a, RenderClumpChildAdd(a, b));
    ASSERT_EQ(b, RenderClumpChildAdd(b, c));
    ASSERT_EQ(a, RenderClumpChildAdd(a, d));
    // c already sits below a, so a under c would close a ring, and a walk or a destroy would never
    // reach an end.
    EXPECT_EQ(nullptr, RenderClumpChildAdd(c, a)) << "no loops";
    EXPECT_EQ(nullptr, RenderClumpChildAdd(d, b)) << "already parented";
    EXPECT_EQ(nullptr, RenderSceneClumpAdd(scene, b)) << "children are not roots";
    ASSERT_EQ(scene, RenderSceneClumpAdd(scene, a));
    // Adding a member again succeeds without a second entry; the count of 1 on the next line is
    // what proves it.
    EXPECT_EQ(scene, RenderSceneClumpAdd(scene, a));
    EXPECT_EQ(1, RenderSceneRootClumpCount(scene));
    // Returning the clump tells the walk to go on. The walk hands arg through untouched, so the
    // caller picks its type and must pass a vector of clump pointers here.
    auto collect = [](RClump* k, void* arg) -> RClump* {
        static_cast<std::vector<RClump*>*>(arg)->push_back(k);
        return k;
    };
    RClump* e = RenderClumpCreate(0, 0);
    RenderSceneClumpAdd(scene, e);
    std::vector<RClump*> roots;
    EXPECT_EQ(scene, RenderSceneForAllClumps(scene, collect, &roots));
    // Roots come in the order they were added, and the children of a are not among them.
    EXPECT_EQ((std::vector<RClump*>{a, e}), roots);

    std::vector<RClump*> order;
    EXPECT_EQ(a, RenderClumpForAllInHierarchy(a, collect, &order));
    // Depth first, with children in the order they were added: c comes before d because b's branch
    // is finished first. Level by level it would be a, b, d, c.
    EXPECT_EQ((std::vector<RClump*>{a, b, c, d}), order);

    // A callback answering 0 stops the walk, which then answers 0.
    int seen = 0;
    // The count reaches 2 at b, so c and d are not visited and seen stays at 2.
    auto stopAtSecond = [](RClump* k, void* arg) -> RClump* {
        return ++*static_cast<int*>(arg) == 2 ? nullptr : k;
    };
    EXPECT_EQ(nullptr, RenderClumpForAllInHierarchy(a, stopAtSecond, &seen));
    EXPECT_EQ(2, seen);
    // Hiding through the integer walk with the library's own setter.
    EXPECT_EQ(a, RenderClumpForAllInHierarchyInt(a, RenderClumpVisibilitySet, RCLUMP_HIDDEN));
    // d is the last clump of the walk, so its flag shows that the setter's answers let the walk
    // run to the end.
    EXPECT_EQ(RCLUMP_HIDDEN, d->visibility);

    // A clump moved to another scene leaves the first.
    RScene* other = RenderSceneCreate();
    ASSERT_EQ(other, RenderSceneClumpAdd(other, a));
    // The one root left in the first scene is e. Roots count once however many children they have,
    // so moving a takes b, c and d along.
    EXPECT_EQ(1, RenderSceneRootClumpCount(scene));
    EXPECT_EQ(a, RenderClumpRemove(a));
    EXPECT_EQ(0, RenderSceneRootClumpCount(other));
    EXPECT_EQ(a, RenderClumpRemove(a)) << "no scene: success, no change";
}

TEST_F(RenderTest, DuplicateIsADeepCopyInNoScene)
{
    RScene* scene = RenderSceneCreate();
    RMat* mat = RenderMaterialCreate();
    RClump* root = MakeCube(mat);
    RClump* kid = RenderClumpCreate(1, 0);
    // The child keeps no matrix of its own, so its world position depends on the root's
    // translation alone: (7, 8, 9) + (1, 2, 3) = (8, 10, 12).
    RenderClumpVertexAdd(kid, 7, 8, 9);
    RenderClumpVertexUVSet(kid, 1, 0.25f, 0.75f);
    RenderClumpChildAdd(root, kid);
    Translate(root, 1, 2, 3, RCOMBINE_REPLACE);
    RenderClumpVisibilitySet(kid, RCLUMP_HIDDEN);
    RenderSceneClumpAdd(scene, root);

    RClump* copy = RenderClumpDuplicate(root);
    ASSERT_NE(nullptr, copy);
    // The original is in a scene by now; the copy must not join it, and the caller has to add or
    // destroy the copy itself.
    EXPECT_EQ(nullptr, copy->scene);
    EXPECT_EQ(6, RenderClumpPolygonCount(copy));
    EXPECT_EQ(mat, RenderPolygonMaterialGet(&copy->polys[3])) << "materials are shared";
    ASSERT_EQ(1u, copy->children.size());
    // A different pointer with the same flag, texture coordinates and world position is what makes
    // the copy deep. The position also proves that the copied root kept its matrix.
    RClump* kc = copy->children[0];
    EXPECT_NE(kid, kc);
    EXPECT_EQ(RCLUMP_HIDDEN, kc->visibility);
    float u, v;
    RenderClumpVertexUVGet(kc, 1, &u, &v);
    EXPECT_EQ(0.25f, u);
    EXPECT_EQ(0.75f, v);
    ExpectVec(RVec{8, 10, 12}, WorldOfVertex(kc, 1));

    // The original can go; the copy keeps the shared material alive.
    RenderMaterialRelease(mat);
    RenderSceneDestroy(scene);
    // Setting a colour serves as a probe: it answers the handle while the material lives and null
    // once it is freed.
    EXPECT_EQ(mat, RenderMaterialColorSet(mat, 1, 0, 0));
    RenderClumpDestroy(copy);
    EXPECT_EQ(nullptr, RenderMaterialColorSet(mat, 1, 0, 0));
}

TEST_F(RenderTest, DestroyingASceneFreesItsClumpsLightsAndWhatTheyHold)
{
    RScene* scene = RenderSceneCreate();
    RMat* mat = RenderMaterialCreate();
    // The chain is scene, cube, polygons, material, texture, raster. The test never destroys ras
    // itself and expects it to go with the texture that uses it.
    RRas* ras = rcRasterNew(4, 4);
    RTex* tex = RenderTextureCreate(ras);
    RenderMaterialTextureSet(mat, tex);
    // This and the material's release below give up the creator's references. From then on the
    // objects live only through what holds them, so the scene's end can free the whole chain.
    RenderTextureDestroy(tex);
    RClump* cube = MakeCube(mat);
    RenderMaterialRelease(mat);
    RClump* child = RenderClumpCreate(0, 0);
    RenderClumpChildAdd(cube, child);
    RenderSceneClumpAdd(scene, cube);
    RVec p{0, 1, 0};
    RLight* light = RenderLightCreate(RLIGHT_POINT, &p, 1);
    RenderSceneLightAdd(scene, light);
    // No handle to the duplicate is kept, so the live count is the one check that covers it.
    RenderSceneLightAdd(scene, RenderLightDuplicate(light));
    EXPECT_GT(rcLiveObjectCount(), 0);

    // Still alive while the polygons hold them.
    EXPECT_EQ(mat, RenderMaterialColorSet(mat, 1, 1, 1));
    EXPECT_EQ(ras, RenderTextureRasterGet(tex));

    EXPECT_EQ(1, RenderSceneDestroy(scene));
    // Read before TearDown closes the library, so this zero is the work of the scene's destruction
    // and not of the close.
    EXPECT_EQ(0, rcLiveObjectCount());
    // Freed handles answer 0 and touch nothing.
    EXPECT_EQ(0, RenderSceneDestroy(scene));
    // Each kind of function has its own failure value: 0 for the kind and destroy calls, null for
    // setters and -1 for counts and sizes, where 0 could be a real answer.
    EXPECT_EQ(0, RenderLightKindGet(light));
    EXPECT_EQ(-1, RenderClumpPolygonCount(cube));
    EXPECT_EQ(nullptr, RenderMaterialColorSet(mat, 1, 1, 1));
    EXPECT_EQ(-1, RenderRasterWidthGet(ras));
}

TEST_F(RenderTest, ReferencesAreDroppedOnceAndHandlesOfTheWrongKindRefused)
{
    RMat* mat = RenderMaterialCreate();
    RClump* c = MakeCube(mat);
    // The creator's reference can be given up once. A second release must not eat into the six
    // held by the polygons, or the material would vanish under them.
    EXPECT_EQ(1, RenderMaterialRelease(mat));
    EXPECT_EQ(0, RenderMaterialRelease(mat)) << "the creator's reference is gone";
    EXPECT_EQ(mat, RenderMaterialOpacitySet(mat, 0.5f)) << "the polygons still hold it";
    // The cast gives a real, living handle of another kind, so a check that merely asks whether
    // the object exists would let it through.
    EXPECT_EQ(nullptr, RenderMaterialColorSet(reinterpret_cast<RMat*>(c), 1, 1, 1));
    EXPECT_EQ(0, RenderLightDestroy(reinterpret_cast<RLight*>(c)));
    RenderClumpDestroy(c);

    // A raster used as a backdrop lives until the camera lets go of it.
    RRas* ras = rcRasterNew(2, 2);
    RCam* cam = RenderCameraCreate(8, 8);
    RenderCameraBackdropSet(cam, ras);
    // Destroying answers 1 although the raster stays: it ends the creator's claim, and the camera
    // still holds one. Clearing the backdrop drops that last one.
    EXPECT_EQ(1, RenderRasterDestroy(ras));
    EXPECT_EQ(ras, RenderCameraBackdropGet(cam));
    EXPECT_EQ(2, RenderRasterWidthGet(ras));
    RenderCameraBackdropSet(cam, nullptr);
    EXPECT_EQ(-1, RenderRasterWidthGet(ras));
    RenderCameraDestroy(cam);
    EXPECT_EQ(0, rcLiveObjectCount());
}

TEST_F(RenderTest, ClosingFreesEverythingAndCreatorsFailWhileClosed)
{
    // No handles are kept on purpose: the scene with its cube, the camera and the matrix can be
    // reached by the close alone.
    RenderSceneClumpAdd(RenderSceneCreate(), MakeCube(nullptr));
    RenderCameraCreate(16, 16);
    RenderMatrixCreate();
    RenderClose();
    EXPECT_EQ(0, rcLiveObjectCount());
    EXPECT_EQ(nullptr, RenderSceneCreate());
    EXPECT_EQ(nullptr, RenderClumpCreate(0, 0));
    EXPECT_EQ(nullptr, RenderMatrixCreate());
    EXPECT_EQ(nullptr, RenderMaterialCreate());
    EXPECT_EQ(nullptr, RenderCameraCreate(4, 4));
    RVec v{0, -1, 0};
    EXPECT_EQ(nullptr, RenderLightCreate(RLIGHT_DIRECTIONAL, &v, 1));
    // An unknown name is refused and the library stays closed. The next line opens it again, so
    // that TearDown has an open library to close.
    EXPECT_EQ(0, RenderOpen("Elsewhere", 0));
    EXPECT_NE(0, RenderOpen("MSWindows", 0));
}

TEST_F(RenderTest, SceneWalksMayRemoveTheCurrentMember)
{
    RScene* scene = RenderSceneCreate();
    RVec v{0, -1, 0};
    for (int i = 0; i < 3; ++i)
        RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_DIRECTIONAL, &v, 1));
    // Kept now because the list is empty after the walk, and this handle is needed to show that
    // the light outlived its removal.
    RLight* first = scene->lights[0];
    // The callback takes the current light out of the list being walked. Stepping an index over
    // the live list would skip: with the first of three gone, index 1 is the third light and the
    // second stays behind.
    EXPECT_EQ(scene, RenderSceneForAllLights(scene, RenderLightRemove, nullptr));
    EXPECT_TRUE(scene->lights.empty());
    EXPECT_EQ(RLIGHT_DIRECTIONAL, RenderLightKindGet(first)) << "removed, not freed";
    EXPECT_EQ(1, RenderLightDestroy(first));
}

// Polygons: numbers from 1, normals by the right-hand rule, averaged vertex normals.
TEST_F(RenderTest, PolygonsAndNormals)
{
    RClump* c = RenderClumpCreate(4, 2);
    RenderClumpVertexAdd(c, 0, 0, 0);
    RenderClumpVertexAdd(c, 1, 0, 0);
    RenderClumpVertexAdd(c, 0, 1, 0);
    EXPECT_EQ(4, RenderClumpVertexAdd(c, 0, 0, 1));
    // With vertex 1 as the corner, xy runs x then y and faces +z, while xz runs z then x and faces
    // +y. The last list names vertex 5, and there are four.
    const int32_t xy[3] = {1, 2, 3}, xz[3] = {1, 4, 2}, bad[3] = {1, 2, 5};
    RPoly* p = RenderClumpPolygonAdd(c, 3, xy);
    RenderClumpPolygonAdd(c, 3, xz);
    EXPECT_EQ(nullptr, RenderClumpPolygonAdd(c, 3, bad));
    EXPECT_EQ(nullptr, RenderClumpPolygonAdd(c, 5, xy));
    // The two refused polygons must leave no trace in the count.
    EXPECT_EQ(2, RenderClumpPolygonCount(c));

    RVec n;
    ASSERT_EQ(p, RenderPolygonNormalGet(p, &n));
    ExpectVec(RVec{0, 0, 1}, n);
    ASSERT_EQ(c, RenderClumpVertexNormalGet(c, 1, &n));   // mean of +z and +y
    ExpectVec(RVec{0, 0.70710677f, 0.70710677f}, n);
    // The normal is set with length 3 and comes back with length 1. It also replaces the averaged
    // normal checked just before.
    RenderClumpVertexNormalSet(c, 1, 0, 3, 0);
    RenderClumpVertexNormalGet(c, 1, &n);
    ExpectVec(RVec{0, 1, 0}, n);
    ASSERT_EQ(p, RenderPolygonPointGet(p, &n));   // no pick yet: the centroid
    // The mean of (0, 0, 0), (1, 0, 0) and (0, 1, 0).
    ExpectVec(RVec{1.0f / 3, 1.0f / 3, 0}, n);
    int32_t idx[4] = {0, 0, 0, 0};
    // The array has room for four, the triangle fills three, and the answer is the number of
    // vertices the polygon has.
    EXPECT_EQ(3, RenderPolygonVerticesGet(p, idx, 4));
    EXPECT_EQ(3, idx[2]);
    float u, v;
    EXPECT_EQ(nullptr, RenderClumpVertexUVGet(c, 9, &u, &v));
}

// Drawing keeps its own copy of each clump's corners and materials: a polygon added, or given
// another material, after a draw shows in the next draw.
TEST_F(RenderTest, PolygonsAddedOrRepaintedAfterADrawShowInTheNext)
{
    RScene* scene = RenderSceneCreate();
    RClump* c = RenderClumpCreate(4, 2);
    RenderClumpVertexAdd(c, -1, -1, 0);
    RenderClumpVertexAdd(c, 1, -1, 0);
    RenderClumpVertexAdd(c, 1, 1, 0);
    RenderClumpVertexAdd(c, -1, 1, 0);
    RMat* red = MakeFlatColour(1, 0, 0);
    RMat* green = MakeFlatColour(0, 1, 0);
    RMat* blue = MakeFlatColour(0, 0, 1);
    // The two triangles split the square along the diagonal from (1, -1) to (-1, 1), so that each
    // owns one of the two pixels tested.
    const int32_t lowerLeft[3] = {1, 2, 4}, upperRight[3] = {2, 3, 4};
    RPoly* p = RenderClumpPolygonAdd(c, 3, lowerLeft);
    RenderPolygonMaterialSet(p, red);
    RenderSceneClumpAdd(scene, c);
    RCam* cam = RenderCameraCreate(64, 64);
    RVec pos{0, 0, 3};
    RenderCameraPositionSet(cam, &pos);
    DrawAll(scene, cam);
    // Pixels (26, 37) and (37, 26) mirror each other about the picture's centre. Rows count
    // downwards, so the first is low on the left. At distance 3, with a half window of 1, it shows
    // about (-0.56, -0.56).
    EXPECT_EQ(0xFF0000u, PixelAt(cam, 26, 37));
    // Nothing covers the upper half yet, so the cleared background shows. This draw also fills the
    // stored copy that the next two draws must bring up to date.
    EXPECT_EQ(0x000000u, PixelAt(cam, 37, 26));

    // Changes the material and no corner, so an update that watches only the geometry would still
    // draw red.
    RenderPolygonMaterialSet(p, green);
    DrawAll(scene, cam);
    EXPECT_EQ(0x00FF00u, PixelAt(cam, 26, 37));
    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 3, upperRight), blue);
    DrawAll(scene, cam);
    // The first triangle is checked again: adding a polygon must not disturb the one already
    // drawn.
    EXPECT_EQ(0x00FF00u, PixelAt(cam, 26, 37));
    EXPECT_EQ(0x0000FFu, PixelAt(cam, 37, 26));
    for (RMat* m : {red, green, blue})
        RenderMaterialRelease(m);
    RenderSceneDestroy(scene);
    RenderCameraDestroy(cam);
}

// Picking returns the nearest polygon under the pixel with its point and normal, skips
// hidden clumps and lines, and finds nothing outside every clump.
TEST_F(RenderTest, PickingFindsTheNearestPolygon)
{
    RScene* scene = RenderSceneCreate();
    RClump* nearCube = MakeCube(nullptr);
    RClump* farCube = MakeCube(nullptr);
    Translate(nearCube, 0.2f, 0.1f, 0, RCOMBINE_REPLACE);
    Translate(farCube, 0, 0, -3, RCOMBINE_REPLACE);
    RClump* holder = RenderClumpCreate(0, 0);   // the near cube is a leaf of a hierarchy
    RenderClumpChildAdd(holder, nearCube);
    // The far cube is added first, so answering with the first polygon hit in scene order would
    // give the wrong cube. Depth has to decide.
    RenderSceneClumpAdd(scene, farCube);
    RenderSceneClumpAdd(scene, holder);
    RCam* cam = RenderCameraCreate(64, 48);
    RVec pos{0, 0, 5};
    RenderCameraPositionSet(cam, &pos);

    // The pixel where the world point (0.1, 0, 0.5) shows: on the near cube's front face.
    float fx, fy;
    ProjectPoint(cam, RVec{0.1f, 0, 0.5f}, &fx, &fy);
    // The point lands near (32.7, 23), which rounds to pixel (33, 23).
    int32_t x = (int32_t)std::lround(fx), y = (int32_t)std::lround(fy);
    RPickRecord rec;
    ASSERT_EQ(scene, RenderScenePick(scene, cam, x, y, &rec));
    ASSERT_EQ(RPICK_CLUMP, rec.kind);
    // The record names the clump that owns the polygon, not the root in the scene; the root is
    // found by going up from it.
    EXPECT_EQ(nearCube, rec.clump);
    EXPECT_EQ(holder, RenderClumpRootGet(rec.clump));
    EXPECT_EQ(&nearCube->polys[0], rec.polygon) << "the +z face";
    for (intptr_t w : rec.reserved)
        EXPECT_EQ(0, w);
    RVec point, normal;
    // The pick stores the point it hit, in clump coordinates. World (0.1, 0, 0.5) less the cube's
    // shift (0.2, 0.1, 0) is (-0.1, -0.1, 0.5). Read it before the next pick.
    ASSERT_EQ(rec.polygon, RenderPolygonPointGet(rec.polygon, &point));
    ASSERT_EQ(rec.polygon, RenderPolygonNormalGet(rec.polygon, &normal));
    EXPECT_NEAR(0.5f, point.z, 1e-5f) << "a point on the face, clump coordinates";
    // At depth 4.5 a pixel is about 2 * 4.5 / 64 = 0.14 wide. Rounding to a whole pixel shifts the
    // point by at most half of that, 0.07, which the tolerance of 0.08 covers.
    EXPECT_NEAR(-0.1f, point.x, 0.08f);   // within a pixel
    EXPECT_NEAR(-0.1f, point.y, 0.08f);
    ExpectVec(RVec{0, 0, 1}, normal);

    // Hidden, the near cube lets the pick through to the far one.
    RenderClumpVisibilitySet(nearCube, RCLUMP_HIDDEN);
    ASSERT_EQ(scene, RenderScenePick(scene, cam, x, y, &rec));
    EXPECT_EQ(farCube, rec.clump);

    // Outside every clump: kind 0, and the pick still ran.
    ASSERT_EQ(scene, RenderScenePick(scene, cam, 0, 0, &rec));
    EXPECT_EQ(RPICK_NONE, rec.kind);
    EXPECT_EQ(nullptr, rec.clump);
    EXPECT_EQ(nullptr, RenderScenePick(scene, nullptr, 0, 0, &rec));

    // Behind the camera nothing counts; a degenerate triangle (a line) is never hit.
    RVec inside{0, 0, -3};
    RenderCameraPositionSet(cam, &inside);
    RVec back{0, 0, 1};
    RenderCameraAtSet(cam, &back);
    RenderClumpVisibilitySet(nearCube, RCLUMP_VISIBLE);
    ASSERT_EQ(scene, RenderScenePick(scene, cam, 32, 24, &rec));
    EXPECT_EQ(farCube, rec.clump) << "the far cube's back face, from inside";
    RClump* line = RenderClumpCreate(2, 1);
    RenderClumpVertexAdd(line, -5, 0, -1);
    RenderClumpVertexAdd(line, 5, 0, -1);
    // Vertex 1 appears twice, so the triangle has no area.
    const int32_t aab[3] = {1, 1, 2};
    RenderClumpPolygonAdd(line, 3, aab);
    // A scene of its own keeps the cubes from answering the pick in place of the line.
    RScene* lines = RenderSceneCreate();
    RenderSceneClumpAdd(lines, line);
    RenderCameraPositionSet(cam, &pos);
    RVec ahead{0, 0, -1};
    RenderCameraAtSet(cam, &ahead);
    // Aims straight at the line, so a miss can only come from the triangle having no area.
    ProjectPoint(cam, RVec{0, 0, -1}, &fx, &fy);
    ASSERT_EQ(lines, RenderScenePick(lines, cam, (int32_t)fx, (int32_t)fy, &rec));
    EXPECT_EQ(RPICK_NONE, rec.kind);
}

// The pick ray is the inverse of the projection, in both projections and off-centre.
TEST_F(RenderTest, PickedPointsProjectBackToTheirPixel)
{
    RScene* scene = RenderSceneCreate();
    // The wall leans: z runs from -2 at the bottom to 0 at the top. Depth thus changes from row to
    // row, and an error in it would show in some pixels.
    RVec wall[4] = {{-5, -5, -2}, {5, -5, -2}, {5, 5, 0}, {-5, 5, 0}};
    RClump* quad = MakeQuad(wall, nullptr, nullptr);
    RenderSceneClumpAdd(scene, quad);
    for (int32_t proj : {RPROJ_PERSPECTIVE, RPROJ_PARALLEL}) {
        // A new camera per projection, so no setting carries over. The position off the axis and
        // the window of its own proportions reveal a ray that assumes the defaults.
        RCam* cam = RenderCameraCreate(80, 60);
        RVec pos{0.3f, 0.2f, 4};
        RenderCameraPositionSet(cam, &pos);
        RenderCameraProjectionSet(cam, proj);
        RenderCameraViewWindowSet(cam, 0.7f, 0.5f);
        for (auto [x, y] : {std::pair{3, 5}, std::pair{40, 30}, std::pair{77, 58}}) {
            RPickRecord rec;
            ASSERT_EQ(scene, RenderScenePick(scene, cam, x, y, &rec));
            ASSERT_EQ(RPICK_CLUMP, rec.kind);
            RVec p;
            RenderPolygonPointGet(rec.polygon, &p);
            float px, py;
            // The quad has no transform, so the clump coordinates of the picked point are world
            // coordinates and can be projected directly.
            ProjectPoint(cam, p, &px, &py);
            EXPECT_NEAR((float)x, px, 1e-3f) << proj;
            EXPECT_NEAR((float)y, py, 1e-3f) << proj;
        }
        RenderCameraDestroy(cam);
    }
}

TEST_F(RenderTest, MatrixOperations)
{
    RMtx* m = Matrix();
    RVec s{2, 3, 4}, t{1, -2, 5}, axis{1, 1, 0};
    // The order is scale, turn, translate. With the scale first, the rows of the upper 3 by 3 part
    // are the turn's rows times 2, 3 and 4, still at right angles, so orthonormalising can give
    // back the exact turn.
    RenderMatrixScale(m, &s, RCOMBINE_REPLACE);
    RenderMatrixRotate(m, &axis, 40, RCOMBINE_AFTER);
    RenderMatrixTranslate(m, &t, RCOMBINE_AFTER);

    RMtx* inv = Matrix();
    ASSERT_EQ(inv, RenderMatrixInvert(inv, m));
    RVec p{0.5f, -1, 2}, q = p;
    // There and back again: the inverse must undo all three steps, and the translation is included
    // because these are points.
    RenderPointTransform(&q, m);
    RenderPointTransform(&q, inv);
    ExpectVec(p, q, 1e-5f);

    // Orthonormalising removes the scale and keeps the turn and the translation.
    RMtx* o = Matrix();
    ASSERT_EQ(o, RenderMatrixOrthonormalize(o, m));
    RVec ax;
    float deg;
    ASSERT_EQ(o, RenderMatrixRotationGet(o, &ax, &deg));
    EXPECT_NEAR(40.0f, deg, 1e-3f);
    ExpectVec(RVec{0.70710677f, 0.70710677f, 0}, ax, 1e-5f);
    float e[16];
    RenderMatrixElementsGet(o, e);
    // Elements 12 to 14 are the translation row. Translating came last, so neither the scale nor
    // the turn has touched it.
    EXPECT_NEAR(1, e[12], 1e-6f);
    EXPECT_NEAR(-2, e[13], 1e-6f);
    EXPECT_NEAR(5, e[14], 1e-6f);
    EXPECT_EQ(1, e[15]);

    // A right-hand quarter turn about z carries x onto y; RotateCos with cosine 0 is the same.
    RVec z{0, 0, 1}, x{1, 0, 0};
    RenderMatrixRotateCos(m, &z, 0.0f, 1.0f, RCOMBINE_REPLACE);
    RVec v = x;
    RenderVectorTransform(&v, m);
    ExpectVec(RVec{0, 1, 0}, v);
    RVec zero{0, 0, 0};
    // A plain rotation refuses an axis without direction, whereas RotateCos falls back to the x
    // axis, as the half turn below shows by taking y to -y.
    EXPECT_EQ(nullptr, RenderMatrixRotate(m, &zero, 10, RCOMBINE_REPLACE));
    RenderMatrixRotateCos(m, &zero, -1.0f, 1.0f, RCOMBINE_REPLACE);   // about x: a half turn
    v = RVec{0, 1, 0};
    RenderVectorTransform(&v, m);
    ExpectVec(RVec{0, -1, 0}, v);

    RenderMatrixScale(m, &zero, RCOMBINE_REPLACE);
    // Scaling by 0 flattens everything onto one point, and no matrix can undo that.
    EXPECT_EQ(nullptr, RenderMatrixInvert(inv, m)) << "singular";
    EXPECT_EQ(nullptr, RenderVectorNormalize(&zero));
    EXPECT_EQ(nullptr, RenderMatrixTransform(m, m, 7));
}

TEST_F(RenderTest, CameraFrameMovesAndTurns)
{
    RCam* cam = RenderCameraCreate(64, 32);
    float ww, wh;
    RenderCameraViewWindowGet(cam, &ww, &wh);
    // The half width starts at 1 and the half height follows the picture's proportions: 32 / 64 =
    // 0.5.
    EXPECT_EQ(1.0f, ww);
    EXPECT_EQ(0.5f, wh);
    RVec at, up, right;
    RenderCameraAtGet(cam, &at);
    RenderCameraRightGet(cam, &right);
    ExpectVec(RVec{0, 0, -1}, at);
    ExpectVec(RVec{1, 0, 0}, right);

    // Camera matrix rows: -right, up, at, position.
    RVec pos{1, 2, 3};
    RenderCameraPositionSet(cam, &pos);
    RMtx* m = Matrix();
    RenderCameraMatrixGet(cam, m);
    float e[16];
    RenderMatrixElementsGet(m, e);
    // The first row is -right because -right, up and at form a right-handed set. With +right the
    // matrix would be a mirror image and not a turn.
    const float want[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(want[i], e[i]) << i;

    // The view runs along -z, so 3 ahead lowers z: (1 + 1, 2 + 2, 3 - 3) = (2, 4, 0).
    RenderCameraMove(cam, 1, 2, 3);   // right, up, along the view
    RenderCameraPositionGet(cam, &pos);
    ExpectVec(RVec{2, 4, 0}, pos);

    RenderCameraTurn(cam, 90);   // + turns left
    RenderCameraAtGet(cam, &at);
    ExpectVec(RVec{-1, 0, 0}, at);
    RenderCameraTilt(cam, 90);   // + pitches down
    RenderCameraAtGet(cam, &at);
    RenderCameraUpGet(cam, &up);
    // Tilting by 90 degrees points the view where down was, and up takes over the old view
    // direction, -x.
    ExpectVec(RVec{0, -1, 0}, at);
    ExpectVec(RVec{-1, 0, 0}, up);
    RenderCameraRoll(cam, 90);
    RenderCameraUpGet(cam, &up);
    RenderCameraRightGet(cam, &right);
    // With the view straight down, a roll keeps up and right in the horizontal plane. The checks
    // hold for either direction of roll.
    EXPECT_NEAR(0, up.y, 1e-6f);
    EXPECT_NEAR(0, right.y, 1e-6f);

    // Look-at keeps up at right angles; looking at itself, or up along at, fails.
    RVec target{2, 4, -10};
    // The camera still stands at (2, 4, 0), since turning, tilting and rolling leave the position
    // alone. The target is therefore straight ahead along -z.
    ASSERT_EQ(cam, RenderCameraLookAt(cam, &target));
    RVec y{0, 1, 0};
    ASSERT_EQ(cam, RenderCameraUpSet(cam, &y));
    RenderCameraAtGet(cam, &at);
    ExpectVec(RVec{0, 0, -1}, at);
    RenderCameraPositionGet(cam, &pos);
    EXPECT_EQ(nullptr, RenderCameraLookAt(cam, &pos));
    RVec along{0, 0, -2};
    EXPECT_EQ(nullptr, RenderCameraUpSet(cam, &along));

    // The turntable: a world turn about Y through the origin, combined after.
    RVec home{0, 0, 5}, origin{0, 0, 0};
    RenderCameraPositionSet(cam, &home);
    RenderCameraLookAt(cam, &origin);
    RVec yAxis{0, 1, 0};
    RenderMatrixRotate(m, &yAxis, 90, RCOMBINE_REPLACE);
    // AFTER turns the position about the world's origin together with the axes. (0, 0, 5) goes to
    // (5, 0, 0) and the view from -z to -x, so the camera still faces the origin.
    ASSERT_EQ(cam, RenderCameraTransform(cam, m, RCOMBINE_AFTER));
    RenderCameraPositionGet(cam, &pos);
    RenderCameraAtGet(cam, &at);
    ExpectVec(RVec{5, 0, 0}, pos);
    ExpectVec(RVec{-1, 0, 0}, at);

    EXPECT_FLOAT_EQ(0.01f, RenderCameraDistanceGet(cam));
    EXPECT_EQ(nullptr, RenderCameraViewportSet(cam, 0, 0, 0, 10));
    EXPECT_EQ(nullptr, RenderCameraViewWindowSet(cam, -1, 1));
    ASSERT_EQ(cam, RenderCameraViewportSet(cam, 0, 0, 20, 10));
    int32_t vx, vy, vw, vh;
    RenderCameraViewportGet(cam, &vx, &vy, &vw, &vh);
    EXPECT_EQ(20, vw);
    // The buffer follows the viewport: 20 * 10 = 200 pixels. Code that keeps a size or pointer
    // from before must fetch it again.
    EXPECT_EQ(200u, cam->color.size());
}

TEST_F(RenderTest, LightsKeepTheirSettings)
{
    RVec pos{1, 2, 3};
    RLight* spot = RenderLightCreate(RLIGHT_SPOT, &pos, 0.5f);
    EXPECT_EQ(RLIGHT_SPOT, RenderLightKindGet(spot));
    // One brightness fills the colour channels; the middle one stands for them here.
    EXPECT_EQ(0.5f, spot->color[1]);
    RVec dir;
    RenderLightDirectionGet(spot, &dir);
    ExpectVec(RVec{0, -1, 0}, dir);
    RVec zero{0, 0, 0}, d{3, 0, 4};
    EXPECT_EQ(nullptr, RenderLightDirectionSet(spot, &zero));
    // The length is dropped: (3, 0, 4) has length 5 and is kept as (0.6, 0, 0.8).
    RenderLightDirectionSet(spot, &d);
    RenderLightDirectionGet(spot, &dir);
    ExpectVec(RVec{0.6f, 0, 0.8f}, dir);
    // Angles out of range are limited and not refused: 400 becomes 179, and -5 ends at some value
    // above 0.
    RenderLightConeAngleSet(spot, 400);
    EXPECT_EQ(179.0f, spot->cone);
    RenderLightConeAngleSet(spot, -5);
    EXPECT_GT(spot->cone, 0.0f);

    // Moved as a point, turned as a vector.
    RMtx* m = Matrix();
    RVec yAxis{0, 1, 0}, t{10, 0, 0};
    RenderMatrixRotate(m, &yAxis, 90, RCOMBINE_REPLACE);
    RenderMatrixTranslate(m, &t, RCOMBINE_AFTER);
    // The quarter turn takes (1, 2, 3) to (3, 2, -1), and the shift makes it (13, 2, -1). The
    // direction (0.6, 0, 0.8) only turns, to (0.8, 0, -0.6).
    RenderLightTransform(spot, m, RCOMBINE_AFTER);
    ExpectVec(RVec{13, 2, -1}, rvec(spot->pos));
    RenderLightDirectionGet(spot, &dir);
    ExpectVec(RVec{0.8f, 0, -0.6f}, dir);

    RLight* copy = RenderLightDuplicate(spot);
    EXPECT_EQ(spot->cone, copy->cone);
    ExpectVec(rvec(spot->pos), rvec(copy->pos));
    EXPECT_EQ(nullptr, RenderLightCreate(4, &pos, 1));
}

TEST_F(RenderTest, CountsAndWalksOfPolygons)
{
    RMat* mat = RenderMaterialCreate();
    RClump* c = MakeCube(nullptr);
    EXPECT_EQ(nullptr, RenderPolygonMaterialGet(&c->polys[0]));
    // The library's own setter is the callback and the material travels as the walk's argument.
    // One reference per polygon plus the creator's makes the 7 below.
    EXPECT_EQ(c, RenderClumpForAllPolygons(c, RenderPolygonMaterialSet, mat));
    EXPECT_EQ(mat, RenderPolygonMaterialGet(&c->polys[5]));
    EXPECT_EQ(7, mat->refs);
    // Passes a failed setter on as null, which would stop the walk, so the walk answering c means
    // that the setter worked for all six polygons.
    auto setOpacity = [](RPoly* p, float o) -> RPoly* {
        return RenderMaterialOpacitySet(RenderPolygonMaterialGet(p), o) ? p : nullptr;
    };
    EXPECT_EQ(c, RenderClumpForAllPolygonsFloat(c, setOpacity, 0.25f));
    EXPECT_EQ(0.25f, mat->opacity);
    gPolysSeen = 0;
    // The third polygon brings the count to the limit, and its null ends the walk with three of
    // the six seen.
    auto stopAt = [](RPoly* p, int32_t limit) -> RPoly* { return ++gPolysSeen >= limit ? nullptr : p; };
    EXPECT_EQ(nullptr, RenderClumpForAllPolygonsInt(c, stopAt, 3));
    EXPECT_EQ(3, gPolysSeen);
    RenderMaterialRelease(mat);
    EXPECT_EQ(8, RenderClumpVertexCount(c));
    // A missing clump answers -1, so it can be told from a clump with no vertices.
    EXPECT_EQ(-1, RenderClumpVertexCount(nullptr));
}
