// Render data of part definitions and instances: the record of each part kind, copying it
// from a definition to an instance-tree twin, freeing it, and textures of pictures stored
// inside native files. Part instances are initialised here as well.
#include <windows.h>
#include <string.h>
#include "runtime.h"
#include "rmem.h"
#include "kvengine.h"

namespace {

// Size 0 marks a kind without render data: RPartRenderInit then makes no record and still answers
// RC_OK. A new kind with a record needs a case here as well as in RecordFree and RecordCopy.
size_t RecordSize(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE: return sizeof(RPictureRender);
    case PART_MATERIAL: return sizeof(RMaterialRender);
    case PART_LIGHT: return sizeof(RLightRender);
    case PART_3D: return sizeof(RPart3dRender);
    case PART_BACKGROUND: return sizeof(RBackgroundRender);
    case PART_SCENE: return sizeof(RSceneRender);
    case PART_VIEW: return sizeof(RViewRender);
    default: return 0;
    }
}

// The render word and kind of a part definition or instance; false for other objects.
bool RenderRef(void* part, void*** render, PartKind* kind, RFile** file)
{
    switch (RDeclCode(part)) {
    case DECL_PART_DEF: {
        RPartDef* d = static_cast<RPartDef*>(part);
        *render = &d->render;
        *kind = d->kind;
        *file = d->file;
        return true;
    }
    case DECL_PART_INST: {
        RPartInst* p = static_cast<RPartInst*>(part);
        *render = &p->render;
        *kind = p->kind;
        *file = p->file;
        return true;
    }
    default:
        return false;
    }
}

// A record of the kind with every handle 0 (a picture's format and GDI object unset).
void* RecordBlank(PartKind kind)
{
    void* record = RMemAllocZero(RecordSize(kind));
    if (record && kind == PART_PICTURE) {
        RPictureRender* r = static_cast<RPictureRender*>(record);
        r->format = RIMAGE_NONE;
        r->gdi = RGDI_UNSET;
    }
    return record;
}

// A destroy call's answer: 1 done, 0 refused.
ResultCode Destroyed(int32_t answer)
{
    return answer ? RC_OK : RC_RENDER;
}

// A field equal to its lent twin is borrowed and left alone; one that differs belongs to the
// record and is freed. An instance copied from a definition with texture T has texture and
// lentTexture both T, so T survives, while a texture from RCreateTexture faces a null lentTexture
// and is destroyed. Borrowers are not counted, so the lender's record must outlast their use of
// it.
ResultCode PictureFree(RPictureRender* r)
{
    ResultCode rc = RC_OK;
    if (r->texture && r->texture != r->lentTexture)
        rc = RFirst(rc, Destroyed(RenderTextureDestroy(r->texture)));
    if (r->gdi && r->gdi != RGDI_UNSET && r->gdi != r->lentGdi)
        rc = RFirst(rc, DeleteObject(r->gdi) ? RC_OK : RC_RENDER);
    if (r->name != r->lentName)
        RMemUStrDel(r->name);
    if (r->bytes != r->lentBytes)
        RMemFree(r->bytes);
    return rc;
}

// Ownership follows the same lent rule as in PictureFree. A clump that RecordCopy duplicated has
// no lentClump and is destroyed here; the one a catalog instance shares with its definition stays.
ResultCode Part3dFree(RPart3dRender* r)
{
    ResultCode rc = RC_OK;
    if (r->clump && r->clump != r->lentClump)
        rc = RFirst(rc, Destroyed(RenderClumpDestroy(r->clump)));
    if (r->list && r->list != r->lentList)
        rc = RFirst(rc, RMemLListDel(r->list));
    if (r->name != r->lentName)
        RMemUStrDel(r->name);
    if (r->block != r->lentBlock)
        RMemFree(r->block);
    return rc;
}

// Frees what the record holds of its own, by kind.
ResultCode RecordFree(PartKind kind, void* record)
{
    ResultCode rc = RC_OK;
    switch (kind) {
    case PART_PICTURE:
        rc = PictureFree(static_cast<RPictureRender*>(record));
        break;
    case PART_MATERIAL: {
        RMaterialRender* r = static_cast<RMaterialRender*>(record);
        if (r->material && r->material != r->lentMaterial)
            rc = Destroyed(RenderMaterialRelease(r->material));
        break;
    }
    case PART_LIGHT: {
        RLightRender* r = static_cast<RLightRender*>(record);
        // Lights and markers have no lent fields because RecordCopy duplicates them, so whatever
        // is set belongs to this record.
        if (r->light)
            rc = RFirst(rc, Destroyed(RenderLightDestroy(r->light)));
        if (r->marker)
            rc = RFirst(rc, Destroyed(RenderClumpDestroy(r->marker)));
        break;
    }
    case PART_3D:
        rc = Part3dFree(static_cast<RPart3dRender*>(record));
        break;
    case PART_BACKGROUND: {
        RBackgroundRender* r = static_cast<RBackgroundRender*>(record);
        if (r->raster && r->raster != r->lentRaster)
            rc = Destroyed(RenderRasterDestroy(r->raster));
        if (r->name != r->lentName)
            RMemUStrDel(r->name);
        break;
    }
    case PART_SCENE: {
        // The scene takes the grid and whatever else is still in it along.
        RSceneRender* r = static_cast<RSceneRender*>(record);
        if (r->scene)
            rc = Destroyed(RenderSceneDestroy(r->scene));
        break;
    }
    case PART_VIEW: {
        RViewRender* r = static_cast<RViewRender*>(record);
        if (r->camera)
            rc = Destroyed(RenderCameraDestroy(r->camera));
        RMemFree(r->view);
        break;
    }
    default:
        break;
    }
    return rc;
}

// A new camera of a view twin: 640 x 480 on the button-face colour.
ResultCode ViewCameraMake(RViewRender* r)
{
    // The camera goes into the record before the later steps, so if one of those fails
    // RPartRenderDel can still destroy it.
    r->camera = RenderCameraCreate(640, 480);
    if (!r->camera)
        return RC_RENDER;
    // GetRValue and its fellows give 0 to 255, while the camera is given fractions: 240 / 255.0f
    // is about 0.94. The float divisor matters, as integer division would turn every value below
    // 255 into 0.
    COLORREF c = GetSysColor(COLOR_BTNFACE);
    if (!RenderCameraBackColorSet(r->camera, GetRValue(c) / 255.0f, GetGValue(c) / 255.0f,
                                  GetBValue(c) / 255.0f))
        return RC_RENDER;
    if (!RenderCameraBackdropViewportSet(r->camera, 0, 0, 640, 480))
        return RC_RENDER;
    return RC_OK;
}

// Fills a fresh record of the kind from the source's record.
ResultCode RecordCopy(PartKind kind, void* to, const void* from, bool fromDef, bool catalog)
{
    // The target must come straight from RecordBlank, since its fields are overwritten without
    // being freed. On failure it keeps what was already copied or made, in a state RecordFree can
    // handle.
    switch (kind) {
    case PART_PICTURE: {
        RPictureRender* t = static_cast<RPictureRender*>(to);
        const RPictureRender* f = static_cast<const RPictureRender*>(from);
        // Setting the field and its lent twin together marks the name as borrowed; setting the
        // field alone would make the copy free the source's string.
        t->name = t->lentName = f->name;
        // Stored bytes, their size and the format come from a definition alone; a copy of another
        // instance keeps RIMAGE_NONE and no bytes.
        if (fromDef) {
            t->format = f->format;
            t->size = f->size;
            t->bytes = t->lentBytes = f->bytes;
        }
        if (f->texture) {
            t->texture = t->lentTexture = f->texture;
            t->gdi = t->lentGdi = f->gdi;
        }
        return RC_OK;
    }
    case PART_MATERIAL:
        static_cast<RMaterialRender*>(to)->material = static_cast<RMaterialRender*>(to)->lentMaterial =
            static_cast<const RMaterialRender*>(from)->material;
        return RC_OK;
    case PART_LIGHT: {
        RLightRender* t = static_cast<RLightRender*>(to);
        const RLightRender* f = static_cast<const RLightRender*>(from);
        ResultCode rc = RC_OK;
        // A null source light is skipped without error, while a null duplicate sets RC_RENDER. The
        // marker is still tried after a failed light.
        if (f->light && !(t->light = RenderLightDuplicate(f->light)))
            rc = RC_RENDER;
        if (f->marker && !(t->marker = RenderClumpDuplicate(f->marker)))
            rc = RC_RENDER;
        return rc;
    }
    case PART_3D: {
        RPart3dRender* t = static_cast<RPart3dRender*>(to);
        const RPart3dRender* f = static_cast<const RPart3dRender*>(from);
        t->list = t->lentList = f->list;
        t->name = t->lentName = f->name;
        if (fromDef) {
            t->size = f->size;
            t->block = t->lentBlock = f->block;
        }
        if (!f->clump)
            return RC_OK;
        // In a catalog the instances show the definition's own model.
        if (fromDef && catalog) {
            t->clump = t->lentClump = f->clump;
            return RC_OK;
        }
        // lentClump stays null, so the duplicate belongs to the copy and RecordFree destroys it.
        t->clump = RenderClumpDuplicate(f->clump);
        return t->clump ? RC_OK : RC_RENDER;
    }
    case PART_BACKGROUND: {
        RBackgroundRender* t = static_cast<RBackgroundRender*>(to);
        const RBackgroundRender* f = static_cast<const RBackgroundRender*>(from);
        t->name = t->lentName = f->name;
        t->raster = t->lentRaster = f->raster;
        return RC_OK;
    }
    case PART_SCENE: {
        RSceneRender* t = static_cast<RSceneRender*>(to);
        t->scene = RenderSceneCreate();
        return t->scene ? RC_OK : RC_RENDER;
    }
    case PART_VIEW:
        return fromDef ? ViewCameraMake(static_cast<RViewRender*>(to)) : RC_OK;
    default:
        return RC_OK;
    }
}

} // namespace

// Finds the part's render word through RenderRef, drops an existing record and attaches a blank
// one. RC_OK does not promise a record, because kinds of size 0 leave the word null;
// RPartRenderCopy therefore tests both.
extern "C" ResultCode RPartRenderInit(void* part)
{
    void** render = nullptr;
    PartKind kind = -1;
    RFile* file = nullptr;
    if (!RenderRef(part, &render, &kind, &file))
        return RC_FAIL;
    // A record made again replaces the old one and what it held.
    if (*render) {
        ResultCode rc = RPartRenderDel(part);
        if (rc != RC_OK)
            return rc;
    }
    size_t size = RecordSize(kind);
    if (size == 0)
        return RC_OK;
    void* record = RecordBlank(kind);
    if (!record)
        return RC_NOMEM;
    *render = record;
    return RC_OK;
}

// Gives an instance a new record filled from a definition or another instance. RPartRenderInit
// first replaces the old record, then RecordCopy borrows, duplicates or creates objects by kind. A
// source that is no part leaves the instance untouched and answers RC_OK.
extern "C" ResultCode RPartRenderCopy(RPartInst* inst, void* source)
{
    if (RDeclCode(inst) != DECL_PART_INST)
        return RC_FAIL;
    DeclTypeCode code = RDeclCode(source);
    if (code != DECL_PART_DEF && code != DECL_PART_INST)
        return RC_OK;
    void** from = nullptr;
    PartKind kind = -1;
    RFile* sourceFile = nullptr;
    RenderRef(source, &from, &kind, &sourceFile);
    // A record is read by its own kind's layout only.
    if (kind != inst->kind)
        return RC_FAIL;
    ResultCode rc = RPartRenderInit(inst);
    if (rc != RC_OK || !inst->render)
        return rc;
    // A source without a record shares nothing; scenes and views are made all the same.
    void* empty = RecordBlank(kind);
    if (!empty)
        return RC_NOMEM;
    bool catalog = inst->file && inst->file->prop.kind == FILEKIND_CATALOG;
    rc = RecordCopy(kind, inst->render, *from ? *from : empty, code == DECL_PART_DEF, catalog);
    // A plain free is enough, since the blank record owns nothing and RecordCopy takes no pointer
    // into it.
    RMemFree(empty);
    return rc;
}

// Detaches the record before freeing it, so the part no longer points at released memory even when
// a destroy fails, and a second call finds null and answers RC_OK.
extern "C" ResultCode RPartRenderDel(void* part)
{
    void** render = nullptr;
    PartKind kind = -1;
    RFile* file = nullptr;
    if (!RenderRef(part, &render, &kind, &file))
        return RC_FAIL;
    void* record = *render;
    *render = nullptr;
    if (!record || RecordSize(kind) == 0)
        return RC_OK;
    ResultCode rc = RecordFree(kind, record);
    RMemFree(record);
    return rc;
}

// Prepares an instance from its definition: resolves it, takes over the kind, adds a missing
// summary, then makes the render record and the contents. The kind must be set before
// RPartRenderInit, which picks the record's layout by it.
extern "C" ResultCode RPartInstInit(RFile* file, RPartInst* inst)
{
    if (!file || RDeclCode(inst) != DECL_PART_INST)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = RPartDefResolve(file, inst, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    inst->kind = def->kind;
    RSummaryBasic* made = nullptr;
    // made stays null when the instance already has a summary, so the cleanup below cannot delete
    // one that was there before.
    if (!inst->summary) {
        made = RSummaryBasicNew();
        if (!made)
            return RC_NOMEM;
        if (def->summary)
            RSummaryBasicRSummaryCpy(made, def->summary);
        inst->summary = made;
    }
    rc = RPartRenderInit(inst);
    if (rc == RC_OK)
        rc = RDeclContentsInit(file, inst);
    if (rc != RC_OK && made) {
        inst->summary = nullptr;
        RSummaryBasicDel(made);
    }
    return rc;
}

// ---- Pictures stored inside native files -------------------------------------------------

namespace {

// The device context of the desktop window, released when it goes.
class DesktopDC {
public:
    DesktopDC() : window_(GetDesktopWindow()), dc_(GetDC(window_)) {}
    ~DesktopDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    // Order matters: members are initialised as declared, and dc_ needs window_ to be set.
    HWND window_;
    HDC dc_;
};

// The texture of the picture at the file's position.
ResultCode TextureMake(FileT* file, int32_t start, int32_t size, const char* ext, RTex** texture)
{
    HGLOBAL dib = nullptr;
    ResultCode rc = EDIBLoad(&dib, file, ext);
    if (rc != RC_OK) {
        EDIBDestroy(dib);
        return rc;
    }
    // The decoder may read past the picture's end.
    rc = FileSeek(file, start + size, 0);
    if (rc != RC_OK) {
        EDIBDestroy(dib);
        return rc;
    }
    DesktopDC dc;
    if (!dc.get()) {
        EDIBDestroy(dib);
        return RC_FAIL;
    }
    HBITMAP bitmap = nullptr;
    rc = EBitmapCreateFromDIB(&bitmap, dib, dc.get());
    EDIBDestroy(dib);
    if (rc == RC_OK)
        rc = EBitmapUpSideDown(&bitmap, dc.get());
    if (rc != RC_OK) {
        if (bitmap)
            DeleteObject(bitmap);
        return rc;
    }
    RBitmapPair pair{dc.get(), bitmap};
    RRas* raster = RenderRasterFromBitmap(&pair, 5);
    DeleteObject(bitmap);
    if (!raster)
        return RC_RENDER;
    *texture = RenderTextureCreate(raster);
    if (!*texture) {
        RenderRasterDestroy(raster);
        return RC_RENDER;
    }
    return RC_OK;
}

} // namespace

// Decodes the picture at the file's position into the definition's texture and, with
// RTEXTURE_KEEP_BYTES, stores the raw bytes too. On success with a known format the position ends
// at start + size in both cases.
extern "C" ResultCode RCreateTexture(FileT* file, int32_t size, RPartDef* def, int32_t format, int32_t flags)
{
    if (!file || RDeclCode(def) != DECL_PART_DEF || def->kind != PART_PICTURE || size < 0)
        return RC_FAIL;
    int32_t start = FileGetCurPos(file);
    // Subtracting keeps the test itself from overflowing: with start 2147483000 there is room for
    // 647 bytes, so a size of 700 is refused before start + size is computed.
    if (start < 0 || size > INT32_MAX - start)
        return RC_FAIL;
    const char* ext = format == RIMAGE_JPEG ? "jpg" : format == RIMAGE_BMP ? "bmp" : nullptr;
    // Other formats are no error: file position and definition stay untouched.
    if (!ext)
        return RC_OK;
    if (!def->render) {
        ResultCode rc = RPartRenderInit(def);
        if (rc != RC_OK)
            return rc;
    }
    RPictureRender* r = static_cast<RPictureRender*>(def->render);
    r->format = format;

    RTex* texture = nullptr;
    ResultCode rc = TextureMake(file, start, size, ext, &texture);
    if (rc != RC_OK)
        return rc;
    if (r->texture && r->texture != r->lentTexture)
        RenderTextureDestroy(r->texture);
    r->texture = texture;
    r->gdi = nullptr;

    if (!(flags & RTEXTURE_KEEP_BYTES))
        return RC_OK;
    // The writer stores the picture's bytes unchanged.
    uint8_t* bytes = static_cast<uint8_t*>(RMemAlloc(static_cast<size_t>(size)));
    // Running out of memory for the bytes is not reported; the texture is already in place.
    // RMemAlloc gives a block even for size 0, so null here means failure.
    if (!bytes)
        return RC_OK;
    // TextureMake left the position behind the picture, so go back to its start; reading size
    // bytes returns to the same end.
    rc = FileSeek(file, start, 0);
    if (rc == RC_OK && size > 0)
        rc = FileRead(file, bytes, size);
    if (rc != RC_OK) {
        RMemFree(bytes);
        return rc;
    }
    // Old bytes are dropped only after the read has succeeded, and bytes and size change together
    // so that they match.
    if (r->bytes != r->lentBytes)
        RMemFree(r->bytes);
    r->bytes = bytes;
    r->size = size;
    return RC_OK;
}
