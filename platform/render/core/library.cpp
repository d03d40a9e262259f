// Opening and closing the library, device information and the registry of live objects.
#include <cstring>
#include <map>
#include <unordered_set>
#include "rcore.h"
#include "workers.h"

namespace {

// Option pairs an open may pass at the most.
constexpr int32_t kMaxOptions = 256;

// Set by a successful open and cleared by RenderClose; object creation and device queries check it
// first.
bool gOpen = false;
std::map<int32_t, int32_t> gOptions;
// One set of addresses per kind, indexed directly by RKind, so a kind must stay below RK_COUNT.
std::unordered_set<const void*> gLive[RK_COUNT];

// Frees every object still alive, cameras first so the adapter releases its DCs.
void FreeEverything()
{
    // Cameras are walked through a copy, so the loop stays valid even if freeing one erases it
    // from the live set.
    std::vector<const void*> cams(gLive[RK_CAM].begin(), gLive[RK_CAM].end());
    for (const void* p : cams)
        rcCameraFree(const_cast<RCam*>(static_cast<const RCam*>(p)));
    for (const void* p : gLive[RK_SCENE])
        delete static_cast<const RScene*>(p);
    for (const void* p : gLive[RK_CLUMP])
        delete static_cast<const RClump*>(p);   // polygons live inside their clumps
    // Plain delete is deliberate: rcLightFree would erase from the very set this loop is
    // iterating. The sets are emptied together at the end.
    for (const void* p : gLive[RK_LIGHT])
        delete static_cast<const RLight*>(p);
    for (const void* p : gLive[RK_MAT])
        delete static_cast<const RMat*>(p);
    for (const void* p : gLive[RK_TEX])
        delete static_cast<const RTex*>(p);
    for (const void* p : gLive[RK_RAS])
        delete static_cast<const RRas*>(p);
    for (const void* p : gLive[RK_MTX])
        delete static_cast<const RMtx*>(p);
    for (auto& set : gLive)
        set.clear();
}

}  // namespace

bool rcIsOpen()
{
    return gOpen;
}

bool rcLive(RKind kind, const void* p)
{
    // Looks up the address only and does not dereference p, so null or an already freed pointer
    // simply yields false.
    return gLive[kind].count(p) != 0;
}

void rcRegister(RKind kind, void* p)
{
    gLive[kind].insert(p);
}

void rcUnregister(RKind kind, const void* p)
{
    gLive[kind].erase(p);
}

int32_t rcLiveObjectCount()
{
    size_t n = 0;
    for (const auto& set : gLive)
        n += set.size();
    return (int32_t)n;
}

extern "C" int32_t RenderLiveObjectCount(void)
{
    return rcLiveObjectCount();
}

int32_t rcOpenOption(int32_t key, int32_t fallback)
{
    auto it = gOptions.find(key);
    return it == gOptions.end() ? fallback : it->second;
}

extern "C" int32_t RenderOpenWithOptions(const char* device, int32_t reserved, int32_t nPairs,
                                         const int32_t* pairs)
{
    (void)reserved;
    if (!device || std::strcmp(device, "MSWindows") != 0)
        return 0;
    if (nPairs < 0 || nPairs > kMaxOptions || (nPairs > 0 && !pairs))
        return 0;
    try {
        std::map<int32_t, int32_t> options;
        // pairs holds key, value, key, value, so it needs 2 * nPairs entries. A repeated key keeps
        // its last value: {5, 1, 5, 2} with nPairs 2 stores 5 -> 2.
        for (int32_t i = 0; i < nPairs; ++i)
            options[pairs[2 * i]] = pairs[2 * i + 1];
        // The map is built aside and swapped in whole, so running out of memory part way leaves
        // the earlier options and open state untouched. Opening again while open replaces the
        // options but keeps live objects.
        gOptions.swap(options);
    } catch (...) {
        return 0;
    }
    gOpen = true;
    return 1;
}

extern "C" int32_t RenderOpen(const char* device, int32_t reserved)
{
    return RenderOpenWithOptions(device, reserved, 0, nullptr);
}

extern "C" int32_t RenderClose(void)
{
    FreeEverything();
    rcWorkersStop();
    gOptions.clear();
    gOpen = false;
    return 1;
}

extern "C" int32_t RenderDeviceInfoGet(int32_t code, void* buf, int32_t size)
{
    if (!gOpen || !buf)
        return 0;
    int32_t value;
    switch (code) {
    case RDEVINFO_DIB_OUTPUT:
    case RDEVINFO_SURFACE:
    case RDEVINFO_PALETTE_COUNT:   // true colour: no palette
        value = 0;
        break;
    case RDEVINFO_DC_CAPTURE:
        // The query code doubles as the option key, so the answer is whatever the open call paired
        // with it, or 0.
        value = rcOpenOption(RDEVINFO_DC_CAPTURE, 0);
        break;
    case RDEVINFO_PALETTE:         // no entries to give
        // Succeeds without writing to buf; even a size of 0 is accepted, only a negative one
        // fails.
        return size >= 0 ? 1 : 0;
    default:
        return 0;
    }
    if (size < (int32_t)sizeof(value))
        return 0;
    // Copied bytewise because the caller's buffer need not be aligned for an int32_t.
    std::memcpy(buf, &value, sizeof(value));
    return 1;
}
