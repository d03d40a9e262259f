// A fixture project of the engine's tests opened with its one view: written from the test
// program's resources, saved and opened again, and shown through a second project.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include "fixturefiles.h"

// The n-th child part instance of the kind, or null; how many there are.
RPartInst* Child(RPartInst* parent, PartKind kind, int n = 0);
int Count(RPartInst* parent, PartKind kind);
// The property initialisers the instance holds, in table order.
std::vector<RInstInit*> Inits(RPartInst* holder);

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

class DialogScript;

// The Texture Editor's dialog (its title is the texture's name or its caller's), or null.
HWND TextureSettingsFind();

// The editors project opened with the definitions the editors make new materials from; its
// items selected and an Edit menu item chosen as a user does, with a script in the dialog.
class EditorsTest : public ProjectTest {
protected:
    void SetUp() override;
    void TearDown() override;

    RPartInst* Lamp(int n) { return Child(ref.scene, PART_LIGHT, n); }
    // 0 plain, 1 locked, 2 red (its definition's material), 3 wood and 4 walnut (materials
    // with one picture, centred only on walnut), 5 and 6 blue.
    RPartInst* Chair(int n) { return Child(ref.scene, PART_3D, n); }

    void Select(std::initializer_list<RPartInst*> items);
    // Edit > item (0x2000 3D part, 0x4000 light, 0x8000 material) with the script's steps run
    // in the dialogs it opens; the command's result. liveChange: the renderer's live objects
    // made by the run and not freed (the Material Editor keeps its preview material).
    ResultCode Menu(DialogScript& script, int32_t item);
    // The dialog of that caption that holds the control (an editor, not a box of its caption).
    static HWND Dialog(const char* caption, int32_t control);
    // The colour (0x00RRGGBB) at the middle of a slider's thumb once the dialog has painted
    // itself again; 0 when it cannot be read.
    static uint32_t ThumbColour(HWND dialog, int32_t slider);
    // A script step: the system's colour dialog, once it shows, given red, green and blue and OK.
    static std::function<bool()> ColourChosen(int red, int green, int blue);

    int32_t liveChange = 0;
};
