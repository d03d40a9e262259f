// Engine exports that the runtime calls back but whose behaviour is not built yet. Each does
// nothing and answers failure; the issue that builds the behaviour removes it from here.
#include "kvengine.h"

extern "C" Engine* EngineGet(void)
{
    return nullptr;
}

extern "C" int32_t EFileFind(LHTable*, UStr, UStr, void*, const SummaryID*)
{
    return -2;
}

extern "C" ResultCode ESImportFileOpen(UStr, RFile**, int32_t*)
{
    return RC_FAIL;
}

extern "C" ResultCode ESWorldTreeDestroy(int32_t)
{
    return RC_FAIL;
}

extern "C" UStr ESummaryNameGet(RFile*, RPartInst*)
{
    return nullptr;
}

extern "C" UStr EdFileSummaryNameGet(RFile*)
{
    return nullptr;
}

extern "C" ResultCode EUndoListDel(LList*)
{
    return RC_FAIL;
}
