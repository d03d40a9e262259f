// The templates of the Scene Editor (107), View Editor (106), Properties (115) and Scale and Grid
// (110) dialogs: size, font and controls.
#include <windows.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "kvengine_private.h"
#include "editors/scenedialogs.h"

namespace {

// Reads four dialog templates straight from the engine module's resources and compares them with a
// table, without creating a window. Load finds the resource, moves a Reader through it and returns
// a Template with the size, the font and the control ids. The Reader is a bare cursor with no end
// bound, so the reads must follow the DIALOGEX layout in exact order and width: one wrong step
// shifts what comes after it.
struct Template {
    int cx = 0, cy = 0, points = 0;
    std::string font;
    std::set<int> ids;
};

// Reads a DIALOGEX template of the engine's resources.
class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    uint16_t Word() { uint16_t w; memcpy(&w, p_, 2); p_ += 2; return w; }
    uint32_t Dword() { uint32_t d; memcpy(&d, p_, 4); p_ += 4; return d; }
    std::string Text()
    {
        std::string s;
        // Keeps the low byte of each UTF-16 unit, which is enough for the plain ASCII font names
        // compared here.
        for (uint16_t c = Word(); c; c = Word())
            s += static_cast<char>(c);
        return s;
    }
    // A name or an ordinal (0xFFFF then the number).
    void NameOrOrdinal()
    {
        // A word other than 0xFFFF is already the first character, so the cursor steps back two
        // bytes and the loop rereads it. An empty name thus takes just its zero word.
        if (Word() == 0xFFFF)
            Word();
        else
            for (p_ -= 2; Word();) {
            }
    }
    // Rounds the address itself up to four bytes: 0x1006 + 3 = 0x1009, masked to 0x1008.
    void Align() { p_ = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p_) + 3) & ~uintptr_t{3}); }
    const uint8_t* p_;
};

Template Load(int id)
{
    Template t;
    HRSRC found = FindResourceA(EngineModule(), MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    EXPECT_NE(found, nullptr) << id;
    // A missing resource has already failed the test; the zeroed Template then fails the
    // comparisons instead of crashing.
    if (!found)
        return t;
    Reader r(static_cast<const uint8_t*>(LockResource(LoadResource(EngineModule(), found))));
    EXPECT_EQ(r.Word(), 1);
    EXPECT_EQ(r.Word(), 0xFFFF) << "an extended template";
    r.Dword();
    r.Dword();
    uint32_t style = r.Dword();
    int items = r.Word();
    r.Word();
    r.Word();
    t.cx = r.Word();
    t.cy = r.Word();
    r.NameOrOrdinal();
    r.NameOrOrdinal();
    r.Text();
    // The font fields exist only with this style bit; reading them without it would eat into the
    // first control.
    if (style & DS_SETFONT) {
        t.points = r.Word();
        r.Word();
        r.Word();
        t.font = r.Text();
    }
    for (int i = 0; i < items; ++i) {
        r.Align();
        r.Dword();
        r.Dword();
        r.Dword();
        for (int k = 0; k < 4; ++k)
            r.Word();
        // Ids are 32 bits wide here, so a static's 0xFFFFFFFF is stored as -1, once for all such
        // controls.
        t.ids.insert(static_cast<int>(static_cast<int32_t>(r.Dword())));
        r.NameOrOrdinal();
        r.NameOrOrdinal();
        // The count leaves out its own word. The right side is evaluated first, so the skip starts
        // after that word.
        r.p_ += r.Word();
    }
    return t;
}

TEST(SceneViewDialogs, TemplatesHaveTheirSizeFontAndControls)
{
    struct {
        int id, cx, cy;
        const char* font;
        std::set<int> controls;
    } cases[] = {
        {IDD_SCENE_EDITOR, 276, 196, "MS Sans Serif",
         {IDC_SCENE_NAME, IDC_SCENE_INFO, IDC_SCENE_COLOR, IDC_SCENE_SWATCH, IDC_SCENE_COLORS, IDC_SCENE_PREVIEW,
          IDC_SCENE_IMAGE, IDC_SCENE_IMAGES, IDC_SCENE_SHOW_PREVIEW, IDC_SCENE_SMOOTH, IDC_SCENE_FLAT, IDC_SCENE_WIRE,
          IDC_SCENE_SMOOTHING, IDOK, IDCANCEL, IDC_SCENE_APPLY, IDC_HELP_BUTTON}},
        {IDD_VIEW_EDITOR, 251, 121, "MS Sans Serif",
         {IDC_VIEW_NAME, IDC_VIEW_TYPE, IDC_VIEW_GROUP, IDC_VIEW_LENS_LABEL, IDC_VIEW_LENS, IDC_VIEW_LENS_TYPE_LABEL,
          IDC_VIEW_LENS_TYPE, IDC_VIEW_ZOOM_LABEL, IDC_VIEW_ZOOM, IDC_VIEW_COLLISION, IDC_VIEW_PARALLEL, IDOK, IDCANCEL,
          IDC_VIEW_APPLY, IDC_HELP_BUTTON}},
        {IDD_PROPERTIES, 261, 182, "Arial",
         {IDC_PROPS_NAME, IDC_PROPS_AUTHOR, IDC_PROPS_INFO, IDC_PROPS_URL, IDC_PROPS_COPYRIGHT, IDC_PROPS_VERSION,
          IDC_PROPS_FILENAME, IDOK, IDCANCEL, IDC_PROPS_MORE, IDC_HELP_BUTTON, IDC_PROPS_WEB}},
        {IDD_SCALE_GRID, 336, 118, "MS Sans Serif",
         {IDC_SCALE_STANDARD, IDC_SCALE_PRESETS, IDC_SCALE_CUSTOM, IDC_SCALE_PAPER_LENGTH, IDC_SCALE_PAPER_UNIT,
          IDC_SCALE_WORLD_LENGTH, IDC_SCALE_WORLD_UNIT, IDC_GRID_SUBDIVIDE, IDC_GRID_SUBDIVISIONS, IDC_GRID_SNAP, IDOK,
          IDCANCEL, IDC_HELP_BUTTON}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Template t = Load(c.id);
        EXPECT_EQ(t.cx, c.cx);
        EXPECT_EQ(t.cy, c.cy);
        EXPECT_EQ(t.font, c.font);
        EXPECT_EQ(t.points, 8);
        // Checked one way only: a control in the template but not in the table goes unnoticed.
        for (int control : c.controls)
            EXPECT_TRUE(t.ids.count(control)) << control;
    }
}

} // namespace
