/* kvengine.dll: the scene engine, scene editing and the property editors. */
#ifndef KVENGINE_H
#define KVENGINE_H

#include <stdint.h>
#include "kvtypes.h"
#include "baselib.h"
#include "kvdr.h"
#include "render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's one record for the whole run. The open-file table comes first, so a pointer
   to the record is also a pointer to that table's pointer. */
typedef struct Engine {
    LHTable* openFiles;     /* RFile*; the slot is the file's open-file index */
    HTable*  templates;     /* RFile* of the loaded templates */
    HTable*  viewMap;       /* EViewMap*; the slot is the view index */
    LList*   clipBoard;     /* EClipBoardItem* */
} Engine;

Engine* EngineGet(void);

/* ---- Start and stop ----------------------------------------------------------------------
   What the shell hands the engine for a user action (the start reads nothing of it). */
typedef struct ESEvent {
    int32_t  view;                  /* view index; -1 none */
    int32_t  x;                     /* mouse position in the view window, pixels */
    int32_t  y;
    float    time;                  /* seconds */
    int32_t  kind;                  /* 0 mouse, 1 key, 5 menu */
    int32_t  action;                /* mouse or key action, or the SMenuGroup bit */
    int32_t  detail;                /* mouse button, key modifier or menu item bit */
    uint32_t flags;                 /* mouse key flags; for keys the repeat count */
    char*    character;             /* the typed character, for keys */
    uint32_t vkey;
    uint32_t keyData;               /* high word of the key message */
} ESEvent;

/* Starts the native reader, the layer libraries, the renderer, the runtime, the engine record
   and the handle models: 0, or the first failing step's code (6 renderer, 3 no memory). */
ResultCode ESInitialize(ESEvent* event);
/* Undoes all of it, every step whatever the others gave, the renderer closed last; the last
   failing step's code. Afterwards the engine is not started. */
ResultCode ESTerminate(void);

/* ---- Events from the shell ---------------------------------------------------------------
   What lies under the mouse, handed along with a mouse event. Picks of the engine give kind
   -1 (nothing), 2 (a part instance; a catalog item the shell drags in) or 5 (a handle of a
   selected item); kinds 0, 3 and 4 are the shell's own requests, whose pointer the handler
   of the action reads. */
typedef struct ESPickInfo {
    int32_t kind;
    int32_t handle;                 /* handle index, -1 none */
    void*   object;                 /* the RPartInst, or the request's own record */
    int32_t openFile;               /* open-file index of the instance's file */
} ESPickInfo;

/* A menu popup opens (action: its SMenuGroup bit), a menu command (detail: the ESMenuItem
   bit), a mouse action and a key action on the event's view. 1 when the engine is not
   started, for no event, view -1 or a view without an entry; else the dispatcher's code. */
ResultCode ESMenuInit(ESEvent* event);
ResultCode ESMenuSelect(ESEvent* event);
ResultCode ESMouse(ESEvent* event, ESPickInfo* pick);
ResultCode ESKey(ESEvent* event);

/* ---- View map ------------------------------------------------------------------------------
   One entry per view window; its slot in the engine record's view map is the view index.
   An entry names its view by open-file index, the document instance's slot in the file's
   declaration table and two paths of contents slots: document to scene, scene to view. */
#define EVIEWPATH_MAX 32
typedef struct EViewMap {
    int32_t   openFileIndex;        /* -1 until set */
    int32_t   documentSlot;         /* -1 until set */
    int32_t   scenePathLength;
    uint16_t* scenePath;            /* EVIEWPATH_MAX steps */
    int32_t   viewPathLength;
    uint16_t* viewPath;             /* EVIEWPATH_MAX steps */
    HWND      window;               /* view window, 0 until the shell sets it */
    HWND      viewport;             /* its drawing child */
} EViewMap;

/* The entry of a view index, or null (free slot, -1, -2 or outside the table). */
EViewMap*  ESViewMapPtr(Engine* engine, int32_t view);
/* 1 when the engine is not started or the index has no entry. */
ResultCode ESViewMapWndSet(HWND window, HWND viewport, int32_t view);

/* ---- Start-up files ------------------------------------------------------------------------
   mode 1 opens the file, any other mode saves it when it is open and modified. The name may
   be replaced (by its full path when it was found elsewhere). */
ResultCode ESFile(UStr* name, int32_t mode);
ResultCode ESFileOpen(UStr name);

/* Open files: the open-file index of the file with that identifier, summary name or file
   name (in that order of preference); -1 none, -2 no table. */
int32_t    EFileFind(LHTable* openFiles, UStr summaryName, UStr fileName, void* unused,
                     const SummaryID* id);
ResultCode ESImportFileOpen(UStr name, RFile** file, int32_t* index);
/* The world tree of a catalog: its file node with categories and items, every node owned by
   the open-file index; null on any failure (nothing is left allocated). The destroy takes the
   index's file node out of the world window's tree: 0 done, 1 none found. */
WorldTreeNode* ESWorldTreeCreate(RFile* file, int32_t openFileIndex);
ResultCode ESWorldTreeDestroy(int32_t openFileIndex);

/* ---- Files of views ------------------------------------------------------------------------
   A new untitled project from the template at that position of the template list (the label
   is only checked), and closing the file of a view with all its windows. */
ResultCode ESFileNew(int32_t templateIndex, UStr label);
ResultCode ESFileClose(int32_t view);
/* Queries of the file behind a view index; a view without a file answers -1, 0 and null. */
FileKind   ESFileTypeGet(int32_t view);
int32_t    ESFileIsDirty(int32_t view, int32_t* mark);  /* 1 modified (mark stored) */
UStr       ESFileDosNameGet(int32_t view);              /* owned by the file */
/* The open catalogs in table order into an array grown with the C heap (the caller frees it). */
ResultCode ESLoadedWorldFilesGet(RFile*** files, int32_t* count);
/* The string of the file's first table at index (owned by the file); 1 outside the table. */
ResultCode ESFileStringGet(RFile* file, int32_t index, UStr* out);

/* ---- Scene editing: add and apply lists, rebuilding open files, edit modes ------------------
   An add list (LList of EAddItem*) holds what an insertion puts into a scene; an apply list
   (LList of EApplyItem*) the 3D parts that receive the one material or picture of the add
   list. Lists and items answer 1 for a missing argument. */
typedef struct EAddItem {
    RPartInst* inst;                /* what to insert or apply */
    void*      record;              /* owned copy of the record the new instance gets (lights and
                                       3D parts only), or null */
} EAddItem;

typedef struct EApplyItem {
    RPartInst* target;              /* a 3D part */
} EApplyItem;

ResultCode  EAddListNew(LList** list);
ResultCode  EAddListDel(LList* list);           /* clears, then frees the list */
ResultCode  EAddListClear(LList* list);
ResultCode  EAddListQueryEmpty(LList* list, int32_t* empty);
EAddItem*   EAddItemNew(RPartInst* inst, const void* record);   /* null without an instance */
ResultCode  EAddItemDel(EAddItem* item);
ResultCode  EAddItemAdd(LList* list, EAddItem* item);           /* at the end */
/* Takes the list item out and gives its EAddItem; without the out pointer nothing, 0. */
ResultCode  EAddItemSub(LList* list, LListItem* listItem, EAddItem** item);
ResultCode  EApplyListNew(LList** list);
ResultCode  EApplyListDel(LList* list);
ResultCode  EApplyListClear(LList* list);
ResultCode  EApplyListQueryEmpty(LList* list, int32_t* empty);
EApplyItem* EApplyItemNew(RPartInst* target);
ResultCode  EApplyItemDel(EApplyItem* item);
ResultCode  EApplyItemAdd(LList* list, EApplyItem* item);
ResultCode  EApplyItemSub(LList* list, LListItem* listItem, EApplyItem** item);

/* After a scene definition changed: compiles it and every document that uses it, relinks
   their instances, builds the count new live instances and re-renders. */
ResultCode EdRebuildAllOpenFiles(RPartInst* scene, RPartDef* def, RPartInst** made, int32_t count);

/* The Align to Part list: one item per live, unselected 3D part directly in its scene. */
typedef struct EdPartListItem {
    RPartInst* inst;                /* a 3D part */
    RPartInst* scene;
    RPartInst* view;
    RFile*     file;                /* document file */
    RClump*    box;                 /* outline box in the scene, or null */
    int32_t    reserved;
    float*     corners;             /* eight world box corners, three floats each */
} EdPartListItem;

LList*     EdPartListGet(void);     /* EdPartListItem*, or null: no candidates */
RPartInst* EdPartListSceneGet(void);  /* the scene the list was built for, or null */
/* With Align to Part on, the list of the view's scene (kept when it is already that scene's). */
ResultCode EdPartListRebuild(int32_t view);
/* The drag image of a catalog part instance: a new bitmap (the caller's) of it rendered on the
   background colour; (HBITMAP)-2 for anything else or when none can be made. */
HBITMAP    ESDragViewNew(void* object, int32_t width, int32_t height, int32_t background);

/* The edit-mode word (EditModeFlags), 0x24 at start. */
ResultCode EdModeGet(EditModeFlags* flags);
/* Sets (on nonzero) or clears the flags through the view's scene: 1 without flags or for a
   view without an entry or window. */
ResultCode ESModeSet(EditModeFlags flags, int32_t on, int32_t view);
/* On activation of a view: the alignment mode its scene keeps becomes the engine's; 1 when
   the scene keeps none (it is asked again next time). */
ResultCode ESSceneModeSet(int32_t view);
/* The view becomes the one a click selects in; 1 without an entry. */
ResultCode EdCurrentViewSet(int32_t view);

/* 0 unless a host sets it; 1: catalogs get no world tree and views no entries or windows. */
extern int32_t gbKvcbr;

/* ---- Infos of views and summaries of files -----------------------------------------------
   The four names of a view, each a string of its own (a default when the part has no name):
   made for a view index by any of the five Get calls, freed by any Del call. */
typedef struct ESInfo {
    UStr view;
    UStr scene;
    UStr document;
    UStr file;
} ESInfo;

ESInfo*    ESViewInfoGet(int32_t view);
ResultCode ESViewInfoDel(ESInfo* info);
ESInfo*    ESSceneInfoGet(int32_t view);
ResultCode ESSceneInfoDel(ESInfo* info);
ESInfo*    ESDocInfoGet(int32_t view);
ResultCode ESDocInfoDel(ESInfo* info);
ESInfo*    ESFileInfoGet(int32_t view);
ResultCode ESFileInfoDel(ESInfo* info);
ESInfo*    ESWindowInfoGet(int32_t view);
ResultCode ESWindowInfoDel(ESInfo* info);

/* A file's summary as the template chooser shows it; the strings are the record's own. */
typedef struct EFileSummary {
    FileKind  kind;
    int32_t   kindWord;             /* the file properties' word after the kind */
    uint32_t  version;              /* the summary's two 16-bit words */
    UStr      fileName;             /* the file's name or address; null without a file object */
    int32_t   propWord;             /* the file properties' word after their two 16-bit words */
    SummaryID id;
    UStr      shortName;            /* default "No label" */
    UStr      name;                 /* default "No name" */
    UStr      info;                 /* default "No info" */
    UStr      author;               /* default " " */
    UStr      url;                  /* default empty */
    UStr      copyright;            /* default " " */
    int32_t   ownsBlock;
    void*     block;                /* always null: the summary keeps its block */
} EFileSummary;

/* The templates found in the "template" folders of the program's folder and of the folder
   above it, read as far as their headers: one summary each, in order, then a null pointer.
   A position of the array is the template index that ESFileNew takes until the array is freed
   with the table. Null when the engine is not started or nothing can be made. */
EFileSummary** ESHTblTemplateNew(void);
ResultCode     ESHTblTemplateDel(EFileSummary** summaries);

/* Names: borrowed from the file's string table, or null. */
UStr ESummaryNameGet(RFile* file, RPartInst* inst);
UStr EdFileSummaryNameGet(RFile* file);

/* The name or info an instance shows, rebuilt into *text (its type taken from the string). */
ResultCode ENameFromSummaryBasic(RFile* file, RPartInst* inst, UStr* text);
ResultCode EInfoFromSummaryBasic(RFile* file, RPartInst* inst, UStr* text);

/* ---- Engine clipboard --------------------------------------------------------------------
   Items of copied parts, oldest first, in the engine record's list. All but the list's New
   and Del work on the started engine's record and answer 1 without it. */
typedef struct EClipBoardItem {
    PartKind kind;
    InstSrc* source;                /* owned; null for kinds other than 1, 2, 3, 4, 6 and 16 */
} EClipBoardItem;

LList*          ELClipBoardNew(Engine* engine);
ResultCode      ELClipBoardDel(Engine* engine);
ResultCode      ELClipBoardClear(void);
ResultCode      ELClipBoardQueryEmpty(int32_t* empty);
/* The source is kept only for the kinds above; another stays the caller's. */
EClipBoardItem* EClipBoardItemNew(PartKind kind, InstSrc* source);
ResultCode      EClipBoardItemDel(EClipBoardItem* item);
ResultCode      EClipBoardItemAdd(EClipBoardItem* item);
ResultCode      EClipBoardItemSub(LListItem* position, EClipBoardItem** item);

/* ---- What the runtime calls back while it changes files and instance trees -------------- */
ResultCode EViewMapCompress(RFile* file);       /* before the file's tables are packed */
/* Stores on the parent the assignment of a nested instance's record (path of depth steps). */
ResultCode EdInstInitAssignPropsCreate(RPartInst* parent, RPartInst* nested, uint16_t* path, int32_t depth);
/* Builds the render objects of a twin just added to an instance tree. */
ResultCode EBuildPart(RPartInst* inst);
ResultCode EBuildDeclLight(RPartInst* scene, RPartInst* light);
ResultCode EBuildDecl3d(RPartInst* scene, RPartInst* part);
ResultCode EBuildInsertedView(RFile* file, RPartInst* scene, RPartInst* view);

/* ---- Building files ----------------------------------------------------------------------
   Every document of the file walked into renderer objects, view-map entries and windows: 0
   when one was built or there is none, else the first failure (105 refuses the whole file:
   nesting deeper than a path holds). */
ResultCode EBuildFile(RFile* file, int32_t openFileIndex);
/* The walker's path of contents slots, from a document down to a scene or from a scene down
   to a view. */
#define EBUILDPATH_MAX 32
typedef struct EBuildPath {
    int32_t  count;
    uint16_t steps[EBUILDPATH_MAX];
} EBuildPath;
ResultCode EBuildDeclContainer(RFile* file, struct EViewMap* templ, RPartInst* parent, RPartInst* container,
                               EBuildPath* path, uint16_t slot);
ResultCode EBuildDeclScene(RFile* file, struct EViewMap* templ, RPartInst* parent, RPartInst* scene,
                           EBuildPath* path, uint16_t slot);
ResultCode EBuildDeclView(struct EViewMap* templ, RPartInst* scene, RPartInst* view, EBuildPath* path,
                          uint16_t slot);

/* A view resolved from its view index into the caller's zeroed storage; owns nothing. */
typedef struct EViewRef {
    RFile*     file;                /* document file */
    RPartInst* document;
    RPartInst* scene;
    RPartInst* view;
    HWND       window;              /* view window */
    HWND       viewport;
} EViewRef;

/* ---- Property records ------------------------------------------------------------------
   Each part kind keeps its properties in one of these records, the data of the first node
   instance of its definition. They sit in compiled data blocks and in native files, so they
   are pointer-free and every offset is fixed. Lengths are in metres unless a unit field
   says otherwise, angles in degrees. Fields without a name are only stored, compared and
   copied. */

#ifdef __cplusplus
#define EPROP_ASSERT(cond) static_assert(cond, #cond)
#else
#define EPROP_ASSERT(cond) _Static_assert(cond, #cond)
#endif

typedef struct EPropTexture {       /* record type 10 */
    EUnit    unit;                  /* of the tile size */
    float    tileWidth;
    float    tileHeight;
    int32_t  libraryMode;           /* library-wide texture mode 0..3 */
    int32_t  modeBits;              /* texture mode bits 0x01, 0x02, 0x04 */
    int32_t  option;                /* per-texture option word */
    uint32_t flags;                 /* low byte EPropTextureFlag; byte 25: mixed-state bits of
                                       multi-item edits */
    int32_t  word28;
    int32_t  word32;
} EPropTexture;

typedef uint32_t EPropTextureFlag;
enum {
    TEXFLAG_STRETCH = 0x01,         /* stretch to fit */
    TEXFLAG_OPTION2 = 0x02,         /* texture option 2 instead of 1 */
    TEXFLAG_KEEP_ASPECT = 0x04,
    TEXFLAG_ALLOW_CLIP = 0x08,
    TEXFLAG_CENTRE = 0x10
};

typedef struct EPropMaterial {      /* record type 17 */
    float        darkLight[3];      /* level triples */
    float        flatGlossy[3];
    float        roughSmooth[3];
    float        color[4];          /* red, green, blue, opacity */
    EPropTexture texture;           /* 52 */
    uint32_t     block88[8];        /* record type 11 */
    uint32_t     block120[6];       /* record type 12 */
    uint32_t     flags;             /* 144: 0x01 an imported picture as a tiled material */
    uint32_t     block148[10];      /* record type 15 */
    uint32_t     block188[3];       /* record type 16 */
    int32_t      word200;
} EPropMaterial;

typedef struct EPropLight {         /* record type 18 */
    int32_t type;                   /* 0 point, 1 spot, 2 directional */
    float   color[3];
    float   brightness;
    float   position[3];
    float   direction[3];
    float   cone;                   /* first and second cone angle */
    float   cone2;
    int32_t word52;
    int32_t marker;                 /* 0: no marker model */
    int32_t word60;
} EPropLight;

typedef struct EPropPart {          /* record type 20 */
    EUnit         unit;             /* of the size */
    int32_t       word4;
    float         vector8[3];
    float         sizeFactor;       /* uniform */
    int32_t       displayQuality;   /* EDisplayQuality */
    int32_t       word28;
    uint32_t      faces;            /* snap faces, 4-bit codes, lowest first, 0 ends */
    int32_t       word36;
    int32_t       word40;
    float         vector44[3];
    float         vector56[3];
    float         position[3];      /* 68 */
    float         vector80[3];
    float         vector92[3];
    float         positionMin[3];   /* 104 */
    float         positionMax[3];
    float         orientation[3];   /* 128: about X, Y and Z */
    float         angles140[3];
    float         angles152[3];
    float         orientationMax[3];/* 164 */
    float         orientationMin[3];
    float         size[3];          /* 188, in the record's unit */
    float         vector200[3];
    float         vector212[3];
    float         sizeMin[3];       /* 224 */
    float         sizeMax[3];
    EPropMaterial material;         /* 248 */
    int32_t       words452[16];     /* record type 9 */
    uint32_t      lock;             /* 516: EPartLockFlags */
    int32_t       word520;
    int32_t       word524;
    int32_t       word528;
} EPropPart;

typedef struct EPropAlign {         /* record type 25: align-to-part settings */
    EUnit    unit;
    float    distance;
    uint32_t modeBits;              /* 1 Align to Part, 2 Smart Alignment, 4 Align to Grid */
    int32_t  word12;
} EPropAlign;

typedef struct EPropGrid {          /* record type 8: grid settings */
    EUnit    unit;
    float    tolerance;             /* a fraction of one cell */
    float    spacing[3];            /* in unit */
    int32_t  subdivisions;
    uint32_t flags;                 /* 0x01 snap, 0x02 shown */
    int32_t  word28;
    int32_t  word32;
    int32_t  word36;
} EPropGrid;

typedef struct EPropScene {         /* record type 26; the editors allocate it */
    int32_t    word0;
    float      boxMin[3];           /* scene box */
    float      boxMax[3];
    float      background[3];       /* 28: colour */
    int32_t    displayQuality;      /* 40: 1 = each part uses its own */
    int32_t    word44;
    int32_t    windowLimit;         /* 48: open-window limit */
    EPropAlign align;               /* 52 */
    EPropGrid  grid;                /* 68 */
    int32_t    words108[16];        /* record type 9 */
    float      float172;
    uint32_t   flags;               /* 176: 0x01 texture smoothing, 0x04 lights shown */
    int32_t    word180;
} EPropScene;

typedef struct EPropCamera {        /* record type 21: the camera part of a view */
    int32_t word0;
    float   position[3];
    float   target[3];
    float   up[3];
    float   lens;                   /* 40: focal length in millimetres */
    float   floats44[2];
    float   floats52[2];
    float   zoom;                   /* 60: 1.0 = 100 percent */
    float   floats64[2];
    float   float72;
    int32_t word76;
    int32_t word80;
} EPropCamera;

typedef struct EPropView {          /* record type 24 */
    int32_t     projection;         /* 1 perspective, 0 parallel */
    int32_t     viewType;           /* 0 custom parallel, 1 perspective, 2 top, 3 side, 4 front,
                                       5 isometric */
    int32_t     word8;
    float       walkStep;           /* 12: walking step, in worldUnit */
    float       float16;
    float       box20[6];           /* record type 5 */
    float       float44;
    EUnit       paperUnit;          /* 48: drawing scale: worldLength in worldUnit shows as */
    EUnit       worldUnit;          /*     paperLength in paperUnit; worldUnit is the display unit */
    float       paperLength;
    float       worldLength;
    float       floats64[4];        /* record type 2 */
    int32_t     word80;
    int32_t     word84;
    EPropCamera camera;             /* 88 */
    uint32_t    block172[10];       /* record type 22 */
    uint32_t    block212[23];       /* record type 23 */
    int32_t     words304[16];       /* record type 9 */
    EPropGrid   grid368;            /* record type 8 */
    uint32_t    flags;              /* 408: EPropViewFlag */
    int32_t     word412;
    int32_t     word416;
} EPropView;

typedef uint32_t EPropViewFlag;
enum {
    VIEWFLAG_COLLISION = 0x20,      /* collision detection */
    VIEWFLAG_KEEP_CAMERA = 0x40     /* the camera is stored into the record before saving */
};

EPROP_ASSERT(sizeof(EPropTexture) == 36);
EPROP_ASSERT(offsetof(EPropTexture, flags) == 24);
EPROP_ASSERT(sizeof(EPropMaterial) == 204);
EPROP_ASSERT(offsetof(EPropMaterial, color) == 36);
EPROP_ASSERT(offsetof(EPropMaterial, texture) == 52);
EPROP_ASSERT(offsetof(EPropMaterial, flags) == 144);
EPROP_ASSERT(offsetof(EPropMaterial, block148) == 148);
EPROP_ASSERT(offsetof(EPropMaterial, word200) == 200);
EPROP_ASSERT(sizeof(EPropLight) == 64);
EPROP_ASSERT(offsetof(EPropLight, position) == 20);
EPROP_ASSERT(offsetof(EPropLight, direction) == 32);
EPROP_ASSERT(offsetof(EPropLight, cone) == 44);
EPROP_ASSERT(offsetof(EPropLight, marker) == 56);
EPROP_ASSERT(sizeof(EPropPart) == 532);
EPROP_ASSERT(offsetof(EPropPart, sizeFactor) == 20);
EPROP_ASSERT(offsetof(EPropPart, displayQuality) == 24);
EPROP_ASSERT(offsetof(EPropPart, faces) == 32);
EPROP_ASSERT(offsetof(EPropPart, position) == 68);
EPROP_ASSERT(offsetof(EPropPart, positionMin) == 104);
EPROP_ASSERT(offsetof(EPropPart, orientation) == 128);
EPROP_ASSERT(offsetof(EPropPart, orientationMax) == 164);
EPROP_ASSERT(offsetof(EPropPart, size) == 188);
EPROP_ASSERT(offsetof(EPropPart, sizeMin) == 224);
EPROP_ASSERT(offsetof(EPropPart, material) == 248);
EPROP_ASSERT(offsetof(EPropPart, words452) == 452);
EPROP_ASSERT(offsetof(EPropPart, lock) == 516);
EPROP_ASSERT(sizeof(EPropAlign) == 16);
EPROP_ASSERT(sizeof(EPropGrid) == 40);
EPROP_ASSERT(offsetof(EPropGrid, subdivisions) == 20);
EPROP_ASSERT(sizeof(EPropScene) == 184);
EPROP_ASSERT(offsetof(EPropScene, background) == 28);
EPROP_ASSERT(offsetof(EPropScene, displayQuality) == 40);
EPROP_ASSERT(offsetof(EPropScene, windowLimit) == 48);
EPROP_ASSERT(offsetof(EPropScene, align) == 52);
EPROP_ASSERT(offsetof(EPropScene, grid) == 68);
EPROP_ASSERT(offsetof(EPropScene, grid.flags) == 92);
EPROP_ASSERT(offsetof(EPropScene, flags) == 176);
EPROP_ASSERT(sizeof(EPropCamera) == 84);
EPROP_ASSERT(offsetof(EPropCamera, lens) == 40);
EPROP_ASSERT(offsetof(EPropCamera, zoom) == 60);
EPROP_ASSERT(sizeof(EPropView) == 420);
EPROP_ASSERT(offsetof(EPropView, walkStep) == 12);
EPROP_ASSERT(offsetof(EPropView, paperUnit) == 48);
EPROP_ASSERT(offsetof(EPropView, worldLength) == 60);
EPROP_ASSERT(offsetof(EPropView, camera) == 88);
EPROP_ASSERT(offsetof(EPropView, camera.position) == 92);
EPROP_ASSERT(offsetof(EPropView, camera.target) == 104);
EPROP_ASSERT(offsetof(EPropView, camera.lens) == 128);
EPROP_ASSERT(offsetof(EPropView, camera.zoom) == 148);
EPROP_ASSERT(offsetof(EPropView, block212) == 212);
EPROP_ASSERT(offsetof(EPropView, words304) == 304);
EPROP_ASSERT(offsetof(EPropView, flags) == 408);

/* Record types, 0 to 28; the engine's layout table describes each field by field. */
typedef int32_t EPropTypeId;
enum {
    EPROPTYPE_TEXTURE = 10,
    EPROPTYPE_BACKGROUND = 13,
    EPROPTYPE_MATERIAL = 17,
    EPROPTYPE_LIGHT = 18,
    EPROPTYPE_PART = 20,
    EPROPTYPE_CAMERA = 21,
    EPROPTYPE_VIEW = 24,
    EPROPTYPE_SCENE = 26,
    EPROPTYPE_COUNT = 29
};

/* The record type of a part kind's properties and the record's size in bytes: pictures 10
   (36), materials 17 (204), lights 18 (64), 3D parts 20 (532), backgrounds 13 (28), scenes 26
   (184), views 24 (420). Kinds without a record give -1 and 0. */
static inline EPropTypeId EPropTypeOfKind(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE: return EPROPTYPE_TEXTURE;
    case PART_MATERIAL: return EPROPTYPE_MATERIAL;
    case PART_LIGHT: return EPROPTYPE_LIGHT;
    case PART_3D: return EPROPTYPE_PART;
    case PART_BACKGROUND: return EPROPTYPE_BACKGROUND;
    case PART_SCENE: return EPROPTYPE_SCENE;
    case PART_VIEW: return EPROPTYPE_VIEW;
    default: return -1;
    }
}

static inline int32_t EPropSizeOfKind(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE: return (int32_t)sizeof(EPropTexture);
    case PART_MATERIAL: return (int32_t)sizeof(EPropMaterial);
    case PART_LIGHT: return (int32_t)sizeof(EPropLight);
    case PART_3D: return (int32_t)sizeof(EPropPart);
    case PART_BACKGROUND: return 28;
    case PART_SCENE: return (int32_t)sizeof(EPropScene);
    case PART_VIEW: return (int32_t)sizeof(EPropView);
    default: return 0;
    }
}

/* Appends to list one RInstInit per differing primitive field of two records of the type:
   an immediate value of the new record, its target path (relative to the record) the
   field indices path[0..depth] of each level. path holds RINSTPATH_MAX indices. Floats that
   compare equal or unordered count as equal. 3 out of memory, 1 for bad arguments or a
   failed append. */
ResultCode EPropCmp(const void* newRec, const void* baseRec, EPropTypeId type, LList* list,
                    uint16_t* path, int32_t depth);

EPropMaterial* EPropMaterialNew(void);
ResultCode     EPropMaterialInit(EPropMaterial* m);   /* keeps bytes 148 to 199 */
ResultCode     EPropMaterialDel(EPropMaterial* m);
EPropLight*    EPropLightNew(void);
ResultCode     EPropLightInit(EPropLight* l);         /* all zero */
ResultCode     EPropLightDel(EPropLight* l);
EPropPart*     EPropPartNew(void);
ResultCode     EPropPartInit(EPropPart* p);           /* keeps 8-23, 32-39, 56-67, 452-515 */
ResultCode     EPropPartDel(EPropPart* p);
EPropView*     EPropViewNew(void);
ResultCode     EPropViewInit(EPropView* v);   /* keeps 116-127, 132-139, 152-159, 212-215, 304-407 */
ResultCode     EPropViewCopy(EPropView* dst, const EPropView* src);
ResultCode     EPropViewDel(EPropView* v);

/* 1 when any component differs (exact float comparison), else 0. */
int32_t EVectorIsDifferent(const float* a, const float* b);
int32_t EColorRGBIsDifferent(const float* a, const float* b);
int32_t EColorRGBAIsDifferent(const float* a, const float* b);

/* ---- Undo lists -------------------------------------------------------------------------
   A scene twin's undo list is an LList of steps, oldest at the head, at most five. A step
   holds the records of one commit in the order they were made. */
typedef int32_t EUndoOp;
enum { UNDO_NONE = 0, UNDO_ADD = 1, UNDO_DELETE = 2, UNDO_RESIZE = 3, UNDO_MOVE = 4, UNDO_ROTATE = 5 };

typedef struct EUndoItem {
    RPartInst* inst;                /* what changed */
    RPartInst* view;                /* where, to select it again */
    void*      record;              /* property record before the change: an EPropLight of a
                                       light, an EPropPart of a 3D part, else null; owned */
    EUndoOp    op;
} EUndoItem;

typedef struct EUndoListItem {
    LList* items;                   /* EUndoItem* */
} EUndoListItem;

ResultCode EUndoListNew(LList** list);
ResultCode EUndoListDel(LList* list);
ResultCode EUndoListClear(LList* list);                   /* and greys the Undo command */
ResultCode EUndoListQueryEmpty(LList* list, int32_t* empty);
ResultCode EUndoListItemNew(EUndoListItem** step);
ResultCode EUndoListItemDel(EUndoListItem* step);
ResultCode EUndoListItemClear(EUndoListItem* step);
ResultCode EUndoListItemQueryEmpty(EUndoListItem* step, int32_t* empty);
/* Appends the step, dropping the oldest of five; a step without records is freed instead. */
ResultCode EUndoListItemAdd(LList* list, EUndoListItem* step);
ResultCode EUndoListItemSub(LList* list, LListItem* listItem, EUndoListItem** step);
ResultCode EUndoListItemSubDel(LList* list, LListItem* listItem);
EUndoItem* EUndoItemNew(RPartInst* inst, RPartInst* view, const void* record, EUndoOp op);
ResultCode EUndoItemDel(EUndoItem* item);
ResultCode EUndoItemAdd(EUndoListItem* step, EUndoItem* item);
ResultCode EUndoItemSub(EUndoListItem* step, LListItem* listItem, EUndoItem** item);
ResultCode EUndoRecord(EUndoListItem* step, RPartInst* view, RPartInst* inst, const void* record,
                       EUndoOp op);
/* Replays and drops the newest step of the scene twin's list. */
ResultCode EUndo(RPartInst* scene);

/* ---- Units and numbers ------------------------------------------------------------------ */
int32_t    EUnitIsValid(EUnit code);       /* 0 to 14 and 99 */
int32_t    EUnitIsMetric(EUnit code);      /* 0 to 4 */
int32_t    EUnitIsEnglish(EUnit code);     /* 5 to 14 */
UStr       EUnitNameGet(EUnit code);       /* new work strings, or null */
UStr       EUnitAbbrevNameGet(EUnit code);
/* 1 for an invalid unit or light-years; equal units copy the value. */
ResultCode EUnitsConvert(EUnit from, EUnit to, const float* value, float* result);
/* 0 to 3 decimals by magnitude, at least six characters wide, cut to the buffer's size. */
ResultCode EFormatedFloat(char* buffer, size_t size, float value);

/* ---- Euler angles ----------------------------------------------------------------------- */
typedef struct EulerAngles {
    float x, y, z;                  /* radians */
    float w;                        /* the order code */
} EulerAngles;

/* The angles of the upper-left 3 x 3 part of matrix (element (r, c) at 4r + c). */
EulerAngles* EulerFromMatrix(EulerAngles* angles, const float* matrix, int32_t order);

/* ---- Pictures: packed DIBs and picture files ---------------------------------------------
   A packed DIB is one movable global memory block: a 40-byte BITMAPINFOHEADER, its colour
   table, then the pixel rows bottom-up, each padded to a multiple of 4 bytes. Whoever
   receives one owns it and frees it with EDIBDestroy. Formats go by the name's extension
   (the text after its last dot, "bmp" without one), without regard to case: "bmp", "jpg"
   and "jpeg"; "gif" is known but refused. Names are type '1' strings, paths or URLs. */
ResultCode EDIBLoadFromFile(HGLOBAL* dib, UStr name);
ResultCode EDIBLoad(HGLOBAL* dib, FileT* file, const char* extension);   /* from the position */
/* Writes a temporary file beside the target and replaces the target only when all went well. */
ResultCode EDIBSaveToFile(HGLOBAL dib, UStr name);
ResultCode EDIBSave(HGLOBAL dib, FileT* file, const char* extension);    /* a write's own code */
ResultCode EBitmapSaveToFile(HBITMAP bitmap, UStr name);
ResultCode EBitmapSave(HBITMAP bitmap, FileT* file, const char* extension);
/* "bmp": 24 bits above 8 bits per pixel; any other extension or none: the bitmap's own depth;
   32 bits always become 24. */
ResultCode EDIBCreateFromBitmap(HGLOBAL* dib, HBITMAP bitmap, const char* extension);
ResultCode EBitmapCreateFromDIB(HBITMAP* bitmap, HGLOBAL dib, HDC dc);
/* 16-bit rasters become 24-bit DIBs, blue-green-red for "bmp", red-green-blue otherwise. */
ResultCode EDIBCreateFromRaster(HGLOBAL* dib, RRas* raster, const char* extension);
ResultCode EDIBCreatePalette(HGLOBAL dib, HPALETTE* palette);   /* none (0) without a colour table */
/* Stretches the source rectangle of the rows into the destination rectangle. The window and
   the last three words are not read. */
ResultCode EDIBDraw(HGLOBAL dib, HWND window, HDC dc, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                    int32_t srcBottom, int32_t dstLeft, int32_t dstTop, int32_t dstRight, int32_t dstBottom,
                    int32_t unused1, int32_t unused2, int32_t unused3);
/* Copies the source rectangle to (x, y); with a mask, white mask pixels leave the target. */
ResultCode EBitmapDraw(HDC dc, HBITMAP bitmap, HBITMAP mask, const RECT* source, int32_t x, int32_t y);
ResultCode EBitmapUpSideDown(HBITMAP* bitmap, HDC dc);
ResultCode EDIBSizeGet(HGLOBAL dib, int32_t* width, int32_t* height);
ResultCode EDIBDestroy(HGLOBAL dib);   /* null accepted */
/* The top-left width x height pixels of the camera's last picture as a new bitmap, or
   (HBITMAP)KV_BAD_HANDLE. */
HBITMAP    ECameraBitmapGet(RCam* camera, int32_t width, int32_t height);
ResultCode EGraphicSave(RCam* camera, UStr name);   /* BMP or JPEG by the name's extension */
ResultCode EDIBSystemInit(void);
ResultCode EDIBSystemRelease(void);

/* ---- Metafiles ---------------------------------------------------------------------------
   A drawing kept as filled polygons of integer vertices, one 0x00RRGGBB colour each, in the
   order they were made; a polygon's position (0 to count - 1) is its place in that order.
   Getters leave their out value untouched for a position outside the range. */
typedef struct EMetafilePolygon {
    int32_t  count;
    POINT*   vertices;
    uint32_t color;                 /* 0x00RRGGBB */
} EMetafilePolygon;

typedef struct EMetafile {
    int32_t  count;
    LHTable* polygons;              /* EMetafilePolygon* */
} EMetafile;

EMetafile* EMetafileNew(void);
ResultCode EMetafileDestroy(EMetafile* set);   /* null accepted */
ResultCode EMetafileCreatePolygon(EMetafile* set, const POINT* vertices, int32_t count, uint32_t color,
                                  void* unused);
ResultCode EMetafileCreateFromEMF(EMetafile** set, HENHMETAFILE emf);
ResultCode EMetafileCreateFromWMF(EMetafile** set, HMETAFILE wmf);
/* size bytes from the file's position as "wmf" or "emf" data. */
ResultCode EMetafileLoad(EMetafile** set, FileT* file, uint32_t size, const char* extension);
ResultCode EMetafileLoadFromFile(EMetafile** set, UStr name);
EMetafile* EMetafileLoadFromResource(HINSTANCE module, LPCSTR name);   /* type "WMF"; null on failure */
ResultCode EMetafileClone(EMetafile** copy, EMetafile* set);
ResultCode EMetafileGetNumPolygons(EMetafile* set, int32_t* count);
ResultCode EMetafilePolygonGetNumVertices(EMetafile* set, int32_t position, int32_t* count);
ResultCode EMetafilePolygonGetVertices(EMetafile* set, int32_t position, POINT** vertices); /* not a copy */
ResultCode EMetafilePolygonGetColor(EMetafile* set, int32_t position, uint32_t* color);
ResultCode EMetafilePolygonSetColor(EMetafile* set, int32_t position, uint32_t color);
ResultCode EMetafilePolygonSetVertices(EMetafile* set, int32_t position, const POINT* vertices, int32_t count);
ResultCode EMetafileRender(EMetafile* set, int32_t unused, HDC dc);
/* Moves the drawing so that the mean of its vertices lies on (x, y). */
ResultCode EMetafileCenter(EMetafile* set, int32_t x, int32_t y);
/* Turns every vertex by angle radians about (x, y); results truncated toward zero. */
ResultCode EMetafileRotate(EMetafile* set, float angle, int32_t x, int32_t y);

/* ---- Bounding boxes ------------------------------------------------------------------------
   Hierarchy callbacks growing box (min x, y, z, max x, y, z) over the clump's world or own
   box; 0 (box untouched) when the clump has none. */
RClump* EBBoxCalculate(RClump* clump, void* box);
RClump* EBBoxCalculateLocal(RClump* clump, void* box);
/* A box clump around the hierarchy's own box, turned and placed by the clump's matrix; in no
   scene; null when it cannot be made. mode: 2 wire frame, 4 solid. */
RClump* EBBoxCreateRotated(RClump* clump, float red, float green, float blue, float opacity, int32_t mode);
/* The material on every polygon of the clump: the clump, or null when refused. */
RClump* EClumpMaterialSet(RClump* clump, void* material);

/* ---- Clump geometry ---------------------------------------------------------------------- */
ResultCode EClumpPolygonMatSet(RClump* clump, RMat* material);   /* 6 when the renderer refuses */
RClump*    SetMaterialOpacity(RClump* clump, float opacity);
RPoly*     SetPolygonMatOpacity(RPoly* polygon, float opacity);
/* Points and normals three floats each, texture coordinates two; sides indices per polygon,
   numbered from 1. Normals of exactly (0, 0, 0) are not set. 1 when a vertex is refused. */
ResultCode EClumpGeometryAdd(RClump* clump, int32_t vertexCount, const float* points, const float* normals,
                             const float* uvs, int32_t sides, int32_t polygonCount, const int32_t* indices);
/* 1 (nothing written) unless both the largest u and the largest v are above 0. */
ResultCode EClumpUVBoundsGet(RClump* clump, float* minU, float* minV, float* maxU, float* maxV);
/* target's coordinates = scale x the same vertex's coordinates in source + offset. */
ResultCode EClumpUVTransform(RClump* target, RClump* source, float scaleU, float scaleV, float offsetU,
                             float offsetV);

/* ---- 3D Studio conversion ----------------------------------------------------------------
   A 3D Studio stream (kind 6, mode 1 or 3) of size bytes from the file's position into a new
   clump in *out, in no scene and the caller's. 0 only with a clump; 1 when the converter
   cannot start; these codes for refused arguments; otherwise the converter's own code. */
#define E3DS_NO_SOURCE ((ResultCode)0xF0F00001)
#define E3DS_BAD_KIND  ((ResultCode)0xF0F00002)
#define E3DS_BAD_MODE  ((ResultCode)0xF0F00003)
ResultCode ConvertFromFile(FileT* source, RClump** out, int32_t kind, int32_t mode, uint32_t flags, uint32_t size);

/* ---- Building scenes ---------------------------------------------------------------------
   EDisplayQuality codes: 2 points; 3, 4 wire frame; 0, 1, 5, 8 solid and flat; any other
   solid and smooth. Sets the code on the material of every polygon of the clump (not of its
   children); answers the clump. */
RClump*    EClumpRenderModeSet(RClump* clump, int32_t code);
/* Rebuilds the lights and materials directly in the scene with the brightness options as the
   settings file now has them; every one is tried, the first failure is returned. */
ResultCode ESceneBrightnessUpdate(RPartInst* scene);

/* What the renderer holds for a scene, zeroed by the caller. */
typedef struct ERwInfo {
    uint32_t rootClumps;            /* set */
    uint32_t polygons;              /* added to */
    uint32_t clumps;                /* added to */
} ERwInfo;

/* The scene of a view: its root clumps (set), and every clump of their hierarchies and all
   their polygons (added). 1 without a record or for an unknown view. */
ResultCode RwInfoGet(int32_t view, ERwInfo* info);
/* Walk callbacks of the statistics: per root clump, and per clump of its hierarchy. */
RClump* ForAllClumpsInScenePtr(RClump* clump, void* record);
RClump* ForAllClumpsInHierarchyPtr(RClump* clump, void* record);

/* Rebuilds every light and material of every open file with the brightness options as the
   settings file now has them, then asks every view window to repaint. Every file is tried;
   the first failure is returned. 1 when the engine is not started. */
ResultCode ESBrightnessUpdate(void);

/* ---- Views ---------------------------------------------------------------------------- */
/* A scroll bar or distance slider action: control 0x4001 horizontal, 0x4002 vertical, 0x4004
   slider; code 1 line up, 2 line down, 3 page up, 4 page down, 5 thumb position, 6 track. */
typedef struct SScrollEventInfo {
    int32_t     control;
    int32_t     code;
    SCROLLINFO* info;
} SScrollEventInfo;

/* Showing, painting and closing: the view index names the view everywhere. */
ResultCode ESWindowViewShow(int32_t view);
ResultCode ESViewRender(int32_t view);            /* from the view's WM_PAINT */
ResultCode ESViewRenderAllOpenViews(int32_t refresh);
ResultCode ESViewClose(int32_t view);             /* the view-map entry stays */
int32_t    ESViewIsLast(int32_t view);            /* 1: no other open view of its file */
int32_t    ESViewIsParallel(int32_t view);
ResultCode ESViewSizeSet(int32_t view, const RECT* rect);
ResultCode ESViewSizeGet(int32_t view, void* out);   /* always 1 */

/* Lens (millimetres) and zoom (percent) of a view; both go through the view record. */
ResultCode ESViewLensGet(int32_t view, float* lens);
ResultCode ESViewZoomGet(int32_t view, float* zoom);
ResultCode ESViewZoom(int32_t view, float value);
ResultCode ESViewZoomWindowSize(int32_t view, float* zoom, int32_t unused);

/* Camera tools (radians; plane and axis codes 1 Top, 2 Side, 4 Front) and turning the
   selection (degrees). */
ResultCode ESToolsCameraMove(int32_t view, int32_t plane, float angle, float distance);
ResultCode ESToolsCameraRotate(int32_t view, int32_t axis, float angle);
ResultCode ESViewStepsizeGet(int32_t view, float* metres);
ResultCode ESViewRotate(int32_t view, float degrees);
ResultCode ESViewObjReset(int32_t view);

/* Light markers (view -1: every view), grid, toolbar buttons and the view combo. */
ResultCode ESViewShowLights(int32_t view, int32_t on);
ResultCode ESViewShowGrid(int32_t view, int32_t on);
int32_t    ESViewGridStateGet(int32_t view);      /* 2 shown, else 0 */
ResultCode ESViewToolBarReset(int32_t view);
ResultCode ESToolBarViewComboReset(int32_t view, HWND combo);

/* Scroll bar (control 0x4001 or 0x4002) and distance slider settings of a parallel view. */
ResultCode ESViewScrollBarReset(int32_t view, SCROLLINFO* info, int32_t control);
ResultCode ESViewDistAdjustReset(int32_t view, SCROLLINFO* info);

/* The turntable step (2 degrees about the vertical) and the scene stubs, which answer 0. */
ResultCode ESSceneCycle(int32_t view, int32_t unused);
ResultCode ESSceneLoopStart(int32_t view);
ResultCode ESSceneLoopStop(int32_t view);
ResultCode ESSceneClose(int32_t view);
ResultCode ESSceneRender(int32_t view);
ResultCode ESDocClose(int32_t view);

/* A cursor model one unit in front of a view's camera. */
ResultCode EDisplayWalkThruCursor(ESEvent* event, RClump* clump);
ResultCode ERefreshWalkThruCursor(RCam* camera, RClump* clump);
ResultCode EDestroyWalkThruCursor(RClump* clump);
ResultCode ECreateWalkThruCursor(ESEvent* event, RClump** clump);
/* ---- Saving and Save As ------------------------------------------------------------------
   The native save of the file of a view (the cameras of its keep-camera views stored first),
   and Save As by the type's code: natively as project (1) or template (4), or an export of the
   view's scene (64 VRML 1.0, 128 VRML 2.0, 256 HTML page, 512 JPEG, 1024 BMP). Every file is
   written beside its target and replaces it only when complete. */
ResultCode ESSceneSave(int32_t view);
ResultCode ESSceneSaveAs(int32_t view, UStr path, FileSaveType* type);
/* Stores the camera of every view of the open file whose record keeps its camera. */
ResultCode EFileViewCamerasStore(int32_t openFileIndex);
/* Recompiles the scene definitions and relinks them in every open file. */
ResultCode EdRelinkAllOpenFiles(RPartDef** scenes, int32_t count);

/* One selected light or 3D part; the selection is an LList of these, newest at the end, that
   exists only while something is selected. The exporters read it. */
typedef struct EdSelListEntry {
    RPartInst* inst;
    RPartInst* scene;
    RPartInst* view;
    RFile*     file;                /* of the document that holds the instance */
    RClump*    box;                 /* selection box, or null */
    LList*     handles;             /* EdHandle*, or null */
    intptr_t   reserved;            /* 0 */
} EdSelListEntry;

/* ---- Object commands of the world window, and lookups -------------------------------------
   Deleting a catalog item removes its definition from the catalog for good (saving it at once)
   and cleans every other open file; the window is not used. */
ResultCode ESObjDelete(RPartInst* inst, int32_t openFileIndex, HWND window);
/* The Properties dialog of an item or of a file (by the index when none is given); a cancel
   gives 0. */
ResultCode ESObjPropNew(RPartInst* inst, int32_t openFileIndex, HWND window);
ResultCode ESObjFilePropNew(RFile* file, int32_t openFileIndex, HWND window);
/* A light or a 3D part into the emptied clipboard; anything else leaves it alone (0). */
ResultCode ESObjCopy(RPartInst* inst, int32_t openFileIndex);
ResultCode ESPartInfoGet(int32_t word);   /* does nothing */

/* ---- Selection: queries of the list above and the pick under the mouse ------------------ */
LList*          EdSelListGet(void);                 /* null: nothing selected */
/* Kind flags ORed over the selected items (0x8000 material, 0x4000 light, 0xA000 3D part) and
   their count, both 0 first; 1 for no flags pointer or a list without entries. */
ResultCode      EdSelListItemTypes(uint32_t* flags, uint32_t* count);
EdSelListEntry* EdSelListItem(RPartInst* inst);     /* null: not selected */
int32_t         EdSelListIsPartType(PartKind kind); /* 1: every selected item is of the kind */

/* What lies under the event's mouse position: kind 5 a handle of a selected item, 2 a light
   or 3D part, -1 nothing; the open-file word names the view's file. */
ResultCode ESPickScene(ESEvent* event, ESPickInfo* pick);
/* ---- Catalog item previews and object viewers ----------------------------------------------
   A private scene showing one catalog item (a 3D part copied to the origin, or the sample cube
   wearing a material or picture) with the lights inside it, and its camera. */
typedef struct ESObjView {
    RCam*      camera;
    RScene*    scene;
    RClump*    object;              /* the clump shown */
    float      centre[3];           /* of the object's bounding box */
    RPartInst* instance;            /* shown by an object viewer; null for a notebook preview */
    HWND       window;              /* the object viewer's window, or null */
} ESObjView;

/* A new 64 x 64 bitmap of a catalog item on the window colour (the caller's), or
   (HBITMAP)KV_BAD_HANDLE for anything but a part instance or when none can be made. */
HBITMAP    EPreviewNew(void* object);
/* 1 when an argument is null or no open file has that index; else the scene builder's code. */
ResultCode ESObjViewNew(RPartInst* inst, int32_t openFileIndex, ESObjView* view, HWND window);
/* Destroys the scene (with the object) and the camera; 1 when any of them is missing. */
ResultCode ESObjViewDestroy(ESObjView* view);
ResultCode ESObjViewRender(HWND window, HDC dc, ESObjView* view);
/* 1 when the point of the window hits the object, else 0. */
int32_t    ESObjViewPick(ESObjView* view, POINT point);
/* Turns the object about its centre: move.x degrees about the camera's up vector, move.y about
   its right vector. */
ResultCode ESObjViewSpin(ESObjView* view, POINT move);

/* ---- Camera paths ----------------------------------------------------------------------------
   Read from a hand-edited settings file of the program's folder, played one frame per tick. */
typedef struct EPathPoint {
    float   position[3];
    float   lookAt[3];              /* looked at while travelling toward this point */
    float   unused[3];
    float   frameCount;             /* negative in the file: that many frames from the previous
                                       point; stored made positive */
    float   eleventh;
    int32_t frames;                 /* frames made */
    float*  frameArray;             /* frames x (x, y, z, spare), or null */
} EPathPoint;

typedef struct EPath {
    char        name[64];
    int32_t     pointCount;
    int32_t     loop;               /* read, not played */
    int32_t     spline;             /* read, not played */
    int32_t     active;             /* 1 while the path plays on a view */
    EPathPoint* points;
} EPath;

typedef struct EPathPlay {
    EPath*  path;
    int32_t view;
    int32_t restart;                /* 1 starts at the first segment; cleared by the run */
} EPathPlay;

/* Path number 0..9 of the file named by the program's folder and fileName ("\PATHS.INI");
   null when it is missing, empty or unreadable. */
EPath*     EPathRead(int32_t number, UStr fileName);
ResultCode EPathDel(EPath* path);
/* One frame: the view's camera moved along the path and its window invalidated. */
ResultCode ESPathRun(EPathPlay* play);

/* ---- Printing a view ------------------------------------------------------------------------
   The view's picture on one page of the printer, inside the page setup's margins. 0 printed;
   1 for missing arguments, objects or a refused print. */
ResultCode ESViewPrint(int32_t view, HDC dc, PrintOptions* options);

/* ---- The parts report, image import, the catalog browser and template properties, for the
   shell's commands. The report: 1 while a report window exists; printed on a printer's
   device context; repainted in the stored report font. Import Image: 2 when cancelled. The
   catalog browser on a material's or 3D part's definition. A template's properties, read
   only. */
int32_t    SEdReportWindowIsActive(void);
ResultCode SEdReportPrint(HDC dc);
ResultCode SEdReportUIFontSet(void);
ResultCode EdImportImage(HWND owner, int32_t unused);
ResultCode ESCatalogView(HWND owner, RPartInst* inst, int32_t openFile);
ResultCode ESTemplatePropertiesShow(HWND owner, EFileSummary* summary);

#ifdef __cplusplus
}
#endif

#endif
