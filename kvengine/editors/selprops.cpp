// Edit > 3D Part, Light and Material on the selection: the editor record is made from the most
// recently selected item of the kind, marked where the other selected items differ, run
// through the kind's editor, and written back to every selected item of the kind.
#include <string.h>
#include "kvengine_private.h"
#include "core/scenebuild.h"

namespace {

// The Edit menu items that open the property editors.
constexpr int32_t kEditPart = 0x2000, kEditLight = 0x4000, kEditMaterial = 0x8000;

EdSelListEntry* EntryOf(LListItem* item)
{
    return item ? static_cast<EdSelListEntry*>(item->data) : nullptr;
}

PartKind SelectedKind(PartKind recordKind)
{
    return recordKind == PART_LIGHT ? PART_LIGHT : PART_3D;
}

// The part's own material (the last live material child), or null.
ResultCode OwnMaterial(RPartInst* part, RPartInst** material)
{
    int32_t fromDef = 0;
    return RPartLTInstFindLastLTInst(part, PART_MATERIAL, material, &fromDef);
}

// A copy of text into *out (null stays null); false when the copy fails.
bool TextCopy(UStr text, UStr* out)
{
    *out = nullptr;
    return !text || (*out = UStrBuild(nullptr, text)) != nullptr;
}

// The compiled property record of a part definition, size bytes, or null.
const void* DefRecord(const RPartDef* def, int32_t size)
{
    if (!def || !def->data || def->propOffset < 0 || size > def->dataSize || def->propOffset > def->dataSize - size)
        return nullptr;
    return def->data + def->propOffset;
}

ResultCode FinishDel(EdMaterialFinish* finish)
{
    if (!finish)
        return RC_OK;
    UStrDel(finish->name);
    EPropMaterialDel(finish->record);
    free(finish);
    return RC_OK;
}

// Fills the record from the model: its name and a copy of its property record, or, for a
// material edit, its own material's name, picture name and record. 0 with nothing filled
// when the model has no material.
ResultCode RecordFill(EdPropEdit* edit, EdSelListEntry* model, bool* found)
{
    *found = true;
    RPartInst* item = model->inst;
    if (edit->kind == PART_MATERIAL) {
        RPartInst* material = nullptr;
        ResultCode rc = OwnMaterial(item, &material);
        if (rc != RC_OK)
            return rc;
        if (!material) {
            *found = false;
            return RC_OK;
        }
        RPartInst* picture = nullptr;
        int32_t fromDef = 0;
        if ((rc = RPartLTInstFindLastLTInst(material, PART_PICTURE, &picture, &fromDef)) != RC_OK)
            return rc;
        item = material;
        if (picture && !TextCopy(ESummaryNameGet(model->file, picture), &edit->textureName))
            return RC_STRING;
    }
    const void* props = EInstProps(item);
    if (!props)
        return RC_FAIL;
    if (!TextCopy(ESummaryNameGet(model->file, item), &edit->name))
        return RC_STRING;
    memcpy(edit->record, props, static_cast<size_t>(EdPropEditRecordSize(edit->kind)));
    return RC_OK;
}

// Runs the kind's editor on the record; its result.
ResultCode EditorRun(EdPropEdit* edit, EViewRef* ref, RFile* file)
{
    HWND parent = ref->window;
    switch (edit->kind) {
    case PART_LIGHT:
        return EdLightEdit(parent, edit);
    case PART_3D:
        return EdPartEdit(parent, edit);
    default: {
        EdMaterialChoice choice = {edit, EdFileMaterialListNew(file)};
        if (!choice.finishes)
            return RC_NOMEM;
        ResultCode rc = EdMaterialEdit(parent, &choice);
        EdFileMaterialListDel(choice.finishes);
        return rc;
    }
    }
}

} // namespace

extern "C" ResultCode EdSelPropsEdit(ESEvent* event, EViewRef* ref)
{
    if (!event || !ref || !ref->file)
        return RC_FAIL;
    LList* selection = EdSelListGet();
    if (!selection || !LListTail(selection))
        return RC_FAIL;
    PartKind kind;
    switch (event->detail) {
    case kEditPart:
        kind = PART_3D;
        break;
    case kEditLight:
        kind = PART_LIGHT;
        break;
    case kEditMaterial:
        kind = PART_MATERIAL;
        break;
    default:
        return RC_OK;
    }
    EdSelListEntry* model = nullptr;
    for (LListItem* i = LListTail(selection); i && !model; i = LListItemPrev(i))
        if (EdSelListEntry* e = EntryOf(i); e && e->inst && e->inst->kind == SelectedKind(kind))
            model = e;
    if (!model)
        return RC_OK;
    EdPropEdit* edit = EdPropEditNew(kind);
    if (!edit)
        return RC_NOMEM;
    edit->view = ref;
    bool found = true;
    ResultCode rc = RecordFill(edit, model, &found);
    if (rc == RC_OK && found)
        rc = EdSelPropsDiff(edit, kind == PART_LIGHT ? PART_LIGHT : PART_3D);
    if (rc == RC_OK && found)
        rc = EditorRun(edit, ref, model->file);
    // OK applies; Cancel is no error; any other answer has written nothing.
    if (rc == RC_OK && found)
        rc = EdSelPropsApply(edit, kind == PART_LIGHT ? PART_LIGHT : PART_3D);
    else if (rc == RC_CANCELLED)
        rc = RC_OK;
    EdPropEditDel(edit);
    return rc;
}

extern "C" ResultCode EdSelPropsDiff(EdPropEdit* edit, PartKind kind)
{
    if (!edit || (kind != PART_3D && kind != PART_LIGHT))
        return RC_FAIL;
    LList* selection = EdSelListGet();
    edit->count = 0;
    for (LListItem* i = selection ? LListTail(selection) : nullptr; i; i = LListItemPrev(i)) {
        EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst || e->inst->kind != kind)
            continue;
        ++edit->count;
        ResultCode rc = RC_OK;
        if (edit->kind == PART_MATERIAL) {
            RPartInst* material = nullptr;
            rc = OwnMaterial(e->inst, &material);
            if (rc == RC_OK && material)
                rc = EdMaterialDiff(material, e->file, edit);
        } else if (kind == PART_LIGHT) {
            rc = EdLightDiff(e->inst, e->file, edit);
        } else {
            rc = EdPartDiff(e->inst, e->file, edit);
        }
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

ResultCode EdItemPropsApply(EdSelListEntry* entry, EdPropEdit* edit, uint32_t nameBit)
{
    if (!entry || !entry->inst || !entry->file || !entry->scene || !edit || !edit->record)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    if ((edit->changed & nameBit) && edit->name) {
        if (ResultCode rc = ESummaryNameUpdate(entry->file, entry->inst, edit->name); rc != RC_OK)
            return rc;
    }
    ResultCode rc = EdInstPropsApply(entry->inst, entry->file, entry->scene, edit->record, edit->changed, 0);
    // The initialisers are in the file whatever the rebuild made of them.
    if (entry->file->modified == FILEMARK_CLEAN)
        entry->file->modified = FILEMARK_MODIFIED;
    return rc;
}

extern "C" ResultCode EdSelPropsApply(EdPropEdit* edit, PartKind kind)
{
    if (!edit || !edit->view)
        return RC_FAIL;
    EViewRef* ref = edit->view;
    RScene* rw = ESceneRwGet(ref->scene);
    RCam* camera = EViewCamera(ref);
    LList* selection = EdSelListGet();
    if (!rw || !camera || !selection || !LListTail(selection))
        return RC_FAIL;
    bool written = false;
    for (LListItem* i = LListTail(selection); i; i = LListItemPrev(i)) {
        EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst || e->inst->kind != kind)
            continue;
        ResultCode rc;
        switch (edit->kind) {
        case PART_MATERIAL:
            rc = EdMaterialApply(e, edit);
            break;
        case PART_LIGHT:
            rc = EdLightApply(e, edit);
            written = true;
            break;
        case PART_3D:
            rc = EdPartApply(e, edit);
            written = true;
            break;
        default:
            return RC_FAIL;
        }
        if (rc != RC_OK)
            return rc;
    }
    // The box step refuses a scene holding a light without marker: that is not the apply's
    // failure.
    if (written) {
        ESceneBoxCompute(ref->scene);
        EdGridRefresh(ref->scene);
    }
    ResultCode rc = EdSelListBoxesRebuild();
    if (rc != RC_OK)
        return rc;
    return EdViewInvalidate(rw, camera, ref->viewport);
}

extern "C" LList* EdFileMaterialListNew(RFile* file)
{
    if (!file || !file->decls)
        return nullptr;
    LList* list = LListNew();
    if (!list)
        return nullptr;
    LHTable* decls = file->decls;
    bool ok = true;
    for (int32_t slot = LHTableHead(decls); ok && slot >= 0; slot = LHTableItemNext(decls, slot)) {
        void* obj = LHTableItemGet(decls, slot);
        if (EDeclCode(obj) != DECL_PART_DEF)
            continue;
        auto* def = static_cast<RPartDef*>(obj);
        if (def->kind != PART_MATERIAL)
            continue;
        // A finish is chosen by its name: a nameless material offers none.
        UStr name = def->summary ? EFileStringGet(file, def->summary->nameIndex) : nullptr;
        if (!name)
            continue;
        const void* record = DefRecord(def, sizeof(EPropMaterial));
        auto* finish = static_cast<EdMaterialFinish*>(calloc(1, sizeof(EdMaterialFinish)));
        ok = finish && record && (finish->record = EPropMaterialNew()) != nullptr && TextCopy(name, &finish->name) &&
             LListItemAdd(list, nullptr, finish);
        if (ok)
            memcpy(finish->record, record, sizeof(EPropMaterial));
        else
            FinishDel(finish);
    }
    if (!ok) {
        EdFileMaterialListDel(list);
        return nullptr;
    }
    return list;
}

extern "C" ResultCode EdFileMaterialListDel(LList* list)
{
    if (!list)
        return RC_OK;
    for (LListItem* i = LListHead(list); i; i = LListItemNext(i))
        FinishDel(static_cast<EdMaterialFinish*>(i->data));
    LListDel(list);
    return RC_OK;
}
