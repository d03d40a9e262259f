// Menu states and menu commands of a view. The states depend on the view's scene, the
// selection, the engine clipboard and the edit mode; the commands hand the resolved view to
// scene editing, the editors and the wizard.
#include "dispatch.h"
#include "scenebuild.h"
#include "planwiz.h"
#include "uishell.h"

namespace {

// SMenuGroup
enum { GROUP_FILE = 1, GROUP_EDIT = 2, GROUP_VIEW = 4, GROUP_INSERT = 8, GROUP_TOOLS = 16 };

// ESMenuItem bits per group.
enum {
    FILE_PROPERTIES = 0x20,

    EDIT_UNDO = 0x1,
    EDIT_REDO = 0x2,
    EDIT_CUT = 0x4,
    EDIT_COPY = 0x8,
    EDIT_PASTE = 0x10,
    EDIT_DELETE = 0x40,
    EDIT_SELECT_ALL = 0x80,
    EDIT_ITEM_210 = 0x400,
    EDIT_SCENE = 0x800,
    EDIT_VIEW = 0x1000,
    EDIT_PART = 0x2000,
    EDIT_LIGHT = 0x4000,
    EDIT_MATERIAL = 0x8000,
    EDIT_PROPERTIES = 0x10000,
    EDIT_GOTO = 0x40000,
    EDIT_LOCK = 0x80000,

    VIEW_SHOW_LIGHTS = 0x10,
    VIEW_SHOW_GRID = 0x20,
    VIEW_OBJECT = 0x400,
    VIEW_CATALOG = 0x800,
    VIEW_REPORT = 0x1000,
    VIEW_RESET = 0x2000,

    INSERT_SCENE = 0x1,
    INSERT_VIEW = 0x2,

    TOOLS_SCALE_GRID = 0x4,
    TOOLS_ALIGN_GRID = 0x8,
    TOOLS_ALIGN_PART = 0x10,
    TOOLS_SMART_ALIGN = 0x20,
    TOOLS_WIZARD = 0x40
};

// Kind flags of the selected items (EdSelItemTypeFlags).
enum { SELTYPE_3D = 0x2000, SELTYPE_LIGHT = 0x4000 };

// Scene record bits: grid shown (in the grid settings), light markers shown.
enum { SCENE_GRID_SHOWN = 0x02, SCENE_LIGHTS_SHOWN = 0x04 };

struct Masks {
    uint32_t enable = 0;
    uint32_t grey = 0;
    void Set(uint32_t items, bool on) { (on ? enable : grey) |= items; }
};

ResultCode EditMasks(const EViewRef& ref, Masks& m)
{
    int32_t empty = 1;
    ResultCode rc = EUndoListQueryEmpty(ref.scene->undo, &empty);
    if (rc != RC_OK)
        return rc;
    m.Set(EDIT_UNDO, !empty);
    m.Set(EDIT_CUT | EDIT_COPY | EDIT_DELETE, ESelectionAny());
    if ((rc = ELClipBoardQueryEmpty(&empty)) != RC_OK)
        return rc;
    m.Set(EDIT_PASTE, !empty);
    return RC_OK;
}

ResultCode ViewMasks(const EViewRef& ref, Masks& m)
{
    const EPropScene* scene = static_cast<const EPropScene*>(EInstProps(ref.scene));
    if (!scene)
        return RC_FAIL;
    uint32_t kinds = 0, count = 0;
    ResultCode rc = EdSelListItemTypes(&kinds, &count);
    if (rc != RC_OK)
        return rc;
    m.Set(VIEW_SHOW_GRID, scene->grid.flags & SCENE_GRID_SHOWN);
    m.Set(VIEW_SHOW_LIGHTS, scene->flags & SCENE_LIGHTS_SHOWN);
    m.Set(VIEW_OBJECT, kinds & SELTYPE_3D);
    m.Set(VIEW_CATALOG, count == 1 && !(kinds & SELTYPE_LIGHT));
    // The report window greys Report while it exists, whichever menu copy is current.
    m.Set(VIEW_REPORT, !SEdReportWindowIsActive());
    return RC_OK;
}

ResultCode ToolsMasks(Masks& m)
{
    EditModeFlags mode = 0;
    ResultCode rc = EdModeGet(&mode);
    if (rc != RC_OK)
        return rc;
    m.Set(TOOLS_ALIGN_GRID, mode & EDITMODE_ALIGN_GRID);
    m.Set(TOOLS_ALIGN_PART, mode & EDITMODE_ALIGN_PART);
    m.Set(TOOLS_SMART_ALIGN, mode & EDITMODE_SMART_ALIGN);
    return RC_OK;
}

// ---- Commands -------------------------------------------------------------------------------

// Steps of a command, each run only while the ones before succeeded.
class Steps {
public:
    explicit Steps(EViewRef& ref) : ref_(ref) {}
    ResultCode rc = RC_OK;

    template <typename F>
    Steps& Run(F step)
    {
        if (rc == RC_OK)
            rc = step();
        return *this;
    }
    // Both renderer objects of the view must be there.
    Steps& NeedObjects()
    {
        return Run([&] { return EViewRefScene(ref_) && EViewRefCamera(ref_) ? RC_OK : RC_FAIL; });
    }
    Steps& Invalidate()
    {
        return Run([&] { return EdViewInvalidate(EViewRefScene(ref_), EViewRefCamera(ref_), ref_.viewport); });
    }
    Steps& ScrollBars()
    {
        Run([&] { return SViewScrollBarReset(ref_.window); });
        return Run([&] { return SViewDistAdjustReset(ref_.window); });
    }
    Steps& LockSync() { return Run([] { return EdModeLockSync(); }); }
    // The viewport repainted, the scroll bars refreshed and the lock flags following the
    // new selection.
    Steps& Refresh() { return Invalidate().ScrollBars().LockSync(); }
    Steps& Toolbar() { return Run([&] { return EToolbarStateSet(&ref_); }); }

private:
    EViewRef& ref_;
};

// Runs a command under the wait cursor, which goes back to the arrow however it ends.
template <typename F>
ResultCode Waiting(F command)
{
    SECursorSet(ECURSOR_WAIT);
    ResultCode rc = command();
    SECursorSet(ECURSOR_ARROW);
    return rc;
}

ResultCode EditCommand(ESEvent* event, EViewRef& ref)
{
    Steps s(ref);
    switch (static_cast<uint32_t>(event->detail)) {
    case EDIT_UNDO:
        return Waiting([&] { return s.Run([&] { return EUndo(ref.scene); }).Refresh().Toolbar().rc; });
    case EDIT_CUT:
        return Waiting([&] { return s.Run(EdSelCut).LockSync().Invalidate().Toolbar().rc; });
    case EDIT_COPY:
        return Waiting([&] { return s.Run(EdSelCopy).Toolbar().rc; });
    case EDIT_PASTE:
        return Waiting([&] {
            return s.NeedObjects().Run([&] { return EdClipBoardPaste(event->view); }).Refresh().Toolbar().rc;
        });
    case EDIT_DELETE:
        return Waiting([&] { return s.NeedObjects().Run(EdSelDelete).Refresh().Toolbar().rc; });
    case EDIT_SELECT_ALL:
        return Waiting([&] {
            return s.Run([&] { return EdSelectAll(&ref); })
                .Run([] { return ESViewRenderAllOpenViews(0); })
                .LockSync()
                .Toolbar()
                .rc;
        });
    case EDIT_SCENE:
        return s.Run([&] { return EdSceneEdit(event, &ref); }).Toolbar().rc;
    case EDIT_VIEW:
        return s.Run([&] { return EdViewEdit(event, &ref, 1); }).Toolbar().rc;
    case EDIT_PART:
    case EDIT_LIGHT:
    case EDIT_MATERIAL:
        return s.Run([&] { return EdSelPropsEdit(event, &ref); }).ScrollBars().Toolbar().rc;
    case EDIT_PROPERTIES:
        return s.Run([&] { return EdSelPropertiesShow(event, &ref); }).Toolbar().rc;
    case EDIT_GOTO:
        return s.Run([&] { return EdSelGoTo(event, &ref); }).ScrollBars().Toolbar().rc;
    case EDIT_LOCK:
        return s.Run([&] { return EdSelLock(event, &ref); }).Toolbar().rc;
    default:
        // Redo and item 210 included: there is no redo list, only the toolbar is refreshed.
        return s.Toolbar().rc;
    }
}

ResultCode ViewCommand(ESEvent* event, EViewRef& ref)
{
    switch (static_cast<uint32_t>(event->detail)) {
    case VIEW_OBJECT:
        return EdSelObjViewsOpen();
    case VIEW_CATALOG:
        return EdSelCatalogShow(event, &ref);
    case VIEW_REPORT:
        return EdReportEdit(&ref);
    case VIEW_RESET:
        return EViewReset(&ref);
    default:
        return RC_OK;
    }
}

ResultCode InsertCommand(ESEvent* event, EViewRef& ref)
{
    Steps s(ref);
    switch (static_cast<uint32_t>(event->detail)) {
    case INSERT_SCENE:
        return s.Run([&] { return EdSceneInsert(event, &ref, 1); }).Toolbar().rc;
    case INSERT_VIEW:
        return s.Run([&] { return EdViewInsert(event, &ref, 1); }).Toolbar().rc;
    default:
        return s.Toolbar().rc;
    }
}

ResultCode ToolsCommand(ESEvent* event, EViewRef& ref)
{
    switch (static_cast<uint32_t>(event->detail)) {
    case TOOLS_SCALE_GRID:
        return EScaleGridEdit(&ref);
    case TOOLS_WIZARD: {
        ResultCode rc = WizardRun(&ref);
        return rc != RC_OK ? rc : ESceneBoxCompute(ref.scene);
    }
    default:
        return RC_OK;
    }
}

ResultCode Command(Engine* engine, ESEvent* event)
{
    EViewRef ref{};
    ResultCode rc = EDispatchBegin(engine, event, &ref);
    if (rc != RC_OK)
        return rc;
    switch (event->action) {
    case GROUP_FILE:
        if (static_cast<uint32_t>(event->detail) != FILE_PROPERTIES)
            return RC_OK;
        // A changed name or info marks the file: the Save button follows.
        return Steps(ref).Run([&] { return EdFilePropsShow(ref.window, ref.file); }).Toolbar().rc;
    case GROUP_EDIT:
        return EditCommand(event, ref);
    case GROUP_VIEW:
        return ViewCommand(event, ref);
    case GROUP_INSERT:
        return InsertCommand(event, ref);
    case GROUP_TOOLS:
        return ToolsCommand(event, ref);
    default:
        return RC_OK;
    }
}

} // namespace

extern "C" ResultCode EMenuStateSet(Engine* engine, ESEvent* event)
{
    EViewRef ref{};
    ResultCode rc = EDispatchBegin(engine, event, &ref);
    if (rc != RC_OK)
        return rc;
    Masks m;
    switch (event->action) {
    case GROUP_EDIT: rc = EditMasks(ref, m); break;
    case GROUP_VIEW: rc = ViewMasks(ref, m); break;
    case GROUP_TOOLS: rc = ToolsMasks(m); break;
    default: break;
    }
    if (rc != RC_OK)
        return rc;
    // An item in both masks ends up greyed or unchecked.
    SEMenuEnable(event->action, m.enable, 0);
    SEMenuEnable(event->action, m.grey, 1);
    return RC_OK;
}

extern "C" ResultCode EMenuCommand(Engine* engine, ESEvent* event)
{
    ResultCode rc = Command(engine, event);
    // A cancelled dialog is no failure, and nothing after it runs.
    if (rc == RC_CANCELLED)
        return RC_OK;
    if (rc != RC_OK)
        SECursorSet(ECURSOR_ARROW);
    return rc;
}
