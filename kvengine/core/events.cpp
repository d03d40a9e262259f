// The shell's menu, mouse and key events reach the engine here. The entry points only check
// that the engine runs; every dispatcher then starts by resolving the event's view afresh.
#include "kvengine_private.h"

extern "C" ResultCode EDispatchBegin(Engine* engine, const ESEvent* event, EViewRef* ref)
{
    if (!engine || !event || !ref)
        return RC_FAIL;
    if (event->view == -1)
        return RC_FAIL;
    const EViewMap* entry = ESViewMapPtr(engine, event->view);
    if (!entry)
        return RC_FAIL;
    *ref = EViewRef{};
    return EViewMapResolve(entry, ref);
}

extern "C" ResultCode ESMenuInit(ESEvent* event)
{
    Engine* engine = EngineGet();
    return engine ? EMenuStateSet(engine, event) : RC_FAIL;
}

extern "C" ResultCode ESMenuSelect(ESEvent* event)
{
    Engine* engine = EngineGet();
    return engine ? EMenuCommand(engine, event) : RC_FAIL;
}

extern "C" ResultCode ESMouse(ESEvent* event, ESPickInfo* pick)
{
    Engine* engine = EngineGet();
    return engine ? EMouseDispatch(engine, event, pick) : RC_FAIL;
}

extern "C" ResultCode ESKey(ESEvent* event)
{
    Engine* engine = EngineGet();
    return engine ? EKeyDispatch(engine, event) : RC_FAIL;
}
