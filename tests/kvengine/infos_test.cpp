// The four names of a view and the summary record of a file.
#include <string>
#include "enginefiles.h"

namespace {

// The order is view, scene, document, file, so the expected lists below read from the innermost
// part outwards.
std::vector<std::string> Names(const ESInfo* info)
{
    return {TextOf(info->view), TextOf(info->scene), TextOf(info->document), TextOf(info->file)};
}

class Infos : public EngineRecordTest {
protected:
    // A document of this file showing one scene with one view; the definitions are named when
    // names are given, and the file has string tables only when strings is set.
    int32_t ViewOf(RFile* file, const char* doc, const char* scene, const char* view)
    {
        // The file has to be open first, because the view map entry refers to it by this index and
        // not by pointer.
        int32_t index = Open(file);
        int32_t docDef = -1, sceneDef = -1, viewDef = -1;
        DefAdd(file, PART_DOCUMENT, ID(0, 60, 1), doc, nullptr, &docDef);
        DefAdd(file, PART_SCENE, ID(0, 60, 2), scene, nullptr, &sceneDef);
        DefAdd(file, PART_VIEW, ID(0, 60, 3), view, nullptr, &viewDef);
        int32_t docSlot = -1, sceneSlot = -1, viewSlot = -1;
        RPartInst* d = DocumentAdd(file, &docSlot);
        d->fileTabIndex = 0;
        d->defIndex = docDef;
        // Kept in a member, not a local, so that a test can rename the scene instance after the
        // view exists. A second call overwrites it.
        sceneInst = PartAdd(d, PART_SCENE, &sceneSlot);
        sceneInst->fileTabIndex = 0;
        sceneInst->defIndex = sceneDef;
        RPartInst* v = PartAdd(sceneInst, PART_VIEW, &viewSlot);
        v->fileTabIndex = 0;
        v->defIndex = viewDef;
        EViewMap* e = EViewMapNew();
        e->openFileIndex = index;
        e->documentSlot = docSlot;
        // The map stores paths as arrays of 16-bit slots with a length. The scene sits directly in
        // the document and the view directly in the scene, so both paths have one step.
        uint16_t s = static_cast<uint16_t>(sceneSlot), w = static_cast<uint16_t>(viewSlot);
        EXPECT_EQ(EViewMapPathSet(e, EVIEWPATH_SCENE, &s, 1), RC_OK);
        EXPECT_EQ(EViewMapPathSet(e, EVIEWPATH_VIEW, &w, 1), RC_OK);
        // The result is the entry's index in the engine's view map, which is the view number the
        // info functions take.
        return EViewMapAdd(engine, e);
    }
    RPartInst* sceneInst = nullptr;
};

TEST_F(Infos, AViewIsNamedByItsPartsAndItsFile)
{
    RFile* file = FileMake("C:\\designs\\house.kvp", ID(0, 61, 1), "My House");
    int32_t view = ViewOf(file, "Design", "Room", "Perspective");
    using Get = ESInfo* (*)(int32_t);
    using Del = ResultCode (*)(ESInfo*);
    // Each getter is paired with its own deleter. Whichever part its name mentions, a getter is
    // expected to fill in the same four names for the view.
    const std::pair<Get, Del> pairs[] = {{ESViewInfoGet, ESViewInfoDel}, {ESSceneInfoGet, ESSceneInfoDel},
                                         {ESDocInfoGet, ESDocInfoDel},   {ESFileInfoGet, ESFileInfoDel},
                                         {ESWindowInfoGet, ESWindowInfoDel}};
    for (const auto& p : pairs) {
        ESInfo* info = p.first(view);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Names(info), (std::vector<std::string>{"Perspective", "Room", "Design", "My House"}));
        EXPECT_EQ(p.second(info), RC_OK);
    }
    // A part's own name wins; a file without a summary name shows its short name.
    UStr kitchen = Str("Kitchen");
    // The name goes on the instance while its definition is still called "Room", so a result of
    // "Kitchen" shows that the instance is asked first.
    ASSERT_EQ(ESummaryNameUpdate(file, sceneInst, kitchen), RC_OK);
    UStrDel(kitchen);
    // With -1 the summary no longer points at "My House", which leaves the short name as the
    // source of the file's name.
    file->prop.summary->nameIndex = -1;
    // Six bytes are the five letters of "House" and the terminating zero.
    memcpy(file->prop.summary->shortName, "House", 6);
    ESInfo* info = ESInfoNew(view);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"Perspective", "Kitchen", "Design", "House"}));
    EXPECT_EQ(ESInfoDel(info), RC_OK);

    // The view was the last one added, so view + 1 lies just past the end of the map and -1 just
    // before its start.
    EXPECT_EQ(ESInfoNew(view + 1), nullptr);
    EXPECT_EQ(ESInfoNew(-1), nullptr);
    EXPECT_EQ(ESInfoDel(nullptr), RC_FAIL);
    // Without a current engine even a valid view number finds nothing. The fixture's engine is put
    // back before the test ends.
    EngineSet(nullptr);
    EXPECT_EQ(ESViewInfoGet(view), nullptr);
    EngineSet(engine);
}

TEST_F(Infos, DefaultsStayWithoutStringTablesAndAnUnnamedSceneFailsTheWhole)
{
    // Built by hand instead of with FileMake, so that it gets a summary and a file table entry
    // with the same id but no string tables.
    RFile* bare = RFileNew();
    RSummary* s = RSummaryNew();
    s->id = ID(0, 62, 1);
    RSummaryAddToFile(bare, s);
    RFileTabItem* self = RFileTabItemNew();
    self->id = s->id;
    RFileTabItemAdd(bare, self);
    int32_t view = ViewOf(bare, nullptr, nullptr, nullptr);
    ESInfo* info = ESInfoNew(view);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"No view name", "No scene name", "No doc name", "No file name"}));
    EXPECT_EQ(ESInfoDel(info), RC_OK);

    RFile* named = FileMake("n.kvp", ID(0, 62, 2), "Named");
    // The scene is again the part without a name, but this file has string tables. The same gap
    // that gave "No scene name" above now makes the whole record fail.
    int32_t unnamedScene = ViewOf(named, "Design", nullptr, "Perspective");
    EXPECT_EQ(ESInfoNew(unnamedScene), nullptr);
}

TEST_F(Infos, AFileSummaryTakesItsTextsFromTheFirstStringTable)
{
    RFile* file = FileMake("C:\\t\\Plan.kvt", ID(0, 63, 1), "Floor Plan");
    RSummary* s = file->prop.summary;
    // Eleven bytes are the ten characters of "Floor Plan" and the terminating zero.
    memcpy(s->shortName, "Floor Plan", 11);
    s->version = 0x0110;
    s->infoIndex = StringAdd(file, "A new design");
    s->urlIndex = StringAdd(file, "http://www.example.com");
    s->copyrightIndex = 400;        // names nothing
    file->prop.kind = FILEKIND_TEMPLATE;
    EFileSummary* summary = EFileSummaryNew(file);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->kind, FILEKIND_TEMPLATE);
    EXPECT_EQ(summary->version, 0x0110u);
    // IDCompare answers 1 for equal ids, the reverse of the memcmp habit where 0 means equal.
    EXPECT_EQ(IDCompare(&summary->id, &s->id), 1);
    EXPECT_EQ(TextOf(summary->fileName), "C:\\t\\Plan.kvt");
    // The raw field starts with the character '1', yet TextOf returns just "Floor Plan" from it,
    // so code that reads the field directly has to allow for that leading character.
    EXPECT_EQ(summary->shortName[0], '1');
    EXPECT_EQ(TextOf(summary->shortName), "Floor Plan");
    EXPECT_EQ(TextOf(summary->name), "Floor Plan");
    EXPECT_EQ(TextOf(summary->info), "A new design");
    EXPECT_EQ(TextOf(summary->author), " ");
    EXPECT_EQ(TextOf(summary->url), "http://www.example.com");
    EXPECT_EQ(TextOf(summary->copyright), " ");
    EXPECT_EQ(summary->block, nullptr);
    EXPECT_EQ(EFileSummaryDel(summary), RC_OK);

    // Without a summary or string tables: the defaults.
    RFile* bare = RFileNew();
    // This file has not even a summary to read, and the call still has to return a record, filled
    // with default texts.
    summary = EFileSummaryNew(bare);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(TextOf(summary->shortName), "No label");
    EXPECT_EQ(TextOf(summary->name), "No name");
    EXPECT_EQ(TextOf(summary->info), "No info");
    EXPECT_EQ(TextOf(summary->url), "");
    EXPECT_EQ(summary->id.w[1], 0u);
    EXPECT_EQ(EFileSummaryDel(summary), RC_OK);
    // Neither file of this test is opened in the engine, so the test deletes both itself, unlike
    // the files that ViewOf opens.
    EXPECT_EQ(RFileDel(bare), RC_OK);
    EXPECT_EQ(EFileSummaryNew(nullptr), nullptr);
    EXPECT_EQ(RFileDel(file), RC_OK);
}

} // namespace
