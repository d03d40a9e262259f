// One recording fake of the shell services that the engine and the runtime call, for the
// test programs that link the engine's objects in place of the shell library.
#pragma once
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>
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
};

extern FakeShell gFakeShell;

// The error boxes shown since the last call, one "error CODE: NAME" line each.
std::vector<std::string> FakeShellReportsTake();
