/*
 * Turns a text drawing, in which each character is one pixel, into the bytes of a bitmap, mask
 * bitmap, icon or cursor. MakeArt parses the source into an Art, then lets the ending of the
 * output name pick the encoder. Bitmaps first join their blocks into one picture, while icons keep
 * each block as an image of its own. Pixels stay palette indices throughout, with transparency as
 * a separate value until Colour, Mask or Cursor replaces it. Source that breaks a rule is refused
 * with an error instead of being repaired.
 */
#include "art.h"

#include <string.h>
#include "bmpwriter.h"
#include "bytes.h"
#include "source.h"

namespace cg {
namespace {

// Pixel characters in palette order; '.' is transparent.
const char kPixelChars[] = "krgybmcsdRGYBMCW";
// Lies outside the palette range 0 to 15, so a see-through pixel is never confused with a painted
// one.
const int kTransparent = -1;

// Once ReadArt returns, pixels holds exactly width * height entries, and pixel (x, y) is at y *
// width + x.
struct Block {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;        // palette index or kTransparent, rows top-down
};

struct Art {
    std::string path;
    std::vector<Block> blocks;
    bool strip = false;
    int columns = 0;                // cells per row of a strip; 0 = all in one row
    bool hasHotspot = false;
    int hotX = 0, hotY = 0;
    int transparent = 7;            // silver
};

// The index is the character's position in kPixelChars: 'k' gives 0, 's' 7 and 'W' 15. The
// subtraction at the end relies on Fail not returning, since p is null there.
int PixelIndex(const Statement& s, char c)
{
    if (c == '.')
        return kTransparent;
    // strchr also finds the terminating zero, so a zero character would come out as index 16
    // without this test.
    const char* p = c ? strchr(kPixelChars, c) : nullptr;
    if (!p)
        s.Fail(std::string("unknown pixel character '") + c + "'");
    return static_cast<int>(p - kPixelChars);
}

Art ReadArt(const std::string& path)
{
    Art art;
    art.path = path;
    // Points into art.blocks, whose elements may move when it grows; it must be set again after
    // every push_back.
    Block* open = nullptr;
    int rowsLeft = 0;
    for (const Statement& s : ReadSource(path)) {
        if (!s.keyword.empty() && s.keyword[0] == '|') {
            if (!open || rowsLeft == 0)
                s.Fail("a row outside an image block, or one row too many");
            std::string row = s.keyword.substr(1);
            if (!row.empty() && row.back() == '|')
                row.pop_back();
            // Any words after the row are refused too, so every accepted row adds exactly width
            // pixels.
            if (!s.words.empty() || static_cast<int>(row.size()) != open->width)
                s.Fail("a row must hold exactly " + std::to_string(open->width) + " pixels between bars");
            for (char c : row)
                open->pixels.push_back(PixelIndex(s, c));
            --rowsLeft;
            continue;
        }
        // Any other statement, even a hotspot, has to wait until the open block has all its rows.
        if (rowsLeft > 0)
            s.Fail("the image block above needs " + std::to_string(rowsLeft) + " more rows");
        if (s.keyword == "image") {
            s.ExpectCount(2);
            long w = s.Integer(0), h = s.Integer(1);
            // Checked while still long, so the casts below cannot lose anything. 256 is also the
            // largest side an icon entry can express.
            if (w < 1 || h < 1 || w > 256 || h > 256)
                s.Fail("an image is 1 to 256 pixels each way");
            art.blocks.push_back(Block{static_cast<int>(w), static_cast<int>(h), {}});
            open = &art.blocks.back();
            rowsLeft = static_cast<int>(h);
        } else if (s.keyword == "strip") {
            if (s.words.size() > 1)
                s.Fail("strip takes at most one number: the cells per row");
            art.strip = true;
            if (!s.words.empty()) {
                long n = s.Integer(0);
                if (n < 1 || n > 64)
                    s.Fail("a strip has 1 to 64 cells per row");
                art.columns = static_cast<int>(n);
            }
        } else if (s.keyword == "hotspot") {
            s.ExpectCount(2);
            art.hasHotspot = true;
            // Only stored here, because the hotspot may come before the image; Cursor checks it
            // against the block's size.
            art.hotX = static_cast<int>(s.Integer(0));
            art.hotY = static_cast<int>(s.Integer(1));
        } else if (s.keyword == "transparent") {
            s.ExpectCount(1);
            // Refusing '.' keeps kTransparent out of art.transparent, which Colour writes as a
            // palette index.
            if (s.words[0].size() != 1 || s.words[0][0] == '.')
                s.Fail("give one pixel character");
            art.transparent = PixelIndex(s, s.words[0][0]);
        } else {
            s.Fail("unknown statement");
        }
        s.Done();
    }
    // The check inside the loop needs a following statement to trigger, so a block cut short by
    // the end of the source is caught here.
    if (rowsLeft > 0)
        throw SourceError(path + ": the last image block needs " + std::to_string(rowsLeft) + " more rows");
    // Picture counts on at least one block: it reads blocks[0] and divides by a column count that
    // may be the number of blocks.
    if (art.blocks.empty())
        throw SourceError(path + ": no image");
    return art;
}

// The picture the bitmap outputs show: the one block, or the strip of blocks.
Block Picture(const Art& art)
{
    if (!art.strip) {
        if (art.blocks.size() != 1)
            throw SourceError(art.path + ": a bitmap has one image block (or is a strip)");
        return art.blocks[0];
    }
    // Cells fill a row left to right, then the next row; all cells of a grid have one size.
    const Block& first = art.blocks[0];
    int count = static_cast<int>(art.blocks.size());
    int columns = art.columns ? art.columns : count;
    Block all;
    // Rounds the number of rows up: five 16 x 16 cells in 2 columns give (5 + 1) / 2 = 3 rows, so
    // a picture 32 wide and 48 high.
    all.height = first.height * ((count + columns - 1) / columns);
    for (int i = 0; i < count; ++i) {
        const Block& b = art.blocks[i];
        if (b.height != first.height)
            throw SourceError(art.path + ": the cells of a strip have one height");
        // Only a grid needs equal widths, to keep its columns aligned; in a single row each cell
        // just starts where the last one ended.
        if (art.columns && b.width != first.width)
            throw SourceError(art.path + ": the cells of a grid have one width");
        if (i < columns)
            all.width += b.width;
    }
    // Starting out transparent covers the places that a partly filled last row leaves empty.
    all.pixels.assign(static_cast<size_t>(all.width) * all.height, kTransparent);
    int left = 0, top = 0;
    for (int i = 0; i < count; ++i) {
        const Block& b = art.blocks[i];
        // With 2 columns, cell 2 goes back to left 0 one cell height down, and cell 3 follows
        // beside it.
        if (i > 0 && i % columns == 0) {
            left = 0;
            top += first.height;
        }
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                all.pixels[static_cast<size_t>(top + y) * all.width + left + x] = b.pixels[static_cast<size_t>(y) * b.width + x];
        left += b.width;
    }
    return all;
}

// Indices pass through unchanged, so kStandardColours has to be in the same order as kPixelChars.
IndexedImage Colour(const Block& b, int transparent)
{
    IndexedImage image;
    image.width = b.width;
    image.height = b.height;
    image.bits = 4;
    image.palette.assign(kStandardColours, kStandardColours + 16);
    for (int p : b.pixels)
        image.pixels.push_back(static_cast<uint8_t>(p == kTransparent ? transparent : p));
    return image;
}

// 1 (white) where transparent: the AND mask of icons and the mask bitmaps alike.
IndexedImage Mask(const Block& b)
{
    IndexedImage image;
    image.width = b.width;
    image.height = b.height;
    image.bits = 1;
    image.palette = {0x000000, 0xFFFFFF};
    for (int p : b.pixels)
        image.pixels.push_back(p == kTransparent ? 1 : 0);
    return image;
}

} // namespace

// Icons and cursors: ICONDIR, one entry per image, then each image as a DIB whose height
// counts the AND mask that follows its colour rows.
std::vector<uint8_t> IconFile(const std::vector<IndexedImage>& colours, const std::vector<IndexedImage>& masks,
                              bool cursor, int hotX, int hotY)
{
    std::vector<std::vector<uint8_t>> images;
    // masks must hold one mask for every colour image, in the same order and size.
    for (size_t i = 0; i < colours.size(); ++i) {
        std::vector<uint8_t> rows = DibRows(colours[i]);
        std::vector<uint8_t> mask = DibRows(masks[i]);
        std::vector<uint8_t> image;
        // The doubled height covers colour and mask rows together: a 32 x 32 image is declared 64
        // high.
        PutDibHeader(image, colours[i], colours[i].height * 2, static_cast<uint32_t>(rows.size() + mask.size()));
        PutDibColours(image, colours[i]);
        image.insert(image.end(), rows.begin(), rows.end());
        image.insert(image.end(), mask.begin(), mask.end());
        images.push_back(std::move(image));
    }
    std::vector<uint8_t> out;
    LeAppend16(out, 0);
    LeAppend16(out, cursor ? 2 : 1);
    LeAppend16(out, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and the 16-byte entries, so with two images the
    // first lies at 38.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IndexedImage& c = colours[i];
        // The size fields are single bytes, in which 0 stands for 256.
        out.push_back(static_cast<uint8_t>(c.width == 256 ? 0 : c.width));
        out.push_back(static_cast<uint8_t>(c.height == 256 ? 0 : c.height));
        out.push_back(static_cast<uint8_t>(1u << c.bits));
        out.push_back(0);
        // These two fields hold the hotspot in a cursor, but the colour planes and bits per pixel
        // in an icon.
        LeAppend16(out, cursor ? static_cast<uint32_t>(hotX) : 1);
        LeAppend16(out, cursor ? static_cast<uint32_t>(hotY) : static_cast<uint32_t>(c.bits));
        LeAppend32(out, static_cast<uint32_t>(images[i].size()));
        LeAppend32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // Must keep the order of the entries, since their offsets were added up in that order.
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

namespace {

// Every block becomes one image of the icon, and sizes may differ; strip, hotspot and transparent
// settings play no part.
std::vector<uint8_t> Icon(const Art& art)
{
    std::vector<IndexedImage> colours, masks;
    for (const Block& b : art.blocks) {
        IndexedImage c = Colour(b, 0);          // black under the mask
        colours.push_back(c);
        masks.push_back(Mask(b));
    }
    return IconFile(colours, masks, false, 0, 0);
}

std::vector<uint8_t> Cursor(const Art& art)
{
    if (art.blocks.size() != 1)
        throw SourceError(art.path + ": a cursor has one image block");
    if (!art.hasHotspot)
        throw SourceError(art.path + ": a cursor needs its hotspot");
    const Block& b = art.blocks[0];
    // The hotspot counts from 0, so a 32-wide cursor accepts 0 to 31.
    if (art.hotX < 0 || art.hotY < 0 || art.hotX >= b.width || art.hotY >= b.height)
        throw SourceError(art.path + ": the hotspot lies outside the cursor");
    IndexedImage colour;
    colour.width = b.width;
    colour.height = b.height;
    colour.bits = 1;
    colour.palette = {0x000000, 0xFFFFFF};
    const int black = 0, white = 15;
    for (int p : b.pixels) {
        if (p != kTransparent && p != black && p != white)
            throw SourceError(art.path + ": a cursor holds only k, W and '.'");
        // Black and transparent both become 0 here and differ only in the mask, where black is 0
        // and transparent 1.
        colour.pixels.push_back(p == white ? 1 : 0);
    }
    return IconFile({colour}, {Mask(b)}, true, art.hotX, art.hotY);
}

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = strlen(tail);
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

std::vector<uint8_t> MakeArt(const std::string& input, const std::string& output)
{
    Art art = ReadArt(input);
    // Has to be tested before ".bmp", which a mask's name also ends with. The comparison is
    // case-sensitive.
    if (EndsWith(output, ".mask.bmp"))
        return WriteBmp(Mask(Picture(art)));
    if (EndsWith(output, ".bmp"))
        return WriteBmp(Colour(Picture(art), art.transparent));
    if (EndsWith(output, ".ico"))
        return Icon(art);
    if (EndsWith(output, ".cur"))
        return Cursor(art);
    throw SourceError(input + ": text art becomes .bmp, .mask.bmp, .ico or .cur, not " + output);
}

} // namespace cg
