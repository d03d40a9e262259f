// The records of a native file into the runtime model. Every object is added to its table
// or container as soon as it is made, so that whatever a failure leaves behind is found and
// freed by the caller from the file's tables.
#include <stdlib.h>
#include <string.h>
#include "reader.h"
#include "load3ds.h"
#include "uishell.h"

using namespace nativefmt;

namespace {

// Parses a native file by descending through nested records, giving each record's content its own
// cursor, so that a length or count too large for its parent is caught there. Run takes the header
// and then three top records in order; the string and file tables come first because later index
// checks use their sizes. Declarations fill numbered slots and recurse into their contents, while
// references are gathered for a check at the end. The first failure stops the descent and passes
// upward: kBad for bytes that break the format, RC_NOMEM or RC_FAIL when the runtime cannot make
// or take an object.
constexpr ResultCode kBad = RC_FILE_INVALID;

// A zero byte among the first n.
bool Terminated(const char* text, size_t n)
{
    return memchr(text, 0, n) != nullptr;
}

// The type code at the start of the object selects the cast, and actions are reached through the
// event structs. The result is the address of the table pointer, or null for an object that is not
// an event or action.
LHTable** EventContents(void* obj)
{
    switch (*static_cast<DeclTypeCode*>(obj)) {
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(obj)->contents;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return &static_cast<REventInst*>(obj)->contents;
    default: return nullptr;
    }
}

RFile* OwnerFile(void* obj)
{
    switch (*static_cast<DeclTypeCode*>(obj)) {
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return static_cast<REventDef*>(obj)->file;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return static_cast<REventInst*>(obj)->file;
    default: return nullptr;
    }
}

bool IsEventLike(DeclTypeCode code)
{
    return code == DECL_EVENT_DEF || code == DECL_ACTION_DEF || code == DECL_EVENT_INST ||
           code == DECL_ACTION_INST;
}

// Whether a contents record of this tag may stand in an object of this code.
bool Allowed(DeclTypeCode owner, uint16_t tag)
{
    // Events and actions hold nothing but each other's instances. Node and part objects hold
    // nodes, parts and initialisers, so the two families cannot be mixed at any depth.
    if (IsEventLike(owner))
        return tag == TAG_EVENT_INST || tag == TAG_ACTION_INST;
    return tag == TAG_NODE_INST || tag == TAG_PART_INST || tag == TAG_INIT;
}

// A new top-level object added in the next slot of the declaration table; null when it
// cannot be made or added.
template <typename T>
T* DeclAdd(RFile* file, int32_t slot, T* (*make)(), int32_t (*add)(RFile*, T*), ResultCode (*del)(T*))
{
    T* obj = make();
    // The slot must be exactly the expected one, because slotCodes_ is indexed by it and event
    // instances name definitions by slot number. An object that lands elsewhere is deleted and
    // reported as not made.
    if (obj && add(file, obj) != slot) {
        del(obj);
        obj = nullptr;
    }
    return obj;
}

// A new instance added to the owner's contents; null when it cannot be made or added.
template <typename T>
T* ContentsAdd(void* owner, T* (*make)(), int32_t (*add)(void*, T*), ResultCode (*del)(T*))
{
    T* obj = make();
    // Unlike a top-level slot, the position inside a container is not compared with anything, so a
    // negative result is the one failure here.
    if (obj && add(owner, obj) < 0) {
        del(obj);
        obj = nullptr;
    }
    return obj;
}

} // namespace

// ---- Cursor ---------------------------------------------------------------------------------

bool Cursor::Record(uint16_t* tag, Cursor* content)
{
    uint32_t length;
    // The chain stops at the first part that does not fit, so length is not used before it has
    // been read. A tag, a length of 10 and its content take 16 bytes from this cursor.
    return U16(tag) && U32(&length) && Take(length, content);
}

bool Cursor::Count(uint32_t* n, size_t minItem)
{
    // Dividing the remainder avoids the overflow that n * minItem could have. With 20 bytes left
    // and 6 per item, a count of 3 passes and 4 is refused before any loop or allocation relies on
    // it.
    return U32(n) && (minItem == 0 || *n <= Left() / minItem);
}

bool Cursor::String(bool allowNone, const uint8_t** start, size_t* size)
{
    // At least one byte must be left, both for reading p[0] and so that left - 1 below cannot
    // wrap.
    if (AtEnd())
        return false;
    const uint8_t* p = base_ + pos_;
    size_t left = Left();
    size_t n = 0;
    if (p[0] == 0 && allowNone) {
        n = 1;
    } else if (p[0] == '1') {
        // Single-byte text: the size covers the kind byte, the text and its zero. The bytes '1'
        // 'a' 'b' 0 give n = 4.
        const void* zero = memchr(p + 1, 0, left - 1);
        if (!zero)
            return false;
        n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) + 1;
    } else if (p[0] == '2') {
        size_t i = 1;
        // Two-byte text is walked in pairs from offset 1 and ends at a pair that is zero in both
        // halves, so a zero in one half is still text. The bytes '2' 'a' 0 0 0 stop at i = 3 and
        // give n = 5.
        while (i + 1 < left && (p[i] || p[i + 1]))
            i += 2;
        // The walk ran out of whole pairs without meeting the terminator.
        if (i + 1 >= left)
            return false;
        n = i + 2;
    } else {
        // A lone zero byte also ends up here when the caller does not allow "no string".
        return false;
    }
    *start = p;
    *size = n;
    // The position moves on success alone; a refused string leaves the cursor at its first byte.
    pos_ += n;
    return true;
}

// ---- Reader ---------------------------------------------------------------------------------

bool Reader::StringIndexOk(int32_t index) const
{
    // -1 means no string. Other indices are held against the first string table, which Run reads
    // before any summary; with no table at all, -1 is the one value that passes.
    return index == -1 || (index >= 0 && index < firstTableCount_);
}

void Reader::Progress(size_t offset)
{
    if (!progress_ || size_ == 0)
        return;
    // Widened to 64 bits because the offset times 100 passes 32 bits for files over about 42 MB.
    // The bar is touched only when the whole percentage changes.
    int percent = static_cast<int>(static_cast<uint64_t>(offset) * 100 / size_);
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        SEProgressBarValueSet(static_cast<uint16_t>(percent));
    }
}

ResultCode Reader::Run()
{
    Cursor all(data_, 0, size_);
    ResultCode rc = Header(&all);
    if (rc != RC_OK)
        return rc;
    // Each of these records must appear exactly once and in this order: summaries check their
    // indices against the first string table, and imports check theirs against the number of
    // file-table entries.
    static const uint16_t order[] = {TAG_STRING_TABLES, TAG_FILE_TABLE, TAG_DECLS};
    for (uint16_t want : order) {
        uint16_t tag;
        Cursor content;
        if (!all.Record(&tag, &content) || tag != want)
            return kBad;
        switch (tag) {
        case TAG_STRING_TABLES: rc = StringTables(content); break;
        case TAG_FILE_TABLE: rc = FileTable(content); break;
        default: rc = Decls(content); break;
        }
        if (rc != RC_OK)
            return rc;
    }
    if (!all.AtEnd())
        return kBad;
    // References may point to declarations further on in the file, so they wait until every slot
    // is filled. A scan builds no declarations and therefore has nothing to check.
    if (!scan_) {
        rc = RefsCheck();
        if (rc == RC_OK)
            rc = GraphCheck();
    }
    Progress(size_);
    return rc;
}

ResultCode Reader::Header(Cursor* c)
{
    const uint8_t* magic;
    uint32_t zero, one, length;
    uint16_t version, zero16;
    int32_t kind;
    // Starts from the current properties so that the fields the header does not carry keep their
    // values.
    RFileProp p = file_->prop;
    uint16_t s1, s2;
    uint32_t w1, w2, w3;
    // The magic is compared with its closing zero. Its 18 bytes, the 12 of fixed fields and the 24
    // of properties below make up the 54-byte header.
    if (!c->Bytes(kMagicSize, &magic) || memcmp(magic, kMagic, kMagicSize) != 0)
        return kBad;
    if (!c->U32(&zero) || !c->U16(&version) || !c->U32(&one) || !c->U16(&zero16))
        return kBad;
    if (zero != 0 || version != kVersion || one != 1 || zero16 != 0)
        return kBad;
    if (!c->I32(&kind) || !c->U32(&w1) || !c->U16(&s1) || !c->U16(&s2) || !c->U32(&w2) || !c->U32(&w3) ||
        !c->U32(&length))
        return kBad;
    if (kind != FILEKIND_PROJECT && kind != FILEKIND_CATALOG && kind != FILEKIND_TEMPLATE)
        return kBad;
    // The sum is done in 64 bits so that a length near 2^32 cannot wrap round to a match. A file
    // of 1000 bytes must store 948 here.
    if (static_cast<uint64_t>(length) + kLengthBias != size_)
        return kBad;
    // The properties are set here and taken back by the caller on a failure.
    p.kind = kind;
    p.word1 = static_cast<int32_t>(w1);
    p.short1 = s1;
    p.short2 = s2;
    p.word2 = static_cast<int32_t>(w2);
    p.word3 = static_cast<int32_t>(w3);
    p.word4 = static_cast<int32_t>(length);
    file_->prop = p;
    return RC_OK;
}

ResultCode Reader::StringTables(Cursor c)
{
    uint32_t n;
    if (!c.Count(&n, kRecordHeader))
        return kBad;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t tag;
        Cursor content;
        if (!c.Record(&tag, &content) || tag != TAG_STRING_TABLE)
            return kBad;
        ResultCode rc = StringTable(content);
        if (rc != RC_OK)
            return rc;
    }
    return c.AtEnd() ? RC_OK : kBad;
}

ResultCode Reader::StringTable(Cursor c)
{
    int32_t first;
    uint32_t count;
    // Every string takes at least two bytes.
    if (!c.I32(&first) || !c.Count(&count, 2))
        return kBad;
    RStringTable* table = RStringTableNew();
    if (!table)
        return RC_NOMEM;
    table->first = first;
    // The table starts empty; the count read from the file drives the loop below and is not stored
    // in it.
    table->count = 0;
    table->strings = nullptr;
    ResultCode rc = RStringTableAdd(file_, table);
    if (rc != RC_OK) {
        RStringTableDel(table);
        return RC_NOMEM;
    }
    // From here on the table is the file's and is freed with it.
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* start;
        size_t size;
        if (!c.String(false, &start, &size))
            return kBad;
        // The first byte tells the kind of text and is passed apart from the text itself. String
        // has already found the terminator inside the record, so the build has an end to stop at.
        UStr s = UStrBuildCpy(nullptr, start[0], start + 1);
        if (!s)
            return RC_NOMEM;
        rc = RStringTableAddString(s, table);
        // Released before rc is looked at, so that neither outcome leaves the temporary string
        // behind.
        UStrDel(s);
        if (rc != RC_OK)
            return RC_NOMEM;
    }
    // String indices in summaries refer to the first table alone, so later tables do not change
    // the limit. It is taken from the table after filling, not from the file's number.
    if (tables_++ == 0)
        firstTableCount_ = table->count;
    return c.AtEnd() ? RC_OK : kBad;
}

// A null result with RC_OK means that the file stores no string. Callers decide whether that is
// acceptable: the file table refuses it, stored part data allows it.
ResultCode Reader::Name(Cursor* c, UStr* out)
{
    const uint8_t* start;
    size_t size;
    *out = nullptr;
    if (!c->String(true, &start, &size))
        return kBad;
    if (start[0] == 0)
        return RC_OK;
    *out = UStrBuildCpy(nullptr, start[0], start + 1);
    return *out ? RC_OK : RC_NOMEM;
}

ResultCode Reader::FileTable(Cursor c)
{
    uint32_t n;
    // An entry takes at least 22 bytes: five words and a string.
    if (!c.Count(&n, 22) || n < 1 || n > static_cast<uint32_t>(kMaxFileTable))
        return kBad;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t kind, word, id[3];
        if (!c.U32(&kind) || !c.U32(&word) || !c.U32(&id[0]) || !c.U32(&id[1]) || !c.U32(&id[2]))
            return kBad;
        UStr name = nullptr;
        ResultCode rc = Name(&c, &name);
        if (rc != RC_OK)
            return rc;
        if (!name)
            return kBad;
        RFileTabItem* e = RFileTabItemNew();
        if (!e) {
            UStrDel(name);
            return RC_NOMEM;
        }
        e->kind = static_cast<FileKind>(kind);
        e->fileWord = static_cast<int32_t>(word);
        memcpy(e->id.w, id, sizeof id);
        // Until this assignment the name is held by the local variable alone, which is why the
        // failure above frees it separately. From here it belongs to the entry.
        e->name = name;
        e->openFileIndex = -1;
        // References name entries by position, so an entry in any other slot would change what
        // they point to.
        if (RFileTabItemAdd(file_, e) != static_cast<int32_t>(i)) {
            RFileTabItemDel(e);
            return RC_NOMEM;
        }
    }
    entries_ = static_cast<int32_t>(n);
    // -1 records that no import marker has been seen for the entry. Import replaces it with an
    // item count, which may be 0, and so can refuse a second marker.
    importItems_.assign(n, -1);
    importUsed_.assign(n, std::vector<bool>());
    return c.AtEnd() ? RC_OK : kBad;
}

ResultCode Reader::Decls(Cursor c)
{
    uint32_t n;
    if (!c.Count(&n, kRecordHeader))
        return kBad;
    // Counts declarations, not records, because the file summary takes no slot. A node definition,
    // the summary and a part definition in that order give slots 0 and 1.
    int32_t slot = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t tag;
        Cursor content;
        if (!c.Record(&tag, &content))
            return kBad;
        ResultCode rc = RC_OK;
        if (tag == TAG_SUMMARY) {
            // The summary may stand anywhere in the list, but exactly one is required; the test
            // after the loop catches a file without any.
            if (haveSummary_)
                return kBad;
            RSummary* s = nullptr;
            rc = Summary(content, &s);
            if (rc != RC_OK)
                return rc;
            RSummaryAddToFile(file_, s);
            haveSummary_ = true;
            continue;
        }
        // A scan steps over the other records without looking at their tags or content. Record has
        // already moved the cursor past them.
        if (!scan_) {
            rc = Decl(tag, content, slot);
            if (rc != RC_OK)
                return rc;
            Progress(c.Offset());
        }
        ++slot;
    }
    if (!c.AtEnd() || !haveSummary_)
        return kBad;
    return RC_OK;
}

ResultCode Reader::Decl(uint16_t tag, Cursor c, int32_t slot)
{
    void* obj;
    switch (tag) {
    case TAG_IMPORT: return Import(c, slot);
    case TAG_NODE_DEF: obj = DeclAdd(file_, slot, RNodeDefNew, RNodeDefAddToFile, RNodeDefDel); break;
    case TAG_EVENT_DEF: obj = DeclAdd(file_, slot, REventDefNew, REventDefAddToFile, REventDefDel); break;
    case TAG_ACTION_DEF: obj = DeclAdd(file_, slot, RActionDefNew, RActionDefAddToFile, RActionDefDel); break;
    case TAG_PART_DEF: obj = DeclAdd(file_, slot, RPartDefNew, RPartDefAddToFile, RPartDefDel); break;
    case TAG_NODE_INST: obj = DeclAdd(file_, slot, RNodeInstNew, RNodeInstAddToFile, RNodeInstDel); break;
    // Part instances at this level are the instance tree, which linking makes.
    default: return kBad;
    }
    if (!obj)
        return RC_NOMEM;
    // One code is added per slot, here or in Import, so that the index in slotCodes_ equals the
    // slot. The cast relies on these tags having the same values as the runtime's type codes.
    slotCodes_.push_back(static_cast<DeclTypeCode>(tag));
    // A top-level node instance belongs to no declaration, hence owner -1. It starts at level 0,
    // which puts its contents at level 1, the same as a definition's.
    return tag == TAG_NODE_INST ? NodeInst(obj, c, -1, 0) : Definition(obj, tag, c, slot);
}

ResultCode Reader::Import(Cursor c, int32_t slot)
{
    uint32_t f, n;
    // The entry must exist and must not have had a marker yet; a second one would add to an import
    // table that is already filled.
    if (!c.U32(&f) || f >= static_cast<uint32_t>(entries_) || importItems_[f] >= 0)
        return kBad;
    // An item takes 26 bytes: the 6-byte record header and 20 bytes of content.
    if (!c.Count(&n, kRecordHeader + kImportItemSize))
        return kBad;
    RImport* marker = RImportNew();
    if (!marker)
        return RC_NOMEM;
    marker->fileTabIndex = static_cast<int32_t>(f);
    if (RImportAddToFile(file_, marker) != slot) {
        RImportDel(marker);
        return RC_NOMEM;
    }
    slotCodes_.push_back(DECL_IMPORT);
    RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file_->fileTable, static_cast<int32_t>(f)));
    if (!entry)
        return RC_FAIL;
    // The table is made even when the marker lists no items.
    if (!entry->imports && !(entry->imports = HTableNew(8)))
        return RC_NOMEM;
    HTable* table = entry->imports;
    std::vector<int32_t> holes;
    std::vector<bool>& used = importUsed_[f];
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t tag;
        Cursor item;
        const uint8_t* p;
        if (!c.Record(&tag, &item) || tag != TAG_IMPORT_ITEM || !item.Bytes(kImportItemSize, &p) || !item.AtEnd())
            return kBad;
        // The 20 bytes are the declaration index at 0, three id words at 4 and the count at 16.
        int32_t declIndex = static_cast<int32_t>(LeGet32(p));
        int32_t count = static_cast<int32_t>(LeGet32(p + 16));
        // A count of -1 marks a free slot, while 0 is an ordinary count.
        if (count < -1 || declIndex < -1)
            return kBad;
        RImportItem* it = RImportItemNew();
        if (!it)
            return RC_NOMEM;
        it->declIndex = declIndex;
        memcpy(it->id.w, p + 4, 12);
        int32_t s = HTableAdd(table, it);
        // Items are known by their slot, so each must land at its position in the list.
        if (s != static_cast<int32_t>(i)) {
            RImportItemDel(it);
            return RC_NOMEM;
        }
        if (count == -1)
            holes.push_back(s);
        else
            table->slots[s].state = count;
        used.push_back(count != -1);
    }
    // Free slots were held by stand-ins so that the slots after them kept their numbers.
    for (int32_t s : holes)
        RImportItemDel(static_cast<RImportItem*>(HTableSub(table, s)));
    importItems_[f] = static_cast<int32_t>(n);
    return c.AtEnd() ? RC_OK : kBad;
}

ResultCode Reader::Summary(Cursor c, RSummary** out)
{
    const uint8_t* p;
    if (!c.Bytes(kSummarySize, &p) || !c.AtEnd())
        return kBad;
    RSummary* s = RSummaryNew();
    if (!s)
        return RC_NOMEM;
    // The stored summary is the record's first 72 bytes.
    memcpy(s, p, kSummarySize);
    // A runtime pointer must not come from the file, so it is cleared before the summary can be
    // deleted or handed on.
    s->block = nullptr;
    const int32_t indices[] = {s->nameIndex, s->infoIndex, s->authorIndex, s->copyrightIndex, s->unusedIndex,
                               s->urlIndex};
    // The short name is a fixed array that later code can read as a string only if a zero lies
    // within it. One bad index among the six is enough to refuse the whole summary.
    bool ok = Terminated(s->shortName, sizeof s->shortName);
    for (int32_t i : indices)
        ok = ok && StringIndexOk(i);
    if (!ok) {
        RSummaryDel(s);
        return kBad;
    }
    *out = s;
    return RC_OK;
}

ResultCode Reader::BasicSummary(Cursor c, void* inst)
{
    const uint8_t* p;
    if (!c.Bytes(kBasicSummarySize, &p) || !c.AtEnd())
        return kBad;
    RSummaryBasic* s = RSummaryBasicNew();
    if (!s)
        return RC_NOMEM;
    // Copied field by field: the short name fills the first 16 bytes and the two string indices
    // follow at 16 and 20.
    memcpy(s->shortName, p, sizeof s->shortName);
    s->nameIndex = static_cast<int32_t>(LeGet32(p + 16));
    s->infoIndex = static_cast<int32_t>(LeGet32(p + 20));
    if (!Terminated(s->shortName, sizeof s->shortName) || !StringIndexOk(s->nameIndex) ||
        !StringIndexOk(s->infoIndex)) {
        RSummaryBasicDel(s);
        return kBad;
    }
    if (RSummaryBasicAddToDecl(inst, s) != RC_OK) {
        RSummaryBasicDel(s);
        return RC_FAIL;
    }
    return RC_OK;
}

ResultCode Reader::Definition(void* def, uint16_t tag, Cursor c, int32_t slot)
{
    int32_t subtype;
    if (!c.I32(&subtype))
        return kBad;
    // The kind of a part is limited to the known range because it later decides which stored data
    // the part may carry. Subtypes of the other definitions are kept as they come.
    if (tag == TAG_PART_DEF) {
        if (subtype < PART_PICTURE || subtype > PART_VIEW)
            return kBad;
        static_cast<RPartDef*>(def)->kind = subtype;
    } else if (tag == TAG_NODE_DEF) {
        static_cast<RNodeDef*>(def)->subtype = subtype;
    } else {
        static_cast<REventDef*>(def)->subtype = subtype;
    }
    uint16_t t1, t2;
    Cursor nodes, contents;
    // Both lists must be present, nodes first, even when they are empty.
    if (!c.Record(&t1, &nodes) || t1 != TAG_NODES || !c.Record(&t2, &contents) || t2 != TAG_CONTENTS)
        return kBad;
    ResultCode rc = NodeList(def, nodes, slot, 1);
    if (rc == RC_OK)
        rc = ContentsList(def, contents, slot, 1, true);
    if (rc != RC_OK)
        return rc;
    // What is left can only be the stored data of a part definition, and just one such record. A
    // part without it is accepted.
    if (!c.AtEnd()) {
        uint16_t t3;
        Cursor stored;
        if (tag != TAG_PART_DEF || !c.Record(&t3, &stored) || !c.AtEnd())
            return kBad;
        rc = Stored(static_cast<RPartDef*>(def), t3, stored);
    }
    return rc;
}

ResultCode Reader::NodeList(void* owner, Cursor c, int32_t ownerSlot, int32_t level)
{
    uint32_t n;
    if (!c.Count(&n, kRecordHeader))
        return kBad;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t tag;
        Cursor content;
        // Event and action definitions also have a node list in the file, but since Allowed
        // refuses nodes in them, theirs has to have a count of 0.
        if (!c.Record(&tag, &content) || tag != TAG_NODE_INST || !Allowed(*static_cast<DeclTypeCode*>(owner), tag))
            return kBad;
        ResultCode rc = Object(owner, tag, content, ownerSlot, level);
        if (rc != RC_OK)
            return rc;
    }
    return c.AtEnd() ? RC_OK : kBad;
}

ResultCode Reader::ContentsList(void* owner, Cursor c, int32_t ownerSlot, int32_t level, bool summaryFirst)
{
    // Bounds the recursion, and with it the stack, whatever the file claims. Level 32 is read and
    // level 33 is refused, even if its list is empty.
    if (level > kMaxNesting)
        return kBad;
    uint32_t n;
    if (!c.Count(&n, kRecordHeader))
        return kBad;
    DeclTypeCode code = *static_cast<DeclTypeCode*>(owner);
    bool isDef = code == DECL_NODE_DEF || code == DECL_EVENT_DEF || code == DECL_ACTION_DEF || code == DECL_PART_DEF;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t tag;
        Cursor content;
        if (!c.Record(&tag, &content))
            return kBad;
        ResultCode rc;
        // A summary counts only as the first record, full for a definition and basic for an
        // instance. Anywhere else it falls through to Allowed, which refuses it.
        if (i == 0 && summaryFirst && isDef && tag == TAG_SUMMARY) {
            RSummary* s = nullptr;
            rc = Summary(content, &s);
            if (rc == RC_OK && RSummaryAddToDecl(owner, s) != RC_OK) {
                RSummaryDel(s);
                rc = RC_FAIL;
            }
        } else if (i == 0 && summaryFirst && !isDef && tag == TAG_BASIC_SUMMARY) {
            rc = BasicSummary(content, owner);
        } else if (Allowed(code, tag)) {
            rc = Object(owner, tag, content, ownerSlot, level);
        } else {
            rc = kBad;
        }
        if (rc != RC_OK)
            return rc;
    }
    return c.AtEnd() ? RC_OK : kBad;
}

ResultCode Reader::Object(void* owner, uint16_t tag, Cursor c, int32_t ownerSlot, int32_t level)
{
    switch (tag) {
    case TAG_NODE_INST: {
        RNodeInst* n = ContentsAdd(owner, RNodeInstNew, RNodeInstAddToDecl, RNodeInstDel);
        return n ? NodeInst(n, c, ownerSlot, level) : RC_NOMEM;
    }
    case TAG_PART_INST: {
        RPartInst* p = ContentsAdd(owner, RPartInstNew, RPartInstAddToDecl, RPartInstDel);
        return p ? PartInst(p, c, ownerSlot, level) : RC_NOMEM;
    }
    case TAG_INIT:
        return Init(owner, c);
    // Both callers have passed the tag through Allowed, so what remains here is an event or action
    // instance.
    default:
        return EventInst(owner, tag, c, ownerSlot, level);
    }
}

ResultCode Reader::RefRead(Cursor* c, DeclTypeCode code, int32_t ownerSlot, int32_t level, int32_t* fileTab,
                           int32_t* def)
{
    uint32_t ref;
    if (!c->U32(&ref))
        return kBad;
    // 0x02000005 gives entry 2, definition 5; 0xFFFFFFFF gives -1 for both; 0xFFFFFF95 is -107, a
    // primitive, which is accepted for node instances alone.
    RefUnpack(ref, fileTab, def);
    if (IsPrimitive(*def) && code != DECL_NODE_INST)
        return kBad;
    // A definition index without a file entry means nothing, as in 0xFF000005. An entry without a
    // definition is let through.
    if (*fileTab < 0 && *def != -1)
        return kBad;
    // Upper limits are not tested yet, because the slots are not all known. The owner and level
    // are kept for the checks after the last declaration.
    refs_.push_back({code, *fileTab, *def, ownerSlot, level});
    return RC_OK;
}

ResultCode Reader::NodeInst(void* inst, Cursor c, int32_t ownerSlot, int32_t level)
{
    RNodeInst* n = static_cast<RNodeInst*>(inst);
    int32_t f, d, kind, state;
    ResultCode rc = RefRead(&c, DECL_NODE_INST, ownerSlot, level, &f, &d);
    if (rc != RC_OK)
        return rc;
    if (!c.I32(&kind) || !c.I32(&state) || state < PARTSTATE_LIVE || state > PARTSTATE_GONE)
        return kBad;
    n->fileTabIndex = f;
    n->defIndex = d;
    n->kind = kind;
    n->state = state;
    uint16_t tag;
    Cursor contents;
    if (!c.Record(&tag, &contents) || tag != TAG_CONTENTS || !c.AtEnd())
        return kBad;
    // ownerSlot is handed down unchanged, so that references deep inside are still recorded under
    // the top-level declaration that holds them.
    return ContentsList(n, contents, ownerSlot, level + 1, true);
}

ResultCode Reader::PartInst(void* inst, Cursor c, int32_t ownerSlot, int32_t level)
{
    RPartInst* p = static_cast<RPartInst*>(inst);
    int32_t f, d;
    ResultCode rc = RefRead(&c, DECL_PART_INST, ownerSlot, level, &f, &d);
    if (rc != RC_OK)
        return rc;
    p->fileTabIndex = f;
    p->defIndex = d;
    uint16_t tag;
    Cursor contents;
    if (!c.Record(&tag, &contents) || tag != TAG_CONTENTS || !c.AtEnd())
        return kBad;
    return ContentsList(p, contents, ownerSlot, level + 1, true);
}

ResultCode Reader::EventInst(void* owner, uint16_t tag, Cursor c, int32_t ownerSlot, int32_t level)
{
    int32_t subtype, def, loc;
    // Here def is a plain slot number rather than a packed reference, with -1 for none. It is
    // therefore gathered in eventDefs_ and not in refs_.
    if (!c.I32(&subtype) || !c.I32(&def) || !c.I32(&loc) || def < -1)
        return kBad;
    LHTable** contents = EventContents(owner);
    if (!contents || !*contents)
        return RC_FAIL;
    REventInst* e = tag == TAG_EVENT_INST ? REventInstNew(subtype, def, loc) : RActionInstNew(subtype, def, loc);
    if (!e)
        return RC_NOMEM;
    // Event and action objects have no add operation: their New made the contents table.
    if (LHTableAdd(*contents, LHT_ANY, e) < 0) {
        if (tag == TAG_EVENT_INST)
            REventInstDel(e);
        else
            RActionInstDel(e);
        return RC_NOMEM;
    }
    // Must be set before the contents are read, because nested instances take their file from this
    // one in turn.
    e->file = OwnerFile(owner);
    if (def >= 0)
        eventDefs_.push_back(def);
    uint16_t t;
    Cursor list;
    if (!c.Record(&t, &list) || t != TAG_CONTENTS || !c.AtEnd())
        return kBad;
    return ContentsList(e, list, ownerSlot, level + 1, true);
}

ResultCode Reader::Path(Cursor* c, RInstPath* path)
{
    int32_t n;
    const uint8_t* p;
    if (!c->I32(&n) || n < -1 || n > kMaxPath)
        return kBad;
    if (n > 0 && !c->Bytes(static_cast<size_t>(n) * 2, &p))
        return kBad;
    // The fields are given valid values before the allocation, so a path that fails halfway has
    // null steps when its owner is freed. Lengths -1 and 0 are both kept as read and have no
    // array.
    path->share = 1;
    path->length = n;
    path->steps = nullptr;
    if (n <= 0)
        return RC_OK;
    // The runtime frees path arrays with the C runtime's free.
    path->steps = static_cast<uint16_t*>(malloc(static_cast<size_t>(n) * sizeof(uint16_t)));
    if (!path->steps)
        return RC_NOMEM;
    for (int32_t i = 0; i < n; ++i)
        path->steps[i] = LeGet16(p + 2 * i);
    return RC_OK;
}

ResultCode Reader::Init(void* owner, Cursor c)
{
    RInstInit* init = RInstInitNew();
    if (!init)
        return RC_NOMEM;
    RInstInitEmpty(init);
    // Added first, sourceless: a failure below is freed with the owner.
    init->sourceKind = RINSTSRC_VALUE;
    init->source.value.kind = RINSTVAL_WORD;
    if (RInstInitAddToDecl(owner, init) < 0) {
        RInstInitDel(init);
        return RC_NOMEM;
    }
    ResultCode rc = Path(&c, &init->target);
    if (rc != RC_OK)
        return rc;
    int32_t kind, state;
    if (!c.I32(&kind))
        return kBad;
    if (kind == RINSTSRC_VALUE) {
        int32_t valueKind;
        const uint8_t* bytes;
        // The value area has the same size for each value kind, so it is read whole before the
        // kind is judged.
        if (!c.I32(&valueKind) || !c.Bytes(sizeof init->source.value.bytes, &bytes))
            return kBad;
        if (valueKind != RINSTVAL_WORD && valueKind != RINSTVAL_FLOAT && valueKind != RINSTVAL_INT &&
            valueKind != RINSTVAL_OTHER)
            return kBad;
        init->source.value.kind = valueKind;
        memcpy(init->source.value.bytes, bytes, sizeof init->source.value.bytes);
    } else if (kind == RINSTSRC_COPY) {
        // The source path is built in a local and moved in together with the change of kind. Until
        // then the initialiser does not own it, so a failure has to free the steps here.
        RInstPath source{};
        rc = Path(&c, &source);
        if (rc != RC_OK) {
            free(source.steps);
            return rc;
        }
        init->sourceKind = RINSTSRC_COPY;
        init->source.copy.path = source;
        init->source.copy.spare = 0;
    } else {
        return kBad;
    }
    if (!c.I32(&state) || state < PARTSTATE_LIVE || state > PARTSTATE_GONE || !c.AtEnd())
        return kBad;
    init->state = state;
    return RC_OK;
}

// ---- Stored data of part definitions ---------------------------------------------------------

ResultCode Reader::Stored(RPartDef* def, uint16_t tag, Cursor c)
{
    // Each stored tag belongs to exactly one part kind. Any other tag becomes -1 and is refused,
    // as is data that does not match the definition's kind.
    PartKind want = tag == TAG_PICTURE ? PART_PICTURE : tag == TAG_MODEL ? PART_3D : tag == TAG_BACKGROUND ? PART_BACKGROUND : -1;
    if (want < 0 || def->kind != want)
        return kBad;
    // Must come after the kind is set and before the readers below, which cast def->render to the
    // struct for that kind.
    ResultCode rc = RPartRenderInit(def);
    if (rc != RC_OK)
        return rc == RC_FAIL ? RC_FAIL : RC_NOMEM;
    switch (tag) {
    case TAG_PICTURE: return Picture(def, c);
    case TAG_MODEL: return Model(def, c);
    default: return Background(def, c);
    }
}

ResultCode Reader::Picture(RPartDef* def, Cursor c)
{
    RPictureRender* r = static_cast<RPictureRender*>(def->render);
    int32_t format;
    uint32_t size;
    const uint8_t* bytes;
    if (!c.I32(&format) || (format != RIMAGE_NONE && format != RIMAGE_JPEG && format != RIMAGE_BMP))
        return kBad;
    ResultCode rc = Name(&c, &r->name);
    if (rc != RC_OK)
        return rc;
    if (!c.U32(&size) || !c.Bytes(size, &bytes) || !c.AtEnd())
        return kBad;
    r->format = format;
    // A picture may have a name and a format but no bytes. Bytes without a format are refused
    // below, as is a size that the signed parameter could not hold.
    if (size == 0)
        return RC_OK;
    if (format == RIMAGE_NONE || size > INT32_MAX)
        return kBad;
    // The picture is read from a block of exactly its bytes, so a decoder cannot wander off.
    FileT* picture = MemInputFileTNew(bytes, size, 0);
    if (!picture)
        return RC_NOMEM;
    rc = FileOpen(picture);
    if (rc == RC_OK)
        rc = RCreateTexture(picture, static_cast<int32_t>(size), def, format, RTEXTURE_KEEP_BYTES);
    // The memory file is needed only for decoding and goes whether or not the open or the decoding
    // worked.
    FileTDel(picture);
    // Success is not taken at its word: no texture means that the data was bad, while a texture
    // without its kept bytes is reported as lack of memory.
    if (rc == RC_OK && (!r->texture || !r->bytes))
        rc = r->texture ? RC_NOMEM : kBad;
    // Lack of memory and renderer failures keep their codes; any other error from opening or
    // decoding is reported as an invalid file.
    if (rc == RC_OK || rc == RC_NOMEM || rc == RC_RENDER)
        return rc;
    return kBad;
}

ResultCode Reader::Model(RPartDef* def, Cursor c)
{
    RPart3dRender* r = static_cast<RPart3dRender*>(def->render);
    uint32_t size;
    const uint8_t* bytes;
    ResultCode rc = Name(&c, &r->name);
    if (rc != RC_OK)
        return rc;
    if (!c.U32(&size) || !c.Bytes(size, &bytes) || !c.AtEnd())
        return kBad;
    if (size == 0)
        return RC_OK;
    if (size > INT32_MAX)
        return kBad;
    // The bytes are kept so that a save writes them back unchanged.
    void* block = malloc(size);
    if (!block)
        return RC_NOMEM;
    memcpy(block, bytes, size);
    FileT* model = MemInputFileTNew(block, size, 0);
    if (!model) {
        free(block);
        return RC_NOMEM;
    }
    RClump* clump = nullptr;
    int32_t record = 4;
    // Preset to an error so that a failed open or initialisation, which skips the conversion, is
    // reported as an invalid file.
    int32_t status = L3DS_BAD_ARGUMENT;
    if (FileOpen(model) == RC_OK && Imp3DS_Initialize(&record)) {
        status = Convert_3DS_RW(model, &clump, 0, 2, size);
        Imp3DS_Uninitialize();
    }
    // The memory file goes first; the block it read from stays in use and is then either freed or
    // handed to the part.
    FileTDel(model);
    if (status != L3DS_OK || !clump) {
        free(block);
        return status == L3DS_RENDER ? RC_RENDER : kBad;
    }
    // The part receives the clump, block and size together, after the conversion has succeeded, so
    // it does not hold bytes without a model.
    r->clump = clump;
    r->block = block;
    r->size = static_cast<int32_t>(size);
    return RC_OK;
}

ResultCode Reader::Background(RPartDef* def, Cursor c)
{
    RBackgroundRender* r = static_cast<RBackgroundRender*>(def->render);
    ResultCode rc = Name(&c, &r->name);
    if (rc != RC_OK)
        return rc;
    // A background stores just its name, which may be absent; any bytes after it make the record
    // invalid.
    return c.AtEnd() ? RC_OK : kBad;
}
