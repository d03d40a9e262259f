// The engine's MainHelp calls recorded; no help window opens in a test.
#include "helpcalls.h"
#include "baselib.h"

namespace {
std::vector<std::pair<std::string, ULONG_PTR>> gHelpCalls;
bool gPassOn = false;
}

extern "C" int32_t __real_MainHelp(HWND, UStr, UINT, ULONG_PTR);
// The linker's wrap option sends MainHelp calls here and keeps the original reachable as
// __real_MainHelp. File and command are joined into one text, so "1Domvra3D.hlp" with command 1 is
// kept as "1Domvra3D.hlp#1".
extern "C" int32_t __wrap_MainHelp(HWND owner, UStr file, UINT command, ULONG_PTR data)
{
    gHelpCalls.emplace_back(std::string(file ? file : "") + "#" + std::to_string(command), data);
    return gPassOn ? __real_MainHelp(owner, file, command, data) : 1;
}

std::vector<std::pair<std::string, ULONG_PTR>> HelpCallsTake()
{
    // The exchange leaves the list empty, so the next take starts from calls made after this one.
    return std::exchange(gHelpCalls, {});
}

void HelpAndF1Send(HWND dialog)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(57670, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 57670)));
    HELPINFO help{};
    help.cbSize = sizeof help;
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
}

void HelpCallsPassOn(bool on)
{
    gPassOn = on;
}
