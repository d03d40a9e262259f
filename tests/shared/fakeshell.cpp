#include "fakeshell.h"
#include "uishell.h"

FakeShell gFakeShell;

namespace {

std::string Text(UStr s)
{
    return s && (s[0] == '1' || s[0] == '*') ? std::string(s + 1) : std::string();
}

} // namespace

std::vector<std::string> FakeShellReportsTake()
{
    std::vector<std::string> taken;
    for (const auto& r : gFakeShell.reports)
        taken.push_back("error " + std::to_string(r.first) + ": " + r.second);
    gFakeShell.reports.clear();
    return taken;
}

extern "C" ResultCode SEProgressBarDisplay(void)
{
    gFakeShell.barShown = true;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    gFakeShell.barShown = false;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarTextSet(const char* text1, const char* text2)
{
    gFakeShell.barTexts.push_back(std::string(text1 ? text1 : "") + " " + (text2 ? text2 : ""));
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t value)
{
    gFakeShell.barValue = value > 100 ? 100 : value;
    gFakeShell.barValues.push_back(gFakeShell.barValue);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t step)
{
    return SEProgressBarValueSet(static_cast<uint16_t>(gFakeShell.barValue + step));
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return gFakeShell.barValue;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    gFakeShell.barValue = 0;
    return RC_OK;
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    gFakeShell.reports.emplace_back(code, Text(fileName));
    return RC_OK;
}

extern "C" ResultCode SEToolbarEnable(uint32_t mask, int32_t enable)
{
    gFakeShell.toolbar.emplace_back(mask, enable);
    return RC_OK;
}

extern "C" ResultCode SEEditUndo(int32_t op)
{
    gFakeShell.editUndo.push_back(op);
    return gFakeShell.editUndoResult;
}

extern "C" HTable* SObjViewTableGet(void)
{
    static HTable* table = HTableNew(8);
    return gFakeShell.viewerTable ? table : nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile* file)
{
    gFakeShell.viewersClosed.push_back(file);
    return RC_OK;
}
