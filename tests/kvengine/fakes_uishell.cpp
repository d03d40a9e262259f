// Recording fakes of the shell services that the engine calls. The engine's test program
// links the engine's objects, so these stand in for the shell library.
#include <vector>
#include "uishell.h"
#include "fakes_uishell.h"

FakeShell gFakeShell;

extern "C" ResultCode SEEditUndo(int32_t op)
{
    gFakeShell.editUndo.push_back(op);
    return gFakeShell.editUndoResult;
}
