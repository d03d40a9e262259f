// Helpers shared by the file services inside anyfile.dll (not exported).
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "anyfile.h"

// Longest plain-text path the services accept (a MAX_PATH buffer with its terminator).
constexpr size_t kFilePathMax = MAX_PATH - 1;

// Map a Win32 error code to a file ResultCode 0, 100-113.
ResultCode FileErrorFromWin32(DWORD code);

// Process-heap texts, the form every module frees with HeapFree.
char* FileHeapTextNew(size_t size);                         // zeroed; 0 on failure
char* FileHeapTextDup(const char* text, size_t minSize);    // at least minSize bytes
void  FileHeapTextDel(char* text);

// The 8-bit text of a typed string of type '1' or '*'; 0 for null or UTF-16 strings.
const char* FileUStrText(UStr s);

// The module whose resources this code uses (the DLL, or a test linking the objects).
HINSTANCE FileModuleInstance();

// Copies text into out (room for kFilePathMax + 1 bytes); "" and 0 when it does not fit.
int32_t FileTextOut(const char* text, size_t length, char* out);

// Help: the calls that show something, replaceable by tests.
using FileHelpMessageBoxFn = int (WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
using FileHelpWinHelpFn = BOOL (WINAPI*)(HWND owner, LPCSTR file, UINT command, ULONG_PTR data);
extern FileHelpMessageBoxFn gFileHelpMessageBox;
extern FileHelpWinHelpFn gFileHelpWinHelp;

// Default browser helpers.
void    BrowserCommandNormalize(char* text);
int32_t FileIsProgram(const char* path);

// Downward search: name in folder (a MAX_PATH buffer) and below; 1 found, folder = where.
int32_t FileSearchTree(const char* name, char* folder);
