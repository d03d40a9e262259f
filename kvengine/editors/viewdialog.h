// The View Editor dialog (resources/kvengine_sceneview.rc) that Insert View and Edit View run.
#pragma once
#include "kvengine_private.h"

// Private messages of the dialog to itself: show the lens or the zoom controls for the
// projection, and enable Apply exactly when something changed.
#define EDM_VIEWCONTROLS   (WM_USER + 201)
#define EDM_VIEWAPPLYSTATE (WM_USER + 202)

#ifdef __cplusplus
extern "C" {
#endif

// What the dialog is handed: the editor record (kind 16; mode bit 0x1: an existing view) and
// two words that stay 0.
typedef struct EdViewDialogParam {
    EdPropEdit* edit;
    intptr_t    reserved[2];
} EdViewDialogParam;

// 0 OK, 2 Cancel, 1 without the editor record, its name or its record.
ResultCode EdViewDialogRun(HWND parent, EdViewDialogParam* param);
INT_PTR CALLBACK EdViewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode EdViewDialogFieldsShow(HWND dialog, EdPropEdit* edit);
ResultCode EdViewDialogFieldsRead(HWND dialog, EdPropEdit* edit, const EdPropEdit* baseline);

#ifdef __cplusplus
}
#endif
