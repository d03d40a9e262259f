/*
 * Builds and drives fixture projects for the engine's tests. Load writes a project out from a
 * resource and opens it after univ.kvb, and Resolve then fills file, view and ref, which the later
 * helpers read. SaveAndReopen closes every file, so it has to run Resolve again before those
 * members can be used. The editor helpers select parts through ref and send an Edit menu event
 * while a DialogScript answers the dialogs. The free functions walk a part's contents table or
 * search the open dialogs.
 */
#include "project_kit.h"
#include "kvdrb.h"
#include "rcore.h"
#include "bitmap_kit.h"
#include "../anyfile/dialogscript.h"
#include <commctrl.h>

RPartInst* Child(RPartInst* parent, PartKind kind, int n)
{
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s)) {
        RPartInst* p = EPartInstAt(t, s);
        // The short circuit lowers n on matching parts alone. With n = 1 and lights in slots 0 and
        // 3, slot 0 takes n to 0 and slot 3 is returned.
        if (p && p->kind == kind && n-- == 0)
            return p;
    }
    return nullptr;
}

int Count(RPartInst* parent, PartKind kind)
{
    int n = 0;
    // With three matches Child answers for 0, 1 and 2 and gives null for 3, so n stops at 3. Each
    // call walks the table from its head again.
    while (Child(parent, kind, n))
        ++n;
    return n;
}

std::vector<RInstInit*> Inits(RPartInst* holder)
{
    std::vector<RInstInit*> out;
    LHTable* t = holder->contents;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s))
        if (EDeclCode(LHTableItemGet(t, s)) == DECL_INST_INIT)
            out.push_back(static_cast<RInstInit*>(LHTableItemGet(t, s)));
    return out;
}

void ProjectTest::Load(int id, const std::string& name)
{
    project = name;
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    ASSERT_TRUE(ResourceWrite(id, PathOf(name)));
    ASSERT_EQ(Open(PathOf(name)), RC_OK);
    Resolve();
}

void ProjectTest::Resolve()
{
    file = FileNamed(project);
    ASSERT_NE(file, nullptr);
    std::vector<int32_t> views = ViewsOf(file);
    ASSERT_EQ(views.size(), 1u);
    view = views[0];
    // Emptied first so that nothing from a closed file stays in ref if the resolve fails.
    ref = EViewRef{};
    ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), view), &ref), RC_OK);
}

void ProjectTest::SaveAndReopen()
{
    UStr name = Str(PathOf(project).c_str());
    // Saves over the path Load wrote, so the reopen below reads the saved state and not the
    // resource's.
    ASSERT_EQ(RBSave(file, name, nullptr, FILEKIND_PROJECT), RC_OK);
    UStrDel(name);
    CloseAll();
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    ASSERT_EQ(Open(PathOf(project)), RC_OK);
    Resolve();
}

RPartInst* ProjectTest::OtherScene()
{
    FixtureFile other(FILEKIND_PROJECT, 0x9100, "Other");
    int32_t doc = other.Def(PART_DOCUMENT, "Other");
    // The scene instance holds its definition's id. RDeclFind turns that into a slot of the first
    // project's table, where the definition is read.
    RPartDef* room = static_cast<RPartDef*>(LHTableItemGet(file->decls, RDeclFind(file->decls, ref.scene->def, nullptr)));
    EXPECT_NE(room, nullptr);
    // The instance names its definition by file id and part id, so the first project must be open
    // for it to be found.
    other.InstOf(doc, file->prop.summary->id, room->summary->id);
    EXPECT_TRUE(other.Write(PathOf("other.kvp")));
    EXPECT_EQ(Open(PathOf("other.kvp")), RC_OK);
    RFile* f = FileNamed("other.kvp");
    for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s))
        if (RPartInst* d = EPartInstAt(f->decls, s); d && d->kind == PART_DOCUMENT)
            return Child(d, PART_SCENE);
    return nullptr;
}

void EditorsTest::SetUp()
{
    EngineTest::SetUp();
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    Load(kEditorsProject, "editors.kvp");
    // Registers the trackbar class, which the sliders read by ThumbColour use.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
}

void EditorsTest::TearDown()
{
    // Runs before the base TearDown because the selection is reached through ref, which belongs to
    // the open project.
    EdSelListClear(&ref);
    // The editor's preview material is kept for its next run; the engine's stop frees it.
    EdMaterialPreviewRelease();
    EngineTest::TearDown();
}

void EditorsTest::Select(std::initializer_list<RPartInst*> items)
{
    ASSERT_EQ(EdSelListClear(&ref), RC_OK);
    for (RPartInst* p : items) {
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(EdSelListAdd(p, ref.scene, ref.view, ref.file), RC_OK);
    }
}

ResultCode EditorsTest::Menu(DialogScript& script, int32_t item)
{
    // Counted before the command, so 40 objects here and 41 afterwards give a liveChange of 1.
    const int32_t live = rcLiveObjectCount();
    script.Start(15000);
    ESEvent e{};
    e.view = view;
    e.kind = 5;
    e.action = MENUGROUP_EDIT;
    e.detail = item;
    ResultCode rc = ESMenuSelect(&e);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_FALSE(script.TimedOut());
    liveChange = rcLiveObjectCount() - live;
    return rc;
}

HWND TextureSettingsFind()
{
    for (HWND w : DialogScript::Dialogs())
        if (GetDlgItem(w, 1039) && GetDlgItem(w, 1028))
            return w;
    return nullptr;
}

HWND EditorsTest::Dialog(const char* caption, int32_t control)
{
    for (HWND w : DialogScript::Dialogs())
        if (DialogScript::Text(w) == caption && GetDlgItem(w, control))
            return w;
    return nullptr;
}

std::function<bool()> EditorsTest::ColourChosen(int red, int green, int blue)
{
    // Copies the three values, because the step runs after this function has returned. Answering
    // false while no colour dialog is up makes the script try again.
    return [=] {
        // The red, green and blue boxes of the system's full colour dialog.
        const int boxes[3] = {706, 707, 708};
        for (HWND d : DialogScript::Dialogs()) {
            if (!GetDlgItem(d, boxes[0]) || !GetDlgItem(d, boxes[2]))
                continue;
            const int values[3] = {red, green, blue};
            for (int i = 0; i < 3; ++i)
                SetDlgItemInt(d, boxes[i], static_cast<UINT>(values[i]), FALSE);
            DialogScript::Click(d, IDOK);
            return true;
        }
        return false;
    };
}

uint32_t EditorsTest::ThumbColour(HWND dialog, int32_t slider)
{
    // RDW_UPDATENOW paints before the call returns, so the pixels read below show the current
    // colour.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r{};
    SendDlgItemMessageA(dialog, slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    Pixels p = WindowPixels(GetDlgItem(dialog, slider));
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    return x >= 0 && y >= 0 && x < p.width && y < p.height ? p.At(x, y) : 0;
}
