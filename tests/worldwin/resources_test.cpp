// The resources of the built library: strings, the context menu, the ring and the glyph strip
// with their masks, the icons, the cursors and the version.
#include "worldtest.h"

#include <set>
#include "anyfile.h"

namespace {

// The path is asked of the loaded module itself, so the version test reads the very file that the
// other tests load their resources from.
std::string LibraryPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(WorldLibrary(), path, sizeof path);
    return path;
}

// Checks both directions: each listed id loads with its exact text, and a sweep over the ids finds
// no string outside the list. Id 98 is missing from the table, for example, so a string stored
// there would fail the final comparison.
TEST(Resources, EveryStringAndNoOther)
{
    const std::pair<int, const char*> strings[] = {
        {77, "CorvaneWorldClass"},
        {78, "CorvaneTabBarClass"},
        {79, "CorvaneTabPageClass"},
        {80, "CorvaneNoteBookClass"},
        {81, "CorvaneTreeViewClass"},
        {82, "Could not create Notebook window."},
        {83, "Could not allocate memory for control information."},
        {84, "No Object View is available for this item."},
        {85, "Could not create Tab Bar window."},
        {86, "Could not create Tab Page window."},
        {87, "Could not create Tree View window."},
        {88, "Could not register the World frame window class."},
        {89, "Could not register the Notebook window class."},
        {90, "Could not register the Tab Bar window class."},
        {91, "Could not register the Tab Page window class."},
        {92, "Could not load string from resource file."},
        {93, "Could not register the Tree View window class."},
        {94, "Could not create font."},
        {95, "Could not select font."},
        {96, "Vexmar Domvira3D"},
        {97, "Vexmar Software"},
        {99, "Are you sure you want to delete the object?"},
    };
    std::set<int> expected, present;
    for (const auto& s : strings) {
        char text[256] = "";
        EXPECT_GT(LoadStringA(WorldLibrary(), s.first, text, sizeof text), 0) << s.first;
        EXPECT_STREQ(text, s.second) << s.first;
        expected.insert(s.first);
    }
    // String ids are 16 bits wide, so this covers the whole range. Eight bytes are enough because
    // LoadStringA cuts the text to the buffer and still returns a count above 0; an id without a
    // string gives 0.
    for (int id = 0; id < 65536; ++id) {
        char text[8];
        if (LoadStringA(WorldLibrary(), id, text, sizeof text) > 0)
            present.insert(id);
    }
    EXPECT_EQ(present, expected);
}

TEST(Resources, ContextMenuPopupsInTheirOrder)
{
    HMENU menu = LoadMenuA(WorldLibrary(), MAKEINTRESOURCEA(148));
    ASSERT_NE(menu, nullptr);
    // In the expected text each popup is its name with its items in braces, every item ends in
    // "|", and "-" stands for a separator. Command 40004 appears in two popups, so an id alone
    // doesn't tell which popup it came from.
    EXPECT_EQ(MenuText(menu), "Notebook{40001 Pr&operties...|}Treelist{40004 Pr&operties...|}"
                              "Object{40002 &View...|40004 Pr&operties...|40003 C&atalog...|-|40005 &Copy|}");
    DestroyMenu(menu);
}

// A picture of the library as 1 (drawn) or 0 per pixel of its mask: black (0) is drawn.
std::vector<bool> Opaque(int id, int& width, int& height, int& bits)
{
    // LR_CREATEDIBSECTION keeps the bitmap in its stored format; without it the bit count read
    // below could be that of the display.
    HBITMAP mask = static_cast<HBITMAP>(LoadImageA(WorldLibrary(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION));
    std::vector<bool> out;
    DIBSECTION info = {};
    // GetObjectA fills a whole DIBSECTION only for a DIB section. On failure the result is empty
    // and width, height and bits keep the caller's values.
    if (!mask || GetObjectA(mask, sizeof info, &info) != static_cast<int>(sizeof info))
        return out;
    width = info.dsBm.bmWidth;
    height = info.dsBm.bmHeight;
    bits = info.dsBmih.biBitCount;
    // Drawing the mask through GDI lets its colour table decide what is black, and spares the code
    // the row padding and the bottom-up row order of the raw bits.
    Pixels p = Pixels::Drawn(width, height, RGB(255, 255, 255), [&](HDC dc) {
        HDC m = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(m, mask);
        BitBlt(dc, 0, 0, width, height, m, 0, 0, SRCCOPY);
        // The mask has to leave the memory DC before the DC goes, since a bitmap still selected
        // into a DC can't be deleted.
        SelectObject(m, old);
        DeleteDC(m);
    });
    // Rows go from the top, so pixel (x, y) lands at index y * width + x; the glyph cell test
    // computes its indices from this order.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(p.At(x, y) == RGB(0, 0, 0));
    DeleteObject(mask);
    return out;
}

TEST(Resources, RingAndGlyphStripWithTheirMasks)
{
    const struct {
        int image, mask, width, height;
    } pictures[] = {{103, 105, 15, 16}, {128, 131, 32, 80}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.image);
        HBITMAP image = static_cast<HBITMAP>(
            LoadImageA(WorldLibrary(), MAKEINTRESOURCEA(p.image), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(image, nullptr);
        DIBSECTION info = {};
        ASSERT_EQ(GetObjectA(image, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.dsBm.bmWidth, p.width);
        EXPECT_EQ(info.dsBm.bmHeight, p.height);
        DeleteObject(image);
        // Starting from zeros makes a mask that could not be loaded fail the size checks below.
        int w = 0, h = 0, bits = 0;
        std::vector<bool> opaque = Opaque(p.mask, w, h, bits);
        EXPECT_EQ(w, p.width);
        EXPECT_EQ(h, p.height);
        EXPECT_EQ(bits, 1);
    }

    // Glyph cells (16 x 16): rows 0 and 2 empty; the expand boxes (row 1) only inside pixels
    // 3 to 11; the kinds' glyphs (rows 3 and 4) drawn.
    int w = 0, h = 0, bits = 0;
    std::vector<bool> opaque = Opaque(131, w, h, bits);
    // This must stop the test on a wrong size, because the loops below index the vector without
    // checking bounds.
    ASSERT_EQ(opaque.size(), 32u * 80u);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE(row * 10 + column);
            int inside = 0, outside = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Strip rows are 32 pixels wide, two cells of 16. In row 1, column 1, the
                    // cell's pixel (3, 3) is at (16 + 3) * 32 + 16 + 3 = 627.
                    if (!opaque[static_cast<size_t>(row * 16 + y) * 32 + column * 16 + x])
                        continue;
                    bool box = x >= 3 && x <= 11 && y >= 3 && y <= 11;
                    (box ? inside : outside)++;
                }
            if (row == 0 || row == 2) {
                EXPECT_EQ(inside + outside, 0);
            } else if (row == 1) {
                // Pixels 3 to 11 are 9 each way, and 9 * 9 = 81, so the expand box must be opaque
                // throughout, its interior included.
                EXPECT_EQ(inside, 81);
                EXPECT_EQ(outside, 0);
            } else {
                EXPECT_GT(inside + outside, 40);
            }
        }
}

TEST(Resources, IconsAndCursors)
{
    for (int id : {134, 135, 142, 143, 144, 145, 146}) {
        SCOPED_TRACE(id);
        HICON icon = static_cast<HICON>(LoadImageA(WorldLibrary(), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        // GetIconInfo creates new copies of the bitmaps, which the caller must delete apart from
        // the icon itself.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour = {};
        GetObjectA(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, 32);
        EXPECT_EQ(colour.bmHeight, 32);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
    const struct {
        int id;
        DWORD x, y;
    } cursors[] = {{126, 15, 15}, {127, 15, 15}, {132, 16, 16}};
    for (const auto& c : cursors) {
        SCOPED_TRACE(c.id);
        // LoadCursorA returns a shared cursor, which must not be destroyed, unlike the icons
        // above; the bitmaps from GetIconInfo are still deleted.
        HCURSOR cursor = LoadCursorA(WorldLibrary(), MAKEINTRESOURCEA(c.id));
        ASSERT_NE(cursor, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        // Only a cursor carries a hotspot of its own; for an icon GetIconInfo reports the centre.
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, c.x);
        EXPECT_EQ(info.yHotspot, c.y);
        BITMAP mask = {};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, 32);
        EXPECT_EQ(mask.bmHeight, 64);       // monochrome: AND and XOR halves
        DeleteObject(info.hbmMask);
        // A monochrome cursor has no colour bitmap, so this handle may be null.
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
}

TEST(Resources, VersionTexts)
{
    // Both texts come back as blocks of the process heap that the caller owns, hence the HeapFree
    // calls at the end. The null checks come before the comparisons and stop the test if either
    // text is missing.
    char* description = GetFileDescription(LibraryPath().c_str());
    char* version = GetFileVersion(LibraryPath().c_str());
    ASSERT_NE(description, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(description, "Domvira3D World Window");
    EXPECT_STREQ(version, "1.01");
    HeapFree(GetProcessHeap(), 0, description);
    HeapFree(GetProcessHeap(), 0, version);
}

} // namespace
