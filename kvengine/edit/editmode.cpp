// The engine's one word of edit modes: which handles the selection shows, how drags align,
// whether clicks go to a part, and the lock state of the selection.
#include "kvengine_private.h"

namespace {

EditModeFlags gEditMode = EDITMODE_INITIAL;

} // namespace

extern "C" ResultCode EdModeGet(EditModeFlags* flags)
{
    if (!flags)
        return RC_FAIL;
    *flags = gEditMode;
    return RC_OK;
}
