// Scenes: root clumps and lights in add order. A scene owns what is in it when destroyed.
#include <algorithm>
#include <new>
#include "rcore.h"

namespace {

// Drops the first match and closes the gap, so the others keep their add order. A pointer that
// isn't in the list changes nothing.
template <class T> void Erase(std::vector<T*>& v, T* p)
{
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end())
        v.erase(it);
}

}  // namespace

// Needs c->scene to be set, as it is followed unchecked. The clump itself stays alive, belonging
// to no scene.
void rcSceneDetachClump(RClump* c)
{
    Erase(c->scene->roots, c);
    c->scene = nullptr;
}

void rcSceneDetachLight(RLight* l)
{
    Erase(l->scene->lights, l);
    l->scene = nullptr;
}

extern "C" RScene* RenderSceneCreate(void)
{
    if (!rcIsOpen())
        return nullptr;
    RScene* s = new (std::nothrow) RScene;
    return s ? rcAdopt(s) : nullptr;
}

extern "C" int32_t RenderSceneDestroy(RScene* scene)
{
    if (!rcOk(scene))
        return 0;
    // rcClumpFree leaves the roots list alone. Detaching here would erase from the vector while
    // this loop walks it.
    for (RClump* c : scene->roots)
        rcClumpFree(c);
    for (RLight* l : scene->lights)
        rcLightFree(l);
    rcUnregister(RK_SCENE, scene);
    delete scene;
    return 1;
}

extern "C" RScene* RenderSceneClumpAdd(RScene* scene, RClump* root)
{
    // A clump with a parent is refused: the walk over a scene reaches it through its root, so
    // listing it too would visit it twice.
    if (!rcOk(scene) || !rcOk(root) || root->parent)
        return nullptr;
    if (root->scene == scene)
        return scene;
    // Room is made before the old scene is touched: with 3 roots this reserves 4, so the push_back
    // below cannot throw and a failure leaves the clump where it was.
    try {
        scene->roots.reserve(scene->roots.size() + 1);
    } catch (...) {
        return nullptr;
    }
    if (root->scene)
        rcSceneDetachClump(root);
    scene->roots.push_back(root);
    root->scene = scene;
    return scene;
}

extern "C" RScene* RenderSceneLightAdd(RScene* scene, RLight* light)
{
    if (!rcOk(scene) || !rcOk(light))
        return nullptr;
    if (light->scene == scene)
        return scene;
    // As for clumps, running out of memory must leave the light in its old scene.
    try {
        scene->lights.reserve(scene->lights.size() + 1);
    } catch (...) {
        return nullptr;
    }
    if (light->scene)
        rcSceneDetachLight(light);
    scene->lights.push_back(light);
    light->scene = scene;
    return scene;
}

extern "C" RScene* RenderSceneDraw(RScene* scene)
{
    RCam* cam = rcBegunCamera();
    if (!rcOk(scene) || !cam)
        return nullptr;
    try {
        rcSceneDrawInto(scene, cam);
    } catch (...) {
        return nullptr;
    }
    return scene;
}

// Members are listed before the walk, so a callback may remove or destroy them.
extern "C" RScene* RenderSceneForAllClumps(RScene* scene, RClumpCB cb, void* arg)
{
    if (!rcOk(scene) || !cb)
        return nullptr;
    std::vector<RClump*> all;
    try {
        all = scene->roots;
    } catch (...) {
        return nullptr;
    }
    // Only roots are visited. rcOk skips those an earlier callback destroyed, while one merely
    // detached is still passed on. A callback returning 0 ends the walk with a null result.
    for (RClump* c : all)
        if (rcOk(c) && !cb(c, arg))
            return nullptr;
    return scene;
}

extern "C" RScene* RenderSceneForAllLights(RScene* scene, RLightCB cb, void* arg)
{
    if (!rcOk(scene) || !cb)
        return nullptr;
    std::vector<RLight*> all;
    try {
        all = scene->lights;
    } catch (...) {
        return nullptr;
    }
    for (RLight* l : all)
        if (rcOk(l) && !cb(l, arg))
            return nullptr;
    return scene;
}

extern "C" int32_t RenderSceneRootClumpCount(RScene* scene)
{
    // An empty scene gives 0, so -1 marks an invalid handle.
    return rcOk(scene) ? (int32_t)scene->roots.size() : -1;
}
