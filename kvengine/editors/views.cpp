// Insert > View and Edit > View; a new view of a scene from an editor record, the built-in view
// of each view type, and the change bits of a view edit reduced to the fields that differ from
// the view.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"
#include "../core/scenebuild.h"
#include "uishell.h"
#include "viewdialog.h"

namespace {

constexpr SummaryID kResourceFileID = {{0, 45594420, 0}};

// Numbers the default names "View%d" of Insert View; never reset.
int32_t gNewViewCounter = 1;

// Frees the editor record of Insert View or Edit View on every way out.
struct EditHolder {
    EdPropEdit* edit = EdPropEditNew(PART_VIEW);
    ~EditHolder() { EdPropEditDel(edit); }
};

template <typename T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

bool Same3(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Every live twin of a view instance of the scene definition, in every open file, taken out
// with its view window and view-map entry.
void LiveTwinsRemove(RPartDef* sceneDef, RPartInst* inst)
{
    Engine* engine = EngineGet();
    HTable* map = engine ? engine->viewMap : nullptr;
    for (int32_t v = 0; map && v < map->slotCount; ++v) {
        EViewMap* entry = ESViewMapPtr(engine, v);
        EViewRef ref{};
        if (!entry || EViewMapResolve(entry, &ref) != RC_OK || ref.view->twin != inst)
            continue;
        EdModeSceneForget(ref.scene, ref.view);
        SEWindowClose(v);
        EViewMapDel(EViewMapSub(engine, v));
    }
    RPartDef** docs = nullptr;
    RPartInst** docInsts = nullptr;
    RPartInst** scenes = nullptr;
    int32_t docCount = 0, docInstCount = 0, sceneCount = 0;
    if (RPartDocDefsWithSceneFind(sceneDef, &docs, &docCount) == RC_OK &&
        RPartDocInstsOfDefsFind(docs, docCount, &docInsts, &docInstCount) == RC_OK &&
        RPartSceneInstInDocInstFind(sceneDef, docInsts, docInstCount, &scenes, &sceneCount) == RC_OK) {
        for (int32_t i = 0; i < sceneCount; ++i) {
            LHTable* contents = scenes[i]->contents;
            for (int32_t s = contents ? LHTableTail(contents) : -1; s >= 0;) {
                RPartInst* p = EPartInstAt(contents, s);
                s = LHTableItemPrev(contents, s);
                if (p && p->twin == inst && RPartInstSubPtrFromDecl(scenes[i], p))
                    RPartInstDel(p);
            }
        }
    }
    free(scenes);
    free(docInsts);
    free(docs);
}

} // namespace

extern "C" ResultCode EdViewTemplateFind(int32_t type, RPartDef** def)
{
    if (!def)
        return RC_FAIL;
    *def = nullptr;
    if (!EngineGet() || type < 0 || type > 5)
        return RC_FAIL;
    RFile* resource = EFileFromID(&kResourceFileID, nullptr);
    const SummaryID id = {{0, 48016800, static_cast<uint32_t>(type == 0 ? 1 : type)}};
    void* found = nullptr;
    if (!resource || RDeclFromID(resource, &id, &found) != RC_OK || EDeclCode(found) != DECL_PART_DEF)
        return RC_FAIL;
    RPartDef* view = static_cast<RPartDef*>(found);
    if (!view->data || view->dataSize < static_cast<int32_t>(sizeof(EPropView)))
        return RC_FAIL;
    *def = view;
    return RC_OK;
}

extern "C" ResultCode EdViewMaskReduce(EViewRef* ref, EdPropEdit* edit)
{
    const EPropView* now = ref ? static_cast<const EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!now || !edit || !edit->record)
        return RC_FAIL;
    const EPropView* v = static_cast<const EPropView*>(edit->record);
    const struct {
        uint32_t bit;
        bool same;
    } fields[] = {
        {0x2, Same(v->viewType, now->viewType)},
        {0x4, Same(v->projection, now->projection)},
        {0x8, Same(v->camera.lens, now->camera.lens)},
        {0x10, Same3(v->camera.position, now->camera.position)},
        {0x20, Same3(v->camera.target, now->camera.target)},
        {0x40, Same3(v->camera.up, now->camera.up)},
        {0x80, Same(v->camera.zoom, now->camera.zoom)},
        {0x100, Same(v->paperUnit, now->paperUnit)},
        {0x200, Same(v->worldUnit, now->worldUnit)},
        {0x400, Same(v->paperLength, now->paperLength)},
        {0x800, Same(v->worldLength, now->worldLength)},
        {0x1000, Same(v->flags, now->flags)},
    };
    for (const auto& f : fields)
        if (f.same)
            edit->changed &= ~f.bit;
    return RC_OK;
}

extern "C" ResultCode EdViewCreate(EViewRef* ref, EdPropEdit* edit)
{
    if (!ref || !edit || !ref->file || !ref->scene)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    RPartDef* def = nullptr;
    ResultCode rc = EdPartDefMake(ref->file, edit, PART_VIEW, &def);
    if (rc != RC_OK)
        return rc;
    RFile* sceneFile = nullptr;
    RPartDef* sceneDef = nullptr;
    RPartInst* inst = nullptr;
    RPartInst* live = nullptr;
    rc = EdSceneDefFind(ref->file, ref->scene, &sceneFile, &sceneDef);
    if (rc == RC_OK)
        rc = EdPartInstMake(sceneFile, ref->file, sceneDef, def, &inst);
    if (rc == RC_OK)
        rc = RPartInstsLTCreateAdd(sceneDef, ref->scene, inst, &live);
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(ref->scene, sceneDef, &live, 1);
    if (rc == RC_OK) {
        if (ref->file->modified == FILEMARK_CLEAN)
            ref->file->modified = FILEMARK_MODIFIED;
        return rc;
    }
    // The live side goes first, so that nothing is left pointing at what is freed after it.
    if (inst) {
        LiveTwinsRemove(sceneDef, inst);
        RPartInstSubPtrFromDecl(sceneDef, inst);
        RPartInstDel(inst);
        RDeclContentsCompile(sceneFile, sceneDef, sceneDef);
    }
    RPartDefSubPtrFromFile(ref->file, def);
    RPartDefDel(def);
    return rc;
}

extern "C" ResultCode EdViewKeptRecordRefresh(RPartInst* view)
{
    RViewRender* r = static_cast<RViewRender*>(EInstRender(view, PART_VIEW));
    const EPropView* record = static_cast<const EPropView*>(EInstProps(view));
    if (!r || !record)
        return RC_FAIL;
    if (!r->view && !(r->view = EPropViewNew()))
        return RC_NOMEM;
    return EPropViewCopy(r->view, record);
}

extern "C" ResultCode EdViewInsert(ESEvent*, EViewRef* ref, int32_t dialog)
{
    const EPropView* active = ref ? static_cast<const EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!active)
        return RC_FAIL;
    EditHolder holder;
    EdPropEdit* edit = holder.edit;
    if (!edit)
        return RC_NOMEM;
    char name[32];
    snprintf(name, sizeof name, "View%d", gNewViewCounter);
    if (!(edit->name = UStrBuildCpy(nullptr, '1', name)))
        return RC_STRING;
    // A built-in type starts from its template; a custom view from the active one, which
    // itself stays as it is.
    EPropView* record = static_cast<EPropView*>(edit->record);
    if (active->viewType != 0) {
        RPartDef* templ = nullptr;
        ResultCode rc = EdViewTemplateFind(active->viewType, &templ);
        if (rc != RC_OK)
            return rc;
        memcpy(record, templ->data, sizeof *record);
    } else {
        *record = *active;
    }
    edit->view = ref;
    edit->mode = 0;
    EdViewDialogParam param = {edit, {0, 0}};
    if (dialog) {
        ResultCode rc = EdViewDialogRun(ref->window, &param);
        if (rc != RC_OK)
            return rc == RC_CANCELLED ? RC_OK : rc;
    }
    ++gNewViewCounter;
    edit->changed = 0x1FFF;
    ResultCode rc = EdViewCreate(ref, edit);
    if (rc != RC_OK)
        return rc;
    const EPropScene* scene = static_cast<const EPropScene*>(EInstProps(ref->scene));
    return ESceneBackgroundsBuild(ref->file, ref->scene, ESceneBackgroundGet(ref->scene),
                                  scene ? scene->background : nullptr, 1);
}

extern "C" ResultCode EdViewEdit(ESEvent* event, EViewRef* ref, int32_t dialog)
{
    const EPropView* current = ref ? static_cast<const EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!event || !current)
        return RC_FAIL;
    // The dialog and its baseline see the camera where the user has walked to.
    EdViewCameraStore(ref);
    EditHolder holder;
    EdPropEdit* edit = holder.edit;
    if (!edit)
        return RC_NOMEM;
    // A view without any name gets an empty one to edit.
    UStr name = ESummaryNameGet(ref->file, ref->view);
    if (!(edit->name = name ? UStrBuild(nullptr, name) : UStrNew('1')))
        return RC_STRING;
    *static_cast<EPropView*>(edit->record) = *current;
    edit->view = ref;
    edit->mode = 0x1;
    edit->changed = 0;
    EdViewDialogParam param = {edit, {0, 0}};
    if (dialog) {
        ResultCode rc = EdViewDialogRun(ref->window, &param);
        if (rc != RC_OK)
            return rc == RC_CANCELLED ? RC_OK : rc;
    }
    EdViewMaskReduce(ref, edit);
    // The camera is always written, so that the view keeps where the user has walked to.
    edit->changed |= 0x10 | 0x20 | 0x40;
    ResultCode rc = EdViewApply(ref, edit, 1);
    ResultCode kept = EdViewKeptRecordRefresh(ref->view);
    return rc != RC_OK ? rc : kept;
}
