// A scene's changes written without the dialog: chosen fields of its record, a new name that
// retitles its windows, and a new scene made from the built-in template.
#include <windows.h>
#include <set>
#include "project_kit.h"

namespace {

using Path = std::vector<uint16_t>;

// The field paths (behind the holder's prefix and record step) of the holder's initialisers.
std::set<Path> FieldPaths(RPartInst* holder)
{
    // The first three steps of a target are skipped, and a target with no more than those names no
    // field. A path of five steps ending in 2, 0 comes out as {2, 0}. The set makes the comparison
    // independent of order and of repeated writes.
    std::set<Path> out;
    for (const RInstInit* init : Inits(holder))
        if (init->state != PARTSTATE_DELETED && init->target.length > 3)
            out.insert(Path(init->target.steps + 3, init->target.steps + init->target.length));
    return out;
}

// Each test gets a new project; the live record is in the scene, while the initialisers are read
// from its twin, so SetUp insists on both.
class Scenes : public EngineTest {
protected:
    void SetUp() override
    {
        // Cuts off the last character of BinDir, its trailing separator.
        Start(BinDir().substr(0, BinDir().size() - 1));
        view = NewProject();
        ref = Resolve(view);
        ASSERT_NE(ref.scene, nullptr);
        ASSERT_NE(ref.scene->twin, nullptr);
    }
    EPropScene* Record() { return static_cast<EPropScene*>(EInstProps(ref.scene)); }
    int32_t view = -1;
    EViewRef ref{};
};

TEST_F(Scenes, StoringTheFlagsWritesTheFlagsWordOnly)
{
    // The live record is changed first; the store call then gets only a mask saying which field to
    // write.
    Record()->flags ^= 0x1;
    const uint32_t flags = Record()->flags;
    ref.file->modified = FILEMARK_CLEAN;
    ASSERT_EQ(EdScenePropsStore(&ref, 0x100), RC_OK);
    // The path {10} alone shows that the mask 0x100 wrote the flags and left the other fields out.
    EXPECT_EQ(FieldPaths(ref.scene->twin), (std::set<Path>{{10}}));
    EXPECT_EQ(Record()->flags, flags);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

TEST_F(Scenes, ANewNameRetitlesTheScenesWindowsAndAColourIsWritten)
{
    // A second project, whose scene must keep its name when the first is renamed.
    int32_t other = NewProject();
    // Edited in a copy, so the live record can change only through EdSceneApply.
    EPropScene record = *Record();
    record.background[0] = 64 / 255.0f;
    record.background[1] = 96 / 255.0f;
    record.background[2] = 128 / 255.0f;
    EdPropEdit edit{};
    edit.kind = PART_SCENE;
    edit.name = Str("Living Room");
    edit.view = &ref;
    edit.record = &record;
    // These two bits cover the name and the colour; the other fields of the copy are not to be
    // written.
    edit.changed = 0x1 | 0x8;
    gFakeShell.titles.clear();
    ref.file->modified = FILEMARK_CLEAN;
    ASSERT_EQ(EdSceneApply(&ref, &edit), RC_OK);
    UStrDel(edit.name);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, ref.scene)), "Living Room");
    EXPECT_EQ(gFakeShell.titles, std::vector<HWND>{ref.window});
    EXPECT_NE(TextOf(ESummaryNameGet(Resolve(other).file, Resolve(other).scene)), "Living Room");
    // The colour is written component by component, one path for each of the three floats.
    EXPECT_EQ(FieldPaths(ref.scene->twin), (std::set<Path>{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(Record()->background[1], 96 / 255.0f);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);

    // Nothing changed writes nothing.
    edit.changed = 0;
    // The name and record are left in the edit; with an empty mask they must not be looked at,
    // which matters as the name has been deleted above.
    gFakeShell.titles.clear();
    EXPECT_EQ(EdSceneApply(&ref, &edit), RC_OK);
    EXPECT_TRUE(gFakeShell.titles.empty());
}

TEST_F(Scenes, ANewSceneComesFromTheTemplateIntoTheDocument)
{
    void* templ = nullptr;
    ASSERT_EQ(EdSceneTemplateFind(&templ), RC_OK);
    ASSERT_NE(EdSceneTemplateRecord(templ), nullptr);
    float colour[3] = {};
    ASSERT_EQ(EdSceneDefaultColorGet(colour), RC_OK);
    EPropScene record = *EdSceneTemplateRecord(templ);
    EXPECT_EQ(memcmp(colour, record.background, sizeof colour), 0);
    // Noted before the scene is made, to check afterwards where its definition went.
    int32_t lastScene = RFindLastPartDef(ref.file->decls, PART_SCENE);
    EdPropEdit edit{};
    edit.kind = PART_SCENE;
    edit.name = Str("Scene1");
    edit.info = Str("");
    edit.view = &ref;
    edit.record = &record;
    edit.mode = 1;
    // All nine low bits are set, so the new scene takes every field the mask selects.
    edit.changed = 0x1FF;
    ref.file->modified = FILEMARK_CLEAN;
    RPartInst* scene = nullptr;
    ASSERT_EQ(EdSceneCreate(&ref, &edit, &scene), RC_OK);
    UStrDel(edit.name);
    UStrDel(edit.info);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->kind, PART_SCENE);
    EXPECT_EQ(scene->parent, ref.document);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, scene)), "Scene1");
    RPartDef* def = nullptr;
    RFile* defFile = nullptr;
    ASSERT_EQ(EdSceneDefFind(ref.file, scene, &defFile, &def), RC_OK);
    EXPECT_EQ(defFile, ref.file);
    // The matcher is given the address of the pointer. The slot before the new definition must be
    // the former last scene, which shows that it was put right behind it.
    int32_t slot = LHTableFindDataStartFromHead(ref.file->decls, ETableObjectMatch, &def);
    EXPECT_EQ(LHTableItemPrev(ref.file->decls, slot), lastScene);
    EXPECT_EQ(memcmp(EInstProps(scene), &record, sizeof record), 0);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);

    // No change makes nothing.
    edit.changed = 0;
    // A value that is neither null nor a real part: null afterwards proves that the call itself
    // cleared the result.
    scene = reinterpret_cast<RPartInst*>(1);
    EXPECT_EQ(EdSceneCreate(&ref, &edit, &scene), RC_OK);
    EXPECT_EQ(scene, nullptr);
}

} // namespace
