// The selection: one list of the selected lights and 3D parts for the whole engine, each with
// its box and handles in its scene, and the commands that work on all of it.
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include <new>
#include "uishell.h"

namespace {

LList* gSelList = nullptr;  // null exactly while nothing is selected

EdSelListEntry* EntryOf(LListItem* item)
{
    return item ? static_cast<EdSelListEntry*>(item->data) : nullptr;
}

// Null when the scene is missing, is no PART_SCENE instance or has no record, so EdSelListEntryDel
// needs just one null check before it reads the flags.
const EPropScene* SceneRecord(RPartInst* scene)
{
    return scene && scene->kind == PART_SCENE ? static_cast<const EPropScene*>(EInstProps(scene)) : nullptr;
}

// A part counts as locked as soon as one bit of LOCK_ALL is set; a part without a record counts as
// unlocked. EdSelLock sets or clears the whole mask, but a part with a single lock bit also reads
// as locked here and gets the red box.
int32_t PartLocked(const RPartInst* inst)
{
    const EPropPart* rec = static_cast<const EPropPart*>(EInstProps(inst));
    return rec && (rec->lock & LOCK_ALL) != 0;
}

EditModeFlags ModeNow()
{
    EditModeFlags mode = 0;
    EdModeGet(&mode);
    return mode;
}

// The clump the box goes around and the light kind for the handles; 1 when a render object
// is missing.
ResultCode ObjectOf(RPartInst* inst, RClump** clump, int32_t* lightKind)
{
    *lightKind = 0;
    // For a part the box goes around its own clump and the light kind stays 0. For a light it goes
    // around the marker clump, and both the marker and the light object must exist, as the kind is
    // read from the latter.
    if (inst->kind == PART_3D) {
        RPart3dRender* r = static_cast<RPart3dRender*>(inst->render);
        *clump = r ? r->clump : nullptr;
        return *clump ? RC_OK : RC_FAIL;
    }
    RLightRender* r = static_cast<RLightRender*>(EInstRender(inst, PART_LIGHT));
    if (!r || !r->marker || !r->light)
        return RC_FAIL;
    *clump = r->marker;
    *lightKind = RenderLightKindGet(r->light);
    return RC_OK;
}

RClump* BoxMake(RPartInst* inst, RClump* object)
{
    // Yellow, red for a part with any lock bit; lights are never locked.
    const float green = inst->kind == PART_3D && PartLocked(inst) ? 0.0f : 1.0f;
    // Red is fixed at 1 and blue at 0, so green alone picks the colour: (1, 1, 0) is yellow and
    // (1, 0, 0) is red. The colour is fixed when the box is made, so a changed lock shows only
    // after a rebuild.
    return EBBoxCreateRotated(object, 1.0f, green, 0.0f, 1.0f, 2);
}

// The box leaves its scene before it is destroyed; otherwise the scene would still refer to a dead
// clump. Null is accepted, as an entry whose DecorMake failed may have no box.
void BoxDestroy(RClump* box)
{
    if (!box)
        return;
    RenderClumpRemove(box);
    RenderClumpDestroy(box);
}

// A new box and handle list for the entry, put into its scene.
ResultCode DecorMake(EdSelListEntry* e, RClump* object, int32_t lightKind)
{
    RScene* scene = ESceneRwGet(e->scene);
    if (!scene)
        return RC_FAIL;
    // The box is stored in the entry as soon as it exists. When a later step fails it stays there,
    // and the caller releases it through EdSelListEntryDel instead of this function undoing its
    // own work.
    e->box = BoxMake(e->inst, object);
    if (!e->box)
        return RC_RENDER;
    RenderSceneClumpAdd(scene, e->box);
    e->handles = EdHandleListNew();
    if (!e->handles)
        return RC_NOMEM;
    ResultCode rc = EdHandlesBuild(e->handles, e->box, e->scene, e->inst, lightKind);
    // A handle list that could not be filled is dropped at once and the pointer nulled, so that
    // EdSelListEntryDel does not delete it a second time.
    if (rc != RC_OK) {
        EdHandleListDel(e->handles);
        e->handles = nullptr;
    }
    return rc;
}

// Only a clean file changes its mark. A file that already carries another mark keeps it, so
// repeated edits never overwrite a stronger state with plain "modified".
void FileModifiedSet(RFile* file)
{
    if (file && file->modified == FILEMARK_CLEAN)
        file->modified = FILEMARK_MODIFIED;
}

// Keeps the rule that gSelList is null while nothing is selected. The commands return RC_OK on a
// null list but many treat an existing list with count 0 as a failure, so code that takes entries
// out has to end here.
void ListFreeIfEmpty()
{
    if (gSelList && gSelList->count == 0) {
        LListDel(gSelList);
        gSelList = nullptr;
    }
}

// Takes every entry out, tail first; a part goes back to the Align to Part list while that
// mode is on, unless the engine stops (handBack false), when every entry goes whatever fails.
ResultCode EntriesFree(bool handBack)
{
    // The mode is read once, before the loop, so that all entries are treated alike. With handBack
    // false it is not asked for at all.
    const int32_t alignToPart = handBack && (ModeNow() & EDITMODE_ALIGN_PART) != 0;
    ResultCode rc = RC_OK;
    while (gSelList && gSelList->count > 0) {
        LListItem* tail = LListTail(gSelList);
        EdSelListEntry* e = EntryOf(tail);
        // The item is unlinked before its entry is handled, so the count falls on each pass and
        // the loop ends even when an item carries no entry.
        LListItemSub(gSelList, tail);
        if (!e)
            continue;
        if (alignToPart) {
            // The hand-back has to come before EdSelListEntryDel, which clears the four pointers
            // passed here and frees the entry.
            ResultCode added = EdPartListItemAdd(e->inst, e->scene, e->view, e->file);
            if (added != RC_OK) {
                EdSelListEntryDel(e);
                return added;
            }
        }
        ResultCode freed = EdSelListEntryDel(e);
        // With handBack the first failure stops the loop. Without it the code is kept and the loop
        // goes on: if the second of three entries fails, the third is still taken out and the
        // caller gets the second's code.
        if (freed != RC_OK) {
            if (handBack)
                return freed;
            rc = freed;
        }
    }
    ListFreeIfEmpty();
    return rc;
}

// Cut and Delete: every entry from the tail out of the scene as one Delete step.
ResultCode SelRemoveAll(int32_t toClipBoard)
{
    // An empty selection is no error and leaves the clipboard as it was, because this test comes
    // before the clearing.
    if (!gSelList)
        return RC_OK;
    if (toClipBoard)
        ELClipBoardClear();
    if (gSelList->count == 0)
        return RC_FAIL;
    EUndoListItem* step = nullptr;
    ResultCode rc = EUndoListItemNew(&step);
    if (rc != RC_OK)
        return rc;
    RPartInst* stepScene = nullptr;
    while (gSelList->count > 0) {
        LListItem* tail = LListTail(gSelList);
        EdSelListEntry* e = EntryOf(tail);
        if (!e) {
            LListItemSub(gSelList, tail);
            continue;
        }
        // The first entry met gives the scene whose undo list takes the step. One scene is enough
        // because EdSelListAdd never lets entries of two scenes stand together.
        if (!stepScene)
            stepScene = e->scene;
        // The copy is taken while the item is still in its scene. If copying or removing fails,
        // the loop stops with this entry still selected, since it has not been unlinked yet.
        if (toClipBoard && (rc = InstCopy(e->file, e->inst)) != RC_OK)
            break;
        if ((rc = EdInstRenderRemove(e->file, e->scene, e->inst, 0)) != RC_OK)
            break;
        // The item is out of the scene from here on: it leaves the selection with its record.
        LListItemSub(gSelList, tail);
        // The result is held back until the file is marked and the entry freed. The item has
        // already left the scene, so its entry must go even when recording failed; only then does
        // the loop stop.
        const ResultCode recorded = EUndoRecord(step, e->view, e->inst, nullptr, UNDO_DELETE);
        FileModifiedSet(e->file);
        EdSelListEntryDel(e);
        if ((rc = recorded) != RC_OK)
            break;
    }
    ListFreeIfEmpty();
    // What was removed stays undoable, also after a failure part-way.
    const ResultCode added = stepScene ? EUndoListItemAdd(stepScene->undo, step) : EUndoListItemDel(step);
    // The removal's own error takes precedence over one from storing the step, and SEEditUndo is
    // told only when both went well.
    if (rc != RC_OK)
        return rc;
    if (added != RC_OK)
        return added;
    SEEditUndo(UNDO_DELETE);
    return RC_OK;
}

// Comparison for LListItemFind: 0 means found, 1 means go on. The argument is read as an
// RPartInst*, so ItemOf has to pass exactly that type. An item without an entry never matches.
int32_t MatchInst(void* data, va_list key)
{
    const EdSelListEntry* e = static_cast<const EdSelListEntry*>(data);
    return e && e->inst == va_arg(key, RPartInst*) ? 0 : 1;
}

LListItem* ItemOf(RPartInst* inst)
{
    return gSelList ? LListItemFind(gSelList, nullptr, MatchInst, inst) : nullptr;
}

} // namespace

// The list still belongs to the selection. It is null while nothing is selected and is deleted
// when the last entry goes, so a pointer kept across a removal or a clear may be stale.
extern "C" LList* EdSelListGet(void)
{
    return gSelList;
}

// Ors one pattern per kind into flags and counts the items. A light and a 3D part together give
// 0x4000 | 0xA000 = 0xE000 and a count of 2. The 3D pattern contains the material bit 0x8000, so
// that bit alone does not prove a material. Items without an instance are counted but add no bits.
extern "C" ResultCode EdSelListItemTypes(uint32_t* flags, uint32_t* count)
{
    if (!flags)
        return RC_FAIL;
    *flags = 0;
    if (count)
        *count = 0;
    if (!gSelList)
        return RC_OK;
    if (gSelList->count == 0)
        return RC_FAIL;
    uint32_t n = 0;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        const EdSelListEntry* e = EntryOf(i);
        ++n;
        if (!e || !e->inst)
            continue;
        switch (e->inst->kind) {
        case PART_MATERIAL: *flags |= 0x8000; break;
        case PART_LIGHT: *flags |= 0x4000; break;
        case PART_3D: *flags |= 0xA000; break;
        default: break;
        }
    }
    if (count)
        *count = n;
    return RC_OK;
}

extern "C" EdSelListEntry* EdSelListItem(RPartInst* inst)
{
    return EntryOf(ItemOf(inst));
}

// Returns 1 when no entry differs from the given kind, and 0 for an empty selection. An entry
// without an instance counts as different.
extern "C" int32_t EdSelListIsPartType(PartKind kind)
{
    if (!gSelList || gSelList->count == 0)
        return 0;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        const EdSelListEntry* e = EntryOf(i);
        if (!e)
            continue;
        if (!e->inst || e->inst->kind != kind)
            return 0;
    }
    return 1;
}

extern "C" ResultCode EdSelListEntryDel(EdSelListEntry* e)
{
    if (!e)
        return RC_FAIL;
    // Selecting a light set its marker's visibility to 2; here it goes back to 1 unless the
    // scene's record has flag 0x04, in which case it is left alone. This runs first because it
    // needs inst and scene, which are cleared below.
    if (e->inst && e->inst->kind == PART_LIGHT) {
        const EPropScene* rec = SceneRecord(e->scene);
        if (!rec || !(rec->flags & 0x04)) {
            RLightRender* r = static_cast<RLightRender*>(e->inst->render);
            if (!r || !r->marker)
                return RC_FAIL;
            RenderClumpVisibilitySet(r->marker, 1);
        }
    }
    e->inst = nullptr;
    e->scene = nullptr;
    e->view = nullptr;
    e->file = nullptr;
    BoxDestroy(e->box);
    if (e->handles)
        EdHandleListDel(e->handles);
    delete e;
    return RC_OK;
}

// Removing something that is not selected is a success, which lets EdSelListAdd call this without
// looking first. In Align to Part mode the item goes back to the part list. The entry is freed
// even if that fails, and the first error is the one returned.
extern "C" ResultCode EdSelListRemove(RPartInst* inst)
{
    LListItem* item = ItemOf(inst);
    if (!item)
        return RC_OK;
    EdSelListEntry* e = EntryOf(item);
    LListItemSub(gSelList, item);
    ResultCode rc = RC_OK;
    if (ModeNow() & EDITMODE_ALIGN_PART)
        rc = EdPartListItemAdd(e->inst, e->scene, e->view, e->file);
    const ResultCode freed = EdSelListEntryDel(e);
    ListFreeIfEmpty();
    return rc != RC_OK ? rc : freed;
}

extern "C" ResultCode EdSelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file)
{
    if (!inst || !scene || !view || !file)
        return RC_FAIL;
    // Taking the item out first means that adding it twice never makes a duplicate: the old entry
    // goes and a new one is made with a fresh box and handles.
    ResultCode rc = EdSelListRemove(inst);
    if (rc != RC_OK)
        return rc;
    // The selection holds one scene's items, so that its commands make one scene's undo step.
    if (gSelList && gSelList->count > 0 && EntryOf(LListHead(gSelList))->scene != scene
        && (rc = EntriesFree(true)) != RC_OK)
        return rc;
    RClump* object = nullptr;
    int32_t lightKind = 0;
    if (inst->kind != PART_3D && inst->kind != PART_LIGHT)
        return RC_FAIL;
    if ((rc = ObjectOf(inst, &object, &lightKind)) != RC_OK)
        return rc;
    if (inst->kind == PART_LIGHT)
        RenderClumpVisibilitySet(object, 2);
    // The list is created only now, after the render objects were found, so the early returns
    // above cannot leave an empty list behind.
    if (!gSelList && !(gSelList = LListNew()))
        return RC_NOMEM;
    EdSelListEntry* e = new (std::nothrow) EdSelListEntry{};
    if (!e) {
        ListFreeIfEmpty();
        return RC_NOMEM;
    }
    e->inst = inst;
    e->scene = scene;
    e->view = view;
    e->file = file;
    rc = DecorMake(e, object, lightKind);
    if (rc == RC_OK && !LListItemAdd(gSelList, nullptr, e))
        rc = RC_FAIL;
    // EdSelListEntryDel releases whatever DecorMake got done and handles the light's marker. The
    // list is then freed too if it was made just for this entry.
    if (rc != RC_OK) {
        EdSelListEntryDel(e);
        ListFreeIfEmpty();
        return rc;
    }
    // While Align to Part is on, an item is either selected or in the part list, not both. This is
    // the counterpart of the hand-back in EdSelListRemove and also undoes the one made by the call
    // at the top when the item was already selected.
    if (ModeNow() & EDITMODE_ALIGN_PART)
        return EdPartListItemRemove(inst);
    return RC_OK;
}

extern "C" ResultCode EdSelListClear(EViewRef* ref)
{
    // Back to size handles for the next selection; a mode word that cannot change still
    // leaves nothing selected.
    EdModeChange(EDITMODE_SIZE_HANDLES, 1, ref);
    if (!gSelList)
        return RC_OK;
    SECursorSet(9);
    ResultCode rc = EntriesFree(true);
    // The cursor is set before the result is returned, so a failed clear does not leave the other
    // shape on screen.
    SECursorSet(1);
    return rc;
}

extern "C" ResultCode EdSelListFree(void)
{
    return EntriesFree(false);
}

// Takes the boxes out of their scenes without destroying them. The entries keep them, so
// EdSelListBoxesAdd can put the same ones back.
extern "C" ResultCode EdSelListBoxesRemove(void)
{
    if (!gSelList)
        return RC_OK;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i))
        if (EdSelListEntry* e = EntryOf(i); e && e->box)
            RenderClumpRemove(e->box);
    return RC_OK;
}

// Puts the existing boxes back and makes no new ones. Entries without a box or without a render
// scene are passed over; the first box a scene refuses ends the loop, and the later ones stay out.
extern "C" ResultCode EdSelListBoxesAdd(void)
{
    if (!gSelList)
        return RC_OK;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        EdSelListEntry* e = EntryOf(i);
        RScene* scene = e ? ESceneRwGet(e->scene) : nullptr;
        if (!e || !e->box || !scene)
            continue;
        RenderClumpRemove(e->box);  // never twice in a scene
        if (!RenderSceneClumpAdd(scene, e->box))
            return RC_FAIL;
    }
    return RC_OK;
}

// Hides the handles but keeps each list in its entry for EdSelListHandlesAdd. The mode is read
// once, so that all entries are hidden for the same mode.
extern "C" ResultCode EdSelListHandlesRemove(void)
{
    if (!gSelList)
        return RC_OK;
    const EditModeFlags mode = ModeNow();
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i))
        if (EdSelListEntry* e = EntryOf(i); e && e->handles)
            EdHandlesHide(e->handles, mode);
    return RC_OK;
}

extern "C" ResultCode EdSelListHandlesAdd(void)
{
    if (!gSelList)
        return RC_OK;
    const EditModeFlags mode = ModeNow();
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i))
        if (EdSelListEntry* e = EntryOf(i); e && e->handles)
            EdHandlesShow(e->handles, ESceneRwGet(e->scene), mode);
    return RC_OK;
}

extern "C" ResultCode EdSelListBoxesRebuild(void)
{
    if (!gSelList)
        return RC_OK;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        EdSelListEntry* e = EntryOf(i);
        if (!e || !e->box)
            continue;
        RClump* object = nullptr;
        int32_t lightKind = 0;
        // The object is looked up before anything is destroyed, so an entry whose render object is
        // missing keeps its old box and handles.
        ResultCode rc = ObjectOf(e->inst, &object, &lightKind);
        if (rc != RC_OK)
            return rc;
        BoxDestroy(e->box);
        // Both pointers are nulled before DecorMake, which may fail before it sets them; the entry
        // would otherwise point at destroyed objects and free them again later.
        e->box = nullptr;
        EdHandleListDel(e->handles);
        e->handles = nullptr;
        if ((rc = DecorMake(e, object, lightKind)) != RC_OK)
            return rc;
    }
    return RC_OK;
}

// Finds the entry whose handle the clump is. Not finding one is still RC_OK: with entries in the
// list, a miss shows as a null instance and handle -1, so the return code alone does not tell a
// hit.
extern "C" ResultCode EdSelHandleFind(RClump* clump, RPartInst** inst, int32_t* handle)
{
    if (!gSelList)
        return RC_OK;
    if (inst)
        *inst = nullptr;
    if (handle)
        *handle = -1;
    if (gSelList->count == 0)
        return RC_FAIL;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        EdSelListEntry* e = EntryOf(i);
        const EdHandle* h = e && e->handles ? EdHandleFindByClump(e->handles, clump) : nullptr;
        if (h) {
            if (inst)
                *inst = e->inst;
            if (handle)
                *handle = h->id;
            break;
        }
    }
    return RC_OK;
}

// Compares with the selected object itself, a part's clump or a light's marker, not with the box
// or the handles. The objects are looked up on each call, so a part whose clump was rebuilt is
// still found.
extern "C" EdSelListEntry* EdSelListItemByClump(RClump* clump)
{
    if (!gSelList || !clump)
        return nullptr;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        EdSelListEntry* e = EntryOf(i);
        RClump* object = nullptr;
        int32_t lightKind = 0;
        if (e && e->inst && ObjectOf(e->inst, &object, &lightKind) == RC_OK && object == clump)
            return e;
    }
    return nullptr;
}

extern "C" ResultCode EdSelCut(void)
{
    return SelRemoveAll(1);
}

extern "C" ResultCode EdSelDelete(void)
{
    return SelRemoveAll(0);
}

// Replaces the clipboard with the selection, head first, while Cut copies from the tail. The
// scene, the files and the selection stay as they are.
extern "C" ResultCode EdSelCopy(void)
{
    if (!gSelList)
        return RC_OK;
    ELClipBoardClear();
    if (gSelList->count == 0)
        return RC_FAIL;
    for (LListItem* i = LListHead(gSelList); i; i = LListItemNext(i)) {
        const EdSelListEntry* e = EntryOf(i);
        if (!e)
            continue;
        if (ResultCode rc = InstCopy(e->file, e->inst); rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode EdSelectAll(EViewRef* ref)
{
    if (!ref || !ref->scene || !ref->view || !ref->file)
        return RC_FAIL;
    LHTable* table = ref->scene->contents;
    if (!table)
        return RC_OK;
    for (int32_t slot = 0; slot < table->slotCount; ++slot) {
        RPartInst* inst = EPartInstAt(table, slot);
        // Other kinds must be filtered out here, because EdSelListAdd answers them with RC_FAIL
        // and that would end the loop at the first one.
        if (!inst || (inst->kind != PART_LIGHT && inst->kind != PART_3D) || !EInstIsLive(inst))
            continue;
        // Items already selected are taken out and added anew, so none is listed twice. A failure
        // leaves the items added so far selected.
        if (ResultCode rc = EdSelListAdd(inst, ref->scene, ref->view, ref->file); rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode EdSelLock(ESEvent*, EViewRef* ref)
{
    if (!ref)
        return RC_FAIL;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    if (!gSelList)
        return RC_OK;
    // The mode word, not the parts, decides: every selected part gets the same state, whatever mix
    // they had before.
    const int32_t lock = (ModeNow() & EDITMODE_ALL_LOCKED) != 0;
    for (LListItem* i = LListTail(gSelList); i; i = LListItemPrev(i)) {
        EdSelListEntry* e = EntryOf(i);
        const EPropPart* live = e && e->inst && e->inst->kind == PART_3D
                                    ? static_cast<const EPropPart*>(EInstProps(e->inst)) : nullptr;
        if (!live)
            continue;
        // The lock bits change in a copy, and EdInstPropsApply brings it to the instance. Locking
        // sets all bits of LOCK_ALL; unlocking clears just those and keeps any others in the
        // field.
        EPropPart record = *live;
        record.lock = lock ? (record.lock | LOCK_ALL) : (record.lock & ~LOCK_ALL);
        if (ResultCode rc = EdInstPropsApply(e->inst, e->file, e->scene, &record, 0x400, 1); rc != RC_OK)
            return rc;
        FileModifiedSet(e->file);
    }
    // The colour of a box depends on the lock and is chosen when the box is made, so the boxes
    // have to be built again before the view is redrawn.
    if (ResultCode rc = EdSelListBoxesRebuild(); rc != RC_OK)
        return rc;
    return EdViewInvalidate(scene, camera, ref->viewport);
}

extern "C" ResultCode EdSelObjViewsOpen(void)
{
    if (!gSelList)
        return RC_OK;
    if (gSelList->count == 0)
        return RC_FAIL;
    Engine* engine = EngineGet();
    for (LListItem* i = LListTail(gSelList); i; i = LListItemPrev(i)) {
        const EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst || e->inst->kind != PART_3D)
            continue;
        // Looks for the part's file among the open files by its id. The index is -1 when there is
        // no engine, no file or no summary to take the id from, and the view is opened all the
        // same.
        const int32_t index = engine && e->file && e->file->prop.summary
                                  ? EFileFind(engine->openFiles, nullptr, nullptr, nullptr, &e->file->prop.summary->id)
                                  : -1;
        SObjViewNew(e->inst, index);
    }
    return RC_OK;
}

extern "C" ResultCode EdSelCatalogShow(ESEvent*, EViewRef* ref)
{
    if (!gSelList || !ref)
        return RC_OK;
    const EdSelListEntry* e = EntryOf(LListHead(gSelList));
    if (!e)
        return RC_FAIL;
    return EdCatalogShow(ref->window, e->inst, e->file);
}

extern "C" ResultCode EdSelPropertiesShow(ESEvent*, EViewRef* ref)
{
    if (!gSelList || !ref)
        return RC_OK;
    const EdSelListEntry* e = EntryOf(LListHead(gSelList));
    if (!e)
        return RC_FAIL;
    const ResultCode rc = EdObjPropsShow(ref->window, e->inst);
    // Closing the properties by cancelling is a normal end, so it is not passed on as an error.
    return rc == RC_CANCELLED ? RC_OK : rc;
}

extern "C" ResultCode EdSelGoTo(ESEvent*, EViewRef* ref)
{
    if (!gSelList)
        return RC_OK;
    if (gSelList->count == 0)
        return RC_FAIL;
    // A single entry is gone to directly. With two or more there is no one target, so only the
    // EDITMODE_GOTO mode is changed.
    if (gSelList->count == 1)
        return EdGoToSelected(ref, EntryOf(LListTail(gSelList)));
    return EdModeChange(EDITMODE_GOTO, 0, ref);
}

// The Lock button follows the selected parts: locked when the most recent one is, mixed when
// any other differs from it. Lights have no lock.
extern "C" ResultCode EdModeLockSync(void)
{
    int32_t locked = 0;
    int32_t mixed = 0;
    int32_t seen = 0;
    // Walks from the most recent entry and stops at the first difference. Locked, locked, unlocked
    // gives locked = 1, then mixed = 1. With no parts selected both stay 0.
    for (LListItem* i = gSelList ? LListTail(gSelList) : nullptr; i && !mixed; i = LListItemPrev(i)) {
        const EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst || e->inst->kind != PART_3D)
            continue;
        const int32_t l = PartLocked(e->inst);
        if (!seen) {
            locked = l;
            seen = 1;
        } else if (l != locked) {
            mixed = 1;
        }
    }
    // Mixed and locked exclude each other, so the mixed example above ends as EDITMODE_ALL_LOCKED
    // 0 and EDITMODE_LOCK_MIXED 1.
    if (mixed)
        locked = 0;
    ResultCode rc = EdModeChange(EDITMODE_ALL_LOCKED, locked, nullptr);
    if (rc == RC_OK)
        rc = EdModeChange(EDITMODE_LOCK_MIXED, mixed, nullptr);
    return rc;
}
