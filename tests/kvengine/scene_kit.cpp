/*
 * Builds part trees directly from structs, so that scene code can run on them without a project
 * being opened. Records and render data live in zero-filled blocks, and the trees are linked
 * through tables that hold plain pointers into the kit's own vectors. StartEngine has to run
 * before Document if the file is to get an open-file index, and ViewMapAdd turns the pointers back
 * into slots for its paths. The free functions and IniOption at the end stand apart from the
 * trees: a window, a one-triangle clump and a setting changed for a while.
 */
#include "scene_kit.h"
#include "kvengine_private.h"
#include <windows.h>

namespace {

// The slot of the object in the table, or -1.
int32_t SlotOf(LHTable* table, const void* object)
{
    for (int32_t s = LHTableHead(table); s >= 0; s = LHTableItemNext(table, s))
        if (LHTableItemGet(table, s) == object)
            return s;
    return -1;
}

} // namespace

void* SceneKit::Block(size_t size)
{
    // A size of 0 still gets one byte, and the trailing () zeroes the block. Growing the vector
    // moves only the owning pointers, so blocks handed out earlier keep their address.
    owned_.blocks.emplace_back(new uint8_t[size ? size : 1]());
    return owned_.blocks.back().get();
}

SceneKit::~SceneKit()
{
    // The tables are deleted by hand while the records naming them still exist; the unique_ptr
    // members free only the records afterwards.
    for (auto& p : owned_.parts)
        LHTableDel(p->contents);
    for (auto& f : owned_.files) {
        LHTableDel(f->decls);
        LHTableDel(f->fileTable);
    }
    if (engine_) {
        LHTableDel(engine_->openFiles);
        EViewMapTableDel(engine_.get());
        // The earlier engine comes back only if the kit's own is still the current one, so an
        // engine set later by other code stays.
        if (EngineGet() == engine_.get())
            EngineSet(previous_);
    }
}

RPartInst* SceneKit::Part(PartKind kind, RPartInst* parent, const void* record, size_t size)
{
    owned_.parts.emplace_back(new RPartInst());
    RPartInst* p = owned_.parts.back().get();
    p->code = DECL_PART_INST;
    p->kind = kind;
    p->contents = LHTableNew(4, 0);
    p->dataLoc = -1;
    if (record) {
        // The copy lets callers pass a temporary record; the part never points at their memory.
        void* copy = Block(size);
        memcpy(copy, record, size);
        p->propLoc = reinterpret_cast<intptr_t>(copy);
    }
    // Kinds without a case, PART_DOCUMENT among them, get no render block.
    switch (kind) {
    case PART_PICTURE: p->render = Block(sizeof(RPictureRender)); break;
    case PART_MATERIAL: p->render = Block(sizeof(RMaterialRender)); break;
    case PART_LIGHT: p->render = Block(sizeof(RLightRender)); break;
    case PART_3D: p->render = Block(sizeof(RPart3dRender)); break;
    case PART_BACKGROUND: p->render = Block(sizeof(RBackgroundRender)); break;
    case PART_SCENE:
        p->render = Block(sizeof(RSceneRender));
        Render<RSceneRender>(p)->scene = RenderSceneCreate();
        break;
    case PART_VIEW:
        p->render = Block(sizeof(RViewRender));
        Render<RViewRender>(p)->camera = RenderCameraCreate(640, 480);
        break;
    default: break;
    }
    // The file is taken from the parent at this moment, so the parent must have its own already;
    // Document sets it before anything is put below.
    if (parent) {
        p->parent = parent;
        p->file = parent->file;
        LHTableAdd(parent->contents, LHT_ANY, p);
    }
    return p;
}

RPartInst* SceneKit::Document(RFile** file)
{
    owned_.files.emplace_back(new RFile());
    RFile* f = owned_.files.back().get();
    f->decls = LHTableNew(4, 0);
    f->openFileIndex = -1;
    f->fileTable = LHTableNew(4, 0);
    owned_.entries.emplace_back(new RFileTabItem());
    LHTableAdd(f->fileTable, LHT_ANY, owned_.entries.back().get());
    RPartInst* doc = Part(PART_DOCUMENT);
    doc->file = f;
    // The file itself is the document's parent, which ViewMapAdd relies on when it casts
    // doc->parent back to RFile.
    doc->parent = f;
    LHTableAdd(f->decls, LHT_ANY, doc);
    // Without an engine the index stays -1.
    if (engine_)
        f->openFileIndex = LHTableAdd(engine_->openFiles, LHT_ANY, f);
    if (file)
        *file = f;
    return doc;
}

RPartDef* SceneKit::Definition(PartKind kind, RFile* file)
{
    owned_.defs.emplace_back(new RPartDef());
    RPartDef* d = owned_.defs.back().get();
    d->code = DECL_PART_DEF;
    d->kind = kind;
    if (file) {
        d->file = file;
        LHTableAdd(file->decls, LHT_ANY, d);
    }
    if (kind == PART_BACKGROUND)
        d->render = Block(sizeof(RBackgroundRender));
    else if (kind == PART_3D)
        d->render = Block(sizeof(RPart3dRender));
    return d;
}

// The definition must have been made with a file, because its file's declaration table is searched
// for the slot. Entry 0 of the file table is the one Document adds.
void SceneKit::Refer(RPartInst* inst, RPartDef* def)
{
    inst->fileTabIndex = 0;
    inst->defIndex = SlotOf(def->file->decls, def);
}

Engine* SceneKit::StartEngine()
{
    engine_.reset(new Engine());
    engine_->openFiles = LHTableNew(8, 0);
    engine_->viewMap = HTableNew(8);
    // Remembered before the switch, for the destructor to put back.
    previous_ = EngineGet();
    EngineSet(engine_.get());
    return engine_.get();
}


int32_t SceneKit::ViewMapAdd(RPartInst* doc, RPartInst* scene, RPartInst* view, HWND viewport)
{
    EViewMap* entry = EViewMapNew();
    RFile* file = static_cast<RFile*>(doc->parent);
    entry->openFileIndex = file->openFileIndex;
    entry->documentSlot = SlotOf(file->decls, doc);
    // Each path has one step, so the scene must lie directly in the document and the view directly
    // in the scene. A part not found there would give -1, stored as 65535.
    const uint16_t scenePath[1] = {static_cast<uint16_t>(SlotOf(doc->contents, scene))};
    const uint16_t viewPath[1] = {static_cast<uint16_t>(SlotOf(scene->contents, view))};
    EViewMapPathSet(entry, EVIEWPATH_SCENE, scenePath, 1);
    EViewMapPathSet(entry, EVIEWPATH_VIEW, viewPath, 1);
    entry->viewport = viewport;
    return EViewMapAdd(engine_.get(), entry);
}

HWND WindowNew()
{
    HWND w = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(w);
    // Clears the update region, so no WM_PAINT is left waiting.
    ValidateRect(w, nullptr);
    return w;
}

RClump* BoxClump(float x, float y, float z, float u, float v)
{
    RClump* c = RenderClumpCreate(3, 1);
    // One triangle is enough to span the whole box: for (2, 3, 4) the corners are (0, 0, 0), (2,
    // 3, 0) and (2, 3, 4). The indexes below count from 1.
    const float points[9] = {0, 0, 0, x, y, 0, x, y, z};
    const float uvs[6] = {0, 0, u, 0, u, v};
    const int32_t triangle[3] = {1, 2, 3};
    EClumpGeometryAdd(c, 3, points, nullptr, uvs, 3, 1, triangle);
    RMat* m = RenderMaterialCreate();
    EClumpPolygonMatSet(c, m);
    RenderMaterialRelease(m);
    return c;
}

// Only the pointer to the key is kept, so the string must outlive the object; a literal does.
IniOption::IniOption(const char* key, const char* value) : key_(key)
{
    had_ = GetPrivateProfileStringA("ApplicationOptions", key, "", saved_, sizeof saved_, "Domvra3D.ini") > 0;
    Set(value);
}

IniOption::~IniOption()
{
    // A null value deletes the key, so one that was absent before is absent again.
    WritePrivateProfileStringA("ApplicationOptions", key_, had_ ? saved_ : nullptr, "Domvra3D.ini");
}

void IniOption::Set(const char* value)
{
    WritePrivateProfileStringA("ApplicationOptions", key_, value, "Domvra3D.ini");
}
