// The runtime's objects as the engine walks them: every definition and instance starts with
// the same header (code, subtype, summary, contents, owning file, state).
#include <stddef.h>
#include "kvengine_private.h"

namespace {

// Laid over any object whose code HasHead accepts, to reach its fields without knowing its type.
// The order and sizes of the members must stay those of the runtime's structures.
struct DeclHead {
    DeclTypeCode code;
    int32_t subtype;
    void* summary;
    LHTable* contents;
    RFile* file;
    RPartState state;
};

// Compares the two fields that are read through DeclHead; a runtime header that moves either one
// stops the build.
template <typename T> constexpr bool SameHead()
{
    return offsetof(T, contents) == offsetof(DeclHead, contents) && offsetof(T, state) == offsetof(DeclHead, state);
}
static_assert(SameHead<RNodeDef>() && SameHead<RNodeInst>() && SameHead<REventDef>() && SameHead<REventInst>() &&
              SameHead<RPartDef>() && SameHead<RPartInst>());

// Reads only the code, which must be the object's first member. Null is treated as code 0.
bool HasHead(const void* obj)
{
    switch (obj ? *static_cast<const DeclTypeCode*>(obj) : 0) {
    case DECL_NODE_DEF:
    case DECL_NODE_INST:
    case DECL_EVENT_DEF:
    case DECL_EVENT_INST:
    case DECL_ACTION_DEF:
    case DECL_ACTION_INST:
    case DECL_PART_DEF:
    case DECL_PART_INST:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" DeclTypeCode EDeclCode(const void* obj)
{
    return obj ? *static_cast<const DeclTypeCode*>(obj) : 0;
}

extern "C" LHTable* EDeclContents(void* obj)
{
    return HasHead(obj) ? static_cast<DeclHead*>(obj)->contents : nullptr;
}

// -1 stands for null or for something without the common header.
extern "C" RPartState EDeclState(const void* obj)
{
    return HasHead(obj) ? static_cast<const DeclHead*>(obj)->state : -1;
}

extern "C" int32_t EDeclIsObject(const void* obj)
{
    return HasHead(obj);
}

extern "C" int32_t EDeclIsInstance(const void* obj)
{
    // Needs the code alone, so no header check comes first.
    DeclTypeCode c = EDeclCode(obj);
    return c == DECL_NODE_INST || c == DECL_EVENT_INST || c == DECL_ACTION_INST || c == DECL_PART_INST;
}
