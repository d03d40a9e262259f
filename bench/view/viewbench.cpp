// Times the repaint of a view. A generated project is opened through the engine, its
// perspective view is shown in a real window, and frames of the same camera and scene are
// drawn two ways: bare (the draw sequence, then the picture shown into a memory DC) and
// through the engine (the viewport invalidated and updated, so that WM_PAINT paints it with
// ESViewRender). One row per thread count:
//   view <triangles> <threads> <bare fps> <engine fps> <overhead %>
// where the overhead is the engine's frame time over the bare frame time, less 1.
//   viewbench PROJECT PROGRAMFOLDER [--frames N] [--runs N]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "anyfile.h"
#include "kvengine_private.h"
#include "rcore.h"

namespace {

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
    RCam* camera = nullptr;
    RScene* scene = nullptr;
};

// The first view that has a window, its camera and its scene.
bool FirstView(Target* t)
{
    Engine* engine = EngineGet();
    for (int32_t i = 0; engine && i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        EViewRef ref{};
        if (!entry || !entry->window || EViewMapResolve(entry, &ref) != RC_OK)
            continue;
        t->view = i;
        t->window = entry->window;
        t->viewport = entry->viewport;
        t->camera = EViewCamera(&ref);
        t->scene = EViewScene(&ref);
        return t->camera && t->scene;
    }
    return false;
}

// Frames per second of one run of each way.
double Bare(const Target& t, HDC memory, int frames)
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

double ThroughEngine(const Target& t, int frames)
{
    double start = Seconds();
    for (int i = 0; i < frames; ++i) {
        InvalidateRect(t.viewport, nullptr, FALSE);
        UpdateWindow(t.viewport);
    }
    GdiFlush();
    return frames / (Seconds() - start);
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
        fprintf(stderr, "usage: viewbench PROJECT PROGRAMFOLDER [--frames N] [--runs N]\n");
        return 2;
    }
    int frames = 60, runs = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
    }
    UStr folder = Text(argv[2]);
    if (!folder || FilePathSystemSet(folder) != 0 || ESInitialize(nullptr) != RC_OK) {
        fprintf(stderr, "viewbench: the engine did not start\n");
        return 2;
    }
    UStrDel(folder);
    UStr project = Text(argv[1]);
    ResultCode rc = ESFileOpen(project);
    UStrDel(project);
    Target t;
    if (rc != RC_OK || !FirstView(&t)) {
        fprintf(stderr, "viewbench: %s did not open with a view (%d)\n", argv[1], rc);
        ESTerminate();
        return 2;
    }
    ShowWindow(t.window, SW_SHOWNA);
    UpdateWindow(t.window);
    ERwInfo info{};
    RwInfoGet(t.view, &info);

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
    for (int n : threads) {
        rcThreadCountSet(n);
        Bare(t, memory, 5);
        ThroughEngine(t, 5);
        // Runs of the two ways alternate, so that a change of load touches both.
        std::vector<double> bare, engine;
        for (int r = 0; r < runs; ++r) {
            bare.push_back(Bare(t, memory, frames));
            engine.push_back(ThroughEngine(t, frames));
        }
        double b = Median(bare), e = Median(engine);
        fprintf(stdout, "view %u %d %.1f %.1f %.1f\n", info.polygons, n, b, e, (b / e - 1.0) * 100.0);
        fflush(stdout);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ESTerminate();
    return 0;
}
