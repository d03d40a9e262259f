// A fixture project of the engine's tests opened with its one view: written from the test
// program's resources, saved and opened again, and shown through a second project.
#pragma once
#include <string>
#include "fixturefiles.h"

// The n-th child part instance of the kind, or null; how many there are.
RPartInst* Child(RPartInst* parent, PartKind kind, int n = 0);
int Count(RPartInst* parent, PartKind kind);

// The test program's KVFILE resources (metafile_fixtures.rc) of the editing and editors projects.
constexpr int kEditingProject = 201;
constexpr int kEditorsProject = 204;

class ProjectTest : public EngineTest {
protected:
    // Opens univ.kvb and the project written from the KVFILE resource id under name.
    void Load(int id, const std::string& name);
    // The project's file, its one view and that view's reference.
    void Resolve();
    // Saves the project as it is, closes every file and opens the project again.
    void SaveAndReopen();
    // A second project whose document shows the first one's scene; that scene instance.
    RPartInst* OtherScene();

    template <typename T>
    static T* Props(RPartInst* p) { return static_cast<T*>(EInstProps(p)); }

    std::string project;
    RFile* file = nullptr;
    int32_t view = -1;
    EViewRef ref{};
};
