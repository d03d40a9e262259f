/*
 * Lets a running test stand in for four selection list functions. The linker's --wrap option sends
 * calls to each name to its __wrap_ function here. That function passes the arguments to the hook
 * in gEditSeams if one is set, and otherwise to the engine's function under its __real_ name.
 */
#include "editseams.h"
#include "core/scenebuild.h"

// Starts with its hooks empty, so calls reach the engine until a test installs one.
EditSeams gEditSeams;

extern "C" ResultCode __real_EdSelListClear(EViewRef* ref);
extern "C" ResultCode __wrap_EdSelListClear(EViewRef* ref)
{
    return gEditSeams.selListClear ? gEditSeams.selListClear(ref) : __real_EdSelListClear(ref);
}

extern "C" ResultCode __real_EdSelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file);
extern "C" ResultCode __wrap_EdSelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file)
{
    return gEditSeams.selListAdd ? gEditSeams.selListAdd(inst, scene, view, file)
                                 : __real_EdSelListAdd(inst, scene, view, file);
}

extern "C" EdSelListEntry* __real_EdSelListItem(RPartInst* inst);
extern "C" EdSelListEntry* __wrap_EdSelListItem(RPartInst* inst)
{
    return gEditSeams.selListItem ? gEditSeams.selListItem(inst) : __real_EdSelListItem(inst);
}

extern "C" LList* __real_EdSelListGet(void);
extern "C" LList* __wrap_EdSelListGet(void)
{
    return gEditSeams.selListGet ? gEditSeams.selListGet() : __real_EdSelListGet();
}
