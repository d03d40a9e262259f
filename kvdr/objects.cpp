// Runtime objects: definitions, instances and their contents tables; making, freeing, adding
// to and taking out of the declaration table and contents tables.
#include <stdio.h>
#include "runtime.h"
#include "rmem.h"
#include "kvengine.h"
#include "uishell.h"

// ---- Common fields, whatever the kind ------------------------------------------------------

LHTable** RDeclContentsRef(void* obj)
{
    // The address of the field is returned so that a caller can put a new table there. A null
    // result means the kind has no contents; a pointer to null means that no table has been made
    // yet.
    switch (RDeclCode(obj)) {
    case DECL_NODE_DEF: return &static_cast<RNodeDef*>(obj)->contents;
    case DECL_NODE_INST: return &static_cast<RNodeInst*>(obj)->contents;
    case DECL_EVENT_DEF:
    // Event and action objects share one layout, so one cast serves both here and in the functions
    // below.
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(obj)->contents;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return &static_cast<REventInst*>(obj)->contents;
    case DECL_PART_DEF: return &static_cast<RPartDef*>(obj)->contents;
    case DECL_PART_INST: return &static_cast<RPartInst*>(obj)->contents;
    default: return nullptr;
    }
}

// Covers the same kinds as RDeclContentsRef. InstAddToDecl relies on that when it uses the result
// without a test, so a kind added to one switch must be added to the other.
RFile** RDeclFileRef(void* obj)
{
    switch (RDeclCode(obj)) {
    case DECL_NODE_DEF: return &static_cast<RNodeDef*>(obj)->file;
    case DECL_NODE_INST: return &static_cast<RNodeInst*>(obj)->file;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(obj)->file;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return &static_cast<REventInst*>(obj)->file;
    case DECL_PART_DEF: return &static_cast<RPartDef*>(obj)->file;
    case DECL_PART_INST: return &static_cast<RPartInst*>(obj)->file;
    default: return nullptr;
    }
}

RPartState* RDeclStateRef(void* obj)
{
    switch (RDeclCode(obj)) {
    case DECL_NODE_DEF: return &static_cast<RNodeDef*>(obj)->state;
    case DECL_NODE_INST: return &static_cast<RNodeInst*>(obj)->state;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(obj)->state;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return &static_cast<REventInst*>(obj)->state;
    case DECL_PART_DEF: return &static_cast<RPartDef*>(obj)->state;
    case DECL_PART_INST: return &static_cast<RPartInst*>(obj)->state;
    default: return nullptr;
    }
}

// Definitions only. Instances carry the smaller RSummaryBasic, which RInstSummaryRef reaches.
RSummary** RDefSummaryRef(void* obj)
{
    switch (RDeclCode(obj)) {
    case DECL_NODE_DEF: return &static_cast<RNodeDef*>(obj)->summary;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(obj)->summary;
    case DECL_PART_DEF: return &static_cast<RPartDef*>(obj)->summary;
    default: return nullptr;
    }
}

RSummaryBasic** RInstSummaryRef(void* obj)
{
    switch (RDeclCode(obj)) {
    case DECL_NODE_INST: return &static_cast<RNodeInst*>(obj)->summary;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return &static_cast<REventInst*>(obj)->summary;
    case DECL_PART_INST: return &static_cast<RPartInst*>(obj)->summary;
    default: return nullptr;
    }
}

// Null for instances, for other kinds without a definition summary and for a definition whose
// summary is not set. The pointer leads into the summary itself, so it must not be used after the
// summary is freed.
const SummaryID* RDeclID(const void* obj)
{
    RSummary** s = RDefSummaryRef(const_cast<void*>(obj));
    return s && *s ? &(*s)->id : nullptr;
}

// On false, loc is left as it was, so the caller must test the result before reading it.
bool RDeclDataLoc(const void* obj, int64_t* loc)
{
    switch (RDeclCode(obj)) {
    case DECL_NODE_INST: *loc = static_cast<const RNodeInst*>(obj)->dataLoc; return true;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: *loc = static_cast<const REventInst*>(obj)->dataLoc; return true;
    case DECL_PART_INST: *loc = static_cast<const RPartInst*>(obj)->dataLoc; return true;
    default: return false;
    }
}

void* RDeclContentsItem(void* obj, int32_t slot)
{
    LHTable** c = RDeclContentsRef(obj);
    return c && *c ? LHTableItemGet(*c, slot) : nullptr;
}

// Makes the table on first use, since node and part objects start without one. Every failure comes
// back as SLOT_BAD_TABLE. Only the table is changed here; parent and file are set by
// InstAddToDecl.
int32_t RDeclContentsAdd(void* decl, void* obj)
{
    LHTable** c = RDeclContentsRef(decl);
    if (!c || !obj)
        return SLOT_BAD_TABLE;
    if (!*c) {
        *c = RMemLHTableNew(8, 0);
        if (!*c)
            return SLOT_BAD_TABLE;
    }
    int32_t slot = LHTableAdd(*c, LHT_ANY, obj);
    return slot >= 0 ? slot : SLOT_BAD_TABLE;
}

// Takes the object out without freeing it, and its parent and file fields keep their old values. A
// missing table is dealt with in RDeclSubFromLHTable.
void* RDeclContentsSub(void* decl, int32_t index)
{
    LHTable** c = RDeclContentsRef(decl);
    return c ? RDeclSubFromLHTable(*c, index) : nullptr;
}

void* RDeclContentsSubPtr(void* decl, void* obj)
{
    LHTable** c = RDeclContentsRef(decl);
    return c && *c && obj ? LHTableSubPtr(*c, obj) : nullptr;
}

// Event and action instances hold a defIndex as well, but are refused here. On false both outputs
// are untouched.
bool RInstRefRead(const void* inst, int32_t* defIndex, int32_t* fileTabIndex)
{
    switch (RDeclCode(inst)) {
    case DECL_NODE_INST: {
        const RNodeInst* n = static_cast<const RNodeInst*>(inst);
        *defIndex = n->defIndex;
        *fileTabIndex = n->fileTabIndex;
        return true;
    }
    case DECL_PART_INST: {
        const RPartInst* p = static_cast<const RPartInst*>(inst);
        *defIndex = p->defIndex;
        *fileTabIndex = p->fileTabIndex;
        return true;
    }
    default:
        return false;
    }
}

// The two indices are always written together, because what defIndex counts in depends on
// fileTabIndex: the file's own declarations for 0, that entry's imports above 0. The cached
// definition pointer is not changed.
bool RInstRefWrite(void* inst, int32_t defIndex, int32_t fileTabIndex)
{
    switch (RDeclCode(inst)) {
    case DECL_NODE_INST:
        static_cast<RNodeInst*>(inst)->defIndex = defIndex;
        static_cast<RNodeInst*>(inst)->fileTabIndex = fileTabIndex;
        return true;
    case DECL_PART_INST:
        static_cast<RPartInst*>(inst)->defIndex = defIndex;
        static_cast<RPartInst*>(inst)->fileTabIndex = fileTabIndex;
        return true;
    default:
        return false;
    }
}

void* RInstDefCached(const void* inst)
{
    switch (RDeclCode(inst)) {
    case DECL_NODE_INST: return static_cast<const RNodeInst*>(inst)->def;
    case DECL_PART_INST: return static_cast<const RPartInst*>(inst)->def;
    default: return nullptr;
    }
}

// The cast follows the kind of the instance, so def must be the matching kind of definition. The
// pointer is only borrowed: deleting an instance does not free its definition.
void RInstDefCache(void* inst, void* def)
{
    switch (RDeclCode(inst)) {
    case DECL_NODE_INST: static_cast<RNodeInst*>(inst)->def = static_cast<RNodeDef*>(def); break;
    case DECL_PART_INST: static_cast<RPartInst*>(inst)->def = static_cast<RPartDef*>(def); break;
    default: break;
    }
}

void* RInstParent(const void* inst)
{
    switch (RDeclCode(inst)) {
    case DECL_NODE_INST: return static_cast<const RNodeInst*>(inst)->parent;
    case DECL_PART_INST: return static_cast<const RPartInst*>(inst)->parent;
    default: return nullptr;
    }
}

namespace {

// ---- Declaration table and contents tables ------------------------------------------------

// Moves the shell's progress bar from where it stands towards 100 as objects are done.
class ProgressMove {
public:
    // The starting value is held within 0 to 100, so the steps can only move the bar forward. When
    // switched off, the shell is not called at all.
    ProgressMove(int32_t on, int32_t total) : on_(on != 0), total_(total)
    {
        if (on_) {
            int32_t v = SEProgressBarValueGet();
            start_ = v < 0 ? 0 : (v > 100 ? 100 : v);
        }
    }
    void Step()
    {
        if (!on_ || total_ <= 0)
            return;
        // Each value is worked out afresh from the start, so rounding does not add up. From 20
        // with three objects the bar shows 46, 73 and 100. The test above also keeps a total of
        // zero out of the division.
        ++done_;
        int32_t v = start_ + (100 - start_) * done_ / total_;
        SEProgressBarValueSet(static_cast<uint16_t>(v > 100 ? 100 : v));
    }

private:
    bool on_;
    int32_t total_;
    int32_t start_ = 0;
    int32_t done_ = 0;
};

// All frees part objects whole. KeepRender frees their data but leaves the render alone, which
// RDeclTableRenderDel deals with separately.
enum class Pass { All, KeepRender };

// The pass matters only for parts. Nodes, events and actions free their contents through
// RDeclTableDel, so a part below one of them is deleted whole, render included, even under
// KeepRender.
ResultCode DeclDel(void* obj, Pass pass)
{
    switch (RDeclCode(obj)) {
    case DECL_IMPORT: return RImportDel(static_cast<RImport*>(obj));
    case DECL_NODE_DEF: return RNodeDefDel(static_cast<RNodeDef*>(obj));
    case DECL_NODE_INST: return RNodeInstDel(static_cast<RNodeInst*>(obj));
    case DECL_EVENT_DEF: return REventDefDel(static_cast<REventDef*>(obj));
    case DECL_EVENT_INST: return REventInstDel(static_cast<REventInst*>(obj));
    case DECL_ACTION_DEF: return RActionDefDel(static_cast<RActionDef*>(obj));
    case DECL_ACTION_INST: return RActionInstDel(static_cast<RActionInst*>(obj));
    case DECL_PART_DEF:
        return pass == Pass::All ? RPartDefDel(static_cast<RPartDef*>(obj))
                                 : RPartDefDataDel(static_cast<RPartDef*>(obj));
    case DECL_PART_INST:
        return pass == Pass::All ? RPartInstDel(static_cast<RPartInst*>(obj))
                                 : RPartInstDataDel(static_cast<RPartInst*>(obj));
    case DECL_INST_INIT: return RInstInitDel(static_cast<RInstInit*>(obj));
    // TableDel has already taken the object out of its table, so it stays allocated and the
    // failure goes into the combined result.
    default: return RC_FAIL;   // not ours to free
    }
}

// Empties the table and then frees it. A null table is a success, because many objects never get a
// contents table. One object that fails does not stop the rest; the codes are merged through
// RFirst.
ResultCode TableDel(LHTable* table, int32_t progress, Pass pass)
{
    if (!table)
        return RC_OK;
    if (LHTableHead(table) == SLOT_BAD_TABLE)
        return RC_FAIL;
    ProgressMove bar(progress, LHTableNumItems(table));
    ResultCode rc = RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0;) {
        // The following slot must be read first, as the current one is about to be taken out of
        // the chain.
        int32_t next = LHTableItemNext(table, slot);
        // Taken out before it is deleted, so the table never holds a pointer to a freed object.
        void* obj = LHTableSub(table, slot);
        if (RIsObject(obj))
            rc = RFirst(rc, DeclDel(obj, pass));
        // Stepped for entries that are not objects too, since the total counts every item in the
        // table.
        bar.Step();
        slot = next;
    }
    return RFirst(rc, RMemLHTableDel(table));
}

// ---- Shared parts of New, Del, Add and Sub -------------------------------------------------

// Adds an object of the given kind; one of another kind is refused like a missing one.
int32_t AddToFile(RFile* file, void* obj, DeclTypeCode code, bool own)
{
    // Testing the kind before the add keeps a wrong object out of the table, and ensures that
    // RDeclFileRef has a field to offer for the kinds added with own set.
    if (!file || RDeclCode(obj) != code || !file->decls)
        return SLOT_BAD_TABLE;
    int32_t slot = LHTableAdd(file->decls, LHT_ANY, obj);
    if (slot < 0)
        return SLOT_BAD_TABLE;
    // Node definitions, part definitions and document instances get their file here. Events,
    // actions and node instances are added with own false and keep the file field they had.
    if (own)
        *RDeclFileRef(obj) = file;
    return slot;
}

// Returns whatever object the slot held. The typed wrappers cast it without looking at its code,
// so the index must belong to an object of the wrapper's kind.
void* SubFromFile(RFile* file, int32_t index)
{
    return file ? RDeclSubFromLHTable(file->decls, index) : nullptr;
}

void* SubPtrFromFile(RFile* file, void* obj)
{
    return file && file->decls && obj ? LHTableSubPtr(file->decls, obj) : nullptr;
}

// Node and part instances take the declaration as parent and its owning file.
int32_t InstAddToDecl(void* decl, void* inst, DeclTypeCode code)
{
    // Tested before the add, so a refused instance never gets into the contents.
    if (RDeclCode(inst) != code)
        return SLOT_BAD_TABLE;
    int32_t slot = RDeclContentsAdd(decl, inst);
    if (slot < 0)
        return slot;
    // The add succeeded, so decl is a kind with contents and therefore has a file field too. A
    // declaration not yet in a file passes on null, and adding it to one later does not update its
    // instances; build from the top down if they need the file.
    RFile* file = *RDeclFileRef(decl);
    if (RDeclCode(inst) == DECL_NODE_INST) {
        static_cast<RNodeInst*>(inst)->parent = decl;
        static_cast<RNodeInst*>(inst)->file = file;
    } else {
        static_cast<RPartInst*>(inst)->parent = decl;
        static_cast<RPartInst*>(inst)->file = file;
    }
    return slot;
}

template <typename T> T* EventLikeDefNew(DeclTypeCode code)
{
    T* d = static_cast<T*>(RMemAllocZero(sizeof(T)));
    if (!d)
        return nullptr;
    d->code = code;
    d->subtype = -1;
    d->propOffset = -1;
    // Unlike nodes and parts, event and action objects get their contents table at once. If that
    // fails the object is freed again, so the caller receives a complete one or null.
    d->contents = RMemLHTableNew(8, 0);
    if (!d->contents) {
        RMemFree(d);
        return nullptr;
    }
    return d;
}

REventInst* EventLikeInstNew(DeclTypeCode code, int32_t subtype, int32_t defIndex, int32_t dataLoc,
                             bool supported, const char* what)
{
    // An unsupported type is only printed; the object is still made with it. The cast through
    // uint32_t keeps the hex at 32 bits, so -1 prints as ffffffff even where long is wider.
    if (!supported)
        printf("Error: %s inst: init: unsupported type: %lx\n", what,
               static_cast<unsigned long>(static_cast<uint32_t>(subtype)));
    REventInst* e = static_cast<REventInst*>(RMemAllocZero(sizeof(REventInst)));
    if (!e)
        return nullptr;
    e->code = code;
    e->subtype = subtype;
    e->dataLoc = dataLoc;
    e->defIndex = defIndex;
    e->contents = RMemLHTableNew(8, 0);
    if (!e->contents) {
        RMemFree(e);
        return nullptr;
    }
    return e;
}

// Event and action objects own nothing but their contents and, when one was given them, a
// summary.
ResultCode EventLikeDefDel(REventDef* d)
{
    if (!d)
        return RC_FAIL;
    // Contents go first, while their owner still exists. Progress is 0 for nested tables, so only
    // the outermost table moves the bar.
    ResultCode rc = RDeclTableDel(d->contents, 0);
    rc = RFirst(rc, RSummaryDel(d->summary));
    RMemFree(d);
    return rc;
}

// Frees the instance's own contents and basic summary; the definition it refers to belongs
// elsewhere and stays.
ResultCode EventLikeInstDel(REventInst* e)
{
    if (!e)
        return RC_FAIL;
    ResultCode rc = RDeclTableDel(e->contents, 0);
    rc = RFirst(rc, RSummaryBasicDel(e->summary));
    RMemFree(e);
    return rc;
}

// A top-level document instance owns its copy of the document's block; definition-side
// instances hold an offset there instead.
void PartInstOwnBlockFree(RPartInst* p)
{
    // Here dataLoc holds a pointer stored as a number, except for -1, the value of a new instance,
    // and 0. A parent, as set by InstAddToDecl, marks an instance inside a declaration, whose
    // value must not be freed as a pointer.
    if (p->kind == PART_DOCUMENT && !p->parent && p->dataLoc != -1 && p->dataLoc != 0)
        RDocBlockFree(reinterpret_cast<void*>(p->dataLoc));
    p->dataLoc = -1;
}

// The render argument only tells whether there is one to free. A part that was never rendered
// counts as success.
ResultCode PartRenderFree(void* part, void* render)
{
    return render ? RPartRenderDel(part) : RC_OK;
}

} // namespace

// ---- Node definitions and instances ----------------------------------------------------------

extern "C" RNodeDef* RNodeDefNew(void)
{
    RNodeDef* d = static_cast<RNodeDef*>(RMemAllocZero(sizeof(RNodeDef)));
    if (!d)
        return nullptr;
    // The code must be in place before the object is passed on, because every common function
    // picks its cast by it. The zeroed memory leaves contents null until the first
    // RDeclContentsAdd.
    d->code = DECL_NODE_DEF;
    d->subtype = -1;
    return d;
}

// Does not take the definition out of its file, so the caller must do that first; otherwise
// file->decls keeps a pointer to freed memory. The same holds for the other Del functions on
// single objects.
extern "C" ResultCode RNodeDefDel(RNodeDef* d)
{
    if (!d)
        return RC_FAIL;
    ResultCode rc = RDeclTableDel(d->contents, 0);
    rc = RFirst(rc, RSummaryDel(d->summary));
    RMemFree(d->data);
    RMemFree(d);
    return rc;
}

extern "C" int32_t RNodeDefAddToFile(RFile* file, RNodeDef* d)
{
    return AddToFile(file, d, DECL_NODE_DEF, true);
}
// The caller owns the object afterwards. Its file field still names the old file.
extern "C" RNodeDef* RNodeDefSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RNodeDef*>(SubFromFile(file, index));
}
extern "C" RNodeDef* RNodeDefSubPtrFromFile(RFile* file, RNodeDef* d)
{
    return static_cast<RNodeDef*>(SubPtrFromFile(file, d));
}

extern "C" RNodeInst* RNodeInstNew(void)
{
    RNodeInst* n = static_cast<RNodeInst*>(RMemAllocZero(sizeof(RNodeInst)));
    if (!n)
        return nullptr;
    n->code = DECL_NODE_INST;
    n->kind = -1;
    n->dataLoc = -1;
    // Zero would be a valid slot, and file index 0 means the file itself. With -1, RDefFromInst
    // refuses the instance until RDeclInstRefDef has filled in both indices.
    n->defIndex = -1;
    n->fileTabIndex = -1;
    return n;
}

extern "C" ResultCode RNodeInstDel(RNodeInst* n)
{
    if (!n)
        return RC_FAIL;
    ResultCode rc = RDeclTableDel(n->contents, 0);
    rc = RFirst(rc, RSummaryBasicDel(n->summary));
    RMemFree(n);
    return rc;
}

// Sets neither parent nor file, unlike RNodeInstAddToDecl.
extern "C" int32_t RNodeInstAddToFile(RFile* file, RNodeInst* n)
{
    return AddToFile(file, n, DECL_NODE_INST, false);
}
extern "C" RNodeInst* RNodeInstSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RNodeInst*>(SubFromFile(file, index));
}
extern "C" RNodeInst* RNodeInstSubPtrFromFile(RFile* file, RNodeInst* n)
{
    return static_cast<RNodeInst*>(SubPtrFromFile(file, n));
}
// Also makes decl the parent and copies its file, so the instance can later be traced upwards
// through RInstParent.
extern "C" int32_t RNodeInstAddToDecl(void* decl, RNodeInst* n)
{
    return InstAddToDecl(decl, n, DECL_NODE_INST);
}
extern "C" RNodeInst* RNodeInstSubFromDecl(void* decl, int32_t index)
{
    return static_cast<RNodeInst*>(RDeclContentsSub(decl, index));
}
extern "C" RNodeInst* RNodeInstSubPtrFromDecl(void* decl, RNodeInst* n)
{
    return static_cast<RNodeInst*>(RDeclContentsSubPtr(decl, n));
}

// ---- Event and action objects ----------------------------------------------------------------

extern "C" REventDef* REventDefNew(void) { return EventLikeDefNew<REventDef>(DECL_EVENT_DEF); }
extern "C" ResultCode REventDefDel(REventDef* d) { return EventLikeDefDel(d); }
// The file field is not set by this call, in contrast to node and part definitions.
extern "C" int32_t REventDefAddToFile(RFile* file, REventDef* d)
{
    return AddToFile(file, d, DECL_EVENT_DEF, false);
}
extern "C" REventDef* REventDefSubFromFile(RFile* file, int32_t index)
{
    return static_cast<REventDef*>(SubFromFile(file, index));
}
extern "C" REventDef* REventDefSubPtrFromFile(RFile* file, REventDef* d)
{
    return static_cast<REventDef*>(SubPtrFromFile(file, d));
}

extern "C" REventInst* REventInstNew(int32_t subtype, int32_t defIndex, int32_t dataLoc)
{
    // Types 0 to 3 are supported; 4 or -1 prints the error and still gives an instance.
    return EventLikeInstNew(DECL_EVENT_INST, subtype, defIndex, dataLoc, subtype >= 0 && subtype <= 3,
                            "event");
}
extern "C" ResultCode REventInstDel(REventInst* e) { return EventLikeInstDel(e); }
extern "C" REventInst* REventInstSubFromFile(RFile* file, int32_t index)
{
    return static_cast<REventInst*>(SubFromFile(file, index));
}
extern "C" REventInst* REventInstSubPtrFromFile(RFile* file, REventInst* e)
{
    return static_cast<REventInst*>(SubPtrFromFile(file, e));
}

extern "C" RActionDef* RActionDefNew(void) { return EventLikeDefNew<RActionDef>(DECL_ACTION_DEF); }
extern "C" ResultCode RActionDefDel(RActionDef* d) { return EventLikeDefDel(d); }
extern "C" int32_t RActionDefAddToFile(RFile* file, RActionDef* d)
{
    return AddToFile(file, d, DECL_ACTION_DEF, false);
}
extern "C" RActionDef* RActionDefSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RActionDef*>(SubFromFile(file, index));
}
extern "C" RActionDef* RActionDefSubPtrFromFile(RFile* file, RActionDef* d)
{
    return static_cast<RActionDef*>(SubPtrFromFile(file, d));
}

extern "C" RActionInst* RActionInstNew(int32_t subtype, int32_t defIndex, int32_t dataLoc)
{
    // Only type 2 is supported for actions. Type 1, for instance, is reported but still made.
    return EventLikeInstNew(DECL_ACTION_INST, subtype, defIndex, dataLoc, subtype == 2, "action");
}
extern "C" ResultCode RActionInstDel(RActionInst* e) { return EventLikeInstDel(e); }
extern "C" RActionInst* RActionInstSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RActionInst*>(SubFromFile(file, index));
}
extern "C" RActionInst* RActionInstSubPtrFromFile(RFile* file, RActionInst* e)
{
    return static_cast<RActionInst*>(SubPtrFromFile(file, e));
}

// ---- Part definitions and instances ----------------------------------------------------------

extern "C" RPartDef* RPartDefNew(void)
{
    // Starts without a contents table; RDeclContentsAdd makes one when the first instance is
    // added.
    RPartDef* d = static_cast<RPartDef*>(RMemAllocZero(sizeof(RPartDef)));
    if (!d)
        return nullptr;
    d->code = DECL_PART_DEF;
    d->kind = -1;
    d->propOffset = -1;
    return d;
}

// Frees everything the definition owns, working from the contents inwards. Each step runs even if
// an earlier one failed, so the definition is gone whatever the code returned.
extern "C" ResultCode RPartDefDel(RPartDef* d)
{
    if (!d)
        return RC_FAIL;
    ResultCode rc = RDeclTableDel(d->contents, 0);
    // RPartRenderDel receives the part itself, so this must come before its summary, data and
    // memory are freed.
    rc = RFirst(rc, PartRenderFree(d, d->render));
    rc = RFirst(rc, RSummaryDel(d->summary));
    RMemFree(d->data);
    RMemFree(d);
    return rc;
}

// Releases renders for the contents and then for the definition. The definition, its summary and
// its data stay allocated, so it can still be used or passed to RPartDefDataDel.
extern "C" ResultCode RPartDefRenderDel(RPartDef* d)
{
    if (!d)
        return RC_FAIL;
    ResultCode rc = RDeclTableRenderDel(d->contents, 0);
    return RFirst(rc, PartRenderFree(d, d->render));
}

// The counterpart of RPartDefRenderDel. The render pointer disappears with the definition, so a
// render that has to be freed must be released before this call.
extern "C" ResultCode RPartDefDataDel(RPartDef* d)
{
    if (!d)
        return RC_FAIL;
    ResultCode rc = RDeclTableDataDel(d->contents, 0);
    rc = RFirst(rc, RSummaryDel(d->summary));
    RMemFree(d->data);
    RMemFree(d);
    return rc;
}

extern "C" int32_t RPartDefAddToFile(RFile* file, RPartDef* d)
{
    return AddToFile(file, d, DECL_PART_DEF, true);
}
extern "C" RPartDef* RPartDefSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RPartDef*>(SubFromFile(file, index));
}
extern "C" RPartDef* RPartDefSubPtrFromFile(RFile* file, RPartDef* d)
{
    return static_cast<RPartDef*>(SubPtrFromFile(file, d));
}

extern "C" RPartInst* RPartInstNew(void)
{
    RPartInst* p = static_cast<RPartInst*>(RMemAllocZero(sizeof(RPartInst)));
    if (!p)
        return nullptr;
    p->code = DECL_PART_INST;
    p->kind = -1;
    // Marks that there is no data yet; PartInstOwnBlockFree then has nothing to free.
    p->dataLoc = -1;
    p->defIndex = -1;
    p->fileTabIndex = -1;
    return p;
}

extern "C" ResultCode RPartInstDel(RPartInst* p)
{
    if (!p)
        return RC_FAIL;
    // Contents are deleted as a whole here, renders included, whereas RPartInstDataDel goes down
    // with the render-keeping variant.
    ResultCode rc = RDeclTableDel(p->contents, 0);
    rc = RFirst(rc, PartRenderFree(p, p->render));
    rc = RFirst(rc, RSummaryBasicDel(p->summary));
    // Only some instances have an undo list, so it is freed only when present.
    if (p->undo)
        rc = RFirst(rc, EUndoListDel(p->undo));
    // Reads kind, parent and dataLoc, so it must run while the instance is still allocated.
    PartInstOwnBlockFree(p);
    RMemFree(p);
    return rc;
}

// Goes down through the contents before releasing the instance's own render. The instance, its
// undo list and its document block remain.
extern "C" ResultCode RPartInstRenderDel(RPartInst* p)
{
    if (!p)
        return RC_FAIL;
    ResultCode rc = RDeclTableRenderDel(p->contents, 0);
    return RFirst(rc, PartRenderFree(p, p->render));
}

// Frees the same things as RPartInstDel except the renders, at this level and in the part
// instances directly below, and so on down.
extern "C" ResultCode RPartInstDataDel(RPartInst* p)
{
    if (!p)
        return RC_FAIL;
    ResultCode rc = RDeclTableDataDel(p->contents, 0);
    rc = RFirst(rc, RSummaryBasicDel(p->summary));
    if (p->undo)
        rc = RFirst(rc, EUndoListDel(p->undo));
    PartInstOwnBlockFree(p);
    RMemFree(p);
    return rc;
}

extern "C" int32_t RPartInstAddToFile(RFile* file, RPartInst* p)
{
    // Only document instances may stand directly in a file; other kinds go under a declaration
    // through RPartInstAddToDecl. The null test must come first because kind is read from the
    // instance.
    if (!p || p->kind != PART_DOCUMENT)
        return SLOT_BAD_TABLE;
    // Sets the file but no parent. That missing parent is how PartInstOwnBlockFree recognises a
    // top-level document.
    return AddToFile(file, p, DECL_PART_INST, true);
}
extern "C" RPartInst* RPartInstSubFromFile(RFile* file, int32_t index)
{
    return static_cast<RPartInst*>(SubFromFile(file, index));
}
extern "C" RPartInst* RPartInstSubPtrFromFile(RFile* file, RPartInst* p)
{
    return static_cast<RPartInst*>(SubPtrFromFile(file, p));
}
// Accepts a part of any kind. The instance gets a parent here, so from now on its dataLoc is no
// longer freed as a block of its own.
extern "C" int32_t RPartInstAddToDecl(void* decl, RPartInst* p)
{
    return InstAddToDecl(decl, p, DECL_PART_INST);
}
extern "C" RPartInst* RPartInstSubFromDecl(void* decl, int32_t index)
{
    return static_cast<RPartInst*>(RDeclContentsSub(decl, index));
}
// Finds the instance by pointer in the contents. It is not freed, and its parent field still
// points to decl.
extern "C" RPartInst* RPartInstSubPtrFromDecl(void* decl, RPartInst* p)
{
    return static_cast<RPartInst*>(RDeclContentsSubPtr(decl, p));
}

// ---- Whole tables ------------------------------------------------------------------------

extern "C" ResultCode RDeclTableDel(LHTable* table, int32_t progress)
{
    // The Del functions of the objects call back into this one for their contents, so a whole tree
    // goes with its table. The table pointer is invalid afterwards.
    return TableDel(table, progress, Pass::All);
}

extern "C" ResultCode RDeclTableDataDel(LHTable* table, int32_t progress)
{
    // Part objects lose their data only, but the table itself is freed just as in RDeclTableDel.
    return TableDel(table, progress, Pass::KeepRender);
}

// Nothing is taken out and the table stays, so both loops can simply follow the chain. A null
// table is a success, as in TableDel.
extern "C" ResultCode RDeclTableRenderDel(LHTable* table, int32_t progress)
{
    if (!table)
        return RC_OK;
    if (LHTableHead(table) == SLOT_BAD_TABLE)
        return RC_FAIL;
    // The total covers both loops together, as each object is stepped in just one of them. Two
    // definitions and three other objects make two steps and then three.
    ProgressMove bar(progress, LHTableNumItems(table));
    ResultCode rc = RC_OK;
    // Definitions go first: a catalog's instance-tree scenes hold the clumps of its
    // definitions, and a scene destroys what is still in it.
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        if (RDeclCode(obj) == DECL_PART_DEF) {
            rc = RFirst(rc, RPartDefRenderDel(static_cast<RPartDef*>(obj)));
            bar.Step();
        }
    }
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        // Already handled and counted in the first loop.
        if (RDeclCode(obj) == DECL_PART_DEF)
            continue;
        // Nodes, events and actions are only counted; renders of parts inside their contents are
        // not released by this pass.
        if (RDeclCode(obj) == DECL_PART_INST)
            rc = RFirst(rc, RPartInstRenderDel(static_cast<RPartInst*>(obj)));
        bar.Step();
    }
    return rc;
}
