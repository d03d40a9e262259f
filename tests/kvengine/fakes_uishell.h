// What the shell fakes of the engine's tests record, and what they answer.
#pragma once
#include <stdint.h>
#include <vector>
#include "kvtypes.h"

struct FakeShell {
    std::vector<int32_t> editUndo;      // SEEditUndo operations, in call order
    ResultCode editUndoResult = RC_OK;
};

extern FakeShell gFakeShell;
