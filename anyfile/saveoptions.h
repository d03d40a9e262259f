// Save options inside anyfile.dll: their INI persistence and their dialogs (not exported).
#pragma once
#include <windows.h>
#include "anyfile.h"

// The settings file, in the Windows folder.
constexpr const char* kSaveOptionsIni = "Domvra3D.ini";

// Largest preview picture side an HTML page may ask for, in pixels.
constexpr int32_t kHtmlPreviewMax = 2048;

ResultCode VRMLOptionsRead(VRMLOptions* options);
ResultCode VRMLOptionsWrite(const VRMLOptions* options);
ResultCode HTMLOptionsRead(HTMLOptions* options);
ResultCode HTMLOptionsWrite(const HTMLOptions* options);

// The options button of the save dialog, and the HTML dialog's "Advanced...".
ResultCode VRMLOptionsDlgForSave(HINSTANCE instance, HWND owner, FileSaveType* type);
ResultCode HTMLOptionsDlgForSave(HINSTANCE instance, HWND owner, FileSaveType* type);
ResultCode VRMLOptionsDlgForHTML(HINSTANCE instance, HWND owner, VRMLOptions* options);

INT_PTR CALLBACK VRMLOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HTMLOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The validation message a VRML Options dialog posts itself when a percentage box loses the
// focus; wParam is the box's id, the answer nonzero when its text was refused.
constexpr UINT kVrmlValidateMessage = WM_USER + 1;
