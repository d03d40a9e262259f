// Times the feedback of a drag: one selected part of a generated project dragged over the floor
// of its perspective view, each update one drag-move event through ESMouse and the repaint of
// the whole view that its WM_PAINT does with ESViewRender. Under Smart Alignment (a pick per
// move) and under Align to Grid; per mode the median of the runs:
//   drag <mode> <moves> <updates per second>
// and last "drag updates per second: N" with N the slower mode.
//   dragbench PROJECT PROGRAMFOLDER [--moves N] [--runs N]
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "anyfile.h"
#include "kvengine_private.h"

namespace {

enum : int32_t { DRAG_BEGIN = 256, DRAG_MOVE = 512, DRAG_CANCEL = 1024 };

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

UStr Text(const char* text)
{
    return UStrBuildCpy(nullptr, '1', text);
}

struct Target {
    int32_t view = -1;
    HWND window = nullptr;
    HWND viewport = nullptr;
    EViewRef ref{};
    RCam* camera = nullptr;
    RPartInst* part = nullptr;   // the dragged part: the scene's first one of its kind "Bead"
};

bool FirstView(Target* t)
{
    Engine* engine = EngineGet();
    for (int32_t i = 0; engine && i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        if (!entry || !entry->window || EViewMapResolve(entry, &t->ref) != RC_OK)
            continue;
        t->view = i;
        t->window = entry->window;
        t->viewport = entry->viewport;
        t->camera = EViewCamera(&t->ref);
        return t->camera != nullptr;
    }
    return false;
}

// The scene's 3D parts in slot order: the floor, then the beads.
RPartInst* PartAt(RPartInst* scene, int n)
{
    LHTable* table = scene->contents;
    for (int32_t s = LHTableHead(table); s >= 0; s = LHTableItemNext(table, s))
        if (RPartInst* p = EPartInstAt(table, s); p && p->kind == PART_3D && n-- == 0)
            return p;
    return nullptr;
}

// Where a world point shows in the viewport.
POINT PixelOf(RCam* camera, const RVec& p)
{
    RVec at{}, up{}, right{}, eye{};
    RenderCameraAtGet(camera, &at);
    RenderCameraUpGet(camera, &up);
    RenderCameraRightGet(camera, &right);
    RenderCameraPositionGet(camera, &eye);
    float ww = 0, wh = 0;
    int32_t vx, vy, w, h;
    RenderCameraViewWindowGet(camera, &ww, &wh);
    RenderCameraViewportGet(camera, &vx, &vy, &w, &h);
    const RVec d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    const float z = d.x * at.x + d.y * at.y + d.z * at.z;
    const float u = (d.x * right.x + d.y * right.y + d.z * right.z) / z;
    const float v = (d.x * up.x + d.y * up.y + d.z * up.z) / z;
    return {lroundf((u + ww) * w / (2 * ww)), lroundf((h - 1) - (v + wh) * h / (2 * wh))};
}

ESEvent Event(const Target& t, int32_t action, int32_t x, int32_t y)
{
    ESEvent e{};
    e.view = t.view;
    e.x = x;
    e.y = y;
    e.action = action;
    e.detail = 1;
    e.flags = 1;
    return e;
}

// Updates per second of one run: a press on the part, then moves along a loop over the floor,
// each repainted; the drag is cancelled at the end, which leaves the project as it was.
double Run(const Target& t, int moves, bool* failed)
{
    RVec centre{};
    RenderClumpPositionGet(static_cast<RPart3dRender*>(t.part->render)->clump, &centre);
    const POINT grab = PixelOf(t.camera, centre);
    ESEvent press = Event(t, DRAG_BEGIN, grab.x, grab.y);
    ESPickInfo pick{};
    if (ESPickScene(&press, &pick) != RC_OK || pick.object != t.part || ESMouse(&press, &pick) != RC_OK) {
        *failed = true;
        return 0.0;
    }
    const double start = Seconds();
    for (int i = 0; i < moves; ++i) {
        const double a = 6.2831853 * i / 120.0;
        ESEvent move = Event(t, DRAG_MOVE, grab.x + static_cast<int32_t>(lround(120.0 * sin(a))),
                             grab.y + static_cast<int32_t>(lround(40.0 * (1.0 - cos(a)))));
        if (ESMouse(&move, &pick) != RC_OK)
            *failed = true;
        InvalidateRect(t.viewport, nullptr, FALSE);
        UpdateWindow(t.viewport);
    }
    GdiFlush();
    const double rate = moves / (Seconds() - start);
    ESEvent cancel = Event(t, DRAG_CANCEL, grab.x, grab.y);
    ESMouse(&cancel, &pick);
    return rate;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: dragbench PROJECT PROGRAMFOLDER [--moves N] [--runs N]\n");
        return 2;
    }
    int moves = 600, runs = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--moves") == 0)
            moves = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
    }
    UStr folder = Text(argv[2]);
    if (!folder || FilePathSystemSet(folder) != 0 || ESInitialize(nullptr) != RC_OK) {
        fprintf(stderr, "dragbench: the engine did not start\n");
        return 2;
    }
    UStrDel(folder);
    UStr project = Text(argv[1]);
    ResultCode rc = ESFileOpen(project);
    UStrDel(project);
    Target t;
    if (rc != RC_OK || !FirstView(&t) || !(t.part = PartAt(t.ref.scene, 1))) {
        fprintf(stderr, "dragbench: %s did not open with a view and parts (%d)\n", argv[1], rc);
        ESTerminate();
        return 2;
    }
    ShowWindow(t.window, SW_SHOWNA);
    UpdateWindow(t.window);
    EdCurrentViewSet(t.view);
    EdSelListAdd(t.part, t.ref.scene, t.ref.view, t.ref.file);
    ERwInfo info{};
    RwInfoGet(t.view, &info);
    fprintf(stdout, "# %u triangles, one selected part\n", info.polygons);

    const struct {
        const char* name;
        EditModeFlags mode;
    } modes[] = {{"smart-alignment", EDITMODE_SMART_ALIGN}, {"align-to-grid", EDITMODE_ALIGN_GRID}};
    double slowest = 0.0;
    for (const auto& m : modes) {
        ESModeSet(m.mode, 1, t.view);
        bool failed = false;
        Run(t, 20, &failed);
        std::vector<double> rates;
        for (int r = 0; r < runs; ++r)
            rates.push_back(Run(t, moves, &failed));
        if (failed) {
            fprintf(stderr, "dragbench: the drag under %s failed\n", m.name);
            ESTerminate();
            return 2;
        }
        const double rate = Median(rates);
        fprintf(stdout, "drag %s %d %.1f\n", m.name, moves, rate);
        fflush(stdout);
        slowest = slowest == 0.0 ? rate : std::min(slowest, rate);
    }
    fprintf(stdout, "drag updates per second: %.0f\n", floor(slowest));
    ESTerminate();
    return 0;
}
