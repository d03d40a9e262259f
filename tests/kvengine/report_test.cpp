// The parts report: the rows of a scene of chairs from three catalogs, the lines and pages
// through the device calls, the report window and its scrolling, and printing it.
#include <windows.h>
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "fixturefiles.h"
#include "editors/report.h"
#include "../messages.h"
#include "../shared/testprinter.h"

// The date in the header, held still so that two paints of a report are alike.
extern "C" int32_t __real_GetDateTimeString(char* buf, int32_t size);
namespace {
// While this is null, callers get the real date; the fixture sets it in SetUp and clears it in
// TearDown.
const char* gDate = nullptr;
}

// The linker's wrap option sends calls of GetDateTimeString here and keeps the real one reachable
// under the __real_ name, so the signature has to match the wrapped function.
extern "C" int32_t __wrap_GetDateTimeString(char* buf, int32_t size)
{
    if (!gDate || !buf || size <= 0)
        return __real_GetDateTimeString(buf, size);
    // lstrcpynA copies at most size - 1 characters and ends the text with a null, so a short
    // buffer gets a cut date and no overrun.
    lstrcpynA(buf, gDate, size);
    return 0;
}

namespace {

const char kClass[] = "VexmarReportViewerControlClass";
// The middle word is what a catalog shares with its parts: SetUp builds a part's id from this w[1]
// and a third word of its own.
constexpr SummaryID kCatalogA = {{0, 0x0E17B000, 0}};
constexpr SummaryID kCatalogB = {{0, 0x0E17C000, 0}};
constexpr SummaryID kFurniture = {{0, 0x03A2C940, 0}};

// What the passes hand the device, in order; a refusal of the nth StartDoc or StartPage call.
struct Drawn {
    int32_t page;                   // pages finished when it was drawn
    int x, y;
    int font;                       // the first slot of the font selected, 0 none of the set
    std::string text;
};

struct DeviceLog {
    std::vector<Drawn> texts;
    std::vector<std::string> calls;     // "StartDoc", "StartPage", "EndPage", "EndDoc"
    int refuseStartDoc = 0;             // refuse that call (from 1), 0 none
    int refuseStartPage = 0;
    int startPages = 0;
    EdReport* report = nullptr;         // whose page number is noted
    int printing = 0;
};
DeviceLog gLog;
// External leading added to every font the passes measure: the fonts here have none.
int gLeading = 0;

// Several slots of a set can hold the same font handle, so the answer is the lowest slot with that
// font: text drawn with slot 9, which shares the base font, is logged as 1. The set looked in is
// the one for the screen or for printing, as gLog.printing says.
int SlotOf(HDC dc)
{
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    const EdReportFonts* set = EdReportFontSet(gLog.printing);
    for (int s = 1; s < 10; ++s)
        if (set->slot[s] == font)
            return s;
    return 0;
}

BOOL LogText(HDC dc, int x, int y, const char* text, int length)
{
    // The text is built from its length, so it need not end in a null. It is logged first and then
    // really drawn, which keeps painted pixels and printed files as they would be without the log.
    gLog.texts.push_back(Drawn{gLog.report ? gLog.report->page.number : -1, x, y, SlotOf(dc), std::string(text, length)});
    return TextOutA(dc, x, y, text, length);
}

int LogStartDoc(HDC dc, const DOCINFOA* info)
{
    gLog.calls.push_back("StartDoc");
    // A refusal returns -1 without reaching GDI, so no document is begun on the device.
    return gLog.refuseStartDoc ? -1 : StartDocA(dc, info);
}

int LogStartPage(HDC dc)
{
    gLog.calls.push_back("StartPage");
    // Refused calls are counted too, and counting starts at 1: with refuseStartPage 2 the first
    // page starts and the second gets -1, while 0 matches no call.
    return ++gLog.startPages == gLog.refuseStartPage ? -1 : StartPage(dc);
}

int LogEndPage(HDC dc)
{
    gLog.calls.push_back("EndPage");
    return EndPage(dc);
}

int LogEndDoc(HDC dc)
{
    gLog.calls.push_back("EndDoc");
    return EndDoc(dc);
}

BOOL LogMetrics(HDC dc, TEXTMETRICA* tm)
{
    BOOL ok = GetTextMetricsA(dc, tm);
    // The real metrics with gLeading on top, so a test can give fonts a leading that the installed
    // ones lack. It has to be set before the fonts are measured.
    tm->tmExternalLeading += gLeading;
    return ok;
}

void Watch(EdReport* report, int printing = 0)
{
    // The whole log starts anew, refusals and the page count included, so a test sets its refusals
    // after calling this.
    gLog = DeviceLog{};
    gLog.report = report;
    gLog.printing = printing;
    // Static, so that the address handed over stays valid after this function returns.
    static const EdReportDevice device = {LogText, LogStartDoc, LogStartPage, LogEndPage, LogEndDoc, LogMetrics};
    EdReportDeviceSet(&device);
}

std::vector<std::string> Texts()
{
    std::vector<std::string> out;
    for (const Drawn& d : gLog.texts)
        out.push_back(d.text);
    return out;
}

void FontSet(const char* face, int points)
{
    WritePrivateProfileStringA("ReportFont", "PointSize", std::to_string(points).c_str(), "Domvra3D.ini");
    WritePrivateProfileStringA("ReportFont", "FaceName", face, "Domvra3D.ini");
}

void SettingsClear()
{
    // A null key removes the whole section, so the next reader finds no stored font or page setup.
    WritePrivateProfileStringA("ReportFont", nullptr, nullptr, "Domvra3D.ini");
    WritePrivateProfileStringA("PageSetup", nullptr, nullptr, "Domvra3D.ini");
}

HWND ReportWindow()
{
    return FindWindowA(kClass, nullptr);
}

int WindowCount()
{
    int n = 0;
    // FindWindowA would stop at the first match; going through the top-level windows of this
    // thread also shows a second report window.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM count) {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        *reinterpret_cast<int*>(count) += strcmp(name, kClass) == 0;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&n));
    return n;
}

// A project whose scene holds chairs of the two fixture catalogs and the shipped furniture,
// with a table holding a chair of its own, a light, a material and two views.
class Report : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Settings left behind by an earlier run would change the fonts and margins that the tests
        // measure.
        SettingsClear();
        gDate = "Friday, December 18, 2026 1:42:12 AM";
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        ASSERT_TRUE(ResourceWrite(202, PathOf("ReportA.kvc")));
        ASSERT_TRUE(ResourceWrite(203, PathOf("ReportB.kvc")));
        ASSERT_EQ(Open(PathOf("ReportA.kvc")), RC_OK);
        ASSERT_EQ(Open(PathOf("ReportB.kvc")), RC_OK);
        ASSERT_EQ(Open(BinDir() + "Catalog\\Furniture.kvc"), RC_OK);
        {
            // The block ends the fixture file's life once the project is written and before it is
            // opened.
            FixtureFile p(FILEKIND_PROJECT, 0x0E17D000, "Report Project");
            int32_t lamp = p.Def(PART_LIGHT, "Lamp");
            int32_t look = p.Def(PART_VIEW, "Look", [](void* r) {
                auto* record = static_cast<EPropView*>(r);
                record->projection = 1;
                record->camera.position[2] = 5;
                record->camera.up[1] = 1;
                record->camera.lens = 44;
            });
            int32_t scene = p.Def(PART_SCENE, "Dining Room");
            const SummaryID chairA = {{0, kCatalogA.w[1], 0x20}}, oakA = {{0, kCatalogA.w[1], 0x10}};
            const SummaryID table = {{0, kCatalogA.w[1], 0x23}}, chairB = {{0, kCatalogB.w[1], 0x20}};
            // The order of these instances fixes the indices in parts, which holds only the
            // PART_3D ones: 0 to 5 are the chairs of A, 6 the chair of B, 7 the furniture chair
            // and 8 the table.
            for (int i = 0; i < 6; ++i)
                p.InstOf(scene, kCatalogA, chairA);
            p.InstOf(scene, kCatalogB, chairB);
            p.InstOf(scene, kFurniture, SummaryID{{0, kFurniture.w[1], 0x104}});
            p.InstOf(scene, kCatalogA, table);
            p.Inst(scene, lamp);
            p.InstOf(scene, kCatalogA, oakA);
            p.Inst(scene, look);
            p.Inst(scene, look);
            int32_t doc = p.Def(PART_DOCUMENT, "Design");
            p.Inst(doc, scene);
            ASSERT_TRUE(p.Write(PathOf("report.kvp")));
        }
        ASSERT_EQ(Open(PathOf("report.kvp")), RC_OK);
        file = FileNamed("report.kvp");
        ASSERT_NE(file, nullptr);
        views = ViewsOf(file);
        ASSERT_EQ(views.size(), 2u);
        ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), views[0]), &ref), RC_OK);
        // The first view's window inside a frame and its client, as the program nests it.
        frame = CreateWindowA("STATIC", "frame", WS_OVERLAPPEDWINDOW, 20, 10, 1000, 800, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        HWND client = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 980, 760, frame, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        // Now the view's topmost ancestor is the frame, two levels up. The report window is
        // expected to be owned by that frame and placed over it.
        SetParent(ref.window, client);
        ASSERT_EQ(GetAncestor(ref.window, GA_ROOT), frame);
        for (int32_t s = LHTableHead(ref.scene->contents); s >= 0; s = LHTableItemNext(ref.scene->contents, s))
            if (RPartInst* p = EPartInstAt(ref.scene->contents, s); p && p->kind == PART_3D)
                parts.push_back(p);
        // 6 + 1 + 1 + 1 instances; the lamp, the oak material and the two views are of other kinds
        // and were passed over.
        ASSERT_EQ(parts.size(), 9u);
        // The fourth chair a millimetre wider, the sixth made a box of 0.5 x 1 x 2 metres, the
        // fifth deleted.
        Resize(parts[3], {0.451f, 0.93f, 0.45f});
        Resize(parts[5], {0.5f, 1.0f, 2.0f});
        // The deleted part can still be reached through parts[4], and its state is what marks it
        // as gone. The report has to leave it out by that state.
        ASSERT_EQ(EdInstRenderRemove(ref.file, ref.scene, parts[4], 0), RC_OK);
        ASSERT_EQ(parts[4]->state, PARTSTATE_DELETED);
    }

    void TearDown() override
    {
        // The report window goes first, while the engine is still up, and only then are the real
        // device calls, the date and the settings put back.
        if (HWND w = ReportWindow())
            DestroyWindow(w);
        EdReportDeviceSet(nullptr);
        gLeading = 0;
        gDate = nullptr;
        SettingsClear();
        EngineTest::TearDown();
        // Destroying the frame also destroys its child windows, the view's among them, so it waits
        // until the engine has shut down.
        DestroyWindow(frame);
    }

    void Resize(RPartInst* part, std::vector<float> size)
    {
        // Edits a copy of the instance's current properties, so that everything but the size is
        // applied unchanged. The size given must have three values: width, height and depth.
        EPropPart edited = *static_cast<EPropPart*>(EInstProps(part));
        std::copy(size.begin(), size.end(), edited.size);
        ASSERT_EQ(EdInstPropsApply(part, ref.file, ref.scene, &edited, 0x80 | 0x100 | 0x200, 1), RC_OK);
    }

    // Sends a menu event for a view as the shell would: by default the choice of View > Report,
    // which is item 0x1000 of group 4, or with init set the event that comes before a menu is
    // shown.
    ResultCode Command(int32_t view, uint32_t item = 0x1000, int32_t group = 4, bool init = false)
    {
        ESEvent e{};
        e.view = view;
        e.kind = 5;
        e.action = group;
        e.detail = static_cast<int32_t>(item);
        return init ? ESMenuInit(&e) : ESMenuSelect(&e);
    }

    RFile* file = nullptr;
    HWND frame = nullptr;
    std::vector<int32_t> views;
    EViewRef ref{};
    std::vector<RPartInst*> parts;
};

// A report measured on a memory context of the screen with the screen fonts.
struct ScreenPass {
    // Creating the fonts also selects the base font into the context, so text can be measured
    // right away.
    ScreenPass() : dc(CreateCompatibleDC(nullptr)) { EdReportFontsCreate(EdReportFontSet(0), dc); }
    ~ScreenPass()
    {
        // The fonts go before the context, because deleting the set puts the context's own font
        // back into it.
        EdReportFontsDel(EdReportFontSet(0));
        DeleteDC(dc);
    }
    HDC dc;
};

std::string Name(UStr s)
{
    // The text of a UStr begins at its second character, so the first is skipped.
    return s ? std::string(s + 1) : std::string("<none>");
}

TEST_F(Report, RowsMergeEqualPartsUnderTheCatalogWhereTheyWereFirstMet)
{
    EdReport* report = EdReportNew();
    ASSERT_EQ(EdReportCollect(ref.file, ref.scene, report), RC_OK);
    EXPECT_EQ(Name(report->projectName), "Report Project");
    EXPECT_EQ(Name(report->sceneName), "Dining Room");
    // Of A's six chairs one is deleted and two are resized, which leaves three; B's equal chair
    // joins them for a quantity of 4, and so B has no row at all. Rows are grouped by catalog: the
    // table was placed after the furniture chair but stands before it, with the other rows of A.
    struct Want {
        int32_t quantity;
        const char* catalog;
        const char* name;
        const char* material;
        float width, height, depth;
    } want[] = {
        // Three identical chairs of A, and B's identical one; the deleted fifth, the light,
        // the material and the chair nested in the table are not counted.
        {4, "Report Chairs A", "Chair", "Oak", 0.45f, 0.93f, 0.45f},
        {1, "Report Chairs A", "Chair", "Oak", 0.451f, 0.93f, 0.45f},
        {1, "Report Chairs A", "Chair", "Oak", 0.5f, 1.0f, 2.0f},
        {1, "Report Chairs A", "Table", "<none>", 0.6f, 0.6f, 0.6f},
        {1, "Furniture", "Dining Chair", "<none>", 0.45f, 0.93f, 0.45f},
    };
    ASSERT_EQ(report->rows.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const EdReportEntry& e = report->rows[i];
        EXPECT_EQ(e.quantity, want[i].quantity);
        std::string catalog;
        // A row names its catalog by slot only; the name comes from the report's list of catalogs.
        // Were no slot to match, the name would stay empty and the comparison below would fail.
        for (const EdReportCatalog& c : report->catalogs)
            if (c.slot == e.row->catalog)
                catalog = Name(c.name);
        EXPECT_EQ(catalog, want[i].catalog);
        EXPECT_EQ(Name(e.row->partName), want[i].name);
        EXPECT_EQ(Name(e.row->materialName), want[i].material);
        EXPECT_EQ(Name(e.row->textureName), "<none>");
        EXPECT_EQ(e.row->unit, UNIT_METERS);
        EXPECT_FLOAT_EQ(e.row->size[0], want[i].width);
        EXPECT_FLOAT_EQ(e.row->size[1], want[i].height);
        EXPECT_FLOAT_EQ(e.row->size[2], want[i].depth);
    }
    EdReportDel(report);

    // Equality: a missing name on either side counts as equal; unit and size do not give way.
    EdReportRow a, b;
    a.partName = Str("Chair");
    // Here b has no part name yet while a is a "Chair", and the rows still count as equal.
    a.size[0] = b.size[0] = 1.0f;
    EXPECT_EQ(EdReportRowCompare(&a, &b), 0);
    b.partName = Str("Stool");
    EXPECT_EQ(EdReportRowCompare(&a, &b), 1);
    UStrDel(b.partName);
    b.partName = nullptr;
    b.unit = UNIT_METERS + 1;
    EXPECT_EQ(EdReportRowCompare(&a, &b), 1);
    b.unit = a.unit;
    // The catalog takes no part in the comparison, which is what lets B's chair merge into A's
    // row.
    b.catalog = 7;
    EXPECT_EQ(EdReportRowCompare(&a, &b), 0);
    UStrDel(a.partName);
    EXPECT_EQ(EdReportRowAdd(nullptr, nullptr), -1);
    EXPECT_EQ(EdReportCollect(ref.file, nullptr, nullptr), RC_FAIL);
}

TEST_F(Report, TheLaidOutReportHasHeadingsRowsAndTotalsAndMeasuresAsItDraws)
{
    // Fonts with an external leading, so that rules move y.
    gLeading = 3;
    // The device has to be in place before the fonts and the page are measured, or the added
    // leading would be missed.
    Watch(nullptr);
    ScreenPass screen;
    EdReport* report = EdReportNew();
    ASSERT_EQ(EdReportCollect(ref.file, ref.scene, report), RC_OK);
    ASSERT_EQ(EdReportPageSetup(screen.dc, &report->page, 0), RC_OK);
    ASSERT_EQ(EdReportLayout(screen.dc, report), RC_OK);
    // Kept now because drawing moves page.y again. The layout counts it from the top of the
    // report, without the top margin.
    const int32_t height = report->page.y;
    // Drops whatever the measuring pass logged, so that only the drawn texts are compared.
    Watch(report);
    ASSERT_EQ(EdReportDraw(report, screen.dc, 0), RC_OK);
    std::vector<std::string> texts = Texts();
    ASSERT_GT(texts.size(), 4u);
    // Leaves out the three header texts, which are project name, scene name and date as this scene
    // has no info, and the footer at the end.
    const std::vector<std::string> body(texts.begin() + 3, texts.end() - 1);
    // Sizes print with two decimals, so the 0.451 wide chair reads like the 0.45 one yet keeps its
    // own row. A missing material prints nothing rather than a gap, and each total adds the
    // quantities of its catalog: 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(body, (std::vector<std::string>{
                        "Catalog: Report Chairs A", "Quantity", "Description",
                        "4", "Chair", "Oak", "0.45 x 0.93 x 0.45 meters",
                        "1", "Chair", "Oak", "0.45 x 0.93 x 0.45 meters",
                        "1", "Chair", "Oak", "0.50 x 1.00 x 2.00 meters",
                        "1", "Table", "0.60 x 0.60 x 0.60 meters", "Total:  7",
                        "Catalog: Furniture", "Quantity", "Description",
                        "1", "Dining Chair", "0.45 x 0.93 x 0.45 meters", "Total:  1"}));
    EXPECT_EQ(texts.back(), "Page 1");
    // The drawn report ends where the measured one does: the last total's line is its last.
    const EdReportPage& page = report->page;
    const Drawn& total = gLog.texts[gLog.texts.size() - 2];
    // The top margin is taken off the drawn y and one line added for the total's own height, which
    // gives the measure the layout made.
    EXPECT_EQ(total.y - page.top + page.lineHeight, height);
    // The footer stands on the page's last line, however short the report is.
    EXPECT_EQ(gLog.texts.back().y, page.top + (page.linesPerPage - 1) * page.lineHeight);
    EdReportDel(report);
}

TEST_F(Report, LinesGoWhereTheirCodeSaysAndPagesBreakBeforeTheFooterLine)
{
    gLeading = 3;
    Watch(nullptr);
    ScreenPass screen;
    EdReport* report = EdReportNew();
    report->projectName = Str("Report Project");
    report->sceneName = Str("Dining Room");
    report->sceneInfo = Str("Chairs only");
    UStr catalog = Str("Report Chairs A");
    ASSERT_EQ(EdReportPageSetup(screen.dc, &report->page, 0), RC_OK);
    EdReportPage& page = report->page;
    // Margins and width are known only after the page setup above.
    const int L = page.left, W = page.width, R = page.right;
    ASSERT_GT(L, 0);
    UStr text = Str("Twelve chars");
    auto lineOf = [&](const Drawn& d) { return (d.y - page.top) / page.lineHeight; };

    // x by code (the description column remembered for the part name).
    Watch(report);
    for (int32_t code = 1; code <= 10; ++code)
        ASSERT_EQ(EdReportLine(screen.dc, code, report, text, 0, 0, 1), RC_OK) << code;
    // Code 0 is the blank line; it succeeds but adds no text to the ten of the loop.
    ASSERT_EQ(EdReportLine(screen.dc, 0, report, text, 0, 0, 1), RC_OK);
    // Columns are placed by the page's character width times the number of characters, here 12,
    // and not by the measured width of the text.
    const int c = page.charWidth, n = 12;
    EXPECT_EQ(gLog.texts.size(), 10u);      // a blank line draws nothing
    std::vector<int> xs;
    for (const Drawn& d : gLog.texts)
        xs.push_back(d.x);
    // Code 1 is centred and code 4 set against the right margin; codes 2, 3 and 5 start at the
    // left margin, 6 and 7 fifteen characters further in, and 8 to 10 twenty.
    EXPECT_EQ(xs, (std::vector<int>{(W - c * n) / 2, L, L, W - R - c * n, L, L + 15 * c, L + 15 * c, L + 20 * c,
                                    L + 20 * c, L + 20 * c}));
    EXPECT_EQ(EdReportLine(screen.dc, 11, report, text, 0, 0, 1), RC_FAIL);
    EXPECT_EQ(EdReportLine(screen.dc, 2, report, nullptr, 0, 0, 1), RC_FAIL);
    EXPECT_EQ(EdReportLine(screen.dc, 2, nullptr, text, 0, 0, 1), RC_FAIL);

    // Sixty lines a page: a text on line 58 puts the footer on line 59, and the next page
    // starts with the header and the current catalog's heading.
    page.linesPerPage = 60;
    // The report only borrows this string for the heading of the next page; the test frees it at
    // the end.
    report->currentCatalog = catalog;
    const int lh = page.lineHeight;
    page.y = page.top + 58 * lh;
    Watch(report);
    ASSERT_EQ(EdReportLine(screen.dc, 2, report, text, 0, 0, 1), RC_OK);
    ASSERT_GE(gLog.texts.size(), 3u);
    EXPECT_EQ(lineOf(gLog.texts[0]), 58);
    EXPECT_EQ(gLog.texts[1].text, "Page 1");
    EXPECT_EQ(lineOf(gLog.texts[1]), 59);
    EXPECT_EQ(gLog.texts[1].font, 1);   // slot 9: the base font
    std::vector<std::pair<std::string, int>> next;
    for (size_t i = 2; i < gLog.texts.size(); ++i)
        next.emplace_back(gLog.texts[i].text, lineOf(gLog.texts[i]));
    // Four header texts, then the catalog's heading and the two column titles.
    ASSERT_EQ(next.size(), 7u);
    // Only the line of the date matters here, so its wording is replaced before comparing.
    next[3].first = "<date>";
    EXPECT_EQ(next, (std::vector<std::pair<std::string, int>>{{"Report Project", 0}, {"Dining Room", 2},
                                                              {"Chairs only", 4}, {"<date>", 7},
                                                              {"Catalog: Report Chairs A", 9}, {"Quantity", 11},
                                                              {"Description", 11}}));
    // The project name in slot 2, the scene name in 3, the scene info in the base font, the
    // catalog in the italic slot 7 and the column titles in the bold slot 6.
    EXPECT_EQ(gLog.texts[2].font, 2);
    EXPECT_EQ(gLog.texts[3].font, 3);
    EXPECT_EQ(gLog.texts[4].font, 1);
    EXPECT_EQ(gLog.texts[6].font, 7);
    EXPECT_EQ(gLog.texts[7].font, 6);
    // The number counts finished pages, so it goes up after the footer is drawn and the next
    // footer shows one more, "Page 2".
    EXPECT_EQ(page.number, 1);

    // A quantity on line 58 keeps its part name beside it; the break follows the name.
    page.y = page.top + 58 * lh;
    Watch(report);
    ASSERT_EQ(EdReportLine(screen.dc, 5, report, text, 0, 0, 1), RC_OK);
    // No footer yet: were the page broken after the quantity, its part name would land on the next
    // page.
    EXPECT_EQ(gLog.texts.size(), 1u);
    ASSERT_EQ(EdReportLine(screen.dc, 7, report, text, 1, 0, 1), RC_OK);
    ASSERT_GE(gLog.texts.size(), 3u);
    EXPECT_EQ(lineOf(gLog.texts[1]), 58);
    EXPECT_EQ(gLog.texts[2].text, "Page 2");

    // A rule's leading that carries y past line 58 still ends the page.
    page.y = page.top + 58 * lh - gLeading;
    Watch(report);
    ASSERT_EQ(EdReportLine(screen.dc, 2, report, text, 0, 0, 1), RC_OK);
    ASSERT_EQ(EdReportRuleDraw(report, screen.dc, 0, 1), RC_OK);
    ASSERT_EQ(EdReportLine(screen.dc, 2, report, text, 0, 0, 1), RC_OK);
    ASSERT_GE(gLog.texts.size(), 3u);
    EXPECT_EQ(lineOf(gLog.texts[1]), 59);
    EXPECT_EQ(gLog.texts[2].text, "Page 3");

    // A page too short for its header fails the pass.
    page.linesPerPage = 8;
    page.y = page.top + 6 * lh;
    EXPECT_EQ(EdReportLine(screen.dc, 2, report, text, 0, 0, 1), RC_FAIL);

    // Without scene name and info their lines go; the two blank lines and the date stay.
    page.linesPerPage = 60;
    UStrDel(report->projectName);
    UStrDel(report->sceneName);
    UStrDel(report->sceneInfo);
    // Cleared so that nothing later, the header or the report's deletion, meets the freed strings.
    report->projectName = report->sceneName = report->sceneInfo = nullptr;
    page.y = page.top;
    Watch(report);
    ASSERT_EQ(EdReportHeaderWrite(report, screen.dc, 0, 1), RC_OK);
    ASSERT_EQ(gLog.texts.size(), 1u);
    EXPECT_EQ(lineOf(gLog.texts[0]), 2);
    EXPECT_EQ(gLog.texts[0].font, 1);
    EXPECT_TRUE(std::regex_search(gLog.texts[0].text, std::regex("\\d")));
    UStrDel(text);
    UStrDel(catalog);
    EdReportDel(report);
}

TEST_F(Report, FontsFollowTheStoredFontAndGoAwayWithTheirSet)
{
    FontSet("Courier New", 11);
    HDC dc = CreateCompatibleDC(nullptr);
    // Remembered to check that deleting the set puts this font back.
    HGDIOBJ own = GetCurrentObject(dc, OBJ_FONT);
    EdReportFonts set;
    ASSERT_EQ(EdReportFontsCreate(&set, dc), RC_OK);
    EXPECT_EQ(set.points, 11);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), set.slot[1]);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Slot 2 is four points larger than the stored font and slot 3 two, both bold; 6 is bold and 7
    // italic at the stored size, and the others are the plain base font. Slot 0 holds no font and
    // is not checked.
    struct Want {
        int points, weight, italic;
    } want[10] = {{0, 0, 0},      {11, 400, 0}, {15, 700, 0}, {13, 700, 0}, {11, 400, 0},
                  {11, 400, 0},   {11, 700, 0}, {11, 400, 1}, {11, 400, 0}, {11, 400, 0}};
    std::set<HFONT> distinct;
    for (int s = 1; s < 10; ++s) {
        SCOPED_TRACE(s);
        LOGFONTA lf{};
        ASSERT_TRUE(GetObjectA(set.slot[s], sizeof lf, &lf));
        // A negative height asks for the character height without internal leading. At 96 dots an
        // inch, 11 points give 11 x 96 / 72 = 14.67, rounded to -15.
        EXPECT_EQ(lf.lfHeight, -MulDiv(want[s].points, dpi, 72));
        EXPECT_EQ(lf.lfWeight, want[s].weight);
        EXPECT_EQ(lf.lfItalic, want[s].italic);
        EXPECT_STREQ(lf.lfFaceName, "Courier New");
        distinct.insert(set.slot[s]);
    }
    // Slots 1, 4, 5, 8 and 9 share one handle; 2, 3, 6 and 7 have their own. Deleting the set must
    // cope with the shared one.
    EXPECT_EQ(distinct.size(), 5u);
    ASSERT_EQ(EdReportFontsDel(&set), RC_OK);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), own);
    // GetObjectType gives 0 for a handle that no longer names an object, which shows that each
    // font was really deleted.
    for (HFONT f : distinct)
        EXPECT_EQ(GetObjectType(f), 0u);
    EXPECT_EQ(set.slot[1], nullptr);
    DeleteDC(dc);
}

TEST_F(Report, ViewReportOpensOneWindowCentredOverTheFrame)
{
    ASSERT_EQ(Command(views[0]), RC_OK);
    HWND window = ReportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SEdReportWindowIsActive(), 1);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Vexmar Domvira3D - Report");
    RECT r{}, v{}, f{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(GetWindow(window, GW_OWNER), frame);
    GetWindowRect(ref.window, &v);
    GetWindowRect(frame, &f);
    // The offset is half the difference between the frame's size and the view's; the report
    // window's own 640 x 480 does not enter into it.
    EXPECT_EQ(r.left, f.left + ((f.right - f.left) - (v.right - v.left)) / 2);
    EXPECT_EQ(r.top, f.top + ((f.bottom - f.top) - (v.bottom - v.top)) / 2);
    // With a device context of its own the window keeps its font and its scrolled origin from one
    // paint to the next.
    EXPECT_NE(GetClassLongPtrA(window, GCL_STYLE) & CS_OWNDC, 0u);
    EXPECT_NE(GetClassLongPtrA(window, GCLP_HICON), 0);
    EXPECT_NE(gFakeShell.menus.end(),
              std::find(gFakeShell.menus.begin(), gFakeShell.menus.end(), std::make_tuple(4, 0x1000u, 1)));

    // A second View > Report does nothing.
    EXPECT_EQ(Command(views[1]), RC_OK);
    EXPECT_EQ(WindowCount(), 1);

    // The other view's View menu greys Report while the window exists, and enables it after.
    gFakeShell.menus.clear();
    ASSERT_EQ(Command(views[1], 0, 4, true), RC_OK);
    // Setting up the menu makes two calls, each with a mask of items. Report's bit 0x1000 is in
    // the second call while a report window exists and in the first once it is gone.
    ASSERT_EQ(gFakeShell.menus.size(), 2u);
    EXPECT_EQ(std::get<1>(gFakeShell.menus[1]) & 0x1000, 0x1000u);
    DestroyWindow(window);
    EXPECT_EQ(SEdReportWindowIsActive(), 0);
    // Closing the window reports item 0x1000 of group 4 with 0, the counterpart of the 1 sent when
    // it opened, without waiting for a menu to be shown.
    EXPECT_EQ(std::get<0>(gFakeShell.menus.back()), 4);
    EXPECT_EQ(std::get<1>(gFakeShell.menus.back()), 0x1000u);
    EXPECT_EQ(std::get<2>(gFakeShell.menus.back()), 0);
    gFakeShell.menus.clear();
    ASSERT_EQ(Command(views[1], 0, 4, true), RC_OK);
    ASSERT_EQ(gFakeShell.menus.size(), 2u);
    EXPECT_EQ(std::get<1>(gFakeShell.menus[0]) & 0x1000, 0x1000u);

    // A window that cannot be made leaves nothing open.
    HINSTANCE module = EngineModule();
    // Windows refuses to unregister a class that still has windows, so this works only after the
    // report window was destroyed above. Without the class, creating the window fails.
    ASSERT_TRUE(UnregisterClassA(kClass, module));
    EXPECT_EQ(EdReportEdit(&ref), RC_FAIL);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(SEdReportWindowIsActive(), 0);
    // The screen fonts made for the report are released on the failing path too.
    EXPECT_EQ(EdReportFontSet(0)->slot[1], nullptr);
    // Puts the class back, for otherwise later reports could not open a window.
    EXPECT_EQ(EdReportClassRegister(module), 1);

    // A catalog without a name fails the report, and no window opens.
    RFile* a = FileNamed("ReportA.kvc");
    // Saved and restored around the call, since the catalog stays open and the rest of the run
    // needs its name.
    const int32_t name = a->prop.summary->nameIndex;
    a->prop.summary->nameIndex = -1;
    EXPECT_EQ(EdReportEdit(&ref), RC_FAIL);
    a->prop.summary->nameIndex = name;
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(EdReportEdit(nullptr), RC_FAIL);
}

TEST_F(Report, TheWindowScrollsOverTheReportAndRelaysItInANewFont)
{
    FontSet("Arial", 16);
    ASSERT_EQ(Command(views[0]), RC_OK);
    HWND window = ReportWindow();
    ASSERT_NE(window, nullptr);
    // A client of 480 pixels.
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    // SetWindowPos takes the outer size, so the height of borders and title, which is outer minus
    // client, is added to the 480 wanted inside.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left,
                 (outer.bottom - outer.top) - client.bottom + 480, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(window, &client);
    ASSERT_EQ(client.bottom, 480);
    const EdReportScroll* scroll = EdReportScrollGet();
    const int32_t height = scroll->extent[1];
    // Tall enough that a page of 480 and a step of 48 both fit without being cut short at the end.
    ASSERT_GT(height, 480 + 48);
    UpdateWindow(window);
    // Reads the scrolled origin from a freshly fetched context, which works because the window has
    // its own and keeps the origin there.
    auto origin = [&] {
        HDC dc = GetDC(window);
        POINT o{};
        GetWindowOrgEx(dc, &o);
        ReleaseDC(window, dc);
        return o;
    };
    auto picture = [&] {
        // Paints what is still pending first, or the pixels could be those from before the last
        // scroll.
        UpdateWindow(window);
        return WindowPixels(window, client.right, client.bottom, origin());
    };
    auto key = [&](WPARAM k) { SendMessageA(window, WM_KEYDOWN, k, 0); };

    // Text from the left margin, and rule lines across.
    std::vector<uint32_t> top = picture();
    const uint32_t background = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    const int w = client.right;
    HDC screen = GetDC(nullptr);
    const int left = GetDeviceCaps(screen, LOGPIXELSX);   // the one-inch margin
    ReleaseDC(nullptr, screen);
    int inked = 0, rules = 0;
    for (int y = 0; y < 480; ++y) {
        int row = 0;
        for (int x = 0; x < w; ++x)
            row += (top[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != (background & 0xFFFFFF);
        // A row counts as a rule when ink covers nearly all the width right of the left margin,
        // with 20 pixels to spare; lines of text leave too many gaps for that.
        rules += row > w - left - 20;
        for (int x = 0; x < left; ++x)
            inked += (top[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != background;
    }
    EXPECT_EQ(inked, 0) << "nothing left of the margin";
    EXPECT_GT(rules, 0);
    EXPECT_LT(std::count(top.begin(), top.end(), background), static_cast<long>(top.size()));

    key(VK_NEXT);
    // One page is the client's height of 480, and the window's origin moves with the scroll bar.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 480);
    EXPECT_EQ(origin().y, 480);
    key(VK_HOME);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    EXPECT_EQ(picture(), top);
    key(VK_DOWN);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 48);
    std::vector<uint32_t> down = picture();
    // After a step of 48 the upper 480 - 48 = 432 rows must equal rows 48 to 479 of the first
    // picture; the strip below them is newly painted and not compared.
    EXPECT_TRUE(std::equal(down.begin(), down.begin() + static_cast<long>(w) * (480 - 48),
                           top.begin() + static_cast<long>(w) * 48));
    key(VK_END);
    // The last position is the full height of the report, not the height less one page, so the end
    // can be scrolled up to the top edge.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), height);
    EXPECT_EQ(origin().y, height);
    key(VK_RIGHT);
    // A step to the right is the client's width, but no further than the report is wide.
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), std::min(scroll->extent[0], static_cast<int32_t>(client.right)));
    key(VK_LEFT);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 0);

    // A larger stored font: the next paint lays the report out again from the top left.
    FontSet("Arial", 24);
    EXPECT_EQ(SEdReportUIFontSet(), RC_OK);
    UpdateWindow(window);
    // The scroll pointer fetched at the start shows the current state, so the new extent is seen
    // without asking again.
    EXPECT_GT(scroll->extent[1], height);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 0);
    EXPECT_EQ(origin().y, 0);
}

TEST_F(Report, TheWindowKeepsItsCopiesThroughARenameAndTheProjectsClose)
{
    ASSERT_EQ(Command(views[0]), RC_OK);
    HWND window = ReportWindow();
    ASSERT_NE(window, nullptr);
    UStr renamed = Str("Armchair");
    ASSERT_EQ(ESummaryNameUpdate(ref.file, parts[0], renamed), RC_OK);
    UStrDel(renamed);
    // The window's user data points to a block that begins with the report pointer, hence the
    // double indirection.
    EdReport* report = *reinterpret_cast<EdReport**>(GetWindowLongPtrA(window, GWLP_USERDATA));
    Watch(report);
    InvalidateRect(window, nullptr, TRUE);
    // Paints at once instead of when messages are next handled, so the texts are in the log when
    // it is read.
    UpdateWindow(window);
    std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Chair"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Armchair"), texts.end());
    CloseAll();
    Watch(report);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    // The project is closed by now, so the paint can use only what the report copied. The fixed
    // date keeps the header equal as well.
    EXPECT_EQ(Texts(), texts);
    DestroyWindow(window);
    EXPECT_EQ(SEdReportWindowIsActive(), 0);
}

// The page count the PostScript file gives, -1 none.
int PagesOf(const std::string& ps)
{
    std::smatch m;
    // The pattern wants digits, so a header that puts the count off with "(atend)" is passed over
    // and the number in the trailer is found. A file without any count gives -1.
    return std::regex_search(ps, m, std::regex("%%Pages: (\\d+)")) ? std::stoi(m[1]) : -1;
}

TEST_F(Report, PrintingTheReportWritesItsTitleAndAPagePerFooter)
{
    ScratchFolder out;
    const std::string ps = out / "report.ps";
    TestPrinter printer(ps);
    ASSERT_TRUE(printer.Ready()) << GetLastError();

    // No report window: nothing is printed.
    HDC dc = printer.DC();
    EXPECT_EQ(SEdReportPrint(dc), RC_OK);
    DeleteDC(dc);
    // The call succeeded without starting a document, so the printer made no file.
    EXPECT_EQ(GetFileAttributesA(ps.c_str()), INVALID_FILE_ATTRIBUTES);

    // Large type spreads the report over at least three pages, which the footer check below needs.
    FontSet("Arial", 24);
    ASSERT_EQ(Command(views[0]), RC_OK);
    HWND window = ReportWindow();
    ASSERT_NE(window, nullptr);
    // With 1 the log looks fonts up in the printing set, not in the one the window paints with.
    Watch(*reinterpret_cast<EdReport**>(GetWindowLongPtrA(window, GWLP_USERDATA)), 1);
    dc = printer.DC();
    EXPECT_EQ(SEdReportPrint(dc), RC_OK);
    DeleteDC(dc);
    std::vector<std::string> footers;
    for (const std::string& t : Texts())
        if (t.rfind("Page ", 0) == 0)
            footers.push_back(t);
    ASSERT_GE(footers.size(), 3u);
    for (size_t i = 0; i < footers.size(); ++i)
        EXPECT_EQ(footers[i], "Page " + std::to_string(i + 1));
    const std::string text = FileBytes(ps);
    EXPECT_NE(text.find("%%Title: Domvira3D - Report"), std::string::npos);
    // The printer's own count of pages must agree with the footers, so no page went out blank or
    // without its footer.
    EXPECT_EQ(PagesOf(text), static_cast<int>(footers.size()));
    // Focus is on the report window once printing is over.
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(gLog.calls.front(), "StartDoc");
    EXPECT_EQ(gLog.calls.back(), "EndDoc");

    // A refused document prints nothing; a refused second page ends the document.
    Watch(gLog.report, 1);
    gLog.refuseStartDoc = 1;
    dc = printer.DC();
    EXPECT_EQ(SEdReportPrint(dc), RC_FAIL);
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"StartDoc"});
    EXPECT_TRUE(gLog.texts.empty());
    Watch(gLog.report, 1);
    gLog.refuseStartPage = 2;
    // The file of the print that worked is removed first, so that the broken-off one does not meet
    // it.
    DeleteFileA(ps.c_str());
    EXPECT_EQ(SEdReportPrint(dc), RC_FAIL);
    // Page 1 is started and ended, page 2 is refused. A page that did not start gets no EndPage,
    // but the document, once begun, is still closed with EndDoc.
    ASSERT_EQ(gLog.calls, (std::vector<std::string>{"StartDoc", "StartPage", "EndPage", "StartPage", "EndDoc"}));
    EXPECT_EQ(Texts().back(), "Page 1");
    DeleteDC(dc);
    // The printing fonts are gone after a failed print too.
    EXPECT_EQ(EdReportFontSet(1)->slot[1], nullptr);
    EXPECT_EQ(SEdReportPrint(nullptr), RC_FAIL);
}

} // namespace
