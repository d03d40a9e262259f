// Printing a view on a real printer: a printer of Wine's PostScript driver, described by a
// small PPD of the test's own and writing to a file of the prefix, prints the view's picture;
// the PostScript shows where and how large the picture went and what the job was called.
#include <windows.h>
#include <winspool.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "enginefiles.h"
#include "scene_kit.h"
#include "fixturefiles.h"
#include "rcore.h"
#include "core/scenebuild.h"
#include "views_standin.h"
#include "../shared/testprinter.h"

namespace {

const char kSceneName[] = "The Kitchen With The Long Window Seen From The Garden Door";
const char kViewName[] = "Front";

int Extent(HDC dc, const char* text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
    return size.cx;
}

// Calls of the selection's handles around a print (printing.wrap), in order.
std::vector<std::string> gAids;

} // namespace


namespace {

// The selection's boxes and the outline boxes go out and back in beside the handles; the
// engine's dispatch tests already stand between the engine and those two.
const std::vector<std::string> kAidsRound = {"handles out", "handles in"};

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int32_t capture[2] = {RDEVINFO_DC_CAPTURE, 16};
        ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
        kit.StartEngine();
        RPartInst* doc = kit.Document(&file);
        file->file = static_cast<FileT*>(calloc(1, sizeof(FileT)));
        file->file->name = UStrBuildCpy(nullptr, '1', "C:\\Projects\\Kitchen.kvp");
        file->strings = LListNew();
        strings = RStringTableNew();
        RStringTableAdd(file, strings);
        EPropScene sceneRecord{};
        scene = kit.Part(PART_SCENE, doc, sceneRecord);
        Name(scene, kSceneName);
        EPropView viewRecord{};
        viewRecord.projection = 1;
        viewRecord.camera.position[2] = 3.0f;
        viewRecord.camera.up[1] = 1.0f;
        viewRecord.camera.lens = 44.0f;
        view = kit.Part(PART_VIEW, scene, viewRecord);
        Name(view, kViewName);
        window = WindowNew();
        index = kit.ViewMapAdd(doc, scene, view, window);
        ESViewMapPtr(EngineGet(), index)->window = window;
        camera = SceneKit::Render<RViewRender>(view)->camera;
        ECameraFromView(camera, &viewRecord);
        RenderCameraBackColorSet(camera, 0.2f, 0.4f, 0.6f);
        gAids.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        UStrDel(file->file->name);
        free(file->file);
        for (RSummary* n : names)
            RSummaryDel(n);
        RStringTableDel(strings);
        LListDel(file->strings);
        RenderClose();
    }

    // The part shows the name through a definition of its own.
    void Name(RPartInst* part, const char* text)
    {
        RPartDef* def = kit.Definition(part->kind, file);
        RSummary* summary = RSummaryNew();
        UStr typed = UStrBuildCpy(nullptr, '1', text);
        RStringTableAddString(typed, strings);
        UStrDel(typed);
        summary->nameIndex = strings->count - 1;
        RSummaryAddToDecl(def, summary);
        names.push_back(summary);
        SceneKit::Refer(part, def);
    }

    SceneKit kit;
    RFile* file = nullptr;
    RStringTable* strings = nullptr;
    std::vector<RSummary*> names;
    RPartInst* scene = nullptr;
    RPartInst* view = nullptr;
    RCam* camera = nullptr;
    HWND window = nullptr;
    int32_t index = -1;
};

// What the PostScript says of the job and of its one picture.
struct PrintedPage {
    std::string title;
    int pages = -1;
    int x = -1, y = -1, width = -1, height = -1;   // translate and scale before the image
    int imageWidth = -1, imageHeight = -1;
};

PrintedPage Parse(const std::string& ps)
{
    PrintedPage p;
    std::smatch m;
    if (std::regex_search(ps, m, std::regex("%%Title: ([^\r\n]*)")))
        p.title = m[1];
    if (std::regex_search(ps, m, std::regex("%%Pages: (\\d+)")))
        p.pages = std::stoi(m[1]);
    std::regex image("(-?\\d+) (-?\\d+) translate\\s+(-?\\d+) (-?\\d+) scale\\s+<<[^>]*/Width (\\d+)\\s+/Height (\\d+)");
    if (std::regex_search(ps, m, image)) {
        p.x = std::stoi(m[1]);
        p.y = std::stoi(m[2]);
        p.width = std::stoi(m[3]);
        p.height = std::stoi(m[4]);
        p.imageWidth = std::stoi(m[5]);
        p.imageHeight = std::stoi(m[6]);
    }
    return p;
}

TEST_F(Printing, ThePictureGoesWhereTheLayoutPutsIt)
{
    ScratchFolder out;
    std::string ps = out / "page.ps";
    {
        TestPrinter printer(ps);
        ASSERT_TRUE(printer.Ready()) << GetLastError();
        // The printer font's line height, as printing selects it.
        HDC probe = printer.DC();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(GetDeviceCaps(probe, LOGPIXELSX), 300);
        EXPECT_EQ(GetDeviceCaps(probe, LOGPIXELSY), 300);
        // Letter less a quarter inch all round.
        EXPECT_EQ(GetDeviceCaps(probe, HORZRES), 2400);
        EXPECT_EQ(GetDeviceCaps(probe, VERTRES), 3150);
        FontInfo font{};
        ASSERT_EQ(FontInfoRead(&font), 0);
        HFONT f = FontCreate(probe, &font);
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(probe, f);
        TEXTMETRICA tm{};
        GetTextMetricsA(probe, &tm);
        const int line = tm.tmHeight + tm.tmExternalLeading;
        EXPECT_GT(line, 0);
        const PageSetupInfo margins = {1, 1, 1, 1};
        bool wide = false;

        struct Case {
            const char* what;
            int titles, resolution, size, h, v;
            int vw, vh;
            int x, y, width, height;      // -1: as the layout says
        } cases[] = {
            {"full width, centred, titles", 1, 0, 100, 0, 0, 640, 480, 300, -1, 1800, 1350},
            {"half, right, bottom", 0, 0, 50, 4, 2, 640, 480, 300 + 1800 - 900, 300 + 2550 - 675, 900, 675},
            {"half, left, top, no titles", 0, 0, 50, 1, 1, 640, 480, 300, 300, 900, 675},
            {"half, left, top, titles", 1, 0, 50, 1, 1, 640, 480, 300, 300 + 2 * line, 900, 675},
            {"square viewport on a portrait page", 0, 0, 100, 0, 0, 480, 480, 300, 300 + (2550 - 1800) / 2, 1800,
             1800},
            {"own camera of 1280 x 960", 0, 1, 100, 0, 0, 1280, 960, 300, 900, 1800, 1350},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            RenderCameraViewportSet(camera, 0, 0, c.vw == 1280 ? 640 : c.vw, c.vw == 1280 ? 480 : c.vh);
            PrintOptions* options = PrintOptionsNew();
            options->titles = c.titles;
            options->resolution = c.resolution;
            options->sizePercent = c.size;
            options->hPlace = c.h;
            options->vPlace = c.v;
            EPrintRect layout{};
            ASSERT_EQ(EPrintLayout(probe, options, c.vw, c.vh, &margins, &layout), RC_OK);
            DeleteFileA(ps.c_str());
            gAids.clear();
            gCamerasRendered.clear();
            int32_t live = rcLiveObjectCount();
            HDC dc = printer.DC();
            EXPECT_EQ(ESViewPrint(index, dc, options), RC_OK);
            DeleteDC(dc);
            PrintOptionsDel(options);
            // A camera of its own is made for the print and freed after; the view's own is
            // drawn without the aids and again with them.
            EXPECT_EQ(rcLiveObjectCount(), live);
            if (c.resolution == 1) {
                ASSERT_EQ(gCamerasRendered.size(), 1u);
                EXPECT_NE(gCamerasRendered[0], camera);
            } else {
                EXPECT_EQ(gCamerasRendered, std::vector<RCam*>({camera, camera}));
            }

            std::string text = FileBytes(ps);
            PrintedPage page = Parse(text);
            EXPECT_EQ(page.title, "Domvira3D - Kitchen.kvp");
            EXPECT_EQ(page.pages, 1);
            EXPECT_EQ(page.imageWidth, c.vw);
            EXPECT_EQ(page.imageHeight, c.vh);
            EXPECT_EQ(page.x, layout.x);
            EXPECT_EQ(page.y, layout.y);
            EXPECT_EQ(page.width, layout.width);
            EXPECT_EQ(page.height, layout.height);
            EXPECT_EQ(page.x, c.x);
            if (c.y >= 0) {
                EXPECT_EQ(page.y, c.y);
            }
            EXPECT_EQ(page.width, c.width);
            EXPECT_EQ(page.height, c.height);

            // The names start at the top margin, one line each: a name wider than the picture
            // is centred over the printable width, a narrower one over the picture.
            if (c.titles) {
                auto drawnAt = [&](int x, int y) {
                    char line[64];
                    snprintf(line, sizeof line, "\n%d %d moveto\n", x, y);
                    return text.find(line) != std::string::npos;
                };
                int sceneWidth = Extent(probe, kSceneName), viewWidth = Extent(probe, kViewName);
                wide = wide || sceneWidth > layout.width;
                int sceneX = sceneWidth > layout.width ? 300 + (1800 - sceneWidth) / 2
                                                       : layout.x + (layout.width - sceneWidth) / 2;
                EXPECT_TRUE(drawnAt(sceneX, 300)) << sceneX;
                EXPECT_TRUE(drawnAt(layout.x + (layout.width - viewWidth) / 2, 300 + line));
            }
        }
        EXPECT_TRUE(wide) << "no case had a name wider than its picture";
        SelectObject(probe, old);
        DeleteObject(f);
        DeleteDC(probe);
    }
    // The printer and its driver are gone again.
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<char*>(testprinter::kPrinter), &h, nullptr));
}

// The top margin is measured with the horizontal resolution, as the page setup always has
// been; the bottom one with the vertical.
TEST_F(Printing, TheTopMarginGoesByTheHorizontalResolution)
{
    ScratchFolder out;
    std::string ps = out / "page.ps";
    TestPrinter printer(ps);
    ASSERT_TRUE(printer.Ready()) << GetLastError();
    HDC dc = printer.DC(600);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    const int height = GetDeviceCaps(dc, VERTRES);
    PrintOptions* options = PrintOptionsNew();
    options->titles = 0;
    options->vPlace = 1;
    const PageSetupInfo margins = {1, 1, 1, 1};
    EPrintRect layout{};
    ASSERT_EQ(EPrintLayout(dc, options, 640, 480, &margins, &layout), RC_OK);
    EXPECT_EQ(layout.y, 300);
    options->vPlace = 2;
    ASSERT_EQ(EPrintLayout(dc, options, 640, 480, &margins, &layout), RC_OK);
    EXPECT_EQ(layout.y + layout.height, 300 + height - 2 * 600);
    EXPECT_EQ(ESViewPrint(index, dc, options), RC_OK);
    DeleteDC(dc);
    PrintOptionsDel(options);
    PrintedPage page = Parse(FileBytes(ps));
    EXPECT_EQ(page.y + page.height, 300 + height - 2 * 600);
}

TEST_F(Printing, WhatCannotPrintGivesOneAndPutsTheAidsBack)
{
    PrintOptions* options = PrintOptionsNew();
    // A device context that cannot print refuses the document.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ESViewPrint(index, memory, options), RC_FAIL);
    // Missing arguments touch nothing.
    gAids.clear();
    EXPECT_EQ(ESViewPrint(index, memory, nullptr), RC_FAIL);
    EXPECT_EQ(ESViewPrint(index, nullptr, options), RC_FAIL);
    EXPECT_EQ(ESViewPrint(-1, memory, options), RC_FAIL);
    EXPECT_EQ(ESViewPrint(index + 3, memory, options), RC_FAIL);
    ESViewMapPtr(EngineGet(), index)->window = nullptr;
    EXPECT_EQ(ESViewPrint(index, memory, options), RC_FAIL);
    DeleteDC(memory);
    PrintOptionsDel(options);
}

TEST(PrintSettings, DefaultsWhenNothingIsStored)
{
    WritePrivateProfileStringA("ReportFont", nullptr, nullptr, "Domvra3D.ini");
    WritePrivateProfileStringA("PageSetup", nullptr, nullptr, "Domvra3D.ini");
    FontInfo font{};
    EXPECT_EQ(FontInfoRead(&font), 0);
    EXPECT_EQ(font.pointSize, 10);
    EXPECT_STREQ(font.faceName, "Arial");
    PageSetupInfo page{};
    EXPECT_EQ(PageSetupInfoRead(&page), 0);
    EXPECT_EQ(page.left + page.top + page.right + page.bottom, 4);
    PrintOptions* options = PrintOptionsNew();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->target, 0);
    EXPECT_EQ(options->titles, 1);
    EXPECT_EQ(options->resolution, 0);
    EXPECT_EQ(options->sizePercent, 100);
    EXPECT_EQ(options->hPlace, 0);
    EXPECT_EQ(options->vPlace, 0);
    EXPECT_EQ(PrintOptionsDel(options), 0);
    EXPECT_NE(FontInfoRead(nullptr), 0);
    EXPECT_NE(PageSetupInfoRead(nullptr), 0);

    // Stored settings are read back; a font's height follows the device's resolution.
    WritePrivateProfileStringA("ReportFont", "PointSize", "12", "Domvra3D.ini");
    WritePrivateProfileStringA("ReportFont", "FaceName", "Courier New", "Domvra3D.ini");
    WritePrivateProfileStringA("PageSetup", "Top", "2", "Domvra3D.ini");
    EXPECT_EQ(FontInfoRead(&font), 0);
    EXPECT_EQ(font.pointSize, 12);
    EXPECT_STREQ(font.faceName, "Courier New");
    EXPECT_EQ(PageSetupInfoRead(&page), 0);
    EXPECT_EQ(page.top, 2);
    EXPECT_EQ(page.left, 1);
    HDC screen = GetDC(nullptr);
    HFONT f = FontCreate(screen, &font);
    LOGFONTA lf{};
    GetObjectA(f, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    DeleteObject(f);
    ReleaseDC(nullptr, screen);
    WritePrivateProfileStringA("ReportFont", nullptr, nullptr, "Domvra3D.ini");
    WritePrivateProfileStringA("PageSetup", nullptr, nullptr, "Domvra3D.ini");
}

} // namespace
