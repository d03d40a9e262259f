// The engine's MainHelp calls recorded; no help window opens in a test.
#include "helpcalls.h"
#include "baselib.h"

namespace {
std::vector<std::pair<std::string, ULONG_PTR>> gHelpCalls;
}

extern "C" int32_t __wrap_MainHelp(HWND, UStr file, UINT command, ULONG_PTR data)
{
    gHelpCalls.emplace_back(std::string(file ? file : "") + "#" + std::to_string(command), data);
    return 1;
}

std::vector<std::pair<std::string, ULONG_PTR>> HelpCallsTake()
{
    return std::exchange(gHelpCalls, {});
}
