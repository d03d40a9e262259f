// The parts report's content: the scene's 3D parts by catalog, merged into rows with a
// quantity, and the lines that lay them out in pages. One line writer serves the measuring
// pass, the screen and the printer.
#include <stdarg.h>
#include <stdio.h>
#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include "report.h"
#include "textcopy.h"

namespace {

// The document name handed to startDoc when the report is printed.
const char kJobName[] = "Domvira3D - Report";
// Screen values for the bottom margin and the line count. The screen has no real page end, so a
// limit this high keeps ordinary reports from reaching a page break.
constexpr int32_t kScreenBottom = 32767;
constexpr int32_t kScreenLines = 32767;

BOOL SystemTextOut(HDC dc, int x, int y, const char* text, int length)
{
    return TextOutA(dc, x, y, text, length);
}

const EdReportDevice kSystemDevice = {SystemTextOut, StartDocA, StartPage, EndPage, EndDoc, GetTextMetricsA};
// The calls in use. The passes send text, font measuring and page and document control through
// this table, while rules and font selection go straight to the system.
EdReportDevice gDevice = kSystemDevice;

EdReportFonts gFonts[2];            // the screen's, the printer's

// x of a description column, shared by every report of the process.
int32_t gDescriptionX = 0;

// Returns a new string that the caller must free. Null comes back for a null source or a failed
// copy, so callers test the source as well to tell the two apart.
UStr Copy(UStr s)
{
    return s ? UStrBuild(nullptr, s) : nullptr;
}

// Each of the names copied into its place (an old copy freed), a missing one left missing.
ResultCode CopiesMake(std::initializer_list<UStr> names, std::initializer_list<UStr*> into)
{
    // The lists are walked in step, so there must be at least as many places as names. After a
    // failure the earlier places hold new copies, the failing one is null and the later ones are
    // untouched, so the owner can still be deleted normally.
    auto place = into.begin();
    for (UStr name : names) {
        UStr* to = *place++;
        UStrDel(*to);
        *to = Copy(name);
        // A null result counts as a failure only when there was something to copy.
        if (name && !*to)
            return RC_NOMEM;
    }
    return RC_OK;
}

// The 8-bit text of a typed string, for formatting and drawing.
std::string Narrow(UStr s)
{
    if (!s || !*s)
        return std::string();
    // The first byte of a typed string tells its kind: '2' means two-byte characters follow, and
    // anything else is taken as 8-bit text after that byte. For example "1Page 3" gives "Page 3".
    if (*s != '2')
        return std::string(s + 1);
    std::wstring wide;
    // The characters are put together from low and high byte because the text starts one byte into
    // the string and may not be aligned for wchar_t. Two zero bytes in one pair end it.
    for (const char* p = s + 1; p[0] || p[1]; p += 2)
        wide.push_back(static_cast<wchar_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8));
    // The first call only asks for the converted length. Empty text or a failed conversion gives 0
    // or less, and the result is then an empty string.
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// A typed report text built with its real size.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring vsnprintf uses up its argument list, so the second call needs a copy of its
    // own, made before the first runs.
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
    // The size passed includes one more byte for the terminator, which lands on the string's own
    // closing null. A formatting error leaves the text empty.
    if (n > 0)
        vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

ResultCode Line(HDC dc, int32_t code, EdReport* report, const std::string& text, int32_t sameLine,
                int32_t printing, int32_t draw)
{
    // EdReportLine only reads the text, so casting the const away is harmless here.
    return EdReportLine(dc, code, report, const_cast<char*>(text.c_str()), sameLine, printing, draw);
}

ResultCode Blank(HDC dc, EdReport* report, int32_t printing, int32_t draw)
{
    // The text is just the kind byte with nothing after it. A blank line prints nothing but still
    // advances page.y and can trigger a page break like other lines.
    return Line(dc, EDRL_BLANK, report, "1", 0, printing, draw);
}

void Select(HDC dc, int32_t printing, int slot)
{
    // With no font in the slot the device context keeps what it has, so the lines are measured and
    // drawn with that font.
    if (HFONT f = EdReportFontSet(printing)->slot[slot])
        SelectObject(dc, f);
}

// A styled line, the base font selected again after it.
ResultCode Styled(HDC dc, int slot, int32_t code, EdReport* report, UStr text, int32_t printing, int32_t draw)
{
    // The font must be selected before the line is written, since EdReportLine takes its line
    // height and character width from the selected font. Slot 1 comes back even when the line
    // fails.
    Select(dc, printing, slot);
    ResultCode rc = EdReportLine(dc, code, report, text, 0, printing, draw);
    Select(dc, printing, 1);
    return rc;
}

ResultCode Styled(HDC dc, int slot, int32_t code, EdReport* report, std::string text, int32_t printing,
                  int32_t draw)
{
    // The string is taken by value so that data() gives the writable pointer that the typed string
    // parameter needs.
    return Styled(dc, slot, code, report, text.data(), printing, draw);
}

// The header and a repeated heading must fit on their page.
struct NoBreak {
    // The count is dropped by the destructor, so each early return inside the guarded scope
    // restores it.
    explicit NoBreak(EdReport* r) : report(r) { ++report->noBreak; }
    ~NoBreak() { --report->noBreak; }
    EdReport* report;
};

int32_t Scaled(int32_t inches, int32_t dpi)
{
    // Multiplied in 64 bits, then held between 0 and a quarter of the int32 range so that later
    // sums with it have room. A value of 1 at 600 dpi gives 600, and a negative one gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(inches) * dpi, 0, INT32_MAX / 4));
}

ResultCode Metrics(HDC dc, TEXTMETRICA* tm)
{
    // A line height of zero or less is refused because the page arithmetic divides by it.
    if (!gDevice.textMetrics(dc, tm) || tm->tmHeight + tm->tmExternalLeading <= 0)
        return RC_FAIL;
    return RC_OK;
}

UStr CatalogName(const EdReport* report, int32_t slot)
{
    // Null means either that the slot is not in the table or that its entry has no name. The
    // string still belongs to the table.
    for (const EdReportCatalog& c : report->catalogs)
        if (c.slot == slot)
            return c.name;
    return nullptr;
}

void CatalogsFree(EdReport* report)
{
    for (EdReportCatalog& c : report->catalogs)
        UStrDel(c.name);
    report->catalogs.clear();
    report->hasCatalogs = 0;
    // This pointer borrows a name from the table, so it must go when the names are freed.
    report->currentCatalog = nullptr;
}

ResultCode CatalogsMake(RFile* file, Engine* engine, EdReport* report)
{
    LHTable* table = file->fileTable;
    for (int32_t s = table ? LHTableHead(table) : -1; s >= 0; s = LHTableItemNext(table, s)) {
        auto* item = static_cast<RFileTabItem*>(LHTableItemGet(table, s));
        EdReportCatalog entry;
        entry.slot = s;
        // A file that is not open still gets an entry, without a name, so that the scene's parts
        // can be matched to its slot.
        if (item && item->openFileIndex >= 0) {
            auto* open = static_cast<RFile*>(LHTableItemGet(engine->openFiles, item->openFileIndex));
            if (!open)
                return RC_FAIL;
            UStr name = EdFileSummaryNameGet(open);
            if (name && !(entry.name = Copy(name)))
                return RC_NOMEM;
        }
        report->catalogs.push_back(std::move(entry));
    }
    return RC_OK;
}

ResultCode RowsMake(RFile* file, RPartInst* scene, EdReport* report)
{
    for (int32_t s = LHTableHead(scene->contents); s >= 0; s = LHTableItemNext(scene->contents, s)) {
        RPartInst* part = EPartInstAt(scene->contents, s);
        if (!part || part->kind != PART_3D || !EInstIsLive(part))
            continue;
        // Parts are first sorted into their catalogs. One whose file index matches no entry is
        // left out of the report.
        for (EdReportCatalog& c : report->catalogs)
            if (c.slot == part->fileTabIndex) {
                c.parts.push_back(s);
                ++c.count;
            }
    }
    // Rows are made catalog by catalog in file-table order. New rows are only ever appended, so
    // the rows of one catalog stay together, which RowsWrite relies on to place headings and
    // totals.
    for (const EdReportCatalog& c : report->catalogs)
        for (int32_t s : c.parts) {
            EdReportRow* row = EdReportRowNew();
            if (!row)
                return RC_NOMEM;
            ResultCode rc = EdReportRowFill(file, EPartInstAt(scene->contents, s), row);
            // On success the table owns the row or has already freed it as a duplicate, so it must
            // not be touched afterwards. On failure it is still ours and is deleted below.
            if (rc == RC_OK && EdReportRowAdd(&report->rows, row) < 0)
                rc = RC_NOMEM;
            if (rc != RC_OK) {
                EdReportRowDel(row);
                return rc;
            }
        }
    return RC_OK;
}

bool SameName(UStr a, UStr b)
{
    return !a || !b || UStrCmp(a, b) == 0;
}

// The rows in order, a heading before each catalog's first and a total after its last.
ResultCode RowsWrite(EdReport* report, HDC dc, int32_t printing, int32_t draw)
{
    ResultCode rc = EdReportHeaderWrite(report, dc, printing, draw);
    int32_t total = 0;
    for (size_t i = 0; rc == RC_OK && i < report->rows.size(); ++i) {
        const EdReportRow* row = report->rows[i].row;
        if (!row)
            return RC_FAIL;
        // A change of catalog closes the previous group. Quantities 2 and 3 in catalog 4, then 1
        // in catalog 7, give heading, two rows, total 5, heading, one row, total 1.
        if (i == 0 || row->catalog != report->rows[i - 1].row->catalog) {
            if (total > 0 && (rc = EdReportTotalWrite(report, total, dc, printing, draw)) != RC_OK)
                return rc;
            total = 0;
            UStr name = CatalogName(report, row->catalog);
            // Set before the heading is written, so that a page break from here on can repeat it.
            // The measuring pass leaves it alone.
            if (draw)
                report->currentCatalog = name;
            if ((rc = EdReportCatalogHeadWrite(report, name, dc, printing, draw)) != RC_OK)
                return rc;
        }
        rc = EdReportRowWrite(report, static_cast<int32_t>(i), &total, dc, printing, draw);
    }
    // The last group has no following row to close it. A report without rows ends after its header
    // with no total.
    if (rc == RC_OK && total > 0)
        rc = EdReportTotalWrite(report, total, dc, printing, draw);
    return rc;
}

// The page is full: its footer, a new page, and the header and current heading on it.
ResultCode PageBreak(EdReport* report, HDC dc, int32_t printing, int32_t draw)
{
    // EdReportLine and this function call each other, but only one level deep: the footer line
    // never breaks, and the header and repeated heading fail instead of breaking again.
    ResultCode rc = EdReportFooterWrite(report, dc, printing, draw);
    if (rc != RC_OK)
        return rc;
    if (printing) {
        // Cleared before endPage so that, if ending this page or starting the next fails,
        // EdReportDraw does not end a page a second time.
        report->pageOpen = 0;
        if (gDevice.endPage(dc) <= 0 || gDevice.startPage(dc) <= 0)
            return RC_FAIL;
        report->pageOpen = 1;
    }
    report->page.y = report->page.top;
    if ((rc = EdReportHeaderWrite(report, dc, printing, draw)) != RC_OK || !report->currentCatalog)
        return rc;
    NoBreak fit(report);
    return EdReportCatalogHeadWrite(report, report->currentCatalog, dc, printing, draw);
}

} // namespace

void EdReportDeviceSet(const EdReportDevice* device)
{
    // The table is copied, so the caller's may go away afterwards. The calls are made without a
    // null check, so each pointer in it must be set. To replace just one, start from a copy of
    // EdReportDeviceGet.
    gDevice = device ? *device : kSystemDevice;
}

const EdReportDevice* EdReportDeviceGet(void)
{
    return &gDevice;
}

EdReportFonts* EdReportFontSet(int32_t printing)
{
    return &gFonts[printing ? 1 : 0];
}

// ---- The report and its rows ------------------------------------------------------------------

EdReport* EdReportNew(void)
{
    return new (std::nothrow) EdReport();
}

ResultCode EdReportDel(EdReport* report)
{
    if (!report)
        return RC_FAIL;
    // The report owns its rows, the catalog names and its three own names; all are released before
    // the report itself.
    for (EdReportEntry& e : report->rows)
        EdReportRowDel(e.row);
    CatalogsFree(report);
    UStrDel(report->projectName);
    UStrDel(report->sceneName);
    UStrDel(report->sceneInfo);
    delete report;
    return RC_OK;
}

ResultCode EdReportCollect(RFile* file, RPartInst* scene, EdReport* report)
{
    ResultCode rc = EdReportNamesGet(file, scene, report);
    return rc != RC_OK ? rc : EdReportRowsCollect(file, scene, report);
}

ResultCode EdReportNamesGet(RFile* file, RPartInst* scene, EdReport* report)
{
    if (!file || !scene || !report)
        return RC_FAIL;
    return CopiesMake({EdFileSummaryNameGet(file), ESummaryNameGet(file, scene), ESummaryInfoGet(file, scene)},
                      {&report->projectName, &report->sceneName, &report->sceneInfo});
}

ResultCode EdReportRowsCollect(RFile* file, RPartInst* scene, EdReport* report)
{
    Engine* engine = EngineGet();
    if (!file || !scene || !report || !engine || !scene->contents)
        return RC_FAIL;
    // Starting from an empty table also drops the borrowed current heading, which would otherwise
    // point at a freed name.
    CatalogsFree(report);
    ResultCode rc;
    // The vectors grow by throwing allocation, and this turns such a failure into a result code
    // for the callers.
    try {
        rc = CatalogsMake(file, engine, report);
        if (rc == RC_OK)
            rc = RowsMake(file, scene, report);
    } catch (const std::bad_alloc&) {
        rc = RC_NOMEM;
    }
    // After a failure no half-built catalog table remains, and hasCatalogs stays 0.
    if (rc != RC_OK)
        CatalogsFree(report);
    else
        report->hasCatalogs = 1;
    return rc;
}

EdReportRow* EdReportRowNew(void)
{
    return new (std::nothrow) EdReportRow();
}

ResultCode EdReportRowDel(EdReportRow* row)
{
    if (!row)
        return RC_FAIL;
    UStrDel(row->partName);
    UStrDel(row->materialName);
    UStrDel(row->textureName);
    delete row;
    return RC_OK;
}

ResultCode EdReportRowFill(RFile* file, RPartInst* part, EdReportRow* row)
{
    const auto* record = static_cast<const EPropPart*>(EInstProps(part));
    if (!file || !part || !row || !record)
        return RC_FAIL;
    RPartInst* material = nullptr;
    RPartInst* texture = nullptr;
    int32_t fromDef = 0;
    // The texture is looked up from the material rather than from the part, so a part without a
    // material has no texture either.
    ResultCode rc = RPartLTInstFindLastLTInst(part, PART_MATERIAL, &material, &fromDef);
    if (rc == RC_OK && material)
        rc = RPartLTInstFindLastLTInst(material, PART_PICTURE, &texture, &fromDef);
    if (rc != RC_OK)
        return rc;
    // Absent materials and textures stay null in the row, and EdReportRowWrite then skips their
    // lines.
    if ((rc = CopiesMake({ESummaryNameGet(file, part), material ? ESummaryNameGet(file, material) : nullptr,
                          texture ? ESummaryNameGet(file, texture) : nullptr},
                         {&row->partName, &row->materialName, &row->textureName})) != RC_OK)
        return rc;
    row->unit = record->unit;
    std::copy(record->size, record->size + 3, row->size);
    row->catalog = part->fileTabIndex;
    return RC_OK;
}

int32_t EdReportRowCompare(const EdReportRow* fresh, const EdReportRow* kept)
{
    // The result says only equal or not, and gives no order to sort by. A missing row equals
    // nothing.
    if (!fresh || !kept)
        return 1;
    // Sizes are compared exactly, not as printed: 2.0 and 2.001 both show as 2.00 but make two
    // rows.
    bool equal = SameName(fresh->partName, kept->partName) && SameName(fresh->materialName, kept->materialName) &&
                 SameName(fresh->textureName, kept->textureName) && fresh->unit == kept->unit &&
                 std::equal(fresh->size, fresh->size + 3, kept->size);
    return equal ? 0 : 1;
}

int32_t EdReportRowAdd(std::vector<EdReportEntry>* rows, EdReportRow* row)
{
    if (!rows || !row)
        return -1;
    for (size_t i = 0; i < rows->size(); ++i)
        if (EdReportRowCompare(row, (*rows)[i].row) == 0) {
            // The kept row stands for both, so the new one is freed and only the count grows.
            ++(*rows)[i].quantity;
            EdReportRowDel(row);
            return static_cast<int32_t>(i);
        }
    // If the vector cannot grow it is left as it was, and the row stays with the caller.
    try {
        rows->push_back(EdReportEntry{1, row});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int32_t>(rows->size() - 1);
}

// ---- Pages and lines ----------------------------------------------------------------------------

ResultCode EdReportPageSetup(HDC dc, EdReportPage* page, int32_t printing)
{
    // The base font must already be selected in the device context, because the line height and
    // lines per page are measured from it.
    if (!dc || !page)
        return RC_FAIL;
    page->number = 0;
    page->width = GetDeviceCaps(dc, HORZRES);
    page->height = GetDeviceCaps(dc, VERTRES);
    PageSetupInfo margins{};
    if (int32_t rc = PageSetupInfoRead(&margins))
        return rc;
    const int32_t dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // These are margin widths, not coordinates: the right edge of the text area is width minus
    // right.
    page->left = Scaled(margins.left, dpiX);
    page->right = Scaled(margins.right, dpiX);
    page->top = Scaled(margins.top, dpiY);
    page->bottom = printing ? Scaled(margins.bottom, dpiY) : kScreenBottom;
    TEXTMETRICA tm{};
    if (Metrics(dc, &tm) != RC_OK)
        return RC_FAIL;
    page->lineHeight = tm.tmHeight + tm.tmExternalLeading;
    page->charWidth = tm.tmAveCharWidth;
    page->y = page->top;
    // Counted in lines of the base font. A height of 6600 with margins of 600 at top and bottom
    // and a line height of 100 gives 54 lines.
    page->linesPerPage = printing ? (page->height - page->top - page->bottom) / page->lineHeight : kScreenLines;
    return RC_OK;
}

ResultCode EdReportLine(HDC dc, int32_t code, EdReport* report, UStr text, int32_t sameLine, int32_t printing,
                        int32_t draw)
{
    if (!report || !text || code < EDRL_BLANK || code > EDRL_SIZE)
        return RC_FAIL;
    EdReportPage& p = report->page;
    TEXTMETRICA tm{};
    if (Metrics(dc, &tm) != RC_OK)
        return RC_FAIL;
    // Measured anew for each line because the fonts differ in height, so page.y advances by the
    // height of the font now selected.
    p.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    p.charWidth = tm.tmAveCharWidth;
    // Steps back onto the line just written. This lands exactly there only if both halves use
    // fonts of equal line height.
    if (sameLine)
        p.y -= p.lineHeight;
    const std::string shown = Narrow(text);
    const int32_t length = static_cast<int32_t>(std::min<size_t>(shown.size(), INT32_MAX / 4));
    // An estimate from the average character width, so centred and right-aligned text is placed
    // approximately. It is computed in 64 bits because a long text could overflow 32.
    const int64_t textWidth = static_cast<int64_t>(p.charWidth) * length;
    int64_t x = p.left;
    switch (code) {
    case EDRL_CENTRED:
        x = (p.width - textWidth) / 2;
        break;
    case EDRL_FOOTER:
        x = p.width - p.right - textWidth;
        break;
    case EDRL_DESCRIPTION:
        x = p.left + 15 * p.charWidth;
        // The heading's "Description" column sets the position that part names use later, so a
        // heading has to be written before any row.
        gDescriptionX = static_cast<int32_t>(x);
        break;
    case EDRL_PART:
        x = gDescriptionX;
        break;
    case EDRL_MATERIAL:
    case EDRL_TEXTURE:
    case EDRL_SIZE:
        x = p.left + 20 * p.charWidth;
        break;
    default:
        break;
    }
    // Keeps the position within int range before the narrowing cast. Centred text wider than the
    // page gets a negative x and starts left of the edge.
    x = std::clamp<int64_t>(x, INT32_MIN / 4, INT32_MAX / 4);
    if (draw && code != EDRL_BLANK && !gDevice.textOut(dc, static_cast<int>(x), p.y, shown.c_str(), length))
        return RC_FAIL;
    // The zero-based index of the line just written. With 60 lines per page, indices 0 to 57
    // continue, and index 58 ends the page, leaving index 59 for the footer.
    const int32_t n = (p.y - p.top) / p.lineHeight;
    p.y += p.lineHeight;
    // Past the last line but the footer's: the page ends, unless a quantity's part name is
    // still to come on this line, or this is the footer itself.
    if (n < p.linesPerPage - 2 || report->inFooter || code == EDRL_QUANTITY)
        return RC_OK;
    if (report->noBreak)
        return RC_FAIL;     // the page is too short for its header
    return PageBreak(report, dc, printing, draw);
}

ResultCode EdReportHeaderWrite(EdReport* report, HDC dc, int32_t printing, int32_t draw)
{
    if (!report)
        return RC_FAIL;
    // Covers the whole header, both on the first page and when a page break repeats it.
    NoBreak fit(report);
    ResultCode rc = RC_OK;
    if (report->projectName && ((rc = Styled(dc, 2, EDRL_CENTRED, report, report->projectName, printing,
                                             draw)) != RC_OK ||
                                (rc = Blank(dc, report, printing, draw)) != RC_OK))
        return rc;
    if (report->sceneName &&
        ((rc = Styled(dc, 3, EDRL_LEFT, report, report->sceneName, printing, draw)) != RC_OK ||
         (rc = Blank(dc, report, printing, draw)) != RC_OK))
        return rc;
    if (report->sceneInfo &&
        (rc = Styled(dc, 4, EDRL_LEFT, report, report->sceneInfo, printing, draw)) != RC_OK)
        return rc;
    // Two blank lines come before the date even when all the names are missing.
    if ((rc = Blank(dc, report, printing, draw)) != RC_OK || (rc = Blank(dc, report, printing, draw)) != RC_OK)
        return rc;
    char date[256] = "";
    // The time is read again for each header, so pages of one long report can carry different
    // times.
    if (GetDateTimeString(date, sizeof date) != 0)
        return RC_FAIL;
    return Styled(dc, 5, EDRL_LEFT, report, Format("%c%s", '1', date), printing, draw);
}

ResultCode EdReportCatalogHeadWrite(EdReport* report, UStr name, HDC dc, int32_t printing, int32_t draw)
{
    // A catalog without a name has no heading and fails the pass.
    if (!report || !name)
        return RC_FAIL;
    ResultCode rc;
    if ((rc = Blank(dc, report, printing, draw)) != RC_OK ||
        (rc = Styled(dc, 7, EDRL_LEFT, report, Format("%cCatalog: %s", '1', Narrow(name).c_str()), printing, draw)) !=
            RC_OK)
        return rc;
    // The bold font stays selected for both column titles, so "Description" steps back by exactly
    // the height that "Quantity" advanced.
    Select(dc, printing, 6);
    if ((rc = Blank(dc, report, printing, draw)) == RC_OK && (rc = EdReportRuleDraw(report, dc, printing, draw)) == RC_OK &&
        (rc = Line(dc, EDRL_QUANTITY, report, Format("%c%s", '1', "Quantity"), 0, printing, draw)) == RC_OK)
        rc = Line(dc, EDRL_DESCRIPTION, report, Format("%c%s", '1', "Description"), 1, printing, draw);
    Select(dc, printing, 1);
    return rc != RC_OK ? rc : EdReportRuleDraw(report, dc, printing, draw);
}

ResultCode EdReportRowWrite(EdReport* report, int32_t index, int32_t* total, HDC dc, int32_t printing, int32_t draw)
{
    if (!report || !total || index < 0 || static_cast<size_t>(index) >= report->rows.size() ||
        !report->rows[static_cast<size_t>(index)].row)
        return RC_FAIL;
    const EdReportEntry& entry = report->rows[static_cast<size_t>(index)];
    const EdReportRow* row = entry.row;
    Select(dc, printing, 8);
    // Written as a quantity line so that no page break can separate the number from the part name
    // that follows on the same line.
    ResultCode rc = Line(dc, EDRL_QUANTITY, report, Format("%c%ld", '1', static_cast<long>(entry.quantity)), 0,
                         printing, draw);
    if (rc != RC_OK)
        return rc;
    *total += entry.quantity;
    // The name shares the quantity's line. From here on a full page may break, so a row's
    // material, texture and size can continue on the next page.
    if ((rc = EdReportLine(dc, EDRL_PART, report, row->partName, 1, printing, draw)) != RC_OK)
        return rc;
    if (row->materialName && (rc = EdReportLine(dc, EDRL_MATERIAL, report, row->materialName, 0, printing, draw)) != RC_OK)
        return rc;
    if (row->textureName && (rc = EdReportLine(dc, EDRL_TEXTURE, report, row->textureName, 0, printing, draw)) != RC_OK)
        return rc;
    UStr unit = EUnitNameGet(row->unit);
    // A size of 2, 1.5 and 0.75 without a unit name reads "2.00 x 1.50 x 0.75".
    std::string size = unit ? Format("%c%.2f x %.2f x %.2f %s", '1', row->size[0], row->size[1], row->size[2],
                                     Narrow(unit).c_str())
                            : Format("%c%.2f x %.2f x %.2f", '1', row->size[0], row->size[1], row->size[2]);
    // The unit name is ours to free, and its text has already been copied into the size line.
    UStrDel(unit);
    rc = Line(dc, EDRL_SIZE, report, size, 0, printing, draw);
    Select(dc, printing, 1);
    return rc;
}

ResultCode EdReportTotalWrite(EdReport* report, int32_t total, HDC dc, int32_t printing, int32_t draw)
{
    ResultCode rc = EdReportRuleDraw(report, dc, printing, draw);
    if (rc != RC_OK)
        return rc;
    return Styled(dc, 9, EDRL_TOTAL, report, Format("%c%s  %ld", '1', "Total:", static_cast<long>(total)), printing,
                  draw);
}

ResultCode EdReportFooterWrite(EdReport* report, HDC dc, int32_t printing, int32_t draw)
{
    if (!report)
        return RC_FAIL;
    // Raised before the line is written, so the first page is numbered 1 and the value afterwards
    // is the number of pages finished.
    ++report->page.number;
    // The footer sits beyond the line that ends a page. Without this its own line would start
    // another page break and recurse.
    ++report->inFooter;
    ResultCode rc =
        Styled(dc, 9, EDRL_FOOTER, report, Format("%cPage %ld", '1', static_cast<long>(report->page.number)), printing,
               draw);
    --report->inFooter;
    return rc;
}

ResultCode EdReportRuleDraw(EdReport* report, HDC dc, int32_t printing, int32_t draw)
{
    (void)printing;
    if (!report)
        return RC_FAIL;
    TEXTMETRICA tm{};
    if (Metrics(dc, &tm) != RC_OK)
        return RC_FAIL;
    EdReportPage& p = report->page;
    // The rule runs from the left margin to the right one at the current y, before y is advanced.
    if (draw && (!MoveToEx(dc, p.left, p.y, nullptr) || !LineTo(dc, p.width - p.right, p.y)))
        return RC_FAIL;
    // Measured and drawn alike, so that the measured height is the drawn one.
    p.y += tm.tmExternalLeading;
    return RC_OK;
}

// ---- The passes -----------------------------------------------------------------------------------

ResultCode EdReportLayout(HDC dc, EdReport* report)
{
    if (!dc || !report)
        return RC_FAIL;
    report->page.y = 0;
    report->noBreak = report->inFooter = 0;
    // The same writer as the drawing pass with drawing off: the lines only move page.y. The
    // closing footer that EdReportDraw adds is not written here.
    return RowsWrite(report, dc, 0, 0);
}

ResultCode EdReportDraw(EdReport* report, HDC dc, int32_t printing)
{
    if (!report || !dc)
        return RC_FAIL;
    EdReportFonts* fonts = EdReportFontSet(printing);
    // The printer's fonts come first because the page setup measures its lines with them.
    if (printing) {
        if (ResultCode rc = EdReportFontsCreate(fonts, dc))
            return rc;
    }
    report->noBreak = report->inFooter = report->pageOpen = 0;
    report->currentCatalog = nullptr;
    ResultCode rc = EdReportPageSetup(dc, &report->page, printing);
    bool started = false;
    if (rc == RC_OK && printing) {
        DOCINFOA doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = kJobName;
        // Remembered apart from rc, so that a document whose first page fails to start is still
        // ended below.
        started = gDevice.startDoc(dc, &doc) > 0;
        if (!started || gDevice.startPage(dc) <= 0)
            rc = RC_FAIL;
        else
            report->pageOpen = 1;
    }
    if (rc == RC_OK)
        rc = RowsWrite(report, dc, printing, 1);
    if (rc == RC_OK) {
        EdReportPage& p = report->page;
        const int32_t last = p.linesPerPage - 1;
        // Moves a short last page's footer down to the last line. With 60 lines of height 50 and a
        // top margin of 100 it goes to y 3050. A page already filled that far gets its footer
        // right after the text.
        if ((p.y - p.top) / p.lineHeight < p.linesPerPage - 2)
            p.y = static_cast<int32_t>(std::min<int64_t>(p.top + static_cast<int64_t>(last) * p.lineHeight, INT32_MAX / 2));
        rc = EdReportFooterWrite(report, dc, printing, 1);
    }
    // A started page and document are ended whatever happened.
    if (report->pageOpen && gDevice.endPage(dc) <= 0 && rc == RC_OK)
        rc = RC_FAIL;
    report->pageOpen = 0;
    // endDoc runs whenever the document was started. Testing rc last keeps the first error from
    // being replaced by a later one.
    if (started && gDevice.endDoc(dc) <= 0 && rc == RC_OK)
        rc = RC_FAIL;
    report->currentCatalog = nullptr;
    // The printer's fonts live for one pass only, while the screen's set stays with the window.
    if (printing)
        EdReportFontsDel(fonts);
    return rc;
}

// ---- Fonts -----------------------------------------------------------------------------------------

ResultCode EdReportFontsCreate(EdReportFonts* set, HDC dc)
{
    if (!set || !dc)
        return RC_FAIL;
    // Frees what an earlier call left in the set and gives that device context its font back, so
    // the set can be made again.
    EdReportFontsDel(set);
    FontInfo info{};
    if (int32_t rc = FontInfoRead(&info))
        return rc;
    const int32_t dpi = GetDeviceCaps(dc, LOGPIXELSY);
    auto make = [&](int32_t points, LONG weight, BYTE italic) {
        LOGFONTA lf{};
        // Converts points to device pixels; the minus sign asks for a character height rather than
        // a cell height. 10 points at 600 dpi give -83.
        lf.lfHeight = -MulDiv(points, dpi, 72);
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        lf.lfCharSet = DEFAULT_CHARSET;
        TextCopyPart(lf.lfFaceName, sizeof lf.lfFaceName, info.faceName, sizeof info.faceName);
        return CreateFontIndirectA(&lf);
    };
    HFONT base = make(info.pointSize, FW_NORMAL, 0);
    HFONT title = make(info.pointSize + 4, FW_BOLD, 0);
    HFONT scene = make(info.pointSize + 2, FW_BOLD, 0);
    HFONT bold = make(info.pointSize, FW_BOLD, 0);
    HFONT italic = make(info.pointSize, FW_NORMAL, 1);
    // It is all or nothing: if one font is missing the others are deleted, and the set stays
    // empty.
    if (!base || !title || !scene || !bold || !italic) {
        for (HFONT f : {base, title, scene, bold, italic})
            if (f)
                DeleteObject(f);
        return RC_FAIL;
    }
    set->points = info.pointSize;
    // The base font fills slots 1, 4, 5, 8 and 9, so giving one of them a font of its own means
    // extending the list in EdReportFontsDel too.
    HFONT slots[10] = {nullptr, base, title, scene, base, base, bold, italic, base, base};
    std::copy(slots, slots + 10, set->slot);
    set->dc = dc;
    // Keeps the device context's former font so that EdReportFontsDel can put it back.
    set->kept = SelectObject(dc, base);
    return RC_OK;
}

ResultCode EdReportFontsDel(EdReportFonts* set)
{
    if (!set)
        return RC_FAIL;
    // The device context gets its own font back first: a selected font is not deleted.
    if (set->dc && set->kept)
        SelectObject(set->dc, set->kept);
    // Just the slots holding distinct fonts. The remaining ones repeat slot 1, and going through
    // them as well would delete the base font more than once.
    for (int slot : {1, 2, 3, 6, 7})
        if (set->slot[slot])
            DeleteObject(set->slot[slot]);
    *set = EdReportFonts{};
    return RC_OK;
}
