// The shell's menu, mouse and key events: the entry points, menu states, every menu command,
// mouse actions with their drag targets, the hover's cursor and position text, and keys.
// The engine's calls into scene editing, the editors, the wizard and the views pass through
// the redirects below (dispatch.wrap): while a test of this file runs they are recorded and
// answer what the test armed, or pass on to the real function.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "../calllog.h"
#include "../shared/fakeshell.h"
#include "core/scenebuild.h"
#include "editseams.h"
#include "fixturefiles.h"
#include "planwiz.h"
#include "scene_kit.h"
#include "uishell.h"

namespace {

// What the redirects share: the call log, the answers a test arms and the state the queries
// report. Assigning a fresh Seam{} switches recording off and drops every answer and hook at once.
struct Seam {
    bool on = false;
    CallLog log;
    // Keyed by function name, spelled as the redirect passes it to Seen. A name that is not in the
    // map still runs the real function, even while recording.
    std::map<std::string, ResultCode> armed;
    // What the selection, drag and edit-mode queries answer while a test runs.
    int32_t selected = 0;               // number of selected items
    // Copied out by EdSelListItemTypes as they stand. They are not derived from the selected
    // count, so a test has to set both to agree.
    uint32_t kinds = 0;                 // their kind flags
    int32_t dragging = 0;               // ghosts of a running drag
    // Separate from the switch above: with this false EdModeGet is not answered from here, even
    // while recording.
    bool modeArmed = false;
    EditModeFlags mode = 0;
    // Hooks for calls that fill outputs.
    std::function<RScene*(RScene*, EPickResult*)> pick;
    // Left empty, these hooks pass the call on and nothing is logged for it.
    std::function<ResultCode(RPartInst**, int32_t*)> pickObject;
    std::function<ResultCode(RClump*, RPartInst**, int32_t*)> handleFind;
    // Compared by address with the clump asked about. Null means that no clump counts as selected.
    RClump* selectedClump = nullptr;
};
Seam gSeam;

// Records a call; answers the armed result, else the real function's.
template <typename F>
ResultCode Seen(const char* name, std::vector<intptr_t> args, F real)
{
    // The hook in gEditSeams may take a call while recording is off. It returns true when it did
    // and leaves its result in this variable.
    ResultCode passed = RC_OK;
    if (!gSeam.on)
        return gEditSeams.passing && gEditSeams.passing(name, &passed) ? passed : real();
    // Logged before the answer is chosen, so a call that goes on to the real function stands in
    // the log ahead of the calls made inside it.
    gSeam.log.Add(Call{name, std::move(args), {}});
    auto it = gSeam.armed.find(name);
    return it != gSeam.armed.end() ? it->second : real();
}

// Pointers are logged as plain numbers and so compared by address, not by what they point to.
intptr_t I(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// A view reference as six arguments.
std::vector<intptr_t> R(const EViewRef* r)
{
    // A null reference still fills six places, so the arguments after it keep their positions in
    // the log.
    if (!r)
        return {0, 0, 0, 0, 0, 0};
    return {I(r->file), I(r->document), I(r->scene), I(r->view), I(r->window), I(r->viewport)};
}

std::vector<intptr_t> Join(std::vector<intptr_t> a, const std::vector<intptr_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<intptr_t> ER(const ESEvent* e, const EViewRef* r)
{
    // The event comes first, so in a logged call argument 1 is the file, 5 the window and 6 the
    // viewport.
    return Join({I(e)}, R(r));
}

std::vector<intptr_t> ERT(const ESEvent* e, const EViewRef* r, const EdDragTarget* t)
{
    // The target is logged by its fields, because its address would say nothing about what was
    // picked. It must not be null here.
    return Join(ER(e, r), {I(t->file), I(t->inst), t->handle});
}

// Has no entries, only a count. Code that walks it finds nothing, and code that reads the count
// sees the number the test chose.
LList gList{};

} // namespace

// The letters after SEAM_ name the parameters: V none, R the view reference, ER event and
// reference, with I, T or P for one more argument. The function's name becomes the log entry and
// the key for arming, so the three cannot drift apart. The linker's wrap option sends calls of the
// function to __wrap_ and leaves the original as __real_, so a new redirect also needs its name
// given to the linker.
#define SEAM_V(fn)                                                                                   \
    extern "C" ResultCode __real_##fn(void);                                                         \
    extern "C" ResultCode __wrap_##fn(void) { return Seen(#fn, {}, [] { return __real_##fn(); }); }
#define SEAM_R(fn)                                                                                   \
    extern "C" ResultCode __real_##fn(EViewRef*);                                                    \
    extern "C" ResultCode __wrap_##fn(EViewRef* r) { return Seen(#fn, R(r), [&] { return __real_##fn(r); }); }
#define SEAM_ER(fn)                                                                                  \
    extern "C" ResultCode __real_##fn(ESEvent*, EViewRef*);                                          \
    extern "C" ResultCode __wrap_##fn(ESEvent* e, EViewRef* r)                                       \
    {                                                                                                \
        return Seen(#fn, ER(e, r), [&] { return __real_##fn(e, r); });                               \
    }
#define SEAM_ERI(fn)                                                                                 \
    extern "C" ResultCode __real_##fn(ESEvent*, EViewRef*, int32_t);                                 \
    extern "C" ResultCode __wrap_##fn(ESEvent* e, EViewRef* r, int32_t d)                            \
    {                                                                                                \
        return Seen(#fn, Join(ER(e, r), {d}), [&] { return __real_##fn(e, r, d); });                 \
    }
// Logs the target's contents, unlike the pick record below, whose address is logged.
#define SEAM_ERT(fn)                                                                                 \
    extern "C" ResultCode __real_##fn(ESEvent*, EViewRef*, EdDragTarget*);                           \
    extern "C" ResultCode __wrap_##fn(ESEvent* e, EViewRef* r, EdDragTarget* t)                      \
    {                                                                                                \
        return Seen(#fn, ERT(e, r, t), [&] { return __real_##fn(e, r, t); });                        \
    }
// The pick record's address is logged, so a test can tell that the caller's own record was handed
// on and not a copy.
#define SEAM_ERP(fn)                                                                                 \
    extern "C" ResultCode __real_##fn(ESEvent*, EViewRef*, ESPickInfo*);                             \
    extern "C" ResultCode __wrap_##fn(ESEvent* e, EViewRef* r, ESPickInfo* p)                        \
    {                                                                                                \
        return Seen(#fn, Join(ER(e, r), {I(p)}), [&] { return __real_##fn(e, r, p); });              \
    }

SEAM_V(EdSelCut)
SEAM_V(EdSelCopy)
SEAM_V(EdSelDelete)
SEAM_V(EdSelObjViewsOpen)
SEAM_V(EdModeLockSync)
SEAM_V(EdSelListBoxesRemove)
SEAM_V(EdSelListBoxesAdd)
SEAM_V(EdPartListBoxesRemove)
SEAM_V(EdPartListBoxesAdd)
SEAM_V(EdDragFaceCycle)
SEAM_R(EToolbarStateSet)
SEAM_R(EdSelectAll)
SEAM_R(EdReportEdit)
SEAM_R(EScaleGridEdit)
SEAM_R(EViewReset)
SEAM_ER(EdSelPropsEdit)
SEAM_ER(EdSelPropertiesShow)
SEAM_ER(EdSelGoTo)
SEAM_ER(EdSelLock)
SEAM_ER(EdSelCatalogShow)
SEAM_ER(EdSceneEdit)
SEAM_ER(EdKeyCameraWalk)
SEAM_ER(EdKeyCameraPan)
SEAM_ER(EdKeyCameraTurn)
SEAM_ER(EdKeySelMove)
SEAM_ER(EdKeySelRotate)
SEAM_ERI(EdViewEdit)
SEAM_ERI(EdSceneInsert)
SEAM_ERI(EdViewInsert)
SEAM_ERT(EdGoToPicked)
SEAM_ERT(EdViewPickSelect)
SEAM_ERT(EdViewDragBegin)
SEAM_ERT(EdViewDragMove)
SEAM_ERT(EdViewDragEnd)
SEAM_ERT(EdViewDragCancel)
SEAM_ERP(EdPickNameGet)
SEAM_ERP(EWalkStep)
SEAM_ERP(EViewScrollEvent)
SEAM_ERP(EViewAutoScroll)
SEAM_ERP(EViewDistAdjust)

extern "C" ResultCode __real_ESViewRenderAllOpenViews(int32_t);
extern "C" ResultCode __wrap_ESViewRenderAllOpenViews(int32_t reset)
{
    return Seen("ESViewRenderAllOpenViews", {reset}, [&] { return __real_ESViewRenderAllOpenViews(reset); });
}

extern "C" ResultCode __real_EdClipBoardPaste(int32_t);
extern "C" ResultCode __wrap_EdClipBoardPaste(int32_t view)
{
    return Seen("EdClipBoardPaste", {view}, [&] { return __real_EdClipBoardPaste(view); });
}

extern "C" ResultCode __real_EdFilePropsShow(HWND, RFile*);
extern "C" ResultCode __wrap_EdFilePropsShow(HWND owner, RFile* file)
{
    return Seen("EdFilePropsShow", {I(owner), I(file)}, [&] { return __real_EdFilePropsShow(owner, file); });
}

extern "C" int32_t __real_WizardRun(EViewRef*);
extern "C" int32_t __wrap_WizardRun(EViewRef* r)
{
    return Seen("WizardRun", R(r), [&] { return __real_WizardRun(r); });
}

extern "C" ResultCode __real_ESceneBoxCompute(RPartInst*);
extern "C" ResultCode __wrap_ESceneBoxCompute(RPartInst* scene)
{
    return Seen("ESceneBoxCompute", {I(scene)}, [&] { return __real_ESceneBoxCompute(scene); });
}

extern "C" ResultCode __real_EUndo(RPartInst*);
extern "C" ResultCode __wrap_EUndo(RPartInst* scene)
{
    return Seen("EUndo", {I(scene)}, [&] { return __real_EUndo(scene); });
}

extern "C" ResultCode __real_EdViewInvalidate(RScene*, RCam*, HWND);
// Only the window is logged. A wrong scene or camera would not show in the recorded arguments.
extern "C" ResultCode __wrap_EdViewInvalidate(RScene* scene, RCam* camera, HWND window)
{
    return Seen("EdViewInvalidate", {I(window)}, [&] { return __real_EdViewInvalidate(scene, camera, window); });
}

extern "C" ResultCode __real_EdDragRotate(const int32_t*, float);
// The travel pointer is logged as an address and not read, which matters because the quarter-turn
// key passes the address -1. The angle loses its fraction, so 90.0f is logged as 90.
extern "C" ResultCode __wrap_EdDragRotate(const int32_t* travel, float angle)
{
    return Seen("EdDragRotate", {I(travel), static_cast<intptr_t>(angle)},
                [&] { return __real_EdDragRotate(travel, angle); });
}

extern "C" ResultCode __real_EdSelRotate(float);
extern "C" ResultCode __wrap_EdSelRotate(float angle)
{
    return Seen("EdSelRotate", {static_cast<intptr_t>(angle)}, [&] { return __real_EdSelRotate(angle); });
}

extern "C" ResultCode __real_EdModeGet(EditModeFlags*);
extern "C" ResultCode __wrap_EdModeGet(EditModeFlags* flags)
{
    // A null output is not answered here but left to the hook or the real function.
    if (gSeam.on && gSeam.modeArmed && flags) {
        *flags = gSeam.mode;
        return RC_OK;
    }
    return gEditSeams.modeGet ? gEditSeams.modeGet(flags) : __real_EdModeGet(flags);
}

extern "C" LList* __real_EdSelListGet(void);
// Has no __wrap_ name of its own: it takes effect only while a fixture has placed it in
// gEditSeams.selListGet. An empty selection is answered with null, not with a list whose count is
// 0.
static LList* SeamSelListGet(void)
{
    if (!gSeam.on)
        return __real_EdSelListGet();
    gList.count = gSeam.selected;
    return gSeam.selected ? &gList : nullptr;
}

extern "C" LList* __real_EdDragListGet(void);
extern "C" LList* __wrap_EdDragListGet(void)
{
    if (!gSeam.on)
        return gEditSeams.dragListGet ? gEditSeams.dragListGet() : __real_EdDragListGet();
    // Static so that the pointer stays valid after the return. The count is renewed at each call,
    // and null again means that no drag is running.
    static LList drag{};
    drag.count = gSeam.dragging;
    return gSeam.dragging ? &drag : nullptr;
}

extern "C" ResultCode __real_EdSelListItemTypes(uint32_t*, uint32_t*);
extern "C" ResultCode __wrap_EdSelListItemTypes(uint32_t* flags, uint32_t* count)
{
    // The outputs are filled after the result is known. An armed failure leaves them untouched,
    // and without an armed result the real function runs first and its outputs are then
    // overwritten.
    ResultCode rc = Seen("EdSelListItemTypes", {}, [&] { return __real_EdSelListItemTypes(flags, count); });
    if (gSeam.on && rc == RC_OK) {
        *flags = gSeam.kinds;
        *count = static_cast<uint32_t>(gSeam.selected);
    }
    return rc;
}

extern "C" int32_t __real_SEdReportWindowIsActive(void);
extern "C" int32_t __wrap_SEdReportWindowIsActive(void)
{
    // Armed with 1 this reads as an open report window, since the armed result is handed back as
    // the answer.
    return Seen("SEdReportWindowIsActive", {}, [] { return __real_SEdReportWindowIsActive(); });
}

extern "C" RScene* __real_EPickAtPoint(RScene*, int32_t, int32_t, RCam*, EPickResult*);
extern "C" RScene* __wrap_EPickAtPoint(RScene* scene, int32_t x, int32_t y, RCam* camera, EPickResult* result)
{
    // Recording alone is not enough here: without a pick hook the call goes to the shared hook or
    // the real picker, unlogged.
    if (!gSeam.on || !gSeam.pick)
        return gEditSeams.pickAtPoint ? gEditSeams.pickAtPoint(scene, x, y, camera, result)
                                      : __real_EPickAtPoint(scene, x, y, camera, result);
    gSeam.log.Add(Call{"EPickAtPoint", {I(scene), x, y, I(camera)}, {}});
    return gSeam.pick(scene, result);
}

extern "C" ResultCode __real_EdPickObject(ESEvent*, EViewRef*, RPartInst**, int32_t*);
extern "C" ResultCode __wrap_EdPickObject(ESEvent* e, EViewRef* r, RPartInst** inst, int32_t* handle)
{
    if (!gSeam.on || !gSeam.pickObject)
        return __real_EdPickObject(e, r, inst, handle);
    // Logs what the two outputs held on entry, before the hook overwrites them, so a test can
    // check the caller's starting values.
    gSeam.log.Add(Call{"EdPickObject", Join(ER(e, r), {I(*inst), *handle}), {}});
    return gSeam.pickObject(inst, handle);
}

extern "C" ResultCode __real_EdSelHandleFind(RClump*, RPartInst**, int32_t*);
extern "C" ResultCode __wrap_EdSelHandleFind(RClump* clump, RPartInst** inst, int32_t* handle)
{
    if (!gSeam.on || !gSeam.handleFind)
        return __real_EdSelHandleFind(clump, inst, handle);
    gSeam.log.Add(Call{"EdSelHandleFind", {I(clump)}, {}});
    return gSeam.handleFind(clump, inst, handle);
}

extern "C" EdSelListEntry* __real_EdSelListItemByClump(RClump*);
extern "C" EdSelListEntry* __wrap_EdSelListItemByClump(RClump* clump)
{
    // Only its address is used, as an answer that is not null. The entry has no contents that a
    // caller could read.
    static int entry;
    if (!gSeam.on)
        return __real_EdSelListItemByClump(clump);
    return clump && clump == gSeam.selectedClump ? reinterpret_cast<EdSelListEntry*>(&entry) : nullptr;
}

// The plane point itself: the hover's world point as the dispatcher worked it out.
extern "C" ResultCode __real_EdDragPlanePoint(const float*, const float*, RCam*, int32_t, int32_t, float*);
extern "C" ResultCode __wrap_EdDragPlanePoint(const float* point, const float* normal, RCam* camera, int32_t x,
                                              int32_t y, float* result)
{
    if (!gSeam.on)
        return __real_EdDragPlanePoint(point, normal, camera, x, y, result);
    // The log holds whole numbers, so the point is rounded to units and the normal is scaled by
    // 100. A point of (1.5, 2.5, 3.5) is logged as 2, 3, 4, since halves round away from zero, and
    // a normal of (0, 0, 1) as 0, 0, 100.
    gSeam.log.Add(Call{"EdDragPlanePoint",
                       {lroundf(point[0]), lroundf(point[1]), lroundf(point[2]), lroundf(normal[0] * 100),
                        lroundf(normal[1] * 100), lroundf(normal[2] * 100), x, y},
                       {}});
    // Hands the point back unprojected, so the text made from it shows exactly what the dispatcher
    // computed.
    memcpy(result, point, 3 * sizeof(float));
    return RC_OK;
}

// Writes the coordinates at full length, cut to the size the caller gives.
extern "C" ResultCode __real_EdPositionTextFormat(EViewRef*, float, float, float, char*, size_t);
extern "C" ResultCode __wrap_EdPositionTextFormat(EViewRef* r, float x, float y, float z, char* text, size_t size)
{
    if (!gSeam.on)
        return __real_EdPositionTextFormat(r, x, y, z, text, size);
    gSeam.log.Add(Call{"EdPositionTextFormat", Join(R(r), {static_cast<intptr_t>(size)}), {}});
    // snprintf never writes past size and ends the text with a zero, so at most size - 1
    // characters remain.
    snprintf(text, size, "( %.12f, %.12f, %.12f ) m", x, y, z);
    return RC_OK;
}

namespace {

// One open file of a document with a scene and a view, its view-map entry and windows.
class Dispatch : public ::testing::Test {
protected:
    SceneKit kit;
    Engine* engine = nullptr;
    RFile* file = nullptr;
    RPartInst* doc = nullptr;
    RPartInst* scene = nullptr;
    RPartInst* view = nullptr;
    HWND window = nullptr;
    HWND viewport = nullptr;
    int32_t index = -1;
    EViewRef ref{};
    ESEvent event{};

    // Builds the scene first and turns recording on afterwards, so the calls made while building
    // do not enter the log.
    void SetUp() override
    {
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        engine = kit.StartEngine();
        ASSERT_NE(ELClipBoardNew(engine), nullptr);
        doc = kit.Document(&file);
        EPropScene sceneRecord{};
        scene = kit.Part(PART_SCENE, doc, sceneRecord);
        // Made by the fixture and not by the kit, which is why TearDown frees it by hand.
        ASSERT_EQ(EUndoListNew(&scene->undo), RC_OK);
        EPropView viewRecord{};
        viewRecord.projection = 1;
        view = kit.Part(PART_VIEW, scene, viewRecord);
        window = WindowNew();
        viewport = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, window, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        index = kit.ViewMapAdd(doc, scene, view, viewport);
        ASSERT_GE(index, 0);
        // The map entry was added with the viewport only. The top window has to be filled in for
        // the resolved reference to match ref.
        ESViewMapPtr(engine, index)->window = window;
        // The reference the dispatcher is expected to resolve from the event's view number. The
        // tests compare it field by field through R.
        ref = EViewRef{file, doc, scene, view, window, viewport};
        event.view = index;
        // Two different numbers, so that swapped coordinates would show up in the logged picks and
        // popups.
        event.x = 12;
        event.y = 34;
        gFakeShell = FakeShell{};
        gSeam = Seam{};
        gSeam.on = true;
        // Nearly every command ends with the toolbar, so it is answered here and its real code
        // stays out of these tests.
        gSeam.armed["EToolbarStateSet"] = RC_OK;
        gEditSeams.selListGet = SeamSelListGet;
        // The lock state goes into the edit-mode word, whose changes are not built yet.
        gSeam.armed["EdModeLockSync"] = RC_OK;
    }

    void TearDown() override
    {
        // Recording and hooks go first. Some hooks refer to variables of the test body, which no
        // longer exist by now, so no call made by the cleanup below may reach them.
        gSeam = Seam{};
        gEditSeams = EditSeams{};
        EUndoListDel(scene->undo);
        ELClipBoardDel(engine);
        // Destroying the top window also destroys the viewport, its child.
        DestroyWindow(window);
        RenderClose();
    }

    // Forgets what was recorded but keeps what was armed: results, hooks, edit mode and selection
    // stay. Tests that loop over rows have to reset those themselves.
    void Clear()
    {
        gSeam.log.Clear();
        gFakeShell = FakeShell{};
    }

    // The names of the recorded calls.
    std::vector<std::string> Names() const { return gSeam.log.Names(); }

    // Puts one move step for a fresh 3D part into the scene's undo list, so that it is no longer
    // empty. A failed ASSERT in here ends only this helper, not the test that called it.
    void UndoStep()
    {
        EUndoListItem* step = nullptr;
        ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
        EPropPart record{};
        ASSERT_EQ(EUndoRecord(step, view, kit.Part(PART_3D, scene), &record, UNDO_MOVE), RC_OK);
        ASSERT_EQ(EUndoListItemAdd(scene->undo, step), RC_OK);
    }
};

// ---- Entry points ------------------------------------------------------------------------------

TEST_F(Dispatch, EntryPointsRefuseWithoutEngineEventOrViewBeforeAnyHandler)
{
    gSeam.modeArmed = true;
    gSeam.selected = 1;
    // The three ways to have no view: a negative number, a number without an entry in the view
    // map, and a valid number while no engine is set.
    struct Case {
        const char* what;
        int32_t view;
        bool engine;
    } cases[] = {{"view -1", -1, true}, {"no entry", 57, true}, {"engine not started", index, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        ESEvent e{};
        e.view = c.view;
        // The Edit menu's Cut, then a left click and the walk key: events that reach a handler
        // when the view is good, so an empty log means they were refused.
        e.kind = 5;
        e.action = 2;
        e.detail = 0x4;
        if (!c.engine)
            EngineSet(nullptr);
        EXPECT_EQ(ESMenuInit(&e), RC_FAIL);
        EXPECT_EQ(ESMenuSelect(&e), RC_FAIL);
        e.kind = 0;
        e.action = 16;
        e.detail = 1;
        EXPECT_EQ(ESMouse(&e, nullptr), RC_FAIL);
        e.kind = 1;
        e.action = 17;
        EXPECT_EQ(ESKey(&e), RC_FAIL);
        // Put back before the checks, so the next case and the tear-down find the engine again.
        EngineSet(engine);
        EXPECT_TRUE(Names().empty());
        EXPECT_TRUE(gFakeShell.menus.empty());
        // A refused menu command still sets the arrow; only an engine that is not started
        // answers before the dispatcher.
        EXPECT_EQ(gFakeShell.cursors, c.engine ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
    EXPECT_EQ(ESMenuInit(nullptr), RC_FAIL);
    EXPECT_EQ(ESMenuSelect(nullptr), RC_FAIL);
    EXPECT_EQ(ESMouse(nullptr, nullptr), RC_FAIL);
    EXPECT_EQ(ESKey(nullptr), RC_FAIL);
    // An entry whose paths lead nowhere fails its resolve.
    ESViewMapPtr(engine, index)->viewPath[0] = 40;
    // The entry exists but its path cannot be followed, so the failure comes from resolving the
    // view and not from looking up its number.
    event.kind = 1;
    event.action = 17;
    EXPECT_EQ(ESKey(&event), RC_FAIL);
}

// ---- Menu states ----------------------------------------------------------------------------

TEST_F(Dispatch, MenuStatesFollowSelectionEditModeClipboardAndUndoListButNotTheViewType)
{
    // The light has bit 0x4000 and the 3D part 0xA000, so a mixed selection has 0xE000. Object
    // needs a 3D part somewhere in the selection. Catalog also needs it to be the only item: one
    // part gives 0x400 | 0x800 = 0xC00, two give 0x400.
    struct Selection {
        const char* what;
        int32_t count;
        uint32_t kinds;
        uint32_t viewEnable;            // Object 0x400, Catalog 0x800
    } selections[] = {
        {"nothing", 0, 0, 0},
        {"one 3D part", 1, 0xA000, 0xC00},
        {"one light", 1, 0x4000, 0},
        {"two 3D parts", 2, 0xA000, 0x400},
        {"a part and a light", 2, 0xE000, 0x400},
    };
    // The three tools use the same bits in the menu as in the mode word. For 0x3A = 0x20 | 0x10 |
    // 0x8 | 0x2 the last bit belongs to no tool here, which leaves 0x38.
    struct Mode {
        EditModeFlags mode;
        uint32_t toolsEnable;           // Align to Grid 0x8, to Part 0x10, Smart 0x20
    } modes[] = {{0, 0}, {8, 0x8}, {16, 0x10}, {32, 0x20}, {0x3A, 0x38}};
    // Every View item whose state is set. What is not enabled out of these must be greyed, so the
    // two masks together always cover the group.
    const uint32_t viewItems = 0x10 | 0x20 | 0x400 | 0x800 | 0x1000;
    gSeam.modeArmed = true;
    for (const Selection& s : selections)
        for (const Mode& m : modes)
            for (int projection : {1, 0})
                for (int clip : {0, 1})
                    for (int undo : {0, 1}) {
                        SCOPED_TRACE(std::string(s.what) + " mode " + std::to_string(m.mode) + " projection " +
                                     std::to_string(projection) + " clipboard " + std::to_string(clip) +
                                     " undo " + std::to_string(undo));
                        gSeam.selected = s.count;
                        gSeam.kinds = s.kinds;
                        gSeam.mode = m.mode;
                        // One loop value sets the projection and both marker flags, so items 0x10
                        // and 0x20 are expected together or not at all.
                        SceneKit::Props<EPropView>(view)->projection = projection;
                        // Grid and light markers shown in the perspective rows only.
                        SceneKit::Props<EPropScene>(scene)->grid.flags = projection ? 0x2 : 0;
                        SceneKit::Props<EPropScene>(scene)->flags = projection ? 0x4 : 0;
                        // The clipboard and the undo list outlive a round of the loop, so each
                        // round empties them before it fills them.
                        ELClipBoardClear();
                        if (clip) {
                            ASSERT_EQ(EClipBoardItemAdd(EClipBoardItemNew(PART_3D, nullptr)), RC_OK);
                        }
                        EUndoListClear(scene->undo);
                        if (undo)
                            UndoStep();
                        // Drops what the preparation left behind, so that the shell's menu records
                        // come from the three calls below alone.
                        Clear();
                        for (int32_t group : {2, 4, 16}) {
                            event.action = group;
                            ASSERT_EQ(ESMenuInit(&event), RC_OK);
                        }
                        // 0x4C is Cut 0x4, Copy 0x8 and Delete 0x40, which need a selection. Undo
                        // 0x1 needs a step and Paste 0x10 an item. With a selection and a step but
                        // no item, 0x4D is enabled and 0x5D & ~0x4D = 0x10 is greyed.
                        const uint32_t editEnable = (undo ? 0x1 : 0) | (s.count ? 0x4C : 0) | (clip ? 0x10 : 0);
                        // Report, 0x1000, is enabled in every row because no report window is open
                        // here.
                        const uint32_t viewEnable = (projection ? 0x30 : 0) | s.viewEnable | 0x1000;
                        using M = std::tuple<int32_t, uint32_t, int32_t>;
                        // Each group reports twice, first the enabled items with 0, then the
                        // greyed ones with 1.
                        const std::vector<M> expected = {
                            M{2, editEnable, 0}, M{2, 0x5D & ~editEnable, 1},
                            M{4, viewEnable, 0}, M{4, viewItems & ~viewEnable, 1},
                            M{16, m.toolsEnable, 0}, M{16, 0x38 & ~m.toolsEnable, 1}};
                        EXPECT_EQ(gFakeShell.menus, expected);
                    }
}

TEST_F(Dispatch, MenuStatesOfOtherGroupsAreEmptyAndAFailingQueryTouchesNoMenu)
{
    using M = std::tuple<int32_t, uint32_t, int32_t>;
    // 3 would be groups 1 and 2 together if the number were read as flags. It gets empty masks, so
    // the group is compared as a whole.
    for (int32_t group : {1, 8, 32, 64, 3, 0}) {
        SCOPED_TRACE(group);
        Clear();
        event.action = group;
        ASSERT_EQ(ESMenuInit(&event), RC_OK);
        EXPECT_EQ(gFakeShell.menus, (std::vector<M>{M{group, 0, 0}, M{group, 0, 1}}));
    }
    // While a report window is open, Report is greyed.
    Clear();
    gSeam.armed["SEdReportWindowIsActive"] = 1;
    event.action = 4;
    ASSERT_EQ(ESMenuInit(&event), RC_OK);
    ASSERT_EQ(gFakeShell.menus.size(), 2u);
    // The item must move from the enabled mask to the greyed one, not merely vanish from the
    // first.
    EXPECT_EQ(std::get<1>(gFakeShell.menus[0]) & 0x1000, 0u);
    EXPECT_EQ(std::get<1>(gFakeShell.menus[1]) & 0x1000, 0x1000u);

    // No undo list, no clipboard, no scene record, a selection list without entries.
    intptr_t kept = 0;
    // Each row breaks one thing the states are read from and then mends it. The mending matters
    // beyond the loop, since the tear-down frees the undo list and the clipboard again.
    struct Failing {
        const char* what;
        int32_t group;
        std::function<void()> arm, disarm;
    } failing[] = {
        {"undo list", 2, [&] { EUndoListDel(scene->undo); scene->undo = nullptr; },
         [&] { EUndoListNew(&scene->undo); }},
        {"clipboard", 2, [&] { ELClipBoardDel(engine); }, [&] { ELClipBoardNew(engine); }},
        {"scene record", 4, [&] { kept = scene->propLoc; scene->propLoc = 0; },
         [&] { scene->propLoc = kept; }},
        {"selection types", 4, [] { gSeam.armed["EdSelListItemTypes"] = RC_FAIL; },
         [] { gSeam.armed.erase("EdSelListItemTypes"); }},
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.what);
        Clear();
        f.arm();
        event.action = f.group;
        EXPECT_EQ(ESMenuInit(&event), RC_FAIL);
        // The states are worked out before the shell is told anything, so a failure does not leave
        // a menu half updated.
        EXPECT_TRUE(gFakeShell.menus.empty());
        f.disarm();
    }
}

// ---- Menu commands --------------------------------------------------------------------------

struct CommandRow {
    // One menu item with all that choosing it must cause. The tests below run the same table for
    // success, cancel and failure.
    int32_t group;
    uint32_t item;
    const char* handler;                // null: no handler, only the steps
    std::vector<std::string> calls;     // every recorded call, in order
    // Expects the wait cursor, 9, and then the arrow, 1. Commands without it leave the cursor
    // alone when they succeed.
    bool wait;
    bool scrollBars;                    // scroll bars and distance slider refreshed
};

std::vector<CommandRow> CommandTable()
{
    // Short names for the steps that follow many handlers: toolbar, lock state and repaint.
    const std::string T = "EToolbarStateSet", L = "EdModeLockSync", V = "EdViewInvalidate";
    // The order inside a row is checked too: Cut syncs the lock state before it repaints, Delete
    // repaints first. Unknown items differ by group: in groups 2 and 8 they still refresh the
    // toolbar, in the others nothing is called.
    return {
        {1, 0x20, "EdFilePropsShow", {"EdFilePropsShow", T}, false, false},
        {1, 0x1, nullptr, {}, false, false},
        {2, 0x1, "EUndo", {"EUndo", V, L, T}, true, true},
        {2, 0x2, nullptr, {T}, false, false},
        {2, 0x4, "EdSelCut", {"EdSelCut", L, V, T}, true, false},
        {2, 0x8, "EdSelCopy", {"EdSelCopy", T}, true, false},
        {2, 0x10, "EdClipBoardPaste", {"EdClipBoardPaste", V, L, T}, true, true},
        {2, 0x40, "EdSelDelete", {"EdSelDelete", V, L, T}, true, true},
        {2, 0x80, "EdSelectAll", {"EdSelectAll", "ESViewRenderAllOpenViews", L, T}, true, false},
        {2, 0x400, nullptr, {T}, false, false},
        {2, 0x800, "EdSceneEdit", {"EdSceneEdit", T}, false, false},
        {2, 0x1000, "EdViewEdit", {"EdViewEdit", T}, false, false},
        {2, 0x2000, "EdSelPropsEdit", {"EdSelPropsEdit", T}, false, true},
        {2, 0x4000, "EdSelPropsEdit", {"EdSelPropsEdit", T}, false, true},
        {2, 0x8000, "EdSelPropsEdit", {"EdSelPropsEdit", T}, false, true},
        {2, 0x10000, "EdSelPropertiesShow", {"EdSelPropertiesShow", T}, false, false},
        {2, 0x20000, nullptr, {T}, false, false},
        {2, 0x40000, "EdSelGoTo", {"EdSelGoTo", T}, false, true},
        {2, 0x80000, "EdSelLock", {"EdSelLock", T}, false, false},
        {4, 0x400, "EdSelObjViewsOpen", {"EdSelObjViewsOpen"}, false, false},
        {4, 0x800, "EdSelCatalogShow", {"EdSelCatalogShow"}, false, false},
        {4, 0x1000, "EdReportEdit", {"EdReportEdit"}, false, false},
        {4, 0x2000, "EViewReset", {"EViewReset"}, false, false},
        {4, 0x20, nullptr, {}, false, false},
        {8, 0x1, "EdSceneInsert", {"EdSceneInsert", T}, false, false},
        {8, 0x2, "EdViewInsert", {"EdViewInsert", T}, false, false},
        {8, 0x4, nullptr, {T}, false, false},
        {16, 0x4, "EScaleGridEdit", {"EScaleGridEdit"}, false, false},
        {16, 0x40, "WizardRun", {"WizardRun", "ESceneBoxCompute"}, false, false},
        {16, 0x8, nullptr, {}, false, false},
        {32, 0x1, nullptr, {}, false, false},
        {64, 0x1, nullptr, {}, false, false},
    };
}

// The arguments each handler must receive: this event and the resolved view.
std::vector<intptr_t> HandlerArgs(const std::string& h, const ESEvent* e, const EViewRef* r)
{
    // Mirrors the argument lists the redirects log, so a handler whose parameters change needs
    // both places changed.
    if (h == "EdFilePropsShow")
        return {I(r->window), I(r->file)};
    if (h == "EUndo")
        return {I(r->scene)};
    if (h == "EdClipBoardPaste")
        return {e->view};
    if (h == "EdSelCut" || h == "EdSelCopy" || h == "EdSelDelete" || h == "EdSelObjViewsOpen")
        return {};
    if (h == "EdSelectAll" || h == "EdReportEdit" || h == "EViewReset" || h == "EScaleGridEdit" || h == "WizardRun")
        return R(r);
    // These three take one more number, and a menu command must pass 1 for it.
    if (h == "EdViewEdit" || h == "EdSceneInsert" || h == "EdViewInsert")
        return Join(ER(e, r), {1});
    // What remains are the handlers that take the event and the view reference. A new one of
    // another shape needs its own case above.
    return ER(e, r);
}

TEST_F(Dispatch, EveryMenuCommandReachesItsHandlerWithTheEventAndTheResolvedView)
{
    for (const CommandRow& row : CommandTable()) {
        SCOPED_TRACE(std::to_string(row.group) + "/" + std::to_string(row.item));
        Clear();
        // Arms every step of the row and not just the handler, so no real editing code runs and
        // the log holds only the dispatcher's own calls.
        for (const std::string& c : row.calls)
            gSeam.armed[c] = RC_OK;
        event.action = row.group;
        event.detail = static_cast<int32_t>(row.item);
        EXPECT_EQ(ESMenuSelect(&event), RC_OK);
        // Compares the whole sequence, so an extra, missing or misplaced step fails as well as a
        // wrong handler.
        EXPECT_EQ(Names(), row.calls);
        if (row.handler) {
            std::vector<Call> calls = gSeam.log.Of(row.handler);
            ASSERT_EQ(calls.size(), 1u);
            // The event is compared by address: the handler must get the caller's own event.
            EXPECT_EQ(calls[0].args, HandlerArgs(row.handler, &event, &ref));
        }
        for (const Call& c : gSeam.log.Of("EToolbarStateSet"))
            EXPECT_EQ(c.args, R(&ref));
        for (const Call& c : gSeam.log.Of("EdViewInvalidate"))
            EXPECT_EQ(c.args, std::vector<intptr_t>{I(viewport)});
        EXPECT_EQ(gFakeShell.cursors, (row.wait ? std::vector<int32_t>{9, 1} : std::vector<int32_t>{}));
        // Both resets go to the top window and not to the viewport, and happen once.
        const std::vector<HWND> bars = row.scrollBars ? std::vector<HWND>{window} : std::vector<HWND>{};
        EXPECT_EQ(gFakeShell.scrollBarResets, bars);
        EXPECT_EQ(gFakeShell.distAdjustResets, bars);
        // The next row must not inherit this one's answers. Clearing also drops what SetUp armed,
        // so the toolbar is armed again.
        gSeam.armed.clear();
        gSeam.armed["EToolbarStateSet"] = RC_OK;
    }
}

TEST_F(Dispatch, ACancelEndsACommandWithNothingAfterAndAFailureSetsTheArrow)
{
    for (const CommandRow& row : CommandTable()) {
        // Without a handler there is no call whose result could be a cancel or a failure.
        if (!row.handler)
            continue;
        SCOPED_TRACE(row.handler);
        event.action = row.group;
        event.detail = static_cast<int32_t>(row.item);
        // RC_STRING is used as an ordinary failure. It must come back unchanged, while a cancel is
        // reported as RC_OK.
        for (ResultCode code : {RC_CANCELLED, RC_STRING}) {
            Clear();
            for (const std::string& c : row.calls)
                gSeam.armed[c] = RC_OK;
            gSeam.armed[row.handler] = code;
            EXPECT_EQ(ESMenuSelect(&event), code == RC_CANCELLED ? RC_OK : code);
            ASSERT_FALSE(Names().empty());
            // The handler is the last thing logged: no repaint, no lock state and no toolbar
            // follow in either case.
            EXPECT_EQ(Names().back(), row.handler);
            if (code == RC_CANCELLED) {
                // A cancel gives the same cursors as a success, so a command without the wait
                // cursor does not touch the cursor at all.
                EXPECT_EQ(gFakeShell.cursors, (row.wait ? std::vector<int32_t>{9, 1} : std::vector<int32_t>{}));
            } else {
                ASSERT_FALSE(gFakeShell.cursors.empty());
                // Only the last cursor is checked, because a command with the wait cursor has set
                // others before. The arrow is set even where no wait cursor was shown.
                EXPECT_EQ(gFakeShell.cursors.back(), 1);
            }
        }
        gSeam.armed.clear();
        gSeam.armed["EToolbarStateSet"] = RC_OK;
    }
    // A failing toolbar is the command's failure.
    Clear();
    // Item 0x2 has no handler in the Edit group, so the toolbar is the only call and its result
    // becomes the command's.
    gSeam.armed["EToolbarStateSet"] = RC_NOMEM;
    event.action = 2;
    event.detail = 0x2;
    EXPECT_EQ(ESMenuSelect(&event), RC_NOMEM);
    EXPECT_EQ(gFakeShell.cursors, std::vector<int32_t>{1});
}

TEST_F(Dispatch, UndoReplaysTheSceneAndPasteAndDeleteNeedTheRendererObjects)
{
    // An empty undo list: the undo module's answer, under the wait cursor, then the refresh.
    event.action = 2;
    event.detail = 0x1;
    // Neither the undo nor the repaint is armed, so both are logged and then run for real.
    EXPECT_EQ(ESMenuSelect(&event), RC_OK);
    EXPECT_EQ(gSeam.log.Names(), (std::vector<std::string>{"EUndo", "EdViewInvalidate", "EdModeLockSync",
                                                           "EToolbarStateSet"}));
    EXPECT_EQ(gFakeShell.cursors, (std::vector<int32_t>{9, 1}));

    // Taken away for two commands only and put back below, because later steps of the test and the
    // tear-down still use the scene.
    RScene* kept = SceneKit::Render<RSceneRender>(scene)->scene;
    SceneKit::Render<RSceneRender>(scene)->scene = nullptr;
    for (uint32_t item : {0x10u, 0x40u}) {
        SCOPED_TRACE(item);
        Clear();
        // The handlers would succeed if they were reached, so the failure below can come only from
        // the check made ahead of them.
        gSeam.armed["EdClipBoardPaste"] = gSeam.armed["EdSelDelete"] = RC_OK;
        event.detail = static_cast<int32_t>(item);
        EXPECT_EQ(ESMenuSelect(&event), RC_FAIL);
        EXPECT_TRUE(Names().empty());
        EXPECT_EQ(gFakeShell.cursors.back(), 1);
    }
    SceneKit::Render<RSceneRender>(scene)->scene = kept;

    // The wizard's failure is returned without the scene box.
    Clear();
    // The scene box is computed after the wizard has succeeded, so the log must end with the
    // wizard.
    gSeam.armed["WizardRun"] = RC_FILE;
    event.action = 16;
    event.detail = 0x40;
    EXPECT_EQ(ESMenuSelect(&event), RC_FILE);
    EXPECT_EQ(Names(), std::vector<std::string>{"WizardRun"});
}

// ---- Mouse -------------------------------------------------------------------------------------

TEST_F(Dispatch, MouseActionsReachTheirHandlers)
{
    RPartInst* part = kit.Part(PART_3D, scene);
    // A pick of kind 2 is a part. Its file is given by the index of the open file, which the
    // dispatcher turns back into the file for the target below.
    ESPickInfo pick{2, -1, part, file->openFileIndex};
    const EdDragTarget target{file, part, -1};
    // Dragging within the view and dragging from the catalog use different action numbers but
    // reach the same handlers. The catalog rows have no button and no selection, so their path
    // must not depend on either.
    struct Row {
        const char* what;
        int32_t action, button, selected;
        EditModeFlags mode;
        std::vector<std::string> calls;
        bool scrollBars;
    } rows[] = {
        {"click, nothing selected", 16, 1, 0, 0, {"EdModeLockSync", "EToolbarStateSet"}, false},
        {"click, selection", 16, 1, 1, 0, {"EdViewPickSelect", "EdModeLockSync", "EToolbarStateSet"}, false},
        {"click in Go To", 16, 1, 1, 0x44, {"EdGoToPicked", "EdModeLockSync", "EToolbarStateSet"}, false},
        {"middle click", 16, 4, 1, 0, {"EToolbarStateSet"}, false},
        {"double click", 32, 1, 1, 0, {"EdViewPickSelect", "EdModeLockSync", "EToolbarStateSet"}, false},
        {"right double click", 32, 2, 1, 0, {"EToolbarStateSet"}, false},
        {"drag begin", 256, 1, 1, 0, {"EdViewDragBegin", "EdModeLockSync"}, false},
        {"catalog item enters", 0x1000, 0, 0, 0, {"EdViewDragBegin", "EdModeLockSync"}, false},
        {"drag move", 512, 0, 1, 0, {"EdViewDragMove"}, false},
        {"catalog item moves", 0x2000, 0, 0, 0, {"EdViewDragMove"}, false},
        {"drop", 768, 1, 1, 0, {"EdViewDragEnd", "EToolbarStateSet"}, true},
        {"catalog item dropped", 0x3000, 0, 0, 0, {"EdViewDragEnd", "EToolbarStateSet"}, true},
        {"drag cancelled", 1024, 1, 1, 0, {"EdViewDragCancel"}, false},
        {"catalog item leaves", 0x4000, 0, 0, 0, {"EdViewDragCancel"}, false},
        {"walk step", 80, 0, 0, 0, {"EWalkStep"}, false},
        {"hover text", 64, 0, 0, 0, {"EdPickNameGet"}, false},
        {"unknown", 999, 1, 1, 0, {}, false},
    };
    gSeam.modeArmed = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Clear();
        // Clearing the selection is reached through gEditSeams and not through Seen, so this hook
        // writes the log entry itself. That keeps it in order with the other calls.
        gEditSeams.selListClear = [](EViewRef* cleared) {
            gSeam.log.Add(Call{"EdSelListClear", R(cleared), {}});
            return RC_OK;
        };
        for (const std::string& c : r.calls)
            gSeam.armed[c] = RC_OK;
        gSeam.selected = r.selected;
        gSeam.mode = r.mode;
        event.action = r.action;
        event.detail = r.button;
        EXPECT_EQ(ESMouse(&event, &pick), RC_OK);
        std::vector<std::string> calls = r.calls;
        // A left double click first clears the selection and then goes on like a click, so the
        // clear belongs in front of the row's calls.
        if (r.action == 32 && r.button == 1)
            calls.insert(calls.begin(), "EdSelListClear");
        EXPECT_EQ(Names(), calls);
        // Checks each call by the shape of its arguments: the view alone, the pick record by
        // address, or the target by its contents. The lock sync takes none and is skipped.
        for (const Call& c : gSeam.log.All()) {
            if (c.name == "EToolbarStateSet" || c.name == "EdSelListClear") {
                EXPECT_EQ(c.args, R(&ref));
            } else if (c.name == "EWalkStep" || c.name == "EdPickNameGet") {
                EXPECT_EQ(c.args, Join(ER(&event, &ref), {I(&pick)}));
            } else if (c.name != "EdModeLockSync") {
                EXPECT_EQ(c.args, ERT(&event, &ref, &target)) << c.name;
            }
        }
        // Only a finished drop can change what the scroll bars and the slider show, so only those
        // rows expect a reset.
        const std::vector<HWND> bars = r.scrollBars ? std::vector<HWND>{window} : std::vector<HWND>{};
        EXPECT_EQ(gFakeShell.scrollBarResets, bars);
        EXPECT_EQ(gFakeShell.distAdjustResets, bars);
        gSeam.armed.clear();
        gSeam.armed["EToolbarStateSet"] = RC_OK;
    }
}

TEST_F(Dispatch, MouseResultsAndTheShellsOwnRequestsPassedOnUnread)
{
    // A click that only cleared the selection counts as done; a drag that may not start ends there.
    gSeam.modeArmed = true;
    gSeam.selected = 1;
    // For a click the cancel is turned into RC_OK and the toolbar is still refreshed.
    gSeam.armed["EdViewPickSelect"] = RC_CANCELLED;
    gSeam.armed["EdModeLockSync"] = RC_OK;
    event.action = 16;
    event.detail = 1;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_OK);
    EXPECT_EQ(gSeam.log.Count("EToolbarStateSet"), 1);
    Clear();
    // For the start of a drag the same code is returned as it is, and the lock state is not
    // synced.
    gSeam.armed["EdViewDragBegin"] = RC_CANCELLED;
    event.action = 256;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_CANCELLED);
    EXPECT_EQ(Names(), std::vector<std::string>{"EdViewDragBegin"});
    // Any failure of the hover text is 1; a failed drop refreshes nothing.
    Clear();
    // RC_STRING goes in and RC_FAIL comes out, so the handler's own code is lost here. The failed
    // drop below keeps its code.
    gSeam.armed["EdPickNameGet"] = RC_STRING;
    event.action = 64;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_FAIL);
    Clear();
    gSeam.armed["EdViewDragEnd"] = RC_RENDER;
    event.action = 768;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_RENDER);
    EXPECT_TRUE(gFakeShell.scrollBarResets.empty());
    EXPECT_EQ(gSeam.log.Count("EToolbarStateSet"), 0);

    // Scroll bars, auto-scroll and the slider get the shell's record as it came.
    int32_t scrollInfo[4] = {};
    // The record's pointer leads to four plain numbers, not to a part, and its file index is -1.
    // Treating it as a pick would read those numbers as a part.
    ESPickInfo request{4, -1, scrollInfo, -1};
    // Two action numbers share the scroll handler. It still gets the event, so it can tell them
    // apart.
    const std::pair<int32_t, const char*> shellActions[] = {
        {0x4001, "EViewScrollEvent"}, {0x4002, "EViewScrollEvent"}, {0x4003, "EViewAutoScroll"},
        {0x4004, "EViewDistAdjust"}};
    for (const auto& a : shellActions) {
        SCOPED_TRACE(a.second);
        Clear();
        gSeam.armed[a.second] = RC_OK;
        event.action = a.first;
        event.detail = 0;
        EXPECT_EQ(ESMouse(&event, &request), RC_OK);
        EXPECT_EQ(Names(), std::vector<std::string>{a.second});
        EXPECT_EQ(gSeam.log.All().at(0).args, Join(ER(&event, &ref), {I(&request)}));
    }
    // A drag move without a picked part has nothing to move.
    Clear();
    // Nothing is armed any more, so a handler reached from here would run for real.
    gSeam.armed.clear();
    event.action = 512;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_CANCELLED);
}

TEST_F(Dispatch, TheDragTargetComesFromPartAndHandlePicksOnly)
{
    RPartInst* part = kit.Part(PART_3D, scene);
    // The picks of kind 0 and 3 below point to these numbers. Reading them as a part would give a
    // target, so an empty one shows they were left alone.
    int32_t words[2] = {3, 4};
    // A part pick (kind 2) always gives handle -1, even though the record says 7. A handle pick
    // (kind 5) keeps its number, 3. For kind -1 the file index is valid, yet the target stays
    // empty, the file included.
    struct Row {
        ESPickInfo pick;
        EdDragTarget target;
    } rows[] = {
        {{2, 7, part, file->openFileIndex}, {file, part, -1}},
        {{5, 3, part, file->openFileIndex}, {file, part, 3}},
        {{-1, -1, nullptr, file->openFileIndex}, {}},
        {{0, -1, words, -1}, {}},
        {{3, -1, words, -1}, {}},
    };
    gSeam.armed["EdViewDragBegin"] = RC_OK;
    gSeam.armed["EdModeLockSync"] = RC_OK;
    event.action = 256;
    // Starting a drag is used because its handler receives the target, which the log then shows
    // field by field.
    for (Row& r : rows) {
        SCOPED_TRACE(r.pick.kind);
        Clear();
        ASSERT_EQ(ESMouse(&event, &r.pick), RC_OK);
        EXPECT_EQ(gSeam.log.Of("EdViewDragBegin").at(0).args, ERT(&event, &ref, &r.target));
    }
    Clear();
    const EdDragTarget none{};
    ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
    EXPECT_EQ(gSeam.log.Of("EdViewDragBegin").at(0).args, ERT(&event, &ref, &none));
}

TEST_F(Dispatch, ARightClickShowsThePartPopupOverASelectedPartAndTheViewPopupElsewhere)
{
    RPartInst* part = kit.Part(PART_3D, scene);
    RPartInst* other = kit.Part(PART_3D, scene);
    std::vector<std::vector<intptr_t>> added;
    // Makes the first part the only selected one. The entry's address is all that is used of it.
    gEditSeams.selListItem = [part](RPartInst* inst) {
        static int entry;
        return inst == part ? reinterpret_cast<EdSelListEntry*>(&entry) : nullptr;
    };
    // Notes what is put into the selection, with the scene, view and file it is added under.
    gEditSeams.selListAdd = [&](RPartInst* inst, RPartInst* s, RPartInst* v, RFile* f) {
        added.push_back({I(inst), I(s), I(v), I(f)});
        return RC_OK;
    };
    // Popup 0 is the part's menu and 1 the view's. An unselected part counts like empty space.
    struct Row {
        RPartInst* under;
        int32_t popup;
    } rows[] = {{part, 0}, {other, 1}, {nullptr, 1}};
    event.action = 16;
    event.detail = 2;
    for (const Row& r : rows) {
        Clear();
        added.clear();
        // The hook refers to the current row, so it is set anew in each round. The last one
        // outlives its row and must not be called after the loop.
        gSeam.pickObject = [&r](RPartInst** inst, int32_t*) {
            *inst = r.under;
            return RC_OK;
        };
        ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
        // The pick starts from none and -1.
        EXPECT_EQ(gSeam.log.Of("EdPickObject").at(0).args, Join(ER(&event, &ref), {0, -1}));
        using P = std::tuple<HWND, int32_t, int32_t, int32_t>;
        EXPECT_EQ(gFakeShell.popups, std::vector<P>{P(window, 12, 34, r.popup)});
        // A right click on a selected part adds it once more, which makes it the newest entry. In
        // the other rows nothing may be added.
        const std::vector<std::vector<intptr_t>> newest = {{I(part), I(scene), I(view), I(file)}};
        EXPECT_EQ(added, r.popup == 0 ? newest : std::vector<std::vector<intptr_t>>{});
        EXPECT_EQ(gSeam.log.Count("EToolbarStateSet"), 1);
    }
}

// ---- Hover -------------------------------------------------------------------------------------

class Hover : public Dispatch {
protected:
    // Two levels on purpose: the hit names the leaf, while selection and handles know the root.
    // The dispatcher has to climb from one to the other.
    RClump* root = nullptr;
    RClump* leaf = nullptr;
    int32_t handleUnder = -1;

    void SetUp() override
    {
        // Has to run first: it opens the renderer that the clumps below need and resets gSeam,
        // which would wipe hooks set before it.
        Dispatch::SetUp();
        // A part moved to (1, 2, 3), hit at (0.5, 0.5, 0.5) of its leaf, facing +z.
        root = BoxClump(1, 1, 1);
        leaf = BoxClump(1, 1, 1);
        RenderClumpChildAdd(root, leaf);
        RMtx* m = RenderMatrixCreate();
        const RVec move{1, 2, 3};
        RenderMatrixTranslate(m, &move, RCOMBINE_REPLACE);
        RenderClumpTransform(root, m, RCOMBINE_REPLACE);
        RenderMatrixDestroy(m);
        SetHit(1, 0.5f);
        // Reports the handle only when asked about the root. A lookup with the leaf finds none,
        // and the handle rows would then show the wrong cursor.
        gSeam.handleFind = [this](RClump* clump, RPartInst** inst, int32_t* handle) {
            *handle = clump == root ? handleUnder : -1;
            *inst = nullptr;
            return RC_OK;
        };
        gSeam.modeArmed = true;
        // Action 48 with no button held is the plain hover.
        event.action = 48;
        event.detail = 0;
    }

    void TearDown() override
    {
        // Before the base class closes the renderer, while the clumps can still be destroyed.
        RenderClumpDestroy(root);
        Dispatch::TearDown();
    }

    // Kind 1 is a hit on the leaf, 0 is empty space, and other kinds are objects the hover
    // ignores. With ran false the pick itself fails, which is different from finding nothing.
    void SetHit(int32_t kind, float at, bool ran = true)
    {
        // The arguments are captured by value, because the hook is called long after this function
        // has returned.
        gSeam.pick = [=, this](RScene*, EPickResult* result) -> RScene* {
            if (!ran)
                return nullptr;
            result->kind = kind;
            result->object = leaf;
            result->point[0] = result->point[1] = result->point[2] = at;
            // Sets only z. The x and y keep what the caller put there, so the expected normal (0,
            // 0, 1) also needs the caller to pass a zeroed result.
            result->normal[2] = 1;
            // Returning the scene reports that the pick ran. Null is the failure case above.
            return SceneKit::Render<RSceneRender>(scene)->scene;
        };
    }
};

TEST_F(Hover, TheCursorShowsWhatLiesUnderTheMouse)
{
    // Go To wins over all else, although 0x44 also holds the size-handle bit 0x4. After it a
    // handle under the mouse decides: 6 in size mode and 7 in rotate mode. Then a selected part
    // gives 5, or 7 with Shift, and the arrow, 1, is left for the rest.
    struct Row {
        const char* what;
        EditModeFlags mode;
        int32_t selected;
        bool partSelected;
        int32_t handle;
        uint32_t keys;
        int32_t cursor;
    } rows[] = {
        {"Go To", 0x44, 1, true, -1, 0, 8},
        {"no handles shown", 0x20, 1, true, -1, 0, 1},
        {"nothing selected", 0x4, 0, false, -1, 0, 1},
        {"selected part, rotate handles", 0x2, 1, true, -1, 0, 5},
        {"selected part, Shift", 0x2, 1, true, -1, 0x4, 7},
        {"selected part, size handles", 0x4, 1, true, -1, 0, 5},
        {"unselected part", 0x2, 1, false, -1, 0, 1},
        {"size handle", 0x4, 1, true, 2, 0, 6},
        {"rotate handle", 0x2, 1, true, 2, 0, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Clear();
        gSeam.mode = r.mode;
        gSeam.selected = r.selected;
        // The root is marked as selected, never the leaf that was hit.
        gSeam.selectedClump = r.partSelected ? root : nullptr;
        handleUnder = r.handle;
        event.flags = r.keys;
        ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
        EXPECT_EQ(gFakeShell.cursors, std::vector<int32_t>{r.cursor});
        // The handles are looked up in every row, even in Go To, where the answer does not change
        // the cursor.
        EXPECT_EQ(gSeam.log.Of("EdSelHandleFind").at(0).args, std::vector<intptr_t>{I(root)});
    }
}

TEST_F(Hover, BoxesComeOutAroundThePickOnlyWithHandlesAndGoBackAlsoWhenItFails)
{
    // Both kinds of box are taken out before the pick and put back after it, so that the pick
    // meets the parts and not the boxes drawn around them.
    const std::vector<std::string> around = {"EdSelListBoxesRemove", "EdPartListBoxesRemove", "EPickAtPoint",
                                             "EdSelListBoxesAdd", "EdPartListBoxesAdd"};
    // Bits 0x2 and 0x4 show handles and with them boxes; 0x20 and 0x40 do not. Each pair has one
    // pick that runs and one that fails, which shows that the boxes return after a failure as
    // well.
    struct Row {
        EditModeFlags mode;
        bool ran;
        bool boxes;
    } rows[] = {{0x2, true, true}, {0x4, false, true}, {0x20, true, false}, {0x40, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        Clear();
        gSeam.mode = r.mode;
        SetHit(0, 0, r.ran);
        ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
        std::vector<std::string> names = Names();
        EXPECT_EQ(names, r.boxes ? around : std::vector<std::string>{"EPickAtPoint"});
        // The pick gets the event's own position with the renderer's scene and camera.
        const Call pick = gSeam.log.Of("EPickAtPoint").at(0);
        EXPECT_EQ(pick.args, (std::vector<intptr_t>{I(SceneKit::Render<RSceneRender>(scene)->scene), 12, 34,
                                                    I(SceneKit::Render<RViewRender>(view)->camera)}));
        // A failed pick changes nothing; empty space clears the position and shows the arrow.
        using S = std::pair<std::string, int32_t>;
        EXPECT_EQ(gFakeShell.statusTexts, r.ran ? std::vector<S>{S("", 1)} : std::vector<S>{});
        EXPECT_EQ(gFakeShell.cursors, r.ran ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
    // Another kind of object: nothing shown.
    Clear();
    // The pick ran and found something of a kind that is neither empty space nor a part, so even
    // the old position text stays.
    SetHit(2, 0);
    EXPECT_EQ(ESMouse(&event, nullptr), RC_OK);
    EXPECT_TRUE(gFakeShell.cursors.empty() && gFakeShell.statusTexts.empty());
    // A view without its renderer objects.
    Clear();
    RCam* camera = SceneKit::Render<RViewRender>(view)->camera;
    // Without a camera the hover fails before it touches the boxes, so nothing has to be put back.
    SceneKit::Render<RViewRender>(view)->camera = nullptr;
    EXPECT_EQ(ESMouse(&event, nullptr), RC_FAIL);
    SceneKit::Render<RViewRender>(view)->camera = camera;
    EXPECT_TRUE(Names().empty());
}

TEST_F(Hover, ThePositionUnderTheMouseShowsInTheStatusBarCutToItsBuffer)
{
    // A mode without handles, so no box calls take part here.
    gSeam.mode = 0x20;
    ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
    // The picked point and normal in world space: the part's move added, the normal as it was.
    EXPECT_EQ(gSeam.log.Of("EdDragPlanePoint").at(0).args, (std::vector<intptr_t>{2, 3, 4, 0, 0, 100, 12, 34}));
    // 128 is the size of the dispatcher's buffer, handed on so that the formatter can cut the
    // text.
    EXPECT_EQ(gSeam.log.Of("EdPositionTextFormat").at(0).args, Join(R(&ref), {128}));
    ASSERT_EQ(gFakeShell.statusTexts.size(), 1u);
    // The hit at 0.5 on each axis plus the part's move of (1, 2, 3) gives 1.5, 2.5 and 3.5.
    EXPECT_EQ(gFakeShell.statusTexts[0].first, "( 1.500000000000, 2.500000000000, 3.500000000000 ) m");
    EXPECT_EQ(gFakeShell.statusTexts[0].second, 1);

    // Far away: every digit would need far more than the status text holds.
    Clear();
    SetHit(1, 1e30f);
    ASSERT_EQ(ESMouse(&event, nullptr), RC_OK);
    ASSERT_EQ(gFakeShell.statusTexts.size(), 1u);
    // Each coordinate of about 1e30 takes 31 digits, a point and 12 decimals, 44 characters. Three
    // of them with the 10 characters around them make 142, so the 128-byte buffer keeps 127 and
    // the closing zero.
    EXPECT_EQ(gFakeShell.statusTexts[0].first.size(), 127u);
}

// ---- Keys --------------------------------------------------------------------------------------

TEST_F(Dispatch, KeysReachTheirHandlersAndAlwaysEndWithTheToolbar)
{
    // Action 22 has three outcomes: a running drag is turned first, otherwise the selection,
    // otherwise nothing. The view is repainted in all three. The drag row also has a selection,
    // which proves that the drag goes first.
    struct Row {
        const char* what;
        int32_t action;
        int32_t selected, dragging;
        std::vector<std::string> calls;
    } rows[] = {
        {"walk", 17, 0, 0, {"EdKeyCameraWalk"}},
        {"pan", 18, 0, 0, {"EdKeyCameraPan"}},
        {"turn", 19, 0, 0, {"EdKeyCameraTurn"}},
        {"move the selection", 20, 1, 0, {"EdKeySelMove"}},
        {"turn the selection", 21, 1, 0, {"EdKeySelRotate"}},
        {"90 degrees while dragging", 22, 1, 2, {"EdDragRotate", "EdViewInvalidate"}},
        {"90 degrees, selection", 22, 1, 0, {"EdSelRotate", "EdViewInvalidate"}},
        {"90 degrees, nothing selected", 22, 0, 0, {"EdViewInvalidate"}},
        {"next face", 23, 0, 1, {"EdDragFaceCycle"}},
        {"typed character", 16, 0, 0, {}},
        {"unknown", 99, 0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Clear();
        for (const std::string& c : r.calls)
            gSeam.armed[c] = RC_OK;
        gSeam.selected = r.selected;
        gSeam.dragging = r.dragging;
        event.kind = 1;
        event.action = r.action;
        EXPECT_EQ(ESKey(&event), RC_OK);
        std::vector<std::string> calls = r.calls;
        // The toolbar follows every key, even one without a handler, where it is the only call.
        calls.push_back("EToolbarStateSet");
        EXPECT_EQ(Names(), calls);
        const Call first = gSeam.log.All().at(0);
        // Actions 17 to 21 hand the event on, so the handler can read the key from it. The quarter
        // turns below get fixed numbers instead.
        if (r.action >= 17 && r.action <= 21) {
            EXPECT_EQ(first.args, ER(&event, &ref));
        } else if (first.name == "EdDragRotate") {
            // The travel pointer holds the value -1 and not a real address, and the angle is 90
            // degrees.
            EXPECT_EQ(first.args, (std::vector<intptr_t>{-1, 90}));
        } else if (first.name == "EdSelRotate") {
            EXPECT_EQ(first.args, std::vector<intptr_t>{90});
        }
        for (const Call& c : gSeam.log.Of("EdViewInvalidate"))
            EXPECT_EQ(c.args, std::vector<intptr_t>{I(viewport)});
        gSeam.armed.clear();
        gSeam.armed["EToolbarStateSet"] = RC_OK;
    }
    // A failing key handler skips the toolbar; so does a view without its renderer objects.
    Clear();
    gSeam.armed["EdKeyCameraWalk"] = RC_RENDER;
    event.action = 17;
    EXPECT_EQ(ESKey(&event), RC_RENDER);
    EXPECT_EQ(gSeam.log.Count("EToolbarStateSet"), 0);
    Clear();
    RScene* kept = SceneKit::Render<RSceneRender>(scene)->scene;
    // Action 22 repaints through the scene, so it is refused before anything is turned or logged.
    // The scene goes back in place for the tear-down.
    SceneKit::Render<RSceneRender>(scene)->scene = nullptr;
    event.action = 22;
    EXPECT_EQ(ESKey(&event), RC_FAIL);
    EXPECT_TRUE(Names().empty());
    SceneKit::Render<RSceneRender>(scene)->scene = kept;
}

// ---- Views of opened files ------------------------------------------------------------------

class DispatchFiles : public EngineTest {
protected:
    // These tests open real files through the engine, so the view map entries, windows and paths
    // are made by the program and not by hand as in Dispatch.
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        FixtureFile p(FILEKIND_PROJECT, 0x900, "Rooms");
        // The callback fills the view's record as it will stand in the file: a camera at z = 5
        // with y up.
        int32_t v = p.Def(PART_VIEW, "View", [](void* r) {
            auto* record = static_cast<EPropView*>(r);
            record->projection = 1;
            record->camera.position[2] = 5;
            record->camera.up[1] = 1;
            record->camera.lens = 44;
        });
        int32_t scene = p.Def(PART_SCENE, "Room");
        // The same view definition is placed twice in the scene, which gives the two views the
        // tests count on.
        p.Inst(scene, v);
        p.Inst(scene, v);
        int32_t doc = p.Def(PART_DOCUMENT, "Design");
        p.Inst(doc, scene);
        ASSERT_TRUE(p.Write(PathOf("rooms.kvp")));
        ASSERT_EQ(Open(PathOf("rooms.kvp")), RC_OK);
        views = ViewsOf(FileNamed("rooms.kvp"));
        ASSERT_EQ(views.size(), 2u);
        // Switched on only after both files are open, so opening them runs the real functions and
        // is not logged.
        gSeam = Seam{};
        gSeam.on = true;
        gSeam.armed["EToolbarStateSet"] = RC_OK;
        gEditSeams.selListGet = SeamSelListGet;
    }

    void TearDown() override
    {
        // Reset before the base class closes the engine, so that its calls go to the real
        // functions again.
        gSeam = Seam{};
        gEditSeams = EditSeams{};
        EngineTest::TearDown();
    }

    std::vector<int32_t> views;
};

TEST_F(DispatchFiles, AClosedFilesViewIsRefusedAndAClosedWindowsViewDispatchedWithoutWindows)
{
    ESEvent e{};
    e.view = views[0];
    e.kind = 1;
    e.action = 17;
    gSeam.armed["EdKeyCameraWalk"] = RC_OK;
    // Closing the window keeps the view map entry. The view still resolves, but without its two
    // windows.
    ASSERT_EQ(SEWindowClose(views[0]), RC_OK);
    ASSERT_EQ(ESKey(&e), RC_OK);
    const Call walk = gSeam.log.Of("EdKeyCameraWalk").at(0);
    EXPECT_NE(walk.Arg(1), 0);          // the file
    EXPECT_EQ(walk.Arg(5), 0);          // no window
    EXPECT_EQ(walk.Arg(6), 0);          // no viewport

    // Closing the file by its second view also ends the first one, so both numbers are refused in
    // the loop.
    ASSERT_EQ(ESFileClose(views[1]), RC_OK);
    gSeam.log.Clear();
    for (int32_t v : views) {
        e.view = v;
        EXPECT_EQ(ESKey(&e), RC_FAIL);
        EXPECT_EQ(ESMenuInit(&e), RC_FAIL);
    }
    EXPECT_TRUE(gSeam.log.All().empty());
}

TEST_F(DispatchFiles, ResetViewAfterAWalkGivesBackTheCameraTheViewWasOpenedWith)
{
    EViewRef ref{};
    // Resolved once through the same function the dispatcher relies on. The pointers stay good
    // because the file remains open to the end.
    ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), views[0]), &ref), RC_OK);
    RCam* camera = static_cast<RViewRender*>(ref.view->render)->camera;
    EPropView* record = static_cast<EPropView*>(EInstProps(ref.view));
    // Read from the renderer's camera before anything moves. This is the position the reset has to
    // restore.
    RVec opened{};
    ASSERT_NE(RenderCameraPositionGet(camera, &opened), nullptr);
    // A walk moves the camera and keeps it in the record; other fields change by editing.
    ASSERT_NE(RenderCameraMove(camera, 0.5f, 0, 2), nullptr);
    RVec walked{};
    RenderCameraPositionGet(camera, &walked);
    // Makes sure the walk really moved the camera, since otherwise the reset would have nothing to
    // undo and the checks below would prove nothing.
    ASSERT_GT(fabsf(walked.x - opened.x) + fabsf(walked.z - opened.z), 0.1f);
    record->camera.position[0] = walked.x;
    record->camera.position[2] = walked.z;
    // Lies outside the record's camera part, so the reset must leave it as edited.
    record->walkStep = 0.25f;
    // Empties the viewport's update region, so that any repaint request made by the reset would
    // show up at the end.
    ValidateRect(ref.viewport, nullptr);

    ESEvent e{};
    e.view = views[0];
    e.kind = 5;
    e.action = 4;
    // The View menu's reset. It is not armed, so the redirect logs it and then runs the real
    // EViewReset.
    e.detail = 0x2000;
    ASSERT_EQ(ESMenuSelect(&e), RC_OK);
    RVec now{};
    RenderCameraPositionGet(camera, &now);
    EXPECT_NEAR(now.x, opened.x, 1e-5f);
    EXPECT_NEAR(now.y, opened.y, 1e-5f);
    EXPECT_NEAR(now.z, opened.z, 1e-5f);
    // The record's camera must equal, byte for byte, the one in the view that the render data
    // points to, so lens and direction are covered and not only the position.
    EXPECT_EQ(memcmp(&record->camera, &static_cast<RViewRender*>(ref.view->render)->view->camera,
                     sizeof(EPropCamera)),
              0);
    EXPECT_EQ(record->walkStep, 0.25f);
    // Not repainted here.
    EXPECT_FALSE(GetUpdateRect(ref.viewport, nullptr, FALSE));
    EXPECT_EQ(EViewReset(nullptr), RC_FAIL);
}

} // namespace
