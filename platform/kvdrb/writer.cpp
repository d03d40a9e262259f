// The native file writer: walks the runtime model in place, in list order, and stores it in
// the format of platform/kvdbr/FORMAT.md. Values the reader would refuse (string indices and
// references that name nothing) are stored as "none", and a model whose records cannot be
// stored at all is refused before anything is written.
#include <windows.h>
#include <string.h>
#include <new>
#include <set>
#include <vector>
#include "byteorder.h"
#include "kvdrb.h"
#include "../kvdbr/nativeformat.h"

using namespace nativefmt;

namespace {

// Files larger than the reader takes are not written.
constexpr size_t kMaxFileSize = size_t(1) << 30;
// A signed 32-bit value, because FileWrite takes its length as int32_t; every piece WriteBytes
// cuts is at most this long.
constexpr int32_t kWriteChunk = 1 << 20;

// The model cannot be stored (the reader would refuse what it would become).
struct Unstorable {};

// A growing little-endian buffer. A record is a 16-bit tag, a 32-bit length and then its contents;
// records nest, so each Begin needs its own End, inner ones first. Begin hands back an offset and
// not a pointer, since a later append may move the vector's storage.
class Out {
public:
    std::vector<uint8_t> bytes;

    void U16(uint32_t v) { LeAppend16(bytes, v); }
    void U32(uint32_t v) { LeAppend32(bytes, v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Raw(const void* p, size_t n)
    {
        // Keeps a null pointer with zero length away from memcpy.
        if (n == 0)
            return;
        // The source must not lie inside bytes itself, because resize may move the storage before
        // the copy.
        size_t at = bytes.size();
        bytes.resize(at + n);
        memcpy(bytes.data() + at, p, n);
    }
    // A record's header; End fills in its length.
    size_t Begin(uint16_t tag)
    {
        U16(tag);
        size_t at = bytes.size();
        U32(0);
        return at;
    }
    // The length leaves out the tag and the length field itself. If the tag starts at 100, Begin
    // returns 102; with 12 bytes of contents the buffer ends at 118, and 118 - 102 - 4 gives 12.
    void End(size_t at) { Patch(at, bytes.size() - at - 4); }
    void Patch(size_t at, size_t v)
    {
        // The range test comes before the narrowing cast, so a length over 32 bits ends the save
        // instead of being cut short.
        if (v > UINT32_MAX || !LeWrite32(bytes.data(), bytes.size(), at, static_cast<uint32_t>(v)))
            throw Unstorable();
    }
};

// Reads the type code from the very start of the object, so every runtime object passed here must
// have its DeclTypeCode as first member. Null gives 0, which lets callers pass the result of a
// lookup straight in.
DeclTypeCode Code(const void* obj)
{
    return obj ? *static_cast<const DeclTypeCode*>(obj) : 0;
}

bool IsDef(DeclTypeCode c)
{
    return c == DECL_NODE_DEF || c == DECL_EVENT_DEF || c == DECL_ACTION_DEF || c == DECL_PART_DEF;
}

bool IsEventLike(DeclTypeCode c)
{
    return c == DECL_EVENT_DEF || c == DECL_ACTION_DEF || c == DECL_EVENT_INST || c == DECL_ACTION_INST;
}

// What a container may hold, as the reader checks it.
bool Allowed(DeclTypeCode owner, DeclTypeCode c)
{
    // Event and action definitions and instances hold only event and action instances; every other
    // owner takes the second list. Object refuses the whole model when this returns false.
    if (IsEventLike(owner))
        return c == DECL_EVENT_INST || c == DECL_ACTION_INST;
    return c == DECL_NODE_INST || c == DECL_PART_INST || c == DECL_INST_INIT;
}

// Null both for a definition without a summary and for null or anything that is not a definition,
// so RefTarget can use it to test a looked-up object.
const RSummary* DefSummary(const void* def)
{
    switch (Code(def)) {
    case DECL_NODE_DEF: return static_cast<const RNodeDef*>(def)->summary;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return static_cast<const REventDef*>(def)->summary;
    case DECL_PART_DEF: return static_cast<const RPartDef*>(def)->summary;
    default: return nullptr;
    }
}

// Must list the same owner types that Object and Definition descend into: a type left out here
// gives null, which InOrder turns into an empty list, and its contents would be dropped silently.
LHTable* Contents(const void* obj)
{
    switch (Code(obj)) {
    case DECL_NODE_DEF: return static_cast<const RNodeDef*>(obj)->contents;
    case DECL_NODE_INST: return static_cast<const RNodeInst*>(obj)->contents;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return static_cast<const REventDef*>(obj)->contents;
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: return static_cast<const REventInst*>(obj)->contents;
    case DECL_PART_DEF: return static_cast<const RPartDef*>(obj)->contents;
    case DECL_PART_INST: return static_cast<const RPartInst*>(obj)->contents;
    default: return nullptr;
    }
}

// The objects of a slot table in list order.
std::vector<void*> InOrder(LHTable* table)
{
    std::vector<void*> out;
    if (!table)
        return out;
    // Follows the links of the list and not the slot numbers, so the order can differ from the
    // slot order. Slots without an object are left out, and the counts taken from the result match
    // what is written.
    for (int32_t s = LHTableHead(table); s >= 0; s = LHTableItemNext(table, s)) {
        void* obj = LHTableItemGet(table, s);
        if (obj)
            out.push_back(obj);
    }
    return out;
}

// Good for one Build: the maps and the string count are filled by the early sections and read by
// the later ones, and Build moves the finished buffer out. The model is only read, never changed.
class Writer {
public:
    Writer(RFile* file, FileKind kind, UStr entry0) : file_(file), kind_(kind), entry0_(entry0) {}
    // The whole file; throws Unstorable or std::bad_alloc.
    std::vector<uint8_t> Build();

private:
    void Header();
    void Strings();
    void FileTable();
    void Decls();
    void Import(const RImport* marker);
    void Definition(void* def);
    void Object(const void* owner, void* obj);
    void InstanceContents(void* inst, const void* owner);
    void Init(const RInstInit* init);
    void Path(const RInstPath& path);
    void Summary(const RSummary* s);
    bool BasicSummaryKept(void* inst, const void* owner) const;
    void BasicSummary(const RSummaryBasic* s);
    void Stored(const RPartDef* def);
    void String(UStr s, bool optional);
    uint32_t Ref(DeclTypeCode code, int32_t fileTab, int32_t def) const;
    int32_t DeclMapped(int32_t slot) const;
    int32_t StringIndex(int32_t index) const;
    const void* RefTarget(int32_t fileTab, int32_t def) const;

    RFile* file_;
    FileKind kind_;
    // Borrowed from RBSave, which frees it after Build; null when the file keeps its name.
    UStr entry0_;
    Out out_;
    std::vector<int32_t> declMap_;      // declaration slot -> stored position, -1 not stored
    std::vector<int32_t> fileMap_;      // file-table slot -> stored position
    std::set<int32_t> marked_;          // file-table slots whose import marker is stored
    // Strings in the first string table, the bound StringIndex checks against; it stays 0 until
    // Strings has run.
    int32_t firstCount_ = 0;
};

std::vector<uint8_t> Writer::Build()
{
    // The order is needed by the data as well as the format: Strings sets firstCount_, FileTable
    // fills fileMap_, and Decls depends on both for string indices and references.
    Header();
    Strings();
    FileTable();
    Decls();
    if (out_.bytes.size() > kMaxFileSize)
        throw Unstorable();
    // The length word is the last field Header writes, so it sits four bytes before the header's
    // end. It can be set only now that the total size is known, and it holds that size less
    // kLengthBias.
    out_.Patch(kHeaderSize - 4, out_.bytes.size() - kLengthBias);
    // out_ is a member, so without the move the whole buffer would be copied.
    return std::move(out_.bytes);
}

void Writer::Header()
{
    out_.Raw(kMagic, kMagicSize);
    out_.U32(0);
    out_.U16(kVersion);
    out_.U32(1);
    out_.U16(0);
    const RFileProp& p = file_->prop;
    out_.I32(kind_);
    out_.I32(p.word1);
    out_.U16(p.short1);
    out_.U16(p.short2);
    out_.I32(p.word2);
    out_.I32(p.word3);
    out_.U32(0);    // the length word, filled in at the end
}

void Writer::String(UStr s, bool optional)
{
    // Only the string types '1' and '2' are stored as they are. Null or another type becomes a
    // lone zero byte where the field is optional, otherwise an empty type '1' string, so a
    // required string still has its type byte.
    if (s && (s[0] == '1' || s[0] == '2')) {
        out_.Raw(s, static_cast<size_t>(UStrSize(s)));
    } else if (optional) {
        out_.bytes.push_back(0);
    } else {
        out_.bytes.push_back('1');
        out_.bytes.push_back(0);
    }
}

void Writer::Strings()
{
    // Items without a table are dropped first, so that the count written ahead of the list is
    // right.
    std::vector<RStringTable*> tables;
    if (file_->strings)
        for (LListItem* it = LListHead(file_->strings); it; it = LListItemNext(it))
            if (it->data)
                tables.push_back(static_cast<RStringTable*>(it->data));
    size_t list = out_.Begin(TAG_STRING_TABLES);
    out_.U32(static_cast<uint32_t>(tables.size()));
    for (size_t t = 0; t < tables.size(); ++t) {
        const RStringTable* table = tables[t];
        // A table without an array or with a count of zero or less is stored with no strings,
        // which also keeps the loop below off a null array.
        int32_t count = table->count > 0 && table->strings ? table->count : 0;
        // String indices in summaries refer to the first table only. With 5 strings in it, index 4
        // is kept and index 5 is stored as -1.
        if (t == 0)
            firstCount_ = count;
        size_t rec = out_.Begin(TAG_STRING_TABLE);
        out_.I32(table->first);
        out_.U32(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i)
            String(table->strings[i], false);
        out_.End(rec);
    }
    out_.End(list);
}

void Writer::FileTable()
{
    std::vector<void*> entries = InOrder(file_->fileTable);
    // Also covers a null table, for which InOrder returns an empty list; the lines below use
    // file_->fileTable without a further test.
    if (entries.empty() || entries.size() > static_cast<size_t>(kMaxFileTable))
        throw Unstorable();
    // Indexed by slot. If the list runs through slots 0, 3 and 5, they map to positions 0, 1 and
    // 2, and slots 1, 2 and 4 keep -1, which Import refuses and Ref stores as none.
    fileMap_.assign(static_cast<size_t>(file_->fileTable->slotCount), -1);
    size_t rec = out_.Begin(TAG_FILE_TABLE);
    out_.U32(static_cast<uint32_t>(entries.size()));
    int32_t position = 0;
    for (int32_t s = LHTableHead(file_->fileTable); s >= 0; s = LHTableItemNext(file_->fileTable, s)) {
        const RFileTabItem* e = static_cast<const RFileTabItem*>(LHTableItemGet(file_->fileTable, s));
        if (!e)
            continue;
        fileMap_[static_cast<size_t>(s)] = position;
        out_.I32(e->kind);
        out_.I32(e->fileWord);
        for (uint32_t w : e->id.w)
            out_.U32(w);
        // The first entry stands for the file itself. Under a new path it gets the new name here,
        // while the model keeps the old one until Rename runs after a successful write.
        String(position == 0 && entry0_ ? entry0_ : e->name, false);
        ++position;
    }
    out_.End(rec);
}

int32_t Writer::StringIndex(int32_t index) const
{
    return index >= 0 && index < firstCount_ ? index : -1;
}

int32_t Writer::DeclMapped(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < declMap_.size() ? declMap_[static_cast<size_t>(slot)] : -1;
}

void Writer::Decls()
{
    LHTable* decls = file_->decls;
    // The file's summary is a required entry of the declaration list, and both calls to Summary
    // below use it without a test.
    if (!decls || !file_->prop.summary)
        throw Unstorable();
    // The instance tree (top-level part instances and what hangs below them) is made again
    // by linking; everything else keeps its order.
    declMap_.assign(static_cast<size_t>(decls->slotCount), -1);
    // The whole map is made before any record is written, because a reference may name a
    // definition that comes later in the list. Slots left out, such as top-level part instances,
    // keep -1.
    std::vector<void*> stored;
    for (int32_t s = LHTableHead(decls); s >= 0; s = LHTableItemNext(decls, s)) {
        void* obj = LHTableItemGet(decls, s);
        DeclTypeCode c = Code(obj);
        if (c == DECL_IMPORT || c == DECL_NODE_INST || IsDef(c)) {
            declMap_[static_cast<size_t>(s)] = static_cast<int32_t>(stored.size());
            stored.push_back(obj);
        }
    }
    size_t list = out_.Begin(TAG_DECLS);
    // The extra one is the file's summary, which counts as an entry of this list.
    out_.U32(static_cast<uint32_t>(stored.size() + 1));
    bool summaryDone = false;
    for (void* obj : stored) {
        // The summary goes after the leading imports and before the first other declaration. With
        // imports only, or with nothing stored, the loop never reaches this point and the call
        // after it writes the summary, so it is stored exactly once.
        if (!summaryDone && Code(obj) != DECL_IMPORT) {
            Summary(file_->prop.summary);
            summaryDone = true;
        }
        switch (Code(obj)) {
        case DECL_IMPORT: Import(static_cast<const RImport*>(obj)); break;
        // The null owner marks a top-level instance: Object skips its check of the container, and
        // BasicSummaryKept keeps any summary there is.
        case DECL_NODE_INST: Object(nullptr, obj); break;
        default: Definition(obj); break;
        }
    }
    if (!summaryDone)
        Summary(file_->prop.summary);
    out_.End(list);
}

void Writer::Import(const RImport* marker)
{
    int32_t f = marker->fileTabIndex;
    // A marker must point at an entry that FileTable stored, since the record names the entry by
    // its stored position.
    if (f < 0 || static_cast<size_t>(f) >= fileMap_.size() || fileMap_[static_cast<size_t>(f)] < 0)
        throw Unstorable();
    // One marker carries an entry's import table.
    if (!marked_.insert(f).second)
        throw Unstorable();
    const RFileTabItem* e = static_cast<const RFileTabItem*>(LHTableItemGet(file_->fileTable, f));
    HTable* items = e ? e->imports : nullptr;
    // Slots up to the last used one; a free slot in between keeps the later numbers.
    int32_t n = 0;
    // With 8 slots of which 0 and 2 are used, n becomes 3: slot 1 is written as a free item and
    // slots 3 to 7 are dropped. The numbers must hold because Ref stores import item numbers
    // unchanged. Without an import table n stays 0 and the record has no items.
    for (int32_t s = 0; items && s < items->slotCount; ++s)
        if (HTableItemGet(items, s))
            n = s + 1;
    size_t rec = out_.Begin(TAG_IMPORT);
    out_.U32(static_cast<uint32_t>(fileMap_[static_cast<size_t>(f)]));
    out_.U32(static_cast<uint32_t>(n));
    for (int32_t s = 0; s < n; ++s) {
        const RImportItem* item = static_cast<const RImportItem*>(HTableItemGet(items, s));
        size_t r = out_.Begin(TAG_IMPORT_ITEM);
        if (item) {
            out_.I32(item->declIndex < -1 ? -1 : item->declIndex);
            for (uint32_t w : item->id.w)
                out_.U32(w);
            // A last word of -1 is written for free slots, so a negative state of a used item is
            // raised to 0 to keep the two apart.
            out_.I32(items->slots[s].state < 0 ? 0 : items->slots[s].state);
        } else {
            out_.I32(-1);
            out_.U32(0);
            out_.U32(0);
            out_.U32(0);
            out_.I32(-1);
        }
        out_.End(r);
    }
    out_.End(rec);
}

void Writer::Summary(const RSummary* s)
{
    // The changes are made on a copy, so saving leaves the model's own summary as it was.
    RSummary copy = *s;
    copy.shortName[sizeof copy.shortName - 1] = '\0';
    copy.nameIndex = StringIndex(copy.nameIndex);
    copy.infoIndex = StringIndex(copy.infoIndex);
    copy.authorIndex = StringIndex(copy.authorIndex);
    copy.copyrightIndex = StringIndex(copy.copyrightIndex);
    copy.unusedIndex = StringIndex(copy.unusedIndex);
    copy.urlIndex = StringIndex(copy.urlIndex);
    size_t rec = out_.Begin(TAG_SUMMARY);
    // Stores the structure's bytes as they lie in memory, so the record depends on the field order
    // and padding of RSummary; a change to that structure changes the file format.
    out_.Raw(&copy, kSummarySize);
    out_.End(rec);
}

void Writer::BasicSummary(const RSummaryBasic* s)
{
    char name[16];
    // Copies all 16 bytes and then forces a terminator, so a short name that fills the array loses
    // its last character.
    memcpy(name, s->shortName, sizeof name);
    name[sizeof name - 1] = '\0';
    size_t rec = out_.Begin(TAG_BASIC_SUMMARY);
    out_.Raw(name, sizeof name);
    out_.I32(StringIndex(s->nameIndex));
    out_.I32(StringIndex(s->infoIndex));
    out_.End(rec);
}

void Writer::Definition(void* def)
{
    DeclTypeCode code = Code(def);
    int32_t subtype;
    switch (code) {
    case DECL_NODE_DEF: subtype = static_cast<RNodeDef*>(def)->subtype; break;
    case DECL_PART_DEF:
        subtype = static_cast<RPartDef*>(def)->kind;
        // The kind is checked before the record is begun; unlike a bad string index, it has no
        // stored form for none and ends the save.
        if (subtype < PART_PICTURE || subtype > PART_VIEW)
            throw Unstorable();
        break;
    default: subtype = static_cast<REventDef*>(def)->subtype; break;
    }
    std::vector<void*> contents = InOrder(Contents(def));
    // The node instances that lead the contents, then the summary and the rest.
    size_t lead = 0;
    // For contents node, node, part, node, lead is 2: the first two go into the nodes record, the
    // part and the last node into the contents record. Event and action definitions keep lead at 0
    // and get an empty nodes record.
    if (!IsEventLike(code))
        while (lead < contents.size() && Code(contents[lead]) == DECL_NODE_INST)
            ++lead;
    size_t rec = out_.Begin(code == DECL_NODE_DEF    ? TAG_NODE_DEF
                            : code == DECL_EVENT_DEF ? TAG_EVENT_DEF
                            : code == DECL_ACTION_DEF ? TAG_ACTION_DEF
                                                      : TAG_PART_DEF);
    out_.I32(subtype);
    size_t nodes = out_.Begin(TAG_NODES);
    out_.U32(static_cast<uint32_t>(lead));
    for (size_t i = 0; i < lead; ++i)
        Object(def, contents[i]);
    out_.End(nodes);
    const RSummary* summary = DefSummary(def);
    size_t rest = out_.Begin(TAG_CONTENTS);
    out_.U32(static_cast<uint32_t>(contents.size() - lead + (summary ? 1 : 0)));
    if (summary)
        Summary(summary);
    for (size_t i = lead; i < contents.size(); ++i)
        Object(def, contents[i]);
    out_.End(rest);
    // Only part definitions have render data, and it follows the contents inside the same
    // definition record.
    if (code == DECL_PART_DEF)
        Stored(static_cast<const RPartDef*>(def));
    out_.End(rec);
}

// The definition a reference names, when it can be found without following stale pointers:
// a definition slot of this file, or an import item of an open file whose slot still holds
// that definition.
const void* Writer::RefTarget(int32_t fileTab, int32_t def) const
{
    // Takes slot numbers of the model in memory, not the stored positions that Ref produces.
    if (fileTab < 0 || def < 0)
        return nullptr;
    if (fileTab == 0) {
        void* d = LHTableItemGet(file_->decls, def);
        return IsDef(Code(d)) ? d : nullptr;
    }
    const RFileTabItem* e = static_cast<const RFileTabItem*>(LHTableItemGet(file_->fileTable, fileTab));
    const RImportItem* item = e && e->imports ? static_cast<const RImportItem*>(HTableItemGet(e->imports, def)) : nullptr;
    RFile* other = item ? RFileFromHFile(file_, fileTab) : nullptr;
    if (!other || item->declIndex < 0)
        return nullptr;
    void* d = LHTableItemGet(other->decls, item->declIndex);
    const RSummary* s = DefSummary(d);
    // The slot in the other file may by now hold a different definition, so the identifier
    // recorded with the import item must still match. A target without a summary cannot be checked
    // and counts as not found.
    return s && IDCompare(&s->id, &item->id) == 1 ? d : nullptr;
}

uint32_t Writer::Ref(DeclTypeCode code, int32_t fileTab, int32_t def) const
{
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Only a node instance may name a primitive type, and then the number itself is the reference,
    // with no file or slot packed in.
    if (IsPrimitive(def))
        return code == DECL_NODE_INST ? static_cast<uint32_t>(def) : kNone;
    if (fileTab < 0 || static_cast<size_t>(fileTab) >= fileMap_.size() || fileMap_[static_cast<size_t>(fileTab)] < 0)
        return kNone;
    int32_t f = fileMap_[static_cast<size_t>(fileTab)];
    int32_t d = -1;
    // Definitions of this file are renumbered through declMap_, while import items keep their
    // number because Import writes them at the same positions. With file slot 3 stored at position
    // 1, item 2 of that file packs as file 1, item 2. When nothing usable is found, d stays -1 and
    // is packed with the file.
    if (def >= 0 && fileTab == 0) {
        if (IsDef(Code(LHTableItemGet(file_->decls, def))))
            d = DeclMapped(def);
    } else if (def >= 0) {
        const RFileTabItem* e = static_cast<const RFileTabItem*>(LHTableItemGet(file_->fileTable, fileTab));
        if (e && e->imports && HTableItemGet(e->imports, def))
            d = def;
    }
    uint32_t ref;
    // A pair that RefPack cannot hold is stored as none rather than ending the save.
    return RefPack(f, d, &ref) ? ref : kNone;
}

// An instance summary that names no string and repeats its definition's short name is made
// again, exactly, when the file is declared and compiled: it is not stored.
bool Writer::BasicSummaryKept(void* inst, const void* owner) const
{
    const RSummaryBasic* s = nullptr;
    int32_t f = -1, d = -1;
    DeclTypeCode c = Code(inst);
    if (c == DECL_NODE_INST) {
        // Compiling gives summaries to the node instances inside declarations only.
        const RNodeInst* n = static_cast<const RNodeInst*>(inst);
        s = n->summary;
        f = n->fileTabIndex;
        d = n->defIndex;
        if (!owner)
            return s != nullptr;
    } else if (c == DECL_PART_INST) {
        // Declaring gives summaries to the part instances of part definitions and of their
        // part instances only.
        const RPartInst* p = static_cast<const RPartInst*>(inst);
        s = p->summary;
        f = p->fileTabIndex;
        d = p->defIndex;
        if (Code(owner) != DECL_PART_DEF && Code(owner) != DECL_PART_INST)
            return s != nullptr;
    } else {
        // Reached only for event and action instances, as Object calls InstanceContents for no
        // other remaining type; their summaries are stored whenever they exist.
        return static_cast<const REventInst*>(inst)->summary != nullptr;
    }
    if (!s)
        return false;
    // Tests the indices as they would be stored, so one outside the first table counts as naming
    // no string.
    if (StringIndex(s->nameIndex) != -1 || StringIndex(s->infoIndex) != -1)
        return true;
    const void* target = RefTarget(f, d);
    // Without the definition at hand there is nothing to compare with, so the summary is stored.
    if (!target)
        return true;
    // Stays all zero when the definition has no summary, so only an all-zero short name then
    // counts as a repeat.
    char expected[16] = {};
    if (const RSummary* ds = DefSummary(target))
        memcpy(expected, ds->shortName, sizeof expected);
    // Compares all 16 bytes, including those after the terminator. Leftover bytes there can make
    // equal names differ, which only means that the summary is stored after all.
    return memcmp(expected, s->shortName, sizeof expected) != 0;
}

void Writer::InstanceContents(void* inst, const void* owner)
{
    std::vector<void*> contents = InOrder(Contents(inst));
    bool kept = BasicSummaryKept(inst, owner);
    size_t rec = out_.Begin(TAG_CONTENTS);
    // Has to agree with the test that follows, since the summary counts as one entry of the
    // contents.
    out_.U32(static_cast<uint32_t>(contents.size() + (kept ? 1 : 0)));
    if (kept) {
        const RSummaryBasic* s = Code(inst) == DECL_NODE_INST   ? static_cast<const RNodeInst*>(inst)->summary
                                 : Code(inst) == DECL_PART_INST ? static_cast<const RPartInst*>(inst)->summary
                                                                : static_cast<const REventInst*>(inst)->summary;
        BasicSummary(s);
    }
    // Object calls back into this method for nested instances, with the current instance as their
    // owner, so the recursion is as deep as the model's nesting.
    for (void* obj : contents)
        Object(inst, obj);
    out_.End(rec);
}

void Writer::Object(const void* owner, void* obj)
{
    DeclTypeCode c = Code(obj);
    // Ends the save for the whole model, since leaving the object out would make the count already
    // written by the caller wrong.
    if (owner && !Allowed(Code(owner), c))
        throw Unstorable();
    switch (c) {
    case DECL_NODE_INST: {
        const RNodeInst* n = static_cast<const RNodeInst*>(obj);
        size_t rec = out_.Begin(TAG_NODE_INST);
        out_.U32(Ref(c, n->fileTabIndex, n->defIndex));
        out_.I32(n->kind);
        // An unknown state is stored as live here, whereas Init falls back to gone.
        out_.I32(n->state >= PARTSTATE_LIVE && n->state <= PARTSTATE_GONE ? n->state : PARTSTATE_LIVE);
        InstanceContents(obj, owner);
        out_.End(rec);
        break;
    }
    case DECL_PART_INST: {
        const RPartInst* p = static_cast<const RPartInst*>(obj);
        size_t rec = out_.Begin(TAG_PART_INST);
        out_.U32(Ref(c, p->fileTabIndex, p->defIndex));
        InstanceContents(obj, owner);
        out_.End(rec);
        break;
    }
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: {
        const REventInst* e = static_cast<const REventInst*>(obj);
        size_t rec = out_.Begin(c == DECL_EVENT_INST ? TAG_EVENT_INST : TAG_ACTION_INST);
        out_.I32(e->subtype);
        // An event or action definition is looked up in this file alone, so the field is a plain
        // stored position and not a packed reference; -1 means none.
        out_.I32(DeclMapped(e->defIndex));
        out_.I32(e->dataLoc);
        InstanceContents(obj, owner);
        out_.End(rec);
        break;
    }
    case DECL_INST_INIT:
        Init(static_cast<const RInstInit*>(obj));
        break;
    default:
        throw Unstorable();
    }
}

void Writer::Path(const RInstPath& path)
{
    int32_t n = path.length;
    // A length out of range, or steps that are missing, turns the path into -1, for which the loop
    // below writes no steps.
    if (n < -1 || n > kMaxPath || (n > 0 && !path.steps))
        n = -1;
    out_.I32(n);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t step = path.steps[i];
        // The first step is a declaration slot, renumbered like every reference to one.
        if (i == 0) {
            // A path starting at slot 7, with that declaration stored at position 4, begins with 4
            // in the file. The upper bound is there because a step is written in 16 bits.
            int32_t mapped = DeclMapped(static_cast<int32_t>(step));
            if (mapped >= 0 && mapped <= 0xFFFF)
                step = static_cast<uint32_t>(mapped);
        }
        out_.U16(step);
    }
}

void Writer::Init(const RInstInit* init)
{
    size_t rec = out_.Begin(TAG_INIT);
    Path(init->target);
    // Anything outside the known states counts as gone.
    int32_t state = init->state >= PARTSTATE_LIVE && init->state <= PARTSTATE_GONE ? init->state : PARTSTATE_GONE;
    if (init->sourceKind == RINSTSRC_COPY) {
        out_.I32(RINSTSRC_COPY);
        Path(init->source.copy.path);
    } else {
        RInstValueKind kind = init->source.value.kind;
        bool known = kind == RINSTVAL_WORD || kind == RINSTVAL_FLOAT || kind == RINSTVAL_INT || kind == RINSTVAL_OTHER;
        // Without a source of its own it is kept but never applied.
        bool value = init->sourceKind == RINSTSRC_VALUE && known;
        // Gives an initialiser without a usable value the same number of bytes as any other value,
        // so the record keeps its layout.
        uint8_t zero[sizeof init->source.value.bytes] = {};
        out_.I32(RINSTSRC_VALUE);
        out_.I32(value ? kind : RINSTVAL_WORD);
        out_.Raw(value ? init->source.value.bytes : zero, sizeof zero);
        // Overrides the state read above, whatever it was, because the zero bytes do not stand for
        // a real value.
        if (!value)
            state = PARTSTATE_GONE;
    }
    out_.I32(state);
    out_.End(rec);
}

void Writer::Stored(const RPartDef* def)
{
    // A part definition without render data simply has no such record, and this is not an error.
    if (!def->render)
        return;
    switch (def->kind) {
    case PART_PICTURE: {
        const RPictureRender* r = static_cast<const RPictureRender*>(def->render);
        // Formats other than JPEG and BMP become none, and the image bytes are then left out too;
        // the name is still stored.
        int32_t format = r->format == RIMAGE_JPEG || r->format == RIMAGE_BMP ? r->format : RIMAGE_NONE;
        bool bytes = format != RIMAGE_NONE && r->bytes && r->size > 0;
        size_t rec = out_.Begin(TAG_PICTURE);
        out_.I32(format);
        String(r->name, true);
        out_.U32(bytes ? static_cast<uint32_t>(r->size) : 0);
        if (bytes)
            out_.Raw(r->bytes, static_cast<size_t>(r->size));
        out_.End(rec);
        break;
    }
    case PART_3D: {
        const RPart3dRender* r = static_cast<const RPart3dRender*>(def->render);
        // Without a usable block the record is still written, with its name and a length of 0.
        bool bytes = r->block && r->size > 0;
        size_t rec = out_.Begin(TAG_MODEL);
        String(r->name, true);
        out_.U32(bytes ? static_cast<uint32_t>(r->size) : 0);
        if (bytes)
            out_.Raw(r->block, static_cast<size_t>(r->size));
        out_.End(rec);
        break;
    }
    case PART_BACKGROUND: {
        const RBackgroundRender* r = static_cast<const RBackgroundRender*>(def->render);
        size_t rec = out_.Begin(TAG_BACKGROUND);
        String(r->name, true);
        out_.End(rec);
        break;
    }
    default:
        break;
    }
}

// Writes the file's bytes in pieces the file object takes.
ResultCode WriteBytes(FileT* f, void* context)
{
    // Called back by FileReplaceSave; context is the vector RBSave passed with it and must outlive
    // that call.
    const std::vector<uint8_t>& bytes = *static_cast<const std::vector<uint8_t>*>(context);
    ResultCode rc = RC_OK;
    // Stops at the first failing piece and returns its code. A buffer of 2.5 MiB goes out as two
    // full pieces and one of half a MiB.
    for (size_t at = 0; rc == RC_OK && at < bytes.size(); at += kWriteChunk) {
        size_t n = bytes.size() - at < static_cast<size_t>(kWriteChunk) ? bytes.size() - at : kWriteChunk;
        rc = FileWrite(f, bytes.data() + at, static_cast<int32_t>(n));
    }
    return rc;
}

// A type '1' path of at most 259 characters.
const char* PathText(UStr s)
{
    // The result points into s past the type byte and is not a copy, so it lasts only as long as
    // s. Null, other string types and an empty path all give null.
    if (!s || s[0] != '1' || !s[1])
        return nullptr;
    // strnlen returns MAX_PATH when it finds no terminator within that many characters, so an
    // overlong path is refused without reading further.
    return strnlen(s + 1, MAX_PATH) < MAX_PATH ? s + 1 : nullptr;
}

// After a save under a new name the file in memory carries that name.
ResultCode Rename(RFile* file, UStr path, UStr entry0)
{
    if (file->file) {
        // The result is stored only once it is known not to be null, so a failure does not put a
        // null name into the file object.
        UStr name = UStrBuild(file->file->name, path);
        if (!name)
            return RC_STRING;
        file->file->name = name;
    } else if (!(file->file = FileTNew(path, OF_READ))) {
        return RC_NOMEM;
    }
    // The head of the list is the entry that FileTable wrote first, so memory and disk end up with
    // the same name for the file itself.
    RFileTabItem* self = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, LHTableHead(file->fileTable)));
    if (self) {
        UStr name = UStrBuild(self->name, entry0);
        if (!name)
            return RC_STRING;
        self->name = name;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode RBSave(RFile* file, UStr path, FileKind* kind, FileSaveTypeCode code)
{
    if (!file || (code != FILEKIND_PROJECT && code != FILEKIND_CATALOG && code != FILEKIND_TEMPLATE))
        return RC_FAIL;
    // Without a path the file is saved under its current name. The text belongs to path or to the
    // file object, so it may be used only until Rename replaces that name.
    const char* target = PathText(path ? path : file->file ? file->file->name : nullptr);
    if (!target)
        return RC_FAIL;
    UStr entry0 = nullptr;
    // The file's own table entry holds just the last part of the path, as a type '1' string.
    // Without a path entry0 stays null and the Writer keeps the stored name.
    if (path) {
        char last[FILE_NAME_BUFFER] = {};
        FileNameExtGet(target, last);
        last[FILE_NAME_BUFFER - 1] = '\0';
        if (!(entry0 = UStrBuildCpy(nullptr, '1', last)))
            return RC_NOMEM;
    }
    ResultCode rc;
    try {
        // The whole file is built in memory before FileReplaceSave is called, so a model that
        // cannot be stored leaves the target untouched. Both exceptions are turned into result
        // codes here, because callers of this C interface expect a code.
        std::vector<uint8_t> bytes = Writer(file, code, entry0).Build();
        rc = FileReplaceSave(target, WriteBytes, &bytes);
    } catch (const Unstorable&) {
        rc = RC_FAIL;
    } catch (const std::bad_alloc&) {
        rc = RC_NOMEM;
    }
    // The caller's kind, the names and the modified mark change only after the bytes are written;
    // a failed save leaves them as they were.
    if (rc == RC_OK) {
        if (kind)
            *kind = code;
        if (path)
            rc = Rename(file, path, entry0);
        // Follows the write and not the rename: the contents are on disk even when Rename returns
        // an error, which is still passed to the caller.
        file->modified = FILEMARK_CLEAN;
    }
    // Reached after success and failure alike; the Writer that borrowed the string is gone by now,
    // and Rename has finished with it.
    UStrDel(entry0);
    return rc;
}
