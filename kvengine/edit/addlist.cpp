// Add and apply lists: what an insertion puts into a scene (catalog parts and lights, with the
// record each is to have) and the 3D parts that receive an applied material or picture.
// EdAddListInsert consumes them: it makes declaration instances in the scene's definition and
// their live twins, then rebuilds every open file that shows the scene.
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "../core/scenebuild.h"

namespace {

// Unlinks from the head until the list is empty, so the loop ends because LListItemSub takes the
// head off. A failed Del does not stop it; the first error is kept and returned after the rest are
// gone. An entry without data counts as a failure, since both Del functions refuse null.
template <typename Item, ResultCode (*Del)(Item*)>
ResultCode ListClear(LList* list)
{
    if (!list)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    while (LListItem* head = LListHead(list)) {
        ResultCode r = Del(static_cast<Item*>(LListItemSub(list, head)));
        if (rc == RC_OK)
            rc = r;
    }
    return rc;
}

// The list itself is deleted even when an item failed to delete. A failure of LListDel replaces
// the item's code with RC_FAIL.
template <typename Item, ResultCode (*Del)(Item*)>
ResultCode ListDel(LList* list)
{
    if (!list)
        return RC_FAIL;
    ResultCode rc = ListClear<Item, Del>(list);
    return LListDel(list) != 0 ? RC_FAIL : rc;
}

// On failure the item still belongs to the caller, which is why ItemAppend frees it and a direct
// caller of EAddItemAdd or EApplyItemAdd has to.
template <typename Item>
ResultCode ItemAdd(LList* list, Item* item)
{
    if (!list || !item)
        return RC_FAIL;
    return LListItemAdd(list, nullptr, item) ? RC_OK : RC_FAIL;
}

template <typename Item>
ResultCode ItemSub(LList* list, LListItem* listItem, Item** item)
{
    if (!list || !listItem)
        return RC_FAIL;
    // Without a place to return the item nothing is unlinked, as dropping the pointer would leak
    // it.
    if (!item)
        return RC_OK;
    *item = static_cast<Item*>(LListItemSub(list, listItem));
    return RC_OK;
}

// A made item appended; 1 when it could not be made or appended (it is then freed).
template <typename Item, ResultCode (*Del)(Item*)>
ResultCode ItemAppend(LList* list, Item* item)
{
    // A null item is how a failed EAddItemNew or EApplyItemNew arrives, because the append
    // functions pass the result straight in. Running out of memory is therefore reported as
    // RC_FAIL here, not RC_NOMEM.
    if (!list || !item) {
        if (item)
            Del(item);
        return RC_FAIL;
    }
    if (ItemAdd(list, item) != RC_OK) {
        Del(item);
        return RC_FAIL;
    }
    return RC_OK;
}

// Takes the entry off the list before deleting its data, so the list never holds a pointer to
// freed memory.
template <typename Item, ResultCode (*Del)(Item*)>
ResultCode ItemSubDel(LList* list, LListItem* listItem)
{
    Item* item = nullptr;
    ResultCode rc = ItemSub(list, listItem, &item);
    return rc != RC_OK ? rc : Del(item);
}

ResultCode ListNew(LList** list)
{
    if (!list)
        return RC_FAIL;
    *list = LListNew();
    return *list ? RC_OK : RC_NOMEM;
}

ResultCode ListQueryEmpty(LList* list, int32_t* empty)
{
    if (!list || !empty)
        return RC_FAIL;
    *empty = LListHead(list) == nullptr;
    return RC_OK;
}

// Turns an exception from the growing vector into a result code, so that none leaves the extern
// "C" functions above it.
ResultCode Append(std::vector<RPartInst*>* out, RPartInst* inst)
{
    try {
        out->push_back(inst);
    } catch (...) {
        return RC_NOMEM;
    }
    return RC_OK;
}

// Appends to the caller's C-heap array, which grows by one entry per instance.
ResultCode OutAppend(RPartInst*** array, int32_t* count, RPartInst* inst)
{
    // A caller that does not want the list of made instances passes null for either pointer, and
    // that is no error.
    if (!array || !count)
        return RC_OK;
    // With a null array realloc allocates, so the caller starts from null and 0. With a count of 2
    // the block grows to 3 entries, slot 2 is filled and the count becomes 3. The block has to be
    // released with free.
    auto* grown = static_cast<RPartInst**>(realloc(*array, (static_cast<size_t>(*count) + 1) * sizeof(RPartInst*)));
    // A failed realloc leaves the old block valid, and *array and *count still describe it.
    if (!grown)
        return RC_NOMEM;
    grown[(*count)++] = inst;
    *array = grown;
    return RC_OK;
}

// An instance source of the item's kind, filled from the item, its record replaced by record.
ResultCode SourceMake(RPartInst* item, const void* record, InstSrc** out)
{
    InstSrc* src = InstSrcNew(item->kind);
    if (!src)
        return RC_FAIL;
    ResultCode rc = InstCrack(item->file, item, nullptr, src, INSTCRACK_OWN | INSTCRACK_NESTED_SIDE);
    int32_t size = EPropSizeOfKind(item->kind);
    // The copy reads as many bytes as the item's kind calls for, so record must be the property
    // struct of that kind. A null record leaves the properties that InstCrack filled in.
    if (rc == RC_OK && record && size > 0 && src->props)
        memcpy(src->props, record, static_cast<size_t>(size));
    // On failure *out is not written, so a caller that set its pointer to null can test it before
    // freeing.
    if (rc != RC_OK) {
        InstSrcDel(src);
        return rc;
    }
    *out = src;
    return RC_OK;
}

} // namespace

// ---- Add list --------------------------------------------------------------------------------

extern "C" EAddItem* EAddItemNew(RPartInst* inst, const void* record)
{
    if (!inst)
        return nullptr;
    auto* item = static_cast<EAddItem*>(calloc(1, sizeof(EAddItem)));
    if (!item)
        return nullptr;
    // The instance is borrowed: EAddItemDel does not free it, so it has to outlive the list entry.
    item->inst = inst;
    // Only lights and 3D parts are inserted with a record of their own.
    size_t size = inst->kind == PART_LIGHT ? sizeof(EPropLight) : inst->kind == PART_3D ? sizeof(EPropPart) : 0;
    // For other kinds a given record is ignored and item->record stays null from calloc.
    if (record && size) {
        if (!(item->record = malloc(size))) {
            free(item);
            return nullptr;
        }
        // The item keeps its own copy, so the caller may reuse or free its record at once.
        memcpy(item->record, record, size);
    }
    return item;
}

extern "C" ResultCode EAddItemDel(EAddItem* item)
{
    if (!item)
        return RC_FAIL;
    free(item->record);
    free(item);
    return RC_OK;
}

extern "C" ResultCode EAddListNew(LList** list)
{
    return ListNew(list);
}

extern "C" ResultCode EAddListClear(LList* list)
{
    return ListClear<EAddItem, EAddItemDel>(list);
}

extern "C" ResultCode EAddListDel(LList* list)
{
    return ListDel<EAddItem, EAddItemDel>(list);
}

extern "C" ResultCode EAddListQueryEmpty(LList* list, int32_t* empty)
{
    return ListQueryEmpty(list, empty);
}

extern "C" ResultCode EAddItemAdd(LList* list, EAddItem* item)
{
    return ItemAdd(list, item);
}

extern "C" ResultCode EAddItemSub(LList* list, LListItem* listItem, EAddItem** item)
{
    return ItemSub(list, listItem, item);
}

extern "C" ResultCode EAddListAppend(LList* list, RPartInst* inst, const void* record)
{
    return ItemAppend<EAddItem, EAddItemDel>(list, EAddItemNew(inst, record));
}

extern "C" ResultCode EAddItemSubDel(LList* list, LListItem* listItem)
{
    return ItemSubDel<EAddItem, EAddItemDel>(list, listItem);
}

// ---- Apply list ------------------------------------------------------------------------------

extern "C" EApplyItem* EApplyItemNew(RPartInst* target)
{
    if (!target)
        return nullptr;
    // The target is borrowed, and EApplyItemDel frees the entry alone.
    auto* item = static_cast<EApplyItem*>(calloc(1, sizeof(EApplyItem)));
    if (item)
        item->target = target;
    return item;
}

extern "C" ResultCode EApplyItemDel(EApplyItem* item)
{
    if (!item)
        return RC_FAIL;
    free(item);
    return RC_OK;
}

extern "C" ResultCode EApplyListNew(LList** list)
{
    return ListNew(list);
}

extern "C" ResultCode EApplyListClear(LList* list)
{
    return ListClear<EApplyItem, EApplyItemDel>(list);
}

extern "C" ResultCode EApplyListDel(LList* list)
{
    return ListDel<EApplyItem, EApplyItemDel>(list);
}

extern "C" ResultCode EApplyListQueryEmpty(LList* list, int32_t* empty)
{
    return ListQueryEmpty(list, empty);
}

extern "C" ResultCode EApplyItemAdd(LList* list, EApplyItem* item)
{
    return ItemAdd(list, item);
}

extern "C" ResultCode EApplyItemSub(LList* list, LListItem* listItem, EApplyItem** item)
{
    return ItemSub(list, listItem, item);
}

extern "C" ResultCode EApplyListAppend(LList* list, RPartInst* target)
{
    return ItemAppend<EApplyItem, EApplyItemDel>(list, EApplyItemNew(target));
}

extern "C" ResultCode EApplyItemSubDel(LList* list, LListItem* listItem)
{
    return ItemSubDel<EApplyItem, EApplyItemDel>(list, listItem);
}

// ---- Inserting and applying ------------------------------------------------------------------

extern "C" ResultCode EdAddItemInstantiate(RPartInst* scene, RPartInst* item, const void* record, RPartInst** out)
{
    // Cleared before the checks, so out is null after every failure.
    if (out)
        *out = nullptr;
    if (!scene || !item || !record || !out)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = EdSceneDefFind(scene->file, scene, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    // Both summaries are needed, since the destination is identified by the id of the file and the
    // id of the definition.
    if (!defFile->prop.summary || !def->summary)
        return RC_FAIL;
    InstDst* dst = InstDstNew(PART_SCENE);
    if (!dst)
        return RC_FAIL;
    UStr name = defFile->name ? defFile->name : defFile->file ? defFile->file->name : nullptr;
    rc = InstDstInit(dst, name, &defFile->prop.summary->id, &def->summary->id);
    InstSrc* src = nullptr;
    if (rc == RC_OK)
        rc = SourceMake(item, record, &src);
    RPartInst* inst = nullptr;
    if (rc == RC_OK)
        rc = InstMake(dst, src, &inst);
    // From here the definition's contents hold the new instance. A negative slot means it was not
    // added, and the cleanup below deletes it.
    if (rc == RC_OK && RPartInstAddToDecl(def, inst) < 0)
        rc = RC_FAIL;
    if (rc != RC_OK && inst)
        RPartInstDel(inst);
    // Source and destination are working descriptions, freed on success and failure alike.
    if (src)
        InstSrcDel(src);
    InstDstDel(dst);
    if (rc == RC_OK)
        *out = inst;
    return rc;
}

// Takes a live instance and clears the materials from both sides, its declaration twin's contents
// and its own. A target without a twin is refused; one without contents succeeds with nothing to
// do.
extern "C" ResultCode EdInstMaterialsRemove(RPartInst* target)
{
    RPartInst* twin = target ? target->twin : nullptr;
    if (!twin)
        return RC_FAIL;
    LHTable* table = twin->contents;
    for (int32_t slot = table ? LHTableHead(table) : -1, next; slot >= 0; slot = next) {
        // Read before the entry is removed, because the current slot is no longer a sound place to
        // continue from.
        next = LHTableItemNext(table, slot);
        RPartInst* material = EPartInstAt(table, slot);
        if (!material || material->kind != PART_MATERIAL)
            continue;
        // The live twin first: its render objects are what the part's clump shows.
        LHTable* live = target->contents;
        // The scan does not stop at the first match, so all live instances pointing to this
        // material go before it is deleted and no twin pointer among them is left dangling.
        for (int32_t s = live ? LHTableHead(live) : -1, n; s >= 0; s = n) {
            n = LHTableItemNext(live, s);
            RPartInst* shown = EPartInstAt(live, s);
            if (shown && shown->twin == material) {
                RPartInstSubPtrFromDecl(target, shown);
                RPartInstDel(shown);
            }
        }
        // The material is deleted only if the slot really gave it up; otherwise the declaration
        // table could still refer to it.
        if (RPartInstSubFromDecl(twin, slot) != material)
            return RC_FAIL;
        RPartInstDel(material);
    }
    return RC_OK;
}

// Climbs from the instance through its parents, noting its slot at each level, and then reverses
// the notes. The caller's path array needs room for RINSTPATH_MAX entries.
extern "C" ResultCode EdNestPathGet(RFile* defFile, RPartDef* def, RPartInst* twin, uint16_t* path, int32_t* length)
{
    if (!defFile || !def || !twin || !path || !length)
        return RC_FAIL;
    // The path from the scene definition down to the declaration-side instance.
    uint16_t steps[RINSTPATH_MAX];
    int32_t depth = 0;
    void* obj = twin;
    while (EDeclCode(obj) == DECL_PART_INST) {
        void* parent = static_cast<RPartInst*>(obj)->parent;
        int32_t slot = RDeclFind(EDeclContents(parent), obj, nullptr);
        // At most RINSTPATH_MAX - 2 steps are taken, so with the definition's slot in front the
        // path has at most RINSTPATH_MAX - 1 entries.
        if (slot < 0 || depth >= RINSTPATH_MAX - 2)
            return RC_FAIL;
        // A slot in the definition's own contents is stored plain; a slot inside another instance
        // is marked with RINSTPATH_OWN.
        steps[depth++] = static_cast<uint16_t>(EDeclCode(parent) == DECL_PART_DEF ? slot : slot | RINSTPATH_OWN);
        obj = parent;
    }
    // The climb must end at this definition; an instance that hangs under another one has no path
    // here.
    if (obj != def)
        return RC_FAIL;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    if (defSlot < 0)
        return RC_FAIL;
    path[0] = static_cast<uint16_t>(defSlot);
    // For a definition in slot 4, a part in its slot 7 and an instance in that part's slot 2,
    // steps holds 2|OWN, 7 and path becomes 4, 7, 2|OWN with length 3.
    for (int32_t i = 0; i < depth; ++i)
        path[1 + i] = steps[depth - 1 - i];
    *length = depth + 1;
    return RC_OK;
}

extern "C" ResultCode EdApplyItemNest(RPartInst* scene, RPartInst* target, RPartInst* item, const void* record,
                                      RPartInst** out)
{
    if (out)
        *out = nullptr;
    if (!scene || !target || !item || !out || !target->twin)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = EdSceneDefFind(scene->file, scene, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    uint16_t path[RINSTPATH_MAX];
    int32_t depth = 0;
    // Path and source are prepared before anything is removed, so a failure in either leaves the
    // target's materials as they were.
    if ((rc = EdNestPathGet(defFile, def, target->twin, path, &depth)) != RC_OK)
        return rc;
    InstSrc* src = nullptr;
    if ((rc = SourceMake(item, record, &src)) != RC_OK)
        return rc;
    // The new material replaces the old ones, so nested materials and then material assignments
    // are removed first. A failure after this point does not bring them back.
    rc = EdInstMaterialsRemove(target);
    if (rc == RC_OK)
        rc = EdMaterialAssignsRemove(target->twin);
    if (rc == RC_OK)
        rc = InstMakeNested(defFile, target->twin, src, path, depth, out);
    InstSrcDel(src);
    return rc;
}

extern "C" ResultCode EdAddListInsert(EdInsertContext* context, RPartInst*** made, int32_t* madeCount)
{
    if (!context || !context->scene)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = EdSceneDefFind(context->scene->file, context->scene, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    std::vector<RPartInst*> live;
    // Stays 1 when there is no apply list, which selects inserting into the scene instead of
    // applying to parts.
    int32_t applyEmpty = 1;
    if (context->apply)
        EApplyListQueryEmpty(context->apply, &applyEmpty);
    LList* add = context->add;
    if (applyEmpty) {
        if (!add || !LListHead(add))
            return RC_FAIL;
        // The walk reads the list without unlinking, so the entries remain for the caller to
        // clear. The first failing item ends it.
        for (LListItem* it = LListHead(add); rc == RC_OK && it; it = LListItemNext(it)) {
            auto* item = static_cast<EAddItem*>(it->data);
            if (!item || !item->inst)
                return RC_FAIL;
            PartKind kind = item->inst->kind;
            if (kind != PART_LIGHT && kind != PART_3D && kind != PART_VIEW)
                continue;
            RPartInst* declared = nullptr;
            RPartInst* twin = nullptr;
            rc = EdAddItemInstantiate(context->scene, item->inst, item->record, &declared);
            // The declaration instance comes first because the live twin is made from it. The
            // caller receives the declared one, while the twin is gathered for the rebuild.
            if (rc == RC_OK)
                rc = RPartInstsLTCreateAdd(def, context->scene, declared, &twin);
            if (rc == RC_OK)
                rc = OutAppend(made, madeCount, declared);
            if (rc == RC_OK)
                rc = Append(&live, twin);
        }
    } else {
        // Applying takes exactly one source, so head and tail must be the same entry.
        if (!add || !LListHead(add) || LListHead(add) != LListTail(add))
            return RC_FAIL;
        auto* item = static_cast<EAddItem*>(LListHead(add)->data);
        if (!item || !item->inst)
            return RC_FAIL;
        // An item of another kind changes nothing, and the rebuild below then runs with an empty
        // list of live instances.
        if (item->inst->kind == PART_PICTURE || item->inst->kind == PART_MATERIAL) {
            for (LListItem* it = LListHead(context->apply); rc == RC_OK && it; it = LListItemNext(it)) {
                auto* target = static_cast<EApplyItem*>(it->data);
                if (!target || !target->target)
                    return RC_FAIL;
                RPartInst* nested = nullptr;
                RPartInst* twin = nullptr;
                // No record is passed, so the material or picture keeps its own properties on
                // every target.
                rc = EdApplyItemNest(context->scene, target->target, item->inst, nullptr, &nested);
                // The twin's parent is the target part here, not the scene as in the insertion
                // above.
                if (rc == RC_OK)
                    rc = RPartInstsLTCreateAdd(def, target->target, nested, &twin);
                if (rc == RC_OK)
                    rc = OutAppend(made, madeCount, nested);
                if (rc == RC_OK)
                    rc = Append(&live, twin);
            }
        }
    }
    // A failure skips the rebuild and undoes nothing: instances finished earlier stay in the
    // definition and in the caller's array.
    if (rc != RC_OK)
        return rc;
    return EdRebuildAllOpenFiles(context->scene, def, live.data(), static_cast<int32_t>(live.size()));
}
