// What the command tests observe through the test's own build of the shell: the menu events it
// sends, Camera Control's camera calls and clock, camera-path steps and the catalog trees it
// hands to the world window; and new projects from the shipped templates.
#pragma once

#include "shelltest.h"

#include <string.h>
#include <vector>

template <typename T>
T ObservedSeam(const char* name)
{
    auto f = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("uishell.dll"), name)));
    EXPECT_NE(f, nullptr) << name;
    return f;
}

// The top-level windows of this thread of the class, or only the visible ones.
inline std::vector<HWND> ThreadWindowsOfClass(const char* className, bool visibleOnly)
{
    struct Search {
        const char* className;
        bool visibleOnly;
        std::vector<HWND> found;
    } search = {className, visibleOnly, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            char name[64] = "";
            GetClassNameA(w, name, sizeof name);
            if (strcmp(name, s->className) == 0 && (!s->visibleOnly || IsWindowVisible(w)))
                s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct CameraCall {
    int rotate;
    int view;
    int mode;
    float angle;
    float distance;
};

inline std::vector<CameraCall> CameraCallsTake()
{
    float words[5 * 256];
    int n = ObservedSeam<int (*)(float*, int)>("SeamCameraCallsTake")(words, 256);
    std::vector<CameraCall> calls;
    for (int i = 0; i < n; ++i) {
        const float* w = words + 5 * i;
        calls.push_back({static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), w[3], w[4]});
    }
    return calls;
}

inline void ClockSet(bool given, DWORD ms)
{
    ObservedSeam<void (*)(int, DWORD)>("SeamClockSet")(given, ms);
}

// While captured, menu events are recorded and answered with result instead of reaching the
// engine.
inline void MenuCapture(bool captured, ResultCode result = RC_OK)
{
    ObservedSeam<void (*)(int, ResultCode)>("SeamMenuCapture")(captured, result);
}

inline std::vector<ESEvent> MenuEventsTake()
{
    ESEvent events[64];
    int n = ObservedSeam<int (*)(ESEvent*, int)>("SeamMenuEventsTake")(events, 64);
    return std::vector<ESEvent>(events, events + n);
}

inline void PathStepDelaySet(DWORD ms)
{
    ObservedSeam<void (*)(DWORD)>("SeamPathStepDelaySet")(ms);
}
inline int PathSteps() { return ObservedSeam<int (*)(void)>("SeamPathSteps")(); }
inline int TicksDuringSteps() { return ObservedSeam<int (*)(void)>("SeamTicksDuringSteps")(); }
inline WorldTreeNode* WorldNode() { return ObservedSeam<WorldTreeNode* (*)(void)>("SeamWorldNode")(); }

// A new project from the shipped template of that name ("Normal", "Floor Plan"); its active view
// window, or null.
inline HWND ProjectNew(const char* templateName)
{
    EFileSummary** templates = ESHTblTemplateNew();
    if (!templates)
        return nullptr;
    int32_t found = -1;
    for (int32_t i = 0; templates[i]; ++i)
        if (templates[i]->name && strcmp(templates[i]->name + 1, templateName) == 0)
            found = i;
    char label[] = "1New";
    ResultCode result = found >= 0 ? ESFileNew(found, label) : RC_FAIL;
    ESHTblTemplateDel(templates);
    Pump();
    EXPECT_EQ(result, RC_OK) << templateName;
    if (result != RC_OK)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0));
}

inline SView* RecordOf(HWND view)
{
    return view ? reinterpret_cast<SView*>(GetWindowLongPtrA(view, 0)) : nullptr;
}
