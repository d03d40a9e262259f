// The GDI side: device information, rasters from bitmaps, captures through the camera's DC,
// and showing the invalid area in a device context.
#include <windows.h>
#include "render_fixture.h"

namespace {

BITMAPINFO TopDown32(int32_t w, int32_t h)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// A 32-bit top-down DIB section selected into a new memory DC.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int32_t w = 0, h = 0;
    Surface(int32_t width, int32_t height) : w(width), h(height)
    {
        BITMAPINFO bmi = TopDown32(w, h);
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Lets go of the bitmap for the caller, who deletes it.
    HBITMAP Release()
    {
        SelectObject(dc, old);
        HBITMAP b = bitmap;
        bitmap = nullptr;
        return b;
    }
};

uint32_t Pattern(int32_t x, int32_t y)
{
    return (uint32_t)(x * 5) << 16 | (uint32_t)(y * 7) << 8 | (uint32_t)((x ^ y) * 3 & 255);
}

int32_t Info(int32_t code)
{
    int32_t v = -1;
    return RenderDeviceInfoGet(code, &v, sizeof(v)) ? v : -99;
}

}  // namespace

TEST_F(RenderTest, DeviceInformationFollowsTheOpenOptions)
{
    EXPECT_EQ(16, Info(RDEVINFO_DC_CAPTURE));
    EXPECT_EQ(0, Info(RDEVINFO_DIB_OUTPUT));
    EXPECT_EQ(0, Info(RDEVINFO_SURFACE));
    EXPECT_EQ(0, Info(RDEVINFO_PALETTE_COUNT));
    EXPECT_EQ(-99, Info(1234));
    int16_t small;
    EXPECT_EQ(0, RenderDeviceInfoGet(RDEVINFO_DC_CAPTURE, &small, sizeof(small)));

    // Opened without the option, there is no capture DC.
    RenderClose();
    ASSERT_NE(0, RenderOpen("MSWindows", 0));
    EXPECT_EQ(0, Info(RDEVINFO_DC_CAPTURE));
    RCam* cam = RenderCameraCreate(8, 8);
    EXPECT_EQ(nullptr, RenderCameraBufferGet(cam));
}

TEST_F(RenderTest, RasterFromABitmapIsABottomUpBgrCopy)
{
    const int32_t w = 5, h = 3;
    HBITMAP bmp;
    {
        Surface s(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                s.bits[y * w + x] = Pattern(x, y);
        bmp = s.Release();
    }
    RBitmapPair pair{nullptr, bmp};
    RRas* ras = RenderRasterFromBitmap(&pair, 5);
    DeleteObject(bmp);   // the raster holds a copy
    ASSERT_NE(nullptr, ras);
    EXPECT_EQ(w, RenderRasterWidthGet(ras));
    EXPECT_EQ(h, RenderRasterHeightGet(ras));
    EXPECT_EQ(24, RenderRasterDepthGet(ras));
    EXPECT_EQ(16, RenderRasterStrideGet(ras));
    const uint8_t* px = RenderRasterLock(ras);
    ASSERT_NE(nullptr, px);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t want = Pattern(x, h - 1 - r);   // row 0 is the bitmap's bottom row
            const uint8_t* p = px + r * 16 + 3 * x;
            EXPECT_EQ(want & 255, p[0]);
            EXPECT_EQ((want >> 8) & 255, p[1]);
            EXPECT_EQ(want >> 16, p[2]);
        }
    EXPECT_EQ(ras, RenderRasterUnlock(ras));
    RBitmapPair none{nullptr, nullptr};
    EXPECT_EQ(nullptr, RenderRasterFromBitmap(&none, 1));
}

// A picture made into a raster, shown as the backdrop, captured through the camera's DC and
// copied into a new bitmap the way pictures are exported, comes back pixel for pixel; so does
// a rendered scene.
TEST_F(RenderTest, CaptureAndRasterFromBitmapRoundTripAPicture)
{
    const int32_t w = 48, h = 32;
    Surface src(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            src.bits[y * w + x] = Pattern(x, y);
    RBitmapPair pair{src.dc, src.bitmap};
    SelectObject(src.dc, src.old);   // a bitmap is read while selected into no DC
    RRas* ras = RenderRasterFromBitmap(&pair, 1);
    SelectObject(src.dc, src.bitmap);
    ASSERT_NE(nullptr, ras);

    RCam* cam = RenderCameraCreate(w, h);
    RenderCameraBackdropSet(cam, ras);
    RenderRasterDestroy(ras);
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, MakeCube(MakeFlatColour(0.2f, 0.4f, 0.6f)));
    RVec pos{0, 0, 3};
    RenderCameraPositionSet(cam, &pos);
    DrawAll(scene, cam);

    HDC buffer = RenderCameraBufferGet(cam);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(buffer, RenderCameraBufferGet(cam)) << "the camera keeps one DC";
    HDC mem = CreateCompatibleDC(buffer);
    HBITMAP copy = CreateCompatibleBitmap(buffer, w, h);
    HGDIOBJ old = SelectObject(mem, copy);
    ASSERT_TRUE(BitBlt(mem, 0, 0, w, h, buffer, 0, 0, SRCCOPY));
    SelectObject(mem, old);
    DeleteDC(mem);

    Surface out(w, h);
    BITMAPINFO bmi = TopDown32(w, h);
    std::vector<uint32_t> got((size_t)w * h);
    ASSERT_EQ(h, GetDIBits(out.dc, copy, 0, h, got.data(), &bmi, DIB_RGB_COLORS));
    DeleteObject(copy);

    std::vector<uint32_t> picture = Pixels(cam);
    int cube = 0, backdrop = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            size_t i = (size_t)y * w + x;
            ASSERT_EQ(picture[i], got[i] & 0xFFFFFF) << x << ", " << y;
            if (picture[i] == Pattern(x, y))
                ++backdrop;
            else
                ++cube;
        }
    EXPECT_GT(cube, 20);
    EXPECT_GT(backdrop, w * h / 2);
    // The cube's front face shows its colour (ambient surface: exactly the colour).
    EXPECT_EQ(0x336699u, picture[(size_t)(h / 2) * w + w / 2]);
}

// Image show copies the invalid area, 1:1 to the same coordinates, and nothing else.
TEST_F(RenderTest, ImageShowCopiesTheInvalidArea)
{
    const int32_t w = 40, h = 30;
    RCam* cam = RenderCameraCreate(w, h);
    RenderCameraBackColorSet(cam, 1, 0, 0);
    RScene* scene = RenderSceneCreate();
    RenderCameraBegin(cam, nullptr);
    RenderCameraRectInvalidate(cam, 5, 5, 10, 10);
    RenderCameraRectInvalidate(cam, 30, 20, 20, 20);   // union, clipped to the viewport
    RenderCameraViewportClear(cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(cam);

    Surface s(w, h);
    for (int32_t i = 0; i < w * h; ++i)
        s.bits[i] = 0x123456;
    ASSERT_EQ(cam, RenderCameraImageShow(cam, s.dc));
    GdiFlush();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool inside = x >= 5 && y >= 5;   // the union: (5, 5) to the far corner
            ASSERT_EQ(inside ? 0xFF0000u : 0x123456u, s.bits[y * w + x] & 0xFFFFFF) << x << ", " << y;
        }
    EXPECT_EQ(nullptr, RenderCameraImageShow(cam, nullptr));
}
