/*
 * Opens a fixture project in the engine and puts drag ghosts of its parts and lights into the
 * project's scene, the way the drag code expects to find them. Each ghost goes into a list that
 * the edit code reaches through a seam, so a test can run the drag transforms and compare the
 * resulting matrices with those of the engine's builder. Ghosts must be cleared before the engine
 * fixture tears down, because they live in the project's scene and count as renderer objects.
 */
#include "ghost_kit.h"
#include <stdlib.h>
#include <string.h>
#include "core/scenebuild.h"
#include "editseams.h"

void GhostDrag::SetUp()
{
    EngineTest::SetUp();
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    ASSERT_TRUE(ResourceWrite(201, PathOf("editing.kvp")));
    ASSERT_EQ(Open(PathOf("editing.kvp")), RC_OK);
    file = FileNamed("editing.kvp");
    ASSERT_NE(file, nullptr);
    std::vector<int32_t> views = ViewsOf(file);
    ASSERT_EQ(views.size(), 1u);
    ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), views[0]), &ref), RC_OK);
    // The lambda reads the member on each call, so it sees a list that Add creates later and null
    // after Clear. It holds this object, so TearDown has to reset the seam.
    gEditSeams.dragListGet = [this] { return list; };
}

void GhostDrag::TearDown()
{
    Clear();
    EdPartListDestroy();
    gEditSeams = EditSeams{};
    EngineTest::TearDown();
}

RPartInst* GhostDrag::Child(PartKind kind, int n) const
{
    LHTable* t = ref.scene ? ref.scene->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s)) {
        RPartInst* p = EPartInstAt(t, s);
        // The countdown is evaluated last, so only live children of the right kind use it up. It
        // starts at 0: n = 1 passes over the first match and returns the second.
        if (p && p->kind == kind && EInstIsLive(p) && n-- == 0)
            return p;
    }
    return nullptr;
}

EdDragItem* GhostDrag::Add(RPartInst* inst)
{
    auto* g = static_cast<EdDragItem*>(calloc(1, sizeof(EdDragItem)));
    g->inst = inst;
    g->file = file;
    g->scene = ref.scene;
    g->view = ref.view;
    g->kind = inst->kind;
    RScene* rw = ESceneRwGet(ref.scene);
    int32_t lightKind = 0;
    size_t size = sizeof(EPropPart);
    // A light keeps its clump as a marker in a different render record and has a longer property
    // record, so the sources and the copy size are chosen here.
    if (inst->kind == PART_LIGHT) {
        auto* r = static_cast<RLightRender*>(inst->render);
        g->sourceLight = r->light;
        g->sourceClump = r->marker;
        g->ghostLight = RenderLightDuplicate(r->light);
        RenderSceneLightAdd(rw, g->ghostLight);
        lightKind = RenderLightKindGet(r->light);
        size = sizeof(EPropLight);
    } else {
        g->sourceClump = static_cast<RPart3dRender*>(inst->render)->clump;
    }
    EXPECT_NE(g->sourceClump, nullptr);
    g->ghostClump = RenderClumpDuplicate(g->sourceClump);
    RenderSceneClumpAdd(rw, g->ghostClump);
    // Transforms change this copy and leave the instance's own properties alone.
    g->record = malloc(size);
    memcpy(g->record, EInstProps(inst), size);
    g->box = EBBoxCreateRotated(g->sourceClump, 1.0f, 1.0f, 0.0f, 1.0f, 2);
    RenderSceneClumpAdd(rw, g->box);
    // Only 3D parts get snap faces, whose points are read from the box, so the box must exist
    // first. For other kinds faces stays null from calloc.
    if (inst->kind == PART_3D) {
        float corners[24], points[21];
        EXPECT_EQ(EdFacePointsGet(g->box, corners, points), RC_OK);
        g->faces = EdFaceListNew();
        EXPECT_EQ(EdFaceListBuild(g->faces, Part(g)->faces, points), RC_OK);
    }
    g->handles = EdHandleListNew();
    EXPECT_EQ(EdHandlesBuild(g->handles, g->box, ref.scene, inst, lightKind), RC_OK);
    if (!list)
        list = LListNew();
    LListItemAdd(list, nullptr, g);
    return g;
}

void GhostDrag::Clear()
{
    while (LListItem* tail = list ? LListTail(list) : nullptr) {
        auto* g = static_cast<EdDragItem*>(LListItemSub(list, tail));
        // Ghost clumps leave the scene before they are destroyed. The source clump and light
        // belong to the instance and are not touched.
        for (RClump* c : {g->box, g->ghostClump}) {
            RenderClumpRemove(c);
            RenderClumpDestroy(c);
        }
        if (g->ghostLight) {
            RenderLightRemove(g->ghostLight);
            RenderLightDestroy(g->ghostLight);
        }
        EdFaceListDel(g->faces);
        EdHandleListDel(g->handles);
        free(g->record);
        free(g);
    }
    if (list)
        LListDel(list);
    // With the pointer null, a second Clear does nothing and the next Add starts a new list.
    list = nullptr;
}

Matrix16 World(RClump* clump)
{
    Matrix16 e{};
    RMtx* m = RenderMatrixCreate();
    RenderClumpWorldMatrixGet(clump, m);
    RenderMatrixElementsGet(m, e.data());
    RenderMatrixDestroy(m);
    return e;
}

Matrix16 GhostDrag::Rebuilt(EdDragItem* g)
{
    // The builder works on a duplicate that never enters a scene, so neither source nor ghost
    // moves.
    RClump* c = RenderClumpDuplicate(g->sourceClump);
    EXPECT_EQ(EBuildPartTransform(c, Part(g)), RC_OK);
    Matrix16 e = World(c);
    RenderClumpDestroy(c);
    return e;
}

void ExpectNear(const Matrix16& a, const Matrix16& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i / 4 << "," << i % 4;
}
