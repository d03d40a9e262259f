/* uishell.dll: the user-interface shell and the services it offers the engine. */
#ifndef UISHELL_H
#define UISHELL_H

#include <stdint.h>
#include "kvtypes.h"
#include "baselib.h"
#include "kvdr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Progress bar in the status bar. */
ResultCode SEProgressBarDisplay(void);
ResultCode SEProgressBarHide(void);
ResultCode SEProgressBarTextSet(const char* text1, const char* text2);
ResultCode SEProgressBarValueSet(uint16_t value);
ResultCode SEProgressBarValueIncr(uint16_t step);
int32_t    SEProgressBarValueGet(void);
ResultCode SEProgressBarValueReset(void);

/* Error box: the message of the code, the file name when given, the code. */
ResultCode SEReportError(ResultCode code, UStr fileName);

/* Toolbar buttons of the mask (SToolbarButtonBit) enabled (1) or disabled (0). */
ResultCode SEToolbarEnable(uint32_t mask, int32_t enable);

/* The Undo item of the active view's Edit menu names the operation (EUndoOp; 0 none). */
ResultCode SEEditUndo(int32_t op);
/* Items of a menu group (SMenuGroup) of the current menu bar: flag 0 enables or checks
   them, 1 greys or unchecks them. */
ResultCode SEMenuEnable(int32_t group, uint32_t mask, int32_t flag);
/* The cursor (SCursorCode: 1 arrow, 9 wait). */
ResultCode SECursorSet(int32_t code);
ResultCode SEStatusTextSet(const char* text, int32_t part);
/* The context popups of the program's menu, by position: over a selected part, over the rest
   of a view, over a view's caption. */
enum SViewPopup { SVIEWPOPUP_PART = 0, SVIEWPOPUP_VIEW = 1, SVIEWPOPUP_VIEWNC = 2 };
/* The context popup (SViewPopup) at a point of the view window, in its client coordinates. */
ResultCode SEViewPopupDisplay(HWND view, int32_t x, int32_t y, int32_t popup);
/* The scroll bars and distance slider of a parallel view, from the engine. */
ResultCode SViewScrollBarReset(HWND view);
ResultCode SViewDistAdjustReset(HWND view);
/* The toolbar's zoom box after a view record changed (the view window, its title and the view
   box are reset through SEViewWindowReset, SEViewWindowTitleSet and SEToolBarViewComboReset). */
ResultCode SEToolBarZoomComboReset(int32_t disable, int32_t parallel);
ResultCode SEToolBarZoomComboSelect(float value, int32_t parallel);

/* View windows of engine views and the world window's tree of catalogs. */
struct EViewMap;
ResultCode SEWindowClose(int32_t view);
ResultCode SEWindowActivate(HWND window);
/* The active view window and its view index (-1 and 0 when there is none). */
ResultCode SEWindowActiveViewGet(int32_t* view, HWND* window);
/* Brings the view to the front, opening its window (bound to the entry) when needed. */
ResultCode SEWindowViewShow(int32_t view, struct EViewMap* entry);
/* A new window for an engine view (bound to its entry); the question whether to replace the
   active view (answer 1 Yes, 0 No); closing one view's window and showing another. */
ResultCode SEWindowNew(int32_t view, FileKind kind);
ResultCode SEWindowReplaceViewQuery(int32_t view, int32_t maximum, int32_t* answer);
ResultCode SEWindowReplaceView(int32_t oldView, struct EViewMap* oldEntry, int32_t newView,
                               struct EViewMap* newEntry);
/* Toolbar buttons of the mask set checked (1), unchecked (2) or indeterminate (3). */
ResultCode SEToolbarStateSet(uint32_t mask, int32_t state);
/* The distance slider's tip text. */
ResultCode SEViewDistAdjustTipTextSet(const char* text);

/* The shell's record of a view window, in its window word at offset 0. */
typedef struct SCameraState {
    uint32_t mode;                      /* 1 Top, 2 Side, 4 Front */
    float    topAngle;
    float    sideAngle;
    float    frontAngle;
    uint32_t enabled;
} SCameraState;

typedef struct SView {
    int32_t      view;                  /* engine view index, -1 until bound */
    HMENU        menu;
    void*        path;                  /* the camera path playing in it */
    int32_t      circling;
    uint32_t     circleDivisor;
    void*        menuGroups;
    HWND         viewport;
    HWND         vScroll;               /* parallel views only */
    HWND         hScroll;
    HWND         distance;
    SCameraState camera;
} SView;
ResultCode SEWorldAdd(WorldTreeNode* node);
ResultCode SEWorldDel(WorldTreeNode* node);

/* Object viewer windows: the table of open viewers (word 0 their number), or null. */
HTable*    SObjViewTableGet(void);
ResultCode SObjViewTableCloseViews(HTable* table, RFile* file);

/* The error box of a code, with the file name when given, owned by the frame. */
ResultCode SErrorMessageShow(ResultCode code, UStr fileName);
/* Shows nothing; 0. */
ResultCode SAppReportErrorInternal(ResultCode code);

/* Does nothing. */
ResultCode SEMenuViewEnable(int32_t word1, int32_t word2);
/* Item 201 of the active view's Edit menu: "&Redo " + text + "\tCtrl+Y". */
ResultCode SEEditRedo(const char* text);

/* A view window's scroll bars and trackbar by projection, and titles. */
ResultCode SEViewWindowReset(HWND view, int32_t resize);
ResultCode SEViewWindowTitleSet(HWND view, FileKind kind);
ResultCode SEWindowTitleGet(HWND window, char* buffer, int32_t size);
ResultCode SEWindowTitleSet(HWND window, const char* text);
ResultCode SEWindowViewSet(int32_t view, HWND window);
/* The renderer's statistics of a view's scene. */
struct ERwInfo;
ResultCode SERwInfoGet(int32_t view, struct ERwInfo* info);

/* The view combo of a view window, a catalog item's preview window, and a web page (window
   0: the frame). */
ResultCode SEToolBarViewComboReset(HWND view);
HWND       SECatalogPreviewCreate(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height);
ResultCode SEHelpWeb(HWND window, const char* address);

/* ---- What the program's frame calls ------------------------------------------------------ */

/* The application options, read from "Domvra3D.ini" at start-up and written at the end. */
typedef struct SAppOptionsT {
    int32_t left, top, right, bottom;   /* the frame's rectangle on the screen */
    int32_t fileCount;                  /* start-up files */
    UStr* files;
    int32_t showToolTips;               /* 1 toolbar and hover tips shown, 0 hidden */
    UStr proxyAddress;
    UStr proxyPort;
} SAppOptionsT;

/* Start and end. clientMode 0: view windows are children of the view client, made and
   destroyed through its private messages. */
ResultCode SAppInitialize(HWND frame, HWND viewClient, HWND statusBar, HWND toolBar, HINSTANCE program,
                          const char* viewClass, const char* worldClass, int32_t clientMode);
ResultCode SAppTerminate(HWND frame);
ResultCode SFrameDestroy(HWND frame);
/* No idle work; 0. */
ResultCode SAppIdle(void);
/* Opens the file a whole command line (program name first) names. */
ResultCode SAppCommandLine(const char* commandLine);
ResultCode SFrameDropFiles(HWND frame, HDROP drop);
SAppOptionsT* SAppOptionsTGet(void);
/* Carries out the Getting Started choice (StartupChoice). */
ResultCode SStartupProcess(HWND frame, int32_t choice);

/* Toolbar, its two combo boxes and the progress bar the frame made. */
ResultCode SToolBarZoomComboInit(HWND zoomBox);
ResultCode SToolBarViewComboInit(HWND viewBox);
ResultCode SToolBarEnableInit(void);
ResultCode SToolBarZoomComboReset(int32_t disable, int32_t parallel);
ResultCode SToolBarViewComboReset(int32_t empty);
/* The zoom box's tip text for the view (none: both words) into text, which holds at least
   SZOOM_TIP_SIZE characters. */
#define SZOOM_TIP_SIZE 80
ResultCode SToolTipZoomComboGet(HWND view, char* text);
ResultCode SProgressBarInit(HWND progressBar);
/* The active alignment in status-bar part 2. */
ResultCode SEStatusAlignTextSet(void);

/* Menus and the menu loop. */
ResultCode SMenuInit(HWND frame, HMENU menu);
ResultCode SMenuPopupInit(HWND view, HMENU popup, int32_t position, int32_t systemMenu);
ResultCode SMenuLoopEnter(HWND window);
ResultCode SMenuLoopExit(void);

/* Menu commands: (target window, command id, control window, notification code). The
   target is the frame or the active view window. */
ResultCode SMenuFileNew(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileOpen(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileOpenCatalog(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileClose(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileSave(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileSaveAs(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileProperties(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileImportImage(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFilePrintSetup(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFilePrint(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditUndo(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditCut(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditCopy(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditPaste(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditDelete(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditSelectAll(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditObject(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditProperties(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditLock(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuEditGoto(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewShowLights(HWND target, int32_t id, HWND control, int32_t code);
/* Show Grid answers 1 on success and 0 on failure. */
ResultCode SMenuViewShowGrid(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewObject(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewCatalog(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewReport(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewResetView(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuViewSimulate(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuInsertScene(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuInsertView(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuToolsOptions(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuToolsGrid(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuToolsCamera(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuToolsFloorplan(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuWindowCascade(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuWindowTile(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuHelpWeb(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuHelpWorld(HWND target, int32_t id, HWND control, int32_t code);

/* File history (position from 0) and camera paths. */
ResultCode SFileHistoryListActivate(int32_t position);
/* The history of used files: a name put at the head (five kept, without any password), taken
   out, and the items 111 to 115 rebuilt at the end of the menu bar's File popup. */
ResultCode SFileHistoryListAdd(UStr name);
ResultCode SFileHistoryListRemove(UStr name);
ResultCode SFileHistoryListMenuFill(HMENU menuBar);
/* Before a view's file is closed: asks about unsaved changes, saves when asked, closes the
   file. 2 when the user cancelled or the file was not saved; the file then stays open. */
ResultCode SFileCloseQuery(HWND view, int32_t viewIndex);
ResultCode SViewPathListActivate(HWND view, int32_t position);
ResultCode SViewPathListTimerMsg(void* run);
ResultCode SViewTimerMsg(LPARAM time);

/* Edit modes (EditModeFlags). */
ResultCode SMouseEditModeFlagSet(HWND view, uint32_t flags, int32_t on);
uint32_t   SMouseEditModeFlagGet(void);

/* Keys the frame does not handle itself. */
ResultCode SKeyProcess(HWND view, int32_t key, int32_t repeat, int32_t keyData);

/* View windows. Each keeps the shell's record in its window word at offset 0. */
ResultCode SViewCreate(HWND view);
ResultCode SViewDestroy(HWND view);
ResultCode SViewActivate(HWND view, int32_t active, HWND newView, HWND oldView, int32_t mouse);
ResultCode SViewClose(HWND view);
ResultCode SViewSize(HWND view, int32_t type, int32_t width, int32_t height);
ResultCode SViewPosChanging(HWND view, WINDOWPOS* position);
ResultCode SViewRedraw(HWND view);
ResultCode SViewKey(HWND view, int32_t character, int32_t repeat);
ResultCode SViewScroll(HWND view, HWND scrollBar, int32_t bar, int32_t action, int32_t position);
ResultCode SViewRotate(HWND view, float degrees);
ResultCode SViewZoom(HWND view, HWND zoomBox);
ResultCode SViewZoomUpDown(HWND view, HWND zoomBox, int32_t up);
ResultCode SViewViewChange(HWND view, HWND viewBox);
int32_t    SViewGridStateGet(HWND view);

/* The mouse in a view (client coordinates, the message's key flags). */
ResultCode SMouse1Down(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse1Double(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse1Up(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse2Down(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse2Double(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse2Up(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse3Down(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse3Double(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouse3Up(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouseMove(HWND view, int32_t x, int32_t y, uint32_t keys);
ResultCode SMouseTimer(HWND view, UINT_PTR timer);

/* Object viewer windows. */
ResultCode SObjViewCreate(HWND window);
ResultCode SObjViewDestroy(HWND window);
ResultCode SObjViewPaint(HWND window);
ResultCode SObjViewMouseMove(HWND window, int32_t x, int32_t y, uint32_t keys);
ResultCode SObjViewLButtonDown(HWND window, int32_t unused, int32_t x, int32_t y, uint32_t keys);
ResultCode SObjViewLButtonUp(HWND window, int32_t x, int32_t y, uint32_t keys);

/* ---- What the world window calls -------------------------------------------------------- */

/* A new 64 x 64 preview bitmap of a catalog item, or (HBITMAP)-2. */
HBITMAP    SEPreviewNew(RPartInst* inst);
/* Catalog items (the instance and the open-file index of its catalog): an object viewer,
   the catalog browser, the Properties dialogs, copy and delete. */
ResultCode SObjViewNew(RPartInst* inst, int32_t fileIndex);
ResultCode SCatalogView(HWND owner, RPartInst* inst, int32_t fileIndex);
ResultCode SObjPropNew(RPartInst* inst, int32_t fileIndex);
ResultCode SObjFilePropNew(RFile* file, int32_t fileIndex);
ResultCode SObjCopy(RPartInst* inst, int32_t fileIndex);
ResultCode SObjDelete(RPartInst* inst, int32_t fileIndex);
/* Dragging a catalog item into a view: the viewport under a screen point, or null; then the
   item entering, moving over (with the mouse key flags), leaving and dropped on it, in the
   viewport's client coordinates. */
HWND       SViewWindowFromPoint(int32_t x, int32_t y);
ResultCode SViewDragEnter(HWND view, int32_t x, int32_t y, RPartInst* inst, int32_t fileIndex);
ResultCode SViewDrag(HWND view, int32_t x, int32_t y, RPartInst* inst, int32_t fileIndex, uint32_t keys);
ResultCode SViewDragExit(HWND view, int32_t x, int32_t y, RPartInst* inst, int32_t fileIndex);
ResultCode SViewDrop(HWND view, int32_t x, int32_t y, RPartInst* inst, int32_t fileIndex);
/* A new bitmap of the item rendered for dragging, or (HBITMAP)-2. */
HBITMAP    SDragViewNew(RPartInst* inst, int32_t width, int32_t height, int32_t reserved);

#ifdef __cplusplus
}
#endif

#endif
