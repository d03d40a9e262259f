// The view map: entries resolved through their slot paths, bad view indices, the path bound,
// and the renumbering the runtime asks for before it packs a file.
#include <vector>
#include "enginefiles.h"

namespace {

HWND Window(intptr_t n)
{
    // Turns a number into a handle that the tests only store and compare; no window is created for
    // it.
    return reinterpret_cast<HWND>(n);
}

// Tests build a file's part tree, add map entries that name parts by slot, and resolve the entries
// back to pointers. A scene path starts at the document and a view path at the scene, with one
// slot number for each level down.
class ViewMap : public EngineRecordTest {
protected:
    // An entry of the open file naming the document slot and the two paths, added to the map.
    int32_t Add(int32_t file, int32_t document, std::vector<uint16_t> scene, std::vector<uint16_t> view)
    {
        EViewMap* e = EViewMapNew();
        EXPECT_NE(e, nullptr);
        e->openFileIndex = file;
        e->documentSlot = document;
        // Lengths are counted in steps, not bytes.
        EXPECT_EQ(EViewMapPathSet(e, EVIEWPATH_SCENE, scene.data(), static_cast<int32_t>(scene.size())), RC_OK);
        EXPECT_EQ(EViewMapPathSet(e, EVIEWPATH_VIEW, view.data(), static_cast<int32_t>(view.size())), RC_OK);
        // Callers keep the index rather than the entry, and look the entry up again with
        // ESViewMapPtr.
        int32_t index = EViewMapAdd(engine, e);
        EXPECT_GE(index, 0);
        return index;
    }
    EViewRef Resolved(int32_t view, ResultCode expected = RC_OK)
    {
        // The reference starts out zeroed. A bad index gives a null entry, which the resolver
        // answers with RC_FAIL.
        EViewRef ref{};
        EXPECT_EQ(EViewMapResolve(ESViewMapPtr(engine, view), &ref), expected) << view;
        return ref;
    }
};

TEST_F(ViewMap, ScenesInTheDocumentOrInAContainerResolveToTheirViews)
{
    RFile* file = FileMake("room.kvp", ID(1, 2, 3));
    int32_t index = Open(file);
    int32_t docSlot = -1, sceneSlot = -1, viewSlot = -1, boxSlot = -1, innerSlot = -1, otherSlot = -1;
    RPartInst* doc = DocumentAdd(file, &docSlot);
    RPartInst* scene = PartAdd(doc, PART_SCENE, &sceneSlot);
    // The light takes the scene's first slot, so the view's step is not simply 0 and a path that
    // was ignored would show.
    PartAdd(scene, PART_LIGHT);
    RPartInst* view = PartAdd(scene, PART_VIEW, &viewSlot);
    RPartInst* box = PartAdd(doc, PART_CONTAINER, &boxSlot);
    PartAdd(box, PART_3D);
    RPartInst* inner = PartAdd(box, PART_SCENE, &innerSlot);
    RPartInst* other = PartAdd(inner, PART_VIEW, &otherSlot);

    int32_t direct = Add(index, docSlot, {static_cast<uint16_t>(sceneSlot)}, {static_cast<uint16_t>(viewSlot)});
    // Two steps lead to this scene: the container's slot in the document, then the scene's slot in
    // the container. The view path is counted from that inner scene.
    int32_t nested = Add(index, docSlot, {static_cast<uint16_t>(boxSlot), static_cast<uint16_t>(innerSlot)},
                         {static_cast<uint16_t>(otherSlot)});
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(nested, 1);
    // Windows go to the first entry only; the nested one must still resolve with a null window.
    ASSERT_EQ(ESViewMapWndSet(Window(0x10), Window(0x20), direct), RC_OK);

    EViewRef ref = Resolved(direct);
    EXPECT_EQ(ref.file, file);
    EXPECT_EQ(ref.document, doc);
    EXPECT_EQ(ref.scene, scene);
    EXPECT_EQ(ref.view, view);
    EXPECT_EQ(ref.window, Window(0x10));
    EXPECT_EQ(ref.viewport, Window(0x20));
    ref = Resolved(nested);
    EXPECT_EQ(ref.scene, inner);
    EXPECT_EQ(ref.view, other);
    EXPECT_EQ(ref.window, nullptr);

    // A closed window leaves the entry, which still resolves, without windows.
    ASSERT_EQ(ESViewMapWndSet(nullptr, nullptr, direct), RC_OK);
    ref = Resolved(direct);
    EXPECT_EQ(ref.view, view);
    EXPECT_EQ(ref.window, nullptr);
    EXPECT_EQ(ref.viewport, nullptr);
}

TEST_F(ViewMap, BadOrStaleIndicesFindNothing)
{
    RFile* file = FileMake("a.kvp", ID(1, 1, 1));
    int32_t index = Open(file);
    int32_t docSlot = -1, sceneSlot = -1, viewSlot = -1;
    RPartInst* doc = DocumentAdd(file, &docSlot);
    RPartInst* scene = PartAdd(doc, PART_SCENE, &sceneSlot);
    PartAdd(scene, PART_VIEW, &viewSlot);
    int32_t view = Add(index, docSlot, {static_cast<uint16_t>(sceneSlot)}, {static_cast<uint16_t>(viewSlot)});

    // Slots are numbered from 0, so the slot count itself is the first index past the table.
    int32_t pastEnd = engine->viewMap->slotCount;
    // Two negative indices, the slot after the only entry, and the first index beyond the table.
    for (int32_t bad : {-1, -2, view + 1, pastEnd}) {
        EXPECT_EQ(ESViewMapPtr(engine, bad), nullptr) << bad;
        EXPECT_EQ(ESViewMapWndSet(Window(1), Window(2), bad), RC_FAIL) << bad;
    }
    EXPECT_EQ(ESViewMapPtr(nullptr, view), nullptr);
    EViewRef ref{};
    EXPECT_EQ(EViewMapResolve(nullptr, &ref), RC_FAIL);
    EXPECT_EQ(EViewMapResolve(ESViewMapPtr(engine, view), nullptr), RC_FAIL);

    // A step that finds nothing, a document slot that holds nothing, a file no longer open.
    EViewMap* entry = ESViewMapPtr(engine, view);
    // The scene holds a single part, so slot 7 is empty. Each broken field is put back before the
    // next is tried, so that one cause at a time is tested.
    entry->viewPath[0] = 7;
    Resolved(view, RC_FAIL);
    entry->viewPath[0] = static_cast<uint16_t>(viewSlot);
    entry->documentSlot = docSlot + 1;
    Resolved(view, RC_FAIL);
    entry->documentSlot = docSlot;
    // Taking the file out of the engine leaves the map entry behind, and its open file index now
    // finds nothing. The test holds the file from here on and deletes it itself.
    ASSERT_EQ(RFileSub(engine, index), file);
    Resolved(view, RC_FAIL);
    EXPECT_EQ(RFileDel(file), RC_OK);

    // ESViewMapWndSet takes no engine argument and works on the current one, so with none set it
    // fails. The engine is set again before the fixture's teardown.
    EngineSet(nullptr);
    EXPECT_EQ(ESViewMapWndSet(Window(1), Window(2), view), RC_FAIL);
    EngineSet(engine);
}

TEST_F(ViewMap, PathsHoldThirtyTwoStepsOfAnySlot)
{
    RFile* file = FileMake("deep.kvp", ID(1, 1, 2));
    int32_t index = Open(file);
    int32_t docSlot = -1;
    RPartInst* doc = DocumentAdd(file, &docSlot);
    // A scene in slot 300 of a container, and 31 containers down from it to the view.
    RPartInst* box = PartAdd(doc, PART_CONTAINER);
    // These parts fill slots 0 to 299, which puts the scene in slot 300, a number too large for
    // one byte.
    for (int i = 0; i < 300; ++i)
        PartAdd(box, PART_3D);
    int32_t sceneSlot = -1;
    RPartInst* scene = PartAdd(box, PART_SCENE, &sceneSlot);
    ASSERT_EQ(sceneSlot, 300);
    std::vector<uint16_t> down;
    RPartInst* at = scene;
    // Each level gets a filler part before its container, so the steps down are not all 0. The 31
    // containers and the view make 32 steps.
    for (int i = 0; i < 31; ++i) {
        PartAdd(at, PART_3D);
        int32_t slot = -1;
        at = PartAdd(at, PART_CONTAINER, &slot);
        down.push_back(static_cast<uint16_t>(slot));
    }
    int32_t viewSlot = -1;
    RPartInst* view = PartAdd(at, PART_VIEW, &viewSlot);
    down.push_back(static_cast<uint16_t>(viewSlot));
    ASSERT_EQ(down.size(), 32u);

    // The container is the document's first part, in slot 0, and the scene is in its slot 300.
    int32_t v = Add(index, docSlot, {0, 300}, down);
    EViewRef ref = Resolved(v);
    EXPECT_EQ(ref.scene, scene);
    EXPECT_EQ(ref.view, view);

    // One step more is refused and leaves the path as it was.
    EViewMap* entry = ESViewMapPtr(engine, v);
    std::vector<uint16_t> longer(33, 0);
    // Too long a path and an empty one are refused with different codes: RC_FILE_INVALID for 33
    // steps, RC_FAIL for none.
    EXPECT_EQ(EViewMapPathSet(entry, EVIEWPATH_VIEW, longer.data(), 33), RC_FILE_INVALID);
    EXPECT_EQ(entry->viewPathLength, 32);
    EXPECT_EQ(Resolved(v).view, view);
    EXPECT_EQ(EViewMapPathSet(entry, EVIEWPATH_VIEW, longer.data(), 0), RC_FAIL);

    // A length past the array is never followed, nor renumbered.
    entry->viewPathLength = 33;
    // The length was written straight into the entry, past the check in EViewMapPathSet, so
    // resolving and renumbering each have to test it themselves.
    Resolved(v, RC_FAIL);
    EXPECT_EQ(EViewMapCompress(file), RC_FAIL);
    // The true length is put back so that the entry is valid again when the test ends.
    entry->viewPathLength = 32;
}

TEST_F(ViewMap, PackingAFileRenumbersItsEntriesOnly)
{
    RFile* file = FileMake("packed.kvp", ID(1, 5, 5));
    RFile* other = FileMake("other.kvp", ID(1, 5, 6));
    int32_t index = Open(file);
    int32_t otherIndex = Open(other);
    std::vector<RNodeDef*> defs;
    // Five node definitions take declaration slots 0 to 4, which places the document in slot 5.
    for (int i = 0; i < 5; ++i) {
        defs.push_back(RNodeDefNew());
        ASSERT_EQ(RNodeDefAddToFile(file, defs.back()), i);
    }
    int32_t docSlot = -1;
    RPartInst* doc = DocumentAdd(file, &docSlot);
    ASSERT_EQ(docSlot, 5);
    std::vector<RPartInst*> parts;
    for (int i = 0; i < 5; ++i)
        parts.push_back(PartAdd(doc, PART_3D));
    int32_t sceneSlot = -1, viewSlot = -1;
    RPartInst* scene = PartAdd(doc, PART_SCENE, &sceneSlot);
    // This part holds slot 0 of the scene so that the view lands in slot 1 and has somewhere to
    // move once the part is gone.
    RPartInst* first = PartAdd(scene, PART_3D);
    RPartInst* view = PartAdd(scene, PART_VIEW, &viewSlot);
    ASSERT_EQ(sceneSlot, 5);
    ASSERT_EQ(viewSlot, 1);
    int32_t v = Add(index, docSlot, {5}, {1});

    // A second open file with its own entry, whose slots must stay as they are while the first
    // file is packed.
    int32_t otherDoc = -1, otherScene = -1, otherView = -1;
    RPartInst* d2 = DocumentAdd(other, &otherDoc);
    PartAdd(PartAdd(d2, PART_SCENE, &otherScene), PART_VIEW, &otherView);
    int32_t w = Add(otherIndex, otherDoc, {static_cast<uint16_t>(otherScene)}, {static_cast<uint16_t>(otherView)});

    // Slots 2 and 3 go from the declarations and the document, the scene's first part too.
    for (int s : {2, 3}) {
        // Removing a slot leaves a gap and does not shift the later ones, so 3 still names the
        // same item after 2 has gone.
        EXPECT_EQ(RNodeDefDel(RNodeDefSubFromFile(file, s)), RC_OK);
        EXPECT_EQ(RPartInstDel(RPartInstSubFromDecl(doc, s)), RC_OK);
    }
    EXPECT_EQ(RPartInstDel(RPartInstSubPtrFromDecl(scene, first)), RC_OK);

    // Packing closes the gaps. Document and scene each had two free slots below them and go from 5
    // to 3; the view had one and goes from 1 to 0.
    ASSERT_EQ(RFileCompress(file), RC_OK);
    const EViewMap* entry = ESViewMapPtr(engine, v);
    EXPECT_EQ(entry->documentSlot, 3);
    EXPECT_EQ(entry->scenePath[0], 3);
    EXPECT_EQ(entry->viewPath[0], 0);
    // The new numbers have to lead to the same instances as before, since packing moves slots and
    // not the parts themselves.
    EViewRef ref = Resolved(v);
    EXPECT_EQ(ref.document, doc);
    EXPECT_EQ(ref.scene, scene);
    EXPECT_EQ(ref.view, view);
    EXPECT_EQ(Resolved(w).file, other);
    EXPECT_EQ(ESViewMapPtr(engine, w)->documentSlot, otherDoc);

    // A file that is not open, or an engine that is not started, is refused.
    RFile* closed = FileMake("closed.kvp", ID(1, 5, 7));
    // This file was never opened in the engine, so the map has no file index to match its entries
    // by.
    EXPECT_EQ(EViewMapCompress(closed), RC_FAIL);
    EXPECT_EQ(RFileDel(closed), RC_OK);
    EngineSet(nullptr);
    // The file is still open in the test's engine; only the current engine is missing.
    EXPECT_EQ(EViewMapCompress(file), RC_FAIL);
    EngineSet(engine);
}

} // namespace
