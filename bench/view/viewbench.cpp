// Times the repaint of a view. A generated project is opened through the engine, its
// perspective view is shown in a real window, and frames of the same camera and scene are
// drawn two ways: bare (the draw sequence, then the picture shown into a memory DC) and
// through the engine (the viewport invalidated and updated, so that WM_PAINT paints it with
// ESViewRender). One row per thread count:
//   view <triangles> <threads> <bare fps> <engine fps> <overhead %>
// where the overhead is the engine's frame time over the bare frame time, less 1. With one
// thread both ways run pinned to the same core, the last this process may use.
//   viewbench PROJECT PROGRAMFOLDER [--frames N] [--runs N]
#include <stdio.h>
#include <vector>
#include "../common/enginebench.h"
#include "rcore.h"

namespace {

using bench::Seconds;
using bench::View;

// The last processor of the process's set, as a mask of one, or 0 when none can be read.
DWORD_PTR LastProcessor()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 0;
    DWORD_PTR last = 1;
    for (DWORD_PTR rest = process >> 1; rest; rest >>= 1)
        last <<= 1;
    return last;
}

// Frames per second of one run of each way.
double Bare(const View& t, HDC memory, int frames)
{
    double start = Seconds();
    for (int i = 0; i < frames; ++i) {
        RenderCameraBegin(t.camera, t.viewport);
        RenderCameraViewportInvalidate(t.camera);
        RenderCameraViewportClear(t.camera);
        RenderSceneDraw(t.scene);
        RenderCameraEnd(t.camera);
        RenderCameraImageShow(t.camera, memory);
    }
    GdiFlush();
    return frames / (Seconds() - start);
}

double ThroughEngine(const View& t, int frames)
{
    double start = Seconds();
    for (int i = 0; i < frames; ++i) {
        InvalidateRect(t.viewport, nullptr, FALSE);
        UpdateWindow(t.viewport);
    }
    GdiFlush();
    return frames / (Seconds() - start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: viewbench PROJECT PROGRAMFOLDER [--frames N] [--runs N]\n");
        return 2;
    }
    const int frames = bench::Option(argc, argv, 3, "--frames", 60);
    const int runs = bench::Option(argc, argv, 3, "--runs", 3);
    View t;
    if (!bench::Open("viewbench", argv[1], argv[2], &t))
        return 2;

    int32_t width = 0, height = 0, x = 0, y = 0;
    RenderCameraViewportGet(t.camera, &x, &y, &width, &height);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    std::vector<int> threads = {1};
    if (system.dwNumberOfProcessors > 1)
        threads.push_back(static_cast<int>(system.dwNumberOfProcessors));
    fprintf(stdout, "# viewport %d x %d\n", width, height);
    const DWORD_PTR pin = LastProcessor();
    for (int n : threads) {
        rcThreadCountSet(n);
        // The paint comes on this thread too, so pinning it pins both ways.
        DWORD_PTR before = n == 1 && pin ? SetThreadAffinityMask(GetCurrentThread(), pin) : 0;
        Bare(t, memory, 5);
        ThroughEngine(t, 5);
        // Runs of the two ways alternate, so that a change of load touches both.
        std::vector<double> bare, engine;
        for (int r = 0; r < runs; ++r) {
            bare.push_back(Bare(t, memory, frames));
            engine.push_back(ThroughEngine(t, frames));
        }
        if (before)
            SetThreadAffinityMask(GetCurrentThread(), before);
        double b = bench::Median(bare), e = bench::Median(engine);
        fprintf(stdout, "view %u %d %.1f %.1f %.1f\n", t.polygons, n, b, e, (b / e - 1.0) * 100.0);
        fflush(stdout);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ESTerminate();
    return 0;
}
