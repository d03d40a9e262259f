/*
 * Starts the engine on a project, finds a view in it to measure, and gives benchmark programs
 * their clock, median and number options. Open has to succeed before the View it fills is used, as
 * FirstView supplies its window, camera and scene only once the project is open.
 */
#include "enginebench.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "anyfile.h"

namespace bench {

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

// Sorts its own copy, so the caller's order is kept. Needs at least one value; an even count gives
// the upper middle one, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads name and value pairs from first on. A value that is below 1 or not a number becomes 1,
// while the fallback is returned unchanged.
int Option(int argc, char** argv, int first, const char* name, int fallback)
{
    for (int i = first; i + 1 < argc; i += 2)
        if (strcmp(argv[i], name) == 0)
            return std::max(1, atoi(argv[i + 1]));
    return fallback;
}

namespace {

bool FirstView(View* t)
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
        t->scene = EViewScene(&t->ref);
        // The first entry that resolves ends the search, even when it lacks a camera or scene.
        return t->camera && t->scene;
    }
    return false;
}

} // namespace

bool Open(const char* program, const char* project, const char* folder, View* out)
{
    UStr text = UStrBuildCpy(nullptr, '1', folder);
    const bool started = text && FilePathSystemSet(text) == 0 && ESInitialize(nullptr) == RC_OK;
    UStrDel(text);
    if (!started) {
        fprintf(stderr, "%s: the engine did not start\n", program);
        return false;
    }
    text = UStrBuildCpy(nullptr, '1', project);
    ResultCode rc = text ? ESFileOpen(text) : RC_NOMEM;
    UStrDel(text);
    if (rc != RC_OK || !FirstView(out)) {
        fprintf(stderr, "%s: %s did not open with a view (%d)\n", program, project, rc);
        // The engine is already running here, so it is shut down before failure is returned.
        ESTerminate();
        return false;
    }
    ShowWindow(out->window, SW_SHOWNA);
    UpdateWindow(out->window);
    ERwInfo info{};
    RwInfoGet(out->view, &info);
    out->polygons = info.polygons;
    return true;
}

} // namespace bench
