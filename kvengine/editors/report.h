// The parts report: its record, the rows and layout, and the report window. Shared by the
// engine's report sources and the engine's tests.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <vector>
#include "kvengine_private.h"

// One distinct part. The names, unit and size are the report's own copies: the window can
// outlive a rename or the closing of the project and still paints what it collected.
struct EdReportRow {
    UStr partName = nullptr;
    UStr materialName = nullptr;
    UStr textureName = nullptr;
    EUnit unit = 0;
    float size[3] = {0, 0, 0};
    int32_t catalog = -1;           // the part's file-table index
};

struct EdReportEntry {
    int32_t quantity = 0;
    EdReportRow* row = nullptr;
};

// One entry of the project's file table: the file's own name and the contents indices of the
// scene's parts that it defines.
struct EdReportCatalog {
    int32_t slot = -1;              // its file-table index
    UStr name = nullptr;            // own copy, or none
    int32_t count = 0;
    std::vector<int32_t> parts;
};

// In device pixels of the device context in use.
struct EdReportPage {
    int32_t number = 0;             // pages finished
    int32_t width = 0, height = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t y = 0;
    int32_t lineHeight = 0;
    int32_t charWidth = 0;
    int32_t linesPerPage = 0;
};

struct EdReport {
    UStr projectName = nullptr;     // own copies, each may be missing
    UStr sceneName = nullptr;
    UStr sceneInfo = nullptr;
    std::vector<EdReportEntry> rows;
    std::vector<EdReportCatalog> catalogs;
    int32_t hasCatalogs = 0;        // 0 after a failed collection
    UStr currentCatalog = nullptr;  // borrowed from the catalog table: the heading written last
    EdReportPage page;
    int32_t noBreak = 0;            // inside the header or a repeated heading: a break fails
    int32_t inFooter = 0;           // the footer's own line never breaks
    int32_t pageOpen = 0;           // printing: a page was started and not yet ended
};

// Slot 0: the base size in points; slots 1 to 9 the fonts by role (five distinct ones). The
// device context they were selected into and the font it had before.
struct EdReportFonts {
    int32_t points = 0;
    HFONT slot[10] = {};
    HDC dc = nullptr;
    HGDIOBJ kept = nullptr;
};

enum EdReportLineCode {
    EDRL_BLANK = 0, EDRL_CENTRED = 1, EDRL_LEFT = 2, EDRL_TOTAL = 3, EDRL_FOOTER = 4, EDRL_QUANTITY = 5,
    EDRL_DESCRIPTION = 6, EDRL_PART = 7, EDRL_MATERIAL = 8, EDRL_TEXTURE = 9, EDRL_SIZE = 10
};

EdReport*  EdReportNew(void);
ResultCode EdReportDel(EdReport* report);
ResultCode EdReportCollect(RFile* file, RPartInst* scene, EdReport* report);
ResultCode EdReportNamesGet(RFile* file, RPartInst* scene, EdReport* report);
ResultCode EdReportRowsCollect(RFile* file, RPartInst* scene, EdReport* report);
EdReportRow* EdReportRowNew(void);
ResultCode EdReportRowDel(EdReportRow* row);
ResultCode EdReportRowFill(RFile* file, RPartInst* part, EdReportRow* row);
int32_t    EdReportRowCompare(const EdReportRow* fresh, const EdReportRow* kept);  // 0: equal
// The entry the row went to, -1 on failure. The table takes the row: a row equal to a kept one
// only counts and is freed. On failure the row stays the caller's.
int32_t    EdReportRowAdd(std::vector<EdReportEntry>* rows, EdReportRow* row);

ResultCode EdReportPageSetup(HDC dc, EdReportPage* page, int32_t printing);
ResultCode EdReportLine(HDC dc, int32_t code, EdReport* report, UStr text, int32_t sameLine, int32_t printing,
                        int32_t draw);
ResultCode EdReportHeaderWrite(EdReport* report, HDC dc, int32_t printing, int32_t draw);
ResultCode EdReportCatalogHeadWrite(EdReport* report, UStr name, HDC dc, int32_t printing, int32_t draw);
ResultCode EdReportRowWrite(EdReport* report, int32_t index, int32_t* total, HDC dc, int32_t printing, int32_t draw);
ResultCode EdReportTotalWrite(EdReport* report, int32_t total, HDC dc, int32_t printing, int32_t draw);
ResultCode EdReportFooterWrite(EdReport* report, HDC dc, int32_t printing, int32_t draw);
ResultCode EdReportRuleDraw(EdReport* report, HDC dc, int32_t printing, int32_t draw);
// The measuring pass: the screen fonts made and the page set up by the caller; leaves the
// report's height in page.y.
ResultCode EdReportLayout(HDC dc, EdReport* report);
// The drawing pass. On the screen it draws with the screen set as the window made it; a
// printer gets a set of its own for the pass.
ResultCode EdReportDraw(EdReport* report, HDC dc, int32_t printing);

ResultCode EdReportFontsCreate(EdReportFonts* set, HDC dc);
ResultCode EdReportFontsDel(EdReportFonts* set);
// The module's two sets: the screen's (printing 0) and the printer's.
EdReportFonts* EdReportFontSet(int32_t printing);

// What the passes hand the device and ask of its font, in one place so that a test can watch
// or refuse it.
struct EdReportDevice {
    BOOL (*textOut)(HDC dc, int x, int y, const char* text, int length);
    int (*startDoc)(HDC dc, const DOCINFOA* info);
    int (*startPage)(HDC dc);
    int (*endPage)(HDC dc);
    int (*endDoc)(HDC dc);
    BOOL (*textMetrics)(HDC dc, TEXTMETRICA* metrics);
};
// Null puts the system's own calls back.
void EdReportDeviceSet(const EdReportDevice* device);
const EdReportDevice* EdReportDeviceGet(void);

// The report window (its class and View > Report are declared with the engine's private calls).
// The document's size and the scroll steps of each axis (0 horizontal, 1 vertical).
struct EdReportScroll {
    int32_t extent[2];
    int32_t page[2];
    int32_t line[2];
};
const EdReportScroll* EdReportScrollGet(void);
