// Documents and their instance trees: finding the documents, document instances and scene
// twins that show a scene across the open files, making the twin of a part added to a scene,
// and bringing document instances up to date after their definitions were recompiled.
#include <string.h>
#include <unordered_map>
#include <vector>
#include "runtime.h"
#include "rmem.h"
#include "kvengine.h"

namespace {

// The sizes of the document blocks the runtime made, by block.
std::unordered_map<const void*, int32_t>& DocBlocks()
{
    static std::unordered_map<const void*, int32_t> sizes;
    return sizes;
}

bool Found(ResultCode rc)
{
    return rc == RC_OK || rc == RC_FOUND_BY_ID;
}

bool HasData(intptr_t loc)
{
    return loc != 0 && loc != -1;
}

RPartInst* AsPartInst(void* obj)
{
    return RDeclCode(obj) == DECL_PART_INST ? static_cast<RPartInst*>(obj) : nullptr;
}


// Objects of a contents table in list order, head first.
template <typename Fn> void ForEachItem(void* decl, Fn fn)
{
    LHTable** contents = RDeclContentsRef(decl);
    if (!contents || !*contents)
        return;
    LHTable* t = *contents;
    for (int32_t slot = LHTableHead(t); slot >= 0; slot = LHTableItemNext(t, slot))
        if (!fn(LHTableItemGet(t, slot), slot))
            return;
}

// Part instances of a contents table from the tail.
template <typename Fn> void ForEachPartFromTail(void* decl, Fn fn)
{
    LHTable** contents = RDeclContentsRef(decl);
    if (!contents || !*contents)
        return;
    LHTable* t = *contents;
    for (int32_t slot = LHTableTail(t); slot >= 0; slot = LHTableItemPrev(t, slot))
        if (RPartInst* p = AsPartInst(LHTableItemGet(t, slot)))
            if (!fn(p))
                return;
}

// The definition of an instance as its file resolves it; null when it cannot.
ResultCode DefOf(RFile* file, RPartInst* inst, void** def)
{
    RFile* defFile = nullptr;
    ResultCode rc = RDefFromInst(file, inst, &defFile, def);
    return Found(rc) ? RC_OK : rc;
}

void Unlink(RPartInst* t, int depth)
{
    if (t->twin && t->twin->twin == t)
        t->twin->twin = nullptr;
    if (depth > 4096)
        return;
    ForEachItem(t, [&](void* obj, int32_t) {
        if (RPartInst* c = AsPartInst(obj))
            Unlink(c, depth + 1);
        return true;
    });
}

bool InTree(RPartInst* x, RPartInst* top)
{
    for (int depth = 0; x && depth < 4096; ++depth) {
        if (x == top)
            return true;
        x = AsPartInst(x->parent);
    }
    return false;
}

// The twin below top made from the definition-side instance side.
RPartInst* TwinOfBelow(RPartInst* top, RPartInst* side, int depth)
{
    if (!side || depth > 4096)
        return nullptr;
    RPartInst* hit = nullptr;
    ForEachItem(top, [&](void* obj, int32_t) {
        RPartInst* c = AsPartInst(obj);
        if (!c)
            return true;
        hit = c->twin == side ? c : TwinOfBelow(c, side, depth + 1);
        return hit == nullptr;
    });
    return hit;
}

// In the scene twin T, the part that plays the role parent plays in its own tree.
RPartInst* MatchingParent(RPartInst* sceneTwin, RPartInst* parent, RPartDef* scene)
{
    if (InTree(parent, sceneTwin))
        return parent;
    if (parent->kind == PART_SCENE && parent->def == scene)
        return sceneTwin;
    return TwinOfBelow(sceneTwin, parent->twin, 0);
}

// The engine builds a twin just made, by its kind.
ResultCode TwinBuild(RFile* file, RPartInst* parent, RPartInst* twin)
{
    switch (twin->kind) {
    case PART_PICTURE:
    case PART_MATERIAL: return EBuildPart(parent);
    case PART_LIGHT: return EBuildDeclLight(parent, twin);
    case PART_3D: return EBuildDecl3d(parent, twin);
    case PART_VIEW: return EBuildInsertedView(file, parent, twin);
    default: return RC_OK;
    }
}

// A document instance after its definition was recompiled: its block refreshed and its twins
// relinked. They are relinked also when the refresh failed, so that none keeps pointing into
// a block that is gone.
ResultCode DocInstRefresh(RFile* file, RPartInst* docInst, RPartDef* doc)
{
    ResultCode rc = RPartDefDocDataRealloc(file, docInst, doc);
    if (rc != RC_OK) {
        // A block that could not be brought up to date no longer fits the definition's
        // layout: the document goes without data rather than keep twins on wrong places.
        if (RDocBlockSize(reinterpret_cast<void*>(docInst->dataLoc)) >= 0)
            RDocBlockFree(reinterpret_cast<void*>(docInst->dataLoc));
        docInst->dataLoc = 0;
    }
    ResultCode relinked = RDeclContentsRelink(file, doc, docInst, docInst);
    return rc != RC_OK ? rc : relinked;
}

// The last document instance of doc in the file's declaration table; null when none.
ResultCode LastDocInst(RFile* file, RPartDef* doc, RPartInst** out)
{
    *out = nullptr;
    LHTable* t = file->decls;
    for (int32_t slot = LHTableTail(t); slot >= 0; slot = LHTableItemPrev(t, slot)) {
        RPartInst* p = AsPartInst(LHTableItemGet(t, slot));
        if (!p || p->kind != PART_DOCUMENT)
            continue;
        void* def = nullptr;
        ResultCode rc = DefOf(file, p, &def);
        if (rc != RC_OK)
            return rc;
        if (def == doc) {
            *out = p;
            return RC_OK;
        }
    }
    return RC_OK;
}

// Whether the document definition holds an instance of one of the scenes.
ResultCode DocHoldsScene(RFile* file, RPartDef* doc, RPartDef* const* scenes, int32_t n, bool* holds)
{
    *holds = false;
    ResultCode rc = RC_OK;
    ForEachItem(doc, [&](void* obj, int32_t) {
        RPartInst* s = AsPartInst(obj);
        if (!s || s->kind != PART_SCENE || s->state == PARTSTATE_GONE)
            return true;
        void* def = nullptr;
        rc = DefOf(file, s, &def);
        if (rc != RC_OK)
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (scenes[i] == def)
                *holds = true;
        return !*holds;
    });
    return rc;
}

// Makes the twin of a part under a parent twin, relinks the document instance and has the
// engine build the twin.
ResultCode SceneTwinAdd(RFile* file, RPartDef* doc, RPartInst* docInst, RPartInst* part, RPartInst* parent)
{
    RPartInst* twin = nullptr;
    ResultCode rc = RPartInstCreateAdd(parent, part, &twin);
    if (rc != RC_OK)
        return rc;
    rc = RDeclContentsRelink(file, doc, docInst, docInst);
    if (rc != RC_OK)
        return rc;
    return TwinBuild(file, parent, twin);
}

// Twins of a definition's or an instance's nested parts under a new twin.
ResultCode CreateAddNested(RPartInst* twin, RPartInst* part, RPartDef* def)
{
    ResultCode rc = RC_OK;
    auto fromDef = [&](std::initializer_list<PartKind> kinds) {
        ForEachPartFromTail(def, [&](RPartInst* c) {
            bool wanted = false;
            for (PartKind k : kinds)
                wanted = wanted || c->kind == k;
            if (wanted && c->state != PARTSTATE_GONE)
                rc = RPartInstCreateAdd(twin, c, nullptr);
            return rc == RC_OK;
        });
    };
    auto fromOwn = [&](PartKind kind) {
        ForEachItem(part, [&](void* obj, int32_t) {
            RPartInst* c = AsPartInst(obj);
            if (c && c->kind == kind && RPartStateLive(c->state))
                rc = RPartInstCreateAdd(twin, c, nullptr);
            return rc == RC_OK;
        });
    };
    if (def->kind == PART_MATERIAL)
        fromDef({PART_PICTURE});
    else if (def->kind == PART_3D)
        fromDef({PART_MATERIAL, PART_LIGHT, PART_VIEW});
    if (rc == RC_OK && part->kind == PART_MATERIAL)
        fromOwn(PART_PICTURE);
    else if (rc == RC_OK && part->kind == PART_3D)
        fromOwn(PART_MATERIAL);
    return rc;
}

// Appends obj to a heap array that grows by one entry; false when memory runs out.
template <typename T> bool ListAppend(T*** list, int32_t* count, T* obj)
{
    T** grown = static_cast<T**>(RMemRealloc(*list, (static_cast<size_t>(*count) + 1) * sizeof(T*)));
    if (!grown)
        return false;
    grown[(*count)++] = obj;
    *list = grown;
    return true;
}

// A found list that a step makes for itself.
template <typename T> struct FoundList {
    T** items = nullptr;
    int32_t count = 0;
    ~FoundList() { RMemFree(items); }
};

ResultCode ListArgs(const void* list, const int32_t* count)
{
    return list && count && *count >= 0 ? RC_OK : RC_FAIL;
}

} // namespace

// ---- Shared helpers of the runtime's sources ---------------------------------------------------

RPartInst* RDocumentOf(RPartInst* p)
{
    for (int depth = 0; p && depth < 4096; ++depth) {
        if (p->kind == PART_DOCUMENT && RDocBlockSize(reinterpret_cast<void*>(p->dataLoc)) >= 0)
            return p;
        p = AsPartInst(p->parent);
    }
    return nullptr;
}

uint8_t* RDocBlockMake(const uint8_t* bytes, int32_t size)
{
    if (size <= 0)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(RMemAlloc(static_cast<size_t>(size)));
    if (!block)
        return nullptr;
    try {
        DocBlocks()[block] = size;
    } catch (...) {
        RMemFree(block);
        return nullptr;
    }
    if (bytes)
        memcpy(block, bytes, static_cast<size_t>(size));
    return block;
}

ResultCode RDocBlockResize(uint8_t** block, int32_t size)
{
    auto& blocks = DocBlocks();
    auto it = blocks.find(*block);
    if (it == blocks.end() || size <= 0)
        return RC_FAIL;
    try {
        blocks.reserve(blocks.size() + 1);
    } catch (...) {
        return RC_NOMEM;
    }
    uint8_t* grown = static_cast<uint8_t*>(RMemRealloc(*block, static_cast<size_t>(size)));
    if (!grown)
        return RC_NOMEM;
    blocks.erase(it);
    blocks[grown] = size;
    *block = grown;
    return RC_OK;
}

void RDocBlockFree(void* block)
{
    DocBlocks().erase(block);
    RMemFree(block);
}

int32_t RDocBlockSize(const void* block)
{
    if (!block)
        return -1;
    auto it = DocBlocks().find(block);
    return it == DocBlocks().end() ? -1 : it->second;
}

ResultCode RTreeDataApply(RPartInst* holder, RInstInit* init)
{
    if (!holder || !init || !HasData(holder->dataLoc))
        return RC_FAIL;
    RPartInst* doc = RDocumentOf(holder);
    if (!doc)
        return RC_FAIL;
    uint8_t* block = reinterpret_cast<uint8_t*>(doc->dataLoc);
    int32_t size = RDocBlockSize(block);
    uint8_t* at = reinterpret_cast<uint8_t*>(holder->dataLoc);
    if (at < block || at > block + size)
        return RC_FAIL;
    return RInstInitLink(at, static_cast<int32_t>(block + size - at), init);
}

const uint8_t* RTreeRecord(RPartInst* p, int32_t size)
{
    if (!p || !HasData(p->propLoc) || size < 0)
        return nullptr;
    RPartInst* doc = RDocumentOf(p);
    if (!doc)
        return nullptr;
    const uint8_t* block = reinterpret_cast<const uint8_t*>(doc->dataLoc);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(p->propLoc);
    int32_t have = RDocBlockSize(block);
    if (at < block || at > block + have || size > block + have - at)
        return nullptr;
    return at;
}

void RTwinTreeDel(RPartInst* twin)
{
    if (!twin)
        return;
    Unlink(twin, 0);
    RPartInstDel(twin);
}

// ---- Finding documents and scenes -------------------------------------------------------------

extern "C" ResultCode RFileDocDefsGet(RFile* file, RPartDef*** list, int32_t* count)
{
    if (!file || ListArgs(list, count) != RC_OK)
        return RC_FAIL;
    LHTable* t = file->decls;
    for (int32_t slot = LHTableHead(t); slot >= 0; slot = LHTableItemNext(t, slot)) {
        void* obj = LHTableItemGet(t, slot);
        if (RDeclCode(obj) == DECL_PART_DEF && static_cast<RPartDef*>(obj)->kind == PART_DOCUMENT &&
            !ListAppend(list, count, static_cast<RPartDef*>(obj)))
            return RC_NOMEM;
    }
    return RC_OK;
}

namespace {

ResultCode SceneInstsCollect(void* decl, RPartInst*** list, int32_t* count, int depth)
{
    if (depth > 4096)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    ForEachItem(decl, [&](void* obj, int32_t) {
        switch (RDeclCode(obj)) {
        case DECL_PART_INST:
            if (static_cast<RPartInst*>(obj)->kind == PART_SCENE) {
                if (!ListAppend(list, count, static_cast<RPartInst*>(obj)))
                    rc = RC_NOMEM;
                break;
            }
            [[fallthrough]];
        case DECL_NODE_DEF:
        case DECL_NODE_INST:
        case DECL_EVENT_DEF:
        case DECL_EVENT_INST:
        case DECL_ACTION_DEF:
        case DECL_ACTION_INST:
        case DECL_PART_DEF:
            rc = SceneInstsCollect(obj, list, count, depth + 1);
            break;
        default:
            break;
        }
        return rc == RC_OK;
    });
    return rc;
}

} // namespace

extern "C" ResultCode RFileSceneInstsGet(RFile* file, RPartInst*** list, int32_t* count)
{
    if (!file || ListArgs(list, count) != RC_OK)
        return RC_FAIL;
    FoundList<RPartDef> docs;
    ResultCode rc = RFileDocDefsGet(file, &docs.items, &docs.count);
    for (int32_t i = 0; rc == RC_OK && i < docs.count; ++i)
        rc = SceneInstsCollect(docs.items[i], list, count, 0);
    return rc;
}

extern "C" ResultCode RFileDocDefsWithSceneFind(RFile* file, RPartDef* scene, RPartDef*** list, int32_t* count)
{
    if (!file || !scene || ListArgs(list, count) != RC_OK)
        return RC_FAIL;
    FoundList<RPartDef> docs;
    ResultCode rc = RFileDocDefsGet(file, &docs.items, &docs.count);
    for (int32_t i = 0; rc == RC_OK && i < docs.count; ++i) {
        bool holds = false;
        rc = DocHoldsScene(file, docs.items[i], &scene, 1, &holds);
        if (rc == RC_OK && holds)
            return ListAppend(list, count, docs.items[i]) ? RC_OK : RC_NOMEM;
    }
    return rc;
}

extern "C" ResultCode RPartDocDefsWithSceneFind(RPartDef* scene, RPartDef*** list, int32_t* count)
{
    Engine* engine = EngineGet();
    if (!scene || ListArgs(list, count) != RC_OK || !engine || !engine->openFiles)
        return RC_FAIL;
    LHTable* open = engine->openFiles;
    for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot)) {
        RFile* file = static_cast<RFile*>(LHTableItemGet(open, slot));
        if (!file)
            continue;
        ResultCode rc = RFileDocDefsWithSceneFind(file, scene, list, count);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode RPartDocInstsOfDefsFind(RPartDef** docs, int32_t n, RPartInst*** list, int32_t* count)
{
    if ((!docs && n > 0) || n < 0 || ListArgs(list, count) != RC_OK)
        return RC_FAIL;
    for (int32_t i = 0; i < n; ++i) {
        if (!docs[i] || !docs[i]->file)
            continue;
        RPartInst* inst = nullptr;
        ResultCode rc = LastDocInst(docs[i]->file, docs[i], &inst);
        if (rc != RC_OK)
            return rc;
        if (inst && !ListAppend(list, count, inst))
            return RC_NOMEM;
    }
    return RC_OK;
}

extern "C" ResultCode RPartSceneInstInDocInstFind(RPartDef* scene, RPartInst** docs, int32_t n, RPartInst*** list,
                                                  int32_t* count)
{
    if (!scene || (!docs && n > 0) || n < 0 || ListArgs(list, count) != RC_OK)
        return RC_FAIL;
    for (int32_t i = 0; i < n; ++i) {
        RPartInst* doc = docs[i];
        if (!doc)
            continue;
        ResultCode rc = RC_OK;
        ForEachItem(doc, [&](void* obj, int32_t) {
            RPartInst* s = AsPartInst(obj);
            if (!s || s->kind != PART_SCENE || s->state == PARTSTATE_GONE)
                return true;
            void* def = nullptr;
            rc = DefOf(doc->file, s, &def);
            if (rc == RC_OK && def == scene && !ListAppend(list, count, s))
                rc = RC_NOMEM;
            return rc == RC_OK;
        });
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode RPartLTInstFindLastLTInst(RPartInst* twin, PartKind kind, RPartInst** found, int32_t* fromDef)
{
    if (found)
        *found = nullptr;
    if (fromDef)
        *fromDef = 0;
    if (!twin || !found || !fromDef)
        return RC_FAIL;
    RPartInst* side = twin->twin;
    if (!side)
        return RC_OK;
    RPartInst* live = nullptr;
    ForEachPartFromTail(side, [&](RPartInst* c) {
        if (c->kind == kind && RPartStateLive(c->state))
            live = c;
        return live == nullptr;
    });
    if (live) {
        *fromDef = 1;
        ForEachPartFromTail(twin, [&](RPartInst* c) {
            if (c->twin == live)
                *found = c;
            return *found == nullptr;
        });
        return RC_OK;
    }
    ForEachPartFromTail(twin, [&](RPartInst* c) {
        if (c->kind == kind && RPartStateLive(c->state))
            *found = c;
        return *found == nullptr;
    });
    return RC_OK;
}

// ---- Twins of parts added to scenes ---------------------------------------------------------------

extern "C" ResultCode RPartInstCreateAdd(RPartInst* parent, RPartInst* part, RPartInst** twin)
{
    if (RDeclCode(parent) != DECL_PART_INST || RDeclCode(part) != DECL_PART_INST)
        return RC_FAIL;
    RPartInst* t = RPartInstNew();
    if (!t)
        return RC_NOMEM;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = RPartDefResolve(part->file, part, &defFile, &def);
    if (rc == RC_OK)
        rc = RPartInstTwinInit(part, def, parent, t);
    if (rc == RC_OK && part->file != t->file) {
        // The twin's file refers to the definition through its own file table.
        RFileTabItem* entry =
            static_cast<RFileTabItem*>(LHTableItemGet(part->file->fileTable, part->fileTabIndex));
        const SummaryID* defID = RDeclID(def);
        rc = entry && defID ? RDeclInstRefDef(&entry->id, defID, t->file, t) : RC_FAIL;
    }
    bool added = false;
    if (rc == RC_OK) {
        added = RPartInstAddToDecl(parent, t) >= 0;
        rc = added ? RC_OK : RC_FAIL;
    }
    if (rc == RC_OK)
        rc = CreateAddNested(t, part, def);
    if (rc != RC_OK) {
        if (added)
            RPartInstSubPtrFromDecl(parent, t);
        RTwinTreeDel(t);
        return rc;
    }
    if (twin)
        *twin = t;
    return RC_OK;
}

extern "C" ResultCode RPartInstsLTCreateAdd(RPartDef* scene, RPartInst* parent, RPartInst* part, RPartInst** twin)
{
    if (twin)
        *twin = nullptr;
    if (!scene || !parent || !part)
        return RC_FAIL;
    FoundList<RPartDef> docs;
    FoundList<RPartInst> docInsts, scenes;
    ResultCode rc = RPartDocDefsWithSceneFind(scene, &docs.items, &docs.count);
    if (rc == RC_OK)
        rc = RPartDocInstsOfDefsFind(docs.items, docs.count, &docInsts.items, &docInsts.count);
    if (rc == RC_OK)
        rc = RPartSceneInstInDocInstFind(scene, docInsts.items, docInsts.count, &scenes.items, &scenes.count);
    if (rc != RC_OK || scenes.count == 0)
        return rc;

    RPartInst* made = nullptr;
    rc = RPartInstCreateAdd(parent, part, &made);
    if (rc != RC_OK)
        return rc;
    // Every other instance tree that shows the scene gets its twin under its own counterpart
    // of the parent.
    std::vector<std::pair<RPartInst*, RPartInst*>> extras;
    for (int32_t i = 0; rc == RC_OK && i < scenes.count; ++i) {
        RPartInst* match = MatchingParent(scenes.items[i], parent, scene);
        if (!match || match == parent)
            continue;
        RPartInst* extra = nullptr;
        rc = RPartInstCreateAdd(match, part, &extra);
        if (rc == RC_OK) {
            try {
                extras.emplace_back(match, extra);
            } catch (...) {
                rc = RC_NOMEM;
            }
        }
    }
    part->twin = made;
    if (rc != RC_OK || extras.empty()) {
        if (rc == RC_OK && twin)
            *twin = made;
        return rc;
    }
    // The extra twins are built at once, so their documents must hold the new part's data
    // first: the scene and the documents are compiled again and the document instances
    // refreshed and relinked (the caller does the same for its own twin).
    rc = RDeclContentsCompile(scene->file, scene, scene);
    for (int32_t i = 0; Found(rc) && i < docs.count; ++i)
        rc = RDeclContentsCompile(docs.items[i]->file, docs.items[i], docs.items[i]);
    for (int32_t i = 0; Found(rc) && i < docInsts.count; ++i) {
        RPartInst* docInst = docInsts.items[i];
        void* doc = nullptr;
        rc = DefOf(docInst->file, docInst, &doc);
        if (rc == RC_OK)
            rc = DocInstRefresh(docInst->file, docInst, static_cast<RPartDef*>(doc));
    }
    for (size_t i = 0; Found(rc) && i < extras.size(); ++i)
        rc = TwinBuild(extras[i].first->file, extras[i].first, extras[i].second);
    if (!Found(rc))
        return rc;
    if (twin)
        *twin = made;
    return RC_OK;
}

// ---- Bringing document instances up to date ------------------------------------------------------

extern "C" ResultCode RPartDefDocDataRealloc(RFile* file, RPartInst* inst, RPartDef* def)
{
    if (!file || RDeclCode(inst) != DECL_PART_INST || RDeclCode(def) != DECL_PART_DEF)
        return RC_FAIL;
    uint8_t* block = reinterpret_cast<uint8_t*>(inst->dataLoc);
    bool ours = RDocBlockSize(block) >= 0;
    if (def->dataSize <= 0 || !def->data) {
        if (ours)
            RDocBlockFree(block);
        inst->dataLoc = 0;
        return def->dataSize <= 0 ? RC_OK : RC_FAIL;
    }
    if (ours) {
        ResultCode rc = RDocBlockResize(&block, def->dataSize);
        if (rc != RC_OK)
            return rc;
        memcpy(block, def->data, static_cast<size_t>(def->dataSize));
    } else {
        block = RDocBlockMake(def->data, def->dataSize);
        if (!block)
            return RC_NOMEM;
    }
    inst->dataLoc = reinterpret_cast<intptr_t>(block);
    return RC_OK;
}

extern "C" ResultCode RPartDefDocRelinkRebuild(RFile* file, RPartDef* doc, RPartDef** scenes, int32_t n)
{
    if (!file || RDeclCode(doc) != DECL_PART_DEF || (!scenes && n > 0) || n < 0)
        return RC_FAIL;
    bool holds = false;
    ResultCode rc = DocHoldsScene(file, doc, scenes, n, &holds);
    if (rc != RC_OK || !holds)
        return rc;
    rc = RDeclContentsCompile(file, doc, doc);
    if (!Found(rc))
        return rc;
    LHTable* t = file->decls;
    for (int32_t slot = LHTableTail(t); slot >= 0; slot = LHTableItemPrev(t, slot)) {
        RPartInst* p = AsPartInst(LHTableItemGet(t, slot));
        if (!p || p->kind != PART_DOCUMENT)
            continue;
        void* def = nullptr;
        rc = DefOf(file, p, &def);
        if (rc == RC_OK && def == doc)
            rc = DocInstRefresh(file, p, doc);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode RFileDocDefsRelink(RFile* file, RPartDef** scenes, int32_t n)
{
    if (!file || (!scenes && n > 0) || n < 0)
        return RC_FAIL;
    FoundList<RPartDef> docs;
    ResultCode rc = RFileDocDefsGet(file, &docs.items, &docs.count);
    for (int32_t i = 0; rc == RC_OK && i < docs.count; ++i)
        rc = RPartDefDocRelinkRebuild(file, docs.items[i], scenes, n);
    return rc;
}

extern "C" ResultCode RPartDefDocRebuild(RFile* file, RPartDef* doc, RPartDef* scene, RPartInst* part, int32_t flag,
                                         RPartInst* parent)
{
    (void)flag;
    if (!file || RDeclCode(doc) != DECL_PART_DEF || !scene || RDeclCode(part) != DECL_PART_INST || !parent)
        return RC_FAIL;
    bool holds = false;
    ResultCode rc = DocHoldsScene(file, doc, &scene, 1, &holds);
    if (rc != RC_OK || !holds)
        return rc;
    rc = RDeclContentsCompile(file, doc, doc);
    if (!Found(rc))
        return rc;
    RPartInst* docInst = nullptr;
    rc = LastDocInst(file, doc, &docInst);
    if (rc != RC_OK || !docInst)
        return rc;
    rc = DocInstRefresh(file, docInst, doc);
    if (rc != RC_OK)
        return rc;
    if (part->kind == PART_SCENE) {
        if (InTree(parent, docInst))
            rc = SceneTwinAdd(file, doc, docInst, part, parent);
    } else {
        // Each scene twin of the document that shows the scene gets the part once.
        std::vector<RPartInst*> parents;
        ForEachItem(docInst, [&](void* obj, int32_t) {
            RPartInst* s = AsPartInst(obj);
            if (!s || s->kind != PART_SCENE || s->state == PARTSTATE_GONE)
                return true;
            void* def = nullptr;
            rc = DefOf(file, s, &def);
            if (rc == RC_OK && def == scene)
                if (RPartInst* m = MatchingParent(s, parent, scene)) {
                    try {
                        parents.push_back(m);
                    } catch (...) {
                        rc = RC_NOMEM;
                    }
                }
            return rc == RC_OK;
        });
        for (size_t i = 0; rc == RC_OK && i < parents.size(); ++i)
            rc = SceneTwinAdd(file, doc, docInst, part, parents[i]);
    }
    ResultCode relinked = RDeclContentsRelink(file, doc, docInst, docInst);
    return rc != RC_OK ? rc : relinked;
}

extern "C" ResultCode RFileDocDefsRebuild(RFile* file, RPartDef* scene, RPartInst* part, int32_t flag,
                                          RPartInst* parent)
{
    if (!file || !scene || !part || !parent)
        return RC_FAIL;
    FoundList<RPartDef> docs;
    ResultCode rc = RFileDocDefsGet(file, &docs.items, &docs.count);
    for (int32_t i = 0; rc == RC_OK && i < docs.count; ++i)
        rc = RPartDefDocRebuild(file, docs.items[i], scene, part, flag, parent);
    return rc;
}
