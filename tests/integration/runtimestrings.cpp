// The runtime's objects are linked into this program, whose string table is the engine's (the
// two tables share ids): the runtime's texts are read from its own module, as in the program.
#include <windows.h>
#include <string>
#include "shipped.h"

extern "C" void __wrap__Z11RModuleTextjPci(UINT id, char* buf, int size)
{
    static HMODULE runtime = LoadLibraryExA((BinDir() + "kvdr.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (buf && size > 0 && (!runtime || LoadStringA(runtime, id, buf, size) <= 0))
        buf[0] = '\0';
}
