// The built-in models through ConvertFromFile, the conversion's arguments and option, and
// clumps built from plain arrays.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>
#include "../../kvengine/core/convert3ds.h"
#include "kvengine_private.h"
#include "load3ds.h"

// What the engine hands the converter; the calls go on to the real one.
namespace {
struct ConverterCalls {
    int starts = 0;
    std::vector<uint32_t> flags;
    std::vector<int32_t> modes;
} gConverter;
} // namespace

extern "C" int32_t __real_Imp3DS_Initialize(int32_t* word);
extern "C" int32_t __real_Convert_3DS_RW(FileT* src, RClump** out, uint32_t flags, int32_t mode, uint32_t size);

extern "C" int32_t __wrap_Imp3DS_Initialize(int32_t* word)
{
    ++gConverter.starts;
    return __real_Imp3DS_Initialize(word);
}

extern "C" int32_t __wrap_Convert_3DS_RW(FileT* src, RClump** out, uint32_t flags, int32_t mode, uint32_t size)
{
    gConverter.flags.push_back(flags);
    gConverter.modes.push_back(mode);
    return __real_Convert_3DS_RW(src, out, flags, mode, size);
}

namespace {

class Models : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        gConverter = ConverterCalls();
    }
    void TearDown() override { RenderClose(); }

    // Converts the engine's IDR_3DS resource as the engine's callers do.
    ResultCode Convert(int id, RClump** out, int32_t mode = 1)
    {
        HMODULE self = GetModuleHandleA(nullptr);
        HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(id), "IDR_3DS");
        EXPECT_NE(r, nullptr) << id;
        if (!r)
            return -1;
        const void* bytes = LockResource(LoadResource(self, r));
        DWORD size = SizeofResource(self, r);
        FileT* f = MemInputFileTNew(bytes, size, 0);
        ResultCode rc = ConvertFromFile(f, out, 6, mode, 0, size);
        FileTDel(f);
        return rc;
    }
};

struct Shape {
    std::vector<RVec> points;                 // of every polygon corner, by vertex number - 1
    std::vector<std::vector<int32_t>> faces;  // vertex numbers from 1
    float box[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
};

Shape Read(RClump* c)
{
    Shape s;
    for (int32_t n = 1; n <= RenderClumpVertexCount(c); ++n) {
        RVec v = {};
        RenderClumpVertexGet(c, n, &v);
        s.points.push_back(v);
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            s.box[k] = std::min(s.box[k], p[k]);
            s.box[3 + k] = std::max(s.box[3 + k], p[k]);
        }
    }
    RenderClumpForAllPolygons(
        c,
        [](RPoly* p, void* arg) {
            int32_t idx[4] = {};
            int32_t n = RenderPolygonVerticesGet(p, idx, 4);
            static_cast<Shape*>(arg)->faces.emplace_back(idx, idx + n);
            return p;
        },
        &s);
    return s;
}

// A closed surface wound one way throughout: each edge, keyed by its end positions, is met
// once in each direction. Its signed volume is then positive exactly when every face is
// counter-clockwise seen from outside.
void ExpectClosedAndOutward(const Shape& s, const char* what)
{
    auto key = [&](int32_t n) {
        const RVec& v = s.points[size_t(n - 1)];
        return std::make_tuple(lroundf(v.x * 1e4f), lroundf(v.y * 1e4f), lroundf(v.z * 1e4f));
    };
    std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
    double volume = 0;
    for (const auto& f : s.faces) {
        ASSERT_EQ(f.size(), 3u) << what;
        for (size_t i = 0; i < 3; ++i)
            ++edges[{key(f[i]), key(f[(i + 1) % 3])}];
        const RVec &a = s.points[size_t(f[0] - 1)], &b = s.points[size_t(f[1] - 1)], &c = s.points[size_t(f[2] - 1)];
        volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
    for (const auto& e : edges) {
        EXPECT_EQ(e.second, 1) << what << ": an edge met twice the same way";
        auto back = edges.find({e.first.second, e.first.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << what << ": an open edge";
    }
    EXPECT_GT(volume, 0) << what;
}

} // namespace

TEST_F(Models, MarkersOpenAndPointAsTheLightsNeed)
{
    RClump* spot = nullptr;
    ASSERT_EQ(Convert(120, &spot), RC_OK);
    Shape s = Read(spot);
    ExpectClosedAndOutward(s, "spot");
    // Apex at the origin, opening along -y; radius at the open end equals the length.
    EXPECT_FLOAT_EQ(s.box[4], 0.0f);
    float length = -s.box[1];
    EXPECT_GT(length, 0.1f);
    float radius = 0;
    for (const RVec& v : s.points)
        if (fabsf(v.y - s.box[1]) < 1e-6f)
            radius = std::max(radius, sqrtf(v.x * v.x + v.z * v.z));
    EXPECT_NEAR(radius, length, 1e-5f);
    RenderClumpDestroy(spot);

    RClump* directional = nullptr;
    ASSERT_EQ(Convert(121, &directional), RC_OK);
    s = Read(directional);
    ExpectClosedAndOutward(s, "directional");
    // From the origin up along +y to a tip on the axis.
    EXPECT_FLOAT_EQ(s.box[1], 0.0f);
    EXPECT_GT(s.box[4], 0.2f);
    for (const RVec& v : s.points)
        if (v.y == s.box[4]) {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.z, 0.0f);
        }
    RenderClumpDestroy(directional);

    RClump* point = nullptr;
    ASSERT_EQ(Convert(122, &point), RC_OK);
    s = Read(point);
    ExpectClosedAndOutward(s, "point");
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(s.box[k], -s.box[3 + k]);   // centred on the light
    RenderClumpDestroy(point);
}

TEST_F(Models, HandlesHaveTheirSizesAndMapping)
{
    RClump* rotate = nullptr;
    ASSERT_EQ(Convert(123, &rotate), RC_OK);
    Shape s = Read(rotate);
    EXPECT_EQ(s.points.size(), 50u);
    EXPECT_EQ(s.faces.size(), 96u);
    ExpectClosedAndOutward(s, "rotate");
    EXPECT_NEAR(s.box[3] - s.box[0], 1.0f, 1e-5f);   // 1 across
    EXPECT_NEAR(s.box[5] - s.box[2], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s.box[1], 0.0f);                 // standing on y = 0
    EXPECT_FLOAT_EQ(s.box[4], 0.5f);
    float lo[2], hi[2];
    EXPECT_EQ(EClumpUVBoundsGet(rotate, &lo[0], &lo[1], &hi[0], &hi[1]), RC_OK);
    EXPECT_NEAR(hi[0], 1.0f, 1e-5f);
    RenderClumpDestroy(rotate);

    RClump* size = nullptr;
    ASSERT_EQ(Convert(124, &size), RC_OK);
    s = Read(size);
    EXPECT_EQ(s.faces.size(), 12u);
    ExpectClosedAndOutward(s, "size");
    EXPECT_FLOAT_EQ(s.box[3] - s.box[0], 1.0f);
    EXPECT_FLOAT_EQ(s.box[5] - s.box[2], 1.0f);
    EXPECT_FLOAT_EQ(s.box[1], 0.0f);
    EXPECT_FLOAT_EQ(s.box[4], 1.0f);
    EXPECT_EQ(EClumpUVBoundsGet(size, &lo[0], &lo[1], &hi[0], &hi[1]), RC_OK);
    EXPECT_FLOAT_EQ(hi[0], 1.0f);
    EXPECT_FLOAT_EQ(hi[1], 1.0f);
    RenderClumpDestroy(size);
}

TEST_F(Models, HandleTexturesAre16ColourPicturesThatBecomeRasters)
{
    HMODULE self = GetModuleHandleA(nullptr);
    for (int id : {125, 126}) {
        HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
        ASSERT_NE(r, nullptr) << id;
        const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(self, r)));
        EXPECT_EQ(h->biWidth, 125);
        EXPECT_EQ(h->biHeight, 125);
        EXPECT_EQ(h->biBitCount, 4);

        // As scene editing uses them: loaded, turned upside down, made a raster.
        HDC dc = GetDC(GetDesktopWindow());
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(self, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(EBitmapUpSideDown(&bitmap, dc), RC_OK);
        RBitmapPair pair = {dc, bitmap};
        RRas* raster = RenderRasterFromBitmap(&pair, 5);
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(RenderRasterWidthGet(raster), 125);
        RenderRasterDestroy(raster);
        DeleteObject(bitmap);
        ReleaseDC(GetDesktopWindow(), dc);
    }
}

TEST_F(Models, ArgumentsAreCheckedBeforeTheConverterStarts)
{
    RClump* out = nullptr;
    FileT* f = MemInputFileTNew("x", 1, 0);
    EXPECT_EQ(ConvertFromFile(nullptr, &out, 6, 1, 0, 1), E3DS_NO_SOURCE);
    EXPECT_EQ(ConvertFromFile(f, nullptr, 6, 1, 0, 1), E3DS_NO_SOURCE);
    EXPECT_EQ(ConvertFromFile(f, &out, 5, 1, 0, 1), E3DS_BAD_KIND);
    EXPECT_EQ(ConvertFromFile(f, &out, 6, 2, 0, 1), E3DS_BAD_MODE);
    EXPECT_EQ(gConverter.starts, 0);
    // A stream the converter refuses gives its code, and no clump.
    EXPECT_EQ(ConvertFromFile(f, &out, 6, 1, 0, 1), L3DS_NOT_3DS);
    EXPECT_EQ(out, nullptr);
    FileTDel(f);
    // Mode 3 is accepted too; the converter is always asked in its own mode 2.
    ASSERT_EQ(Convert(122, &out, 3), RC_OK);
    RenderClumpDestroy(out);
    EXPECT_EQ(gConverter.modes, (std::vector<int32_t>{2, 2}));
}

TEST_F(Models, DoubleSidedIsReadOnceAtTheFirstConversion)
{
    char saved[16] = {};
    DWORD had = GetPrivateProfileStringA("ApplicationOptions", "DoubleSided", "", saved, sizeof(saved), "Domvra3D.ini");
    RClump* out = nullptr;

    EConvertOptionsForget();
    WritePrivateProfileStringA("ApplicationOptions", "DoubleSided", "0", "Domvra3D.ini");
    ASSERT_EQ(Convert(122, &out), RC_OK);
    RenderClumpDestroy(out);
    WritePrivateProfileStringA("ApplicationOptions", "DoubleSided", "1", "Domvra3D.ini");
    ASSERT_EQ(Convert(122, &out), RC_OK);   // the change waits for the next start
    RenderClumpDestroy(out);

    EConvertOptionsForget();
    WritePrivateProfileStringA("ApplicationOptions", "DoubleSided", nullptr, "Domvra3D.ini");
    ASSERT_EQ(Convert(122, &out), RC_OK);   // not set: double-sided
    RenderClumpDestroy(out);

    WritePrivateProfileStringA("ApplicationOptions", "DoubleSided", had ? saved : nullptr, "Domvra3D.ini");
    EConvertOptionsForget();
    EXPECT_EQ(gConverter.flags, (std::vector<uint32_t>{0, 0, L3DS_DOUBLE_SIDED}));
}

TEST_F(Models, ClumpsFromArraysGetGeometryAndMaterials)
{
    // Two triangles in the plane z = 0; only the second point has a normal of its own.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const float normals[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const float uvs[] = {0, 0, 0.5f, 2, 1, 1, 0.25f, 1};
    const int32_t indices[] = {1, 2, 3, 2, 4, 3};
    RClump* c = RenderClumpCreate(4, 2);
    ASSERT_EQ(EClumpGeometryAdd(c, 4, points, normals, uvs, 3, 2, indices), RC_OK);
    EXPECT_EQ(RenderClumpVertexCount(c), 4);
    EXPECT_EQ(RenderClumpPolygonCount(c), 2);
    RVec n1 = {}, n2 = {};
    RenderClumpVertexNormalGet(c, 1, &n1);
    RenderClumpVertexNormalGet(c, 2, &n2);
    EXPECT_NEAR(fabsf(n1.z), 1.0f, 1e-6f);   // the renderer's own, from the polygon
    EXPECT_EQ(n2.y, 1.0f);

    RMat* material = RenderMaterialCreate();
    ASSERT_EQ(EClumpPolygonMatSet(c, material), RC_OK);
    std::vector<RMat*> held;
    RenderClumpForAllPolygons(
        c, [](RPoly* p, void* arg) { static_cast<std::vector<RMat*>*>(arg)->push_back(RenderPolygonMaterialGet(p)); return p; },
        &held);
    EXPECT_EQ(held, (std::vector<RMat*>{material, material}));
    EXPECT_EQ(SetMaterialOpacity(c, 0.5f), c);
    RenderMaterialRelease(material);

    float lo[2] = {-9, -9}, hi[2] = {-9, -9};
    ASSERT_EQ(EClumpUVBoundsGet(c, &lo[0], &lo[1], &hi[0], &hi[1]), RC_OK);
    EXPECT_EQ(lo[0], 0.0f);
    EXPECT_EQ(lo[1], 0.0f);
    EXPECT_EQ(hi[0], 1.0f);
    EXPECT_EQ(hi[1], 2.0f);

    RClump* copy = RenderClumpDuplicate(c);
    ASSERT_EQ(EClumpUVTransform(copy, c, 2, 2, 0.5f, 0), RC_OK);
    float u = 0, v = 0;
    RenderClumpVertexUVGet(copy, 4, &u, &v);
    EXPECT_EQ(u, 1.0f);   // (0.25, 1) scaled by 2 and moved by (0.5, 0)
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(EClumpUVTransform(nullptr, c, 1, 1, 0, 0), RC_FAIL);
    RenderClumpDestroy(copy);
    RenderClumpDestroy(c);

    // No coordinate above 0: no bounds, nothing written.
    RClump* flat = RenderClumpCreate(3, 1);
    ASSERT_EQ(EClumpGeometryAdd(flat, 3, points, nullptr, nullptr, 3, 1, indices), RC_OK);
    lo[0] = -9;
    EXPECT_EQ(EClumpUVBoundsGet(flat, &lo[0], &lo[1], &hi[0], &hi[1]), RC_FAIL);
    EXPECT_EQ(lo[0], -9.0f);
    RenderClumpDestroy(flat);

    // A vertex the renderer refuses ends the adding with 1.
    RClump* closed = RenderClumpCreate(0, 0);
    RenderClose();
    EXPECT_EQ(EClumpGeometryAdd(closed, 4, points, nullptr, nullptr, 3, 2, indices), RC_FAIL);
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
}
