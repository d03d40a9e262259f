// Records the renderer calls listed in render.wrap and passes each on to the renderer.
#include "render_calls.h"

namespace {

// Null while no RenderCalls object lives. The wrappers are free functions with no object to ask,
// so they reach the record through this pointer.
std::vector<RenderCall>* gCalls = nullptr;

void Note(const char* name, const void* object, std::vector<float> values)
{
    // Without a recorder the note is dropped, but the wrapper still goes on to the renderer, so
    // code outside a recording behaves as usual.
    if (gCalls)
        gCalls->push_back({name, object, std::move(values)});
}

} // namespace

RenderCalls::RenderCalls()
{
    // Only one recorder may live at a time: a second would take over the shared pointer, and the
    // first destructor to run would end recording for both.
    gCalls = new std::vector<RenderCall>();
}

RenderCalls::~RenderCalls()
{
    delete gCalls;
    // Back to null, so that renderer calls made after the recorder has gone are not written to
    // freed memory.
    gCalls = nullptr;
}

// Returns copies in the order of the calls. A null object matches any, so it also finds global
// settings, which are noted without one.
std::vector<RenderCall> RenderCalls::Of(const std::string& name, const void* object) const
{
    std::vector<RenderCall> found;
    for (const RenderCall& c : *gCalls)
        if (c.name == name && (!object || c.object == object))
            found.push_back(c);
    return found;
}

std::vector<float> RenderCalls::Last(const std::string& name, const void* object) const
{
    std::vector<RenderCall> found = Of(name, object);
    // An empty result has two meanings: no such call was made, or the last one was noted without
    // values, as with a null up vector.
    return found.empty() ? std::vector<float>() : found.back().values;
}

void RenderCalls::Clear()
{
    gCalls->clear();
}

// A wrap per recorded call: note it, then call the renderer.
#define WRAP_MAT3(name)                                                              \
    extern "C" RMat* __real_##name(RMat*, float, float, float);                      \
    extern "C" RMat* __wrap_##name(RMat* m, float a, float b, float c)               \
    {                                                                                \
        Note(#name, m, {a, b, c});                                                   \
        return __real_##name(m, a, b, c);                                            \
    }
// The integer is stored as a float, which is exact up to 16777216 in magnitude. The renderer
// itself receives the unconverted value.
#define WRAP_MAT1(name)                                                              \
    extern "C" RMat* __real_##name(RMat*, int32_t);                                  \
    extern "C" RMat* __wrap_##name(RMat* m, int32_t v)                               \
    {                                                                                \
        Note(#name, m, {static_cast<float>(v)});                                     \
        return __real_##name(m, v);                                                  \
    }
#define WRAP_GLOBAL(name)                                                            \
    extern "C" int32_t __real_##name(int32_t);                                       \
    extern "C" int32_t __wrap_##name(int32_t v)                                      \
    {                                                                                \
        Note(#name, nullptr, {static_cast<float>(v)});                               \
        return __real_##name(v);                                                     \
    }

// The linker's wrap option sends calls of a name to __wrap_ and resolves __real_ to the renderer's
// own function. A wrapper whose name is not in render.wrap is never reached, and a listed name
// without a wrapper does not link.
WRAP_MAT3(RenderMaterialAmbientColorSet)
WRAP_MAT3(RenderMaterialColorSet)
WRAP_MAT1(RenderMaterialFlagsSet)
WRAP_MAT1(RenderMaterialFlagsAdd)
WRAP_MAT1(RenderMaterialGeometrySet)
WRAP_MAT1(RenderMaterialShadingSet)
WRAP_MAT1(RenderMaterialTextureModeAdd)
WRAP_GLOBAL(RenderTextureGlobalModeSet)
WRAP_GLOBAL(RenderTextureGlobalOptionSet)

extern "C" RLight* __real_RenderLightColorSet(RLight*, float, float, float);
extern "C" RLight* __wrap_RenderLightColorSet(RLight* l, float r, float g, float b)
{
    // Noted before the renderer runs, so the call is on record whatever the renderer returns.
    Note("RenderLightColorSet", l, {r, g, b});
    return __real_RenderLightColorSet(l, r, g, b);
}

extern "C" RLight* __real_RenderLightConeAngleSet(RLight*, float);
extern "C" RLight* __wrap_RenderLightConeAngleSet(RLight* l, float degrees)
{
    Note("RenderLightConeAngleSet", l, {degrees});
    return __real_RenderLightConeAngleSet(l, degrees);
}

extern "C" RCam* __real_RenderCameraUpSet(RCam*, const RVec*);
extern "C" RCam* __wrap_RenderCameraUpSet(RCam* cam, const RVec* up)
{
    // A null vector is recorded as a call without values instead of being read, and it is passed
    // on as it came.
    Note("RenderCameraUpSet", cam, up ? std::vector<float>{up->x, up->y, up->z} : std::vector<float>());
    return __real_RenderCameraUpSet(cam, up);
}

extern "C" RCam* __real_RenderCameraBackdropOffsetSet(RCam*, int32_t, int32_t);
extern "C" RCam* __wrap_RenderCameraBackdropOffsetSet(RCam* cam, int32_t x, int32_t y)
{
    // The casts are needed because a braced list does not allow an int variable to narrow to
    // float.
    Note("RenderCameraBackdropOffsetSet", cam, {static_cast<float>(x), static_cast<float>(y)});
    return __real_RenderCameraBackdropOffsetSet(cam, x, y);
}

extern "C" RCam* __real_RenderCameraBackdropViewportSet(RCam*, int32_t, int32_t, int32_t, int32_t);
extern "C" RCam* __wrap_RenderCameraBackdropViewportSet(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Note("RenderCameraBackdropViewportSet", cam,
         {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)});
    return __real_RenderCameraBackdropViewportSet(cam, x, y, w, h);
}
