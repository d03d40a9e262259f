// Declarations by identifier or pointer, and the references from instances to their
// definitions: making them, resolving them across open files, reporting missing ones.
#include <stdio.h>
#include "runtime.h"
#include "stringids.h"
#include "rmem.h"
#include "kvengine.h"
#include "uishell.h"

namespace {

// A null on either side never matches, so two objects that both lack an identifier are not the
// same. IDCompare signals equality with 1, not with 0 as strcmp does.
bool SameID(const SummaryID* a, const SummaryID* b)
{
    return a && b && IDCompare(a, b) == 1;
}

// The open file a file-table entry names, looked up by name and identifier when the entry
// does not name one yet (the store counts a reference). -2 from the search gives 1; with
// open, a file not found is opened through the engine.
ResultCode EntryFileGet(RFileTabItem* entry, bool open, RFile** out)
{
    *out = nullptr;
    // An entry already tied to an open slot is not searched for again. If that slot yields no file
    // the call fails; it does not fall back to the search.
    if (entry->openFileIndex >= 0) {
        *out = ROpenFileGet(entry->openFileIndex);
        return *out ? RC_OK : RC_FAIL;
    }
    Engine* engine = EngineGet();
    if (!engine)
        return RC_FAIL;
    int32_t index = EFileFind(engine->openFiles, nullptr, entry->name, nullptr, &entry->id);
    if (index >= 0) {
        RFile* found = ROpenFileGet(index);
        if (!found)
            return RC_FAIL;
        // Ties the entry to the slot, so the next call for it takes the short way at the top.
        RFileTabItemOpenSet(entry, found, index);
        *out = found;
        return RC_OK;
    }
    // Only SLOT_NONE may go on to opening. Any other negative result fails even when open is set.
    if (index != SLOT_NONE || !open)
        return RC_FAIL;
    RFile* opened = nullptr;
    int32_t openedIndex = -1;
    ResultCode rc = ESImportFileOpen(entry->name, &opened, &openedIndex);
    if (rc != RC_OK)
        return rc;
    if (!opened || openedIndex < 0)
        return RC_FAIL;
    // Opened only for this reference: the entry's store is its one reference.
    opened->importRefCount = 0;
    // The count has to be zeroed before this call, because a zero stored afterwards would wipe out
    // the reference counted here.
    RFileTabItemOpenSet(entry, opened, openedIndex);
    *out = opened;
    return RC_OK;
}

// The 8-bit text of a name into buf, or the fallback when there is none.
void NameOr(UStr name, UINT fallback, char* buf, size_t size)
{
    // The size must be at least 1, since buf[0] is read right after. An empty name is treated like
    // a missing one and also gets the fallback.
    RTextOf(name, buf, size);
    if (!buf[0])
        RModuleText(fallback, buf, static_cast<int>(size));
}

} // namespace

// When both keys are given, id decides and decl is ignored. The result is a slot, or a negative
// code: SLOT_BAD_TABLE for an unusable table, SLOT_NONE when nothing matches or no key was given.
// Callers need only test for below zero.
extern "C" int32_t RDeclFind(LHTable* table, void* decl, const SummaryID* id)
{
    if (!table || LHTableHead(table) == SLOT_BAD_TABLE)
        return SLOT_BAD_TABLE;
    if (!id && !decl)
        return SLOT_NONE;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        // Imports are passed over in both kinds of search, so looking for an import by its pointer
        // gives SLOT_NONE.
        if (!obj || RDeclCode(obj) == DECL_IMPORT)
            continue;
        // RDeclID gives null for instances and SameID refuses null, so a search by identifier can
        // only hit definitions that have a summary.
        if (id ? SameID(RDeclID(obj), id) : obj == decl)
            return slot;
    }
    return SLOT_NONE;
}

// The output is cleared before the other checks, so the caller finds null there after a failure. A
// file without a declaration table needs no test here, as RDeclFind answers it with a negative
// code.
extern "C" ResultCode RDeclFromID(RFile* file, const SummaryID* id, void** decl)
{
    if (!decl)
        return RC_FAIL;
    *decl = nullptr;
    if (!file || !id)
        return RC_FAIL;
    int32_t slot = RDeclFind(file->decls, nullptr, id);
    if (slot < 0)
        return RC_FAIL;
    *decl = LHTableItemGet(file->decls, slot);
    return *decl ? RC_OK : RC_FAIL;
}

// Finds the file first and then the definition in it. The error from RFileFromID is handed back
// unchanged. The definition may be of any kind, so a caller that needs a part must check its code,
// as RPartDefResolve does.
extern "C" ResultCode RDeclDefFromID(UStr fileName, const SummaryID* fileID, const SummaryID* defID,
                                     void** def)
{
    if (!def)
        return RC_FAIL;
    *def = nullptr;
    if (!fileID || !defID)
        return RC_FAIL;
    RFile* file = nullptr;
    ResultCode rc = RFileFromID(fileName, fileID, &file);
    if (rc != RC_OK)
        return rc;
    return RDeclFromID(file, defID, def);
}

// Walks from the tail, so the first hit is the last one in table order. With live definitions of
// the kind at the first and second places and a deleted one at the third, the second is returned.
extern "C" int32_t RFindLastPartDef(LHTable* table, PartKind kind)
{
    if (!table)
        return SLOT_BAD_TABLE;
    int32_t slot = LHTableTail(table);
    if (slot == SLOT_BAD_TABLE)
        return SLOT_BAD_TABLE;
    for (; slot >= 0; slot = LHTableItemPrev(table, slot)) {
        RPartDef* d = static_cast<RPartDef*>(LHTableItemGet(table, slot));
        if (!d)
            return SLOT_BAD_TABLE;
        // The code is tested first because the table mixes object kinds, and kind and state may be
        // read through RPartDef only once it has matched.
        if (d->code == DECL_PART_DEF && d->kind == kind && d->state != PARTSTATE_DELETED &&
            d->state != PARTSTATE_GONE)
            return slot;
    }
    return SLOT_NONE;
}

// The entry leaves the table even when it turns out not to be an object, so a null result does not
// prove that the slot was empty. On success the caller holds the object and must free it or add it
// elsewhere.
extern "C" void* RDeclSubFromLHTable(LHTable* table, int32_t index)
{
    if (!table || index < 0)
        return nullptr;
    void* obj = LHTableSub(table, index);
    return RIsObject(obj) ? obj : nullptr;
}

// Stores a pair of indices in the instance. File index 0 means the file itself, and the definition
// index is then a slot of file->decls; above 0 it is a slot in that entry's import table. So (5,
// 0) is declaration 5 of this file, and (5, 2) is import item 5 of file-table entry 2.
extern "C" ResultCode RDeclInstRefDef(const SummaryID* fileID, const SummaryID* defID, RFile* file,
                                      void* inst)
{
    int32_t oldDef, oldFile;
    // The old indices are not used; the read serves to refuse anything but node and part instances
    // before the tables are touched.
    if (!fileID || !defID || !file || !inst || !RInstRefRead(inst, &oldDef, &oldFile))
        return RC_FAIL;
    int32_t f = RFileImport(file, fileID);
    if (f < 0)
        return RC_FAIL;
    int32_t d = SLOT_NONE;
    if (f == 0) {
        // A definition of the file itself; one not declared (yet) is no error.
        for (int32_t slot = LHTableHead(file->decls); slot >= 0; slot = LHTableItemNext(file->decls, slot)) {
            void* obj = LHTableItemGet(file->decls, slot);
            if (RDeclCode(obj) == DECL_PART_DEF && SameID(RDeclID(obj), defID)) {
                d = slot;
                break;
            }
        }
    } else {
        RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, f));
        if (!entry)
            return RC_FAIL;
        // An entry made by RFileTabItemNew gets its import table with its first item.
        if (!entry->imports && !(entry->imports = RMemHTableNew(8)))
            return RC_NOMEM;
        HTable* imports = entry->imports;
        for (int32_t i = 0; i < imports->slotCount; ++i) {
            RImportItem* item = static_cast<RImportItem*>(HTableItemGet(imports, i));
            // A definition already imported keeps its one item, and the slot's state is raised for
            // the further use.
            if (item && SameID(&item->id, defID)) {
                ++imports->slots[i].state;
                d = i;
                break;
            }
        }
        if (d < 0) {
            RFile* ref = nullptr;
            // Making a reference never opens a file: with open false, the target must already be
            // among the open ones.
            if (EntryFileGet(entry, false, &ref) != RC_OK)
                return RC_FAIL;
            int32_t slot = RDeclFind(ref->decls, nullptr, defID);
            if (slot < 0)
                return RC_FAIL;
            RImportItem* item = RImportItemNew();
            if (!item)
                return RC_NOMEM;
            // Both slot and identifier are kept. The slot gives the quick way in, and the
            // identifier lets RDefFromInst notice that the slot now holds something else and
            // search again.
            item->declIndex = slot;
            item->id = *defID;
            d = HTableAdd(imports, item);
            // The table did not take the item, so it is still ours to free.
            if (d < 0) {
                RImportItemDel(item);
                return RC_NOMEM;
            }
        }
    }
    // Written last, so every failure above leaves the instance with its former reference.
    RInstRefWrite(inst, d, f);
    return RC_OK;
}

// Follows the index pair to the definition, checks it and caches it in the instance. Either output
// may be null if not wanted. RC_FOUND_BY_ID is a success too, so callers must not test for RC_OK
// alone.
extern "C" ResultCode RDefFromInst(RFile* file, void* inst, RFile** defFile, void** def)
{
    if (defFile)
        *defFile = nullptr;
    if (def)
        *def = nullptr;
    int32_t d, f;
    if (!file || !inst || !RInstRefRead(inst, &d, &f))
        return RC_FAIL;
    // Built-in primitives (negative indices) name no definition.
    if (d < 0 || f < 0 || !file->fileTable || f >= file->fileTable->slotCount)
        return RC_FAIL;
    if (!EngineGet())
        return RC_FAIL;
    RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, f));
    if (!entry)
        return RC_FAIL;
    RImportItem* item = nullptr;
    if (f > 0) {
        if (!entry->imports || d >= entry->imports->slotCount)
            return RC_FAIL;
        item = static_cast<RImportItem*>(HTableItemGet(entry->imports, d));
        if (!item)
            return RC_FAIL;
    }

    RFile* found = file;
    void* candidate = nullptr;
    void* wrong = nullptr;
    if (f == 0) {
        candidate = LHTableItemGet(file->decls, d);
        // A reference within the file carries no identifier to compare, so the only check is that
        // the slot holds some definition.
        if (candidate && !RIsDefCode(RDeclCode(candidate))) {
            wrong = candidate;
            candidate = nullptr;
        }
    } else {
        // Unlike making a reference, resolving one may open the file. If that fails, its code goes
        // back without a not-found report.
        ResultCode rc = EntryFileGet(entry, true, &found);
        if (rc != RC_OK)
            return rc;
        candidate = LHTableItemGet(found->decls, item->declIndex);
        // If the item says slot 4 but slot 4 now holds a definition with another identifier, or an
        // instance, the object is set aside as wrong and the search by identifier follows.
        if (candidate && !SameID(RDeclID(candidate), &item->id)) {
            wrong = candidate;
            candidate = nullptr;
        }
    }

    ResultCode result = RC_OK;
    if (!candidate) {
        // Without an import item there is no identifier to search for, so a bad reference within
        // the file goes straight to the report.
        int32_t slot = item ? RDeclFind(found->decls, nullptr, &item->id) : SLOT_NONE;
        if (slot >= 0) {
            // The stored slot was stale: repaired, and the caller goes on.
            item->declIndex = slot;
            candidate = LHTableItemGet(found->decls, slot);
            result = RC_FOUND_BY_ID;
        } else {
            RDefNotFoundErrorReport(file, found, inst, wrong);
            // Only a clean file is marked; any other mark is kept.
            if (file->modified == FILEMARK_CLEAN)
                file->modified = FILEMARK_MODIFIED;
            SEToolbarEnable(TOOLBAR_SAVE, 1);
            return RC_FAIL;
        }
    }
    if (defFile)
        *defFile = found;
    if (def)
        *def = candidate;
    // Reached on both kinds of success. A failed lookup returns earlier and leaves the cached
    // pointer alone.
    RInstDefCache(inst, candidate);
    return result;
}

extern "C" ResultCode RDefNotFoundErrorReport(RFile* file, RFile* defFile, void* inst, void* wrongDef)
{
    (void)wrongDef;
    void* parent = RInstParent(inst);
    // A part instance directly under a 3D part instance is reported as a material. The parent's
    // code is tested before the cast that reads its kind.
    bool material = RDeclCode(inst) == DECL_PART_INST && RDeclCode(parent) == DECL_PART_INST &&
                    static_cast<RPartInst*>(parent)->kind == PART_3D;

    // The instance's own name, from its owning file's first string table.
    UStr ownName = nullptr;
    RSummaryBasic** basic = RInstSummaryRef(inst);
    if (basic && *basic) {
        // An instance not yet tied to a file has its name looked up in the referring file instead.
        RFile* owner = *RDeclFileRef(inst);
        ownName = RFileStringGet(owner ? owner : file, (*basic)->nameIndex);
    }
    char own[256], project[256], catalog[256], format[256], text[256] = "";
    NameOr(ownName, material ? IDS_UNNAMED_MATERIAL : IDS_UNNAMED_PART, own, sizeof own);
    RTextOf(EdFileSummaryNameGet(file), project, sizeof project);
    RTextOf(EdFileSummaryNameGet(defFile), catalog, sizeof catalog);
    // The resource text is used as the format, so its placeholders must match the arguments below:
    // own, part, project, catalog for a material, and own, project, catalog for a part. Longer
    // results are cut to 255 characters.
    RModuleText(material ? IDS_MATERIAL_NOT_FOUND : IDS_PART_NOT_FOUND, format, sizeof format);
    if (material) {
        char part[256];
        NameOr(ESummaryNameGet(file, static_cast<RPartInst*>(parent)), IDS_UNNAMED_PARENT_PART, part, sizeof part);
        snprintf(text, sizeof text, format, own, part, project, catalog);
    } else {
        snprintf(text, sizeof text, format, own, project, catalog);
    }
    char message[sizeof text + 2];
    SEReportError(9, UStrMake(message, sizeof message, '1', text));
    return RC_OK;
}

// Narrows RDefFromInst to part definitions and turns RC_FOUND_BY_ID into RC_OK, so callers can
// test for one value. def must not be null, while defFile may be.
ResultCode RPartDefResolve(RFile* file, void* inst, RFile** defFile, RPartDef** def)
{
    void* found = nullptr;
    *def = nullptr;
    ResultCode rc = RDefFromInst(file, inst, defFile, &found);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    // On this failure defFile has already been filled in, so only the return code tells whether
    // the result counts.
    if (RDeclCode(found) != DECL_PART_DEF)
        return RC_FAIL;
    *def = static_cast<RPartDef*>(found);
    return RC_OK;
}
