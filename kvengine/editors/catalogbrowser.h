// The catalog browser: a modal dialog that pages through the 3D parts and materials of the
// open catalogs, one item at a time, with a preview that turns under the mouse.
#pragma once
#include "kvengine_private.h"

#ifdef __cplusplus
extern "C" {
#endif

// Where the browser opens: the definition shown first and the file that holds it.
typedef struct EdCatalogTarget {
    RPartDef* def;
    RFile*    file;
} EdCatalogTarget;

INT_PTR CALLBACK EdCatalogDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

ResultCode EdCatalogListsFill(HWND dialog);
// 1 when the start's type or catalog is not listed; a start item not found still gives 0.
ResultCode EdCatalogPositionSet(HWND dialog, const EdCatalogTarget* target);
ResultCode EdCatalogRefresh(HWND dialog);
ResultCode EdCatalogItemsFill(HWND dialog, RFile* catalog, PartKind kind);
ResultCode EdCatalogSceneItemsAdd(HWND list, RFile* catalog, RPartInst* scene, PartKind kind);
// *listed is 1 when an entry of the list has a definition with the instance's SummaryID.
ResultCode EdCatalogItemListed(HWND list, RPartInst* inst, int32_t* listed);
ResultCode EdCatalogItemShow(HWND dialog, HWND preview);
ResultCode EdCatalogDataShow(HWND box, RFile* catalog, RPartInst* inst);
ResultCode EdCatalogMaterialText(HWND box, RFile* catalog, RPartInst* material);
ResultCode EdCatalogPartText(HWND box, RFile* catalog, RPartInst* part);
// The name of the material's picture (borrowed), or null.
UStr       EdMaterialTextureNameGet(RFile* catalog, RPartInst* material);
// Inserts the text before the box's last character, which stays last.
ResultCode EdEditTextAppend(HWND box, const char* text);
ResultCode EdCatalogPreviewBuild(RPartInst* inst, ESObjView* view, int32_t height, int32_t width);
ResultCode EdCatalogPreviewFree(ESObjView* view);
ResultCode EdCatalogPreviewClear(HWND dialog, HWND preview);
ResultCode EdCatalogPagingSet(HWND dialog, int32_t count, int32_t index);

#ifdef __cplusplus
}
#endif
