// The wizard's fixed tables: units, grids, general sizes, the shapes with their variants,
// materials and tools. Plain data without Windows types, so that the content generator draws
// the shape icons from the very vertex lists the editor lays out. Each list of texts ends
// at an empty text.
#pragma once

#include <stdint.h>

namespace planwiz {

// Holds the choices the wizard offers as constant rows, whose texts fill the combo boxes and whose
// other columns give the values behind them. A row's position in its table is also the selection
// number in the box, so rows must keep their order, and code that checks a selection against a
// fixed row count must change with the table. The lists of texts stop at a row with an empty text,
// while kTools has no such row and goes by kToolCount. ShapeOfIcon leads from a button's icon back
// to the outline it stands for.
struct UnitRow {
    const char* text;
    int32_t value;
};

// The values equal the row positions, and the units page relies on that when it selects the row
// for the current units.
inline constexpr UnitRow kUnits[] = {{"Feet/Inches", 0}, {"Feet/Decimal", 1}, {"Meters", 2}, {"", 0}};

struct GridRow {
    const char* feet;       // units 0 and 1
    const char* metric;     // units 2
    int32_t divisions;
};

// The divisions split one foot or one metre: 4 gives 12 / 4 = 3 inches or 100 / 4 = 25
// centimetres. Both columns share the divisions, so a change of units can keep the row.
inline constexpr GridRow kGrids[] = {{"One Foot", "One Meter", 1},
                                     {"Six Inches", "50 Centimeters", 2},
                                     {"Three Inches", "25 Centimeters", 4},
                                     {"", "", 0}};

struct SizeRow {
    const char* text;
    float feet[2];          // width, depth
    // Width and depth again, as round figures of their own and not as conversions: the small room
    // is 12 by 10 feet or 3 by 2 metres.
    float metres[2];
};

inline constexpr SizeRow kSizes[] = {{"Small Room", {12, 10}, {3, 2}},     {"Medium Room", {16, 12}, {5, 3}},
                                     {"Large Room", {20, 16}, {7, 5}},     {"Small Floor", {32, 24}, {10, 8}},
                                     {"Medium Floor", {40, 32}, {15, 12}}, {"Large Floor", {50, 40}, {18, 15}},
                                     {"", {0, 0}, {0, 0}}};

// A corner relative to the chosen size. Values above 1 are allowed: x = 1.5 on a width of 12 lies
// at 18.
struct ShapePoint {
    float x;                // fraction of the width
    float y;                // fraction of the depth
};

struct ShapeTemplate {
    int32_t icon;           // icon resource of the variant's button
    // The number of points in use; the rest of the array is zero and must not be read as corners.
    int32_t count;
    ShapePoint points[12];
};

// The variants fill the array from the front, and only the first of them, as many as the count
// says, are valid. There are four places because the shape page has four variant buttons.
struct ShapeRow {
    const char* text;
    int32_t variants;
    ShapeTemplate variant[4];
};

inline constexpr float kThird = 1.0f / 3.0f;
inline constexpr float kTwoThirds = 2.0f / 3.0f;

// The outlines run in one direction, from the top edge rightwards and then down when y grows
// downwards, and do not repeat their first point at the end. A new shape should keep that
// direction. The H shapes use all 12 points, so a longer outline needs a larger array in
// ShapeTemplate.
inline constexpr ShapeRow kShapes[] = {
    {"Rectangular", 3,
     {{104, 4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {135, 4, {{0, 0}, {1.5f, 0}, {1.5f, 1}, {0, 1}}},
      {136, 4, {{0, 0}, {1, 0}, {1, 1.5f}, {0, 1.5f}}}}},
    {"L-Shaped", 4,
     {{105, 6, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
      {106, 6, {{0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}, {0.5f, 0.5f}}},
      {107, 6, {{0, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 1}}},
      {108, 6, {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}}}},
    {"T-Shaped", 4,
     {{109, 8, {{0, 0}, {1, 0}, {1, 0.5f}, {0.75f, 0.5f}, {0.75f, 1}, {0.25f, 1}, {0.25f, 0.5f}, {0, 0.5f}}},
      {114, 8, {{0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0.5f, 0.75f}, {0, 0.75f}}},
      {115, 8, {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0}, {0.75f, 0}, {0.75f, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
      {116, 8, {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}, {1, 0.25f}, {1, 0.75f}, {0.5f, 0.75f}, {0.5f, 1}, {0, 1}}}}},
    {"Offset", 2,
     {{117, 8,
       {{0, 0}, {kTwoThirds, 0}, {kTwoThirds, kThird}, {1, kThird}, {1, 1}, {kThird, 1}, {kThird, kTwoThirds},
        {0, kTwoThirds}}},
      {118, 8,
       {{0, kThird}, {kThird, kThird}, {kThird, 0}, {1, 0}, {1, kTwoThirds}, {kTwoThirds, kTwoThirds},
        {kTwoThirds, 1}, {0, 1}}}}},
    {"U-Shaped", 4,
     {{131, 8, {{0, 0}, {kThird, 0}, {kThird, 0.5f}, {kTwoThirds, 0.5f}, {kTwoThirds, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {132, 8, {{0, 0}, {1, 0}, {1, kThird}, {0.5f, kThird}, {0.5f, kTwoThirds}, {1, kTwoThirds}, {1, 1}, {0, 1}}},
      {133, 8, {{0, 0}, {1, 0}, {1, 1}, {kTwoThirds, 1}, {kTwoThirds, 0.5f}, {kThird, 0.5f}, {kThird, 1}, {0, 1}}},
      {134, 8,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, kTwoThirds}, {0.5f, kTwoThirds}, {0.5f, kThird}, {0, kThird}}}}},
    {"J-Shaped", 4,
     {{119, 10,
       {{0, 0}, {kThird, 0}, {kThird, kThird}, {kTwoThirds, kThird}, {kTwoThirds, 0}, {1, 0}, {1, kTwoThirds},
        {kThird, kTwoThirds}, {kThird, 1}, {0, 1}}},
      {120, 10,
       {{0, 0}, {1, 0}, {1, kThird}, {kTwoThirds, kThird}, {kTwoThirds, kTwoThirds}, {1, kTwoThirds}, {1, 1},
        {kThird, 1}, {kThird, kThird}, {0, kThird}}},
      {121, 10,
       {{0, kThird}, {kTwoThirds, kThird}, {kTwoThirds, 0}, {1, 0}, {1, 1}, {kTwoThirds, 1},
        {kTwoThirds, kTwoThirds}, {kThird, kTwoThirds}, {kThird, 1}, {0, 1}}},
      {122, 10,
       {{0, 0}, {kTwoThirds, 0}, {kTwoThirds, kTwoThirds}, {1, kTwoThirds}, {1, 1}, {0, 1}, {0, kTwoThirds},
        {kThird, kTwoThirds}, {kThird, kThird}, {0, kThird}}}}},
    {"H-Shaped", 2,
     {{123, 12,
       {{0, 0}, {kThird, 0}, {kThird, kThird}, {kTwoThirds, kThird}, {kTwoThirds, 0}, {1, 0}, {1, 1},
        {kTwoThirds, 1}, {kTwoThirds, kTwoThirds}, {kThird, kTwoThirds}, {kThird, 1}, {0, 1}}},
      {124, 12,
       {{0, 0}, {1, 0}, {1, kThird}, {kTwoThirds, kThird}, {kTwoThirds, kTwoThirds}, {1, kTwoThirds}, {1, 1},
        {0, 1}, {0, kTwoThirds}, {kThird, kTwoThirds}, {kThird, kThird}, {0, kThird}}}}},
    {"Triangular", 1, {{137, 3, {{0.5f, 0}, {1, 1}, {0, 1}}}}},
    {"Hexagonal", 1, {{138, 6, {{0.25f, 0}, {0.75f, 0}, {1, 0.5f}, {0.75f, 1}, {0.25f, 1}, {0, 0.5f}}}}},
    {"Octagonal", 1,
     {{139, 8,
       {{kThird, 0}, {kTwoThirds, 0}, {1, kThird}, {1, kTwoThirds}, {kTwoThirds, 1}, {kThird, 1}, {0, kTwoThirds},
        {0, kThird}}}}},
    {"", 0, {}}};

// The variant whose button shows that icon, or null.
inline constexpr const ShapeTemplate* ShapeOfIcon(int32_t icon)
{
    // The closing row has no variants and drops out by itself. The limit on v also keeps the
    // unused, zeroed places of a row out of the comparison.
    for (const ShapeRow& s : kShapes)
        for (int32_t v = 0; v < s.variants; ++v)
            if (s.variant[v].icon == icon)
                return &s.variant[v];
    return nullptr;
}

// Material identifiers in the catalog "Building_Elements.kvc", as their three words.
struct MaterialRow {
    const char* text;
    // All three words together name a material, and they are copied in this order into the level
    // or the wall.
    uint32_t id[3];
};

// The middle word shared by the rows that name a material; the third word tells them apart.
inline constexpr uint32_t kCatalogWord = 0x02D7B1EC;

// Five rows can be chosen, including the one for no material. The page's range check carries the
// same number.
inline constexpr MaterialRow kFloorMaterials[] = {{"Tile", {0, kCatalogWord, 0x10}},
                                                  {"Carpet", {0, kCatalogWord, 0x20}},
                                                  {"Concrete", {0, kCatalogWord, 0x30}},
                                                  {"Wood", {0, kCatalogWord, 0x40}},
                                                  {"(none)", {0, 0, 0}},
                                                  {"", {0, 0, 0}}};
// Four rows can be chosen. Wood has the same identifier here as for floors and walls.
inline constexpr MaterialRow kCeilingMaterials[] = {{"Plaster", {0, kCatalogWord, 0x50}},
                                                    {"Acoustic Tile", {0, kCatalogWord, 0x60}},
                                                    {"Wood", {0, kCatalogWord, 0x40}},
                                                    {"(none)", {0, 0, 0}},
                                                    {"", {0, 0, 0}}};
// Four rows can be chosen and none of them means no material. The wall dialog and the materials
// page both use this table, so their range checks change together.
inline constexpr MaterialRow kWallMaterials[] = {{"Plaster", {0, kCatalogWord, 0x50}},
                                                 {"Wallpaper", {0, kCatalogWord, 0x70}},
                                                 {"Wood", {0, kCatalogWord, 0x40}},
                                                 {"Concrete", {0, kCatalogWord, 0x30}},
                                                 {"", {0, 0, 0}}};

// The editor page's tools, in tool order (0 Selection, 1 Wall, 2 Corner, 3 Window, 4 Door).
struct ToolRow {
    int32_t button;
    int32_t icon;
    int32_t cursor;         // cursor resource; 0 for the system arrow
    const char* status;
};

// The position of a row is the tool's number, so the order must match the TOOL_ values below:
// kTools[TOOL_WINDOW] is the row with button 1001.
inline constexpr ToolRow kTools[] = {{1007, 126, 0, "Selection Tool: select, move, edit parts"},
                                     {1000, 111, 1000, "Wall Tool: add a new wall"},
                                     {1005, 125, 1001, "Corner Tool: add a corner to a wall"},
                                     {1001, 112, 1002, "Window Tool: add a window to a wall"},
                                     {1002, 113, 1003, "Door Tool: add a door to a wall"}};
// Must equal the number of rows in kTools, since no closing row ends that table.
inline constexpr int32_t kToolCount = 5;

enum { TOOL_SELECTION = 0, TOOL_WALL = 1, TOOL_CORNER = 2, TOOL_WINDOW = 3, TOOL_DOOR = 4 };

// Unit words shown beside numbers.
inline constexpr const char* UnitWord(int32_t units)
{
    // Both kinds of feet, 0 and 1, share one word, and so does a value outside the table.
    return units == 2 ? "Meters" : "Feet";
}

// The international foot, exact by definition.
inline constexpr float kFootInMetres = 0.3048f;

} // namespace planwiz
