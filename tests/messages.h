// What window tests share: dispatching the messages that wait, waiting for a condition while
// they are dispatched, and a menu written out as text. Header-only.
#pragma once

#include <windows.h>
#include <functional>
#include <string>

// Dispatches what is waiting; a quit message (a frame's end) is taken away.
inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps for up to ms milliseconds or until done() holds.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 3000)
{
    DWORD end = GetTickCount() + ms;
    for (;;) {
        Pump();
        if (done())
            return true;
        if (static_cast<LONG>(GetTickCount() - end) > 0)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A menu as text: one entry per item: its id, then "~" when greyed, "*" when checked, then its
// label and "|"; "-|" for a separator; a popup is its label followed by its items in braces.
inline std::string MenuText(HMENU menu)
{
    std::string out;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char label[128] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = label;
        info.cch = sizeof label;
        GetMenuItemInfoA(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            out += "-|";
            continue;
        }
        if (info.hSubMenu) {
            out += std::string(label) + "{" + MenuText(info.hSubMenu) + "}";
            continue;
        }
        out += std::to_string(info.wID) + ((info.fState & MFS_GRAYED) ? "~" : "") +
               ((info.fState & MFS_CHECKED) ? "*" : "") + " " + label + "|";
    }
    return out;
}
