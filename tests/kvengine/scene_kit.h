// Instance trees made by hand for the scene builders: part instances with their property
// records and render data, files and an engine record of the test's own. The kit frees its
// records and tables; renderer objects go with RenderClose.
#pragma once
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <vector>
#include "kvengine.h"

class SceneKit {
public:
    SceneKit() = default;
    ~SceneKit();
    SceneKit(const SceneKit&) = delete;
    SceneKit& operator=(const SceneKit&) = delete;

    // A live part instance of the kind under parent (none: at top level), holding a copy of the
    // record (none: no record) and zeroed render data of its kind. Scenes get a renderer scene
    // and views a 640 x 480 camera.
    RPartInst* Part(PartKind kind, RPartInst* parent = nullptr, const void* record = nullptr, size_t size = 0);
    template <typename Record>
    RPartInst* Part(PartKind kind, RPartInst* parent, const Record& record)
    {
        return Part(kind, parent, &record, sizeof record);
    }
    // A file whose declaration table holds a document instance; the document is returned.
    // Its file table's entry 0 is the file itself.
    RPartInst* Document(RFile** file);
    // A definition of the kind with zeroed render data, declared in the file when one is given.
    RPartDef* Definition(PartKind kind, RFile* file = nullptr);
    // Makes the instance refer to a definition declared in the instance's file.
    static void Refer(RPartInst* inst, RPartDef* def);

    // An engine record of the kit's own that EngineGet answers while the kit lives; the
    // open-file table is filled by Document.
    Engine* StartEngine();
    // A view-map entry naming the view of the scene of the document of an open file, with the
    // viewport window; its view index.
    int32_t ViewMapAdd(RPartInst* doc, RPartInst* scene, RPartInst* view, HWND viewport);

    template <typename T>
    static T* Props(RPartInst* p) { return reinterpret_cast<T*>(p->propLoc); }
    template <typename T>
    static T* Render(RPartInst* p) { return static_cast<T*>(p->render); }

private:
    struct Owned {
        std::vector<std::unique_ptr<RPartInst>> parts;
        std::vector<std::unique_ptr<RPartDef>> defs;
        std::vector<std::unique_ptr<RFile>> files;
        std::vector<std::unique_ptr<RFileTabItem>> entries;
        std::vector<std::unique_ptr<uint8_t[]>> blocks;
    } owned_;
    std::unique_ptr<Engine> engine_;
    Engine* previous_ = nullptr;
    void* Block(size_t size);
};

// A 3D part's clump: a triangle spanning (0, 0, 0) to (x, y, z), texture coordinates from
// (0, 0) to (u, v), with its own material.
RClump* BoxClump(float x, float y, float z, float u = 1.0f, float v = 1.0f);

// A shown top-level window with nothing to repaint, destroyed by the caller.
HWND WindowNew();

// Saves a key of the settings file's ApplicationOptions and puts it back afterwards.
class IniOption {
public:
    IniOption(const char* key, const char* value);
    ~IniOption();
    void Set(const char* value);

private:
    const char* key_;
    bool had_;
    char saved_[64];
};
