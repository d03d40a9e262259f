// The progress bar, the toolbar's buttons, cursors, the distance tip and trackbar, catalog
// item previews and web pages, for the engine; and the frame's controls the shell remembers.
#include "shell.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "anyfile.h"

namespace {

// The position the progress bar shows, always 0 to 100.
uint16_t gProgress = 0;

// Ties one bit of the engine's toolbar mask to the command id of its button. SEToolbarEnable and
// SEToolbarStateSet walk the table of these and act on the entries whose bit is in the mask.
struct ToolbarBit {
    uint32_t bit;
    int command;        // 0: one of the combo boxes
};

// One entry for each bit from 0x1 to 0x400000, 23 in all, so a mask of 0x7fffff reaches the whole
// toolbar.
const ToolbarBit kToolbarBits[] = {
    {0x1, 100},     {0x2, 101},     {0x4, 103},      {0x8, 1107},     {0x10, 202},     {0x20, 203},
    {0x40, 204},    {0x80, 206},    {0x100, 200},    {0x200, 1001},   {0x400, 1002},   {0x800, 1103},
    {0x1000, 1104}, {0x2000, 1105}, {0x4000, 305},   {0x8000, 1106},  {0x10000, 0},    {0x20000, 1101},
    {0x40000, 1102}, {0x80000, 0},  {0x100000, 314}, {0x200000, 217}, {0x400000, 903},
};
// The two entries with command 0 are told apart by these bits, as they have no button to address.
const uint32_t kZoomComboBit = 0x10000;
const uint32_t kViewComboBit = 0x80000;
const uint32_t kRotate90Bit = 0x400;
const int kGridCommand = 305;
const int kLockCommand = 1106;

// IsWindowVisible is also false when a parent of the bar is hidden, so a bar inside a hidden
// status bar counts as not shown.
bool ProgressShown(void)
{
    return gShell.progressBar && IsWindowVisible(gShell.progressBar);
}

void ProgressShow(void)
{
    SendMessageA(gShell.progressBar, PBM_SETPOS, gProgress, 0);
    // Paints at once, so the bar moves even while long work keeps the message loop from running.
    UpdateWindow(gShell.progressBar);
}

// Changes just the checked and indeterminate flags and keeps the others, such as enabled. State 1
// turns 0x14 (enabled, indeterminate) into 0x05 (enabled, checked). State 3 adds the indeterminate
// flag without clearing the check, and an unknown state changes nothing.
ResultCode ButtonStateSet(int command, int32_t state)
{
    LRESULT current = SendMessageA(gShell.toolBar, TB_GETSTATE, command, 0);
    // The toolbar answers -1 when it has no button with this command.
    if (current == -1)
        return RC_FAIL;
    BYTE flags = static_cast<BYTE>(current);
    switch (state) {
    case 1: flags = (flags & ~TBSTATE_INDETERMINATE) | TBSTATE_CHECKED; break;
    case 2: flags &= ~(TBSTATE_INDETERMINATE | TBSTATE_CHECKED); break;
    case 3: flags |= TBSTATE_INDETERMINATE; break;
    default: return RC_OK;
    }
    SendMessageA(gShell.toolBar, TB_SETSTATE, command, MAKELONG(flags, 0));
    return RC_OK;
}

// The Grid button shows its checked picture one image after the unchecked one.
void GridImageSet(int32_t state)
{
    // Reads the state the button has before the change, so it must run ahead of ButtonStateSet.
    LRESULT current = SendMessageA(gShell.toolBar, TB_GETSTATE, kGridCommand, 0);
    if (current == -1)
        return;
    bool checked = current & TBSTATE_CHECKED;
    bool enabled = current & TBSTATE_ENABLED;
    LRESULT image = SendMessageA(gShell.toolBar, TB_GETBITMAP, kGridCommand, 0);
    // The image moves only when the check really changes: from image 10, state 1 gives 11, a
    // second state 1 stays at 11, and state 2 goes back to 10. A disabled button keeps its image.
    if (checked && enabled && state == 2)
        --image;
    else if (enabled && !checked && state == 1)
        ++image;
    SendMessageA(gShell.toolBar, TB_CHANGEBITMAP, kGridCommand, MAKELPARAM(image, 0));
}

// Addresses that would reach a command line as more than one argument are not opened.
bool AddressIsPlain(const char* address)
{
    // Read as unsigned, since with a signed char the bytes from 0x80 up would be negative and be
    // refused as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p)
        if (*p == '"' || *p == ' ' || *p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" ResultCode SProgressBarInit(HWND progressBar)
{
    gShell.progressBar = progressBar;
    return RC_OK;
}

extern "C" ResultCode SToolBarZoomComboInit(HWND zoomBox)
{
    // A null handle leaves the box remembered earlier in place.
    if (zoomBox)
        gShell.zoomCombo = zoomBox;
    return RC_OK;
}

extern "C" ResultCode SToolBarViewComboInit(HWND viewBox)
{
    if (viewBox)
        gShell.viewCombo = viewBox;
    return RC_OK;
}

extern "C" ResultCode SToolBarEnableInit(void)
{
    // Everything is switched off first, then the buttons for commands 100 and 101 are switched on
    // again.
    ResultCode result = SEToolbarEnable(0x7fffff, 0);
    if (result != RC_OK)
        return result;
    return SEToolbarEnable(0x3, 1);
}

extern "C" ResultCode SEProgressBarDisplay(void)
{
    // The bar is shown only along with a visible status bar, which is then redrawn at once.
    if (!gShell.progressBar || !gShell.statusBar || !IsWindowVisible(gShell.statusBar))
        return RC_FAIL;
    ShowWindow(gShell.progressBar, SW_SHOW);
    InvalidateRect(gShell.statusBar, nullptr, TRUE);
    UpdateWindow(gShell.statusBar);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    if (ProgressShown())
        ShowWindow(gShell.progressBar, SW_HIDE);
    char ready[64];
    ShellStringGet(IDS_READY, ready, sizeof ready);
    // The ready text is set even if the bar was already hidden.
    SEStatusTextSet(ready, 0);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t value)
{
    // With the bar hidden the value is dropped and gProgress keeps its old position.
    if (!ProgressShown())
        return RC_FAIL;
    gProgress = value > 100 ? 100 : value;
    ProgressShow();
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t step)
{
    if (!ProgressShown())
        return RC_FAIL;
    uint16_t value = static_cast<uint16_t>(gProgress + step);
    // A step of 10 from 95 gives 105, which is stored as 100.
    gProgress = value > 100 ? 100 : value;
    ProgressShow();
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    // Cleared even when the bar is hidden and RC_FAIL follows, so the next run of steps starts
    // from 0.
    gProgress = 0;
    if (!ProgressShown())
        return RC_FAIL;
    ProgressShow();
    return RC_OK;
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return gProgress;
}

extern "C" ResultCode SEProgressBarTextSet(const char* text1, const char* text2)
{
    std::string text;
    try {
        // The space is put in even when a text is null or empty: "Saving" with null gives "Saving
        // ".
        text = std::string(text1 ? text1 : "") + " " + (text2 ? text2 : "");
    } catch (...) {
        // Running out of memory becomes a result code here, so that no exception leaves through
        // the C interface.
        return RC_FAIL;
    }
    return SEStatusTextSet(text.c_str(), 0);
}

extern "C" ResultCode SEToolbarEnable(uint32_t mask, int32_t enable)
{
    if (!gShell.toolBar)
        return RC_FAIL;
    // Mask 0x10001, for example, reaches button 100 and the zoom box. A box that has not been
    // remembered yet is skipped without an error.
    for (const ToolbarBit& b : kToolbarBits) {
        if (!(mask & b.bit))
            continue;
        if (b.command)
            SendMessageA(gShell.toolBar, TB_ENABLEBUTTON, b.command, MAKELONG(enable ? TRUE : FALSE, 0));
        else if (HWND combo = b.bit == kZoomComboBit ? gShell.zoomCombo : gShell.viewCombo)
            EnableWindow(combo, enable ? TRUE : FALSE);
    }
    return RC_OK;
}

extern "C" ResultCode SEToolbarStateSet(uint32_t mask, int32_t state)
{
    if (!gShell.toolBar)
        return RC_FAIL;
    for (const ToolbarBit& b : kToolbarBits) {
        // The combo boxes have no pressed state, and the button of kRotate90Bit is left out as
        // well, though SEToolbarEnable does reach it.
        if (!(mask & b.bit) || !b.command || b.bit == kRotate90Bit)
            continue;
        // The picture is changed before the state, because GridImageSet compares the old state
        // with the new one. The lock button needs no such care: it gets image 23 for state 1 and
        // 22 for any other.
        if (b.command == kGridCommand)
            GridImageSet(state);
        else if (b.command == kLockCommand)
            SendMessageA(gShell.toolBar, TB_CHANGEBITMAP, kLockCommand, MAKELPARAM(state == 1 ? 23 : 22, 0));
        ButtonStateSet(b.command, state);
    }
    return RC_OK;
}

// Codes 3 to 8 come from the shell's own resources; the others are system cursors, with the arrow
// for an unknown code. LoadCursorA hands out shared cursors, so none is destroyed here.
extern "C" ResultCode SECursorSet(int32_t code)
{
    HCURSOR cursor = nullptr;
    switch (code) {
    case 2: cursor = LoadCursorA(nullptr, IDC_NO); break;
    case 3: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(128)); break;
    case 4: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(127)); break;
    case 5: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(161)); break;
    case 6: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(165)); break;
    case 7: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(166)); break;
    case 8: cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(202)); break;
    case 9: cursor = LoadCursorA(nullptr, IDC_WAIT); break;
    default: cursor = LoadCursorA(nullptr, IDC_ARROW); break;
    }
    if (!cursor)
        return RC_FAIL;
    SetCursor(cursor);
    return RC_OK;
}

extern "C" ResultCode SEViewDistAdjustTipTextSet(const char* text)
{
    HWND tip = gShell.distanceTip;
    // Having no tip on screen is normal and not an error.
    if (!tip || !IsWindow(tip))
        return RC_OK;
    RECT client;
    GetClientRect(tip, &client);
    HDC dc = GetDC(tip);
    if (!dc)
        return RC_OK;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // The old font is kept and put back before the device context is released. The stock font
    // itself needs no deleting.
    HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    DrawTextA(dc, text ? text : "", -1, &client, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, font);
    ReleaseDC(tip, dc);
    return RC_OK;
}

// Stands in front of the trackbar's own procedure, kept in gShell.trackbarProc. Other messages
// pass straight through, and without a saved procedure they go to DefWindowProcA.
LRESULT CALLBACK STrackbarPaintProc(HWND trackbar, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT || !gShell.trackbarProc)
        return gShell.trackbarProc ? CallWindowProcA(gShell.trackbarProc, trackbar, message, wParam, lParam)
                                   : DefWindowProcA(trackbar, message, wParam, lParam);
    // The original painting runs first, as it also validates the area to repaint; the drawing
    // below then covers its result.
    CallWindowProcA(gShell.trackbarProc, trackbar, message, wParam, lParam);
    RECT client;
    RECT thumb = {};
    GetClientRect(trackbar, &client);
    SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    HDC dc = GetDC(trackbar);
    if (!dc)
        return 0;
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HBRUSH marker = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(dc, marker);
    // With no pen the triangle is filled without an outline.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    int width = client.right - client.left;
    // The marker points up, its base on the lower edge of the thumb. With a client width of 21 and
    // a thumb from 40 to 50 the corners are (0,50), (20,50) and (10,40).
    POINT corners[3] = {{0, thumb.bottom}, {width - 1, thumb.bottom}, {width / 2, thumb.top}};
    Polygon(dc, corners, 3);
    // The brush has to be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(marker);
    ReleaseDC(trackbar, dc);
    return 0;
}

// The preview is a child window, so Windows destroys it along with its parent.
extern "C" HWND SECatalogPreviewCreate(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return CreateWindowExA(0, "CorvaneObjectViewerClass", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y,
                           width, height, parent, nullptr, gShell.program, nullptr);
}

// Tries the address itself, then the default browser with the address as its argument, and at last
// shows a message. An empty address, or one AddressIsPlain refuses, goes straight to the message.
// The result is RC_OK in each case.
extern "C" ResultCode SEHelpWeb(HWND window, const char* address)
{
    HWND owner = window ? window : gShell.frame;
    const char* text = address ? address : "";
    if (text[0] && AddressIsPlain(text)) {
        // Values up to 32 are errors, as with ShellExecute.
        if (ShellOpen(owner, text, nullptr) > 32)
            return RC_OK;
        char browser[1024] = "";
        if (DefaultInternetBrowserGet(browser) == RC_OK) {
            // The browser's program is run by its path alone.
            char* out = browser;
            // Quotes are taken out in place; this works because out never gets ahead of in.
            for (const char* in = browser; *in; ++in)
                if (*in != '"')
                    *out++ = *in;
            *out = '\0';
            if (browser[0] && ShellOpen(owner, browser, text) > 32)
                return RC_OK;
        }
    }
    char format[260];
    ShellStringGet(IDS_UNABLE_TO_OPEN, format, sizeof format);
    char message[1400];
    // Cut to the buffer if the address is very long.
    snprintf(message, sizeof message, format, text);
    ShellMessageBox(owner, message, MB_OK | MB_ICONEXCLAMATION);
    return RC_OK;
}

extern "C" ResultCode SEToolBarViewComboReset(HWND window)
{
    SView* record = SViewGet(window);
    // Needs both a view record for the window and a remembered view box.
    if (!record || !gShell.viewCombo)
        return RC_FAIL;
    return ESToolBarViewComboReset(record->view, gShell.viewCombo);
}
