/*
 * Runs a drawing script statement by statement and paints the result into an indexed picture.
 * ReadDrawing enforces the order (size, then bits, then drawing) and hands each statement to Setup
 * or Draw; Draw checks the words and calls a Canvas shape, and the shapes all end in Plot, which
 * clips. Canvas and the Setup step work on the same picture, so a changed size or palette applies
 * to the next statement. The code after a Fail call counts on Fail not returning.
 */
#include "drawing.h"

#include <math.h>
#include <algorithm>
#include "font.h"
#include "source.h"

namespace cg {
namespace {

// A name's position is its palette index, so the order must stay that of kStandardColours.
const char* const kColourNames[16] = {"black", "maroon", "green", "olive", "navy", "purple", "teal", "silver",
                                      "gray", "red", "lime", "yellow", "blue", "fuchsia", "aqua", "white"};

// Paints on a picture it refers to but does not own; the picture must outlive it.
class Canvas {
public:
    explicit Canvas(IndexedImage& image) : image_(image) {}

    // Reads a colour word as a name first, then as a decimal index. A name stands for its index,
    // not its RGB value: in a 1-bit picture "white" is 15 and fails, and white is written as 1.
    uint8_t Colour(const Statement& s, size_t word) const
    {
        if (word >= s.Count())
            s.Fail("colour is missing");
        const std::string& name = s.words[word];
        for (int i = 0; i < 16; ++i)
            if (name == kColourNames[i])
                return Checked(s, i);
        // Only digits get through, so a sign or a hexadecimal prefix is reported as an unknown
        // colour.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            s.Fail("unknown colour \"" + name + "\"");
        return Checked(s, s.Integer(word));
    }

    // At does not check its arguments, so this test is what lets shapes hang over the picture's
    // edges.
    void Plot(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < image_.width && y < image_.height)
            image_.At(x, y) = c;
    }

    // Right and bottom are excluded, so rectangles that share an edge coordinate do not overlap,
    // and r <= l or b <= t paints nothing.
    void Rect(int l, int t, int r, int b, uint8_t c)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                Plot(x, y, c);
    }

    void Ellipse(double l, double t, double r, double b, uint8_t c)
    {
        double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        if (rx <= 0 || ry <= 0)
            return;
        for (int y = 0; y < image_.height; ++y)
            for (int x = 0; x < image_.width; ++x) {
                // Pixel centres are scaled so that the ellipse becomes the unit circle. For the
                // box 0 0 4 4, pixel (0, 0) gives dx = dy = -0.75 and 1.125, outside; pixel (1, 0)
                // gives 0.0625 + 0.5625 = 0.625, inside.
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1)
                    Plot(x, y, c);
            }
    }

    // Bresenham's line for all directions, with dy kept negative so that one error term serves
    // both axes. From (0, 0) to (3, 1) it plots (0, 0), (1, 0), (2, 1), (3, 1).
    void Line(int x0, int y0, int x1, int y1, uint8_t c)
    {
        int dx = abs(x1 - x0), dy = -abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Plot(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            // Taken once before both tests: the first one changes err, and a diagonal step needs
            // both to see the old value.
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    // Even-odd fill at pixel centres.
    void Polygon(const std::vector<double>& xy, uint8_t c)
    {
        size_t n = xy.size() / 2;
        for (int y = 0; y < image_.height; ++y) {
            double yc = y + 0.5;
            std::vector<double> cross;
            for (size_t i = 0; i < n; ++i) {
                double x0 = xy[2 * i], y0 = xy[2 * i + 1];
                double x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
                // Half-open in y, so a corner lying exactly on yc is not counted twice where an
                // edge passes on through it. Horizontal edges never match, which also keeps the
                // division below from dividing by zero.
                if ((y0 <= yc && yc < y1) || (y1 <= yc && yc < y0))
                    cross.push_back(x0 + (yc - y0) * (x1 - x0) / (y1 - y0));
            }
            // Edges are met in outline order; sorted, the crossings pair up as entry and exit of
            // the filled spans.
            std::sort(cross.begin(), cross.end());
            for (size_t k = 0; k + 1 < cross.size(); k += 2)
                for (int x = 0; x < image_.width; ++x)
                    if (x + 0.5 >= cross[k] && x + 0.5 < cross[k + 1])
                        Plot(x, y, c);
        }
    }

private:
    uint8_t Checked(const Statement& s, long index) const
    {
        if (index < 0 || index >= static_cast<long>(image_.palette.size()))
            s.Fail("colour " + std::to_string(index) + " is not in the palette");
        return static_cast<uint8_t>(index);
    }

    IndexedImage& image_;
};

// The limit also keeps the sums in Line and the scaled text positions well inside an int.
int Coordinate(const Statement& s, size_t i)
{
    long v = s.Integer(i);
    if (v < -100000 || v > 100000)
        s.Fail("coordinate out of range");
    return static_cast<int>(v);
}

// Size and depth come first; every later statement draws.
void Setup(const Statement& s, IndexedImage& image, bool sized)
{
    if (s.keyword == "size") {
        s.ExpectCount(2);
        if (sized)
            s.Fail("size given twice");
        long w = s.Integer(0), h = s.Integer(1);
        if (w < 1 || h < 1 || w > 4096 || h > 4096)
            s.Fail("size must be 1 to 4096 pixels each way");
        image.width = static_cast<int>(w);
        image.height = static_cast<int>(h);
        // Every pixel starts as index 0, which is black in both built-in palettes.
        image.pixels.assign(static_cast<size_t>(w * h), 0);
        image.palette.assign(kStandardColours, kStandardColours + 16);
        return;
    }
    s.ExpectCount(1);
    long bits = s.Integer(0);
    if (bits != 1 && bits != 4 && bits != 8)
        s.Fail("bits must be 1, 4 or 8");
    image.bits = static_cast<int>(bits);
    // Colour checks go by palette size, so a 1-bit picture accepts just 0 and 1. Asking for 8 bits
    // leaves the palette as it is, so after size the valid indices stay 0 to 15.
    if (bits == 1)
        image.palette = {0x000000, 0xFFFFFF};
}

void Draw(const Statement& s, IndexedImage& image, Canvas& canvas)
{
    if (s.keyword == "fill") {
        s.ExpectCount(1);
        canvas.Rect(0, 0, image.width, image.height, canvas.Colour(s, 0));
    } else if (s.keyword == "rect") {
        s.ExpectCount(5);
        canvas.Rect(Coordinate(s, 0), Coordinate(s, 1), Coordinate(s, 2), Coordinate(s, 3), canvas.Colour(s, 4));
    } else if (s.keyword == "ellipse") {
        s.ExpectCount(5);
        canvas.Ellipse(Coordinate(s, 0), Coordinate(s, 1), Coordinate(s, 2), Coordinate(s, 3), canvas.Colour(s, 4));
    } else if (s.keyword == "line") {
        s.ExpectCount(5);
        canvas.Line(Coordinate(s, 0), Coordinate(s, 1), Coordinate(s, 2), Coordinate(s, 3), canvas.Colour(s, 4));
    } else if (s.keyword == "polygon") {
        // The colour plus x, y pairs make an odd count; three points give 1 + 6 = 7.
        if (s.Count() < 7 || s.Count() % 2 == 0)
            s.Fail("needs a colour and at least three points");
        std::vector<double> xy;
        for (size_t i = 1; i < s.Count(); ++i)
            xy.push_back(Coordinate(s, i));
        canvas.Polygon(xy, canvas.Colour(s, 0));
    } else if (s.keyword == "text") {
        s.ExpectCount(5);
        int x = Coordinate(s, 0), y = Coordinate(s, 1);
        long scale = s.Integer(2);
        if (scale < 1 || scale > 16)
            s.Fail("scale must be 1 to 16");
        uint8_t c = canvas.Colour(s, 3);
        for (char ch : s.words[4]) {
            const uint8_t* rows = FontGlyph(ch);
            if (!rows)
                s.Fail(std::string("the built-in font has no '") + ch + "'");
            // Column 0 is bit 4 of the row. With scale 3 each set bit becomes a 3 x 3 square, and
            // the next character starts (5 + 1) * 3 = 18 pixels further right.
            for (int row = 0; row < kFontHeight; ++row)
                for (int col = 0; col < kFontWidth; ++col)
                    if (rows[row] & (0x10 >> col))
                        canvas.Rect(x + col * int(scale), y + row * int(scale), x + (col + 1) * int(scale),
                                    y + (row + 1) * int(scale), c);
            x += (kFontWidth + 1) * int(scale);
        }
    } else {
        s.Fail("unknown drawing statement");
    }
}

} // namespace

IndexedImage ReadDrawing(const std::string& path)
{
    IndexedImage image;
    Canvas canvas(image);
    bool sized = false, drawn = false;
    for (const Statement& s : ReadSource(path)) {
        bool setup = s.keyword == "size" || s.keyword == "bits";
        if (!sized && s.keyword != "size")
            s.Fail("the drawing must start with size");
        // Changing the depth after drawing could leave pixels whose index the new palette lacks.
        if (setup && drawn)
            s.Fail("must come before any drawing");
        if (setup)
            Setup(s, image, sized);
        else
            Draw(s, image, canvas);
        // Reached only once the first statement was a valid size, so setting it for every
        // statement is correct.
        sized = true;
        drawn = drawn || !setup;
        s.Done();
    }
    // A source without statements never enters the loop, so it is caught here.
    if (!sized)
        throw SourceError(path + ": empty drawing");
    return image;
}

// The colour is not checked against the palette here, unlike in scripts; the caller must pass a
// valid index.
void DrawLine(IndexedImage& image, int x0, int y0, int x1, int y1, uint8_t colour)
{
    Canvas(image).Line(x0, y0, x1, y1, colour);
}

void DrawPolygon(IndexedImage& image, const std::vector<double>& xy, uint8_t colour)
{
    Canvas(image).Polygon(xy, colour);
}

} // namespace cg
