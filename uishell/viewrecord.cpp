// The shell's record of a view window: made on the window's creation, freed on its destruction.
#include "shell.h"

#include <stdlib.h>
#include <string.h>

// Ties an SView record to its window through the window's first extra word, where SViewCreate
// stores the pointer and SViewGet reads it back after checking the window's class. The record
// starts with view -1 and is bound to an engine view later. SViewDestroy stops whatever still
// refers to the record before clearing the word and freeing it.
SView* SViewGet(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    // Only view windows carry the record; another window's first word means something else.
    char name[64];
    if (gShell.viewClass[0] && (!GetClassNameA(window, name, sizeof name) || strcmp(name, gShell.viewClass) != 0))
        return nullptr;
    return reinterpret_cast<SView*>(GetWindowLongPtrA(window, 0));
}

extern "C" ResultCode SViewCreate(HWND window)
{
    SView* view = static_cast<SView*>(calloc(1, sizeof(SView)));
    if (!view)
        return RC_NOMEM;
    view->view = -1;
    SMenuGroupEntry* groups = static_cast<SMenuGroupEntry*>(calloc(kMenuGroups, sizeof(SMenuGroupEntry)));
    view->menuGroups = groups;
    if (!groups) {
        free(view);
        return RC_NOMEM;
    }
    view->menu = LoadMenuA(gShell.program, MAKEINTRESOURCEA(IDM_PROGRAM_VIEW));
    for (int n = 0; n < kMenuGroups; ++n) {
        groups[n].popup = view->menu ? GetSubMenu(view->menu, n) : nullptr;
        groups[n].group = 1u << n;
    }
    // The call returns the previous value, which is 0 for a new window, so only a last error
    // cleared beforehand can tell failure from success.
    SetLastError(0);
    if (!SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view)) && GetLastError() != 0) {
        if (view->menu)
            DestroyMenu(view->menu);
        free(groups);
        free(view);
        return RC_FAIL;
    }
    return RC_OK;
}

extern "C" ResultCode SViewDestroy(HWND window)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    free(view->menuGroups);
    view->menuGroups = nullptr;
    if (view->path) {
        SViewPathStop(static_cast<EPath*>(view->path));
        view->path = nullptr;
    }
    // The circle list holds this raw pointer, so the view must leave it before the record is
    // freed.
    if (view->circling) {
        SCirclePathStop(view);
        view->circling = 0;
    }
    SMouseWindowGone(window);
    if (gActiveView == window)
        gActiveView = nullptr;
    // Cleared before the free, so a later SViewGet yields null instead of a dangling pointer.
    SetWindowLongPtrA(window, 0, 0);
    if (view->menu) {
        // A destroyed menu must never stay the frame's menu bar.
        if (gShell.frame && GetMenu(gShell.frame) == view->menu && gShell.viewClient)
            SendMessageA(gShell.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(gShell.frameMenu),
                         reinterpret_cast<LPARAM>(gShell.windowPopup));
        DestroyMenu(view->menu);
    }
    free(view);
    return RC_OK;
}

ResultCode SCameraStateReset(SView* view)
{
    if (!view)
        return RC_FAIL;
    // An unbound view is not looked up in the engine and gets the non-parallel camera.
    bool parallel = view->view >= 0 && ESViewIsParallel(view->view) == 1;
    view->camera = parallel ? SCameraState{4, 0, 0, 0, 4} : SCameraState{1, 0, 0, 0, 7};
    return RC_OK;
}
