// One recording fake of the shell services that the engine and the runtime call, for the
// test programs that link the engine's objects in place of the shell library.
#pragma once
#include <stdint.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <windows.h>
#include "kvtypes.h"

struct RFile;

struct FakeShell {
    // Progress bar: whether it shows, every value set, every text set ("text1 text2").
    bool barShown = false;
    int32_t barValue = 0;
    std::vector<int32_t> barValues;
    std::vector<std::string> barTexts;

    std::vector<std::pair<ResultCode, std::string>> reports;     // error boxes: code, file name
    std::vector<std::pair<uint32_t, int32_t>> toolbar;           // enabled (mask, on)
    std::vector<int32_t> editUndo;                               // Undo labels, in call order
    ResultCode editUndoResult = RC_OK;

    bool viewerTable = false;                                    // whether viewers exist
    std::vector<RFile*> viewersClosed;

    // View windows: real windows (with a viewport child) made for the views shown, and bound
    // to their view-map entries. The last one made or activated is the active view.
    std::vector<int32_t> viewsShown;                             // every show, in call order
    std::vector<HWND> activated;
    std::vector<int32_t> viewsClosed;
    ResultCode showResult = RC_OK;                               // a show other than 0 makes nothing
    int32_t showFailAt = -1;                                     // that show (from 0) answers 1
    HWND active = nullptr;
    // Windows made at the engine's request, the replace question (answered with replaceAnswer)
    // and replacements (old view, new view).
    std::vector<int32_t> windowsNew;
    ResultCode windowNewResult = RC_OK;
    std::vector<std::pair<int32_t, int32_t>> replaceQueries;     // view, maximum
    int32_t replaceAnswer = 0;
    std::vector<std::pair<int32_t, int32_t>> replaced;

    // Toolbar button states (mask, state) and distance tips.
    std::vector<std::pair<uint32_t, int32_t>> toolbarStates;
    ResultCode toolbarStateResult = RC_OK;
    std::vector<std::string> tips;

    // The world window's tree: catalogs' file nodes under a root of the fake's own.
    int32_t worldAdds = 0;
    int32_t worldDels = 0;
    ResultCode worldAddResult = RC_OK;                           // other than 0: refused

    // What the engine's event dispatch sets: menu items (group, mask, flag), cursors, status
    // texts (text, part), context popups (window, x, y, popup) and the windows whose scroll
    // bars and distance slider were refreshed, all in call order.
    std::vector<std::tuple<int32_t, uint32_t, int32_t>> menus;
    std::vector<int32_t> cursors;
    std::vector<std::pair<std::string, int32_t>> statusTexts;
    std::vector<std::tuple<HWND, int32_t, int32_t, int32_t>> popups;
    std::vector<HWND> scrollBarResets;
    std::vector<HWND> distAdjustResets;

    // Calls the editors make on a view window and the toolbar's zoom box, in call order:
    // windows retitled, windows reset (window, resize flag), zoom box resets (disable,
    // parallel) and selections (value, parallel).
    std::vector<HWND> titles;
    std::vector<std::pair<HWND, int32_t>> windowResets;
    std::vector<std::pair<int32_t, int32_t>> zoomResets;
    std::vector<std::pair<float, int32_t>> zoomSelects;
};

extern FakeShell gFakeShell;

// The error boxes shown since the last call, one "error CODE: NAME" line each.
std::vector<std::string> FakeShellReportsTake();

// The view windows that exist now.
int32_t FakeShellWindowCount();

// A view window of 640 x 480 client pixels with a viewport child filling it, both bound to the
// view; the viewport paints through the engine. The window's shell record (SView) is the
// fake's; a test may put scroll bars into it.
bool FakeShellViewWindowNew(int32_t view, HWND* window, HWND* viewport);
struct SView* FakeShellViewRecord(HWND window);
