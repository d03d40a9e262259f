// Metafiles as polygon sets: what WMF and EMF records become, moving, turning, drawing, and
// the data that is refused.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "kvengine_private.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Frees the set at the end of the scope.
struct Set {
    EMetafile* p = nullptr;
    ~Set() { EMetafileDestroy(p); }
};

std::vector<POINT> Vertices(EMetafile* set, int32_t position)
{
    int32_t count = 0;
    POINT* v = nullptr;
    EMetafilePolygonGetNumVertices(set, position, &count);
    EMetafilePolygonGetVertices(set, position, &v);
    return v ? std::vector<POINT>(v, v + count) : std::vector<POINT>();
}

uint32_t ColourOf(EMetafile* set, int32_t position)
{
    uint32_t c = 0xDEADBEEF;
    EMetafilePolygonGetColor(set, position, &c);
    return c;
}

std::vector<POINT> Box(LONG l, LONG t, LONG r, LONG b)
{
    return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
}

bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b)
{

    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// Bytes of the test program's own WMF resource 200: two rectangles filled with a red brush,
// (4, 6)-(14, 16) and (18, 4)-(26, 26). GDI records a rectangle's box with its right and
// bottom edges inside it, so they come back as (4, 6)-(13, 15) and (18, 4)-(25, 25).
Bytes FixtureWmf()
{
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(200), "WMF");
    const uint8_t* p = r ? static_cast<const uint8_t*>(LockResource(LoadResource(self, r))) : nullptr;
    return p ? Bytes(p, p + SizeofResource(self, r)) : Bytes();
}

// An enhanced metafile written record by record.
class EmfWriter {
public:
    EmfWriter() : bytes_(sizeof(ENHMETAHEADER), 0) {}

    void Record(DWORD type, const std::vector<DWORD>& words)
    {
        Put(type);
        Put(static_cast<DWORD>(8 + 4 * words.size()));
        for (DWORD w : words)
            Put(w);
        ++records_;
    }

    Bytes Finish()
    {
        Record(EMR_EOF, {0, 16, 20});
        ENHMETAHEADER h = {};
        h.iType = EMR_HEADER;
        h.nSize = sizeof(h);
        h.rclBounds = {0, 0, 100, 100};
        h.rclFrame = {0, 0, 1000, 1000};
        h.dSignature = ENHMETA_SIGNATURE;
        h.nVersion = 0x10000;
        h.nBytes = static_cast<DWORD>(bytes_.size());
        h.nRecords = records_ + 1;
        h.nHandles = 1;
        h.szlDevice = {640, 480};
        h.szlMillimeters = {320, 240};
        memcpy(bytes_.data(), &h, sizeof(h));
        return bytes_;
    }

private:
    void Put(DWORD w)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }

    Bytes bytes_;
    DWORD records_ = 0;
};

// Two triangles in one many-polygon record and a 32-bit polygon, both in a green brush.
Bytes PolygonsEmf()
{
    EmfWriter w;
    w.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, RGB(0, 200, 0), 0});
    w.Record(EMR_POLYPOLYGON, {0, 0, 50, 50, 2, 6, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30});
    w.Record(EMR_POLYGON, {0, 0, 50, 50, 4, 40, 40, 45, 40, 45, 45, 40, 45});
    return w.Finish();
}

EMetafile* LoadBytes(const Bytes& data, const char* extension, ResultCode* rc)
{
    FileT* f = MemInputFileTNew(data.empty() ? "" : reinterpret_cast<const char*>(data.data()),
                                static_cast<uint32_t>(data.size()), 0);
    EMetafile* set = nullptr;
    *rc = EMetafileLoad(&set, f, static_cast<uint32_t>(data.size()), extension);
    FileTDel(f);
    return set;
}

} // namespace

TEST(Metafiles, RectanglesOfTheResourceAreClosedPolygonsOfTheBrushColour)
{
    Set set;
    set.p = EMetafileLoadFromResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200));
    ASSERT_NE(set.p, nullptr);
    int32_t count = 0;
    EXPECT_EQ(EMetafileGetNumPolygons(set.p, &count), RC_OK);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(Same(Vertices(set.p, 0), Box(4, 6, 13, 15)));
    EXPECT_TRUE(Same(Vertices(set.p, 1), Box(18, 4, 25, 25)));
    EXPECT_EQ(ColourOf(set.p, 0), 0x00FF0000u);
    EXPECT_EQ(ColourOf(set.p, 1), 0x00FF0000u);

    EXPECT_EQ(EMetafileLoadFromResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(201)), nullptr);
}

TEST(Metafiles, OnlyFilledShapesCountAndBrushesSetTheirColour)
{
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Rectangle(dc, 1, 1, 5, 5);   // before any brush was made
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 2, 2, 8, 8);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    DeleteObject(brush);
    DeleteObject(pen);
    Set set;
    ASSERT_EQ(EMetafileCreateFromEMF(&set.p, emf), RC_OK);
    DeleteEnhMetaFile(emf);
    ASSERT_EQ(set.p->count, 2);
    EXPECT_EQ(ColourOf(set.p, 0), 0u);
    EXPECT_EQ(ColourOf(set.p, 1), 0x00123456u);
    EXPECT_TRUE(Same(Vertices(set.p, 1), Box(2, 2, 7, 7)));
}

TEST(Metafiles, ManyPolygonRecordsGiveOnePolygonEach)
{
    ResultCode rc;
    Set set;
    set.p = LoadBytes(PolygonsEmf(), "EMF", &rc);
    ASSERT_EQ(rc, RC_OK);
    ASSERT_EQ(set.p->count, 3);
    EXPECT_TRUE(Same(Vertices(set.p, 0), {{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_TRUE(Same(Vertices(set.p, 1), {{20, 20}, {30, 20}, {20, 30}}));
    EXPECT_TRUE(Same(Vertices(set.p, 2), {{40, 40}, {45, 40}, {45, 45}, {40, 45}}));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColourOf(set.p, i), 0x0000C800u);
}

TEST(Metafiles, RecordsWhoseCountsOverrunThemMakeNothing)
{
    EmfWriter w;
    w.Record(EMR_POLYGON, {0, 0, 9, 9, 1000, 1, 1, 2, 2});                  // 1000 points promised
    w.Record(EMR_POLYPOLYGON, {0, 0, 9, 9, 2, 3, 3, 3, 0, 0, 1, 0, 0, 1});   // 6 points counted, 3 given
    w.Record(EMR_POLYPOLYGON, {0, 0, 9, 9, 0xFFFFFFFF, 3, 3});                // counts past the record
    w.Record(EMR_RECTANGLE, {1, 1, 5, 5});
    ResultCode rc;
    Set set;
    set.p = LoadBytes(w.Finish(), "emf", &rc);
    ASSERT_EQ(rc, RC_OK);
    ASSERT_EQ(set.p->count, 1);
    EXPECT_TRUE(Same(Vertices(set.p, 0), Box(1, 1, 5, 5)));
}

TEST(Metafiles, LoadingByNameAndRefusals)
{
    Bytes wmf = FixtureWmf();
    ASSERT_FALSE(wmf.empty());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string base = std::string(temp) + "kvengine-metafile-" + std::to_string(GetCurrentProcessId());
    for (const char* extension : {".WMF", ".txt"}) {
        std::string path = base + extension;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, wmf.data(), static_cast<DWORD>(wmf.size()), &put, nullptr);
        CloseHandle(h);
        UStr name = UStrBuildCpy(nullptr, '1', path.c_str());
        Set set;
        set.p = reinterpret_cast<EMetafile*>(1);
        ResultCode rc = EMetafileLoadFromFile(&set.p, name);
        if (strcmp(extension, ".WMF") == 0) {
            EXPECT_EQ(rc, RC_OK);
            ASSERT_NE(set.p, nullptr);
            EXPECT_EQ(set.p->count, 2);
        } else {
            EXPECT_EQ(rc, RC_FAIL);
            EXPECT_EQ(set.p, nullptr);
        }
        UStrDel(name);
        DeleteFileA(path.c_str());
    }
    UStr missing = UStrBuildCpy(nullptr, '1', (base + "-missing.wmf").c_str());
    EMetafile* none = nullptr;
    EXPECT_EQ(EMetafileLoadFromFile(&none, missing), RC_FAIL);
    UStrDel(missing);

    // Size 0 leaves the caller's slot; data that is not framed as its format gives no set.
    EMetafile* untouched = reinterpret_cast<EMetafile*>(1);
    FileT* f = MemInputFileTNew(wmf.data(), static_cast<uint32_t>(wmf.size()), 0);
    EXPECT_EQ(EMetafileLoad(&untouched, f, 0, "wmf"), RC_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<EMetafile*>(1));
    FileTDel(f);
    ResultCode rc;
    EXPECT_EQ(LoadBytes(wmf, "emf", &rc), nullptr);
    EXPECT_EQ(rc, RC_FAIL);
    Bytes longRecord = wmf;
    longRecord[18] = 0xFF;   // the first record claims more words than there are
    EXPECT_EQ(LoadBytes(longRecord, "wmf", &rc), nullptr);
    EXPECT_EQ(rc, RC_FAIL);
    Bytes noEnd(wmf.begin(), wmf.end() - 6);
    EXPECT_EQ(LoadBytes(noEnd, "wmf", &rc), nullptr);
    Bytes emf = PolygonsEmf();
    emf[48] ^= 1;   // nBytes no longer the data's size
    EXPECT_EQ(LoadBytes(emf, "emf", &rc), nullptr);
    EXPECT_EQ(rc, RC_FAIL);
}

TEST(Metafiles, CentringAndTurning)
{
    Set set;
    set.p = EMetafileNew();
    const POINT a[2] = {{0, 10}, {20, 30}};
    const POINT b[1] = {{10, 20}};
    ASSERT_EQ(EMetafileCreatePolygon(set.p, a, 2, 1, nullptr), RC_OK);
    ASSERT_EQ(EMetafileCreatePolygon(set.p, b, 1, 2, nullptr), RC_OK);
    EXPECT_EQ(EMetafileCenter(set.p, 0, 0), RC_OK);   // the mean (10, 20) moves to (0, 0)
    EXPECT_TRUE(Same(Vertices(set.p, 0), {{-10, -10}, {10, 10}}));
    EXPECT_TRUE(Same(Vertices(set.p, 1), {{0, 0}}));

    Set turn;
    turn.p = EMetafileNew();
    const POINT c[2] = {{10, 0}, {0, -20}};
    EMetafileCreatePolygon(turn.p, c, 2, 0, nullptr);
    EXPECT_EQ(EMetafileRotate(turn.p, 3.14159265f / 2, 0, 0), RC_OK);
    EXPECT_TRUE(Same(Vertices(turn.p, 0), {{0, 10}, {20, 0}}));
    Set about;
    about.p = EMetafileNew();
    EMetafileCreatePolygon(about.p, c, 1, 0, nullptr);
    EXPECT_EQ(EMetafileRotate(about.p, 3.14159265f / 2, 5, 5), RC_OK);
    EXPECT_TRUE(Same(Vertices(about.p, 0), {{10, 10}}));

    // A single vertex is not moved by centring.
    Set one;
    one.p = EMetafileNew();
    EMetafileCreatePolygon(one.p, b, 1, 0, nullptr);
    EMetafileCenter(one.p, 100, 100);
    EXPECT_TRUE(Same(Vertices(one.p, 0), {{10, 20}}));
}

TEST(Metafiles, ClonesAreIndependentAndPositionsAreChecked)
{
    Set set;
    set.p = EMetafileLoadFromResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200));
    ASSERT_NE(set.p, nullptr);
    Set copy;
    ASSERT_EQ(EMetafileClone(&copy.p, set.p), RC_OK);
    ASSERT_EQ(copy.p->count, 2);
    const POINT moved[3] = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(EMetafilePolygonSetVertices(copy.p, 1, moved, 3), RC_OK);
    EXPECT_EQ(EMetafilePolygonSetColor(copy.p, 0, 0x00ABCDEF), RC_OK);
    EXPECT_TRUE(Same(Vertices(copy.p, 1), {{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(Same(Vertices(set.p, 1), Box(18, 4, 25, 25)));
    EXPECT_EQ(ColourOf(copy.p, 0), 0x00ABCDEFu);
    EXPECT_EQ(ColourOf(set.p, 0), 0x00FF0000u);

    int32_t count = -7;
    POINT* vertices = nullptr;
    EXPECT_EQ(EMetafilePolygonGetNumVertices(set.p, 2, &count), RC_OK);
    EXPECT_EQ(EMetafilePolygonGetVertices(set.p, -1, &vertices), RC_OK);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(ColourOf(set.p, 5), 0xDEADBEEFu);
    EXPECT_EQ(EMetafilePolygonSetVertices(set.p, 9, moved, 3), RC_OK);
}

TEST(Metafiles, DrawingFillsEachPolygonWithItsColour)
{
    Set set;
    set.p = EMetafileLoadFromResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200));
    ASSERT_NE(set.p, nullptr);
    EMetafilePolygonSetColor(set.p, 1, 0x000000FF);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 32, 32};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ brushBefore = GetCurrentObject(dc, OBJ_BRUSH);
    EXPECT_EQ(EMetafileRender(set.p, 0, dc), RC_OK);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brushBefore);
    EXPECT_EQ(GetPixel(dc, 8, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 22, 15), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 16, 2), RGB(255, 255, 255));
    EXPECT_EQ(EMetafileRender(set.p, 0, nullptr), RC_FAIL);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
