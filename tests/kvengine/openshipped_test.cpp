// Every data file the build ships, opened through the engine from the bin folder as the shell
// opens it: read, instanced, built into renderer objects, its views on screen and a catalog's
// tree in the world window; new projects from both templates; and all of it closed again.
#include <math.h>
#include <algorithm>
#include <set>
#include "bitmap_kit.h"
#include "fixturefiles.h"
#include "uishell.h"
#include "core/scenebuild.h"
#include "../shared/camerapixel.h"

namespace {

const char* const kShipped[] = {"univ.kvb", "basic.kvb", "resource.kvm", "Template\\Normal.kvt",
                                "Template\\FloorPlan.kvt", "Catalog\\Building_Elements.kvc",
                                "Catalog\\Furniture.kvc"};

std::vector<void*> Collected(RScene* scene, bool lights)
{
    std::vector<void*> all;
    if (lights)
        RenderSceneForAllLights(
            scene, [](RLight* l, void* out) { static_cast<std::vector<void*>*>(out)->push_back(l); return l; }, &all);
    else
        RenderSceneForAllClumps(
            scene, [](RClump* c, void* out) { static_cast<std::vector<void*>*>(out)->push_back(c); return c; }, &all);
    return all;
}

bool Holds(const std::vector<void*>& all, void* p)
{
    return p && std::find(all.begin(), all.end(), p) != all.end();
}

std::string CategoryOf(PartKind kind)
{
    switch (kind) {
    case PART_MATERIAL: return "Materials";
    case PART_LIGHT: return "Lights";
    case PART_3D: return "3D Items";
    case PART_VIEW: return "Views";
    default: return "";
    }
}

// "Name: count" of each category below a tree node, and of each kind in a scene's contents.
std::multiset<std::string> TreeCategories(WorldTreeNode* node)
{
    std::multiset<std::string> out;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c; c = TreeSiblingNextGet(c)) {
        if (c->kind == WNODE_CATEGORY) {
            int32_t n = 0;
            for (WorldTreeNode* i = TreeChildFirstGet(c); i; i = TreeSiblingNextGet(i))
                ++n;
            out.insert(std::string(c->name + 1) + ": " + std::to_string(n));
        } else {
            std::multiset<std::string> below = TreeCategories(c);
            out.insert(below.begin(), below.end());
        }
    }
    return out;
}

std::multiset<std::string> PartCategories(LHTable* contents)
{
    std::map<std::string, int32_t> counts;
    std::multiset<std::string> out;
    for (int32_t s = LHTableHead(contents); s >= 0; s = LHTableItemNext(contents, s)) {
        RPartInst* p = EPartInstAt(contents, s);
        if (!p)
            continue;
        if (!CategoryOf(p->kind).empty())
            ++counts[CategoryOf(p->kind)];
        if (p->kind == PART_SCENE || p->kind == PART_CONTAINER || p->kind == PART_DOCUMENT) {
            std::multiset<std::string> below = PartCategories(p->contents);
            out.insert(below.begin(), below.end());
        }
    }
    for (const auto& c : counts)
        out.insert(c.first + ": " + std::to_string(c.second));
    return out;
}

// Every light directly in a scene with its light and marker in the scene's renderer scene,
// every 3D part with its clump there; the number of views.
int32_t BuiltCheck(RPartInst* doc)
{
    int32_t views = 0;
    for (int32_t s = LHTableHead(doc->contents); s >= 0; s = LHTableItemNext(doc->contents, s)) {
        RPartInst* scene = EPartInstAt(doc->contents, s);
        if (!scene || scene->kind != PART_SCENE)
            continue;
        RScene* rw = static_cast<RSceneRender*>(scene->render)->scene;
        std::vector<void*> lights = Collected(rw, true), clumps = Collected(rw, false);
        for (int32_t t = LHTableHead(scene->contents); t >= 0; t = LHTableItemNext(scene->contents, t)) {
            RPartInst* p = EPartInstAt(scene->contents, t);
            if (p && p->kind == PART_LIGHT) {
                const RLightRender* r = static_cast<const RLightRender*>(p->render);
                EXPECT_TRUE(Holds(lights, r->light)) << "a light is not in its scene";
                EXPECT_TRUE(Holds(clumps, r->marker)) << "a light's marker is not in its scene";
            } else if (p && p->kind == PART_3D) {
                EXPECT_TRUE(Holds(clumps, static_cast<const RPart3dRender*>(p->render)->clump)) << "a part is not in its scene";
            } else if (p && p->kind == PART_VIEW) {
                EXPECT_NE(static_cast<const RViewRender*>(p->render)->camera, nullptr);
                ++views;
            }
        }
    }
    return views;
}

// The number of a view's pixels, drawn into its camera, that are not the scene's background.
// The shipped rooms are empty: what shows of them are their lights' markers.
size_t Drawn(const EViewRef& ref)
{
    RCam* camera = static_cast<RViewRender*>(ref.view->render)->camera;
    RScene* scene = static_cast<RSceneRender*>(ref.scene->render)->scene;
    EXPECT_EQ(ESceneLightMarkersShow(ref.scene, 1), RC_OK);
    RenderCameraBegin(camera, nullptr);
    RenderCameraViewportInvalidate(camera);
    RenderCameraViewportClear(camera);
    RenderSceneDraw(scene);
    RenderCameraEnd(camera);
    HBITMAP bitmap = ECameraBitmapGet(camera, 640, 480);
    if (bitmap == reinterpret_cast<HBITMAP>(KV_BAD_HANDLE))
        return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = 480;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(640 * 480);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, 480, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    const float* bg = static_cast<const EPropScene*>(EInstProps(ref.scene))->background;
    auto like = [](uint32_t v, float f) { return abs(static_cast<int>(v & 0xFF) - static_cast<int>(f * 255.0f)) <= 3; };
    size_t other = std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) {
        return !(like(p >> 16, bg[0]) && like(p >> 8, bg[1]) && like(p, bg[2]));
    });
    return other;
}

// The catalog items of a file: the 3D parts and materials directly in its documents' scenes.
std::vector<RPartInst*> CatalogItems(RFile* f)
{
    std::vector<RPartInst*> items;
    for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s)) {
        RPartInst* doc = EPartInstAt(f->decls, s);
        for (int32_t d = doc ? LHTableHead(doc->contents) : -1; d >= 0; d = LHTableItemNext(doc->contents, d)) {
            RPartInst* scene = EPartInstAt(doc->contents, d);
            if (!scene || scene->kind != PART_SCENE)
                continue;
            for (int32_t t = LHTableHead(scene->contents); t >= 0; t = LHTableItemNext(scene->contents, t))
                if (RPartInst* p = EPartInstAt(scene->contents, t); p && (p->kind == PART_3D || p->kind == PART_MATERIAL))
                    items.push_back(p);
        }
    }
    return items;
}

// What a picture shows on the background: the share of the other pixels, and which edges
// they touch.
struct Shown {
    double share = 0;
    bool top = false, bottom = false, left = false, right = false;
};

Shown ShownOf(const Pixels& p, uint32_t background)
{
    Shown s;
    size_t other = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.At(x, y) == background)
                continue;
            ++other;
            s.top |= y == 0;
            s.bottom |= y == p.height - 1;
            s.left |= x == 0;
            s.right |= x == p.width - 1;
        }
    s.share = p.rgb.empty() ? 0 : static_cast<double>(other) / static_cast<double>(p.rgb.size());
    return s;
}

class ShippedOpen : public EngineTest {
protected:
    void SetUp() override { Start(BinDir().substr(0, BinDir().size() - 1)); }
};

// Every item of every shipped catalog previews large and whole: at least a quarter of the
// picture is the item, and it reaches no edge, or two opposite ones.
TEST_F(ShippedOpen, EveryCatalogItemsPreviewShowsAllOfIt)
{
    // Materials are shown on the resource file's sample cube.
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    for (const char* name : {"Catalog\\Building_Elements.kvc", "Catalog\\Furniture.kvc"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Open(BinDir() + name), RC_OK);
        RFile* f = FileNamed(name);
        ASSERT_NE(f, nullptr);
        std::vector<RPartInst*> items = CatalogItems(f);
        EXPECT_GE(items.size(), 11u);
        for (RPartInst* item : items) {
            const std::string itemName = TextOf(ESummaryNameGet(f, item));
            SCOPED_TRACE(itemName);
            Pixels p = PreviewPixels(item);
            ASSERT_EQ(p.width, 64);
            ASSERT_EQ(p.height, 64);
            Shown s = ShownOf(p, WindowColour());
            EXPECT_GE(s.share, 0.25);
            const int edges = s.top + s.bottom + s.left + s.right;
            EXPECT_TRUE(edges <= 1 || (edges == 2 && ((s.top && s.bottom) || (s.left && s.right))))
                << "edges: top " << s.top << ", bottom " << s.bottom << ", left " << s.left << ", right " << s.right;
        }
    }
}

// A catalog part dropped at the middle of a new Blank Design's view lands on its floor.
TEST_F(ShippedOpen, ADropIntoANewBlankDesignLandsOnTheFloor)
{
    EFileSummary** templates = ESHTblTemplateNew();
    ASSERT_NE(templates, nullptr);
    int32_t normal = -1;
    for (int32_t i = 0; templates[i]; ++i)
        if (TextOf(templates[i]->name) == "Normal")
            normal = i;
    ASSERT_GE(normal, 0);
    OwnedUStr label(UStrBuildCpy(nullptr, '1', "Normal"));
    ASSERT_EQ(ESFileNew(normal, label.s), RC_OK);
    EXPECT_EQ(ESHTblTemplateDel(templates), RC_OK);
    RFile* design = FileNamed("untitled.kvp");
    ASSERT_NE(design, nullptr);
    std::vector<int32_t> views = ViewsOf(design);
    ASSERT_EQ(views.size(), 1u);
    const int32_t view = views[0];
    EViewRef ref{};
    ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), view), &ref), RC_OK);
    ASSERT_EQ(EdCurrentViewSet(view), RC_OK);
    EditModeFlags mode = 0;
    ASSERT_EQ(EdModeGet(&mode), RC_OK);
    EXPECT_TRUE(mode & EDITMODE_SMART_ALIGN);

    ASSERT_EQ(Open(BinDir() + "Catalog\\Furniture.kvc"), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    ASSERT_NE(catalog, nullptr);
    std::vector<RPartInst*> items = CatalogItems(catalog);
    ASSERT_FALSE(items.empty());
    RPartInst* table = items[0];
    ASSERT_EQ(TextOf(ESummaryNameGet(catalog, table)), "Dining Table");

    RECT client{};
    GetClientRect(ref.viewport, &client);
    ESEvent e{};
    e.view = view;
    e.x = client.right / 2;
    e.y = client.bottom / 2;
    ESPickInfo pick{2, -1, table, IndexOf(catalog)};
    for (int32_t action : {0x1000, 0x2000, 0x3000}) {
        e.action = action;
        ASSERT_EQ(ESMouse(&e, &pick), RC_OK) << action;
    }
    std::vector<RPartInst*> parts;
    for (int32_t t = LHTableHead(ref.scene->contents); t >= 0; t = LHTableItemNext(ref.scene->contents, t))
        if (RPartInst* p = EPartInstAt(ref.scene->contents, t); p && p->kind == PART_3D)
            parts.push_back(p);
    ASSERT_EQ(parts.size(), 2u) << "the floor and the table";
    RClump* clump = static_cast<RPart3dRender*>(parts[1]->render)->clump;
    float box[6];
    ASSERT_TRUE(RenderClumpBoxGet(clump, box));
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    EXPECT_NEAR(box[1], 0.0f, 1e-3f) << "its bottom on the floor";
    // Under the middle of the view.
    RCam* camera = static_cast<RViewRender*>(ref.view->render)->camera;
    const ViewPixel at = ViewPixelOf(camera, RVec{(box[0] + box[3]) / 2, 0.0f, (box[2] + box[5]) / 2});
    EXPECT_NEAR(at.x, e.x, 40.0f);
    EXPECT_NEAR(at.y, e.y, 40.0f);
}

TEST_F(ShippedOpen, EveryFileOpensAndIsBuiltWithItsViewsAndTrees)
{
    for (const char* name : kShipped) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Open(BinDir() + name), RC_OK);
        EXPECT_TRUE(FakeShellReportsTake().empty());
        RFile* f = FileNamed(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->modified, FILEMARK_CLEAN);
        int32_t index = IndexOf(f);

        int32_t views = 0;
        for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s))
            if (RPartInst* doc = EPartInstAt(f->decls, s))
                views += BuiltCheck(doc);
        // Each view has its entry, whose paths lead back to it, and a window.
        std::vector<int32_t> entries = ViewsOf(f);
        EXPECT_EQ(static_cast<int32_t>(entries.size()), views);
        std::set<RPartInst*> seen;
        for (int32_t v : entries) {
            EViewRef ref{};
            ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), v), &ref), RC_OK);
            EXPECT_EQ(ref.view->kind, PART_VIEW);
            seen.insert(ref.view);
            EXPECT_TRUE(IsWindow(ref.window) && IsWindow(ref.viewport));
            // Drawn, the room shows more than the sky behind it.
            EXPECT_GT(Drawn(ref), 20u) << "view " << v;
        }
        EXPECT_EQ(seen.size(), entries.size());
        EXPECT_EQ(f->prop.kind == FILEKIND_TEMPLATE, views > 0);

        // A catalog's tree lists what its scenes hold; other files have none.
        WorldTreeNode* tree = TreeOf(index);
        ASSERT_EQ(tree != nullptr, f->prop.kind == FILEKIND_CATALOG);
        if (tree) {
            EXPECT_EQ(TreeCategories(tree), PartCategories(f->decls));
        }
    }
}

TEST_F(ShippedOpen, NewProjectsFromBothTemplatesAreUntitledWithTheirViews)
{
    EFileSummary** templates = ESHTblTemplateNew();
    ASSERT_NE(templates, nullptr);
    int32_t count = 0;
    while (templates[count])
        ++count;
    ASSERT_EQ(count, 2);
    for (int32_t i = 0; i < count; ++i) {
        LHTable* open = EngineGet()->openFiles;
        std::set<RFile*> before;
        for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s))
            before.insert(static_cast<RFile*>(LHTableItemGet(open, s)));
        OwnedUStr label(UStrBuildCpy(nullptr, '1', "Normal"));
        ASSERT_EQ(ESFileNew(i, label.s), RC_OK);
        EXPECT_TRUE(FakeShellReportsTake().empty());
        // The new project (the definitions file joins the first one).
        RFile* made = nullptr;
        for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s)) {
            RFile* f = static_cast<RFile*>(LHTableItemGet(open, s));
            if (!before.count(f) && f->prop.kind == FILEKIND_PROJECT && f->prop.summary->id.w[1] != kUnivID.w[1])
                made = f;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(TextOf(made->file->name), "untitled.kvp");
        EXPECT_EQ(made->prop.kind, FILEKIND_PROJECT);
        EXPECT_EQ(made->modified, FILEMARK_NEW_FROM_TEMPLATE);
        std::vector<int32_t> views = ViewsOf(made);
        ASSERT_FALSE(views.empty());
        for (int32_t v : views) {
            EViewRef ref{};
            ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), v), &ref), RC_OK);
            EXPECT_TRUE(IsWindow(ref.window));
            EXPECT_GT(Drawn(ref), 20u);
        }
    }
    EXPECT_EQ(ESHTblTemplateDel(templates), RC_OK);
    // A label is needed, and only looked at.
    EXPECT_EQ(ESFileNew(0, nullptr), RC_FAIL);
}

} // namespace
