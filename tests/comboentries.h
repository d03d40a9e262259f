// The entries of a combo box as the user reads them, and its chosen one ("" for none).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

inline std::string ComboEntry(HWND combo, int index)
{
    std::string text;
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return text;
    text.resize(static_cast<size_t>(length) + 1);
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

inline std::vector<std::string> ComboEntries(HWND combo)
{
    std::vector<std::string> entries;
    int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        entries.push_back(ComboEntry(combo, i));
    return entries;
}

inline std::string ComboChosen(HWND combo)
{
    return ComboEntry(combo, static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)));
}
