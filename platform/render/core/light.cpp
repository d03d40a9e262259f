// Lights: directional, point and spot, with colour, cone and state.
#include <new>
#include "rcore.h"

namespace {

RLight* LightOk(RLight* l)
{
    return rcOk(l) ? l : nullptr;
}

}  // namespace

// Does not detach the light from its scene; callers must do that first, as RenderLightDestroy
// does, or the scene is left holding a dangling pointer.
void rcLightFree(RLight* l)
{
    rcUnregister(RK_LIGHT, l);
    delete l;
}

extern "C" RLight* RenderLightCreate(int32_t kind, const RVec* v, float brightness)
{
    // The range test relies on the light kinds being numbered consecutively from
    // RLIGHT_DIRECTIONAL to RLIGHT_SPOT.
    if (!rcIsOpen() || !v || kind < RLIGHT_DIRECTIONAL || kind > RLIGHT_SPOT)
        return nullptr;
    RLight* l = new (std::nothrow) RLight;
    if (!l)
        return nullptr;
    l->kind = kind;
    // v means a direction for a directional light and a position for the other kinds; a spot
    // therefore starts with the default direction until RenderLightDirectionSet is called.
    if (kind == RLIGHT_DIRECTIONAL) {
        V3 d = v3(*v);
        if (normalize(d))   // a zero direction keeps the default, straight down
            l->dir = d;
    } else {
        l->pos = v3(*v);
    }
    l->color[0] = l->color[1] = l->color[2] = brightness;
    return rcAdopt(l);
}

extern "C" int32_t RenderLightDestroy(RLight* light)
{
    if (!LightOk(light))
        return 0;
    if (light->scene)
        rcSceneDetachLight(light);
    rcLightFree(light);
    return 1;
}

extern "C" RLight* RenderLightDuplicate(RLight* light)
{
    if (!LightOk(light) || !rcIsOpen())
        return nullptr;
    RLight* l = new (std::nothrow) RLight(*light);
    if (!l)
        return nullptr;
    // The copy constructor also copied the scene pointer, but the duplicate was not added to that
    // scene. Left set, destroying the duplicate would try to detach it from there.
    l->scene = nullptr;
    return rcAdopt(l);
}

extern "C" RLight* RenderLightRemove(RLight* light, void* unused)
{
    (void)unused;
    if (!LightOk(light))
        return nullptr;
    // A light in no scene is still returned as a success, and it stays alive and registered either
    // way.
    if (light->scene)
        rcSceneDetachLight(light);
    return light;
}

extern "C" RLight* RenderLightPositionSet(RLight* light, const RVec* pos)
{
    if (!LightOk(light) || !pos)
        return nullptr;
    light->pos = v3(*pos);
    return light;
}

extern "C" RLight* RenderLightDirectionSet(RLight* light, const RVec* dir)
{
    if (!LightOk(light) || !dir)
        return nullptr;
    V3 d = v3(*dir);
    // Unlike creation, a zero direction is reported as a failure here, and the light keeps the
    // direction it had.
    if (!normalize(d))
        return nullptr;
    light->dir = d;
    return light;
}

extern "C" RLight* RenderLightDirectionGet(RLight* light, RVec* out)
{
    if (!LightOk(light) || !out)
        return nullptr;
    *out = rvec(light->dir);
    return light;
}

extern "C" RLight* RenderLightConeAngleSet(RLight* light, float degrees)
{
    // Only NaN differs from itself. It would fail both comparisons of the clamp below and be
    // stored as is, whereas 200 becomes 179 and -5 becomes 0.01.
    if (!LightOk(light) || degrees != degrees)
        return nullptr;
    // The cone stays a real cone: (0, 179] degrees.
    light->cone = degrees > 179.0f ? 179.0f : (degrees < 0.01f ? 0.01f : degrees);
    return light;
}

extern "C" RLight* RenderLightColorSet(RLight* light, float r, float g, float b)
{
    if (!LightOk(light))
        return nullptr;
    // Components are stored unclamped, replacing the equal grey level that creation derived from
    // brightness.
    light->color[0] = r;
    light->color[1] = g;
    light->color[2] = b;
    return light;
}

extern "C" RLight* RenderLightStateSet(RLight* light, int32_t state)
{
    if (!LightOk(light) || (state != RLIGHT_ON && state != RLIGHT_OFF))
        return nullptr;
    light->state = state;
    return light;
}

extern "C" int32_t RenderLightKindGet(RLight* light)
{
    return LightOk(light) ? light->kind : 0;
}

extern "C" RLight* RenderLightTransform(RLight* light, const RMtx* m, int32_t mode)
{
    (void)mode;   // a light has no matrix of its own to combine with: every mode moves it
    if (!LightOk(light) || !rcOk(m))
        return nullptr;
    light->pos = rcPoint(*m, light->pos);
    // The direction goes through rcVector rather than rcPoint, then is normalised again because a
    // scaling matrix changes its length. If it collapses to zero, the old direction stays, though
    // the position has already moved and the call still succeeds.
    V3 d = rcVector(*m, light->dir);
    if (normalize(d))
        light->dir = d;
    return light;
}
