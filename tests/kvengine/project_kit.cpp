#include "project_kit.h"
#include "kvdrb.h"

RPartInst* Child(RPartInst* parent, PartKind kind, int n)
{
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s)) {
        RPartInst* p = EPartInstAt(t, s);
        if (p && p->kind == kind && n-- == 0)
            return p;
    }
    return nullptr;
}

int Count(RPartInst* parent, PartKind kind)
{
    int n = 0;
    while (Child(parent, kind, n))
        ++n;
    return n;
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
    ref = EViewRef{};
    ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), view), &ref), RC_OK);
}

void ProjectTest::SaveAndReopen()
{
    UStr name = Str(PathOf(project).c_str());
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
    RPartDef* room = static_cast<RPartDef*>(LHTableItemGet(file->decls, RDeclFind(file->decls, ref.scene->def, nullptr)));
    EXPECT_NE(room, nullptr);
    other.InstOf(doc, file->prop.summary->id, room->summary->id);
    EXPECT_TRUE(other.Write(PathOf("other.kvp")));
    EXPECT_EQ(Open(PathOf("other.kvp")), RC_OK);
    RFile* f = FileNamed("other.kvp");
    for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s))
        if (RPartInst* d = EPartInstAt(f->decls, s); d && d->kind == PART_DOCUMENT)
            return Child(d, PART_SCENE);
    return nullptr;
}
