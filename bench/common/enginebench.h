// What the engine's bench programs share: a clock, the median of runs, their options, and the
// engine started on a generated project whose first view is shown in a real window.
#pragma once
#include <windows.h>
#include <vector>
#include "kvengine_private.h"

namespace bench {

double Seconds();
double Median(std::vector<double> v);

// The number after the option name among the arguments from argv[first] on (at least 1), or
// fallback when it is not given.
int Option(int argc, char** argv, int first, const char* name, int fallback);

struct View {
    int32_t view = -1;
    HWND window = nullptr;
    HWND viewport = nullptr;
    EViewRef ref{};
    RCam* camera = nullptr;
    RScene* scene = nullptr;
    uint32_t polygons = 0;  // of the whole scene
};

// Starts the engine on the program folder, opens the project and shows its first view that
// has a window. False, with a message under the program's name on stderr and the engine
// stopped, when any of that fails.
bool Open(const char* program, const char* project, const char* folder, View* out);

} // namespace bench
