// Linked into the test's own build of the shell library: the calls whose outcome depends on
// the machine, and Save As (built with the shell's commands), answered by the test. The test
// program reaches the answers through the exports below.
#include <windows.h>
#include <stdint.h>
#include <algorithm>
#include <string>
#include <vector>
#include "kvengine.h"
#include "uishell.h"
#include "../../uishell/shell.h"
#include "worldwin.h"

namespace {

int32_t gBits = 32;
// What the next opens answer, in order; every further one answers the last.
std::vector<INT_PTR> gOpenResults = {33};
size_t gOpenNext = 0;
std::string gBrowser;
std::vector<std::string> gOpens;
ResultCode gSaveAsResult = RC_OK;
int gSaveAsCalls = 0;

// The modified mark of the last file the shell closed, when it closed it.
int32_t gCloseMark = -1000;

bool gInfoFails = false;
bool gModeGiven = false;
EditModeFlags gMode = 0;

} // namespace

extern "C" ESInfo* __real_ESWindowInfoGet(int32_t view);
extern "C" ResultCode __real_EdModeGet(EditModeFlags* flags);

#define SEAM_EXPORT extern "C" __declspec(dllexport)

SEAM_EXPORT void SeamBitsSet(int32_t bits) { gBits = bits; }
SEAM_EXPORT void SeamOpenResultsSet(const INT_PTR* results, int count)
{
    gOpenResults.assign(results, results + count);
    gOpenNext = 0;
}
// The default browser's program as the registry would give it; empty: none.
SEAM_EXPORT void SeamBrowserSet(const char* program) { gBrowser = program; }
SEAM_EXPORT void SeamSaveAsResultSet(ResultCode result) { gSaveAsResult = result; }
// The view's names cannot be had: a view window's title then fails.
SEAM_EXPORT void SeamInfoFail(int fail) { gInfoFails = fail != 0; }
// The edit-mode word the shell reads; given 0, the engine's own again.
SEAM_EXPORT void SeamModeSet(int given, EditModeFlags flags)
{
    gModeGiven = given != 0;
    gMode = flags;
}
SEAM_EXPORT int SeamSaveAsCalls(void) { return gSaveAsCalls; }
SEAM_EXPORT int32_t SeamCloseMark(void) { return gCloseMark; }
// The window the distance tip draws into (the views' trackbar drag makes it).
SEAM_EXPORT void SeamDistanceTipSet(HWND tip) { gShell.distanceTip = tip; }
// The opens asked for since the last call, "file|parameters" each, one per line.
SEAM_EXPORT void SeamOpensTake(char* text, int size)
{
    std::string all;
    for (const std::string& s : gOpens)
        all += s + "\n";
    gOpens.clear();
    lstrcpynA(text, all.c_str(), size);
}

extern "C" int32_t __wrap_DisplayBitsPerPixel(HWND)
{
    return gBits;
}

extern "C" INT_PTR __wrap_ShellOpen(HWND, const char* file, const char* parameters)
{
    gOpens.push_back(std::string(file ? file : "") + "|" + (parameters ? parameters : ""));
    INT_PTR result = gOpenResults.empty() ? 2 : gOpenResults[std::min(gOpenNext, gOpenResults.size() - 1)];
    ++gOpenNext;
    return result;
}

extern "C" ResultCode __wrap_DefaultInternetBrowserGet(char* out)
{
    if (gBrowser.empty())
        return RC_FAIL;
    lstrcpynA(out, gBrowser.c_str(), MAX_PATH);
    return RC_OK;
}

extern "C" ResultCode __real_SMenuFileSaveAs(HWND, int32_t, HWND, int32_t);
namespace {
bool gSaveAsReal = false;
}

// Save As that ends without saving the file itself (as after an export), or a given failure.
extern "C" ResultCode __wrap_SMenuFileSaveAs(HWND window, int32_t id, HWND control, int32_t code)
{
    ++gSaveAsCalls;
    if (gSaveAsReal)
        return __real_SMenuFileSaveAs(window, id, control, code);
    return gSaveAsResult;
}

extern "C" ESInfo* __wrap_ESWindowInfoGet(int32_t view)
{
    return gInfoFails ? nullptr : __real_ESWindowInfoGet(view);
}

extern "C" ResultCode __wrap_EdModeGet(EditModeFlags* flags)
{
    if (!gModeGiven)
        return __real_EdModeGet(flags);
    *flags = gMode;
    return RC_OK;
}

extern "C" ResultCode __real_ESFileClose(int32_t view);
extern "C" ResultCode __wrap_ESFileClose(int32_t view)
{
    int32_t mark = 0;
    gCloseMark = ESFileIsDirty(view, &mark) == 1 ? mark : 0;
    return __real_ESFileClose(view);
}

// The engine does not make view windows yet: a view it cannot show gets its window from the
// shell here, as the engine's own show will ask for it.
extern "C" ResultCode __real_ESWindowViewShow(int32_t view);
extern "C" ResultCode __wrap_ESWindowViewShow(int32_t view)
{
    ResultCode result = __real_ESWindowViewShow(view);
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (result != RC_OK && entry && !entry->window)
        result = SEWindowNew(view, ESFileTypeGet(view));
    return result;
}

// ---- Save As itself, the brightness update, the print and page setup dialogs (whether Wine
// lists a printer depends on the machine), help, and catalogs handed to the world window. ----

namespace {

int gBrightnessUpdates = 0;
int32_t gPrintAnswer = 2;
HDC gPrintDC = nullptr;
PageSetupInfo gPageGiven = {};
PageSetupInfo gPageAnswer = {};
int32_t gPageResult = 2;
ULONG_PTR gHelpContext = 0;
int gWorldAdds = 0;

} // namespace

extern "C" ResultCode __real_ESBrightnessUpdate(void);
extern "C" ResultCode __real_WSWorldAdd(WorldTreeNode* node);

// Save As runs for real (1) or answers as set by SeamSaveAsResultSet (0).
SEAM_EXPORT void SeamSaveAsRealSet(int real) { gSaveAsReal = real != 0; }
SEAM_EXPORT int SeamBrightnessUpdates(void) { return gBrightnessUpdates; }
// The print dialog's answer (0 gives no device context, unless one is set).
SEAM_EXPORT void SeamPrintAnswerSet(int32_t answer) { gPrintAnswer = answer; }
// The device context the next print dialog hands over with its answer 0; the shell deletes it.
SEAM_EXPORT void SeamPrintDCSet(HDC dc) { gPrintDC = dc; }
// The page setup dialog: what it was given, and what it answers with.
SEAM_EXPORT void SeamPageSet(int32_t result, const PageSetupInfo* answer)
{
    gPageResult = result;
    gPageAnswer = *answer;
}
SEAM_EXPORT void SeamPageGiven(PageSetupInfo* given) { *given = gPageGiven; }
// The help context last asked for, then 0.
SEAM_EXPORT ULONG_PTR SeamHelpTake(void)
{
    ULONG_PTR context = gHelpContext;
    gHelpContext = 0;
    return context;
}
SEAM_EXPORT int SeamWorldAdds(void) { return gWorldAdds; }

extern "C" ResultCode __wrap_ESBrightnessUpdate(void)
{
    ++gBrightnessUpdates;
    return __real_ESBrightnessUpdate();
}

extern "C" int32_t __wrap_PrintDlgEdit(HWND, PRINTDLGA* print, PrintOptions*)
{
    print->hDC = gPrintAnswer == 0 ? gPrintDC : nullptr;
    gPrintDC = nullptr;
    return gPrintAnswer;
}

extern "C" int32_t __wrap_PageSetUpDlgEdit(HWND, PageSetupInfo* info)
{
    gPageGiven = *info;
    if (gPageResult == 0)
        *info = gPageAnswer;
    return gPageResult;
}

extern "C" int32_t __wrap_MainHelp(HWND, UStr, UINT, ULONG_PTR data)
{
    gHelpContext = data;
    return 0;
}

// ---- Camera Control's clock and camera calls, menu events, camera-path steps and the catalogs
// handed to the world window, observed by the command tests. -------------------------------

namespace {

bool gClockGiven = false;
DWORD gClock = 0;

struct CameraCall {
    int32_t rotate;                 // 0 a move, 1 a turn
    int32_t view;
    int32_t mode;
    float angle;
    float distance;
};
std::vector<CameraCall> gCameraCalls;

bool gMenuCaptured = false;
ResultCode gMenuResult = RC_OK;
std::vector<ESEvent> gMenuEvents;

int gPathSteps = 0;
DWORD gPathStepDelay = 0;
int gTicksDuringSteps = 0;

WorldTreeNode* gWorldNode = nullptr;

// Camera Control's failures: what cannot be loaded or drawn, and what the engine answers.
int gCameraFail = 0;
ResultCode gCameraResult = RC_OK;

} // namespace

extern "C" DWORD __real_ShellTickCount(void);
extern "C" ResultCode __real_ESToolsCameraMove(int32_t view, int32_t plane, float angle, float distance);
extern "C" ResultCode __real_ESToolsCameraRotate(int32_t view, int32_t axis, float angle);
extern "C" ResultCode __real_ESMenuSelect(ESEvent* event);
extern "C" ResultCode __real_ESPathRun(EPathPlay* play);
extern "C" int32_t __real_WSWorldAdd(WorldTreeNode* node);

// Given 1: the shell's clock reads ms until set again; given 0: the system's clock.
SEAM_EXPORT void SeamClockSet(int given, DWORD ms)
{
    gClockGiven = given != 0;
    gClock = ms;
}
// The camera calls since the last take, five words each (rotate, view, mode, angle, distance).
SEAM_EXPORT int SeamCameraCallsTake(float* out, int max)
{
    int n = 0;
    for (const CameraCall& c : gCameraCalls) {
        if (n >= max)
            break;
        float* w = out + 5 * n++;
        w[0] = static_cast<float>(c.rotate);
        w[1] = static_cast<float>(c.view);
        w[2] = static_cast<float>(c.mode);
        w[3] = c.angle;
        w[4] = c.distance;
    }
    gCameraCalls.clear();
    return n;
}
// Captured: menu events are recorded and answered with result, not sent to the engine.
SEAM_EXPORT void SeamMenuCapture(int captured, ResultCode result)
{
    gMenuCaptured = captured != 0;
    gMenuResult = result;
    gMenuEvents.clear();
}
SEAM_EXPORT int SeamMenuEventsTake(ESEvent* out, int max)
{
    int n = 0;
    for (const ESEvent& e : gMenuEvents)
        if (n < max)
            out[n++] = e;
    gMenuEvents.clear();
    return n;
}
// Each path step lasts at least delay ms; ticks posted while one ran are counted.
SEAM_EXPORT void SeamPathStepDelaySet(DWORD delay)
{
    gPathStepDelay = delay;
    gPathSteps = 0;
    gTicksDuringSteps = 0;
}
SEAM_EXPORT int SeamPathSteps(void) { return gPathSteps; }
SEAM_EXPORT int SeamTicksDuringSteps(void) { return gTicksDuringSteps; }
// The last catalog tree the shell handed to the world window.
SEAM_EXPORT WorldTreeNode* SeamWorldNode(void) { return gWorldNode; }

// 1: the aspect symbols cannot be loaded; 2: no picture can be drawn; 0: as they are.
SEAM_EXPORT void SeamCameraFail(int what) { gCameraFail = what; }
// Nonzero: the engine refuses every camera move and turn with it.
SEAM_EXPORT void SeamCameraResultSet(ResultCode result) { gCameraResult = result; }

extern "C" EMetafile* __real_EMetafileLoadFromResource(HINSTANCE module, LPCSTR name);
extern "C" ResultCode __real_EBitmapDraw(HDC dc, HBITMAP bitmap, HBITMAP mask, const RECT* source, int32_t x,
                                         int32_t y);

extern "C" EMetafile* __wrap_EMetafileLoadFromResource(HINSTANCE module, LPCSTR name)
{
    return gCameraFail == 1 ? nullptr : __real_EMetafileLoadFromResource(module, name);
}

extern "C" ResultCode __wrap_EBitmapDraw(HDC dc, HBITMAP bitmap, HBITMAP mask, const RECT* source, int32_t x,
                                         int32_t y)
{
    return gCameraFail == 2 ? RC_FAIL : __real_EBitmapDraw(dc, bitmap, mask, source, x, y);
}

extern "C" DWORD __wrap_ShellTickCount(void)
{
    return gClockGiven ? gClock : __real_ShellTickCount();
}

extern "C" ResultCode __wrap_ESToolsCameraMove(int32_t view, int32_t plane, float angle, float distance)
{
    gCameraCalls.push_back({0, view, plane, angle, distance});
    if (gCameraResult != RC_OK)
        return gCameraResult;
    return __real_ESToolsCameraMove(view, plane, angle, distance);
}

extern "C" ResultCode __wrap_ESToolsCameraRotate(int32_t view, int32_t axis, float angle)
{
    gCameraCalls.push_back({1, view, axis, angle, 0});
    if (gCameraResult != RC_OK)
        return gCameraResult;
    return __real_ESToolsCameraRotate(view, axis, angle);
}

extern "C" ResultCode __wrap_ESMenuSelect(ESEvent* event)
{
    if (!gMenuCaptured)
        return __real_ESMenuSelect(event);
    gMenuEvents.push_back(*event);
    return gMenuResult;
}

extern "C" ResultCode __wrap_ESPathRun(EPathPlay* play)
{
    ++gPathSteps;
    if (gPathStepDelay) {
        // A tick whose callback was already posting when the step began may still arrive.
        Sleep(10);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, SWM_PATHLISTTIMER, SWM_PATHLISTTIMER, PM_REMOVE)) {
        }
        Sleep(gPathStepDelay);
        while (PeekMessageA(&msg, nullptr, SWM_PATHLISTTIMER, SWM_PATHLISTTIMER, PM_REMOVE))
            ++gTicksDuringSteps;
    }
    return __real_ESPathRun(play);
}

extern "C" int32_t __wrap_WSWorldAdd(WorldTreeNode* node)
{
    ++gWorldAdds;
    gWorldNode = node;
    return __real_WSWorldAdd(node);
}

// The View popup's camera-path items, filled as the menu initialisation fills them.
ResultCode SViewPathListMenuFill(HMENU menu);
SEAM_EXPORT ResultCode SeamPathMenuFill(HMENU menu)
{
    return SViewPathListMenuFill(menu);
}

// ---- Views: the keys, the cursor, picks and the selection as a test scripts them, and the
// events handed to the engine. ------------------------------------------------------------
#include "viewseams.h"

namespace {

bool gKeysGiven = false;
uint32_t gKeys = 0;
bool gCursorGiven = false;
POINT gCursor = {};
bool gEnginePass = true;
ResultCode gEngineResult = RC_OK;
int32_t gFailAction = 0;
bool gPickGiven = false;
ESPickInfo gPick = {-1, -1, nullptr, -1};
bool gSelected = false;
std::vector<SeamEvent> gEvents;
int gCycles = 0;
int gCyclesElsewhere = 0;
DWORD gCycleThread = 0;
EdSelListEntry gSelEntry = {};
std::string gHoverText;
LList gSelList = {};

SeamEvent EventRecord(const ESEvent* event, const ESPickInfo* pick)
{
    SeamEvent r = {};
    r.kind = event->kind;
    r.view = event->view;
    r.x = event->x;
    r.y = event->y;
    r.action = event->action;
    r.detail = event->detail;
    r.flags = event->flags;
    r.vkey = event->vkey;
    r.keyData = event->keyData;
    if (event->character)
        lstrcpynA(r.character, event->character, sizeof r.character);
    if (pick) {
        r.pickGiven = 1;
        r.pick = *pick;
        if (pick->kind == 3 && pick->object)
            r.anchor = *static_cast<const POINT*>(pick->object);
        if (pick->kind == 4 && pick->object) {
            const SScrollEventInfo* scroll = static_cast<const SScrollEventInfo*>(pick->object);
            r.scrollControl = scroll->control;
            r.scrollCode = scroll->code;
            r.scrollPos = scroll->info ? scroll->info->nPos : 0;
        }
    }
    return r;
}

} // namespace

extern "C" int32_t __real_AsyncKeyDown(int32_t key);
extern "C" BOOL __real_CursorPosGet(POINT* point);
extern "C" ResultCode __real_ESMouse(ESEvent* event, ESPickInfo* pick);
extern "C" ResultCode __real_ESKey(ESEvent* event);
extern "C" ResultCode __real_ESPickScene(ESEvent* event, ESPickInfo* pick);
extern "C" EdSelListEntry* __real_EdSelListItem(RPartInst* inst);
extern "C" LList* __real_EdSelListGet(void);
extern "C" ResultCode __real_ESSceneCycle(int32_t view, int32_t unused);

SEAM_EXPORT void SeamKeysSet(int given, uint32_t keys)
{
    gKeysGiven = given != 0;
    gKeys = keys;
}
SEAM_EXPORT void SeamCursorSet(int given, int32_t x, int32_t y)
{
    gCursorGiven = given != 0;
    gCursor = {x, y};
}
SEAM_EXPORT void SeamEngineSet(int pass, ResultCode result, int32_t failAction)
{
    gEnginePass = pass != 0;
    gEngineResult = result;
    gFailAction = failAction;
}
SEAM_EXPORT void SeamPickSet(int given, const ESPickInfo* pick, int selected)
{
    gPickGiven = given != 0;
    gPick = pick ? *pick : ESPickInfo{-1, -1, nullptr, -1};
    gSelected = selected != 0;
}
// The text the engine gives for a hover tip; empty: the engine's own.
SEAM_EXPORT void SeamHoverTextSet(const char* text)
{
    gHoverText = text ? text : "";
}
SEAM_EXPORT int SeamEventsTake(SeamEvent* out, int max)
{
    int n = 0;
    for (const SeamEvent& e : gEvents)
        if (n < max)
            out[n++] = e;
    gEvents.clear();
    return n;
}
SEAM_EXPORT int SeamCyclesTake(uint32_t thread, int* otherThread)
{
    int n = gCycles;
    *otherThread = gCyclesElsewhere || (n && gCycleThread != thread);
    gCycles = gCyclesElsewhere = 0;
    return n;
}

extern "C" int32_t __wrap_AsyncKeyDown(int32_t key)
{
    if (!gKeysGiven)
        return __real_AsyncKeyDown(key);
    switch (key) {
    case VK_SHIFT: return (gKeys & SEAM_SHIFT) != 0;
    case VK_CONTROL: return (gKeys & SEAM_CTRL) != 0;
    case VK_LBUTTON: return (gKeys & SEAM_LBUTTON) != 0;
    case VK_RBUTTON: return (gKeys & SEAM_RBUTTON) != 0;
    }
    return 0;
}

extern "C" BOOL __wrap_CursorPosGet(POINT* point)
{
    if (!gCursorGiven)
        return __real_CursorPosGet(point);
    *point = gCursor;
    return TRUE;
}

extern "C" ResultCode __wrap_ESMouse(ESEvent* event, ESPickInfo* pick)
{
    gEvents.push_back(EventRecord(event, pick));
    if (gFailAction && event->action == gFailAction)
        return RC_FAIL;
    if (event->action == 64 && !gHoverText.empty() && pick && pick->object) {
        lstrcpynA(static_cast<char*>(pick->object), gHoverText.c_str(), 260);
        return RC_OK;
    }
    return gEnginePass ? __real_ESMouse(event, pick) : gEngineResult;
}

extern "C" ResultCode __wrap_ESKey(ESEvent* event)
{
    gEvents.push_back(EventRecord(event, nullptr));
    if (gFailAction && event->action == gFailAction)
        return RC_FAIL;
    return gEnginePass ? __real_ESKey(event) : gEngineResult;
}

extern "C" ResultCode __wrap_ESPickScene(ESEvent* event, ESPickInfo* pick)
{
    if (!gPickGiven)
        return __real_ESPickScene(event, pick);
    *pick = gPick;
    return RC_OK;
}

extern "C" EdSelListEntry* __wrap_EdSelListItem(RPartInst* inst)
{
    if (!gPickGiven)
        return __real_EdSelListItem(inst);
    gSelEntry.inst = inst;
    return gSelected && inst ? &gSelEntry : nullptr;
}

extern "C" LList* __wrap_EdSelListGet(void)
{
    if (!gPickGiven)
        return __real_EdSelListGet();
    return gSelected ? &gSelList : nullptr;
}

extern "C" ResultCode __wrap_ESSceneCycle(int32_t view, int32_t unused)
{
    if (gCycles && GetCurrentThreadId() != gCycleThread)
        gCyclesElsewhere = 1;
    gCycleThread = GetCurrentThreadId();
    ++gCycles;
    return __real_ESSceneCycle(view, unused);
}

// The circle path of a view, as its menu command starts (1) and stops (0) it.
ResultCode SCirclePathStart(SView* view);
ResultCode SCirclePathStop(SView* view);
SEAM_EXPORT ResultCode SeamCirclePath(SView* view, int start)
{
    return start ? SCirclePathStart(view) : SCirclePathStop(view);
}

// The next zoom or lens step of the zoom buttons.
float SZoomStepNext(float current, int32_t up, int32_t parallel);
SEAM_EXPORT float SeamZoomStepNext(float current, int32_t up, int32_t parallel)
{
    return SZoomStepNext(current, up, parallel);
}
