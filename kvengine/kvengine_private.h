/* What the engine's own sources and tests share beyond what kvengine.dll exports. */
#ifndef KVENGINE_PRIVATE_H
#define KVENGINE_PRIVATE_H

#include <windows.h>
#include <stdint.h>
#include "kvengine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Property record layouts ----------------------------------------------------------------
   The layout of every record type, field by field, in the engine's data. A field kind of 0
   or more is a nested record type, a negative one a BuiltinPrimitive. A field's position in
   its type's list is its index in initialiser paths. */
typedef struct EPropField {
    int32_t kind;
    int32_t offset;
} EPropField;

typedef struct EPropType {
    int32_t           size;
    int32_t           count;
    const EPropField* fields;
} EPropType;

extern const EPropType EPropLayout[EPROPTYPE_COUNT];

/* ---- Property-initialiser writers ---------------------------------------------------------
   A change of a record's fields becomes initialisers in a holder's contents (the
   definition-side instance). Paths: the caller's prefix (with room for one more element),
   then 0, then the field path. Removers take the change mask; adders also the prefix and the
   edited record. */
/* The field indices of the field at a byte offset, depth levels deep. */
ResultCode EPropPathFromOffset(uint16_t* out, EPropTypeId type, int32_t offset, int32_t depth);
/* The primitive code (PRIM_...) of the field at the offset, PRIM_NONE outside the record. */
int32_t    EPropPrimitiveAt(EPropTypeId type, int32_t offset);
ResultCode EdInstInitPathSet(RInstPath* slot, uint16_t* buffer, int32_t count);
ResultCode EdInstInitFloatSet(RInstInit* init, float value);
ResultCode EdInstInitIntSet(RInstInit* init, int32_t value);
ResultCode EdInstInitWordSet(RInstInit* init, uint32_t value);
ResultCode EdInstInitFloatMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                               const uint16_t* fieldPath, int32_t fieldDepth, float value);
ResultCode EdInstInitIntMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                             const uint16_t* fieldPath, int32_t fieldDepth, int32_t value);
ResultCode EdInstInitCopyMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                              const uint16_t* fieldPath, int32_t fieldDepth, const uint16_t* source,
                              int32_t sourceLength);
ResultCode EdPartInstInitsRemove(void* holder, uint32_t mask);
ResultCode EdLightInstInitsRemove(void* holder, uint32_t mask);
ResultCode EdMaterialInstInitsRemove(void* holder, uint32_t mask);
ResultCode EdViewInstInitsRemove(void* holder, uint32_t mask);
ResultCode EdSceneInstInitsRemove(void* holder, uint32_t mask);
ResultCode EdPartInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                              const EPropPart* record);
ResultCode EdLightInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                               const EPropLight* record);
/* current: the material's record before the edit (its colour kept by an opacity-only edit). */
ResultCode EdMaterialInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                  const EPropMaterial* record, const EPropMaterial* current);
ResultCode EdViewInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                              const EPropView* record);
ResultCode EdSceneInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                               const EPropScene* record);
/* Whether a path targets a 3D part's material slot; 1 for a path of fewer than 4 elements. */
ResultCode EdMaterialAssignMatch(const uint16_t* path, int32_t length, int32_t* match);
/* The copy of a part's own material child (source prefix) into its material slot. */
ResultCode EdMaterialAssignMake(void* holder, uint16_t* target, int32_t targetLength, uint16_t* source,
                                int32_t sourceLength);

/* ---- Small helpers of the engine's sources ------------------------------------------------ */
/* Toward zero, clamped into the 32-bit range; not a number gives 0. */
int32_t EFloatTruncate(float v);

/* A device capability (GetDeviceCaps index) of the desktop window's device context; 0 when
   it cannot be had. */
int32_t EDesktopCapsGet(int32_t index);

/* A part instance held in a contents or declaration table slot, or null for anything else. */
RPartInst* EPartInstAt(LHTable* table, int32_t slot);

/* The property record of an instance-tree part (its propLoc points there), or null. */
static inline void* EInstProps(const RPartInst* inst)
{
    return inst && inst->propLoc != 0 && inst->propLoc != -1 ? (void*)inst->propLoc : NULL;
}

/* The render data of a part of that kind, or null for another kind or none. */
static inline void* EInstRender(const RPartInst* inst, PartKind kind)
{
    return inst && inst->kind == kind ? inst->render : NULL;
}

/* Neither deleted (kept for undo) nor gone. */
static inline int32_t EInstIsLive(const RPartInst* inst)
{
    return inst->state != PARTSTATE_DELETED && inst->state != PARTSTATE_GONE;
}

/* ---- Runtime objects as the engine walks them ------------------------------------------- */
DeclTypeCode EDeclCode(const void* obj);            /* 0 for null */
/* The contents table of a definition or instance of any kind; null for other objects. */
LHTable*     EDeclContents(void* obj);
/* The state word (RPartState) of a definition or instance; -1 for other objects. */
RPartState   EDeclState(const void* obj);
/* Nonzero for definitions and instances of every kind (what has contents and a state). */
int32_t      EDeclIsObject(const void* obj);
/* Nonzero for node, event, action and part instances. */
int32_t      EDeclIsInstance(const void* obj);

/* ---- Scene editing services that the undo replay calls ----------------------------------- */
ResultCode EdSelListClear(EViewRef* ref);
ResultCode EdSelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file);
ResultCode EdSelListRemove(RPartInst* inst);
ResultCode EdInstRenderRemove(RFile* file, RPartInst* parent, RPartInst* inst, int32_t flag);
ResultCode EdInstRenderRestore(RFile* file, RPartInst* scene, RPartInst* inst);
ResultCode EdInstPropsApply(RPartInst* inst, RFile* file, RPartInst* scene, void* record,
                            uint32_t fieldMask, int32_t rebuild);
ResultCode EdModeChange(EditModeFlags flag, int32_t on, EViewRef* ref);

/* ---- Instance editing -------------------------------------------------------------------- */
/* The renderer's scene of a scene instance, or null. */
RScene*    ESceneRwGet(RPartInst* scene);
/* The scene's definition and the file that holds it (found by identifier counts as found). */
ResultCode EdSceneDefFind(RFile* file, RPartInst* scene, RFile** defFile, RPartDef** def);
typedef struct EdInsertContext {
    RPartInst* scene;               /* to insert into */
    LList*     add;                 /* EAddItem* */
    LList*     apply;               /* EApplyItem*, or null */
} EdInsertContext;

/* Inserts the add list into the scene, or applies its one item to every apply target; the new
   declaration instances are appended to *made (C heap, grown by one per instance) when given. */
ResultCode EdAddListInsert(EdInsertContext* context, RPartInst*** made, int32_t* madeCount);
ResultCode EAddListAppend(LList* list, RPartInst* inst, const void* record);
ResultCode EApplyListAppend(LList* list, RPartInst* target);
ResultCode EAddItemSubDel(LList* list, LListItem* listItem);
ResultCode EApplyItemSubDel(LList* list, LListItem* listItem);
ResultCode EdAddItemInstantiate(RPartInst* scene, RPartInst* item, const void* record, RPartInst** out);
/* The nesting path of a declaration-side instance: the scene definition's declaration slot,
   then one content index per level (own children marked); its length. */
ResultCode EdNestPathGet(RFile* defFile, RPartDef* def, RPartInst* twin, uint16_t* path, int32_t* length);
ResultCode EdApplyItemNest(RPartInst* scene, RPartInst* target, RPartInst* item, const void* record,
                           RPartInst** out);
/* Takes the material children out of a live 3D part and of its declaration-side twin. */
ResultCode EdInstMaterialsRemove(RPartInst* target);
ResultCode EdMaterialAssignsRemove(RPartInst* part);
ResultCode EdMaterialAssignAdd(RFile* file, RPartInst* scene, RFile* defFile, RPartDef* def,
                               RPartInst* material, RPartInst* part);

/* ---- Edit modes, the current view, stored scene and view fields ------------------------- */
RPartInst* EdCurrentViewGet(void);      /* the view a click selects in, or null */
/* The selection's handle clumps taken out of their scenes or put back. */
ResultCode EdSelListHandlesRemove(void);
ResultCode EdSelListHandlesAdd(void);
/* The Align to Part list: every unselected live 3D part of the view's scene. */
ResultCode EdPartListBuild(EViewRef* ref);
ResultCode EdPartListItemAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file);
ResultCode EdPartListItemRemove(RPartInst* inst);
/* ---- Size and rotate handles ---------------------------------------------------------------
   A handle list holds six EdHandle, one per face of a selection box, in id order. */
typedef uint32_t EdHandleId;        /* 1 face x0, 2 x1, 4 y0, 8 y1, 16 z0, 32 z1 */
typedef struct EdHandle {
    EdHandleId id;
    float      point[3];            /* face point, in the box's own coordinates */
    float      direction[3];        /* face direction, a unit axis in the box's coordinates */
    RClump*    rotate;              /* or null */
    RClump*    size;                /* or null */
} EdHandle;

LList*     EdHandleListNew(void);
/* The six handles of a box clump; those of the current mode go into the scene. lightKind:
   the renderer's kind of a light (only directional and spot lights get rotate handles). */
ResultCode EdHandlesBuild(LList* list, RClump* box, RPartInst* scene, RPartInst* inst, int32_t lightKind);
/* One handle; which: 2 a rotate clump, 1 a size clump. */
ResultCode EdHandleAdd(LList* list, EdHandleId id, const float* point, const float* direction, const float* up,
                       double sideA, double sideB, double sceneSize, RClump* box, RClump* rotateModel,
                       RClump* sizeModel, int32_t which);
EdHandle*  EdHandleFind(LList* list, EdHandleId id);
EdHandle*  EdHandleFindByClump(LList* list, RClump* clump);
ResultCode EdHandleRemove(LList* list, EdHandleId id);     /* the clumps stay the caller's */
/* The rotate clumps with mode flag 2, else the size clumps, into the scene or out of it. */
ResultCode EdHandlesShow(LList* list, RScene* scene, EditModeFlags mode);
ResultCode EdHandlesHide(LList* list, EditModeFlags mode);
ResultCode EdHandlesTransform(LList* list, const RMtx* matrix, int32_t mode);
ResultCode EdHandlesMoveBy(LList* list, const RMtx* matrix);   /* moved, not turned */
ResultCode EdHandleListDel(LList* list);

/* ---- Handle and drag geometry ------------------------------------------------------------
   Boxes are min x, y, z, max x, y, z; corners eight points (x0y0z0, x1y0z0, x0y1z0, x1y1z0,
   x1y1z1, x0y0z1, x1y0z1, x0y1z1); face points seven (centre, faces x0, x1, y0, y1, z0, z1). */
ResultCode EdBoxCorners(const float* box, float* corners);
ResultCode EdCornersInflate(const float* in, float* out, float d);
ResultCode EdBoxFacePoints(const float* corners, float* points);
ResultCode EdClumpBoxPoints(RClump* clump, float* corners, float* points);
ResultCode EdFacePointsTransform(RClump* clump, float* points);   /* by the clump's own matrix */
ResultCode EdBoxCornersScaled(RClump* clump, float* corners);     /* by its matrix's scale only */
/* The ray (origin, direction) through the window pixel, in world space; the matrix used, for
   the caller to destroy, or null (the ray then stays in camera space). */
RMtx*      EdPickRay(RCam* camera, int32_t x, int32_t y, float* ray);
/* 0 and t when the ray meets the plane at t >= 0, else 1. */
ResultCode EdRayPlaneHit(const float* ray, const float* normal, const float* point, float* t);

/* ---- Opening, instancing and building files ------------------------------------------------
   The open-file index a file takes in the table is passed along; the engine's other entries
   name files by view index. */
ResultCode EFileInst(RFile* file, int32_t index);
/* Opens a referenced file by the name its referrer keeps: as given, above the program's
   folder, then in "\catalog\" of the program's folder and of the one above; the last read's
   code. */
ResultCode EFileImportSearch(RFile* file, UStr name);
/* 105 while an open is refused by one of the files it opened for its references (too deep a
   chain of them, or definitions that lead back to themselves); 0 otherwise. */
ResultCode EImportRefusalGet(void);
/* Sets the view's file's modified mark when it is 0; 1 when the view has a file, else 0. */
int32_t    ESFileDirtySet(int32_t view, int32_t mark);

ResultCode EBuildPartChildren(RPartInst* inst);
ResultCode EBuildPartTransform(RClump* clump, EPropPart* record);
/* Walks a declaration's contents; parent receives the lights and clumps. */
ResultCode EBuildDecl(RFile* file, EViewMap* templ, RPartInst* parent, RPartInst* decl, EBuildPath* path);
ResultCode ESceneLightAdd(RScene* scene, RPartInst* light);
/* Brings the windows of the scene's views forward. */
ResultCode ESceneViewsShow(RPartInst* scene);

/* ---- World tree of a catalog -------------------------------------------------------------- */
/* The first node below root (root itself never) whose owner value is the index. */
WorldTreeNode* EWorldTreeNodeFind(int32_t index, WorldTreeNode* root, WorldTreeNode* start);
/* A new item node for a part instance of the file; null for anything else or on failure. */
WorldTreeNode* EWorldTreeNodeNew(RFile* file, RPartInst* inst, int32_t owner);

/* ---- Scene editing that opening and closing files call ----------------------------------- */
/* Marks the initialisers whose path leads into a part missing its definition or gone, and
   the file modified when there were any; path holds RINSTPATH_MAX steps. 105 for a path that
   would be longer. */
ResultCode EdDeletedInstInitsMark(RFile* file, LHTable* table, uint16_t* path, int32_t depth);
/* Marks gone every initialiser below table whose target (or copy source) path begins with
   the length steps of path. */
ResultCode EdInstInitsMarkByPath(LHTable* table, const uint16_t* path, int32_t length);
/* Forgets a scene and view whose file is closing (the last scene of ESSceneModeSet, the
   current view). */
void       EdModeSceneForget(RPartInst* scene, RPartInst* view);
LList*     EdSelListGet(void);          /* null: nothing selected */
ResultCode EdPartListDestroy(void);
/* The engine's stop: every selected item freed (none goes back to the part list), and the
   last scene and current view forgotten, before the files they point into are freed. */
ResultCode EdSelListFree(void);
void       EdModeViewsForget(void);

/* ---- Engine record --------------------------------------------------------------------------
   The record made by the start, or any other; the stop clears it. Also the seam through which
   programs that use the runtime without the engine's start give it a record of their own. */
void       EngineSet(Engine* engine);
Engine*    EngineNew(void);
ResultCode EngineDel(Engine* engine);  /* the last failing step's code */
LHTable*   EOpenFileTableNew(Engine* engine);
ResultCode EOpenFileTableDel(Engine* engine);
HTable*    EViewMapTableNew(Engine* engine);
ResultCode EViewMapTableDel(Engine* engine);

/* The screen's bits per pixel, read by the start; a seam for tests. */
typedef int32_t (*EScreenDepthFn)(void);

/* ---- Layers the start calls that other parts of the engine build ------------------------- */
ResultCode EdHandleModelsLoad(void);  /* the rotate and size handle models and textures */
ResultCode EdHandleModelsFree(void);
void       EdHandleModelsGet(RClump** rotate, RClump** size, RTex** rotateTexture, RTex** sizeTexture);
int32_t    EdReportClassRegister(HINSTANCE module);
int32_t    EdPreview3DClassRegister(HINSTANCE module);

/* The module whose resources the engine loads: the engine library, or a program linking its
   objects. */
HMODULE EngineModule(void);
/* The progress bar's text: the engine's string textId, a blank and the name. */
void EProgressBarTextShow(UINT textId, const char* name);

/* ---- Template table: RFile* of the templates whose headers were read --------------------- */
HTable*    ETemplateTableNew(Engine* engine);
ResultCode ETemplateTableDel(Engine* engine);  /* frees every template file */
int32_t    ETemplateTableAdd(Engine* engine, RFile* file);  /* the slot, -2 when refused */
RFile*     ETemplateTableTake(Engine* engine, int32_t slot);

/* ---- View map ---------------------------------------------------------------------------- */
EViewMap*  EViewMapNew(void);
int32_t    EViewMapAdd(Engine* engine, EViewMap* entry);  /* the view index, -2 refused */
EViewMap*  EViewMapSub(Engine* engine, int32_t view);  /* taken out, not freed */
ResultCode EViewMapDel(EViewMap* entry);
/* Sets one of the entry's paths (0 scene, 1 view); 105 for a path of more steps than the
   arrays hold, 1 for none. */
enum { EVIEWPATH_SCENE = 0, EVIEWPATH_VIEW = 1 };
ResultCode EViewMapPathSet(EViewMap* entry, int32_t which, const uint16_t* steps, int32_t count);
/* The objects the entry names, into the caller's zeroed reference; 1 when anything is missing. */
ResultCode EViewMapResolve(const EViewMap* entry, EViewRef* ref);

/* ---- Open files -----------------------------------------------------------------------------
   Table-search predicates (key: the address of the key): 0 match, nonzero none. */
int32_t EFileMatchID(LHTable* table, int32_t slot, void* key);
int32_t EFileMatchName(LHTable* table, int32_t slot, void* key);
int32_t EFileMatchFileName(LHTable* table, int32_t slot, void* key);
int32_t ETableObjectMatch(LHTable* table, int32_t slot, void* key);

/* ---- Paths and files ------------------------------------------------------------------------
   A new type '1' string of folder, '\' (unless the folder ends with one) and name; null when
   it cannot be built. */
UStr  EPathJoin(const char* folder, const char* name);
/* The program's folder as a new type '1' string; null while it is not known. */
UStr  EProgramFolderGet(void);
/* Makes folder the process's current folder; the previous one to hand back to EFolderLeave,
   or null when the folder could not be made current. */
char* EFolderEnter(const char* folder);
void  EFolderLeave(char* previous);

/* A work string ('*') rebuilt in place as 8-bit text ('1'); other names stay. 0 when it cannot
   be rebuilt (the name stays as it was). */
int32_t ENameAsText(UStr* name);
/* Finds a start-up file that is not where its name says: in the "Catalog" folder of the
   program's folder for a catalog, else in the program's folder, then upwards. The name is
   replaced by the full path; 101 when it is found nowhere. */
ResultCode EFileLocate(UStr* name);
/* Saves a file natively (to path, or its own name without one); built with Save and Save As. */
ResultCode EFileSave(RFile* file, UStr path, int32_t* kind, int32_t code);

/* Reading one file into an RFile through the native reader; the FileT made on the name stays
   attached on success and is freed on any failure. The scan reads the header only; the open
   reads everything (showing "Opening..." and the name), then keeps a local copy of a download
   that asks for one. */
ResultCode EFileScan(RFile* file, UStr name);
ResultCode EFileOpen(RFile* file, UStr name);
/* The download's local copy in the folder of its kind, named by the local path from then on;
   0 with nothing done where none is kept. */
ResultCode EFileLocalCopy(RFile* file);
/* A FileReplaceSave writer: the whole file that the FileT in context is open on. */
ResultCode EFileBytesCopy(FileT* to, void* context);
/* The local path of a name: the folder of the kind (or the name's own kind) followed by the
   name's last component, which must be a plain name with that kind's extension; null else. */
UStr       EFileLocalPath(const char* name, const FileKind* kind);

/* ---- Names and infos ------------------------------------------------------------------------
   The file's own string at index of its first string table, or null (also for an index
   outside the table). */
UStr       EFileStringGet(RFile* file, int32_t index);
UStr       ESummaryInfoGet(RFile* file, RPartInst* inst);  /* borrowed, or null */
/* The instance's own name or info: a new string appended (the instance and its twin take its
   index), or its own string rebuilt in place (7 when that fails; the old text stays). */
ResultCode ESummaryNameUpdate(RFile* file, RPartInst* inst, UStr text);
ResultCode ESummaryInfoUpdate(RFile* file, RPartInst* inst, UStr text);
/* The file's display name into *text: its summary's name, else its short name as type '1'. */
ResultCode EFileNameFromSummary(RFile* file, UStr* text, const RSummary* summary);
/* The four names of a view; null when the view cannot be resolved, or any name cannot be had. */
ESInfo*    ESInfoNew(int32_t view);
ResultCode ESInfoDel(ESInfo* info);
/* A file's summary record; null without a file or memory. */
EFileSummary* EFileSummaryNew(RFile* file);
ResultCode    EFileSummaryDel(EFileSummary* summary);  /* the first failure to free a string */

/* ---- Saving --------------------------------------------------------------------------------
   Deletes for good the parts in the deleted or gone state below table and the initialisers
   that lead into them, collecting the scene definitions that held part instances into a heap
   array (the caller frees it); path holds RINSTPATH_MAX steps (1 for a deeper nesting). */
ResultCode EdDeletedPurge(RFile* file, LHTable* table, uint16_t* path, int32_t depth, RPartDef*** scenes,
                          int32_t* count);
/* Takes out and deletes the live instances of every open file's documents that show the
   declaration instance, with their render objects. */
ResultCode EdLiveTwinsDelete(RPartInst* decl);
/* Takes out and deletes every initialiser below table whose target (or copy source) path
   begins with the length steps of path. */
ResultCode EdInstInitsDeleteByPath(LHTable* table, const uint16_t* path, int32_t length);

/* Services of views, scene editing and the editors that saving and the object commands use. */
ResultCode EdViewPropsStore(EViewRef* ref);
ResultCode EdSelListHandlesRemove(void);
ResultCode EdSelListHandlesAdd(void);
ResultCode EdDeletedDefUsersMark(RFile* file, LHTable* table, RPartDef* def);
ResultCode EdDeletedDefUsersSettle(RFile* file, LHTable* table);
/* Marks and settles the users of a definition about to be deleted in every other open file. */
ResultCode EdDeletedDefUsersUpdate(RFile* defFile, RPartDef* def);
ResultCode EdObjPropsShow(HWND window, RPartInst* inst);

/* ---- Lookups of files, scenes and parts ---------------------------------------------------
   None (null) for anything missing. The sample-parts library is "resource.kvm". */
#define ESAMPLE_LIBRARY_ID {{0, 0x02B7B734, 0}}
RFile*     EFileFromID(const SummaryID* id, UStr fileName);
/* The first scene of the file's first document with contents, or the one whose definition has
   the identifier. */
RPartInst* ESPartSceneInstFromRPartDocInst(RFile* file, const SummaryID* sceneID);
/* A live part of the kind among the parent's contents, by short name (ignoring case) before
   definition identifier. */
RPartInst* EPartInstFind(RFile* file, RPartInst* parent, UStr name, const SummaryID* defID, PartKind kind);
RPartInst* EFilePartInstFind(const SummaryID* fileID, const SummaryID* sceneID, UStr name, const SummaryID* defID);
RClump*    EFilePartClumpGet(const SummaryID* fileID, UStr name);
RPartInst* ESamplePartFind(const SummaryID* fileID, UStr name);
RClump*    ESamplePartClumpGet(const SummaryID* fileID, UStr name);
/* The scene's backgrounds, last first, appended to a heap array the caller frees. */
ResultCode ESceneBackgroundsAppend(RFile* file, RPartInst* scene, RPartInst*** list, int32_t* count);
/* Every background of every scene of the file's documents; 1 when the file has no scene. */
ResultCode EFileBackgroundsGet(RFile* file, RPartInst*** list, int32_t* count);

/* ---- Templates --------------------------------------------------------------------------------
   Reads the templates of a folder (its text ending with '\') into the template table, counting
   them; 1 when none is there, 7 or 3 when a string or a file cannot be made. */
ResultCode ETemplateScan(Engine* engine, int32_t* count, UStr folder);
/* Reads the template at that position into the new file as an untitled project, never saved,
   with an identifier of its own; nonzero on success. */
int32_t    EFileNewFromTemplate(Engine* engine, int32_t position, RFile* file);

/* ---- Event dispatch ------------------------------------------------------------------------
   Every dispatcher first resolves the event's view into the caller's zeroed reference: 1 for
   no engine or event, view -1 or a view without an entry, else the resolve's code. */
ResultCode EDispatchBegin(Engine* engine, const ESEvent* event, EViewRef* ref);
ResultCode EMenuStateSet(Engine* engine, ESEvent* event);
/* A cancelled dialog (2) gives 0; any other failure sets the arrow cursor. */
ResultCode EMenuCommand(Engine* engine, ESEvent* event);
ResultCode EMouseDispatch(Engine* engine, ESEvent* event, ESPickInfo* pick);
ResultCode EKeyDispatch(Engine* engine, ESEvent* event);
/* The camera part of the view's record back to what the view was built with, and the camera
   with it; not repainted. */
ResultCode EViewReset(EViewRef* ref);

/* What scene editing's selection and drag operations act on: made from the pick of a mouse
   event (all zero unless the pick found a part or a handle). */
typedef struct EdDragTarget {
    RFile*     file;
    RPartInst* inst;
    int32_t    handle;              /* -1: the part itself */
} EdDragTarget;

/* ---- Views that the dispatchers call ------------------------------------------------------ */
/* The toolbar's enabled buttons from the view's file, the selection, clipboard and undo list. */
ResultCode EToolbarStateSet(EViewRef* ref);

/* What lies under a viewport point: kind 0 nothing, 1 a clump (the hit leaf; point and normal
   of the hit polygon in its own coordinates), 2 another object of the renderer. */
typedef struct EPickResult {
    int32_t  kind;
    void*    object;
    intptr_t word2;
    intptr_t word3;
    float    point[3];
    float    normal[3];
} EPickResult;
/* The scene when the pick ran, null when the renderer failed (result left as it was). */
RScene*    EPickAtPoint(RScene* scene, int32_t x, int32_t y, RCam* camera, EPickResult* result);

/* ---- Views --------------------------------------------------------------------------------
   A view index resolved (1 when the engine is not started or the index has no entry), and the
   camera and renderer scene of a resolved view (null when not built). */
ResultCode EViewGet(int32_t view, EViewRef* ref, EViewMap** entry);
/* The same for a view that has a window (1 without one). */
ResultCode EViewWindowedGet(int32_t view, EViewRef* ref, EViewMap** entry);
RCam*      EViewCamera(const EViewRef* ref);
RScene*    EViewScene(const EViewRef* ref);

/* A perspective camera with a lens of this many millimetres sees a view window whose half
   width at unit distance is 1.0; the half width goes as one over the lens. */
#define ELENS_UNIT 44.0f

/* The three draw sequences of a camera: the whole viewport (into dc when given), one invalid
   rectangle shown on dc, or a new bitmap of the top-left width x height ((HBITMAP)-2 none). */
ResultCode ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc);
ResultCode ECameraRenderRect(RCam* camera, RScene* scene, int32_t x, int32_t y, int32_t width, int32_t height,
                             HWND window, HDC dc);
HBITMAP    ECameraRenderBitmap(RCam* camera, RScene* scene, int32_t width, int32_t height, HWND window);

/* A box's extents along the camera's right, up and viewing axes from its position, each
   within -10000..10000. */
ResultCode EViewExtentsGet(EViewRef* ref, const float box[6], float min[3], float max[3]);
/* The view's name with its type into a view combo; a new work string, or null. */
UStr       EViewTypeNameGet(int32_t code);

/* Mouse actions of a view: a walk or pan step (pick kind 3), a scroll bar action and a
   distance slider action (pick kind 4), an auto-scroll step (the event's x and y are the
   widths of the edge bands). */
ResultCode EWalkStep(ESEvent* event, EViewRef* ref, ESPickInfo* pick);
ResultCode EViewScrollEvent(ESEvent* event, EViewRef* ref, ESPickInfo* pick);
ResultCode EViewAutoScroll(ESEvent* event, EViewRef* ref, ESPickInfo* pick);
ResultCode EViewDistAdjust(ESEvent* event, EViewRef* ref, ESPickInfo* pick);
/* A one-pixel line straight on the window: 0, or 1 when it could not be drawn. */
ResultCode EViewRubberLineDraw(HWND window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour);
/* Scroll positions and camera offsets from camera-axis extents (control 0x4002 vertical). */
ResultCode EScrollPosFromExtents(const float min[3], const float max[3], int32_t control, SCROLLINFO* info);
ResultCode EScrollOffsetFromPos(const float min[3], const float max[3], int32_t control, SCROLLINFO* info,
                                float* offset);
/* The first 3D part definition of the file whose short name is name (ignoring case). */
RPartDef*  EFilePartDefFind(RFile* file, const char* name);

/* ---- Scene editing, the editors and the wizard that the dispatchers call ------------------ */
struct EdSelListEntry* EdSelListItemByClump(RClump* clump);
/* The selected instance one of whose handles the clump is (handle -1 for none). */
ResultCode EdSelHandleFind(RClump* clump, RPartInst** inst, int32_t* handle);
ResultCode EdSelListBoxesRemove(void);
ResultCode EdSelListBoxesAdd(void);
ResultCode EdPartListBoxesRemove(void);
ResultCode EdPartListBoxesAdd(void);
ResultCode EdModeLockSync(void);
LList*     EdDragListGet(void);                    /* null: no drag runs */

/* A ghost of a running drag: copies of one light or 3D part that the drag moves while the
   document stays as it was. The list's tail is the lead ghost, the item the user grabbed.
   A ghost owns its ghost light, ghost clump, box, faces, handles and working record; the
   source light and clump stay the instance's. */
typedef struct EdDragItem {
    RPartInst* inst;
    RFile*     file;                /* of the instance's document or catalog */
    RPartInst* scene;               /* the scene the drag happens in */
    RPartInst* view;                /* context of the undo records made at the drop */
    RLight*    sourceLight;         /* lights only */
    RLight*    ghostLight;          /* lights only */
    RClump*    sourceClump;         /* the part's clump, or a light's marker */
    RClump*    ghostClump;
    RClump*    box;
    LList*     faces;               /* EdFace*, 3D parts only */
    LList*     handles;             /* EdHandle* */
    int32_t    kind;                /* 3 light, 4 3D part */
    void*      record;              /* working copy: EPropLight or EPropPart */
    uint32_t   changed;             /* fields of the record the transforms changed */
} EdDragItem;
EdDragItem* EdDragLeadGet(void);                   /* null: no drag runs */

/* ---- Drag transforms ------------------------------------------------------------------------
   Each moves, turns or resizes every ghost of the running drag (the lead decides where the
   group goes) and writes what changed into the ghost's working record and changed mask. A
   ghost whose lock word refuses the change stays and answers 0. 0 and nothing without a drag;
   1 without a lead. Points and vectors are three floats in metres, angles degrees. A move and
   a place snap their target point in place, so that the caller shows where the group went. */
ResultCode EdDragMove(float* target, EditModeFlags mode, RPartInst* scene);
/* Moves the plane point (kept by the caller) along the view's line of sight by the upward
   mouse travel, 75 pixels a metre, and the group with it. */
ResultCode EdDragLift(float* point, const POINT* last, const POINT* present, EditModeFlags mode,
                      RPartInst* scene, RPartInst* view);
ResultCode EdDragPlace(float* hit, const float* normal, EditModeFlags mode, RPartInst* scene);
ResultCode EdDragHandleTurn(float angle, const float* axis);
/* amount: in and out, reduced when a ghost reaches a size limit. */
ResultCode EdDragResize(float* amount, int32_t handle);
ResultCode EdDragItemTranslate(EdDragItem* item, const float* v);
ResultCode EdDragItemMoveTo(EdDragItem* item, const float* position);
ResultCode EdDragItemPlace(EdDragItem* item, const float* v, const float* axis, const float* pivot, float angle);
ResultCode EdDragItemTurn(EdDragItem* item, float angle, const float* centre, const float* axis);
ResultCode EdDragItemResize(EdDragItem* item, float* amount, int32_t handle);
/* A part's orientation in degrees, as its record keeps it, from its box clump's world matrix. */
ResultCode EdOrientationReadBack(RClump* box, float orientation[3]);

/* ---- Snap faces and snapping ----------------------------------------------------------------
   A 3D part's snap faces, from the 4-bit codes of its record's face word: the first is the
   face in use. Points and directions are in the own coordinates of the ghost's box. */
typedef int32_t EdFaceCode;         /* 4-6 min-X, max-X, X centre; 8-10 Y; 12-14 Z */
typedef struct EdFace {
    EdFaceCode code;
    float      point[3];            /* on the face */
    float      direction[3];        /* unit, from the face into the part */
} EdFace;

LList*     EdFaceListNew(void);
ResultCode EdFaceListDel(LList* list);
/* Appends, after taking out a face of the same code. */
ResultCode EdFaceAdd(LList* list, EdFaceCode code, const float* point, const float* direction);
ResultCode EdFaceRemove(LList* list, EdFaceCode code);
EdFace*    EdFaceFirst(LList* list);
/* points: the seven face points of the box. */
ResultCode EdFaceListBuild(LList* list, uint32_t word, const float* points);
/* Corners and face points of the box clump's whole hierarchy in its own coordinates. */
ResultCode EdFacePointsGet(RClump* box, float* corners, float* points);
/* The snapped flag is only ever set, to 1. */
ResultCode EdSnapToGrid(RClump* box, float* target, const EPropGrid* grid, int32_t* snapped);
/* base: where on the ghost the target is, or null for its box position. */
ResultCode EdSnapToParts(EdDragItem* item, float* target, const float* base, const EPropAlign* settings,
                         int32_t* snapped);
int32_t    EdSnapOverlap(float a1, float a2, float b1, float b2);
ResultCode EdSnapNearest(float a1, float a2, float b1, float b2, float* best);
/* The turn (axis in world space, angle in degrees) that lays the ghost's first face onto a
   surface of the unit normal. */
ResultCode EdSnapFaceTurn(EdDragItem* item, const float* normal, float* axis, float* angle);

ResultCode EdSelCut(void);
ResultCode EdSelCopy(void);
ResultCode EdSelDelete(void);
ResultCode EdClipBoardPaste(int32_t view);
ResultCode EdSelectAll(EViewRef* ref);
ResultCode EdSelPropertiesShow(ESEvent* event, EViewRef* ref);
ResultCode EdSelGoTo(ESEvent* event, EViewRef* ref);
ResultCode EdSelLock(ESEvent* event, EViewRef* ref);
ResultCode EdSelObjViewsOpen(void);
ResultCode EdSelCatalogShow(ESEvent* event, EViewRef* ref);
ResultCode EdFilePropsShow(HWND owner, RFile* file);
ResultCode EdSceneEdit(ESEvent* event, EViewRef* ref);
ResultCode EdViewEdit(ESEvent* event, EViewRef* ref, int32_t dialog);
ResultCode EdSceneInsert(ESEvent* event, EViewRef* ref, int32_t dialog);
ResultCode EdViewInsert(ESEvent* event, EViewRef* ref, int32_t dialog);
ResultCode EdReportEdit(EViewRef* ref);
ResultCode EScaleGridEdit(EViewRef* ref);

ResultCode EdPickObject(ESEvent* event, EViewRef* ref, RPartInst** inst, int32_t* handle);
/* The name of the part under the mouse into the text buffer the pick's object points to. */
ResultCode EdPickNameGet(ESEvent* event, EViewRef* ref, ESPickInfo* pick);
ResultCode EdGoToPicked(ESEvent* event, EViewRef* ref, EdDragTarget* target);
ResultCode EdViewPickSelect(ESEvent* event, EViewRef* ref, EdDragTarget* target);  /* 2: cleared */
ResultCode EdViewDragBegin(ESEvent* event, EViewRef* ref, EdDragTarget* target);
ResultCode EdViewDragMove(ESEvent* event, EViewRef* ref, EdDragTarget* target);
ResultCode EdViewDragEnd(ESEvent* event, EViewRef* ref, EdDragTarget* target);
ResultCode EdViewDragCancel(ESEvent* event, EViewRef* ref, EdDragTarget* target);
/* Where the ray through the window point meets the plane through point across normal. */
ResultCode EdDragPlanePoint(const float* point, const float* normal, RCam* camera, int32_t x, int32_t y,
                            float* result);
/* "( x, y, z ) unit" of a position in metres, in the view's display unit, cut to size. */
ResultCode EdPositionTextFormat(EViewRef* ref, float x, float y, float z, char* text, size_t size);

/* ---- Drag list and ghosts, the drop ------------------------------------------------------ */
EdDragItem* EdDragItemFind(RPartInst* inst);        /* the instance's ghost, or null */
/* A ghost of the light or 3D part appended at the tail (an older ghost of it goes first),
   moved to the start position (metres); a ghost that cannot be made leaves nothing. */
ResultCode EdDragItemAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file, const float* start);
ResultCode EdDragItemRemove(RPartInst* inst);
/* Ghosts of the whole selection, the grabbed item last so that it leads. */
ResultCode EdDragListMake(LList* selection, RPartInst* grabbed);
ResultCode EdDragListDestroy(void);
/* The ghosts' source objects, ghost clumps, and boxes with their handles, out of their scene
   or back; the ghost lights stay in. */
ResultCode EdDragSourcesRemove(void);
ResultCode EdDragSourcesRestore(void);
ResultCode EdDragGhostsRemove(void);
ResultCode EdDragGhostsAdd(void);
ResultCode EdDragBoxesRemove(void);
ResultCode EdDragBoxesAdd(void);
/* The drop: one undo step of op with a record per ghost, each ghost's changed fields stored;
   a catalog drop inserts the ghosts' items as one Add step. */
ResultCode EdDragCommit(EViewRef* ref, EUndoOp op);
ResultCode EdDragCatalogCommit(EViewRef* ref);
/* The item (a material or picture) nested into every target, as a drop of it does. */
ResultCode EdItemNestInto(RPartInst* scene, RPartInst* item, RPartInst* const* targets, int32_t count);
/* The dragged catalog material or picture onto every selected 3D part. */
ResultCode EdSelMaterialDrop(EViewRef* ref, EdDragTarget* target);


ResultCode EdKeyCameraWalk(ESEvent* event, EViewRef* ref);
ResultCode EdKeyCameraPan(ESEvent* event, EViewRef* ref);
ResultCode EdKeyCameraTurn(ESEvent* event, EViewRef* ref);
ResultCode EdKeySelMove(ESEvent* event, EViewRef* ref);
ResultCode EdKeySelRotate(ESEvent* event, EViewRef* ref);
/* The selection moved by v (metres, world) or turned about the axis through the centre of its
   common box; a key press (flags: the key message's high word) makes one undo step, its
   automatic repeats add to it. */
ResultCode EdKeySelTranslate(EViewRef* ref, const float* v, uint32_t flags);
ResultCode EdKeySelTurn(EViewRef* ref, const float* axis, float angle, uint32_t flags);
/* Turns the ghosts of the running drag: by angle with travel -1, else by the pointed mouse
   travel / 2. */
ResultCode EdDragRotate(const int32_t* travel, float angle);
ResultCode EdSelRotate(float angle);
ResultCode EdDragFaceCycle(void);

/* ---- Editor records and the view and scene writers ---------------------------------------- */
typedef struct EdPropEdit {
    PartKind  kind;                 /* 16 view, 14 scene, ... */
    int32_t   count;                /* selected items edited */
    UStr      name;
    UStr      info;
    UStr      textureName;
    EViewRef* view;                 /* the caller's, shared */
    uint32_t  differs;
    uint32_t  changed;              /* the fields to write */
    int32_t   mode;
    void*     record;               /* the working record, owned */
    void*     last;
} EdPropEdit;

/* Both WM_USER + 1, for two different window classes: EDM_VALIDATE asks an editor dialog to
   check the edit box whose id is in wParam (a nonzero answer, the dialog's message result,
   refuses it); EDM_SETOBJVIEW hands a preview control the ESObjView* in lParam (0: none). */
#define EDM_VALIDATE   (WM_USER + 1)
#define EDM_SETOBJVIEW (WM_USER + 1)
/* The id of the preview control that a dialog puts over its placeholder. */
#define EDPREVIEW_ID   20001
/* The thumb of a slider whose field differs among the edited items. */
#define EdMixedThumbColour ((COLORREF)0x00FFFF00)

/* Field bits of the differs and changed masks, by kind. */
typedef uint32_t EdLightFieldMask;      /* 1 type, 2 colour, 4 intensity, 8 position, 0x10 direction,
                                           0x20 cone, 0x40 second cone, 0x80 word 52, 0x100 name */
typedef uint32_t EdPartFieldMask;       /* 1 name, 2-8 position, 0x10-0x40 orientation,
                                           0x80-0x200 size, 0x400 lock word */
typedef uint32_t EdMaterialFieldMask;   /* 1 name, 2 flat-glossy, 4 dark-light, 8 rough-smooth,
                                           0x10 colour, 0x20 texture flags, 0x40-0x200 texture
                                           options 0x01 0x04 0x08 0x10, 0x400 texture name,
                                           0x800 tile width, 0x1000 tile height, 0x2000 texture
                                           removed, 0x4000 opacity */
typedef uint32_t EdSceneFieldMask;
typedef uint32_t EdViewFieldMask;

/* A finish of the Material Editor (only its three level triples count), and what the editor
   is given: the record and the list of finishes (EdMaterialFinish*). */
typedef struct EdMaterialFinish {
    UStr           name;
    EPropMaterial* record;
} EdMaterialFinish;

typedef struct EdMaterialChoice {
    EdPropEdit* edit;
    LList*      finishes;
} EdMaterialChoice;

/* The record's size by kind: 1 texture settings 36, 2 material, 3 light, 4 3D part, 14 scene,
   16 view; 0 for a kind without a record. */
int32_t     EdPropEditRecordSize(PartKind kind);
EdPropEdit* EdPropEditNew(PartKind kind);
ResultCode  EdPropEditDel(EdPropEdit* edit);   /* a borrowed name is detached before */
/* Own copies of the names; the view, info and last word are left alone. */
ResultCode  EdPropEditCopy(EdPropEdit* dst, const EdPropEdit* src);
/* EDM_VALIDATE to every edit box in child order: 1 at the first refusal, else 0. */
int32_t     EdDlgEditsValidate(HWND dialog);
/* The answer to EDM_VALIDATE, which SendMessage then returns. */
void        EdDlgValidateAnswer(HWND dialog, int32_t answer);
/* An editor's EDM_VALIDATE: the box checked by validate (nonzero refuses) and the answer set;
   one asked for while another check shows its refusal is refused without a second message. */
void        EdDlgValidate(HWND dialog, int32_t id, int32_t (*validate)(HWND dialog, int32_t id));
ResultCode  EdColorRefToRGB(COLORREF colour, float* rgb);
/* 1, the output untouched, for a component outside [0, 1] (NaN included). */
ResultCode  EdColorRGBToRef(float red, float green, float blue, COLORREF* colour);
ResultCode  EdFrameDraw(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
ResultCode  EdItemFrameDraw(const DRAWITEMSTRUCT* item);
ResultCode  EdColorSwatchDraw(const DRAWITEMSTRUCT* item, COLORREF colour);
ResultCode  EdDIBItemDraw(const DRAWITEMSTRUCT* item, HGLOBAL dib, int32_t keepAspect);
ResultCode  EdDlgItemRedraw(HWND dialog, int32_t id);
ResultCode  EdDlgItemRefresh(HWND dialog, int32_t id);
ResultCode  EdTrackbarMixedPaint(HWND dialog, int32_t id);
/* What the editors share: a dialog of the engine's run modally with the context (0 OK, 2
   Cancel, 1 when it cannot be made or its opening failed: it ends with EDEND_FAILED); their
   help topic in the program's help file; small control helpers; the name box ("%d items
   selected", disabled, for several items). */
#define EDEND_FAILED 3
ResultCode  EdEditorRun(HWND parent, int32_t templateId, DLGPROC proc, LPARAM context);
void        EdEditorHelp(HWND dialog, int32_t context);
void        EdDlgItemEnable(HWND dialog, int32_t id, int32_t on);
int32_t     EdDlgItemEnabled(HWND dialog, int32_t id);
/* EDM_VALIDATE sent for the box: 1 when the dialog refused it. */
ResultCode  EdDlgValidateSend(HWND dialog, int32_t id);
void        EdDlgNameShow(HWND dialog, int32_t id, const EdPropEdit* edit);
/* An editor's Apply: its changed boxes checked, the fields read, the mask reduced against the
   baseline, the edit applied to the selection; then the baseline takes the edit, the changed
   bits clear and the Apply button greys. 0 when applied; at a failure nothing more is done. */
typedef struct EdApplySteps {
    ResultCode (*validate)(HWND dialog);
    ResultCode (*read)(HWND dialog, EdPropEdit* edit);
    ResultCode (*reduce)(EdPropEdit* edit, EdPropEdit* baseline);
    PartKind   kind;
    int32_t    applyButton;
} EdApplySteps;
ResultCode  EdEditorApply(HWND dialog, EdPropEdit* edit, EdPropEdit* baseline, const EdApplySteps* steps);
/* The preview control: its window procedure; one made over a dialog's placeholder control and
   handed the object view (null when it cannot be made). */
LRESULT CALLBACK EdPreview3DWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND        EdPreview3DCreate(HWND dialog, int32_t placeholder, ESObjView* view);
/* The sphere of the resource file drawn with the context's material (kind 2) or lit only by
   its light (kind 3); 0 with nothing built when there is no sphere. On failure the object
   view is left empty. */
ResultCode  EdPreviewBuild(EdPropEdit* context, RLight** light, RMat** material, ESObjView* view,
                           int32_t width, int32_t height);
/* The record's light at (1, 1, 1), a spot or directional one pointing along (-1, -1, -1). */
RLight*     EdLightPreviewLightMake(const EPropLight* record);

/* The Light Editor's dialog and its steps. */
INT_PTR CALLBACK EdLightDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode  EdLightDialogFieldsShow(HWND dialog, EdPropEdit* edit);
ResultCode  EdLightDialogFieldsRead(HWND dialog, EdPropEdit* edit);
ResultCode  EdLightMaskReduce(EdPropEdit* edit, EdPropEdit* baseline);
ResultCode  EdLightDialogDefaults(HWND dialog, EdPropEdit* edit);
/* The preview light follows the record: made anew when its renderer kind changes. */
ResultCode  EdLightPreviewLightSet(const EPropLight* record, RLight** cell, ESObjView* view);
/* On failure the object view is destroyed: the preview shows its empty frame. */
ResultCode  EdLightPreviewUpdate(HWND dialog, ESObjView* view, const EPropLight* record, RLight** cell);
/* The 3D Part Editor's dialog and its steps; positions show in the view's unit. */
INT_PTR CALLBACK EdPartDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode  EdPartDialogFieldsShow(HWND dialog, EdPropEdit* edit);
ResultCode  EdPartDialogFieldsRead(HWND dialog, EdPropEdit* edit);
ResultCode  EdPartMaskFromBaseline(EdPropEdit* edit, EdPropEdit* baseline);
/* The Material Editor's dialog and its steps. Its preview's renderer material serves every
   run of the dialog and is released when the engine stops. */
INT_PTR CALLBACK EdMaterialDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode  EdMaterialFinishAdd(LList* list, const char* name, float darkLight, float flatGlossy, float roughSmooth);
ResultCode  EdMaterialFinishesAdd(LList* list);
ResultCode  EdMaterialDialogFieldsShow(HWND dialog, EdMaterialChoice* choice);
ResultCode  EdMaterialDialogFieldsRead(HWND dialog, EdPropEdit* edit);
ResultCode  EdMaterialChangesGet(EdPropEdit* edit, EdPropEdit* baseline, int32_t colourMode);
ResultCode  EdMaterialFinishMatch(HWND dialog, int32_t moveSliders);
ResultCode  EdMaterialPreviewUpdate(HWND dialog);
int32_t     EdMaterialModeSet(HWND dialog);
void        EdMaterialPreviewRelease(void);
/* The Texture Editor on a kind-1 record (texture settings), reporting in material bits. */
ResultCode  EdTextureEdit(HWND parent, EdPropEdit* edit);
INT_PTR CALLBACK EdTextureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode  EdTextureDialogFieldsShow(HWND dialog, EdPropEdit* edit);
ResultCode  EdTextureDialogFieldsRead(HWND dialog, EdPropEdit* edit);
ResultCode  EdTextureMaskFromBaseline(EdPropEdit* edit, EdPropEdit* baseline);
ResultCode  EdTextureDialogEnable(HWND dialog);
/* Names compared without case; a missing name equals only a missing one. */
bool        EdNamesDifferIgnoringCase(UStr a, UStr b);
/* Edit > 3D Part (0x2000), Light (0x4000) and Material (0x8000) on the selection. */
ResultCode  EdSelPropsEdit(ESEvent* event, EViewRef* ref);
/* The count of selected items of the kind (3 lights, 4 3D parts) and the differs mask. */
ResultCode  EdSelPropsDiff(EdPropEdit* edit, PartKind kind);
/* The record written to every selected item of the kind, tail to head; the first failure. */
ResultCode  EdSelPropsApply(EdPropEdit* edit, PartKind kind);
/* The file's material definitions as finishes, in declaration order; null on any failure. */
LList*      EdFileMaterialListNew(RFile* file);
ResultCode  EdFileMaterialListDel(LList* list);
/* The editors: 0 OK, 2 Cancel, anything else a failure with nothing to apply. */
ResultCode  EdLightEdit(HWND parent, EdPropEdit* edit);
ResultCode  EdPartEdit(HWND parent, EdPropEdit* edit);
ResultCode  EdMaterialEdit(HWND parent, EdMaterialChoice* choice);
/* One selected item against the record: differs bits ORed in. */
ResultCode  EdLightDiff(RPartInst* light, RFile* file, EdPropEdit* edit);
ResultCode  EdPartDiff(RPartInst* part, RFile* file, EdPropEdit* edit);
ResultCode  EdMaterialDiff(RPartInst* material, RFile* file, EdPropEdit* edit);
/* The record's changed fields written to one selected item. */
ResultCode  EdLightApply(EdSelListEntry* entry, EdPropEdit* edit);
ResultCode  EdPartApply(EdSelListEntry* entry, EdPropEdit* edit);
ResultCode  EdMaterialApply(EdSelListEntry* entry, EdPropEdit* edit);
/* The light's and the 3D part's one road: the name (when nameBit is changed), then the changed
   fields through EdInstPropsApply; the file is marked modified whatever the rebuild made. */
ResultCode  EdItemPropsApply(EdSelListEntry* entry, EdPropEdit* edit, uint32_t nameBit);
/* A new material from the resource file's base material and the record, nested in the part's
   declaration twin and shown in every open file. */
ResultCode  EdMaterialInstNew(RFile* file, RPartInst* scene, RPartInst* part, EdPropEdit* edit, RPartInst** out);
/* 1 when red, green or blue differ (exactly); the opacity is not compared. */
int32_t     EdColorRGBDiffers(const float* a, const float* b);

/* The camera's position, target (position + viewing direction) and up into the view record. */
ResultCode EdViewCameraStore(EViewRef* ref);
/* Writes the changed fields of a view record edit to the view (refresh: the interface too). */
ResultCode EdViewApply(EViewRef* ref, EdPropEdit* edit, int32_t refresh);
ResultCode EdViewPropsStore(EViewRef* ref);
ResultCode EdScenePropsStore(EViewRef* ref, uint32_t mask);

/* ---- Scene editing that the views call ----------------------------------------------------- */
ResultCode EdSelRotationReset(void);
ResultCode EdSelItemRotate(EdSelListEntry* entry, float angle, const float* point, const float* axis);
ResultCode EdSelItemRotationReset(EdSelListEntry* entry);
/* What turning the selection shares with its key turn: the centre of the lead's box grown by
   the boxes of the lights and unlocked parts; translate(-centre), rotate, translate(centre);
   one item's part clump or light and marker, box and handles combined with m; its record's
   position from the box and orientation (or a light's direction) read back. */
ResultCode EdSelTurnCentre(float* centre);
ResultCode EdSelTurnMatrix(const float* axis, float angle, const float* centre, RMtx** out);
ResultCode EdSelItemTransform(EdSelListEntry* entry, const RMtx* m);
ResultCode EdSelItemTurnRecord(EdSelListEntry* entry, void* record);
ResultCode EdModeToolbarSet(EditModeFlags flags);
float      EVectorLength(const float v[3]);
/* ---- Selection inside the engine ---------------------------------------------------------- */
ResultCode EdSelListEntryDel(EdSelListEntry* entry);   /* one entry already out of the list */
ResultCode EdSelListBoxesRebuild(void);

/* The dialogs the selection's commands open. */
ResultCode EdGoToSelected(EViewRef* ref, EdSelListEntry* entry);
/* The registered root clump under the event's mouse position: 2 when nothing is hit. */
ResultCode EdPickRootClump(ESEvent* event, EViewRef* ref, RClump** clump);
/* The camera moved onto the box min..max; the window repaints and Go To mode goes off. */
ResultCode EdGoToFramePerspective(HWND window, RCam* camera, RClump* clump, const float* min, const float* max);
ResultCode EdGoToFrameParallel(HWND window, RCam* camera, RClump* clump, const float* min, const float* max);
ResultCode EdCatalogShow(HWND owner, RPartInst* inst, RFile* file);

/* ---- Scenes: Insert Scene, the Scene Editor and what they share ---------------------------
   The scene editor record: kind 14, the command's name and info, a 184-byte EPropScene copy,
   mode 1 Insert Scene (0 Edit Scene), last: the chosen catalog background or null. */
ResultCode EdSceneDialogRun(HWND owner, EdPropEdit* edit);
ResultCode EdSceneApply(EViewRef* ref, EdPropEdit* edit);
/* The mask's fields of the record as initialisers of the scene's twin in its document's
   definition, recompiled and relinked. */
ResultCode EdSceneRecordStore(EViewRef* ref, uint32_t mask, const EPropScene* record);
ResultCode EdSceneCreate(EViewRef* ref, EdPropEdit* edit, RPartInst** scene);
/* The scene's background part replaced by an instance of chosen (none: removed). */
ResultCode EdSceneBackgroundSet(RFile* file, RPartInst* scene, RPartInst* chosen);
/* The last live background part of the scene, else the first deleted or gone one, else null. */
ResultCode EdSceneBackgroundFind(RFile* file, RPartInst* scene, RPartInst** background);
ResultCode EdSceneBackgroundInstNew(RFile* file, RPartInst* scene, RPartInst* background, RPartInst** made);
ResultCode EdSceneCamerasStore(RPartInst* scene);
ResultCode EdSceneViewTitlesUpdate(RPartInst* scene);
ResultCode EdSceneDefaultColorGet(float* colour);
/* The built-in scene template of "univ.kvb", and the record its data block starts with. */
ResultCode EdSceneTemplateFind(void** def);
const EPropScene* EdSceneTemplateRecord(void* def);
/* The picture file of a background in "Images": 0 when it is there, 101 when it is missing
   (with its path when one could be made), 1 without the folder, 3 without a picture name or
   when no path can be made. The caller frees the path. */
ResultCode EdSceneBackgroundLocate(RPartInst* background, UStr* path);
/* "%s does not exist!" of the path: OK with an exclamation, or with removeAsk the Yes/No
   question whether to remove the current background; the box's answer. */
int32_t    EdScenePictureMissingAsk(HWND owner, const char* path, int32_t removeAsk);
/* The Scene Editor's dialog and its steps (list: the image list's control id). */
INT_PTR CALLBACK EdSceneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode EdSceneDialogFieldsRead(HWND dialog, EdPropEdit* edit, COLORREF colour);
ResultCode EdSceneImageListFill(EViewRef* ref, HWND dialog, int32_t list);
ResultCode EdSceneImagePreviewLoad(HWND dialog, HGLOBAL* picture);

/* ---- Views: Insert View, the View Editor and the makers ------------------------------------ */
ResultCode EdViewCreate(EViewRef* ref, EdPropEdit* edit);
/* The built-in view definition of a view type (0 to 5), whose data is its record. */
ResultCode EdViewTemplateFind(int32_t type, RPartDef** def);
/* Clears the change bits (but the name's) of fields equal to the view's current record. */
ResultCode EdViewMaskReduce(EViewRef* ref, EdPropEdit* edit);
/* A new scene (14) or view (16) definition of the editor record, placed after the file's last
   live definition of the kind, or after its last scene definition. */
ResultCode EdPartDefMake(RFile* file, EdPropEdit* edit, PartKind kind, RPartDef** def);
/* The new definition's path prefix: the slot the declaration table gives its next entry
   (stored in *slot, which LHTableAdd must then take), then 0. */
ResultCode EdDefSrcSlotSet(LHTable* decls, DefSrc* src, int32_t* slot);
/* The engine's kept copy of the view record (what Reset View goes back to) made equal to the
   view's record. */
ResultCode EdViewKeptRecordRefresh(RPartInst* view);
/* An instance of the source definition in the holder definition's contents. */
ResultCode EdPartInstMake(RFile* holderFile, RFile* sourceFile, RPartDef* holder, RPartDef* source,
                          RPartInst** inst);

/* ---- Image catalogs listed in the settings -------------------------------------------------
   mode 1 opens a listed catalog that is not open; the open catalog or null. */
RFile*     EdImageCatalogOpen(UStr name, int32_t mode);
/* Removes the backgrounds whose picture has gone from "Images" and saves the catalog. */
ResultCode EdImageCatalogPurge(RFile* catalog);
ResultCode EdImageCatalogsCheck(int32_t mode);
/* The path of a picture in the "Images" folder: 1 without the folder, 101 for a name that is
   not a plain file name, 3 when the path cannot be built. */
ResultCode EImagePathGet(const char* name, UStr* path);

/* ---- Scale and Grid ------------------------------------------------------------------------
   The record of the dialog's editor record: copies of the scene's grid and the view's record.
   Change bits: 0x1 world length, 0x2 paper length, 0x4 world unit, 0x8 paper unit,
   0x10 subdivisions, 0x20 snap. */
typedef struct EdScaleGridPair {
    EPropGrid* grid;
    EPropView* view;
} EdScaleGridPair;
ResultCode EdScaleGridDialogRun(HWND owner, EdPropEdit* edit);
ResultCode EdScaleGridApply(EViewRef* ref, EdPropEdit* edit);
ResultCode EdScaleGridViewsApply(RPartInst* scene, EdPropEdit* edit);
/* The standard scale number (0 to 7) into the four values; the world unit first becomes the
   paper unit given in *paperUnit. 1 for another number. */
ResultCode EdScalePresetGet(int32_t number, EUnit* worldUnit, float* worldLength, EUnit* paperUnit,
                            float* paperLength);
/* The standard scale the values show (only the world length's integer part counts); 1 none. */
ResultCode EdScalePresetMatch(int32_t* number, EUnit worldUnit, float worldLength, EUnit paperUnit,
                              float paperLength);
ResultCode EdScaleCustomShow(HWND dialog, EUnit worldUnit, float worldLength, EUnit paperUnit, float paperLength);
ResultCode EdScaleGridDialogShow(HWND dialog, EdScaleGridPair* pair);
ResultCode EdScaleGridDialogRead(HWND dialog, EdScaleGridPair* pair);

/* ---- Properties dialog ----------------------------------------------------------------------
   What the dialog shows of an item, a file or a template; every string an 8-bit UStr of the
   record's own. changed: 0x1 name, 0x2 info. */
typedef struct EdProps {
    int32_t  readOnly;
    UStr     title;
    UStr     name;
    UStr     author;
    UStr     info;
    UStr     url;
    UStr     copyright;
    UStr     version;
    UStr     fileName;
    uint32_t changed;
} EdProps;

EdProps*   EdPropsNew(void);
ResultCode EdPropsDel(EdProps* props);
ResultCode EdObjPropsFill(RPartInst* inst, EdProps* props);
ResultCode EdFilePropsFill(RFile* file, EdProps* props);
ResultCode EdTemplatePropsFill(EFileSummary* summary, EdProps* props);
ResultCode EdObjPropsStore(RPartInst* inst, EdProps* props);
ResultCode EdFilePropsStore(RFile* file, EdProps* props);
/* Sets again the title of every view window of the file. */
ResultCode EdFileTitlesRefresh(RFile* file);
/* The shell's open of Go To Web; a seam for tests. */
typedef HINSTANCE (*EdShellExecuteFn)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

/* ---- Catalog item previews, printing ------------------------------------------------------
   The preview scene of an item at width x height on the colour (a Windows colour value):
   fills the record's camera, scene and object; on failure nothing of it is left. */
ResultCode EPreviewBuild(RPartInst* inst, int32_t width, int32_t height, COLORREF back, ESObjView* view);
/* The centre of the object's bounding box over its whole hierarchy; 1 without an object. */
ResultCode ESObjViewCenter(ESObjView* view);

/* A new bitmap of the part rendered alone on the colour; (HBITMAP)-2 when none can be made. */
HBITMAP    EdDragViewBitmap(RPartInst* inst, int32_t width, int32_t height, COLORREF back);

/* Where the picture goes on the page, in printer pixels. */
typedef struct EPrintRect {
    int32_t x, y, width, height;
} EPrintRect;
/* A camera of 1280 x 960 seeing what the view sees, rendered once; null on any failure. */
RCam*      EPrintCameraMake(EViewRef* ref);
ResultCode EPrintLayout(HDC dc, const PrintOptions* options, int32_t vw, int32_t vh, const PageSetupInfo* margins,
                        EPrintRect* page);
ResultCode EPrintTitles(HDC dc, EViewRef* ref, const PageSetupInfo* margins, const EPrintRect* page);
ResultCode EPrintPicture(RCam* camera, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                         const EPrintRect* page);

#ifdef __cplusplus
}
extern EScreenDepthFn gEScreenDepthGet;
extern EdShellExecuteFn gEdShellExecute;
#endif

#endif
