// The engine's objects here share the program with the wizard's, whose string and resource ids
// the engine's own would reuse: the engine finds its resources in the built engine library,
// loaded as data.
#include <windows.h>
#include <string>
#include "../kvengine/fixturefiles.h"

extern "C" HMODULE __wrap_EngineModule(void)
{
    static HMODULE engine = LoadLibraryExA((BinDir() + "kvengine.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return engine;
}
