/* What the engine's own sources and tests share beyond what kvengine.dll exports. */
#ifndef KVENGINE_PRIVATE_H
#define KVENGINE_PRIVATE_H

#include "kvengine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Property record layouts -------------------------------------------------------------
   The layout of every record type, field by field, in the engine's data. A field kind of 0
   or more is a nested record type, a negative one a BuiltinPrimitive. A field's position in
   its type's list is its index in initialiser paths. */
typedef struct EPropField {
    int32_t kind;
    int32_t offset;
} EPropField;

typedef struct EPropType {
    int32_t           size;
    int32_t           count;
    const EPropField* fields;
} EPropType;

extern const EPropType EPropLayout[EPROPTYPE_COUNT];

/* ---- Scene editing services that the undo replay calls --------------------------------- */
ResultCode EdSelListClear(EViewRef* ref);
ResultCode EdSelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file);
ResultCode EdSelListRemove(RPartInst* inst);
ResultCode EdInstRenderRemove(RFile* file, RPartInst* parent, RPartInst* inst, int32_t flag);
ResultCode EdInstRenderRestore(RFile* file, RPartInst* scene, RPartInst* inst);
ResultCode EdInstPropsApply(RPartInst* inst, RFile* file, RPartInst* scene, void* record,
                            uint32_t fieldMask, int32_t rebuild);
ResultCode EdModeChange(EditModeFlags flag, int32_t on, EViewRef* ref);

#ifdef __cplusplus
}
#endif

#endif
