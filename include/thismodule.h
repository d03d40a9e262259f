/* The module whose code calls this: the DLL that holds it, or a program that links the
   module's objects (a test). Its resources (strings, dialogs) are that module's. */
#ifndef THISMODULE_H
#define THISMODULE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" IMAGE_DOS_HEADER __ImageBase;
#else
extern IMAGE_DOS_HEADER __ImageBase;
#endif

static inline HINSTANCE ThisModule(void)
{
    return (HINSTANCE)&__ImageBase;
}

#endif
