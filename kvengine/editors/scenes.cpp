// A scene's changed fields written to the scene: name and info into the file's strings, the
// rest as initialisers of its twin in the document's definition; the background part replaced;
// the views' cameras kept and their titles reset. Shared by the Scene Editor and Scale and Grid.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "kvengine_private.h"
#include "anyfile.h"
#include "uishell.h"
#include "../core/scenebuild.h"
#include "../core/stringids.h"
#include "viewswalk.h"

namespace {

// The two ids are used as a pair: this one finds the file, the next one the scene template's
// declaration inside it.
constexpr SummaryID kUnivFileID = {{0, 23803200, 0}};
constexpr SummaryID kSceneTemplateID = {{0, 23803200, 213}};

// Every open view of the scene.
template <typename Action>
ResultCode SceneViewsWalk(RPartInst* scene, Action action)
{
    if (!scene)
        return RC_FAIL;
    // Views of other scenes answer RC_OK, so they do not count as failures of the walk.
    return EdViewsWalk(
        [&](EViewRef& ref, EViewMap*) -> ResultCode { return ref.scene == scene ? action(ref) : RC_OK; });
}

std::string ModuleText(int32_t id)
{
    // Starts empty, so a string that cannot be loaded gives "" and not stray bytes. Texts of more
    // than 255 characters are cut.
    char text[256] = "";
    LoadStringA(EngineModule(), static_cast<UINT>(id), text, sizeof text);
    return text;
}

const char* PictureName(RPartInst* background)
{
    const RBackgroundRender* render = static_cast<const RBackgroundRender*>(EInstRender(background, PART_BACKGROUND));
    // Gives "" and not null, because the result is passed on to strlen and a text format.
    return render && render->name ? render->name + 1 : "";
}

// The scene record at the start of the template's data block (a node or part definition).
const EPropScene* SceneRecordOf(void* decl)
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (EDeclCode(decl) == DECL_NODE_DEF) {
        data = static_cast<RNodeDef*>(decl)->data;
        size = static_cast<RNodeDef*>(decl)->dataSize;
    } else if (EDeclCode(decl) == DECL_PART_DEF) {
        data = static_cast<RPartDef*>(decl)->data;
        size = static_cast<RPartDef*>(decl)->dataSize;
    }
    // A block smaller than the record gives null, so callers may read every field of what they
    // get. The pointer leads into the definition's own data; it is not a copy.
    return data && size >= static_cast<int32_t>(sizeof(EPropScene)) ? reinterpret_cast<const EPropScene*>(data)
                                                                    : nullptr;
}

// A chosen background whose picture is missing: the user decides whether to go on without
// one (the choice becomes none) or to keep the scene as it was (101).
ResultCode BackgroundConfirm(RPartInst** chosen)
{
    if (!*chosen)
        return RC_OK;
    UStr path = nullptr;
    ResultCode rc = EdSceneBackgroundLocate(*chosen, &path);
    // Any answer but Yes leaves RC_FILE_NOT_FOUND in place, and EdSceneBackgroundSet then returns
    // before it has touched the scene.
    if (rc == RC_FILE_NOT_FOUND &&
        EdScenePictureMissingAsk(nullptr, path ? path + 1 : PictureName(*chosen), 1) == IDYES) {
        rc = RC_OK;
        *chosen = nullptr;
    }
    UStrDel(path);
    // Without the "Images" folder no picture can be shown.
    return rc == RC_FAIL ? RC_FILE_NOT_FOUND : rc;
}

} // namespace

// RC_OK means the picture file exists. RC_FILE_NOT_FOUND from the last test still hands out the
// path, so that a message can name it. A background without a picture name gives RC_NOMEM and a
// null path. The caller frees the path whatever the result.
extern "C" ResultCode EdSceneBackgroundLocate(RPartInst* background, UStr* path)
{
    if (!path)
        return RC_FAIL;
    *path = nullptr;
    const RBackgroundRender* render = static_cast<const RBackgroundRender*>(EInstRender(background, PART_BACKGROUND));
    if (!render || !render->name)
        return RC_NOMEM;
    ResultCode rc = EImagePathGet(render->name + 1, path);
    if (rc != RC_OK)
        return rc;
    return FileExist(*path + 1, nullptr) ? RC_OK : RC_FILE_NOT_FOUND;
}

extern "C" int32_t EdScenePictureMissingAsk(HWND owner, const char* path, int32_t removeAsk)
{
    std::string format = ModuleText(IDS_DOES_NOT_EXIST);
    // The path replaces the format's two-character "%s", so both lengths plus one are enough: a
    // 20-character format and a 30-character path make 48 characters in a buffer of 51.
    std::string text(format.size() + strlen(path) + 1, '\0');
    int n = snprintf(text.data(), text.size(), format.c_str(), path);
    // Cuts off the unused zero bytes, which would otherwise sit in front of the question appended
    // below. A formatting error gives an empty text.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (removeAsk) {
        text += '\n';
        text += ModuleText(IDS_BACKGROUND_REMOVE_ASK);
    }
    // The question has Yes and No buttons, so IDYES can come back only when removeAsk is set.
    return MessageBoxA(owner, text.c_str(), ModuleText(IDS_MESSAGE_CAPTION).c_str(),
                       removeAsk ? MB_YESNO | MB_ICONQUESTION : MB_OK | MB_ICONEXCLAMATION);
}

extern "C" ResultCode EdSceneCamerasStore(RPartInst* scene)
{
    return SceneViewsWalk(scene, [](EViewRef& ref) { return EdViewCameraStore(&ref); });
}

extern "C" ResultCode EdSceneViewTitlesUpdate(RPartInst* scene)
{
    return SceneViewsWalk(scene, [](EViewRef& ref) { return SEViewWindowTitleSet(ref.window, 0); });
}

extern "C" ResultCode EdSceneTemplateFind(void** def)
{
    if (!def)
        return RC_FAIL;
    *def = nullptr;
    if (!EngineGet())
        return RC_FAIL;
    RFile* univ = EFileFromID(&kUnivFileID, nullptr);
    void* found = nullptr;
    // The record is checked as well as the declaration, so a definition handed out here gives a
    // non-null EdSceneTemplateRecord. EdSceneInsert copies from it without a further test.
    if (!univ || RDeclFromID(univ, &kSceneTemplateID, &found) != RC_OK || !SceneRecordOf(found))
        return RC_FAIL;
    *def = found;
    return RC_OK;
}

extern "C" const EPropScene* EdSceneTemplateRecord(void* def)
{
    return SceneRecordOf(def);
}

extern "C" ResultCode EdSceneDefaultColorGet(float* colour)
{
    if (!colour)
        return RC_FAIL;
    char univ[] = "1univ.kvb";
    void* found = nullptr;
    ResultCode rc = RDeclDefFromID(univ, &kUnivFileID, &kSceneTemplateID, &found);
    if (rc != RC_OK)
        return rc;
    const EPropScene* record = SceneRecordOf(found);
    if (!record)
        return RC_FAIL;
    // Copies the record's whole background array, so the caller must provide room for all of it,
    // as SceneInit does with its three floats.
    memcpy(colour, record->background, sizeof record->background);
    return RC_OK;
}

// Walks from the tail of the contents and stops at the first live background. If none is live, the
// last one met, nearest the head, is handed out, so callers must test EInstIsLive. With two
// backgrounds B1 and B2, both not live, B2 is met first and B1 is the result. A scene without any
// gives null and RC_OK.
extern "C" ResultCode EdSceneBackgroundFind(RFile* file, RPartInst* scene, RPartInst** background)
{
    if (!file || !scene || !background)
        return RC_FAIL;
    *background = nullptr;
    LHTable* contents = scene->contents;
    for (int32_t s = contents ? LHTableTail(contents) : -1; s >= 0; s = LHTableItemPrev(contents, s)) {
        RPartInst* p = EPartInstAt(contents, s);
        if (!p || p->kind != PART_BACKGROUND)
            continue;
        *background = p;
        if (EInstIsLive(p))
            return RC_OK;
    }
    return RC_OK;
}

// Works from the definitions outwards: finds the picture's definition in its catalog and the
// scene's definition, makes an instance between them, adds its live counterpart, then rebuilds the
// open files. *made is the instance on the definition side, not the live one, which is why
// EdSceneBackgroundSet searches the scene again afterwards.
extern "C" ResultCode EdSceneBackgroundInstNew(RFile* file, RPartInst* scene, RPartInst* background,
                                               RPartInst** made)
{
    if (!file || !scene || !background || !made)
        return RC_FAIL;
    *made = nullptr;
    RFile* catalog = nullptr;
    void* found = nullptr;
    ResultCode rc = RDefFromInst(background->file, background, &catalog, &found);
    // RC_FOUND_BY_ID also means that the definition was found, only by another way.
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    RPartDef* backgroundDef = static_cast<RPartDef*>(found);
    RFile* sceneFile = nullptr;
    RPartDef* sceneDef = nullptr;
    if ((rc = EdSceneDefFind(file, scene, &sceneFile, &sceneDef)) != RC_OK)
        return rc;
    RPartInst* inst = nullptr;
    if ((rc = EdPartInstMake(sceneFile, catalog, sceneDef, backgroundDef, &inst)) != RC_OK)
        return rc;
    RPartInst* live = nullptr;
    if ((rc = RPartInstsLTCreateAdd(sceneDef, scene, inst, &live)) != RC_OK)
        return rc;
    if ((rc = EdRebuildAllOpenFiles(scene, sceneDef, &live, 1)) != RC_OK)
        return rc;
    *made = inst;
    return RC_OK;
}

extern "C" ResultCode EdSceneBackgroundSet(RFile* file, RPartInst* scene, RPartInst* chosen)
{
    if (!file || !scene)
        return RC_FAIL;
    // Asked before anything is removed, so a refusal leaves the present background in place. A Yes
    // turns chosen into null, and the scene goes on without a picture.
    ResultCode rc = BackgroundConfirm(&chosen);
    if (rc != RC_OK)
        return rc;
    RPartInst* present = nullptr;
    rc = EdSceneBackgroundFind(file, scene, &present);
    if (rc != RC_OK)
        return rc;
    // The present background goes even if the same picture was chosen again; a new part is then
    // made from the choice.
    if (present && EInstIsLive(present) && (rc = EdInstRenderRemove(file, scene, present, 0)) != RC_OK)
        return rc;
    // Stays null without a choice, and the build below then has only the colour to work with.
    RPartInst* shown = nullptr;
    if (chosen) {
        RPartInst* made = nullptr;
        if ((rc = EdSceneBackgroundInstNew(file, scene, chosen, &made)) != RC_OK ||
            (rc = EdSceneBackgroundFind(file, scene, &shown)) != RC_OK)
            return rc;
    }
    // The colour comes from the scene itself, not from the dialog's record, so a new colour must
    // already be stored and built in when this is called.
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    if (!record)
        return RC_FAIL;
    if ((rc = ESceneBackgroundsBuild(file, scene, shown, record->background, 1)) != RC_OK)
        return rc;
    return EdImageCatalogsCheck(0);
}

extern "C" ResultCode EdSceneCreate(EViewRef* ref, EdPropEdit* edit, RPartInst** out)
{
    if (!ref || !edit || !out || !ref->file || !ref->document)
        return RC_FAIL;
    *out = nullptr;
    // Nothing to create is a success with a null *out; EdSceneInsert tests for that separately.
    if (edit->changed == 0)
        return RC_OK;
    RPartDef* def = nullptr;
    ResultCode rc = EdPartDefMake(ref->file, edit, PART_SCENE, &def);
    if (rc != RC_OK)
        return rc;
    RFile* docFile = nullptr;
    void* found = nullptr;
    rc = RDefFromInst(ref->file, ref->document, &docFile, &found);
    if (rc == RC_FOUND_BY_ID)
        rc = RC_OK;
    RPartDef* docDef = static_cast<RPartDef*>(found);
    if (rc == RC_OK && (EDeclCode(docDef) != DECL_PART_DEF || !docFile))
        rc = RC_FAIL;
    RPartInst* inst = nullptr;
    if (rc == RC_OK)
        rc = EdPartInstMake(docFile, ref->file, docDef, def, &inst);
    // Up to this point only the new definition has to be undone. It is taken out of the file
    // before it is deleted, so the file keeps no pointer to it.
    if (rc != RC_OK) {
        RPartDefSubPtrFromFile(ref->file, def);
        RPartDefDel(def);
        return rc;
    }
    RPartInst* made = nullptr;
    rc = RPartInstCreateAdd(ref->document, inst, &made);
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(made, def, &made, 1);
    // The new live scene: the last scene of the document whose twin is the new instance.
    RPartInst* scene = nullptr;
    LHTable* contents = ref->document->contents;
    for (int32_t s = contents ? LHTableTail(contents) : -1; s >= 0 && !scene; s = LHTableItemPrev(contents, s)) {
        RPartInst* p = EPartInstAt(contents, s);
        if (p && p->kind == PART_SCENE && p->twin == inst)
            scene = p;
    }
    if (rc == RC_OK && !scene)
        rc = RC_FAIL;
    // Either the colour bit (0x8) or the picture bit (0x10) calls for the background, since one
    // build takes both.
    if (rc == RC_OK && (edit->changed & 0x18))
        rc = EdSceneBackgroundSet(ref->file, scene, static_cast<RPartInst*>(edit->last));
    if (rc != RC_OK) {
        // The live scenes (with their render objects) stand on the definitions: they go first,
        // then the definition side, and the document is linked again without the scene.
        EdLiveTwinsDelete(inst);
        RPartInstSubPtrFromDecl(docDef, inst);
        RPartInstDel(inst);
        RPartDefSubPtrFromFile(ref->file, def);
        RPartDefDel(def);
        // Linking makes sense only on contents that compiled. The error returned is the one that
        // caused the undoing, whatever happens here.
        if (RDeclContentsCompile(docFile, docDef, docDef) == RC_OK)
            RDeclContentsRelink(ref->file, docDef, ref->document, ref->document);
        return rc;
    }
    // Only a clean file is marked; any other mark is left as it is.
    if (ref->file->modified == FILEMARK_CLEAN)
        ref->file->modified = FILEMARK_MODIFIED;
    *out = scene;
    return RC_OK;
}

// Each step relies on the one before, and a failure returns at once with the earlier steps already
// done. With changed = 0x9 the name is updated, the record is stored with 0x9 & ~0x3 = 0x8, the
// scene is rebuilt, its background is replaced because 0x8 & 0x18 is not zero, and the window
// titles follow the new name.
extern "C" ResultCode EdSceneApply(EViewRef* ref, EdPropEdit* edit)
{
    if (!ref || !edit || !edit->record || !ref->file || !ref->scene)
        return RC_FAIL;
    const uint32_t mask = edit->changed;
    if (mask == 0)
        return RC_OK;
    RPartInst* scene = ref->scene;
    ResultCode rc = RC_OK;
    if ((mask & 0x1) && scene->summary && edit->name && (rc = ESummaryNameUpdate(ref->file, scene, edit->name)) != RC_OK)
        return rc;
    if ((mask & 0x2) && scene->summary && edit->info && (rc = ESummaryInfoUpdate(ref->file, scene, edit->info)) != RC_OK)
        return rc;
    const EPropScene* record = static_cast<const EPropScene*>(edit->record);
    // Bits 0x1 and 0x2 are masked out because name and info are kept in the file's strings, as
    // done above, and not in the record.
    if ((rc = EdSceneRecordStore(ref, mask & ~0x3u, record)) != RC_OK)
        return rc;
    // The cameras of the open views are stored before the rebuild, so that it does not cost the
    // user the current view.
    if ((rc = EdSceneCamerasStore(scene)) != RC_OK || (rc = EBuildPart(scene)) != RC_OK)
        return rc;
    if ((mask & 0x18) && (rc = EdSceneBackgroundSet(ref->file, scene, static_cast<RPartInst*>(edit->last))) != RC_OK)
        return rc;
    if ((mask & 0x1) && (rc = EdSceneViewTitlesUpdate(scene)) != RC_OK)
        return rc;
    if (!ESceneRwGet(scene) || !EViewCamera(ref))
        return RC_FAIL;
    rc = ESViewRenderAllOpenViews(1);
    // Marked even if the rendering failed, because the scene has already been changed by then.
    if (ref->file->modified == FILEMARK_CLEAN)
        ref->file->modified = FILEMARK_MODIFIED;
    return rc;
}

namespace {

// The numbers of the names that Insert Scene proposes; only ever grows.
int32_t gNextScene = 1;

// The command's own strings and working record, freed whatever the outcome.
struct SceneEditRecord {
    // Zeroed at the start, so on an early return the destructor meets null and not stray pointers.
    EdPropEdit edit{};
    ~SceneEditRecord()
    {
        UStrDel(edit.name);
        UStrDel(edit.info);
        free(edit.record);
    }
};

bool SceneResolved(ESEvent* event, EViewRef* ref)
{
    return event && ref && ref->scene && EInstProps(ref->scene);
}

} // namespace

extern "C" ResultCode EdSceneEdit(ESEvent* event, EViewRef* ref)
{
    if (!SceneResolved(event, ref))
        return RC_FAIL;
    SceneEditRecord r;
    EdPropEdit& edit = r.edit;
    UStr name = ESummaryNameGet(ref->file, ref->scene);
    UStr info = ESummaryInfoGet(ref->file, ref->scene);
    if (name && !(edit.name = UStrBuild(nullptr, name)))
        return RC_FAIL;
    // A scene without info gets an empty string, so the dialog has a text to show and to replace.
    edit.info = info ? UStrBuild(nullptr, info) : UStrBuildCpy(nullptr, '1', "");
    edit.record = malloc(sizeof(EPropScene));
    if (!edit.info || !edit.record)
        return RC_FAIL;
    // The dialog works on this copy. The live scene keeps its values until Apply or the
    // EdSceneApply below.
    memcpy(edit.record, EInstProps(ref->scene), sizeof(EPropScene));
    edit.kind = PART_SCENE;
    edit.view = ref;
    ResultCode rc = EdSceneDialogRun(ref->window, &edit);
    return rc != RC_OK ? rc : EdSceneApply(ref, &edit);
}

extern "C" ResultCode EdSceneInsert(ESEvent* event, EViewRef* ref, int32_t dialog)
{
    if (!SceneResolved(event, ref))
        return RC_FAIL;
    SceneEditRecord r;
    EdPropEdit& edit = r.edit;
    char name[32];
    snprintf(name, sizeof name, "Scene%d", static_cast<int>(gNextScene));
    edit.name = UStrBuildCpy(nullptr, '1', name);
    edit.info = UStrBuildCpy(nullptr, '1', "");
    if (!edit.name || !edit.info)
        return RC_FAIL;
    void* templ = nullptr;
    ResultCode rc = EdSceneTemplateFind(&templ);
    if (rc != RC_OK)
        return rc;
    if (!(edit.record = malloc(sizeof(EPropScene))))
        return RC_NOMEM;
    memcpy(edit.record, EdSceneTemplateRecord(templ), sizeof(EPropScene));
    edit.kind = PART_SCENE;
    edit.view = ref;
    edit.mode = 1;
    // Without the dialog the proposed name and the template's values are used as they stand.
    if (dialog && (rc = EdSceneDialogRun(ref->window, &edit)) != RC_OK)
        return rc;
    // The number is used up once the dialog step has succeeded, even if creating the scene then
    // fails, so the next proposal differs: after "Scene3" comes "Scene4".
    ++gNextScene;
    // Sets all nine bits from 0x1 to 0x100, because a new scene needs every field stored, not only
    // those the user touched.
    edit.changed = 0x1FF;
    RPartInst* scene = nullptr;
    if ((rc = EdSceneCreate(ref, &edit, &scene)) != RC_OK)
        return rc;
    if (!scene)
        return RC_FAIL;
    // The view is turned to the new scene first, as EdViewInsert is given only this ref to work
    // from.
    ref->scene = scene;
    return EdViewInsert(nullptr, ref, 0);
}
