// Times the feedback of a drag: one selected part of a generated project dragged over the floor
// of its perspective view, each update one drag-move event through ESMouse and the repaint of
// the whole view that its WM_PAINT does with ESViewRender. Under Smart Alignment (a pick per
// move) and under Align to Grid; per mode the median of the runs:
//   drag <mode> <moves> <updates per second>
// and last "drag updates per second: N" with N the slower mode.
//   dragbench PROJECT PROGRAMFOLDER [--moves N] [--runs N]
#include <math.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "../common/enginebench.h"
#include "../../tests/shared/camerapixel.h"

namespace {

using bench::View;

enum : int32_t { DRAG_BEGIN = 256, DRAG_MOVE = 512, DRAG_CANCEL = 1024 };

// The scene's 3D parts in slot order: the floor, then the beads.
RPartInst* PartAt(RPartInst* scene, int n)
{
    LHTable* table = scene->contents;
    for (int32_t s = LHTableHead(table); s >= 0; s = LHTableItemNext(table, s))
        if (RPartInst* p = EPartInstAt(table, s); p && p->kind == PART_3D && n-- == 0)
            return p;
    return nullptr;
}

// Where a world point shows in the viewport, to the nearest pixel.
POINT PixelOf(RCam* camera, const RVec& p)
{
    const ViewPixel at = ViewPixelOf(camera, p);
    return {lroundf(at.x), lroundf(at.y)};
}

ESEvent Event(const View& t, int32_t action, int32_t x, int32_t y)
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
double Run(const View& t, RPartInst* part, int moves, bool* failed)
{
    RVec centre{};
    RenderClumpPositionGet(static_cast<RPart3dRender*>(part->render)->clump, &centre);
    const POINT grab = PixelOf(t.camera, centre);
    ESEvent press = Event(t, DRAG_BEGIN, grab.x, grab.y);
    ESPickInfo pick{};
    if (ESPickScene(&press, &pick) != RC_OK || pick.object != part || ESMouse(&press, &pick) != RC_OK) {
        *failed = true;
        return 0.0;
    }
    const double start = bench::Seconds();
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
    const double rate = moves / (bench::Seconds() - start);
    ESEvent cancel = Event(t, DRAG_CANCEL, grab.x, grab.y);
    ESMouse(&cancel, &pick);
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: dragbench PROJECT PROGRAMFOLDER [--moves N] [--runs N]\n");
        return 2;
    }
    const int moves = bench::Option(argc, argv, 3, "--moves", 600);
    const int runs = bench::Option(argc, argv, 3, "--runs", 3);
    View t;
    if (!bench::Open("dragbench", argv[1], argv[2], &t))
        return 2;
    RPartInst* part = PartAt(t.ref.scene, 1);
    if (!part) {
        fprintf(stderr, "dragbench: %s has no parts to drag\n", argv[1]);
        ESTerminate();
        return 2;
    }
    EdCurrentViewSet(t.view);
    EdSelListAdd(part, t.ref.scene, t.ref.view, t.ref.file);
    fprintf(stdout, "# %u triangles, one selected part\n", t.polygons);

    const struct {
        const char* name;
        EditModeFlags mode;
    } modes[] = {{"smart-alignment", EDITMODE_SMART_ALIGN}, {"align-to-grid", EDITMODE_ALIGN_GRID}};
    double slowest = 0.0;
    for (const auto& m : modes) {
        ESModeSet(m.mode, 1, t.view);
        bool failed = false;
        Run(t, part, 20, &failed);
        std::vector<double> rates;
        for (int r = 0; r < runs; ++r)
            rates.push_back(Run(t, part, moves, &failed));
        if (failed) {
            fprintf(stderr, "dragbench: the drag under %s failed\n", m.name);
            ESTerminate();
            return 2;
        }
        const double rate = bench::Median(rates);
        fprintf(stdout, "drag %s %d %.1f\n", m.name, moves, rate);
        fflush(stdout);
        slowest = slowest == 0.0 ? rate : std::min(slowest, rate);
    }
    fprintf(stdout, "drag updates per second: %.0f\n", floor(slowest));
    ESTerminate();
    return 0;
}
