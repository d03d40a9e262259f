// The world tree of an opened catalog: its file node, categories made on demand under each
// parent, items by part kind, and taking the tree out again by the catalog's open-file index.
#include <string>
#include "fixturefiles.h"
#include "scene_kit.h"
#include "uishell.h"
#include "worldwin.h"

namespace {

// "kind name [flags] (children)" of a node and its subtree; the file node by its name only.
std::string Shape(WorldTreeNode* n)
{
    std::string s = std::string(n->name + 1);
    if (n->flags & WNODE_HAS_PREVIEW)
        s += " [8]";
    if (TreeChildFirstGet(n)) {
        s += " (";
        for (WorldTreeNode* c = TreeChildFirstGet(n); c; c = TreeSiblingNextGet(c))
            s += Shape(c) + (TreeSiblingNextGet(c) ? ", " : "");
        s += ")";
    }
    return s;
}

// Every node of the subtree holds the owner value; none has a 0 image.
void OwnedCheck(WorldTreeNode* n, int32_t owner)
{
    EXPECT_EQ(static_cast<int32_t>(n->owner), owner) << n->name + 1;
    EXPECT_NE(n->image, nullptr);
    for (WorldTreeNode* c = TreeChildFirstGet(n); c; c = TreeSiblingNextGet(c))
        OwnedCheck(c, owner);
}

class WorldTree : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    }
};

TEST_F(WorldTree, CategoriesFollowTheItemsInTheOrderTheyFirstAppear)
{
    FixtureFile c(FILEKIND_CATALOG, 0x100, "Shop");
    int32_t oak = c.Def(PART_MATERIAL, "Oak");
    int32_t elm = c.Def(PART_MATERIAL, "Elm");
    int32_t picture = c.Def(PART_PICTURE, "Grain");
    c.Inst(oak, picture);
    int32_t chair = c.Def(PART_3D, "Chair");
    c.Inst(chair, oak);
    int32_t backdrop = c.Def(PART_BACKGROUND, "Sky");
    int32_t room = c.Def(PART_SCENE, "Room");
    c.Inst(room, c.Def(PART_LIGHT, "Lamp"));
    int32_t box = c.Def(PART_CONTAINER, "Corner");
    c.Inst(box, elm);
    int32_t doc = c.Def(PART_DOCUMENT, "Items");
    for (int32_t part : {oak, chair, elm, picture, backdrop, box, room})
        c.Inst(doc, part);
    ASSERT_TRUE(c.Write(PathOf("shop.kvc")));
    ASSERT_EQ(Open(PathOf("shop.kvc")), RC_OK);

    int32_t index = IndexOf(FileNamed("shop.kvc"));
    WorldTreeNode* tree = TreeOf(index);
    ASSERT_NE(tree, nullptr);
    // No pictures or backgrounds, nothing below a 3D part, a container's own categories.
    EXPECT_EQ(Shape(tree), "Shop (Items (Materials (Oak [8], Elm [8]), 3D Items (Chair [8]), "
                           "Corner (Materials (Elm [8])), Room (Lights (Lamp))))");
    EXPECT_EQ(tree->kind, WNODE_FILE);
    OwnedCheck(tree, index);
    // Without a loaded icon a light has no image.
    WorldTreeNode* lights = TreeFindWithName(tree, const_cast<char*>("1Lights"));
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(TreeChildFirstGet(lights)->image, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    EXPECT_EQ(TreeChildFirstGet(lights)->kind, PART_LIGHT);
}

TEST_F(WorldTree, OnlyTheCatalogsFileNodeIsTakenOut)
{
    FixtureFile c(FILEKIND_CATALOG, 0x200, "Shop");
    c.Inst(c.Def(PART_DOCUMENT, "Items"), c.Def(PART_MATERIAL, "Oak"));
    ASSERT_TRUE(c.Write(PathOf("shop.kvc")));
    ASSERT_EQ(Open(PathOf("shop.kvc")), RC_OK);
    int32_t index = IndexOf(FileNamed("shop.kvc"));
    ASSERT_NE(index, 0);
    // A stray node owned by 0 directly below the root is no catalog's file node.
    WorldTreeNode* stray = TreeNodeNew();
    stray->kind = WNODE_CATEGORY;
    ASSERT_EQ(TreeChildAdd(TreeViewRootNodeGet(), stray), 0);
    for (int32_t other : {0, -1, index + 1}) {
        EXPECT_EQ(ESWorldTreeDestroy(other), RC_FAIL) << other;
        EXPECT_NE(TreeOf(index), nullptr);
    }
    EXPECT_EQ(EWorldTreeNodeFind(0, TreeViewRootNodeGet(), nullptr), stray);
    EXPECT_EQ(EWorldTreeNodeFind(index, TreeViewRootNodeGet(), nullptr), TreeOf(index));
    TreeNodeDel(stray);
    int32_t dels = gFakeShell.worldDels;
    EXPECT_EQ(ESWorldTreeDestroy(index), RC_OK);
    EXPECT_EQ(gFakeShell.worldDels, dels + 1);
    EXPECT_EQ(TreeOf(index), nullptr);
}

TEST_F(WorldTree, ATreeTheShellRefusesIsFreedAndTheCatalogStaysOpen)
{
    FixtureFile c(FILEKIND_CATALOG, 0x300, "Shop");
    c.Inst(c.Def(PART_DOCUMENT, "Items"), c.Def(PART_MATERIAL, "Oak"));
    ASSERT_TRUE(c.Write(PathOf("shop.kvc")));
    int32_t nodes = TreeNodesLive();
    gFakeShell.worldAddResult = RC_FAIL;
    ASSERT_EQ(Open(PathOf("shop.kvc")), RC_OK);
    EXPECT_EQ(gFakeShell.worldAdds, 1);
    EXPECT_NE(FileNamed("shop.kvc"), nullptr);
    EXPECT_EQ(TreeChildFirstGet(TreeViewRootNodeGet()), nullptr);
    EXPECT_EQ(TreeNodesLive(), nodes);
}

// Trees made straight from instance trees by hand: a catalog file of one document whose
// parts refer to one material definition of the file.
class WorldTreeMade : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit.StartEngine();
        doc = kit.Document(&file);
        memcpy(summary.shortName, "Kit", 4);
        memcpy(paint.shortName, "Paint", 6);
        summary.nameIndex = paint.nameIndex = -1;
        file->prop.summary = &summary;
        file->prop.kind = FILEKIND_CATALOG;
        RPartDef* docDef = kit.Definition(PART_DOCUMENT, file);
        material = kit.Definition(PART_MATERIAL, file);
        docDef->summary = material->summary = &paint;
        SceneKit::Refer(doc, docDef);
    }
    void TearDown() override { file->prop.summary = nullptr; }
    RPartInst* Item(PartKind kind, bool resolvable = true)
    {
        RPartInst* p = kit.Part(kind, doc);
        SceneKit::Refer(p, material);
        if (!resolvable)
            p->defIndex = -1;
        return p;
    }

    SceneKit kit;
    RFile* file = nullptr;
    RPartInst* doc = nullptr;
    RPartDef* material = nullptr;
    RSummary summary{}, paint{};
};

TEST_F(WorldTreeMade, AnItemThatCannotBeMadeEndsTheListingOfItsTable)
{
    Item(PART_MATERIAL);
    Item(PART_MATERIAL, false);
    Item(PART_MATERIAL);
    int32_t nodes = TreeNodesLive();
    WorldTreeNode* tree = ESWorldTreeCreate(file, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Shape(tree), "Kit (Paint (Materials (Paint [8])))");
    TreeNodeDel(tree);
    EXPECT_EQ(TreeNodesLive(), nodes);
}

TEST_F(WorldTreeMade, AKindNoPartHasFailsTheWholeTreeWhichIsNotKeptInPart)
{
    Item(PART_MATERIAL);
    Item(20);
    int32_t nodes = TreeNodesLive();
    EXPECT_EQ(ESWorldTreeCreate(file, 0), nullptr);
    EXPECT_EQ(TreeNodesLive(), nodes);
    EXPECT_EQ(ESWorldTreeCreate(nullptr, 0), nullptr);
}

} // namespace
