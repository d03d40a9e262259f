// The toolbar's enabled buttons, recomputed after every successful command from the view's
// file, scene, selection and the engine clipboard.
#include "kvengine_private.h"
#include "uishell.h"

namespace {

enum : uint32_t {
    kAllButtons = 0x7FFFFF,
    kSave = 0x4,
    kCutCopyDelete = 0x10 | 0x20 | 0x80,
    kPaste = 0x40,
    kUndo = 0x100,
    kEditModeToggles = 0x200 | 0x400,
    kLock = 0x8000
};

bool NothingSelected()
{
    // A missing list counts as an empty selection.
    LList* selection = EdSelListGet();
    return !selection || !LListHead(selection);
}

} // namespace

extern "C" ResultCode EToolbarStateSet(EViewRef* ref)
{
    if (!ref || !ref->file || !ref->scene)
        return RC_FAIL;
    uint32_t grey = 0;
    if (ref->file->modified == 0)
        grey |= kSave;
    bool none = NothingSelected();
    if (none)
        grey |= kCutCopyDelete | kEditModeToggles;
    int32_t empty = 0;
    ResultCode rc = ELClipBoardQueryEmpty(&empty);
    if (rc != RC_OK)
        return rc;
    if (empty)
        grey |= kPaste;
    if ((rc = EUndoListQueryEmpty(ref->scene->undo, &empty)) != RC_OK)
        return rc;
    if (empty)
        grey |= kUndo;
    if (EdSelListIsPartType(PART_LIGHT))
        grey |= kLock;
    // The two calls cover separate bits, so no button is both enabled and greyed. With an
    // unmodified file and nothing selected, grey is 0x4 | 0xB0 | 0x600 = 0x6B4; if the other
    // checks add nothing, 0x7FF94B is enabled. Both queries come earlier, so a failing one leaves
    // the toolbar as it was.
    rc = SEToolbarEnable(kAllButtons & ~grey, 1);
    if (rc == RC_OK)
        rc = SEToolbarEnable(grey, 0);
    return rc;
}
