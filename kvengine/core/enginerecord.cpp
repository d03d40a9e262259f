// The engine record: one for the whole run, holding the open-file table, the template table,
// the view map and the clipboard list. It needs only the runtime and the utility library, so
// programs that use the runtime without the engine's start compile it in as well.
#include <stdlib.h>
#include "kvengine_private.h"

namespace {

Engine* gEngine = nullptr;

// The last failure of steps that all run.
ResultCode Last(ResultCode sofar, ResultCode r)
{
    return r != RC_OK ? r : sofar;
}

} // namespace

extern "C" Engine* EngineGet(void)
{
    return gEngine;
}

extern "C" void EngineSet(Engine* engine)
{
    gEngine = engine;
}

extern "C" Engine* EngineNew(void)
{
    Engine* e = static_cast<Engine*>(calloc(1, sizeof(Engine)));
    if (!e)
        return nullptr;
    if (!EOpenFileTableNew(e) || !ETemplateTableNew(e) || !EViewMapTableNew(e) || !ELClipBoardNew(e)) {
        EngineDel(e);
        return nullptr;
    }
    return e;
}

extern "C" ResultCode EngineDel(Engine* engine)
{
    if (!engine)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    if (engine->clipBoard)
        rc = Last(rc, ELClipBoardDel(engine));
    if (engine->viewMap)
        rc = Last(rc, EViewMapTableDel(engine));
    if (engine->templates)
        rc = Last(rc, ETemplateTableDel(engine));
    if (engine->openFiles)
        rc = Last(rc, EOpenFileTableDel(engine));
    free(engine);
    return rc;
}

extern "C" LHTable* EOpenFileTableNew(Engine* engine)
{
    if (!engine)
        return nullptr;
    engine->openFiles = LHTableNew(8, 0);
    return engine->openFiles;
}

extern "C" ResultCode EOpenFileTableDel(Engine* engine)
{
    if (!engine || !engine->openFiles)
        return RC_FAIL;
    LHTable* table = engine->openFiles;
    ResultCode rc = RC_OK;
    // Freeing a file may close the files it referred to: each slot is looked at afresh.
    for (int32_t slot = 0; slot < table->slotCount; ++slot) {
        if (table->slots[slot].state == -1)
            continue;
        RFile* file = RFileSub(engine, slot);
        ResultCode r = file ? RFileDel(file) : RC_FAIL;
        if (rc == RC_OK)
            rc = r;
    }
    if (LHTableNumItems(table) > 0 && rc == RC_OK)
        rc = RC_FAIL;
    ResultCode freed = LHTableDel(table);
    engine->openFiles = nullptr;
    return rc != RC_OK ? rc : freed;
}

// ---- Template table ------------------------------------------------------------------------

extern "C" HTable* ETemplateTableNew(Engine* engine)
{
    if (!engine)
        return nullptr;
    engine->templates = HTableNew(8);
    return engine->templates;
}

extern "C" int32_t ETemplateTableAdd(Engine* engine, RFile* file)
{
    if (!engine || !engine->templates || !file)
        return SLOT_BAD_TABLE;
    return HTableAdd(engine->templates, file);
}

extern "C" RFile* ETemplateTableTake(Engine* engine, int32_t slot)
{
    if (!engine || !engine->templates || !HTableItemGet(engine->templates, slot))
        return nullptr;
    return static_cast<RFile*>(HTableSub(engine->templates, slot));
}

extern "C" ResultCode ETemplateTableDel(Engine* engine)
{
    if (!engine || !engine->templates)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    for (int32_t slot = 0; slot < engine->templates->slotCount; ++slot)
        if (RFile* file = ETemplateTableTake(engine, slot))
            rc = Last(rc, RFileDel(file));
    rc = Last(rc, HTableDel(engine->templates));
    engine->templates = nullptr;
    return rc;
}
