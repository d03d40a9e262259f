// The engine started on the bin folder with the resource file open (the view templates) and a
// new project from "Normal" showing its one view.
#pragma once
#include "fixturefiles.h"

class ViewProjectTest : public EngineTest {
protected:
    void SetUp() override
    {
        Start(BinDir().substr(0, BinDir().size() - 1));
        ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
        view = NewProject();
        ref = Resolve(view);
        ASSERT_NE(ref.view, nullptr);
    }
    EPropView* Record(int32_t v) const { return static_cast<EPropView*>(EInstProps(Resolve(v).view)); }

    int32_t view = -1;
    EViewRef ref{};
};
