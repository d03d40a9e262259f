// What the event dispatchers share: the renderer objects of a resolved view and the menu
// groups and actions the shell sends.
#pragma once

#include "kvengine_private.h"

inline RScene* EViewRefScene(const EViewRef& ref)
{
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    return r ? r->scene : nullptr;
}

inline RCam* EViewRefCamera(const EViewRef& ref)
{
    const RViewRender* r = static_cast<const RViewRender*>(EInstRender(ref.view, PART_VIEW));
    return r ? r->camera : nullptr;
}

// Anything selected: a selection list with at least one entry.
inline bool ESelectionAny()
{
    const LList* list = EdSelListGet();
    return list && list->count > 0;
}

// SCursorCode
enum { ECURSOR_ARROW = 1, ECURSOR_OVER_PART = 5, ECURSOR_SIZE = 6, ECURSOR_TURN = 7, ECURSOR_GOTO = 8,
       ECURSOR_WAIT = 9 };
