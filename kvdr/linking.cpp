// Linking: every document definition of a file gets a document instance holding its own
// copy of the document's flat block, and under it one twin for every definition-side part
// instance met on the way down. Twins point into that block for their data and property
// record. Relinking refreshes those pointers and re-applies initialisers over existing twins.
#include <stdio.h>
#include <vector>
#include "runtime.h"
#include "stringids.h"
#include "rmem.h"
#include "kvengine.h"
#include "uishell.h"

namespace {

bool KindKnown(PartKind kind)
{
    return kind >= 1 && kind <= 16;
}

bool HasData(intptr_t loc)
{
    return loc != 0 && loc != -1;
}

// Where a twin's data (or property record) lies: inside its parent's, offset bytes on, or
// nothing when the parent has no data, the offset is not compiled or the place is not
// inside the document's block.
void TwinPlace(RPartInst* twin, const RPartInst* inst, RPartInst* parent)
{
    twin->dataLoc = twin->propLoc = 0;
    intptr_t base = parent->dataLoc;
    RPartInst* doc = RDocumentOf(parent);
    if (!HasData(base) || !doc || inst->dataLoc < 0)
        return;
    intptr_t start = doc->dataLoc;
    intptr_t end = start + RDocBlockSize(reinterpret_cast<void*>(start));
    if (base < start || base > end)
        return;
    if (inst->dataLoc <= end - base)
        twin->dataLoc = base + inst->dataLoc;
    if (inst->propLoc >= 0 && inst->propLoc < end - base)
        twin->propLoc = base + inst->propLoc;
}

// An initialiser of a definition-side object, applied to the parent twin's data when the
// link walk is inside an instance's own contents. One whose path never compiled is passed
// over, as compiling does.
ResultCode InitApply(RInstInit* init, RPartInst* parent, RPartInst* owner)
{
    if (parent == owner || init->state == PARTSTATE_GONE || init->targetOffset < 0)
        return RC_OK;
    return RTreeDataApply(parent, init);
}

// Gives a summary-less instance one with the definition's short name; true when one was made.
ResultCode SummaryGive(RPartInst* inst, const RPartDef* def, bool* made)
{
    *made = false;
    if (inst->summary)
        return RC_OK;
    inst->summary = RSummaryBasicNew();
    if (!inst->summary)
        return RC_NOMEM;
    if (def->summary)
        RSummaryBasicRSummaryCpy(inst->summary, def->summary);
    *made = true;
    return RC_OK;
}

void SummaryTakeBack(RPartInst* inst, bool made)
{
    if (made) {
        RSummaryBasicDel(inst->summary);
        inst->summary = nullptr;
    }
}

// The definitions whose contents are being linked, outermost first. Files check their own
// definitions when they are read, but a chain through several files can lead back to a
// definition on its way: linking it again would never end.
std::vector<const RPartDef*> gLinking;

} // namespace

extern "C" ResultCode RPartInstDocInit(RFile* file, RPartInst* inst, RPartDef* def, int32_t slot)
{
    if (!file || RDeclCode(inst) != DECL_PART_INST || RDeclCode(def) != DECL_PART_DEF || slot < 0)
        return RC_FAIL;
    inst->kind = PART_DOCUMENT;
    inst->fileTabIndex = 0;
    inst->defIndex = slot;
    inst->def = def;
    bool made = false;
    ResultCode rc = SummaryGive(inst, def, &made);
    if (rc != RC_OK)
        return rc;
    if (RDocBlockSize(reinterpret_cast<void*>(inst->dataLoc)) >= 0)
        RDocBlockFree(reinterpret_cast<void*>(inst->dataLoc));
    inst->dataLoc = 0;
    if (def->dataSize > 0) {
        if (!def->data)
            rc = RC_FAIL;
        else if (uint8_t* block = RDocBlockMake(def->data, def->dataSize))
            inst->dataLoc = reinterpret_cast<intptr_t>(block);
        else
            rc = RC_NOMEM;
    }
    if (rc != RC_OK)
        SummaryTakeBack(inst, made);
    return rc;
}

extern "C" ResultCode RFileLink(RFile* file)
{
    if (!file)
        return RC_FAIL;
    RProgressBarShow(IDS_LINKING, file->file ? file->file->name : nullptr);
    SEProgressBarValueReset();

    // The document instances join the table as it is walked: walk what was there before.
    LHTable* decls = file->decls;
    std::vector<int32_t> slots;
    ResultCode result = RC_OK;
    try {
        for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot))
            slots.push_back(slot);
    } catch (...) {
        result = RC_NOMEM;
    }
    int32_t n = decls ? decls->slotCount : 0;
    int32_t done = 0;
    for (int32_t slot : slots) {
        if (result != RC_OK)
            break;
        void* obj = LHTableItemGet(decls, slot);
        if (RDeclCode(obj) == DECL_PART_DEF && static_cast<RPartDef*>(obj)->kind == PART_DOCUMENT) {
            RPartDef* def = static_cast<RPartDef*>(obj);
            RPartInst* inst = RPartInstNew();
            ResultCode rc = inst ? RPartInstDocInit(file, inst, def, slot) : RC_NOMEM;
            if (rc == RC_OK) {
                inst->file = file;
                rc = RDeclContentsLink(file, file, def, inst, inst);
            }
            if (rc == RC_OK && RPartInstAddToFile(file, inst) < 0)
                rc = RC_FAIL;
            if (rc != RC_OK) {
                RTwinTreeDel(inst);
                result = rc;
            }
        }
        ++done;
        if (n > 0)
            SEProgressBarValueSet(static_cast<uint16_t>(100.0 / n * done));
    }
    SEProgressBarHide();
    return result;
}

extern "C" ResultCode RDeclContentsLink(RFile* file, RFile* defFile, void* container, RPartInst* parent,
                                        RPartInst* owner)
{
    LHTable** contents = RDeclContentsRef(container);
    if (!file || !defFile || !contents || RDeclCode(parent) != DECL_PART_INST ||
        RDeclCode(owner) != DECL_PART_INST)
        return RC_FAIL;
    if (!*contents)
        return RC_OK;
    LHTable* table = *contents;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        DeclTypeCode code = RDeclCode(obj);
        if (code == DECL_NODE_INST)
            continue;
        if (code == DECL_INST_INIT) {
            ResultCode rc = InitApply(static_cast<RInstInit*>(obj), parent, owner);
            if (rc != RC_OK)
                return rc;
            continue;
        }
        if (code != DECL_PART_INST) {
            printf("  Error: part def inst: %3ld: invalid decltype in inst decltable: %lx\n",
                   static_cast<long>(slot), static_cast<unsigned long>(static_cast<uint32_t>(code)));
            continue;
        }
        RPartInst* inst = static_cast<RPartInst*>(obj);
        if (!KindKnown(inst->kind)) {
            printf("  Error: part def inst: %3ld: unsupported type: %lx\n", static_cast<long>(slot),
                   static_cast<unsigned long>(static_cast<uint32_t>(inst->kind)));
            continue;
        }
        if (inst->state == PARTSTATE_GONE)
            continue;
        RFile* file2 = nullptr;
        RPartDef* def = nullptr;
        ResultCode rc = RPartDefResolve(defFile, inst, &file2, &def);
        if (rc != RC_OK)
            return rc;
        RPartInst* twin = RPartInstNew();
        if (!twin)
            return RC_NOMEM;
        rc = RPartInstTwinInit(inst, def, owner, twin);
        if (rc == RC_OK && file != defFile) {
            // The twin lives in the linked file and refers from there.
            RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(defFile->fileTable, inst->fileTabIndex));
            const SummaryID* defID = RDeclID(def);
            rc = entry && defID ? RDeclInstRefDef(&entry->id, defID, file, twin) : RC_FAIL;
        }
        if (rc == RC_OK)
            rc = RPartInstLink(file, defFile, inst, file2, def, parent, owner, twin);
        if (rc == RC_OK && !KindKnown(owner->kind)) {
            RTwinTreeDel(twin);   // nowhere to hang it
            continue;
        }
        if (rc == RC_OK && RPartInstAddToDecl(owner, twin) < 0)
            rc = RC_FAIL;
        if (rc != RC_OK) {
            RTwinTreeDel(twin);
            return rc;
        }
        printf("  %3ld Instantiate: type: %lx\n", static_cast<long>(slot),
               static_cast<unsigned long>(static_cast<uint32_t>(inst->kind)));
    }
    return RC_OK;
}

extern "C" ResultCode RPartInstLink(RFile* file, RFile* defFile, RPartInst* inst, RFile* file2, RPartDef* def,
                                    RPartInst* parent, RPartInst* owner, RPartInst* twin)
{
    (void)owner;
    if (!file || !defFile || !inst || !file2 || !def || !parent || !twin)
        return RC_FAIL;
    TwinPlace(twin, inst, parent);
    for (const RPartDef* busy : gLinking)
        if (busy == def)
            return RC_FILE_INVALID;
    try {
        gLinking.push_back(def);
    } catch (...) {
        return RC_NOMEM;
    }
    ResultCode rc = RDeclContentsLink(file, file2, def, twin, twin);
    gLinking.pop_back();
    if (rc != RC_OK)
        return rc;
    return RDeclContentsLink(file, defFile, inst, parent, twin);
}

extern "C" ResultCode RPartInstTwinInit(RPartInst* inst, RPartDef* def, RPartInst* parent, RPartInst* twin)
{
    if (!inst || !def || !twin)
        return RC_FAIL;
    twin->kind = inst->kind;
    twin->fileTabIndex = inst->fileTabIndex;
    twin->defIndex = inst->defIndex;
    twin->def = def;
    twin->parent = parent;
    twin->file = parent ? parent->file : nullptr;
    inst->twin = twin;
    twin->twin = inst;

    bool made = false;
    ResultCode rc = SummaryGive(twin, def, &made);
    if (rc != RC_OK)
        return rc;
    if (inst->summary)
        *twin->summary = *inst->summary;

    rc = RPartRenderInit(twin);
    // Lights and views inside pictures, materials and 3D parts, and twins without a known
    // parent, keep empty render data.
    PartKind up = parent ? parent->kind : -1;
    bool inPart = (up == PART_PICTURE || up == PART_MATERIAL || up == PART_3D) &&
                  (twin->kind == PART_LIGHT || twin->kind == PART_VIEW);
    if (rc == RC_OK && !inPart && KindKnown(up))
        rc = RPartRenderCopy(twin, def);
    if (rc == RC_OK && twin->kind == PART_SCENE && !twin->undo)
        rc = EUndoListNew(&twin->undo);
    if (rc != RC_OK)
        SummaryTakeBack(twin, made);
    return rc;
}

extern "C" ResultCode RDeclContentsRelink(RFile* file, void* container, RPartInst* parent, RPartInst* owner)
{
    LHTable** contents = RDeclContentsRef(container);
    if (!file || !contents || RDeclCode(parent) != DECL_PART_INST || RDeclCode(owner) != DECL_PART_INST)
        return RC_FAIL;
    if (!*contents)
        return RC_OK;
    LHTable* table = *contents;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        if (RDeclCode(obj) == DECL_INST_INIT) {
            ResultCode rc = InitApply(static_cast<RInstInit*>(obj), parent, owner);
            if (rc != RC_OK)
                return rc;
            continue;
        }
        if (RDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* inst = static_cast<RPartInst*>(obj);
        if (!KindKnown(inst->kind) || inst->state == PARTSTATE_GONE)
            continue;
        RFile* file2 = nullptr;
        RPartDef* def = nullptr;
        ResultCode rc = RPartDefResolve(file, inst, &file2, &def);
        if (rc != RC_OK)
            return rc;
        RPartInst* twin = nullptr;
        LHTable* own = owner->contents;
        for (int32_t s = LHTableHead(own); own && s >= 0 && !twin; s = LHTableItemNext(own, s)) {
            void* c = LHTableItemGet(own, s);
            if (RDeclCode(c) == DECL_PART_INST && static_cast<RPartInst*>(c)->twin == inst)
                twin = static_cast<RPartInst*>(c);
        }
        if (!twin)
            continue;   // made since the last link: its twin comes from the caller
        rc = RPartInstRelink(file, inst, file2, def, parent, owner, twin);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode RPartInstRelink(RFile* file, RPartInst* inst, RFile* file2, RPartDef* def, RPartInst* parent,
                                      RPartInst* owner, RPartInst* twin)
{
    (void)owner;
    if (!file || !inst || !file2 || !def || !parent || !twin)
        return RC_FAIL;
    TwinPlace(twin, inst, parent);
    ResultCode rc = RDeclContentsRelink(file2, def, twin, twin);
    if (rc != RC_OK)
        return rc;
    return RDeclContentsRelink(file, inst, parent, twin);
}
