// The items of the Edit menu and of the Part context popup that follow the selection: what a
// selected 3D part, material or light can be edited with, the lock label, and what the Part
// popup offers for one or several items.
#include "shell.h"

namespace {

// Bits of the mask that EdSelListItemTypes fills. Several can be set at once: 0xA000 means that
// parts and materials are both selected.
enum : uint32_t { KIND_PART = 0x2000, KIND_LIGHT = 0x4000, KIND_MATERIAL = 0x8000 };
enum : UINT {
    ITEM_PASTE = 204,
    ITEM_PART = 213,
    ITEM_LIGHT = 214,
    ITEM_MATERIAL = 215,
    ITEM_LOCK = 216,
    ITEM_GOTO = 217,
    ITEM_PROPERTIES = 218,
    ITEM_VIEW = 311,
    ITEM_CATALOG = 312
};

// What the last update put where, so that the next one can take it out again.
HMENU gUpdatedMenu = nullptr;
uint32_t gUpdatedKinds = 0;

void ItemEnable(HMENU menu, UINT id, bool on)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void ItemAppend(HMENU menu, UINT id, UINT label)
{
    // A label longer than 63 characters doesn't fit, and a string that can't be loaded starts from
    // an empty text.
    char text[64] = "";
    ShellStringGet(label, text, sizeof text);
    AppendMenuA(menu, MF_STRING, id, text);
}

void LockLabelSet(HMENU popup)
{
    EditModeFlags flags = 0;
    if (EdModeGet(&flags) != RC_OK)
        return;
    // The label names what the command will do, so a fully locked selection shows the unlock text.
    // The mixed flag is tested first and wins over the other.
    UINT label = (flags & EDITMODE_LOCK_MIXED) ? IDS_LOCK_MIXED : (flags & EDITMODE_ALL_LOCKED) ? IDS_UNLOCK : IDS_LOCK;
    char text[64] = "";
    ShellStringGet(label, text, sizeof text);
    // ModifyMenuA replaces the item's state along with its text, so this has to run before the
    // item is grayed or enabled.
    ModifyMenuA(popup, ITEM_LOCK, MF_BYCOMMAND | MF_STRING, ITEM_LOCK, text);
}

} // namespace

ResultCode SMenuObjectItemsUpdate(HMENU menu, int32_t popup)
{
    // For the menu bar the items go into its second submenu; a popup takes them directly.
    HMENU target = popup ? menu : GetSubMenu(menu, 1);
    // The items are removed from the menu that got them, which may not be today's target. A popup
    // may have been destroyed since, hence the IsMenu test.
    if (gUpdatedMenu && IsMenu(gUpdatedMenu)) {
        if (gUpdatedKinds & KIND_PART)
            DeleteMenu(gUpdatedMenu, ITEM_PART, MF_BYCOMMAND);
        if (gUpdatedKinds & KIND_MATERIAL)
            DeleteMenu(gUpdatedMenu, ITEM_MATERIAL, MF_BYCOMMAND);
        if (gUpdatedKinds & KIND_LIGHT)
            DeleteMenu(gUpdatedMenu, ITEM_LIGHT, MF_BYCOMMAND);
    }
    // Forgotten before the early return below, so the same items are never deleted twice.
    gUpdatedMenu = nullptr;
    gUpdatedKinds = 0;
    if (!target)
        return RC_OK;
    if (popup)
        LockLabelSet(target);

    uint32_t kinds = 0;
    uint32_t count = 0;
    // A failed query is treated as an empty selection, so no edit items are added.
    if (EdSelListItemTypes(&kinds, &count) != RC_OK)
        kinds = count = 0;
    if (kinds & KIND_PART)
        ItemAppend(target, ITEM_PART, popup ? IDS_POPUP_PART : IDS_EDIT_PART);
    if (kinds & KIND_MATERIAL)
        ItemAppend(target, ITEM_MATERIAL, popup ? IDS_POPUP_MATERIAL : IDS_EDIT_MATERIAL);
    if (kinds & KIND_LIGHT)
        ItemAppend(target, ITEM_LIGHT, popup ? IDS_POPUP_LIGHT : IDS_EDIT_LIGHT);

    if (popup) {
        // An empty selection counts as single too, since only two or more items rule these
        // commands out.
        bool single = count < 2;
        ItemEnable(target, ITEM_GOTO, single);
        ItemEnable(target, ITEM_PROPERTIES, single);
        ItemEnable(target, ITEM_CATALOG, single && !(kinds & KIND_LIGHT));
        // Only the answer 1 grays the lock item; an error code leaves it enabled.
        ItemEnable(target, ITEM_LOCK, EdSelListIsPartType(3) != 1);
        ItemEnable(target, ITEM_VIEW, (kinds & KIND_PART) != 0);
        SMenuPasteUpdate(target, 1);
    }
    // Recorded for the next call. With kinds 0xA000, items 213 and 215 were added now and will be
    // deleted then.
    gUpdatedMenu = target;
    gUpdatedKinds = kinds;
    return RC_OK;
}

ResultCode SMenuPasteUpdate(HMENU popup, int32_t flag)
{
    if (!flag)
        return RC_OK;
    int32_t empty = 1;
    // If the clipboard can't be queried it counts as empty, and Paste is grayed.
    if (ELClipBoardQueryEmpty(&empty) != RC_OK)
        empty = 1;
    ItemEnable(popup, ITEM_PASTE, !empty);
    return RC_OK;
}

int32_t SWindowClassIs(HWND window, ATOM atom)
{
    if (!window)
        return 0;
    char name[40] = "";
    if (!GetClassNameA(window, name, 39))
        return 0;
    ATOM found = FindAtomA(name);
    // FindAtomA gives 0 for a name that isn't in the atom table. Testing found first keeps that
    // from matching an atom of 0.
    return found && found == atom ? 1 : 0;
}
