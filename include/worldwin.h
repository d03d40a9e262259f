/* worldwin.dll: the world window, the tree of open catalogs, its notebook and the dragging of
   catalog items into views. The library registers its window classes when it is loaded; the
   program creates the one world window with the library's instance. */
#ifndef WORLDWIN_H
#define WORLDWIN_H

#include <windows.h>
#include <stdint.h>
#include "kvtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A catalog file's node under the tree's root (the root expanded); 1 without a root. */
ResultCode WSWorldAdd(WorldTreeNode* fileNode);
/* Removes the node and its subtree; the notebook and the highlight are cleared when the
   highlighted node lies in it. */
ResultCode WSWorldDel(WorldTreeNode* node);
/* The notebook shows the node again (its tabs and page rebuilt); 0 without a notebook. */
ResultCode WSWorldNoteBookRedraw(WorldTreeNode* node);

/* The root "Catalogs...", or null before the tree view exists. */
WorldTreeNode* TreeViewRootNodeGet(void);
WorldTreeNode* TreeViewHighlightGet(void);
/* The node becomes the highlighted one; no flag changes, no redraw. */
ResultCode TreeViewHighlightSet(WorldTreeNode* node);
/* The icon of a node kind (a light's by its type), or (HICON)-2 when it is not loaded. */
HICON TreeViewIconGet(int32_t kind, int32_t lightType);

/* Ends a tab page's item press or drag, telling the view it had entered that it left; 0. */
ResultCode TabPageDragOff(void);

/* A two-pixel frame in the button colours, sunken or raised; 0 (nothing drawn) for a
   rectangle less than 4 pixels wide or high, else 1. */
int32_t Draw3DFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t sunken);
/* A font of the face at the size in points, its text turned by the angle in degrees; null on
   failure. */
HFONT WorldFontCreate(HDC dc, const char* face, int32_t points, int32_t angle);

#ifdef __cplusplus
}
#endif

#endif
