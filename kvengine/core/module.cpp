// The engine library's entry point and its module instance, used to load the engine's
// resources and register its window classes.
#include <windows.h>
#include "kvengine_private.h"
#include "thismodule.h"
#include "uishell.h"

namespace {

HINSTANCE gModule = nullptr;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        gModule = instance;
    return TRUE;
}

extern "C" HMODULE EngineModule(void)
{
    // A program that links the engine's objects has no entry call: its own module holds them.
    return gModule ? gModule : ThisModule();
}

void EProgressBarTextShow(UINT textId, const char* name)
{
    char text[64] = "";
    LoadStringA(EngineModule(), textId, text, sizeof text);
    SEProgressBarTextSet(text, name);
}
