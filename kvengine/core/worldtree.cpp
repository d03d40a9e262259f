// The world tree of a catalog: a node for the file, category nodes made on demand, and one
// item node per part, which the shell hands to the world window; found again by the owner
// value (the catalog's open-file index) when the catalog closes.
#include <string.h>
#include <vector>
#include "kvengine_private.h"
#include "uishell.h"
#include "worldwin.h"

namespace {

const HANDLE kNoImage = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// The name of a node, as a typed string cut to what the node holds.
bool NameSet(WorldTreeNode* node, UStr s)
{
    if (!s || (s[0] != '1' && s[0] != '2'))
        return false;
    memset(node->name, 0, sizeof node->name);
    node->name[0] = s[0];
    size_t room = sizeof node->name - 3;
    size_t n = s[0] == '1' ? strlen(s + 1) : static_cast<size_t>(UStrSize(s) - 3);
    if (n > room)
        n = s[0] == '1' ? room : room & ~static_cast<size_t>(1);
    memcpy(node->name + 1, s + 1, n);
    return true;
}

// A short name field (not always terminated) as a type '1' name.
bool ShortNameSet(WorldTreeNode* node, const char (&shortName)[16])
{
    char text[sizeof shortName + 1];
    memcpy(text, shortName, sizeof shortName);
    text[sizeof shortName] = '\0';
    char typed[sizeof text + 1];
    return NameSet(node, UStrMake(typed, sizeof typed, '1', text));
}

WorldTreeNode* NodeNew(int32_t kind, int32_t owner)
{
    WorldTreeNode* node = TreeNodeNew();
    if (!node)
        return nullptr;
    node->kind = kind;
    node->owner = static_cast<uint32_t>(owner);
    node->image = kNoImage;
    return node;
}

// An icon of the world window, or none (its failure, and 0, are no image).
void IconSet(WorldTreeNode* node, int32_t kind, int32_t lightType)
{
    HICON icon = TreeViewIconGet(kind, lightType);
    if (icon && icon != reinterpret_cast<HICON>(KV_BAD_HANDLE))
        node->image = icon;
}

// Where an item of a part kind goes: the category's typed name (null: directly under the
// current parent), whether it is shown at all, and whether its contents are walked.
struct Placement {
    const char* category;
    bool shown;
    bool walked;
};

Placement PlacementOf(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE:
    case PART_BACKGROUND: return {nullptr, false, false};
    case PART_MATERIAL: return {"1Materials", true, true};
    case PART_LIGHT: return {"1Lights", true, true};
    case PART_3D: return {"13D Items", true, false};
    case PART_2D: return {"12D Parts", true, true};
    case PART_SOUND: return {"1Sounds", true, true};
    case PART_VIEW: return {"1Views", true, true};
    default: return {nullptr, true, true};
    }
}

// The category of that name under parent, made when it is not there yet.
ResultCode CategoryGet(WorldTreeNode* parent, const char* typed, int32_t owner, WorldTreeNode** out)
{
    UStr name = const_cast<char*>(typed);
    if ((*out = TreeFindChildWithName(parent, name)) != nullptr)
        return RC_OK;
    WorldTreeNode* category = NodeNew(WNODE_CATEGORY, owner);
    if (!category)
        return RC_NOMEM;
    if (!NameSet(category, name)) {
        TreeNodeDel(category);
        return RC_STRING;
    }
    if (TreeChildAdd(parent, category) != 0) {
        TreeNodeDel(category);
        return RC_FAIL;
    }
    *out = category;
    return RC_OK;
}

ResultCode Walk(RFile* file, LHTable* table, WorldTreeNode* parent, int32_t owner)
{
    if (!table)
        return RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        if (!obj)
            return RC_FAIL;
        if (EDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* inst = static_cast<RPartInst*>(obj);
        if (inst->kind < 1 || inst->kind > PART_VIEW)
            return RC_FAIL;
        WorldTreeNode* item = EWorldTreeNodeNew(file, inst, owner);
        // An item that cannot be made ends the listing of its table; the tree is kept.
        if (!item)
            return RC_OK;
        Placement place = PlacementOf(inst->kind);
        if (!place.shown) {
            TreeNodeDel(item);
            continue;
        }
        WorldTreeNode* under = parent;
        ResultCode rc = place.category ? CategoryGet(parent, place.category, owner, &under) : RC_OK;
        if (rc == RC_OK && TreeChildAdd(under, item) != 0)
            rc = RC_FAIL;
        if (rc != RC_OK) {
            TreeNodeDel(item);
            return rc;
        }
        if (inst->kind == PART_MATERIAL || inst->kind == PART_3D)
            TreeSetFlag(item, WNODE_HAS_PREVIEW, 1);
        if (inst->kind == PART_LIGHT) {
            const EPropLight* light = static_cast<const EPropLight*>(EInstProps(inst));
            IconSet(item, PART_LIGHT, light ? light->type : 0);
        } else if (inst->kind == PART_VIEW) {
            IconSet(item, PART_VIEW, 0);
        }
        if (place.walked && (rc = Walk(file, inst->contents, item, owner)) != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" WorldTreeNode* EWorldTreeNodeNew(RFile* file, RPartInst* inst, int32_t owner)
{
    if (!file || EDeclCode(inst) != DECL_PART_INST)
        return nullptr;
    RFile* defFile = nullptr;
    void* found = nullptr;
    ResultCode rc = RDefFromInst(file, inst, &defFile, &found);
    RPartDef* def = static_cast<RPartDef*>(found);
    if ((rc != RC_OK && rc != RC_FOUND_BY_ID) || !def || !defFile)
        return nullptr;
    WorldTreeNode* node = NodeNew(inst->kind, owner);
    if (!node)
        return nullptr;
    node->instance = inst;
    // The instance's own name, else its definition's.
    const RSummary* ds = EDeclCode(def) == DECL_PART_DEF ? def->summary : nullptr;
    UStr name = inst->summary && inst->summary->nameIndex != -1 ? EFileStringGet(file, inst->summary->nameIndex)
                : ds                                            ? EFileStringGet(defFile, ds->nameIndex)
                                                                : nullptr;
    bool named = name ? NameSet(node, name) : ds ? ShortNameSet(node, ds->shortName) : true;
    if (!named) {
        TreeNodeDel(node);
        return nullptr;
    }
    if (inst->kind >= PART_CONTAINER && inst->kind <= PART_DOCUMENT)
        TreeSetFlag(node, WNODE_LISTED, ds && (ds->flags & RSUMMARY_LISTED));
    return node;
}

extern "C" WorldTreeNode* ESWorldTreeCreate(RFile* file, int32_t index)
{
    if (!file || !file->prop.summary)
        return nullptr;
    const RSummary* summary = file->prop.summary;
    WorldTreeNode* node = NodeNew(WNODE_FILE, index);
    if (!node)
        return nullptr;
    TreeSetFlag(node, WNODE_LISTED, summary->flags & RSUMMARY_LISTED);
    UStr name = EFileStringGet(file, summary->nameIndex);
    bool named = name ? NameSet(node, name) : ShortNameSet(node, summary->shortName);
    // A tree that cannot be built whole is not kept in part.
    if (!named || Walk(file, file->decls, node, index) != RC_OK) {
        TreeNodeDel(node);
        return nullptr;
    }
    return node;
}

extern "C" WorldTreeNode* EWorldTreeNodeFind(int32_t index, WorldTreeNode* root, WorldTreeNode* start)
{
    if (!root)
        return nullptr;
    // A node, then its following siblings, then the children of the last of them first.
    std::vector<WorldTreeNode*> pending;
    WorldTreeNode* chain = start ? start : TreeChildFirstGet(root);
    try {
        for (;;) {
            for (WorldTreeNode* n = chain; n; n = TreeSiblingNextGet(n)) {
                if (static_cast<int32_t>(n->owner) == index)
                    return n;
                pending.push_back(n);
            }
            if (pending.empty())
                return nullptr;
            chain = TreeChildFirstGet(pending.back());
            pending.pop_back();
        }
    } catch (...) {
        return nullptr;
    }
}

extern "C" ResultCode ESWorldTreeDestroy(int32_t index)
{
    if (index == -1)
        return RC_FAIL;
    WorldTreeNode* root = TreeViewRootNodeGet();
    if (!root)
        return RC_FAIL;
    // Only a catalog's file node, which lies directly below the root.
    for (WorldTreeNode* n = TreeChildFirstGet(root); n; n = TreeSiblingNextGet(n)) {
        if (n->kind != WNODE_FILE || static_cast<int32_t>(n->owner) != index)
            continue;
        return SEWorldDel(n) == RC_OK ? RC_OK : RC_FAIL;
    }
    return RC_FAIL;
}
