// Calls into scene editing that the tests of more than one area redirect. Each has its one
// redirect in editseams.cpp, which hands the call to the hook the running test installed,
// or to the engine's own function when there is none. A test clears its hooks when it ends.
#pragma once
#include <functional>
#include "kvengine_private.h"

struct EditSeams {
    std::function<ResultCode(EViewRef*)> selListClear;
    std::function<ResultCode(RPartInst*, RPartInst*, RPartInst*, RFile*)> selListAdd;
    std::function<EdSelListEntry*(RPartInst*)> selListItem;
    std::function<LList*()> selListGet;
    // The drag list the transforms walk (redirected in dispatch_test.cpp).
    std::function<LList*()> dragListGet;
    // A call through one of the event dispatch's redirects while no dispatch test runs, by
    // name: true answers *result in place of the engine's own function.
    std::function<bool(const char* name, ResultCode* result)> passing;
    // Redirected by the undo and dispatch tests, which pass other tests' calls on to these.
    std::function<ResultCode(EditModeFlags*)> modeGet;
    std::function<ResultCode(EditModeFlags, int32_t, EViewRef*)> modeChange;
    std::function<ResultCode(RFile*, RPartInst*, RPartInst*, int32_t)> instRenderRemove;
    std::function<ResultCode(RPartInst*, RFile*, RPartInst*, void*, uint32_t, int32_t)> instPropsApply;
    std::function<RScene*(RScene*, int32_t, int32_t, RCam*, EPickResult*)> pickAtPoint;
};

extern EditSeams gEditSeams;
