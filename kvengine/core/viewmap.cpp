// The view map: the entry behind every view index. An entry holds no pointers into a file,
// only slot numbers, and is resolved afresh whenever a call needs the objects; before a file's
// tables are packed for saving, its entries' slots are renumbered to what they will become.
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "kvengine_private.h"

namespace {

// The path arrays hold EVIEWPATH_MAX steps, so this bound keeps readers inside them. An entry
// whose path was never set has length 0 and is refused.
bool PathUsable(int32_t length, const uint16_t* steps)
{
    return steps && length > 0 && length <= EVIEWPATH_MAX;
}

// Follows a path of contents slots from obj; null when a step finds nothing.
void* Walk(void* obj, const uint16_t* steps, int32_t length)
{
    // Steps {3, 0} take slot 3 of obj's contents, then slot 0 of the contents of what was found
    // there.
    for (int32_t i = 0; i < length && obj; ++i)
        obj = LHTableItemGet(EDeclContents(obj), steps[i]);
    return obj;
}

// The list positions of a path's slots, each looked up in the object reached so far under
// the old slots; false when a slot is not in its table.
bool PathPositions(void*& obj, const uint16_t* steps, int32_t length, std::vector<uint16_t>& out)
{
    // obj is passed by reference and ends at the last object reached, so a second call can
    // continue from there with the next path.
    for (int32_t i = 0; i < length; ++i) {
        LHTable* contents = EDeclContents(obj);
        int32_t position = -1;
        if (LHTableOrderInList(contents, steps[i], &position) != 0 || position < 0)
            return false;
        out.push_back(static_cast<uint16_t>(position));
        // Steps on by the old slot, not the new position, because the tables are not packed yet.
        obj = LHTableItemGet(contents, steps[i]);
    }
    return true;
}

} // namespace

extern "C" EViewMap* EViewMapNew(void)
{
    EViewMap* e = static_cast<EViewMap*>(calloc(1, sizeof(EViewMap)));
    if (!e)
        return nullptr;
    e->scenePath = static_cast<uint16_t*>(calloc(EVIEWPATH_MAX, sizeof(uint16_t)));
    e->viewPath = static_cast<uint16_t*>(calloc(EVIEWPATH_MAX, sizeof(uint16_t)));
    // Either array may be the one that failed; EViewMapDel copes, since free accepts null.
    if (!e->scenePath || !e->viewPath) {
        EViewMapDel(e);
        return nullptr;
    }
    // Slot 0 is valid, so -1 marks an index not yet set; EViewMapResolve refuses the entry until
    // both are filled in.
    e->openFileIndex = -1;
    e->documentSlot = -1;
    return e;
}

// Does not take the entry out of the map. Call EViewMapSub first, or the map keeps a dangling
// pointer.
extern "C" ResultCode EViewMapDel(EViewMap* entry)
{
    if (!entry)
        return RC_FAIL;
    free(entry->scenePath);
    free(entry->viewPath);
    free(entry);
    return RC_OK;
}

extern "C" ResultCode EViewMapPathSet(EViewMap* entry, int32_t which, const uint16_t* steps, int32_t count)
{
    if (!entry || !steps || count < 1 || (which != EVIEWPATH_SCENE && which != EVIEWPATH_VIEW))
        return RC_FAIL;
    // Too long a path is reported as an invalid file, unlike the plain failure for bad arguments.
    if (count > EVIEWPATH_MAX)
        return RC_FILE_INVALID;
    uint16_t* path = which == EVIEWPATH_SCENE ? entry->scenePath : entry->viewPath;
    if (!path)
        return RC_FAIL;
    memcpy(path, steps, static_cast<size_t>(count) * sizeof(uint16_t));
    (which == EVIEWPATH_SCENE ? entry->scenePathLength : entry->viewPathLength) = count;
    return RC_OK;
}

extern "C" int32_t EViewMapAdd(Engine* engine, EViewMap* entry)
{
    if (!engine || !engine->viewMap || !entry)
        return SLOT_BAD_TABLE;
    // The slot given here is the view index the other calls take.
    return HTableAdd(engine->viewMap, entry);
}

// The entry leaves the map but is not freed; the caller then owns it.
extern "C" EViewMap* EViewMapSub(Engine* engine, int32_t view)
{
    if (!engine || !engine->viewMap)
        return nullptr;
    return static_cast<EViewMap*>(HTableSub(engine->viewMap, view));
}

extern "C" EViewMap* ESViewMapPtr(Engine* engine, int32_t view)
{
    if (!engine || !engine->viewMap)
        return nullptr;
    return static_cast<EViewMap*>(HTableItemGet(engine->viewMap, view));
}

extern "C" ResultCode ESViewMapWndSet(HWND window, HWND viewport, int32_t view)
{
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    entry->window = window;
    entry->viewport = viewport;
    return RC_OK;
}

// Goes from open file to document to scene to view, the view path starting at the scene and not at
// the document. ref is filled in only when the whole chain is found, so a failure leaves it
// untouched.
extern "C" ResultCode EViewMapResolve(const EViewMap* entry, EViewRef* ref)
{
    Engine* engine = EngineGet();
    if (!entry || !ref || !engine || entry->openFileIndex == -1)
        return RC_FAIL;
    RFile* file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, entry->openFileIndex));
    if (!file || entry->documentSlot == -1)
        return RC_FAIL;
    void* document = LHTableItemGet(file->decls, entry->documentSlot);
    if (!document || !PathUsable(entry->scenePathLength, entry->scenePath))
        return RC_FAIL;
    void* scene = Walk(document, entry->scenePath, entry->scenePathLength);
    if (!scene || !PathUsable(entry->viewPathLength, entry->viewPath))
        return RC_FAIL;
    void* view = Walk(scene, entry->viewPath, entry->viewPathLength);
    if (!view)
        return RC_FAIL;
    ref->file = file;
    ref->document = static_cast<RPartInst*>(document);
    ref->scene = static_cast<RPartInst*>(scene);
    ref->view = static_cast<RPartInst*>(view);
    ref->window = entry->window;
    ref->viewport = entry->viewport;
    return RC_OK;
}

// A slot becomes its position in the table's list: if the list runs through slots 0, 2, 5, a
// document in slot 5 gets 2. Call it before packing, while the old slots still find their objects;
// until the packing is done, the new numbers may not resolve.
extern "C" ResultCode EViewMapCompress(RFile* file)
{
    Engine* engine = EngineGet();
    if (!engine || !file || !file->prop.summary)
        return RC_FAIL;
    int32_t index = EFileFind(engine->openFiles, nullptr, nullptr, nullptr, &file->prop.summary->id);
    if (index < 0)
        return RC_FAIL;
    HTable* map = engine->viewMap;
    if (!map || map->usedCount <= 0)
        return RC_OK;

    // Every entry of the file is worked out before any is changed, so a refusal leaves the
    // whole map as it was.
    struct Renumbered {
        EViewMap* entry;
        int32_t document;
        std::vector<uint16_t> scene, view;
    };
    std::vector<Renumbered> done;
    try {
        for (int32_t slot = 0; slot < map->slotCount; ++slot) {
            EViewMap* entry = static_cast<EViewMap*>(HTableItemGet(map, slot));
            // Entries of other files keep their slots, as only this file's tables are to be
            // packed.
            if (!entry || entry->openFileIndex != index)
                continue;
            if (!PathUsable(entry->scenePathLength, entry->scenePath) ||
                !PathUsable(entry->viewPathLength, entry->viewPath))
                return RC_FAIL;
            Renumbered r{entry, -1, {}, {}};
            if (LHTableOrderInList(file->decls, entry->documentSlot, &r.document) != 0 || r.document < 0)
                return RC_FAIL;
            // Starts at the document; after the first call obj is the scene, which is where the
            // view path begins.
            void* obj = LHTableItemGet(file->decls, entry->documentSlot);
            if (!PathPositions(obj, entry->scenePath, entry->scenePathLength, r.scene) ||
                !PathPositions(obj, entry->viewPath, entry->viewPathLength, r.view))
                return RC_FAIL;
            done.push_back(std::move(r));
        }
    } catch (...) {
        // Growing the vectors can throw, and the exception must not leave a function with C
        // linkage. No entry has been changed at this point.
        return RC_NOMEM;
    }
    // Each step gave exactly one position, so the path lengths stay as they are and the copies fit
    // the arrays.
    for (Renumbered& r : done) {
        r.entry->documentSlot = r.document;
        memcpy(r.entry->scenePath, r.scene.data(), r.scene.size() * sizeof(uint16_t));
        memcpy(r.entry->viewPath, r.view.data(), r.view.size() * sizeof(uint16_t));
    }
    return RC_OK;
}

extern "C" HTable* EViewMapTableNew(Engine* engine)
{
    if (!engine)
        return nullptr;
    engine->viewMap = HTableNew(8);
    return engine->viewMap;
}

extern "C" ResultCode EViewMapTableDel(Engine* engine)
{
    if (!engine || !engine->viewMap)
        return RC_FAIL;
    HTable* map = engine->viewMap;
    // Entries are freed before the table, which holds only pointers to them. The walk ends early
    // once no used slot is left.
    for (int32_t slot = 0; map->usedCount > 0 && slot < map->slotCount; ++slot)
        if (EViewMap* entry = EViewMapSub(engine, slot))
            EViewMapDel(entry);
    ResultCode rc = HTableDel(map);
    if (rc != RC_OK)
        return rc;
    // Cleared last: EViewMapSub reaches the map through the engine, and if HTableDel fails the
    // engine still holds the table.
    engine->viewMap = nullptr;
    return RC_OK;
}
