// The 3D Studio converter: streams written by contentgen's writer come back as the clumps
// they describe; every malformed stream is refused with its code and nothing made.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>
#include "anyfile.h"
#include "chunks.h"
#include "load3ds.h"
#include "tdswriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the converter over byte vectors held in memory: meshes are written as 3D Studio streams,
// some are patched at chunk offsets, and the resulting clump is examined through the renderer's
// calls. The renderer is opened before the converter is initialised; a test that takes either down
// on purpose brings it back before the teardown. A clump handed back belongs to the test, which
// destroys it. Convert also keeps the file position where the converter stopped, for the test of
// how much is read.
class Load3ds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        int32_t word = 4;
        ASSERT_NE(Imp3DS_Initialize(&word), 0);
    }
    void TearDown() override
    {
        Imp3DS_Uninitialize();
        RenderClose();
    }

    // Converts size bytes of data from position start; *out untouched unless the result is 0.
    int32_t Convert(const Bytes& data, RClump** out, uint32_t size, uint32_t start = 0)
    {
        // An empty vector may have a null data pointer, so an empty literal of size 0 stands in
        // for it.
        FileT* f = MemInputFileTNew(data.empty() ? "" : reinterpret_cast<const char*>(data.data()),
                                    static_cast<uint32_t>(data.size()), 0);
        EXPECT_NE(f, nullptr);
        FileSeek(f, static_cast<int32_t>(start), 0);
        int32_t rc = Convert_3DS_RW(f, out, 0, 2, size);
        last_position_ = FileGetCurPos(f);
        FileTDel(f);
        return rc;
    }
    int32_t Convert(const Bytes& data, RClump** out) { return Convert(data, out, static_cast<uint32_t>(data.size())); }

    int32_t last_position_ = -1;
};

cg::Mesh Triangle(const char* name, cg::Vec3 a, cg::Vec3 b, cg::Vec3 c)
{
    cg::Mesh m;
    m.name = name;
    m.points = {a, b, c};
    m.faces = {0, 1, 2};
    return m;
}

Bytes Write(const std::vector<cg::Mesh>& meshes)
{
    Bytes out;
    std::string error;
    EXPECT_TRUE(cg::Write3ds(meshes, out, error)) << error;
    return out;
}

// A closed box of 8 points and 12 faces with mapping, and a second object.
Bytes SampleModel()
{
    cg::Mesh box;
    box.name = "box";
    // Bits 0, 1 and 2 of the index become x, y and z, and the mapping takes x and z: point 5 is
    // (1, 0, 1), mapped to (1, 1).
    for (int i = 0; i < 8; ++i) {
        box.points.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
        box.uvs.push_back({float(i & 1), float(i >> 2 & 1)});
    }
    box.faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return Write({box, Triangle("tri", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
}

// Offsets of the first chunk with that identifier (searching the raw bytes).
size_t Find(const Bytes& data, uint16_t id)
{
    // The bound leaves room for a whole chunk head, 2 bytes of identifier (low byte first) and 4
    // of length. No chunk structure is followed: the first equal byte pair wins, wherever it lies.
    for (size_t i = 0; i + 6 <= data.size(); ++i)
        if (data[i] == (id & 0xFF) && data[i + 1] == id >> 8)
            return i;
    return SIZE_MAX;
}

float FloatAt(const Bytes& data, size_t at)
{
    float f;
    memcpy(&f, &data[at], 4);
    return f;
}

void Put16(Bytes& data, size_t at, uint16_t v)
{
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
}

RVec Vertex(RClump* c, int32_t n)
{
    RVec v = {};
    EXPECT_NE(RenderClumpVertexGet(c, n, &v), nullptr);
    return v;
}

} // namespace

// Checks the stored bytes as well as the clump, so writer and converter cannot agree on a wrong
// turn unnoticed. Point (1, 3, -2) is stored as (1, 2, 3) and has to come back unchanged.
TEST_F(Load3ds, AxesAndMappingFollowTheAgreedTurn)
{
    cg::Mesh m = Triangle("t", {1, 3, -2}, {4, 5, 6}, {-1, 0, 2});
    m.uvs = {{0.125f, 0.75f}, {1, 0}, {0, 1}};
    Bytes data = Write({m});
    // Stored in 3D Studio axes: the clump's up axis y is the file's z, its z the file's -y.
    size_t list = Find(data, tds::kVertexList);
    ASSERT_NE(list, SIZE_MAX);
    // After the 6-byte head comes a 16-bit count, then three floats per point, so the first x, y
    // and z lie at 8, 12 and 16. The mapping list is alike with two floats.
    EXPECT_EQ(FloatAt(data, list + 8), 1.0f);
    EXPECT_EQ(FloatAt(data, list + 12), 2.0f);
    EXPECT_EQ(FloatAt(data, list + 16), 3.0f);
    size_t mapping = Find(data, tds::kMappingList);
    ASSERT_NE(mapping, SIZE_MAX);
    EXPECT_EQ(FloatAt(data, mapping + 8), 0.125f);
    EXPECT_EQ(FloatAt(data, mapping + 12), 0.25f);   // v is stored as 1 - v

    RClump* c = nullptr;
    ASSERT_EQ(Convert(data, &c), L3DS_OK);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(RenderClumpVertexCount(c), 3);
    EXPECT_EQ(RenderClumpPolygonCount(c), 1);
    RVec v = Vertex(c, 1);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.z, -2.0f);
    float u = 0, t = 0;
    RenderClumpVertexUVGet(c, 1, &u, &t);
    EXPECT_EQ(u, 0.125f);
    EXPECT_EQ(t, 0.75f);
    RenderClumpDestroy(c);
}

TEST_F(Load3ds, WindingIsKeptAndEveryPolygonHasAMaterial)
{
    // Counter-clockwise seen from +z in clump axes: the front faces +z.
    Bytes data = Write({Triangle("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    RClump* c = nullptr;
    ASSERT_EQ(Convert(data, &c), L3DS_OK);
    RPoly* first = nullptr;
    RenderClumpForAllPolygons(c, [](RPoly* p, void* arg) { *static_cast<RPoly**>(arg) = p; return p; }, &first);
    ASSERT_NE(first, nullptr);
    RVec n = {};
    RenderPolygonNormalGet(first, &n);
    // (1, 0, 0) cross (0, 1, 0) is (0, 0, 1); reversed corners would give -1 here.
    EXPECT_NEAR(n.z, 1.0f, 1e-6);
    EXPECT_NE(RenderPolygonMaterialGet(first), nullptr);
    RenderClumpDestroy(c);
}

// The box brings 8 points and 12 faces, the triangle 3 and 1, hence 11 vertices and 13 polygons.
TEST_F(Load3ds, AllObjectsGoIntoOneClumpWithoutChildren)
{
    RClump* c = nullptr;
    ASSERT_EQ(Convert(SampleModel(), &c), L3DS_OK);
    EXPECT_EQ(RenderClumpVertexCount(c), 11);
    EXPECT_EQ(RenderClumpPolygonCount(c), 13);
    int32_t clumps = 0;
    RenderClumpForAllInHierarchy(c, [](RClump* k, void* arg) { ++*static_cast<int32_t*>(arg); return k; }, &clumps);
    EXPECT_EQ(clumps, 1);
    // The second object's triangle uses its own points, numbered after the box's.
    int32_t last[3] = {};
    std::vector<RPoly*> polys;
    RenderClumpForAllPolygons(c, [](RPoly* p, void* arg) { static_cast<std::vector<RPoly*>*>(arg)->push_back(p); return p; }, &polys);
    ASSERT_EQ(polys.size(), 13u);
    // Clump vertices are numbered from 1, so the triangle's file indices 0, 1, 2 become 9, 10, 11
    // behind the box's 8 points.
    ASSERT_EQ(RenderPolygonVerticesGet(polys.back(), last, 3), 3);
    EXPECT_EQ(last[0], 9);
    EXPECT_EQ(last[1], 10);
    EXPECT_EQ(last[2], 11);
    RenderClumpDestroy(c);
}

TEST_F(Load3ds, ReadsExactlySizeBytesFromThePosition)
{
    Bytes model = SampleModel();
    // Five filler bytes lie before the model and seven after: starting at 0 would find no main
    // chunk, and reading on would end past 5 plus the model's size.
    Bytes data(5, 0xEE);
    data.insert(data.end(), model.begin(), model.end());
    data.insert(data.end(), 7, 0xEE);
    RClump* c = nullptr;
    ASSERT_EQ(Convert(data, &c, static_cast<uint32_t>(model.size()), 5), L3DS_OK);
    EXPECT_EQ(last_position_, static_cast<int32_t>(5 + model.size()));
    RenderClumpDestroy(c);
}

TEST_F(Load3ds, UnknownChunksAreSkipped)
{
    Bytes data = SampleModel();
    // A private chunk inside the editor chunk, lengths of both enclosing chunks grown to match.
    size_t editor = Find(data, tds::kEditor);
    const uint8_t extra[10] = {0x34, 0x12, 10, 0, 0, 0, 1, 2, 3, 4};
    // Goes in directly behind the editor's head, so offsets 0 and editor still point at the two
    // heads whose lengths are patched next. The chunk's own length, 10, is 6 bytes of head and 4
    // of data.
    data.insert(data.begin() + static_cast<long>(editor + 6), extra, extra + 10);
    for (size_t at : {size_t(0), editor}) {
        uint32_t length;
        memcpy(&length, &data[at + 2], 4);
        length += 10;
        memcpy(&data[at + 2], &length, 4);
    }
    RClump* c = nullptr;
    ASSERT_EQ(Convert(data, &c), L3DS_OK);
    EXPECT_EQ(RenderClumpPolygonCount(c), 13);
    RenderClumpDestroy(c);
}

TEST_F(Load3ds, RefusalsGiveTheirCodesAndLeaveTheSlot)
{
    Bytes good = SampleModel();
    size_t faces = Find(good, tds::kFaceList);
    size_t mapping = Find(good, tds::kMappingList);
    size_t vertices = Find(good, tds::kVertexList);
    struct Case {
        const char* what;
        Bytes data;
        uint32_t size;
        int32_t code;
    };
    std::vector<Case> cases;
    // UINT32_MAX stands for the data's own length, which is read before the vector is moved into
    // the case.
    auto add = [&](const char* what, Bytes d, int32_t code, uint32_t size = UINT32_MAX) {
        uint32_t n = size == UINT32_MAX ? static_cast<uint32_t>(d.size()) : size;
        cases.push_back({what, std::move(d), n, code});
    };
    // The bytes themselves are sound but one fewer than promised, which counts as a failed read
    // and not as a malformed stream.
    add("stream shorter than the size", good, L3DS_READ, static_cast<uint32_t>(good.size() + 1));
    Bytes notMain = good;
    Put16(notMain, 0, 0x4D4C);
    add("no main chunk", notMain, L3DS_NOT_3DS);
    add("empty", Bytes(), L3DS_NOT_3DS);
    Bytes longMain = good;
    longMain[2] = static_cast<uint8_t>(longMain[2] + 1);
    add("main chunk longer than the stream", longMain, L3DS_NOT_3DS);
    Bytes badIndex = good;
    Put16(badIndex, faces + 8, 8);   // the box has points 0..7
    add("face index out of range", badIndex, L3DS_NOT_3DS);
    Bytes manyFaces = good;
    Put16(manyFaces, faces + 6, 0xFFFF);
    add("face count past the chunk", manyFaces, L3DS_NOT_3DS);
    Bytes fewerUVs = good;
    // The box has 8 points, so a count of 7 would leave one without mapping.
    Put16(fewerUVs, mapping + 6, 7);
    add("mapping count unlike the point count", fewerUVs, L3DS_NOT_3DS);
    Bytes notFinite = good;
    const uint32_t nan = 0x7FC00000;
    memcpy(&notFinite[vertices + 8], &nan, 4);
    add("point that is not a number", notFinite, L3DS_NOT_3DS);
    Bytes shortChunk = good;
    // A length includes the 6 bytes of the head, so 5 is impossible; a reader stepping on by it
    // would land inside the same head.
    shortChunk[vertices + 2] = 5;
    shortChunk[vertices + 3] = shortChunk[vertices + 4] = shortChunk[vertices + 5] = 0;
    add("chunk shorter than its head", shortChunk, L3DS_NOT_3DS);
    cg::Mesh noFaces;
    noFaces.name = "empty";
    noFaces.points = {{0, 0, 0}};
    add("no triangles", Write({noFaces}), L3DS_NO_TRIANGLES);

    // Neither null nor a real clump, so any write to the slot shows, even one that stores null. It
    // is compared, never followed.
    RClump* sentinel = reinterpret_cast<RClump*>(uintptr_t(0x1234));
    for (Case& c : cases) {
        RClump* out = sentinel;
        EXPECT_EQ(Convert(c.data, &out, c.size), c.code) << c.what;
        EXPECT_EQ(out, sentinel) << c.what;
    }

    // One file serves all the calls below. The refused ones must leave its position at 0, as
    // nothing rewinds it before the conversion that succeeds.
    FileT* f = MemInputFileTNew(good.data(), static_cast<uint32_t>(good.size()), 0);
    RClump* out = sentinel;
    EXPECT_EQ(Convert_3DS_RW(f, &out, 0, 1, static_cast<uint32_t>(good.size())), L3DS_BAD_ARGUMENT);
    EXPECT_EQ(Convert_3DS_RW(f, nullptr, 0, 2, static_cast<uint32_t>(good.size())), L3DS_BAD_ARGUMENT);
    EXPECT_EQ(Convert_3DS_RW(nullptr, &out, 0, 2, static_cast<uint32_t>(good.size())), L3DS_BAD_ARGUMENT);
    // Sound arguments are refused too while the converter is not initialised; it is brought back
    // for the last conversion and the teardown.
    Imp3DS_Uninitialize();
    EXPECT_EQ(Convert_3DS_RW(f, &out, 0, 2, static_cast<uint32_t>(good.size())), L3DS_BAD_ARGUMENT);
    int32_t word = 4;
    EXPECT_NE(Imp3DS_Initialize(&word), 0);
    EXPECT_EQ(out, sentinel);
    // Double-sided polygons are accepted.
    EXPECT_EQ(Convert_3DS_RW(f, &out, L3DS_DOUBLE_SIDED, 2, static_cast<uint32_t>(good.size())), L3DS_OK);
    RenderClumpDestroy(out);
    FileTDel(f);
}

TEST_F(Load3ds, RendererRefusalGivesRenderCode)
{
    Bytes data = SampleModel();
    RenderClose();   // every creator fails now
    RClump* out = nullptr;
    EXPECT_EQ(Convert(data, &out), L3DS_RENDER);
    EXPECT_EQ(out, nullptr);
    // The teardown closes the renderer again, so it has to be open by then.
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
}

// Seeded mutations of a good stream: cut short, random bytes, huge lengths and counts. Each
// must give a code (0 with a clump, or a refusal that leaves the slot) and never crash.
TEST_F(Load3ds, MutatedStreamsNeverCrash)
{
    const Bytes good = SampleModel();
    // The fixed seed gives the same streams on each run, so the round number in a failure is
    // enough to find its stream again.
    std::mt19937 random(20240611);
    int refused = 0, accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes data = good;
        switch (round % 4) {
        case 0:   // truncated
            // The remainder is below the full size, so at least one byte is cut, and the result
            // may be empty.
            data.resize(random() % data.size());
            break;
        case 1:   // random bytes
            for (int k = 0, n = 1 + static_cast<int>(random() % 8); k < n; ++k)
                data[random() % data.size()] = static_cast<uint8_t>(random());
            break;
        case 2: { // a huge 32-bit length somewhere
            // The largest offset is size - 4, which keeps all four bytes inside. Lengths near
            // 0x7FFFFFFF and 0xFFFFFFFF are those where adding an offset in 32 bits can turn
            // negative or wrap.
            size_t at = random() % (data.size() - 3);
            uint32_t v = random() % 2 ? 0xFFFFFFFFu : 0x7FFFFFF0u + random() % 16;
            memcpy(&data[at], &v, 4);
            break;
        }
        default: { // a huge 16-bit count somewhere
            size_t at = random() % (data.size() - 1);
            Put16(data, at, static_cast<uint16_t>(0xFFFF - random() % 4));
            break;
        }
        }
        RClump* out = nullptr;
        int32_t rc = Convert(data, &out);
        // Relies on the codes forming one range from L3DS_OK to L3DS_RENDER.
        ASSERT_TRUE(rc >= L3DS_OK && rc <= L3DS_RENDER) << "round " << round;
        if (rc == L3DS_OK) {
            ASSERT_NE(out, nullptr);
            ++accepted;
            RenderClumpDestroy(out);
        } else {
            ASSERT_EQ(out, nullptr);
            ++refused;
        }
    }
    // A quarter of the rounds, 750, are truncations, so passing 1000 takes refusals from the other
    // kinds too. The next check fails if everything is refused.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(accepted, 0);
}
