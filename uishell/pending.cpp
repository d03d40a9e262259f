// Shell services that the runtime calls but whose behaviour is not built yet. Each does
// nothing and answers failure; the issue that builds the behaviour removes it from here.
#include "uishell.h"

extern "C" ResultCode SEProgressBarDisplay(void)
{
    return RC_FAIL;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    return RC_FAIL;
}

extern "C" ResultCode SEProgressBarTextSet(const char*, const char*)
{
    return RC_FAIL;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t)
{
    return RC_FAIL;
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return 0;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    return RC_FAIL;
}

extern "C" ResultCode SEReportError(ResultCode, UStr)
{
    return RC_FAIL;
}

extern "C" ResultCode SEToolbarEnable(uint32_t, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SEEditUndo(int32_t)
{
    return RC_FAIL;
}

extern "C" HTable* SObjViewTableGet(void)
{
    return nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile*)
{
    return RC_FAIL;
}
