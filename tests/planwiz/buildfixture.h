// The engine started on a program folder of the test's own that holds the shipped Normal
// template and "Building_Elements.kvc", a new project from the template, and the wizard's run
// record on the project's view with a plan in feet.
#pragma once
#include "../kvengine/fixturefiles.h"
#include "planfixture.h"

class PlanBuildTest : public EngineTest, public PlanKit {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scratch.MakeFolder("Program\\Template");
        scratch.MakeFolder("Program\\Catalog");
        for (const char* name : {"Template\\Normal.kvt", "Catalog\\Building_Elements.kvc"})
            ASSERT_TRUE(CopyFileA((BinDir() + name).c_str(), PathOf(name).c_str(), FALSE)) << name;
        templates = ESHTblTemplateNew();
        ASSERT_NE(templates, nullptr);
        ASSERT_NE(templates[0], nullptr);
        OwnedUStr label(UStrBuildCpy(nullptr, '1', "Normal"));
        ASSERT_EQ(ESFileNew(0, label.s), RC_OK);
        ASSERT_TRUE(FakeShellReportsTake().empty());
        gRun = WizardRunData{};
        ASSERT_TRUE(ProjectView(&gRun.view));
        gKept = WizardKept{1, 0, 0, 0, 0, 0, 0, 1037, false};
        PlanMake(0);
    }

    void TearDown() override
    {
        PlanFree();
        FakeShellReportsTake();
        gRun = WizardRunData{};
        if (templates)
            ESHTblTemplateDel(templates);
        EngineTest::TearDown();
    }

    // The view of the one project open with a view.
    bool ProjectView(EViewRef* ref) const
    {
        LHTable* open = EngineGet()->openFiles;
        for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s)) {
            RFile* f = static_cast<RFile*>(LHTableItemGet(open, s));
            if (f->prop.kind != FILEKIND_PROJECT)
                continue;
            std::vector<int32_t> views = ViewsOf(f);
            if (!views.empty())
                return EViewMapResolve(ESViewMapPtr(EngineGet(), views[0]), ref) == RC_OK;
        }
        return false;
    }

    EFileSummary** templates = nullptr;
};

// A part the wizard made: its definition comes from the catalog, not from the project (the
// template's own floor does).
inline bool WizardMade(const EViewRef& ref, RPartInst* part)
{
    RFile* defFile = nullptr;
    void* def = nullptr;
    return part && part->kind == PART_3D && RDefFromInst(ref.file, part, &defFile, &def) != RC_FAIL &&
           defFile && defFile != ref.file;
}
