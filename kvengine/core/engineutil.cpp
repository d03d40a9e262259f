// Small helpers shared by the engine's source files.
#include "kvengine_private.h"

// Converts floats with clamping, finds part instances in a slot table, and reads desktop device
// capabilities.
extern "C" int32_t EFloatTruncate(float v)
{
    // Only NaN differs from itself.
    if (!(v == v))
        return 0;
    // INT32_MAX has no exact float; 2147483648 would already overflow the cast.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

extern "C" RPartInst* EPartInstAt(LHTable* table, int32_t slot)
{
    void* data = LHTableItemGet(table, slot);
    // Items must begin with their type code.
    return data && *static_cast<DeclTypeCode*>(data) == DECL_PART_INST ? static_cast<RPartInst*>(data) : nullptr;
}

extern "C" int32_t EDesktopCapsGet(int32_t index)
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    // ESInitialize then sees depth 0 and opens without capture options.
    if (!dc)
        return 0;
    int32_t value = GetDeviceCaps(dc, index);
    ReleaseDC(desktop, dc);
    return value;
}
