// Trees of world nodes. The parent and sibling links sit in a header in front of each node,
// in the same block; the node's child list holds its children in order.
#include <stddef.h>
#include "baselib.h"
#include "balloc.h"

namespace {

// The alignment rounds the header up to a multiple of 16 bytes, so the node behind it stays as
// well aligned as the start of the block.
struct alignas(16) TreeLinks {
    WorldTreeNode* parent;
    LListItem* item;     // this node's item in its parent's child list
};

// Steps back from the node to its header. This works only for nodes made by TreeNodeNew, and the
// node must not be null.
TreeLinks* Links(WorldTreeNode* node)
{
    return reinterpret_cast<TreeLinks*>(reinterpret_cast<char*>(node) - sizeof(TreeLinks));
}

// Frees the children first, then the list that names them, then the node's own block. It does not
// touch the parent's list; TreeNodeDel unlinks the top node beforehand.
void FreeSubtree(WorldTreeNode* node)
{
    if (node->children) {
        LListItem* it = node->children->head;
        while (it) {
            LListItem* next = it->next;
            FreeSubtree(static_cast<WorldTreeNode*>(it->data));
            it = next;
        }
        LListDel(node->children);
    }
    BLFree(Links(node));
}

// Searches depth first in list order: a child is compared before its own descendants, and those
// before its next sibling. The starting node is not compared, and every node must have its list,
// as TreeNodeNew ensures.
WorldTreeNode* FindBelow(WorldTreeNode* node, UStr name, int depth)
{
    // Trees are a few levels deep; the bound keeps a corrupted tree from overflowing the stack.
    if (depth > 1000)
        return nullptr;
    for (LListItem* it = node->children->head; it; it = it->next) {
        WorldTreeNode* child = static_cast<WorldTreeNode*>(it->data);
        if (UStrCmpI(child->name, name) == 0)
            return child;
        if (WorldTreeNode* found = FindBelow(child, name, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

// Returns a node without parent, with an empty child list and all else zero. The pointer lies
// inside the block, so it must be released with TreeNodeDel and not with BLFree.
extern "C" WorldTreeNode* TreeNodeNew(void)
{
    void* block = BLAllocZero(sizeof(TreeLinks) + sizeof(WorldTreeNode));
    if (!block)
        return nullptr;
    WorldTreeNode* node = reinterpret_cast<WorldTreeNode*>(static_cast<char*>(block) + sizeof(TreeLinks));
    node->children = LListNew();
    if (!node->children) {
        BLFree(block);
        return nullptr;
    }
    return node;
}

extern "C" int32_t TreeNodeDel(WorldTreeNode* node)
{
    if (!node)
        return 1;
    TreeLinks* links = Links(node);
    // The node leaves its parent's list before it is freed; otherwise the parent would keep an
    // item pointing at freed memory.
    if (links->parent && links->item)
        LListItemSub(links->parent->children, links->item);
    FreeSubtree(node);
    return 0;
}

extern "C" int32_t TreeChildAdd(WorldTreeNode* parent, WorldTreeNode* child)
{
    // A node has a single pair of links, so one that already has a parent is refused rather than
    // listed twice.
    if (!parent || !child || parent == child || Links(child)->parent)
        return 1;
    LListItem* item = LListItemAdd(parent->children, nullptr, child);
    if (!item)
        return 1;
    // The links are set only once the item exists, so a failed add leaves the child free to be
    // added elsewhere.
    Links(child)->parent = parent;
    Links(child)->item = item;
    return 0;
}

extern "C" WorldTreeNode* TreeParentGet(WorldTreeNode* node)
{
    return node ? Links(node)->parent : nullptr;
}

extern "C" WorldTreeNode* TreeChildFirstGet(WorldTreeNode* node)
{
    if (!node || !node->children || !node->children->head)
        return nullptr;
    return static_cast<WorldTreeNode*>(node->children->head->data);
}

extern "C" WorldTreeNode* TreeSiblingNextGet(WorldTreeNode* node)
{
    if (!node)
        return nullptr;
    // The stored item leads to the neighbour without a search of the parent's list. A root has no
    // item and so no sibling.
    LListItem* item = Links(node)->item;
    if (!item || !item->next)
        return nullptr;
    return static_cast<WorldTreeNode*>(item->next->data);
}

extern "C" int32_t TreeSetFlag(WorldTreeNode* node, uint32_t bits, int32_t on)
{
    if (!node)
        return 1;
    if (on)
        node->flags |= bits;
    else
        node->flags &= ~bits;
    return 0;
}

// Looks at direct children only, ignoring case. A child without a name never matches, because
// UStrCmpI gives -1 for a null against a name.
extern "C" WorldTreeNode* TreeFindChildWithName(WorldTreeNode* node, UStr name)
{
    if (!node || !name || !node->children)
        return nullptr;
    for (LListItem* it = node->children->head; it; it = it->next) {
        WorldTreeNode* child = static_cast<WorldTreeNode*>(it->data);
        if (UStrCmpI(child->name, name) == 0)
            return child;
    }
    return nullptr;
}

extern "C" WorldTreeNode* TreeFindWithName(WorldTreeNode* node, UStr name)
{
    if (!node || !name || !node->children)
        return nullptr;
    return FindBelow(node, name, 0);
}
