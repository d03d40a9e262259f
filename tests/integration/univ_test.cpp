// "univ.kvb": its base definitions compile to the engine's property records, and every path
// that editing builds through a base node lands on the field the layout table gives.
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"
#include "shipped.h"

namespace {

// The middle word of univ.kvb's identifiers; in decimal 23803200, the number by which the catalog
// template refers to the file.
constexpr uint32_t kUniv = 0x016B3540;

// Finds a base by the third word of its identifier; null when there is none or when the
// declaration is not a node definition.
const RNodeDef* Base(RFile* univ, uint32_t number)
{
    void* found = nullptr;
    SummaryID id = ID(0, kUniv, number);
    if (RDeclFromID(univ, &id, &found) != RC_OK || !found || *static_cast<DeclTypeCode*>(found) != DECL_NODE_DEF)
        return nullptr;
    return static_cast<const RNodeDef*>(found);
}

TEST(Univ, BaseDefinitionsCompileToTheRecords)
{
    RFile* univ = Shipped("univ.kvb");
    ASSERT_TRUE(univ);
    EXPECT_EQ(univ->prop.summary->id.w[1], kUniv);
    const struct {
        uint32_t number;
        int32_t size;
    } bases[] = {{96, 36}, {128, 204}, {1018, 64}, {1020, 532}, {117, 28}, {213, 184}, {181, 420}, {224, 4}};
    // Each size is that of the compiled record in bytes. The number is added to every message
    // because the loop would not otherwise tell which base failed.
    for (const auto& b : bases) {
        const RNodeDef* d = Base(univ, b.number);
        ASSERT_TRUE(d) << b.number;
        EXPECT_EQ(d->dataSize, b.size) << b.number;
        EXPECT_TRUE(d->data) << b.number;
    }
    // The Imported Images catalog names the scene and document bases by these slots.
    EXPECT_EQ(Base(univ, 213), LHTableItemGet(univ->decls, 26));
    EXPECT_EQ(Base(univ, 224), LHTableItemGet(univ->decls, 27));
}

TEST(Univ, BaseRecordsHoldTheDefaults)
{
    RFile* univ = Shipped("univ.kvb");
    ASSERT_TRUE(univ);
    // The compiled bytes are read directly as the engine's struct, so the struct's layout has to
    // agree with the 532-byte record checked in the test above.
    const auto* part = reinterpret_cast<const EPropPart*>(Base(univ, 1020)->data);
    EXPECT_EQ(part->unit, UNIT_METERS);
    EXPECT_FLOAT_EQ(part->size[1], 1.0f);
    EXPECT_FLOAT_EQ(part->sizeMin[0], 0.01f);
    EXPECT_FLOAT_EQ(part->sizeMax[2], 1000.0f);
    // The part's own material comes from the material base, its picture from the picture base.
    EXPECT_FLOAT_EQ(part->material.color[0], 0.75f);
    EXPECT_FLOAT_EQ(part->material.color[3], 1.0f);
    EXPECT_EQ(part->material.texture.unit, UNIT_INCHES);
    EXPECT_FLOAT_EQ(part->material.texture.tileWidth, 12.0f);

    const auto* light = reinterpret_cast<const EPropLight*>(Base(univ, 1018)->data);
    EXPECT_NE(light->marker, 0);
    EXPECT_FLOAT_EQ(light->position[1], 2.4f);

    const auto* view = reinterpret_cast<const EPropView*>(Base(univ, 181)->data);
    EXPECT_EQ(view->projection, 1);
    EXPECT_EQ(view->viewType, 1);
    EXPECT_FLOAT_EQ(view->walkStep, 1.0f);
    EXPECT_FLOAT_EQ(view->camera.lens, 70.0f);
    EXPECT_FLOAT_EQ(view->camera.zoom, 1.0f);
    EXPECT_EQ(view->flags, static_cast<uint32_t>(VIEWFLAG_KEEP_CAMERA));

    const auto* scene = reinterpret_cast<const EPropScene*>(Base(univ, 213)->data);
    // Any positive limit will do; the exact value is not fixed here.
    EXPECT_GE(scene->windowLimit, 1);
    EXPECT_FLOAT_EQ(scene->background[2], 0.9f);
    EXPECT_EQ(scene->align.modeBits, 2u);
    EXPECT_FLOAT_EQ(scene->grid.spacing[0], 1.0f);
}

// Every primitive field of a record type: its field-index path and byte offset.
void Fields(EPropTypeId type, std::vector<uint16_t>& path, int32_t at,
            std::vector<std::pair<std::vector<uint16_t>, int32_t>>& out)
{
    // Goes down through nested records, adding up offsets. If field 2 lies at offset 8 and is a
    // record whose field 1 lies at 4, the result is path {2, 1} with offset 12.
    const EPropType& t = EPropLayout[type];
    for (int32_t i = 0; i < t.count; ++i) {
        path.push_back(static_cast<uint16_t>(i));
        // A kind of zero or more is the type of a nested record; a negative one marks a primitive,
        // where the path ends.
        if (t.fields[i].kind >= 0)
            Fields(t.fields[i].kind, path, at + t.fields[i].offset, out);
        else
            out.emplace_back(path, at + t.fields[i].offset);
        // Taken off after either branch, so the next field starts from the same prefix.
        path.pop_back();
    }
}

TEST(Univ, PathsThroughEveryBaseLandOnTheLayoutOffsets)
{
    RFile* univ = Shipped("univ.kvb");
    ASSERT_TRUE(univ);
    for (EPropTypeId type = 0; type < EPROPTYPE_COUNT; ++type) {
        // Types 27 and 28 come after the document base.
        int32_t slot = type <= 26 ? type : type + 1;
        // With slot 27 held by the document base, type 26 is found at slot 26, but type 27 at 28
        // and type 28 at 29.
        const RNodeDef* d = static_cast<const RNodeDef*>(LHTableItemGet(univ->decls, slot));
        ASSERT_TRUE(d && d->code == DECL_NODE_DEF) << "slot " << slot;
        EXPECT_EQ(d->dataSize, EPropLayout[type].size) << "type " << type;
        // The first step names the base by its declaration slot; the field indices follow, and
        // offsets count from the start of that base's record.
        std::vector<uint16_t> path{static_cast<uint16_t>(slot)};
        std::vector<std::pair<std::vector<uint16_t>, int32_t>> fields;
        Fields(type, path, 0, fields);
        for (const auto& field : fields) {
            // A new initialiser for each field, because compiling writes its result into it and a
            // leftover offset could hide a failure.
            RInstInit* init = RInstInitNew();
            ASSERT_TRUE(init);
            RInstInitEmpty(init);
            init->target.share = 1;
            init->target.length = static_cast<int32_t>(field.first.size());
            // Room for the longest path, zeroed past the steps in use; the length says how many
            // count, and a path must not exceed RINSTPATH_MAX.
            init->target.steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
            memcpy(init->target.steps, field.first.data(), field.first.size() * sizeof(uint16_t));
            EXPECT_EQ(RInstInitCompile(univ, init), RC_OK);
            // Two independent routes must agree: the compiler resolves the path through univ.kvb's
            // definitions, while the expected offset was summed from EPropLayout.
            EXPECT_EQ(init->targetOffset, field.second) << "type " << type << " offset " << field.second;
            // Every primitive field takes four bytes, whatever its type.
            EXPECT_EQ(init->targetSize, 4);
            RInstInitDel(init);
        }
    }
}

} // namespace
