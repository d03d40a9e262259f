// Every data file the build ships: it opens cleanly, what it shows is named and complete, and
// the generator makes the same bytes again.
#include <windows.h>
#include <algorithm>
#include <map>
#include "render.h"
#include "shipped.h"

namespace {

// The same seven paths stand in the generator test's table below, so a file added to one belongs
// in the other too.
const char* const kShipped[] = {"univ.kvb", "basic.kvb", "resource.kvm", "Template\\Normal.kvt",
                                "Template\\FloorPlan.kvt", "Catalog\\Building_Elements.kvc",
                                "Catalog\\Furniture.kvc"};

// Goes over each file twice: first its definitions, then the instances placed in its documents.
// The two are tied together at the end by comparing the number of document definitions with the
// number of document instances.
TEST(ShippedFiles, OpenCleanlyAndShowOnlyCompleteParts)
{
    for (const char* name : kShipped) {
        SCOPED_TRACE(name);
        RFile* f = Shipped(name);
        ASSERT_TRUE(f);
        // Opening alone must not leave the file marked as changed.
        EXPECT_EQ(f->modified, FILEMARK_CLEAN);
        EXPECT_FALSE(NameOf(f, f->prop.summary).empty());
        int32_t documentDefs = 0, documents = 0;
        for (RPartDef* d : PartDefs(f)) {
            documentDefs += d->kind == PART_DOCUMENT;
            if (d->kind == PART_DOCUMENT || d->kind == PART_SCENE || d->kind == PART_VIEW) {
                EXPECT_FALSE(NameOf(f, d->summary).empty()) << "a document, scene or view without a name";
            }
            if (d->kind == PART_3D) {
                // The cast holds only for 3D parts, so the kind is tested first. A missing render
                // record fails just like a missing model.
                const RPart3dRender* r = static_cast<const RPart3dRender*>(d->render);
                EXPECT_TRUE(r && r->clump) << NameOf(f, d->summary) << " has no model";
            }
            ForEachPart(d->contents, d, [&](RPartInst* p, void*) {
                EXPECT_NE(p->state, PARTSTATE_GONE) << "a part lost its definition";
            });
        }
        // The instance tree, with each twin's record in its document's block.
        for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s)) {
            RPartInst* doc = static_cast<RPartInst*>(LHTableItemGet(f->decls, s));
            if (!doc || doc->code != DECL_PART_INST)
                continue;
            ++documents;
            // Passing doc as the second argument makes it the parent reported for the top-level
            // parts, so up can be read without a null check.
            ForEachPart(doc->contents, doc, [&](RPartInst* p, void* parent) {
                const RPartInst* up = static_cast<const RPartInst*>(parent);
                // Only lights directly in a scene need a marker; a light that belongs to another
                // part is passed over.
                if (p->kind == PART_LIGHT && up->kind == PART_SCENE) {
                    EXPECT_NE(reinterpret_cast<const EPropLight*>(p->propLoc)->marker, 0) << "a light without marker";
                }
                if (p->kind == PART_SCENE) {
                    // What propLoc points to depends on the kind, so each cast in this callback
                    // stands behind its own kind test.
                    EXPECT_GE(reinterpret_cast<const EPropScene*>(p->propLoc)->windowLimit, 1);
                }
                if (p->kind == PART_3D) {
                    const EPropPart* part = reinterpret_cast<const EPropPart*>(p->propLoc);
                    // Strictly above zero on each axis: a part that is flat in one direction fails
                    // as well.
                    for (float v : part->size)
                        EXPECT_GT(v, 0.0f) << "a 3D part without size";
                }
            });
        }
        // A document definition without an instance, or an instance too many, shows up as a
        // difference here.
        EXPECT_EQ(documents, documentDefs);
    }
}

// Runs the generator once for the whole set, with a source and an output path per file, then
// compares each output byte for byte with the shipped file. It therefore fails when a source was
// edited without rebuilding the content, and also when the generator's output varies between runs.
TEST(ShippedFiles, TheGeneratorMakesTheSameBytesAgain)
{
    std::string out = BuildDir() + "tests\\regenerated\\";
    // The result is not looked at, so a folder left over from an earlier run is no obstacle.
    CreateDirectoryA(out.c_str(), nullptr);
    const struct {
        const char* source;
        const char* shipped;
    } files[] = {{"univ", "univ.kvb"},
                 {"basic", "basic.kvb"},
                 {"resource", "resource.kvm"},
                 {"normal", "Template\\Normal.kvt"},
                 {"floorplan", "Template\\FloorPlan.kvt"},
                 {"building_elements", "Catalog\\Building_Elements.kvc"},
                 {"furniture", "Catalog\\Furniture.kvc"}};
    std::string command("\"");
    // The literal ends with the closing quote of the program's path. Each path on the line is
    // quoted, because a folder name may contain spaces.
    command.append(BuildDir()).append("tools\\contentgen.exe\"");
    // The macro's path is put behind the drive letter, so it must start at that drive's root and
    // carry no letter of its own.
    const std::string sources = std::string("Z:") + DOMVRA_SOURCE_DIR + "/content/";
    for (const auto& f : files) {
        command.append(" \"").append(sources).append(f.source).append(".kvsrc\"");
        command.append(" \"").append(out).append(f.source).append("\"");
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Without an application name, the system takes the program from the first quoted word of the
    // command line.
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Two minutes for the whole set; a generator that hangs ends the test here instead of blocking
    // the run.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
    // Starts as a failure, so that an exit code that could not be read does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(code, 0u);
    for (const auto& f : files) {
        std::vector<uint8_t> again = FileBytes(out + f.source);
        // Two empty results would compare equal below, so an empty output is caught first.
        EXPECT_FALSE(again.empty()) << f.source;
        EXPECT_EQ(again, FileBytes(BinDir() + f.shipped)) << f.shipped;
        DeleteFileA((out + f.source).c_str());
    }
    // Works only on an empty folder, which is why the outputs are deleted one by one above.
    RemoveDirectoryA(out.c_str());
}

// ---- resource.kvm -------------------------------------------------------------------------------

constexpr uint32_t kResource = 0x02B7B734;

TEST(ResourceFile, HoldsTheSampleParts)
{
    RFile* f = Shipped("resource.kvm");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->prop.kind, FILEKIND_PROJECT);
    EXPECT_EQ(f->prop.summary->id.w[1], kResource);

    // The sample parts as they are looked up: by short name, in the instance tree.
    std::map<std::string, RPartInst*> parts;
    int32_t views = 0;
    for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s)) {
        RPartInst* doc = static_cast<RPartInst*>(LHTableItemGet(f->decls, s));
        if (doc && doc->code == DECL_PART_INST)
            ForEachPart(doc->contents, doc, [&](RPartInst* p, void*) {
                views += p->kind == PART_VIEW;
                // Parts without a summary have no short name and are left out. If two share a
                // name, the one visited last stays in the map.
                if (p->kind == PART_3D && p->summary)
                    parts[p->summary->shortName] = p;
            });
    }
    // Views are present in this file as definitions only, which the next test looks up by
    // identifier; none is placed in a document.
    EXPECT_EQ(views, 0);
    // Asked with count because the lookups below use [], which would add a null entry for a
    // missing name.
    ASSERT_TRUE(parts.count("Sphere") && parts.count("Cube1"));

    // The sphere carries its own light, for the editors' previews.
    int32_t lights = 0;
    // The callback ignores the parent, so null will do here.
    ForEachPart(parts["Sphere"]->contents, nullptr, [&](RPartInst* p, void*) { lights += p->kind == PART_LIGHT; });
    EXPECT_EQ(lights, 1);

    // The cube is 0.8 m and its faces carry texture coordinates.
    RClump* cube = static_cast<RPart3dRender*>(parts["Cube1"]->def->render)->clump;
    // The first three values are the lowest corner and the last three the highest, so box[i + 3] -
    // box[i] is the extent along axis i.
    float box[6];
    ASSERT_TRUE(RenderClumpLocalBoxGet(cube, box));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(box[i + 3] - box[i], 0.8f, 1e-5f);
    float maxU = 0, maxV = 0;
    // Vertices are numbered from 1, so the count itself is a valid number.
    for (int32_t n = 1; n <= RenderClumpVertexCount(cube); ++n) {
        float u = 0, v = 0;
        RenderClumpVertexUVGet(cube, n, &u, &v);
        maxU = std::max(maxU, u);
        maxV = std::max(maxV, v);
    }
    // One coordinate above zero in each direction is enough; a mesh whose coordinates are all zero
    // fails.
    EXPECT_GT(maxU, 0.0f);
    EXPECT_GT(maxV, 0.0f);
}

TEST(ResourceFile, HoldsTheViewTemplatesAndTheDefaultMaterial)
{
    RFile* f = Shipped("resource.kvm");
    ASSERT_TRUE(f);
    const struct {
        const char* name;
        int32_t projection, type;
    } views[] = {{"Perspective", 1, 1}, {"Top", 0, 2}, {"Side", 0, 3}, {"Front", 0, 4}, {"Isometric", 0, 5}};
    // The identifiers' last word runs from 1 to 5 and the table from 0, so n = 2 is compared with
    // "Top", projection 0, type 2.
    for (uint32_t n = 1; n <= 5; ++n) {
        RPartDef* d = DefByID(f, ID(0, 48016800, n));
        ASSERT_TRUE(d) << n;
        EXPECT_EQ(d->kind, PART_VIEW);
        EXPECT_EQ(NameOf(f, d->summary), views[n - 1].name);
        // The property record runs from propOffset to the end of the definition's data, so the
        // difference is its exact size. A change to the record's layout has to be matched here.
        EXPECT_EQ(d->dataSize - d->propOffset, 420);
        const EPropView* v = RecordOf<EPropView>(d);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->projection, views[n - 1].projection) << n;
        EXPECT_EQ(v->viewType, views[n - 1].type) << n;
    }
    RPartDef* material = DefByID(f, ID(0, 45619740, 16));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->kind, PART_MATERIAL);
    EXPECT_EQ(material->dataSize - material->propOffset, 204);

    // Every univ.kvb definition it imports is where its import item says.
    const RFileTabItem* entry = static_cast<const RFileTabItem*>(LHTableItemGet(f->fileTable, 1));
    ASSERT_TRUE(entry && entry->imports);
    RFile* univ = Shipped("univ.kvb");
    int32_t items = 0;
    // The imports are walked by slot number, and unused slots come back as null.
    for (int32_t i = 0; i < entry->imports->slotCount; ++i) {
        const RImportItem* item = static_cast<const RImportItem*>(HTableItemGet(entry->imports, i));
        if (!item)
            continue;
        ++items;
        void* decl = LHTableItemGet(univ->decls, item->declIndex);
        // The position is checked from both sides: the stored index must hold a declaration, and a
        // search by identifier must end at that same index.
        int32_t slot = RDeclFind(univ->decls, nullptr, &item->id);
        EXPECT_TRUE(decl && slot == item->declIndex) << item->id.w[2];
    }
    // The exact count also keeps an empty import table from passing, since the loop would then
    // have checked nothing.
    EXPECT_EQ(items, 6);
}

// ---- Templates -------------------------------------------------------------------------------------

TEST(Templates, NormalAndFloorPlanHoldTheirRoomsAndViews)
{
    const struct {
        const char* file;
        uint32_t id;
        const char* name;
        std::vector<std::string> views;     // in the scene, in order
    } templates[] = {{"Template\\Normal.kvt", 0x025A5350, "Normal", {"Perspective"}},
                     {"Template\\FloorPlan.kvt", 0x031436D0, "Floor Plan", {"Perspective", "Top"}}};
    for (const auto& t : templates) {
        SCOPED_TRACE(t.file);
        RFile* f = Shipped(t.file);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->prop.kind, FILEKIND_TEMPLATE);
        EXPECT_EQ(f->prop.summary->id.w[0], 0u);
        EXPECT_EQ(f->prop.summary->id.w[1], t.id);
        // Only the middle word of a template's own identifier is set; the words before and after
        // it are zero.
        EXPECT_EQ(f->prop.summary->id.w[2], 0u);
        EXPECT_EQ(NameOf(f, f->prop.summary), t.name);
        EXPECT_EQ(StringOf(f, f->prop.summary->urlIndex), "http://www.example.com");
        // Its own scene and view definitions let Insert Scene and Insert View work in a copy.
        int32_t scenes = 0;
        for (RPartDef* d : PartDefs(f)) {
            if (d->kind != PART_SCENE)
                continue;
            ++scenes;
            std::vector<std::string> views;
            int32_t lights = 0;
            ForEachPart(d->contents, d, [&](RPartInst* p, void* parent) {
                // Parts nested deeper are visited too. Only those directly in the scene count, so
                // a light inside a piece of furniture would not disturb the expected 2.
                if (parent != d)
                    return;
                lights += p->kind == PART_LIGHT;
                // The name is taken from the view's definition, which the instance refers to by
                // its slot in the declaration table.
                if (p->kind == PART_VIEW)
                    views.push_back(NameOf(f, static_cast<RPartDef*>(LHTableItemGet(f->decls, p->defIndex))->summary));
            });
            // Comparing whole vectors checks the order too: the floor plan must give "Perspective"
            // and then "Top".
            EXPECT_EQ(views, t.views);
            EXPECT_EQ(lights, 2);
        }
        // Also makes sure that the checks inside the loop ran at all.
        EXPECT_EQ(scenes, 1);
    }
}

// ---- Catalogs ----------------------------------------------------------------------------------------

TEST(BuildingElements, EveryWizardIdentifierResolves)
{
    // The middle identifier word shared by the catalog itself, one of the boxes and the materials;
    // the other two boxes have words of their own.
    constexpr uint32_t kCatalog = 0x02D7B1EC;
    const struct {
        PartKind kind;
        SummaryID id;
    } wanted[] = {{PART_3D, ID(0, 0x033B9D9C, 0x1000)}, {PART_3D, ID(0, kCatalog, 0x1000)},
                  {PART_3D, ID(0, 0x034912EC, 0x1000)}, {PART_MATERIAL, ID(0, kCatalog, 0x10)},
                  {PART_MATERIAL, ID(0, kCatalog, 0x20)}, {PART_MATERIAL, ID(0, kCatalog, 0x30)},
                  {PART_MATERIAL, ID(0, kCatalog, 0x40)}, {PART_MATERIAL, ID(0, kCatalog, 0x50)},
                  {PART_MATERIAL, ID(0, kCatalog, 0x60)}, {PART_MATERIAL, ID(0, kCatalog, 0x70)},
                  {PART_MATERIAL, ID(0, kCatalog, 0x0F00)}};
    // As the wizard asks: by the catalog's file name and identifiers.
    UStr name = UStrBuildCpy(nullptr, '1', "Building_Elements.kvc");
    SummaryID catalog = ID(0, kCatalog, 0);
    for (const auto& w : wanted) {
        // A new source for each identifier, so that nothing from one lookup can help the next one
        // succeed.
        InstSrc* src = InstSrcNew(w.kind);
        ASSERT_TRUE(src);
        EXPECT_EQ(InstSrcInit(src, name, &catalog, &w.id, nullptr, nullptr), RC_OK) << w.id.w[1] << " " << w.id.w[2];
        if (w.kind == PART_3D) {
            const EPropPart* part = reinterpret_cast<const EPropPart*>(src->props);
            // A size of 1 in metres agrees with the unit-cube models checked further down.
            EXPECT_EQ(part->unit, UNIT_METERS);
            for (float v : part->size)
                EXPECT_FLOAT_EQ(v, 1.0f);
        }
        InstSrcDel(src);
    }
    UStrDel(name);
    // No lookup may have raised a message on the way, even one that returned RC_OK.
    EXPECT_TRUE(FakeShellReportsTake().empty());

    RFile* f = Shipped("Catalog\\Building_Elements.kvc");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);
    // Masking with both flags tests two things at once: listed must be set and deletable must be
    // clear.
    EXPECT_EQ(f->prop.summary->flags & (RSUMMARY_LISTED | RSUMMARY_DELETABLE), RSUMMARY_LISTED);
    // The boxes are the unit cube from their lowest corner.
    for (const auto& w : wanted) {
        // Materials are skipped because the cast to a 3D render record below does not hold for
        // them.
        if (w.kind != PART_3D)
            continue;
        RPartDef* d = DefByID(f, w.id);
        ASSERT_TRUE(d);
        float box[6];
        ASSERT_TRUE(RenderClumpLocalBoxGet(static_cast<RPart3dRender*>(d->render)->clump, box));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(box[i], 0.0f, 1e-6f);
            EXPECT_NEAR(box[i + 3], 1.0f, 1e-6f);
        }
    }
}

// Counts the catalog's definitions by kind and holds each 3D part's stated size against its model.
// Parts and materials have lower limits, so the catalog can grow without a change here, but the
// number of lights is exact: adding a second lamp means changing it.
TEST(Furniture, OffersADozenPartsAndSomeMaterials)
{
    RFile* f = Shipped("Catalog\\Furniture.kvc");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);
    EXPECT_TRUE(f->prop.summary->flags & RSUMMARY_LISTED);
    int32_t parts = 0, materials = 0, lamps = 0;
    for (RPartDef* d : PartDefs(f)) {
        if (d->kind == PART_MATERIAL)
            ++materials;
        if (d->kind != PART_3D)
            continue;
        ++parts;
        EXPECT_FALSE(NameOf(f, d->summary).empty());
        // Shown at the model's own size.
        const EPropPart* part = RecordOf<EPropPart>(d);
        float box[6];
        ASSERT_TRUE(part && RenderClumpLocalBoxGet(static_cast<RPart3dRender*>(d->render)->clump, box));
        // The stated size must equal the model's extent on each axis: a box from -0.5 to 0.5 needs
        // a size of 1.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(part->size[i], box[i + 3] - box[i], 1e-4f) << NameOf(f, d->summary);
        // Adds up the lights inside 3D parts over the whole catalog, not per part.
        ForEachPart(d->contents, d, [&](RPartInst* p, void*) { lamps += p->kind == PART_LIGHT; });
    }
    EXPECT_GE(parts, 12);
    EXPECT_GE(materials, 3);
    EXPECT_EQ(lamps, 1);
}

} // namespace

TEST(MissingDefinition, TheRuntimesMessageNamesTheProjectAndTheCatalog)
{
    RFile* normal = Shipped("Template\\Normal.kvt");
    RFile* furniture = Shipped("Catalog\\Furniture.kvc");
    ASSERT_TRUE(normal && furniture);
    RPartInst* floor = nullptr;
    for (int32_t s = LHTableHead(normal->decls); s >= 0; s = LHTableItemNext(normal->decls, s)) {
        auto* doc = static_cast<RPartInst*>(LHTableItemGet(normal->decls, s));
        if (doc && doc->code == DECL_PART_INST)
            ForEachPart(doc->contents, doc, [&](RPartInst* p, void*) {
                // Only the first 3D part met is kept; the walk goes on, but floor is not replaced.
                if (p->kind == PART_3D && !floor)
                    floor = p;
            });
    }
    ASSERT_TRUE(floor);
    // Throws away reports left by earlier work, so that the comparison below sees only this one.
    FakeShellReportsTake();
    // The template's floor (an instance without a name of its own) looked for in the furniture
    // catalog, as if that one lacked it.
    EXPECT_EQ(RDefNotFoundErrorReport(normal, furniture, floor, nullptr), RC_OK);
    // The whole list is compared, so the call must give exactly one report, with the project named
    // first and the catalog second.
    EXPECT_EQ(FakeShellReportsTake(),
              (std::vector<std::string>{"error 9: 'A 3d part' used in your 'Normal' project\ncould not be found in your "
                                        "'Furniture' catalog.\n\nThis 3d part will be replaced by a default 3d part."}));
}
