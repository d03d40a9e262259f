// The property editors' framework: the editor record, colour conversion, the owner-drawn
// controls' drawing, validation and the 3D preview control on a modal dialog of the test's own
// run over a real view window.
#include <math.h>
#include <string.h>
#include <vector>
#include "fixturefiles.h"
#include <commctrl.h>
#include "rcore.h"
#include "../anyfile/dialogscript.h"
#include "../messages.h"
#include "../../kvengine/core/scenebuild.h"
#include "scene_kit.h"

namespace {

// A COLORREF as WindowPixels gives it (0x00RRGGBB).
uint32_t Rgb(COLORREF c)
{
    // COLORREF keeps red in its low byte, so red and blue change places here: RGB(255, 0, 0) is
    // 0x0000FF as a COLORREF and comes out as 0xFF0000.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A 32-bit memory surface of the given colour to draw on and read back.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill)
    {
        BITMAPINFO bmi{};
        // The negative height makes the bitmap top-down, with row 0 at the start of its memory.
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        old_ = SelectObject(dc, bitmap_);
        RECT all = {0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // A bitmap can't be deleted while it is selected into a device context, so the old object
        // goes back first and the context goes last.
        SelectObject(dc, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // The item borrows dc, so it must not be used after its Canvas is gone; the fields not set
    // here stay zero.
    DRAWITEMSTRUCT Item(RECT r, UINT state = 0) const
    {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemState = state;
        item.hDC = dc;
        item.rcItem = r;
        return item;
    }

    HDC dc;

private:
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

TEST(EditorFrame, ColoursConvertByTheTableAndRefuseComponentsOutsideZeroToOne)
{
    float rgb[3];
    ASSERT_EQ(EdColorRefToRGB(RGB(0, 128, 255), rgb), RC_OK);
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 128.0f / 255.0f);
    EXPECT_EQ(rgb[2], 1.0f);
    EXPECT_EQ(EdColorRefToRGB(0, nullptr), RC_FAIL);

    // NaN compares false with both 0 and 1, so a check for "below 0 or above 1" would let it pass.
    // Its row holds the conversion to refusing it.
    const float nan = std::nanf("");
    struct Case {
        float r, g, b;
        ResultCode rc;
        COLORREF out;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, RC_OK, 0x00007FFF},      // 127.5 truncates to 127
        {0.0f, 0.0f, 1.0f, RC_OK, 0x00FF0000},
        {1.0001f, 0.0f, 0.0f, RC_FAIL, 0x123456},
        {0.0f, -0.0001f, 0.0f, RC_FAIL, 0x123456},
        {0.0f, 0.0f, nan, RC_FAIL, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        // Preset to a value that no successful row expects, so the failing rows also show that a
        // refusal leaves the output alone.
        COLORREF out = 0x123456;
        EXPECT_EQ(EdColorRGBToRef(c.r, c.g, c.b, &out), c.rc);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_EQ(EdColorRGBToRef(0.5f, 0.5f, 0.5f, nullptr), RC_FAIL);
}

// Each kind goes through the same steps: fill a source, copy it onto a second record, delete the
// source, then read the copy. The delete has to come before the checks, since a copy that shared
// the source's memory would then point at freed storage.
TEST(EditorFrame, RecordsAreMadeByKindAndCopiesOwnTheirNames)
{
    struct Case {
        PartKind kind;
        int32_t size;
    } cases[] = {{PART_PICTURE, 36}, {PART_MATERIAL, 204}, {PART_LIGHT, 64},
                 {PART_3D, 532}, {PART_SCENE, 184}, {PART_VIEW, 420}};
    EViewRef view{};
    char info[16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(EdPropEditRecordSize(c.kind), c.size);
        EdPropEdit* src = EdPropEditNew(c.kind);
        EdPropEdit* dst = EdPropEditNew(c.kind);
        ASSERT_TRUE(src && dst && src->record && dst->record);
        EXPECT_EQ(src->name, nullptr);
        EXPECT_EQ(src->changed, 0u);
        // Byte i holds i * 7 + 1 cut to eight bits: 1, 8, 15 and so on, with byte 37 wrapping from
        // 260 to 4. Neighbouring bytes differ, so a shifted or short copy shows up in the
        // comparison.
        std::vector<uint8_t> pattern(static_cast<size_t>(c.size));
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7 + 1);
        memcpy(src->record, pattern.data(), pattern.size());
        src->count = 3;
        src->differs = 0x12;
        src->changed = 0x34;
        src->mode = 1;
        src->name = UStrBuildCpy(nullptr, '1', "Lamp");
        src->textureName = UStrBuildCpy(nullptr, '1', "Oak");
        src->view = &view;
        // Set before the copy, so that the check below can tell an info left alone from one
        // overwritten by the source's.
        dst->info = UStrMake(info, sizeof info, '1', "kept");
        ASSERT_EQ(EdPropEditCopy(dst, src), RC_OK);
        EdPropEditDel(src);
        // The copy's names are its own; view and info are the caller's business.
        EXPECT_EQ(memcmp(dst->record, pattern.data(), pattern.size()), 0);
        EXPECT_EQ(dst->count, 3);
        EXPECT_EQ(dst->differs, 0x12u);
        EXPECT_EQ(dst->changed, 0x34u);
        EXPECT_EQ(dst->mode, 1);
        ASSERT_NE(dst->name, nullptr);
        // A UStr begins with a marker character, '1' here, so the text starts at the second one.
        EXPECT_STREQ(dst->name + 1, "Lamp");
        // The source was given a texture name whatever its kind, so the null in the other branch
        // shows that the copy takes it for materials only.
        if (c.kind == PART_MATERIAL) {
            ASSERT_NE(dst->textureName, nullptr);
            EXPECT_STREQ(dst->textureName + 1, "Oak");
        } else {
            EXPECT_EQ(dst->textureName, nullptr);
        }
        EXPECT_EQ(dst->view, nullptr);
        EXPECT_EQ(dst->info, info);
        // The text lives in this test's stack buffer, so it is taken off the record before the
        // record is deleted.
        dst->info = nullptr;
        EdPropEditDel(dst);
    }
    // A kind without a record: made, but nothing to copy.
    EdPropEdit* none = EdPropEditNew(5);
    EdPropEdit* other = EdPropEditNew(5);
    ASSERT_TRUE(none && other);
    EXPECT_EQ(none->record, nullptr);
    EXPECT_EQ(EdPropEditCopy(other, none), RC_FAIL);
    EXPECT_EQ(EdPropEditCopy(nullptr, none), RC_FAIL);
    EdPropEditDel(none);
    EdPropEditDel(other);
    EXPECT_EQ(EdPropEditDel(nullptr), RC_OK);
}

TEST(EditorFrame, FramesSwatchesAndPicturesDrawByTheirPixelRules)
{
    const COLORREF light = GetSysColor(COLOR_3DLIGHT) & 0xFFFFFF;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
    const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
    // With equal system colours the edge checks below could not tell one side of a frame from the
    // other.
    ASSERT_NE(light, shadow);
    {
        Canvas c(64, 64, kWhite);
        // Right and bottom are exclusive: a frame from (10, 10) to (50, 40) has its last column at
        // 49 and its last row at 39, and (50, 25) stays white.
        ASSERT_EQ(EdFrameDraw(c.dc, 10, 10, 50, 40), RC_OK);
        // Right and bottom in the light colour, left and top (and their corners) in the shadow.
        EXPECT_EQ(c.At(49, 10), light);
        EXPECT_EQ(c.At(49, 25), light);
        EXPECT_EQ(c.At(49, 39), light);
        EXPECT_EQ(c.At(30, 39), light);
        EXPECT_EQ(c.At(10, 39), shadow);
        EXPECT_EQ(c.At(10, 25), shadow);
        EXPECT_EQ(c.At(10, 10), shadow);
        EXPECT_EQ(c.At(48, 10), shadow);
        EXPECT_EQ(c.At(30, 25), kWhite);
        EXPECT_EQ(c.At(50, 25), kWhite);
        EXPECT_EQ(EdFrameDraw(nullptr, 0, 0, 1, 1), RC_FAIL);
    }
    {
        Canvas c(64, 64, kWhite);
        DRAWITEMSTRUCT item = c.Item({10, 10, 50, 50});
        ASSERT_EQ(EdColorSwatchDraw(&item, RGB(0, 200, 0)), RC_OK);
        // The frame takes the outermost pixels, 10 and 49, so the colour fills 11 to 48 in both
        // directions.
        EXPECT_EQ(c.At(11, 11), RGB(0, 200, 0));
        EXPECT_EQ(c.At(48, 48), RGB(0, 200, 0));
        EXPECT_EQ(c.At(10, 30), shadow);
        EXPECT_EQ(c.At(49, 30), light);
        // Disabled: a cross, corner to corner, and no fill.
        Canvas d(64, 64, kWhite);
        item = d.Item({10, 10, 50, 50}, ODS_DISABLED);
        ASSERT_EQ(EdColorSwatchDraw(&item, RGB(0, 200, 0)), RC_OK);
        // The two diagonals of the item meet around (30, 30). The point (30, 20) is ten rows away
        // from both, so it is white only if the colour was not filled in.
        EXPECT_EQ(d.At(30, 30), RGB(0, 0, 0));
        EXPECT_EQ(d.At(30, 31), RGB(0, 0, 0));
        EXPECT_EQ(d.At(30, 20), kWhite);
        EXPECT_EQ(EdColorSwatchDraw(nullptr, 0), RC_FAIL);
    }
    {
        // A 200 x 100 red picture kept in proportion in a 101 x 101 item: 25 off top and bottom.
        Canvas red(200, 100, RGB(255, 0, 0));
        // This is the canvas's own bitmap, still selected in red.dc, so the test must not delete
        // it. The DIB made from it is separate and is destroyed at the end of the block.
        HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(red.dc, OBJ_BITMAP));
        HGLOBAL dib = nullptr;
        ASSERT_EQ(EDIBCreateFromBitmap(&dib, bitmap, "bmp"), RC_OK);
        Canvas c(128, 128, kWhite);
        DRAWITEMSTRUCT item = c.Item({0, 0, 101, 101});
        ASSERT_EQ(EdDIBItemDraw(&item, dib, 1), RC_OK);
        // Half of 101 is 50.5, and the picture covers the 51 rows from 25 to 75. Both sides of
        // each edge are probed, so an error of one row fails.
        EXPECT_EQ(c.At(50, 24), face);
        EXPECT_EQ(c.At(50, 25), RGB(255, 0, 0));
        EXPECT_EQ(c.At(50, 75), RGB(255, 0, 0));
        EXPECT_EQ(c.At(50, 76), face);
        EXPECT_EQ(c.At(0, 10), shadow);
        // Stretched over the whole item without the aspect; only the face without a picture.
        ASSERT_EQ(EdDIBItemDraw(&item, dib, 0), RC_OK);
        EXPECT_EQ(c.At(50, 5), RGB(255, 0, 0));
        ASSERT_EQ(EdDIBItemDraw(&item, nullptr, 1), RC_OK);
        EXPECT_EQ(c.At(50, 50), face);
        EDIBDestroy(dib);
    }
}

namespace {

// The test dialog's answers to EDM_VALIDATE and what it was asked.
struct FrameDialog {
    int refuse = 0;                 // the box id refused, 0 for none
    std::vector<int> asked;
    ESObjView* view = nullptr;      // handed to the preview control at opening
    HWND preview = nullptr;
};
// The dialog procedure gets no pointer to the test, so it finds its answers here. Run sets this
// just for the time the dialog is open, and the procedure uses it without a null check.
FrameDialog* gFrame = nullptr;

INT_PTR CALLBACK FrameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The range goes first because a trackbar limits a new position to the range it has at
        // that moment.
        SendDlgItemMessageA(dialog, 1010, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        SendDlgItemMessageA(dialog, 1010, TBM_SETPOS, TRUE, 50);
        gFrame->preview = EdPreview3DCreate(dialog, 1005, gFrame->view);
        return TRUE;
    case EDM_VALIDATE:
        gFrame->asked.push_back(static_cast<int>(wParam));
        // The procedure's own return value only says that the message was handled, so the verdict
        // travels through this call: 1 refuses, 0 accepts. With refuse at 0 no box id matches and
        // each one passes.
        EdDlgValidateAnswer(dialog, static_cast<int>(wParam) == gFrame->refuse ? 1 : 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Opens a project with a single view, whose window owns the test dialog. A test prepares frame,
// queues its steps and calls Run; the steps work inside the modal dialog and leave their results
// in the test's locals, which are checked once Run has returned.
class EditorPreview : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
        ASSERT_TRUE(ResourceWrite(204, PathOf("editors.kvp")));
        ASSERT_EQ(Open(PathOf("editors.kvp")), RC_OK);
        RFile* file = FileNamed("editors.kvp");
        ASSERT_NE(file, nullptr);
        std::vector<int32_t> views = ViewsOf(file);
        // Exactly one view is required, so views[0] below can't be empty or a matter of file
        // order.
        ASSERT_EQ(views.size(), 1u);
        ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), views[0]), &ref), RC_OK);
        ASSERT_NE(ref.window, nullptr);
        // The dialog holds a trackbar, whose window class has to be registered before the dialog
        // is created.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
    }

    // Runs the test dialog over the view window while the steps run; its end code.
    INT_PTR Run(DialogScript& script)
    {
        gFrame = &frame;
        // The script has to be started first: DialogBoxParamA does not return until the dialog
        // ends, and the steps themselves click the button that ends it.
        script.Start();
        INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300), ref.window,
                                         FrameDialogProc, 0);
        script.Stop();
        gFrame = nullptr;
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        return result;
    }

    // The handle is looked up by caption because DialogBoxParamA returns only an end code, and
    // only after the window has gone.
    static HWND Dialog() { return DialogScript::FindDialog("Editor Frame Test"); }

    // The preview control's pixel at (x, y), as 0x00RRGGBB.
    uint32_t PreviewAt(int x, int y) const
    {
        RECT r;
        GetClientRect(frame.preview, &r);
        // The pixels lie row after row, so in a control 100 wide (3, 3) is element 303. Nothing
        // checks the range: x and y must lie inside the client area.
        return WindowPixels(frame.preview, r.right, r.bottom)[static_cast<size_t>(y) * r.right + x];
    }

    EViewRef ref{};
    FrameDialog frame;
};

} // namespace

TEST_F(EditorPreview, EditBoxesAreAskedInChildOrderUntilTheFirstRefusal)
{
    // Both start at -1, which neither check expects, so a step that never ran can't pass for an
    // answer of 0 or 1.
    int all = -1, refused = -1;
    std::vector<int> askedAll, askedRefused;
    DialogScript script;
    script.Then([&] {
        HWND d = Dialog();
        if (!d)
            return false;
        all = EdDlgEditsValidate(d);
        askedAll = frame.asked;
        // The first call's boxes are dropped so that the second list shows just what was asked up
        // to the refusal of 1002; 1003 must be missing from it.
        frame.asked.clear();
        frame.refuse = 1002;
        refused = EdDlgEditsValidate(d);
        askedRefused = frame.asked;
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script), IDOK);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(askedAll, (std::vector<int>{1001, 1002, 1003}));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(askedRefused, (std::vector<int>{1001, 1002}));
}

TEST_F(EditorPreview, AMixedSliderShowsACyanThumb)
{
    uint32_t thumb = 0;
    DialogScript script;
    script.Then([&] {
        HWND d = Dialog();
        if (!d)
            return false;
        HWND bar = GetDlgItem(d, 1010);
        EXPECT_EQ(EdTrackbarMixedPaint(d, 1010), RC_OK);
        RECT t{}, r{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
        GetClientRect(bar, &r);
        std::vector<uint32_t> pixels = WindowPixels(bar, r.right, r.bottom);
        // The thumb's rectangle is in the bar's client coordinates, like the pixels. With a bar
        // 200 wide and a thumb from (95, 5) to (105, 25) this reads row 15, column 100, which is
        // element 3100.
        thumb = pixels[static_cast<size_t>((t.top + t.bottom) / 2) * r.right + (t.left + t.right) / 2];
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script), IDOK);
    EXPECT_EQ(thumb, 0x00FFFFu);
    EXPECT_EQ(EdTrackbarMixedPaint(nullptr, 1010), RC_FAIL);
}

TEST_F(EditorPreview, ThePreviewShowsTheSphereInTheMaterialOrLitByTheLightAndTheFaceWithout)
{
    ESObjView view{};
    // The control gets this view at opening while it is still zeroed, so the first pixel read
    // shows the plain face colour.
    frame.view = &view;
    RMat* material = nullptr;
    RLight* light = nullptr;
    EdPropEdit* shaded = EdPropEditNew(PART_MATERIAL);
    EdPropEdit* lit = EdPropEditNew(PART_LIGHT);
    ASSERT_TRUE(shaded && lit);
    auto* m = static_cast<EPropMaterial*>(shaded->record);
    float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    memcpy(m->color, grey, sizeof grey);
    auto* l = static_cast<EPropLight*>(lit->record);
    l->type = 0;
    // A pure red light makes the lit sphere easy to tell from the grey material one, which is
    // drawn first.
    l->color[0] = 1.0f;
    l->color[1] = l->color[2] = 0.0f;
    l->brightness = 1.0f;
    const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    const uint32_t window = Rgb(GetSysColor(COLOR_WINDOW));
    int w = 0, h = 0;
    uint32_t empty = 0, centre = 0, corner = 0, redCentre = 0, destroyed = 0;
    DialogScript script;
    script.Then([&] {
        HWND d = Dialog();
        if (!d || !frame.preview)
            return false;
        RECT r;
        GetClientRect(frame.preview, &r);
        w = r.right;
        h = r.bottom;
        empty = PreviewAt(w / 2, h / 2);

        EXPECT_EQ(EdPreviewBuild(shaded, nullptr, &material, &view, w, h), RC_OK);
        SendMessageA(frame.preview, EDM_SETOBJVIEW, 0, reinterpret_cast<LPARAM>(&view));
        EdDlgItemRedraw(d, EDPREVIEW_ID);
        centre = PreviewAt(w / 2, h / 2);
        corner = PreviewAt(3, 3);
        // The same view struct is built twice, so what the first build put in it is released
        // before the second.
        ESObjViewDestroy(&view);

        EXPECT_EQ(EdPreviewBuild(lit, &light, nullptr, &view, w, h), RC_OK);
        EXPECT_NE(light, nullptr);
        // The control still points at this view, so after the rebuild a redraw is enough and no
        // second EDM_SETOBJVIEW is sent.
        EdDlgItemRedraw(d, EDPREVIEW_ID);
        redCentre = PreviewAt(w / 2, h / 2);
        // A destroyed object view is no object view.
        ESObjViewDestroy(&view);
        EdDlgItemRedraw(d, EDPREVIEW_ID);
        destroyed = PreviewAt(w / 2, h / 2);
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script), IDOK);
    // A width of 0 would mean that the step never ran, and in a tiny control (3, 3) would not be
    // clearly apart from the centre.
    ASSERT_GT(w, 20);
    EXPECT_EQ(empty, face);
    EXPECT_NE(centre, window);
    EXPECT_EQ(corner, window);
    const int red = (redCentre >> 16) & 0xFF, green = (redCentre >> 8) & 0xFF, blue = redCentre & 0xFF;
    // The margin of 40 allows for shading but not for grey: 0xC02020 passes, as 192 is above 32 +
    // 40, while equal channels fail.
    EXPECT_GT(red, green + 40);
    EXPECT_GT(red, blue + 40);
    EXPECT_EQ(destroyed, face);
    // The renderer material is the caller's to keep or release.
    ASSERT_NE(material, nullptr);
    RenderMaterialRelease(material);
    EXPECT_EQ(EdPreviewBuild(nullptr, nullptr, nullptr, &view, w, h), RC_FAIL);
    EXPECT_EQ(EdPreviewBuild(shaded, nullptr, nullptr, nullptr, w, h), RC_FAIL);
    EdPropEditDel(shaded);
    EdPropEditDel(lit);
}

TEST_F(EditorPreview, ThePreviewLightStandsAtOneOneOneWithTheEnginesBrightness)
{
    // The option raises brightness by half, so 0.8 becomes 1.2 and is cut to 1. A colour of 0.5
    // then stays 0.5; ignoring the option would give 0.4 and leaving out the limit 0.6, so either
    // mistake fails.
    IniOption adjust("LightAdjustment", "150");
    EPropLight record{};
    record.type = 1;
    record.color[0] = record.color[1] = record.color[2] = 0.5f;
    record.brightness = 0.8f;
    record.cone = 40.0f;
    // The record's own position differs from the expected (1, 1, 1), so a light that took it over
    // would be caught.
    record.position[0] = 7.0f;
    for (int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        record.type = type;
        RLight* light = EdLightPreviewLightMake(&record);
        ASSERT_NE(light, nullptr);
        // 1.5 x 0.8 is clamped to 1: the colour lights as it is.
        EXPECT_FLOAT_EQ(light->color[0], 0.5f);
        EXPECT_FLOAT_EQ(light->color[2], 0.5f);
        if (type != 2) {
            EXPECT_EQ(light->pos.x, 1.0f);
            EXPECT_EQ(light->pos.y, 1.0f);
            EXPECT_EQ(light->pos.z, 1.0f);
        }
        if (type != 0) {
            // Along (-1, -1, -1), however the renderer scales it.
            EXPECT_LT(light->dir.x, 0.0f);
            // Only the sign and the equality of the components are checked, so the direction may
            // have any length; at unit length each would be about -0.577.
            EXPECT_FLOAT_EQ(light->dir.y, light->dir.x);
            EXPECT_FLOAT_EQ(light->dir.z, light->dir.x);
        }
        RenderLightDestroy(light);
    }
    EXPECT_EQ(EdLightPreviewLightMake(nullptr), nullptr);
}
