// Making instances and definitions from descriptors: what to instantiate (InstSrc), where it
// goes (InstDst) and which new definition to make (DefSrc). A new part's differences from its
// definition are stored as property initialisers; an existing part is described again for
// the engine's clipboard.
#include <string.h>
#include "runtime.h"
#include "rmem.h"
#include "kvengine.h"

namespace {

// The built-in definitions file that every new definition's base node refers to.
constexpr SummaryID kUnivFile = {{0, 0x016B3540, 0}};

// The number of the built-in base definition of a kind in the built-in file; 0 for none.
uint32_t BaseNumber(PartKind kind)
{
    // The numbers go into the third field of the identifier that DefMake builds; a scene, for
    // instance, refers to {0, 0x016B3540, 213}.
    switch (kind) {
    case PART_PICTURE: return 96;
    case PART_MATERIAL: return 128;
    case PART_BACKGROUND: return 117;
    case PART_SCENE: return 213;
    case PART_VIEW: return 181;
    default: return 0;
    }
}

bool Found(ResultCode rc)
{
    return rc == RC_OK || rc == RC_FOUND_BY_ID;
}

// A copy of a typed string into *to (the old one freed); null stays null.
ResultCode NameCopy(UStr from, UStr* to)
{
    UStr copy = nullptr;
    // The copy is made before the old string is freed, so a failed copy leaves *to as it was, and
    // from may even be the same string as *to.
    if (from && !(copy = RMemUStrCopy(from)))
        return RC_STRING;
    RMemUStrDel(*to);
    *to = copy;
    return RC_OK;
}

// The property record of kind size at the start of a definition's record: a part
// definition's at its property-record offset, a node definition's at 0.
const uint8_t* DefRecord(void* def, int32_t size)
{
    int32_t* have = nullptr;
    uint8_t** data = nullptr;
    if (!RDefBlockRef(def, &have, &data) || !*data)
        return nullptr;
    int32_t at = RDeclCode(def) == DECL_PART_DEF ? static_cast<RPartDef*>(def)->propOffset : 0;
    // Subtracting on the right avoids an overflow in at + size. With 100 bytes of data and a
    // record of 40, offsets 0 to 60 pass.
    if (at < 0 || size > *have || at > *have - size)
        return nullptr;
    return *data + at;
}

// The instance's property record: in the instance tree a pointer into the document's
// block; on the definition side an offset into the enclosing definition's block.
const uint8_t* InstRecord(RPartInst* p, int32_t size)
{
    if (!p)
        return nullptr;
    void* up = p->parent;
    // Climbs to the top of the chain of part instances, because propLoc counts from the outermost
    // definition's data and not from the direct parent's. The depth limit ends the loop if the
    // parent links ever form a ring.
    for (int depth = 0; RDeclCode(up) == DECL_PART_INST && depth < 4096; ++depth)
        up = static_cast<RPartInst*>(up)->parent;
    if (RDeclCode(up) == DECL_PART_DEF) {
        RPartDef* top = static_cast<RPartDef*>(up);
        // The order of the tests matters: size is compared with dataSize first, so the subtraction
        // that follows cannot go negative.
        if (p->propLoc < 0 || !top->data || size > top->dataSize || p->propLoc > top->dataSize - size)
            return nullptr;
        return top->data + p->propLoc;
    }
    return RTreeRecord(p, size);
}

// The part that a part of this kind carries (a picture on a material, a material on a 3D
// part): the last live one of the holder's contents.
RPartInst* Carried(RPartInst* holder, PartKind kind)
{
    // The value -1 stands for a kind that carries nothing. A 3D part leads to a material and a
    // material to a picture, where the chain ends.
    PartKind carried = kind == PART_MATERIAL ? PART_PICTURE : kind == PART_3D ? PART_MATERIAL : -1;
    if (!holder || carried < 0 || !holder->contents)
        return nullptr;
    LHTable* t = holder->contents;
    // Walking from the tail makes the latest entry in list order win when several live parts of
    // the carried kind are present.
    for (int32_t slot = LHTableTail(t); slot >= 0; slot = LHTableItemPrev(t, slot)) {
        void* obj = LHTableItemGet(t, slot);
        if (RDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* c = static_cast<RPartInst*>(obj);
        if (c->kind == carried && RPartStateLive(c->state))
            return c;
    }
    return nullptr;
}

// An instance summary from a raw one; one without a name is not kept.
ResultCode SummaryFromRaw(RFile* file, const RawSummary* raw, RPartInst* p)
{
    RSummaryBasic* s = RSummaryBasicMake(file, raw);
    if (!s)
        return RC_FAIL;
    // A nameless summary counts as success, and the instance keeps whatever summary it already
    // had.
    if (s->nameIndex == -1) {
        RSummaryBasicDel(s);
        return RC_OK;
    }
    RSummaryBasicDel(p->summary);
    p->summary = s;
    return RC_OK;
}

// File name and identifiers of a definition, for a descriptor.
ResultCode DefNaming(const RPartDef* def, UStr* name, SummaryID* fileID, SummaryID* defID)
{
    const RFile* f = def ? def->file : nullptr;
    if (!f || !f->prop.summary || !def->summary)
        return RC_FAIL;
    *fileID = f->prop.summary->id;
    *defID = def->summary->id;
    // The identifiers are already written when the name is copied, so after RC_STRING the
    // descriptor holds new identifiers with the old name. A file without a file record gives a
    // null name.
    return NameCopy(f->file ? f->file->name : nullptr, name);
}

} // namespace

// ---- Descriptors --------------------------------------------------------------------------

extern "C" InstSrc* InstSrcNew(PartKind kind)
{
    // A kind without property data has no source descriptor, so null can mean an unsupported kind
    // as well as a lack of memory.
    int32_t size = EPropSizeOfKind(kind);
    if (size == 0)
        return nullptr;
    InstSrc* src = static_cast<InstSrc*>(RMemAllocZero(sizeof(InstSrc)));
    if (!src)
        return nullptr;
    src->kind = kind;
    src->props = static_cast<uint8_t*>(RMemAllocZero(static_cast<size_t>(size)));
    src->summary = RawSummaryNew();
    if (!src->props || !src->summary) {
        // The descriptor came zeroed, so the shared delete can take it half built, with the
        // missing members null.
        InstSrcDel(src);
        return nullptr;
    }
    return src;
}

// Fills a descriptor from a definition: names and identifiers first, then the definition's
// property record as the starting values. A failure leaves the members set so far in place, and
// the caller still has to delete the descriptor.
extern "C" ResultCode InstSrcInit(InstSrc* src, UStr fileName, const SummaryID* fileID, const SummaryID* defID,
                                  InstSrc* nested, const RawSummary* raw)
{
    if (!src || !fileID || !defID)
        return RC_FAIL;
    if (NameCopy(fileName, &src->fileName) != RC_OK)
        return RC_STRING;
    src->fileID = *fileID;
    src->defID = *defID;
    // The nested source belongs to src from here on, even if a later step fails, so the caller
    // must not delete it separately.
    if (nested)
        InstSrcAdd(src, nested);
    if (raw) {
        if (!src->summary && !(src->summary = RawSummaryNew()))
            return RC_NOMEM;
        if (NameCopy(raw->name, &src->summary->name) != RC_OK || NameCopy(raw->info, &src->summary->info) != RC_OK)
            return RC_STRING;
    }
    void* def = nullptr;
    ResultCode rc = RDeclDefFromID(src->fileName, fileID, defID, &def);
    if (rc != RC_OK)
        return rc;
    int32_t size = EPropSizeOfKind(src->kind);
    if (size == 0)
        return RC_OK;
    const uint8_t* record = DefRecord(def, size);
    if (!record)
        return RC_FAIL;
    if (!src->props && !(src->props = static_cast<uint8_t*>(RMemAlloc(static_cast<size_t>(size)))))
        return RC_NOMEM;
    // This replaces the whole property record, so a caller's own changes to the properties must
    // come after this call. InstMake later stores only what differs from the definition.
    memcpy(src->props, record, static_cast<size_t>(size));
    return RC_OK;
}

// Frees the whole nested chain in a loop. The next link is read before its holder is freed, and
// null is accepted.
extern "C" ResultCode InstSrcDel(InstSrc* src)
{
    while (src) {
        InstSrc* nested = src->nested;
        RMemFree(src->props);
        RMemUStrDel(src->fileName);
        RawSummaryDel(src->summary);
        RMemFree(src);
        src = nested;
    }
    return RC_OK;
}

// Takes over the nested source and deletes a different one already held. Adding the one already
// there changes nothing, as deleting it first would leave a dangling pointer.
extern "C" ResultCode InstSrcAdd(InstSrc* src, InstSrc* nested)
{
    if (!src || !nested || nested == src)
        return RC_FAIL;
    if (src->nested != nested)
        InstSrcDel(src->nested);
    src->nested = nested;
    return RC_OK;
}

// Detaches without freeing. The caller must have kept the pointer from src->nested beforehand and
// owns that source afterwards.
extern "C" ResultCode InstSrcSub(InstSrc* src)
{
    if (!src)
        return RC_FAIL;
    src->nested = nullptr;
    return RC_OK;
}

// Any kind is accepted, including -1, which the users of a destination treat specially: InstMake
// refuses it and InstPatch skips the new reference.
extern "C" InstDst* InstDstNew(PartKind kind)
{
    InstDst* dst = static_cast<InstDst*>(RMemAllocZero(sizeof(InstDst)));
    if (dst)
        dst->kind = kind;
    return dst;
}

// Only the naming is stored and nothing is looked up, so an unknown definition shows up later, in
// InstMake or InstAdd.
extern "C" ResultCode InstDstInit(InstDst* dst, UStr fileName, const SummaryID* fileID, const SummaryID* defID)
{
    if (!dst || !fileID || !defID)
        return RC_FAIL;
    if (NameCopy(fileName, &dst->fileName) != RC_OK)
        return RC_STRING;
    dst->fileID = *fileID;
    dst->defID = *defID;
    return RC_OK;
}

extern "C" ResultCode InstDstDel(InstDst* dst)
{
    if (!dst)
        return RC_FAIL;
    RMemUStrDel(dst->fileName);
    RMemFree(dst);
    return RC_OK;
}

extern "C" DefSrc* DefSrcNew(PartKind kind)
{
    if (BaseNumber(kind) == 0 && kind != PART_LIGHT)
        return nullptr;
    DefSrc* src = static_cast<DefSrc*>(RMemAllocZero(sizeof(DefSrc)));
    if (!src)
        return nullptr;
    src->kind = kind;
    src->props = static_cast<uint8_t*>(RMemAllocZero(static_cast<size_t>(EPropSizeOfKind(kind))));
    src->summary = RawSummaryNew();
    // The buffer has room for a full path and prefixLength starts at 0, so without further setup
    // the initialisers of DefMake get no prefix.
    src->prefix = static_cast<uint16_t*>(RMemAllocZero(RINSTPATH_MAX * sizeof(uint16_t)));
    if (!src->props || !src->summary || !src->prefix) {
        DefSrcDel(src);
        return nullptr;
    }
    return src;
}

// Also deletes the nested source and all that hangs below it. Unlike InstSrcDel, it reports null
// as a failure.
extern "C" ResultCode DefSrcDel(DefSrc* src)
{
    if (!src)
        return RC_FAIL;
    RMemFree(src->prefix);
    RMemFree(src->props);
    RMemUStrDel(src->fileName);
    RawSummaryDel(src->summary);
    InstSrcDel(src->nested);
    RMemFree(src);
    return RC_OK;
}

// ---- Differences as initialisers --------------------------------------------------------

extern "C" ResultCode InstInitsCreateFromProps(const void* block, const void* base, void* obj, const uint16_t* prefix,
                                               int32_t n)
{
    DeclTypeCode code = RDeclCode(obj);
    if (!block || !base || !prefix || n < 0 || n > RINSTPATH_MAX ||
        (code != DECL_PART_DEF && code != DECL_PART_INST))
        return RC_FAIL;
    PartKind kind = code == DECL_PART_DEF ? static_cast<RPartDef*>(obj)->kind : static_cast<RPartInst*>(obj)->kind;
    EPropTypeId type = EPropTypeOfKind(kind);
    if (type < 0)
        return RC_FAIL;
    LList* list = RMemLListNew();
    if (!list)
        return RC_NOMEM;
    uint16_t scratch[RINSTPATH_MAX] = {};
    // The comparison puts one initialiser in the list for each difference between block and base,
    // with a path that starts inside the compared record. The loop below puts the prefix in front
    // of it.
    ResultCode rc = EPropCmp(block, base, type, list, scratch, 0);
    // The list is emptied even after a failure, because each initialiser in it must end up either
    // in the object or deleted. Those already added stay with the object, whose owner cleans up.
    while (LListItem* head = LListHead(list)) {
        RInstInit* init = static_cast<RInstInit*>(LListItemSub(list, head));
        if (!init)
            continue;
        if (rc == RC_OK) {
            int32_t own = init->target.length;
            uint16_t* steps = nullptr;
            // A path holds at most RINSTPATH_MAX steps.
            if (own < 1 || !init->target.steps || own > RINSTPATH_MAX - n)
                rc = RC_FAIL;
            else if (!(steps = static_cast<uint16_t*>(RMemAllocZero(RINSTPATH_MAX * sizeof(uint16_t)))))
                rc = RC_NOMEM;
            if (rc == RC_OK) {
                memcpy(steps, prefix, static_cast<size_t>(n) * sizeof(uint16_t));
                // A prefix {4, 9, 0} and own steps {7, 1} give {4, 9, 0, 7, 1} with length 5.
                memcpy(steps + n, init->target.steps, static_cast<size_t>(own) * sizeof(uint16_t));
                RMemFree(init->target.steps);
                init->target.steps = steps;
                init->target.length = n + own;
                // The array is new and has this one holder, so a single release frees it.
                init->target.share = 1;
                // Once added, the initialiser belongs to the object, and continue skips the delete
                // below.
                if (RInstInitAddToDecl(obj, init) >= 0)
                    continue;
                rc = RC_FAIL;
            }
        }
        RInstInitDel(init);
    }
    ResultCode del = RMemLListDel(list);
    return rc != RC_OK ? rc : del;
}

// ---- Making definitions and instances ------------------------------------------------------

extern "C" ResultCode DefMake(DefSrc* src, RPartDef** out)
{
    if (!src || !out)
        return RC_FAIL;
    *out = nullptr;
    // From here each step runs only while rc is RC_OK, and all failures meet in one clean-up near
    // the end. On success the new definition goes to the caller through out.
    RPartDef* def = RPartDefNew();
    if (!def)
        return RC_NOMEM;
    def->kind = src->kind;
    ResultCode rc = RPartRenderInit(def);
    RFile* file = nullptr;
    if (rc == RC_OK)
        rc = RFileFromID(src->fileName, &src->fileID, &file);
    if (rc == RC_OK) {
        def->file = file;
        def->summary = RSummaryMake(file, src->summary);
        rc = def->summary ? RC_OK : RC_FAIL;
    }
    // The base node refers to the kind's built-in definition.
    RNodeInst* node = nullptr;
    uint32_t number = BaseNumber(src->kind);
    if (rc == RC_OK && number == 0)
        rc = RC_FAIL;
    // The node stays in this local until the definition takes it, so that the clean-up can delete
    // it on its own if a step between fails.
    if (rc == RC_OK && !(node = RNodeInstNew()))
        rc = RC_NOMEM;
    if (rc == RC_OK) {
        node->kind = 0;
        SummaryID baseID = {{0, 0x016B3540, number}};
        rc = RDeclInstRefDef(&kUnivFile, &baseID, file, node);
    }
    if (rc == RC_OK) {
        if (RNodeInstAddToDecl(def, node) >= 0)
            node = nullptr;   // the definition's now
        else
            rc = RC_FAIL;
    }
    const uint8_t* base = nullptr;
    if (rc == RC_OK) {
        RFile* baseFile = nullptr;
        void* baseDef = nullptr;
        // Slot 0 of the new definition is taken to be the base node just added. Adding anything to
        // the contents before that node would make this lookup find the wrong item.
        rc = RDefFromInst(file, RDeclContentsItem(def, 0), &baseFile, &baseDef);
        rc = Found(rc) ? RC_OK : rc;
        if (rc == RC_OK && !(base = DefRecord(baseDef, EPropSizeOfKind(src->kind))))
            rc = RC_FAIL;
    }
    // Only the differences from the built-in record are stored, so a descriptor with unchanged
    // properties adds no initialisers.
    if (rc == RC_OK)
        rc = InstInitsCreateFromProps(src->props, base, def, src->prefix, src->prefixLength);
    if (rc != RC_OK) {
        // By now node is null if the definition took it, so it is not deleted here and again with
        // the definition.
        RNodeInstDel(node);
        RPartDefDel(def);
        return rc;
    }
    *out = def;
    return RC_OK;
}

// Makes an instance without placing it: the receiving definition is set as its parent, but its
// contents are not touched. InstAdd is the step that puts the instance there.
extern "C" ResultCode InstMake(InstDst* dst, InstSrc* src, RPartInst** out)
{
    if (!dst || !src || !out)
        return RC_FAIL;
    *out = nullptr;
    RPartInst* p = RPartInstNew();
    if (!p)
        return RC_NOMEM;
    void* found = nullptr;
    ResultCode rc = RDeclDefFromID(src->fileName, &src->fileID, &src->defID, &found);
    // The source's record is read by its definition's layout: the kinds must agree.
    if (rc == RC_OK && (RDeclCode(found) != DECL_PART_DEF || static_cast<RPartDef*>(found)->kind != src->kind))
        rc = RC_FAIL;
    RPartDef* def = static_cast<RPartDef*>(found);
    if (rc == RC_OK) {
        p->def = def;
        if (dst->kind == -1)
            rc = RC_FAIL;
    }
    RFile* file = nullptr;
    void* receiving = nullptr;
    if (rc == RC_OK)
        rc = RFileFromID(dst->fileName, &dst->fileID, &file);
    if (rc == RC_OK)
        rc = RDeclDefFromID(dst->fileName, &dst->fileID, &dst->defID, &receiving);
    if (rc == RC_OK && RDeclCode(receiving) != DECL_PART_DEF)
        rc = RC_FAIL;
    if (rc == RC_OK)
        rc = SummaryFromRaw(file, src->summary, p);
    if (rc == RC_OK) {
        // Parent and file are set before the reference is made and RPartInstInit runs. The file is
        // the receiving definition's, not that of the definition being instantiated.
        p->parent = receiving;
        p->file = static_cast<RPartDef*>(receiving)->file;
        rc = RDeclInstRefDef(&src->fileID, &src->defID, file, p);
    }
    if (rc == RC_OK)
        rc = RPartInstInit(file, p);
    // The initialisers' paths: the receiving definition, the slot the instance will take
    // there, then the base node of its definition.
    int32_t slot = -1, declSlot = -1;
    // The slot is only foreseen here, not reserved. The paths hold good if the instance is the
    // next thing added to the receiving definition; something else added first would take the slot
    // they name.
    if (rc == RC_OK && (LHTableNextFreeSlot(static_cast<RPartDef*>(receiving)->contents, &slot) < 0 || slot < 0))
        rc = RC_FAIL;
    if (rc == RC_OK && (declSlot = RDeclFind(file->decls, receiving, nullptr)) < 0)
        rc = RC_FAIL;
    if (rc == RC_OK && (slot > 0x7FFF || declSlot > 0x7FFF))
        rc = RC_FAIL;
    // With the receiving definition in declaration slot 4 and free slot 9, the path is {4, 9, 0}.
    uint16_t path[RINSTPATH_MAX] = {static_cast<uint16_t>(declSlot), static_cast<uint16_t>(slot), 0};
    const uint8_t* record = rc == RC_OK ? DefRecord(def, EPropSizeOfKind(def->kind)) : nullptr;
    if (rc == RC_OK && !record)
        rc = RC_FAIL;
    if (rc == RC_OK)
        rc = InstInitsCreateFromProps(src->props, record, p, path, 3);
    // The prefix passed on is two steps long, so the base node's step at index 2 is replaced by
    // the nested part's. This must come after the instance's own initialisers, which need all
    // three steps.
    if (rc == RC_OK && src->nested)
        rc = InstMakeNested(file, p, src->nested, path, 2, nullptr);
    if (rc != RC_OK) {
        RPartInstDel(p);
        return rc;
    }
    *out = p;
    return RC_OK;
}

// Makes a carried part and, unlike InstMake, adds it to its parent at once, because its path needs
// the slot it really got. The caller's path buffer is overwritten from index depth onwards.
extern "C" ResultCode InstMakeNested(RFile* file, RPartInst* parent, InstSrc* src, uint16_t* path, int32_t depth,
                                     RPartInst** out)
{
    if (out)
        *out = nullptr;
    // The child's own step and its base node's follow the prefix.
    if (!file || RDeclCode(parent) != DECL_PART_INST || !src || !path || depth < 0 || depth > RINSTPATH_MAX - 2)
        return RC_FAIL;
    RPartInst* p = RPartInstNew();
    if (!p)
        return RC_NOMEM;
    ResultCode rc = SummaryFromRaw(file, src->summary, p);
    void* found = nullptr;
    if (rc == RC_OK)
        rc = RDeclDefFromID(src->fileName, &src->fileID, &src->defID, &found);
    if (rc == RC_OK && (RDeclCode(found) != DECL_PART_DEF || static_cast<RPartDef*>(found)->kind != src->kind))
        rc = RC_FAIL;
    RPartDef* def = static_cast<RPartDef*>(found);
    if (rc == RC_OK) {
        p->def = def;
        p->parent = parent;
        p->file = parent->file;
        rc = RDeclInstRefDef(&src->fileID, &src->defID, file, p);
    }
    if (rc == RC_OK)
        rc = RPartInstInit(file, p);
    if (rc != RC_OK) {
        RPartInstDel(p);
        return rc;
    }
    int32_t b = RPartInstAddToDecl(parent, p);
    // A slot above 0x7FFF would collide with the mark bit. The part is already in the parent then,
    // so it has to be taken out before it is deleted.
    if (b < 0 || b > 0x7FFF) {
        if (b >= 0)
            RPartInstSubPtrFromDecl(parent, p);
        RPartInstDel(p);
        return RC_FAIL;
    }
    // The mark sends the step into the parent instance's own contents and not its definition's. At
    // depth 2 with slot 3 the path {4, 9, 0} becomes {4, 9, 0x8003, 0}.
    path[depth] = static_cast<uint16_t>(b | RINSTPATH_OWN);
    path[depth + 1] = 0;
    const uint8_t* record = DefRecord(def, EPropSizeOfKind(def->kind));
    rc = record ? InstInitsCreateFromProps(src->props, record, p, path, depth + 2) : RC_FAIL;
    if (rc == RC_OK)
        rc = EdInstInitAssignPropsCreate(parent, p, path, depth + 2);
    // The next level writes its own step over this part's base node step, so both calls above must
    // be finished with the path first.
    if (rc == RC_OK && src->nested)
        rc = InstMakeNested(file, p, src->nested, path, depth + 1, nullptr);
    if (rc != RC_OK) {
        // The parent still lists the part at this point, so deleting it without taking it out
        // would leave a dangling entry.
        RPartInstSubPtrFromDecl(parent, p);
        RPartInstDel(p);
        return rc;
    }
    if (out)
        *out = p;
    return RC_OK;
}

// ---- Describing existing instances ---------------------------------------------------------

extern "C" ResultCode InstCrack(RFile* file, RPartInst* inst, InstDst* dst, InstSrc* src, int32_t flags)
{
    if (!file || RDeclCode(inst) != DECL_PART_INST)
        return RC_FAIL;
    // A destination is filled in only when the parent is a definition. For other parents it stays
    // untouched, and the call can still succeed.
    if (dst && RDeclCode(inst->parent) == DECL_PART_DEF) {
        RPartDef* holder = static_cast<RPartDef*>(inst->parent);
        ResultCode rc = DefNaming(holder, &dst->fileName, &dst->fileID, &dst->defID);
        if (rc != RC_OK)
            return rc;
        dst->kind = holder->kind;
    }
    if (!src)
        return RC_OK;
    // The direct pointer is preferred, and the definition is looked up only when the instance has
    // none.
    RPartDef* def = inst->def;
    RFile* defFile = nullptr;
    ResultCode rc = def ? RC_OK : RPartDefResolve(file, inst, &defFile, &def);
    if (rc == RC_OK)
        rc = DefNaming(def, &src->fileName, &src->fileID, &src->defID);
    if (rc != RC_OK)
        return rc;
    // The size follows the descriptor's kind and not the instance's, so src must have been made
    // for the instance's kind, as InstCopy does.
    int32_t size = EPropSizeOfKind(src->kind);
    if (size > 0) {
        // Without a twin the null is passed through InstRecord and ends as RC_FAIL below.
        const uint8_t* record = InstRecord(flags & INSTCRACK_FROM_TWIN ? inst->twin : inst, size);
        if (!record)
            return RC_FAIL;
        if (!src->props && !(src->props = static_cast<uint8_t*>(RMemAlloc(static_cast<size_t>(size)))))
            return RC_NOMEM;
        memcpy(src->props, record, static_cast<size_t>(size));
    }
    if (inst->summary) {
        if (!src->summary && !(src->summary = RawSummaryNew()))
            return RC_NOMEM;
        // Both strings are completed before the descriptor's old ones are freed, so a failure here
        // leaves its summary unchanged.
        UStr name = RMemUStrNew('*');
        UStr info = RMemUStrNew('*');
        rc = name && info ? RC_OK : RC_FAIL;
        if (rc == RC_OK)
            rc = ENameFromSummaryBasic(file, inst, &name);
        if (rc == RC_OK)
            rc = EInfoFromSummaryBasic(file, inst, &info);
        if (rc != RC_OK) {
            RMemUStrDel(name);
            RMemUStrDel(info);
            return rc;
        }
        RMemUStrDel(src->summary->name);
        RMemUStrDel(src->summary->info);
        src->summary->name = name;
        src->summary->info = info;
    }
    // The material or picture the part carries, described the same way.
    RPartInst* carried = nullptr;
    if (flags & INSTCRACK_NESTED)
        carried = Carried(flags & INSTCRACK_OWN ? inst : inst->twin, inst->kind);
    // A second try, on the side opposite to the one the record was read from. It runs only when
    // the first search was not asked for or found nothing.
    if (!carried && (flags & INSTCRACK_NESTED_SIDE))
        carried = Carried(flags & INSTCRACK_FROM_TWIN ? inst : inst->twin, inst->kind);
    if (!carried)
        return RC_OK;
    InstSrc* nested = InstSrcNew(carried->kind);
    if (!nested)
        return RC_NOMEM;
    // No destination is asked for, since the outer part's holds for the whole description. The
    // flags go along unchanged, and the recursion ends at a picture, which carries nothing.
    rc = InstCrack(carried->file ? carried->file : file, carried, nullptr, nested, flags);
    if (rc != RC_OK) {
        InstSrcDel(nested);
        return rc;
    }
    return InstSrcAdd(src, nested);
}

// Describes the instance from its own side, carried parts included, and hands the description to
// the clipboard. The instance itself is not changed.
extern "C" ResultCode InstCopy(RFile* file, RPartInst* inst)
{
    if (!file || RDeclCode(inst) != DECL_PART_INST)
        return RC_FAIL;
    InstSrc* src = InstSrcNew(inst->kind);
    if (!src)
        return RC_FAIL;
    if (InstCrack(file, inst, nullptr, src, INSTCRACK_OWN | INSTCRACK_NESTED) != RC_OK) {
        InstSrcDel(src);
        return RC_FAIL;
    }
    EClipBoardItem* item = EClipBoardItemNew(inst->kind, src);
    if (!item) {
        InstSrcDel(src);
        return RC_FAIL;
    }
    // The clipboard keeps sources of some kinds only; another stays the caller's.
    if (item->source != src)
        InstSrcDel(src);
    if (EClipBoardItemAdd(item) != RC_OK) {
        // The source needs no separate delete here: it either went with the item or was freed just
        // above.
        EClipBoardItemDel(item);
        return RC_FAIL;
    }
    return RC_OK;
}

// ---- Placing instances ------------------------------------------------------------------

extern "C" ResultCode InstPatch(InstDst* dst, RPartInst* inst, RPartInst** out)
{
    if (out)
        *out = nullptr;
    if (!dst || RDeclCode(inst) != DECL_PART_INST)
        return RC_FAIL;
    // With kind -1 the reference is left as it is. Otherwise the instance's reference to its
    // definition is made anew for the destination's file, which needs identifiers on both the
    // definition and its file.
    if (dst->kind != -1) {
        RPartDef* def = inst->def;
        if (!def || !def->file || !def->file->prop.summary || !def->summary)
            return RC_FAIL;
        RFile* file = nullptr;
        ResultCode rc = RFileFromID(dst->fileName, &dst->fileID, &file);
        if (rc == RC_OK)
            rc = RDeclInstRefDef(&def->file->prop.summary->id, &def->summary->id, file, inst);
        if (rc != RC_OK)
            return rc;
    }
    // This is the same instance that came in, not a copy, so it brings no second thing to delete.
    if (out)
        *out = inst;
    return RC_OK;
}

// Renews the reference first and then adds the instance to the destination's definition. If adding
// fails, the instance is still the caller's, with its new reference.
extern "C" ResultCode InstAdd(InstDst* dst, RPartInst* inst)
{
    ResultCode rc = InstPatch(dst, inst, nullptr);
    if (rc != RC_OK)
        return rc;
    void* def = nullptr;
    rc = RDeclDefFromID(dst->fileName, &dst->fileID, &dst->defID, &def);
    if (rc != RC_OK)
        return rc;
    return RPartInstAddToDecl(def, inst) >= 0 ? rc : RC_FAIL;
}

// Takes the instance out of the definition without deleting it, so the caller has to keep or
// delete it.
extern "C" ResultCode InstSub(InstDst* dst, RPartInst* inst)
{
    if (!dst || !inst)
        return RC_FAIL;
    void* def = nullptr;
    ResultCode rc = RDeclDefFromID(dst->fileName, &dst->fileID, &dst->defID, &def);
    if (rc != RC_OK)
        return rc;
    return RPartInstSubPtrFromDecl(def, inst) ? RC_OK : RC_FAIL;
}

namespace {

// The definition found is dropped, and the caller learns only whether the lookup worked.
ResultCode DstLookup(InstDst* dst)
{
    if (!dst)
        return RC_FAIL;
    void* def = nullptr;
    return RDeclDefFromID(dst->fileName, &dst->fileID, &dst->defID, &def);
}

} // namespace

extern "C" ResultCode InstMove(InstDst* dst, int32_t flag)
{
    return flag ? DstLookup(dst) : RC_FAIL;
}

extern "C" ResultCode InstCut(InstDst* dst, int32_t flag)
{
    return flag ? DstLookup(dst) : RC_FAIL;
}

extern "C" ResultCode InstPaste(InstDst* dst)
{
    return DstLookup(dst);
}

// Copies the plain fields and the links to parent, file and definition, but not the children: the
// contents start empty. Whatever copy held before is overwritten without being freed, so it should
// own nothing yet.
extern "C" ResultCode InstDup(RPartInst* copy, const RPartInst* src)
{
    if (!copy || RDeclCode(src) != DECL_PART_INST)
        return RC_FAIL;
    *copy = *src;
    // The copy shares nothing that a delete would free twice.
    copy->summary = nullptr;
    copy->contents = nullptr;
    copy->render = nullptr;
    copy->undo = nullptr;
    copy->twin = nullptr;
    // A document without a parent does not keep the source's data location.
    if (copy->kind == PART_DOCUMENT && !copy->parent)
        copy->dataLoc = -1;
    copy->summary = RSummaryBasicNew();
    copy->contents = RMemLHTableNew(8, 0);
    if (!copy->summary || !copy->contents) {
        // The pointers are cleared after the delete so that a caller who deletes the failed copy
        // does not free them again.
        RSummaryBasicDel(copy->summary);
        RMemLHTableDel(copy->contents);
        copy->summary = nullptr;
        copy->contents = nullptr;
        return RC_NOMEM;
    }
    // Only the short name is carried over; the other summary fields stay as RSummaryBasicNew made
    // them.
    if (src->summary)
        memcpy(copy->summary->shortName, src->summary->shortName, sizeof copy->summary->shortName);
    return RC_OK;
}
