// Until the engine finds the sample parts itself, the tests stand in for that call
// (views_standin.wrap) with the "Cube1" of the sample-parts library among the open files; and
// they see which cameras are drawn.
#include <string.h>
#include "kvengine_private.h"
#include "views_standin.h"

std::vector<RCam*> gCamerasRendered;

namespace {

RClump* PartClumpNamed(RFile* file, LHTable* table, const char* name, int depth)
{
    for (int32_t s = LHTableHead(table); depth < 4 && s >= 0; s = LHTableItemNext(table, s)) {
        RPartInst* p = EPartInstAt(table, s);
        if (!p || !EInstIsLive(p))
            continue;
        if (p->kind == PART_3D) {
            UStr shown = ESummaryNameGet(file, p);
            const RPart3dRender* r = static_cast<const RPart3dRender*>(p->render);
            if (shown && strcmp(shown + 1, name) == 0 && r && r->clump)
                return r->clump;
        }
        if (RClump* c = PartClumpNamed(file, p->contents, name, depth + 1))
            return c;
    }
    return nullptr;
}

} // namespace

extern "C" ResultCode __real_ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc);
extern "C" ResultCode __wrap_ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc)
{
    gCamerasRendered.push_back(camera);
    return __real_ECameraRender(camera, scene, window, dc);
}

extern "C" RClump* __wrap_ESamplePartClumpGet(const SummaryID* file, UStr name)
{
    static const SummaryID kSampleParts = {{0, 0x02B7B734, 0}};
    Engine* engine = EngineGet();
    if (!engine || !name)
        return nullptr;
    int32_t slot = EFileFind(engine->openFiles, nullptr, nullptr, nullptr, file ? file : &kSampleParts);
    RFile* f = slot >= 0 ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, slot)) : nullptr;
    return f ? PartClumpNamed(f, f->decls, name + 1, 0) : nullptr;
}
