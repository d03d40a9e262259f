// The engine clipboard, on an engine record of the test's own: the clipboard's calls of
// EngineGet are redirected here (see clipboard.wrap).
#include <gtest/gtest.h>
#include <vector>
#include "kvengine_private.h"

namespace {

// While this is null the redirected EngineGet passes on to the real function, so a test sets it to
// null to act without the engine record of its own.
Engine* gStarted = nullptr;

} // namespace

extern "C" Engine* __real_EngineGet(void);
extern "C" Engine* __wrap_EngineGet(void)
{
    return gStarted ? gStarted : __real_EngineGet();
}

class ClipBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        gStarted = &engine;
        ASSERT_NE(ELClipBoardNew(&engine), nullptr);
    }
    void TearDown() override
    {
        // Set again because a test may have left it null, and the list must be freed on the same
        // engine record that SetUp gave it to.
        gStarted = &engine;
        EXPECT_EQ(ELClipBoardDel(&engine), RC_OK);
        EXPECT_EQ(engine.clipBoard, nullptr);
        gStarted = nullptr;
    }
    // Walks from the head, so the vector holds the items in list order. The pointers stay owned by
    // the list.
    std::vector<EClipBoardItem*> Items()
    {
        std::vector<EClipBoardItem*> items;
        for (LListItem* i = LListHead(engine.clipBoard); i; i = LListItemNext(i))
            items.push_back(static_cast<EClipBoardItem*>(i->data));
        return items;
    }
    Engine engine{};
};

TEST_F(ClipBoard, ItemsComeOutInTheOrderTheyWereCopied)
{
    InstSrc* chair = InstSrcNew(PART_3D);
    InstSrc* lamp = InstSrcNew(PART_LIGHT);
    EClipBoardItem* first = EClipBoardItemNew(PART_3D, chair);
    EClipBoardItem* second = EClipBoardItemNew(PART_LIGHT, lamp);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, PART_3D);
    EXPECT_EQ(first->source, chair);
    // Neither answer of the query is -1, so the checks prove that the call wrote the value.
    int32_t empty = -1;
    ASSERT_EQ(ELClipBoardQueryEmpty(&empty), RC_OK);
    EXPECT_EQ(empty, 1);
    ASSERT_EQ(EClipBoardItemAdd(first), RC_OK);
    ASSERT_EQ(EClipBoardItemAdd(second), RC_OK);
    EXPECT_EQ(Items(), (std::vector<EClipBoardItem*>{first, second}));
    ASSERT_EQ(ELClipBoardQueryEmpty(&empty), RC_OK);
    EXPECT_EQ(empty, 0);

    // Taking the head hands back the oldest item; the list keeps the rest.
    EClipBoardItem* taken = nullptr;
    // Takes the list node, not the item. Once out of the list the item belongs to the test, which
    // frees it below.
    ASSERT_EQ(EClipBoardItemSub(LListHead(engine.clipBoard), &taken), RC_OK);
    EXPECT_EQ(taken, first);
    EXPECT_EQ(Items(), std::vector<EClipBoardItem*>{second});
    EXPECT_EQ(EClipBoardItemDel(taken), RC_OK);
    EXPECT_EQ(EClipBoardItemSub(nullptr, &taken), RC_FAIL);
}

TEST_F(ClipBoard, OnlyPartsThatCanBeMadeAgainKeepTheirSource)
{
    for (PartKind kind : {PART_PICTURE, PART_MATERIAL, PART_LIGHT, PART_3D, PART_BACKGROUND, PART_VIEW}) {
        InstSrc* source = InstSrcNew(kind);
        // The source is not freed here: the item has taken it over. The scene further down is the
        // contrast, where the test still has to free it.
        EClipBoardItem* item = EClipBoardItemNew(kind, source);
        EXPECT_EQ(item->source, source) << kind;
        EXPECT_EQ(EClipBoardItemDel(item), RC_OK);
    }
    // A scene's item keeps none, and freeing it leaves the caller's source alone.
    InstSrc* scene = InstSrcNew(PART_SCENE);
    EClipBoardItem* item = EClipBoardItemNew(PART_SCENE, scene);
    EXPECT_EQ(item->source, nullptr);
    EXPECT_EQ(EClipBoardItemDel(item), RC_OK);
    // Reads the source after its item is gone, which works only if freeing the item left the scene
    // alone.
    EXPECT_EQ(scene->kind, PART_SCENE);
    EXPECT_EQ(InstSrcDel(scene), RC_OK);
    EXPECT_EQ(EClipBoardItemDel(nullptr), RC_FAIL);
    EXPECT_EQ(EClipBoardItemAdd(nullptr), RC_FAIL);
}

TEST_F(ClipBoard, ClearingAndAskingNeedAStartedEngine)
{
    EXPECT_EQ(ELClipBoardClear(), RC_OK);   // already empty
    EClipBoardItemAdd(EClipBoardItemNew(PART_3D, InstSrcNew(PART_3D)));
    EClipBoardItemAdd(EClipBoardItemNew(PART_SCENE, nullptr));
    EXPECT_EQ(ELClipBoardClear(), RC_OK);
    EXPECT_TRUE(Items().empty());

    EClipBoardItem* kept = EClipBoardItemNew(PART_LIGHT, InstSrcNew(PART_LIGHT));
    ASSERT_EQ(EClipBoardItemAdd(kept), RC_OK);
    gStarted = nullptr;
    // An arbitrary value that is neither 0 nor 1: the refused query must leave the output as it
    // was.
    int32_t empty = 7;
    EXPECT_EQ(ELClipBoardQueryEmpty(&empty), RC_FAIL);
    EXPECT_EQ(empty, 7);
    EXPECT_EQ(ELClipBoardClear(), RC_FAIL);
    EClipBoardItem* other = EClipBoardItemNew(PART_3D, nullptr);
    EXPECT_EQ(EClipBoardItemAdd(other), RC_FAIL);
    // A refused add leaves the item with the caller, so the test frees it itself.
    EXPECT_EQ(EClipBoardItemDel(other), RC_OK);
    EXPECT_EQ(ELClipBoardDel(nullptr), RC_FAIL);
    // Freeing the list frees what it still holds (the tear-down's ELClipBoardDel).
    EXPECT_EQ(Items(), std::vector<EClipBoardItem*>{kept});
}
