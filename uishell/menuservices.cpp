// Menu items, the status bar and the context popups, for the engine.
#include "shell.h"

#include <commctrl.h>
#include <string>

namespace {

const int kTextSize = 260;

// Ties one bit of a group's mask to a menu command. The check field selects between ticking the
// item and greying it.
struct MenuBit {
    SMenuGroup group;
    uint32_t bit;
    UINT command;
    bool check;
};

// The commands cannot be computed from the bits: in the View group 0x10 is 303 but 0x20 is 305. A
// new item therefore needs its own row.
const MenuBit kMenuBits[] = {
    {MENUGROUP_FILE, 0x1, 100, false},   {MENUGROUP_FILE, 0x2, 101, false},   {MENUGROUP_FILE, 0x4, 102, false},
    {MENUGROUP_FILE, 0x8, 103, false},   {MENUGROUP_FILE, 0x10, 104, false},  {MENUGROUP_FILE, 0x20, 105, false},
    {MENUGROUP_FILE, 0x40, 106, false},  {MENUGROUP_FILE, 0x80, 107, false},  {MENUGROUP_FILE, 0x100, 108, false},
    {MENUGROUP_FILE, 0x200, 109, false}, {MENUGROUP_EDIT, 0x1, 200, false},   {MENUGROUP_EDIT, 0x2, 201, false},
    {MENUGROUP_EDIT, 0x4, 202, false},   {MENUGROUP_EDIT, 0x8, 203, false},   {MENUGROUP_EDIT, 0x10, 204, false},
    {MENUGROUP_EDIT, 0x40, 206, false},  {MENUGROUP_EDIT, 0x80, 207, false},  {MENUGROUP_VIEW, 0x1, 300, false},
    {MENUGROUP_VIEW, 0x2, 301, false},   {MENUGROUP_VIEW, 0x4, 302, false},   {MENUGROUP_VIEW, 0x10, 303, true},
    {MENUGROUP_VIEW, 0x20, 305, true},   {MENUGROUP_VIEW, 0x400, 311, false}, {MENUGROUP_VIEW, 0x800, 312, false},
    {MENUGROUP_VIEW, 0x1000, 313, false}, {MENUGROUP_VIEW, 0x4000, 315, false}, {MENUGROUP_TOOLS, 0x1, 900, false},
    {MENUGROUP_TOOLS, 0x2, 901, false},  {MENUGROUP_TOOLS, 0x4, 902, false},  {MENUGROUP_TOOLS, 0x8, 904, true},
    {MENUGROUP_TOOLS, 0x10, 905, true},  {MENUGROUP_TOOLS, 0x20, 906, true},  {MENUGROUP_TOOLS, 0x40, 907, false},
};

// Replaces the text of a command's item, keeping the command.
void ItemTextSet(HMENU menu, UINT command, const std::string& text)
{
    // With only MIIM_STRING in the mask, the item's command and state stay as they are. The cast
    // is needed because the field is not const, though setting an item only reads the text.
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = const_cast<char*>(text.c_str());
    SetMenuItemInfoA(menu, command, FALSE, &item);
}

// The Edit popup of the active view's own menu: 0 with it, 0 and none without an active
// view, 1 for a window without its record.
ResultCode ActiveEditPopup(HMENU* popup)
{
    *popup = nullptr;
    // Starts as null so that a call which succeeds without an active view leaves the popup null as
    // well.
    int32_t view = -1;
    HWND window = nullptr;
    ResultCode result = SEWindowActiveViewGet(&view, &window);
    if (result != RC_OK || !window)
        return result;
    SMenuGroupEntry* groups = MenuGroups(SViewGet(window));
    if (!groups)
        return RC_FAIL;
    *popup = groups[1].popup;
    return RC_OK;
}

std::string ShellString(UINT id)
{
    char text[kTextSize];
    ShellStringGet(id, text, sizeof text);
    return text;
}

} // namespace

// Builds the label of command 200 from IDS_UNDO, the name of the operation and IDS_UNDO_KEY. An
// operation outside the five listed leaves the middle part out. Without an active view there is no
// item to change, and the result is RC_OK.
extern "C" ResultCode SEEditUndo(int32_t op)
{
    HMENU popup = nullptr;
    ResultCode result = ActiveEditPopup(&popup);
    if (result != RC_OK || !popup)
        return result;
    UINT label = 0;
    switch (op) {
    case UNDO_ADD: label = IDS_UNDO_ADD; break;
    case UNDO_DELETE: label = IDS_UNDO_DELETE; break;
    case UNDO_RESIZE: label = IDS_UNDO_RESIZE; break;
    case UNDO_MOVE: label = IDS_UNDO_MOVE; break;
    case UNDO_ROTATE: label = IDS_UNDO_ROTATE; break;
    default: break;
    }
    ItemTextSet(popup, 200, ShellString(IDS_UNDO) + (label ? ShellString(label) : "") + ShellString(IDS_UNDO_KEY));
    return RC_OK;
}

// Works like SEEditUndo for command 201, but the caller supplies the middle text, which may be
// null. Here a missing active view gives RC_FAIL.
extern "C" ResultCode SEEditRedo(const char* text)
{
    HMENU popup = nullptr;
    ResultCode result = ActiveEditPopup(&popup);
    if (result != RC_OK)
        return result;
    if (!popup)
        return RC_FAIL;
    std::string item = ShellString(IDS_REDO) + (text ? text : "") + ShellString(IDS_REDO_KEY);
    // The caller's text has no bound, so the whole label is held to 259 characters. Since the key
    // text comes last, a long label loses that part first.
    if (item.size() > 259)
        item.resize(259);
    ItemTextSet(popup, 201, item);
    return RC_OK;
}

// Works on the bar now in the frame and changes each item whose bit is in the mask. A nonzero flag
// greys an item, and 0 enables it. For the View group, mask 0x12 with flag 1 greys command 301
// through bit 0x2 and unticks 303 through bit 0x10.
extern "C" ResultCode SEMenuEnable(int32_t group, uint32_t mask, int32_t flag)
{
    HMENU menu = gShell.frame ? GetMenu(gShell.frame) : nullptr;
    if (!menu)
        return RC_FAIL;
    // A group outside 1 to 64 is ignored and is not an error.
    if (group < 1 || group > 64)
        return RC_OK;
    // Mask and flag do not count for Help: its item is greyed at each call, and SMenuPopupInit
    // sets it again from the number of loaded catalogs.
    if (group == MENUGROUP_HELP) {
        EnableMenuItem(menu, 603, MF_BYCOMMAND | MF_GRAYED);
        return RC_OK;
    }
    for (const MenuBit& b : kMenuBits) {
        if (b.group != static_cast<SMenuGroup>(group) || !(mask & b.bit))
            continue;
        // Ticks run against the flag: 1 removes the tick, and any other value sets it.
        if (b.check)
            CheckMenuItem(menu, b.command, MF_BYCOMMAND | (flag == 1 ? MF_UNCHECKED : MF_CHECKED));
        else
            EnableMenuItem(menu, b.command, MF_BYCOMMAND | (flag ? MF_GRAYED : MF_ENABLED));
    }
    return RC_OK;
}

extern "C" ResultCode SEMenuViewEnable(int32_t, int32_t)
{
    return RC_OK;
}

extern "C" ResultCode SEStatusTextSet(const char* text, int32_t part)
{
    if (!gShell.statusBar)
        return RC_OK;
    SendMessageA(gShell.statusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text ? text : ""));
    // Paints at once, so the text appears even if the caller works on without returning to the
    // message loop.
    UpdateWindow(gShell.statusBar);
    return RC_OK;
}

// Several modes can be set together but only one is shown, in the order part, smart, grid. With
// none set the text stays empty and clears part 2 of the status bar.
extern "C" ResultCode SEStatusAlignTextSet(void)
{
    EditModeFlags flags = 0;
    ResultCode result = EdModeGet(&flags);
    if (result != RC_OK)
        return result;
    char text[64] = "";
    if (flags & EDITMODE_ALIGN_PART)
        ShellStringGet(IDS_ALIGN_PART, text, sizeof text);
    else if (flags & EDITMODE_SMART_ALIGN)
        ShellStringGet(IDS_ALIGN_SMART, text, sizeof text);
    else if (flags & EDITMODE_ALIGN_GRID)
        ShellStringGet(IDS_ALIGN_GRID, text, sizeof text);
    return SEStatusTextSet(text, 2);
}

extern "C" ResultCode SEViewPopupDisplay(HWND window, int32_t x, int32_t y, int32_t index)
{
    // An index without a popup gives null and is passed over quietly. SMenuInit recognises popups
    // 0 and 1 by these same handles.
    HMENU popup = gShell.contextMenu ? GetSubMenu(gShell.contextMenu, index) : nullptr;
    if (!popup)
        return RC_OK;
    POINT point = {x, y};
    // The position arrives in the window's client coordinates, while TrackPopupMenu wants screen
    // coordinates. The frame is the owner, so the chosen command goes there and not to the view.
    ClientToScreen(window, &point);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, gShell.frame, nullptr);
    return RC_OK;
}

// The world window's catalog item pictures come from the engine's preview builder.
extern "C" HBITMAP SEPreviewNew(RPartInst* inst)
{
    return EPreviewNew(inst);
}
