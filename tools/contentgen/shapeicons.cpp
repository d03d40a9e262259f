/*
 * Turns a short settings source and an output file name into the bytes of an icon with one shape
 * variant's outline. The number in the name selects the variant, whose points are scaled to fit
 * between the margins and centred. Drawing happens in a colour image that starts out filled with a
 * marker index. The last pass turns the marker pixels left over into mask bits and black, so it
 * has to follow all drawing.
 */
#include "shapeicons.h"

#include <stdlib.h>
#include <algorithm>
#include "art.h"
#include "bmpwriter.h"
#include "drawing.h"
#include "plantables.h"
#include "source.h"

namespace cg {
namespace {

// Palette indices; kOutside is a marker and is replaced by kBlack before the icon is written.
constexpr uint8_t kBlack = 0, kOutside = 1, kWhite = 15;

} // namespace

std::vector<uint8_t> MakeShapeIcon(const std::string& input, const std::string& output)
{
    int size = 32, margin = 2;
    for (const Statement& s : ReadSource(input)) {
        s.ExpectCount(1);
        if (s.keyword == "size")
            size = static_cast<int>(s.Integer(0));
        else if (s.keyword == "margin")
            margin = static_cast<int>(s.Integer(0));
        else
            s.Fail("unknown statement \"" + s.keyword + "\"");
        s.Done();
    }
    // The last test keeps span below at 2 or more: size 8 allows a margin of 2, while 3 gives 6 >=
    // 6 and fails.
    if (size < 8 || size > 64 || margin < 0 || 2 * margin >= size - 2)
        throw SourceError(input + ": size or margin out of range");
    const std::string name = output.substr(output.find_last_of("/\\") + 1);
    // Ten characters is the shortest fit, as in shape1.ico; atoi then starts after the prefix and
    // stops at the dot.
    if (name.compare(0, 5, "shape") != 0 || name.size() < 10 || name.compare(name.size() - 4, 4, ".ico") != 0)
        throw SourceError(input + ": a shape icon's output is named shapeNUMBER.ico, not " + name);
    const planwiz::ShapeTemplate* shape = planwiz::ShapeOfIcon(atoi(name.c_str() + 5));
    if (!shape)
        throw SourceError(input + ": no shape variant shows icon " + name);
    // The variant's box, scaled evenly into the icon and centred.
    double w = 0, h = 0;
    // Maxima alone are taken, so the box is measured from the origin.
    for (int32_t i = 0; i < shape->count; ++i) {
        w = std::max(w, static_cast<double>(shape->points[i].x));
        h = std::max(h, static_cast<double>(shape->points[i].y));
    }
    // With size 32 and margin 2, span is 27; a box of 100 by 50 gets k 0.27, left 2 and top 8.75.
    const double span = size - 1 - 2 * margin, k = span / std::max(w, h);
    const double left = margin + (span - w * k) / 2, top = margin + (span - h * k) / 2;
    std::vector<double> xy;
    for (int32_t i = 0; i < shape->count; ++i) {
        xy.push_back(left + shape->points[i].x * k);
        xy.push_back(top + shape->points[i].y * k);
    }
    IndexedImage colour, mask;
    colour.width = mask.width = size;
    colour.height = mask.height = size;
    colour.palette.assign(kStandardColours, kStandardColours + 16);
    colour.pixels.assign(static_cast<size_t>(size) * size, kOutside);
    DrawPolygon(colour, xy, kWhite);
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        // Wraps from the last point to the first, which closes the outline.
        const size_t j = (i + 1) % n;
        auto at = [&](size_t v) { return static_cast<int>(xy[v] + 0.5); };
        DrawLine(colour, at(2 * i), at(2 * i + 1), at(2 * j), at(2 * j + 1), kBlack);
    }
    // Transparent outside the outline, black under the mask as every icon.
    mask.bits = 1;
    mask.palette = {0x000000, 0xFFFFFF};
    for (uint8_t& p : colour.pixels) {
        mask.pixels.push_back(p == kOutside ? 1 : 0);
        p = p == kOutside ? kBlack : p;
    }
    return IconFile({colour}, {mask}, false, 0, 0);
}

} // namespace cg
