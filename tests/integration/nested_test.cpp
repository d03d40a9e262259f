// A material nested into a part of a generated catalog is written into the part's record, and
// the part keeps it through writing, reading, compiling and linking the catalog again.
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "kvdrb.h"
#include "kvengine_private.h"
#include "shipped.h"
#include "../shared/openfilenamed.h"

namespace {

// BuildDir() ends in a backslash, so the parts join without another one.
std::string Generated(const char* name)
{
    return BuildDir() + "generated\\integration_tests\\" + name;
}

// The name lives only for the call and is deleted whether the open succeeds or fails, so the
// caller has just the result code to look at.
ResultCode OpenPath(const std::string& path)
{
    UStr name = UStrBuildCpy(nullptr, '1', path.c_str());
    ResultCode rc = ESFileOpen(name);
    UStrDel(name);
    return rc;
}

// Looks at the direct contents only and returns the first match in table order, so a material
// nested in a part is not found from the scene.
RPartInst* Child(RPartInst* parent, PartKind kind)
{
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s))
        if (RPartInst* p = EPartInstAt(t, s); p && p->kind == kind)
            return p;
    return nullptr;
}

// Counts direct contents only, like Child; the test uses it to see that the nested material is
// there exactly once, neither lost nor doubled by a save and reopen.
int32_t Count(RPartInst* parent, PartKind kind)
{
    int32_t n = 0;
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s))
        if (RPartInst* p = EPartInstAt(t, s); p && p->kind == kind)
            ++n;
    return n;
}

// The scene of the file's document.
RPartInst* SceneOf(RFile* file)
{
    // The first document decides: if it has no scene the result is null, and later documents are
    // not tried.
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s))
        if (RPartInst* d = EPartInstAt(file->decls, s); d && d->kind == PART_DOCUMENT)
            return Child(d, PART_SCENE);
    return nullptr;
}

// Compares pointers, not names, so it finds this very file; -1 means the engine does not have it
// open.
int32_t IndexOf(RFile* file)
{
    LHTable* open = EngineGet()->openFiles;
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s))
        if (LHTableItemGet(open, s) == file)
            return s;
    return -1;
}

// Closes a file with its view windows, as the program does.
void Close(RFile* file)
{
    Engine* engine = EngineGet();
    const int32_t index = IndexOf(file);
    // A failed assertion returns from this function, so -1 never reaches the calls below that take
    // the index.
    ASSERT_GE(index, 0);
    for (int32_t v = 0; v < engine->viewMap->slotCount; ++v)
        if (EViewMap* entry = ESViewMapPtr(engine, v); entry && entry->openFileIndex == index) {
            // ESFileClose takes the view's index, not the file's, and the file must not be touched
            // after it, hence the return.
            EXPECT_EQ(ESFileClose(v), RC_OK);
            return;
        }
    // Reached only for a file without a view. The world tree goes first because it is named by the
    // open file index, which stops standing for this file once RFileSub has run; the file itself
    // is deleted last.
    if (file->prop.kind == FILEKIND_CATALOG)
        ESWorldTreeDestroy(index);
    RFileSub(engine, index);
    EXPECT_EQ(RFileDel(file), RC_OK);
}

TEST(NestedMaterial, APartsNestedMaterialIsWrittenIntoItsRecordAndKeptThroughSaveAndReopen)
{
    ASSERT_TRUE(Shipped("univ.kvb"));
    ASSERT_EQ(OpenPath(Generated("Nested.kvc")), RC_OK);
    EXPECT_TRUE(FakeShellReportsTake().empty());
    RFile* catalog = OpenFileNamed("Nested.kvc");
    ASSERT_TRUE(catalog);
    RPartInst* chair = Child(SceneOf(catalog), PART_3D);
    RPartInst* teal = Child(SceneOf(catalog), PART_MATERIAL);
    ASSERT_TRUE(chair && teal);
    float colour[4];
    // Copied out, because the comparison is made again after the catalog owning this record has
    // been closed.
    memcpy(colour, static_cast<const EPropMaterial*>(EInstProps(teal))->color, sizeof colour);
    ASSERT_EQ(colour[2], 0.5f);
    // The chair must differ from the material beforehand, or the later match would prove nothing
    // about the nesting.
    ASSERT_NE(static_cast<const EPropPart*>(EInstProps(chair))->material.color[2], 0.5f);

    // One list says what is inserted, the other what receives it. The context holds pointers to
    // both, so they are deleted only after the insertion.
    LList* add = nullptr;
    LList* apply = nullptr;
    ASSERT_EQ(EAddListNew(&add), RC_OK);
    ASSERT_EQ(EAddListAppend(add, teal, nullptr), RC_OK);
    ASSERT_EQ(EApplyListNew(&apply), RC_OK);
    ASSERT_EQ(EApplyListAppend(apply, chair), RC_OK);
    EdInsertContext context{SceneOf(catalog), add, apply};
    EXPECT_EQ(EdAddListInsert(&context, nullptr, nullptr), RC_OK);
    EAddListDel(add);
    EApplyListDel(apply);

    // The chair wears the material in its own record, in the live tree and again once the
    // catalog is written and opened anew.
    auto wearsTeal = [&](const char* when) {
        SCOPED_TRACE(when);
        // The catalog is captured by reference and the chair looked up afresh, so the second call
        // examines the reopened file and not pointers into the closed one.
        RPartInst* part = Child(SceneOf(catalog), PART_3D);
        ASSERT_TRUE(part);
        const EPropPart* record = static_cast<const EPropPart*>(EInstProps(part));
        EXPECT_EQ(memcmp(record->material.color, colour, sizeof colour), 0);
        EXPECT_EQ(Count(part, PART_MATERIAL), 1);
        EXPECT_NE(static_cast<RPart3dRender*>(part->render)->clump, nullptr);
    };
    wearsTeal("nested");

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps runs that go on at the same time out of each other's folder.
    const std::string folder = std::string(temp) + "integration-nested-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\Nested.kvc";
    UStr name = UStrBuildCpy(nullptr, '1', path.c_str());
    EXPECT_EQ(RBSave(catalog, name, nullptr, FILEKIND_CATALOG), RC_OK);
    UStrDel(name);
    Close(catalog);
    // With the old catalog still open under this name, the lookup after reopening could return it,
    // and the file on disk would go untested.
    ASSERT_EQ(OpenFileNamed("Nested.kvc"), nullptr);
    ASSERT_EQ(OpenPath(path), RC_OK);
    EXPECT_TRUE(FakeShellReportsTake().empty());
    catalog = OpenFileNamed("Nested.kvc");
    ASSERT_TRUE(catalog);
    wearsTeal("reopened");

    Close(catalog);
    // The file goes first, since RemoveDirectoryA removes only an empty folder.
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

} // namespace
