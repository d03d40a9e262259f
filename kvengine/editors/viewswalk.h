// The editors' walk over every open view: all slots of the engine's view map, in order.
#pragma once
#include "kvengine_private.h"

// Hands each view-map entry, resolved, to visit (EViewRef&, EViewMap*); a failed resolve or
// visit ends the walk with its code. 1 without the engine's view map.
template <typename Visit>
ResultCode EdViewsWalk(Visit visit)
{
    Engine* engine = EngineGet();
    if (!engine || !engine->viewMap)
        return RC_FAIL;
    for (int32_t v = 0; v < engine->viewMap->slotCount; ++v) {
        EViewMap* entry = ESViewMapPtr(engine, v);
        if (!entry)
            continue;
        EViewRef ref{};
        ResultCode rc = EViewMapResolve(entry, &ref);
        if (rc == RC_OK)
            rc = visit(ref, entry);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}
