// Compressing a file before it is saved: every table is rebuilt so that its slots run 0, 1,
// 2, ... in list order, as the native file stores them, and every reference and initialiser
// path inside the file is rewritten to match.
#include <vector>
#include "runtime.h"
#include "rmem.h"
#include "kvengine.h"

namespace {

bool Packed(LHTable* t)
{
    int32_t expect = 0;
    for (int32_t slot = LHTableHead(t); slot >= 0; slot = LHTableItemNext(t, slot), ++expect)
        if (slot != expect)
            return false;
    return true;
}

// Rebuilds a table in list order. Nothing changes unless every object found its new slot.
// With order, order[new slot] = old slot wherever they differ.
ResultCode Rebuild(LHTable** table, std::vector<int32_t>* order)
{
    LHTable* old = *table;
    LHTable* fresh = RMemLHTableNew(old->newArg1, old->newArg2);
    if (!fresh)
        return RC_FAIL;
    for (int32_t slot = LHTableHead(old); slot >= 0; slot = LHTableItemNext(old, slot)) {
        int32_t at = LHTableAdd(fresh, LHT_ANY, LHTableItemGet(old, slot));
        if (at < 0) {
            RMemLHTableDel(fresh);
            return RC_NOMEM;
        }
        if (order && at != slot && at < static_cast<int32_t>(order->size()))
            (*order)[static_cast<size_t>(at)] = slot;
    }
    *table = fresh;
    return RMemLHTableDel(old);
}

// The new declaration slot of an old one: the first position holding it in order.
int32_t Renumbered(const std::vector<int32_t>& order, int32_t old)
{
    for (size_t p = 0; p < order.size(); ++p)
        if (order[p] == old)
            return static_cast<int32_t>(p);
    return -1;
}

void RefRenumber(void* inst, const std::vector<int32_t>& order)
{
    int32_t defIndex, fileTabIndex;
    // References into other files live in their import tables; primitives name no slot.
    if (RInstRefRead(inst, &defIndex, &fileTabIndex) && fileTabIndex == 0 && defIndex >= 0)
        RInstRefWrite(inst, Renumbered(order, defIndex), fileTabIndex);
}

void ContentsRenumber(void* decl, const std::vector<int32_t>& order, int depth)
{
    LHTable** contents = RDeclContentsRef(decl);
    if (!contents || !*contents || depth > 4096)
        return;
    LHTable* t = *contents;
    for (int32_t slot = LHTableHead(t); slot >= 0; slot = LHTableItemNext(t, slot)) {
        void* obj = LHTableItemGet(t, slot);
        DeclTypeCode code = RDeclCode(obj);
        if (code != DECL_NODE_INST && code != DECL_PART_INST)
            continue;
        RefRenumber(obj, order);
        // Nested nodes refer to this file's definitions as well.
        ContentsRenumber(obj, order, depth + 1);
    }
}

ResultCode DeclCompress(void* obj, int depth)
{
    LHTable** contents = RDeclContentsRef(obj);
    if (!contents || !*contents)
        return RC_OK;
    if (depth > 4096)
        return RC_FAIL;
    if (!Packed(*contents)) {
        ResultCode rc = Rebuild(contents, nullptr);
        if (rc != RC_OK)
            return rc;
    }
    LHTable* t = *contents;
    for (int32_t slot = LHTableHead(t); slot >= 0; slot = LHTableItemNext(t, slot)) {
        ResultCode rc = DeclCompress(LHTableItemGet(t, slot), depth + 1);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode RDeclCompress(void* obj)
{
    return DeclCompress(obj, 0);
}

extern "C" ResultCode RFileCompress(RFile* file)
{
    if (!file)
        return RC_FAIL;
    LHTable* decls = file->decls;
    std::vector<int32_t> order;
    try {
        order.resize(decls ? static_cast<size_t>(decls->slotCount) : 0);
    } catch (...) {
        return RC_NOMEM;
    }
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);

    // Paths first, while the slots they name are still the old ones.
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        void* obj = LHTableItemGet(decls, slot);
        if (RDeclCode(obj) != DECL_NODE_DEF && RDeclCode(obj) != DECL_PART_DEF)
            continue;
        ResultCode rc = RDeclInstInitCompress(file, obj);
        if (rc != RC_OK)
            return rc;
    }
    ResultCode rc = EViewMapCompress(file);
    if (rc != RC_OK)
        return rc;

    if (decls && !Packed(decls)) {
        rc = Rebuild(&file->decls, &order);
        if (rc != RC_OK)
            return rc;
        decls = file->decls;
    }
    // A reference to a slot that held nothing has no new slot.
    int32_t count = LHTableNumItems(decls);
    for (size_t p = count > 0 ? static_cast<size_t>(count) : 0; p < order.size(); ++p)
        order[p] = -1;

    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        rc = RDeclCompress(LHTableItemGet(decls, slot));
        if (rc != RC_OK)
            return rc;
    }
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        void* obj = LHTableItemGet(decls, slot);
        switch (RDeclCode(obj)) {
        case DECL_NODE_DEF:
        case DECL_PART_DEF:
            ContentsRenumber(obj, order, 0);
            break;
        case DECL_PART_INST:
            RefRenumber(obj, order);
            ContentsRenumber(obj, order, 0);
            break;
        default:
            break;
        }
    }
    return RC_OK;
}
