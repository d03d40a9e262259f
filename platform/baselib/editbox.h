// Edit-box helpers of the utility library: what shows their complaints, replaceable by tests.
#pragma once
#include <windows.h>

using BLMessageBoxFn = int (WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern BLMessageBoxFn gBLMessageBox;
