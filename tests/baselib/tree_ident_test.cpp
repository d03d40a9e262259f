/*
 * Checks tree nodes, identifiers and time functions through their return codes and the state they
 * leave. The tree test builds one small tree and then looks up, flags and deletes nodes in it, so
 * its steps depend on the shape left by earlier ones and the deletions come last. The identifier
 * and time tests share nothing with it.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>
#include "baselib.h"

namespace {

WorldTreeNode* Node(const char* name, int32_t kind)
{
    WorldTreeNode* n = TreeNodeNew();
    UStrMake(n->name, sizeof n->name, '1', name);
    n->kind = kind;
    return n;
}

} // namespace

TEST(Tree, ChildrenNamesAndFlags)
{
    WorldTreeNode* root = Node("Catalogs...", WNODE_ROOT);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->children, nullptr);
    EXPECT_EQ(root->children->count, 0);
    EXPECT_EQ(root->flags, 0u);

    WorldTreeNode* file = Node("Furniture", WNODE_FILE);
    WorldTreeNode* chairs = Node("Chairs", WNODE_CATEGORY);
    WorldTreeNode* tables = Node("Tables", WNODE_CATEGORY);
    WorldTreeNode* table = Node("Round table", 4);
    EXPECT_EQ(TreeChildAdd(root, file), 0);
    EXPECT_EQ(TreeChildAdd(file, chairs), 0);
    EXPECT_EQ(TreeChildAdd(file, tables), 0);
    EXPECT_EQ(TreeChildAdd(tables, table), 0);
    EXPECT_EQ(TreeChildAdd(root, table), 1);      // already has a parent

    EXPECT_EQ(file->children->count, 2);
    EXPECT_EQ(TreeParentGet(chairs), file);
    EXPECT_EQ(TreeParentGet(root), nullptr);
    EXPECT_EQ(TreeChildFirstGet(file), chairs);
    EXPECT_EQ(TreeSiblingNextGet(chairs), tables);
    EXPECT_EQ(TreeSiblingNextGet(tables), nullptr);

    // The key is upper case and the node is "Tables", so the lookups must ignore case.
    // TreeFindChildWithName stops at direct children, while TreeFindWithName goes down the whole
    // subtree.
    UStr key = UStrBuildCpy(nullptr, '1', "TABLES");
    EXPECT_EQ(TreeFindChildWithName(file, key), tables);
    EXPECT_EQ(TreeFindChildWithName(root, key), nullptr);   // not a direct child
    EXPECT_EQ(TreeFindWithName(root, key), tables);
    key = UStrBuildCpy(key, '1', "round TABLE");
    EXPECT_EQ(TreeFindWithName(root, key), table);
    key = UStrBuildCpy(key, '1', "Catalogs...");
    EXPECT_EQ(TreeFindWithName(root, key), nullptr);        // the node itself is excluded
    UStrDel(key);

    EXPECT_EQ(TreeSetFlag(chairs, WNODE_EXPANDED | WNODE_LISTED, 1), 0);
    // Clearing one bit of the two set before must leave the other, so the flags end as
    // WNODE_LISTED alone.
    EXPECT_EQ(TreeSetFlag(chairs, WNODE_EXPANDED, 0), 0);
    EXPECT_EQ(chairs->flags, uint32_t(WNODE_LISTED));
    EXPECT_EQ(TreeSetFlag(nullptr, 1, 1), 1);

    // Deleting a subtree detaches it from its parent.
    EXPECT_EQ(TreeNodeDel(tables), 0);
    EXPECT_EQ(file->children->count, 1);
    EXPECT_EQ(TreeSiblingNextGet(chairs), nullptr);
    EXPECT_EQ(TreeNodeDel(root), 0);
    EXPECT_EQ(TreeNodeDel(nullptr), 1);
}

TEST(Identifiers, DistinctAndCompared)
{
    SummaryID a, b;
    ASSERT_EQ(IDNew(&a, IDUserGet()), 0);
    ASSERT_EQ(IDNew(&b, IDUserGet()), 0);
    EXPECT_EQ(a.w[0], 1u);
    // 1 means equal here and 0 different, the opposite of UStrCmp.
    EXPECT_EQ(IDCompare(&a, &a), 1);
    EXPECT_EQ(IDCompare(&a, &b), 0);
    SummaryID c = a;
    // One flipped bit in one word must be enough to make the identifiers differ.
    c.w[2] ^= 1;
    EXPECT_EQ(IDCompare(&a, &c), 0);
    c = a;
    EXPECT_EQ(IDCompare(&a, &c), 1);
    EXPECT_EQ(IDCompare(&a, nullptr), 0);

    // Many identifiers made in the same second stay distinct.
    SummaryID prev = b;
    for (int i = 0; i < 1000; ++i) {
        SummaryID n;
        IDNew(&n, 1);
        EXPECT_EQ(IDCompare(&n, &prev), 0);
        prev = n;
    }
}

TEST(Time, StampIsSecondsSince1970)
{
    uint32_t stamp = 0;
    EXPECT_EQ(TimeGet(&stamp), 0);
    int64_t now = static_cast<int64_t>(time(nullptr));
    // The clock is read again after the stamp was taken, so a gap of up to 5 seconds is allowed.
    EXPECT_LE(std::llabs(now - static_cast<int64_t>(stamp)), 5);
    EXPECT_EQ(TimeGet(nullptr), 1);

    char buf[200];
    EXPECT_EQ(GetDateTimeString(buf, sizeof buf), 0);
    EXPECT_GT(strlen(buf), 5u);
    char tiny[4];
    // A short buffer is no error here: the text is cut to 3 characters and the terminator, and the
    // result is still 0.
    EXPECT_EQ(GetDateTimeString(tiny, sizeof tiny), 0);
    EXPECT_EQ(strlen(tiny), 3u);
}
