/*
 * Makes the test data and turns models into text that can be compared. Files are put together by
 * hand as little-endian bytes, while models are built through the runtime and written by the
 * fixture's SaveAs. Reading opens the file, reads or scans it and closes it again, and hands back
 * the model together with a result code. SetUp provides the engine, the renderer and a temporary
 * folder that the fixture's methods rely on. TearDown deletes the models handed to Keep and then
 * checks that no live objects remain.
 */
#include "support.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "byteorder.h"
#include "rcore.h"

namespace {

std::string gFolder;      // the test's own, and the program's folder meanwhile

} // namespace

// ---- Files by hand ---------------------------------------------------------------------------

Bytes& Bytes::U16(uint32_t v)
{
    // The appending calls return the object, so that a record can be written as one chain in the
    // order of its fields.
    LeAppend16(b, v);
    return *this;
}

Bytes& Bytes::U32(uint32_t v)
{
    LeAppend32(b, v);
    return *this;
}

// The stored form of an 8-bit string: the character '1', the text and its zero. "univ.kvb" takes 1
// + 8 + 1 = 10 bytes.
Bytes& Bytes::Str(const char* text)
{
    b.push_back('1');
    return Raw(text, strlen(text) + 1);
}

Bytes& Bytes::Raw(const void* p, size_t n)
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b.push_back(q[i]);
    return *this;
}

Bytes& Bytes::Fill(uint8_t v, size_t n)
{
    b.insert(b.end(), n, v);
    return *this;
}

// Overwrites a word that has already been written; the bytes do not grow.
void Bytes::Patch(size_t at, uint32_t v)
{
    Put32(b, at, v);
}

// A position without four bytes left fails the test but does not stop it.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    EXPECT_TRUE(LeRead32(b.data(), b.size(), at, &v)) << "no word at " << at;
    return v;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    EXPECT_TRUE(LeWrite32(b.data(), b.size(), at, v)) << "no word at " << at;
}

// Makes the length word agree with the size, so it has to be called after the last change of size:
// 1207 bytes give 1155. The word takes bytes 50 to 53, so anything shorter than 54 bytes is left
// as it is.
void LengthFix(std::vector<uint8_t>& b)
{
    if (b.size() >= 54)
        Put32(b, 50, static_cast<uint32_t>(b.size() - 52));
}

namespace {

// Writes a summary with a 72-byte body: version 4, ID 12, a word 4, short name 16, flags 4, a word
// 4 and seven more words 28. Among those seven, -1 stands for no string.
void SummaryRecord(Bytes& r, SummaryID id, const char* shortName, uint32_t flags, int32_t name, int32_t url)
{
    r.Record(0x08, [&](Bytes& s) {
        char text[16] = {};
        // At most 15 of the 16 bytes are copied, so a zero stays behind the text. "Imported
        // Images" is exactly 15 characters long.
        memcpy(text, shortName, std::min<size_t>(strlen(shortName), 15));
        s.U32(0x0110).U32(id.w[0]).U32(id.w[1]).U32(id.w[2]).U32(0).Raw(text, 16).U32(flags).U32(0);
        s.I32(name).I32(-1).I32(-1).I32(-1).I32(-1).I32(url).I32(0);
    });
}

// A scene or document definition of the catalog: its base node, its summary and instances of
// the given declarations of the file.
void CatalogDef(Bytes& d, int32_t kind, uint32_t base, SummaryID id, const char* name, uint32_t flags,
                int32_t nameIndex, std::vector<uint32_t> parts)
{
    // The body is the kind, a list with the base node and a list with the summary and the parts.
    // Without parts it comes to 4 + 38 + 88 = 130 bytes (0x82), and each part adds 20.
    d.Record(0x90, [&](Bytes& p) {
        p.I32(kind);
        p.Record(0x120, [&](Bytes& l) {
            l.U32(1).Record(0x62, [&](Bytes& n) { n.U32(base).U32(0).U32(0).Record(0x110, [](Bytes& e) { e.U32(0); }); });
        });
        p.Record(0x110, [&](Bytes& l) {
            // The summary counts as a list item, so Doc with its two parts writes 3. It takes no
            // contents slot when read: the slots hold the base node and the two parts.
            l.U32(static_cast<uint32_t>(1 + parts.size()));
            SummaryRecord(l, id, name, flags, nameIndex, -1);
            for (uint32_t ref : parts)
                l.Record(0x92, [&](Bytes& i) { i.U32(ref).Record(0x110, [](Bytes& e) { e.U32(0); }); });
        });
    });
}

} // namespace

std::vector<uint8_t> ImportedImagesCatalog()
{
    // The tests rely on the size of 1207 bytes and on the offsets of single fields, so a changed
    // string or field here has to be carried over to them.
    Bytes f;
    // The header takes 54 bytes. The 17 characters and their zero fill the first 18, the version
    // is at 22, the kind at 30, and the last word, at 50, stays 0 until LengthFix sets it.
    f.Raw("#KVML V1.0 binary", 18).U32(0).U16(0x0110).U32(1).U16(0);
    f.U32(2).U32(0).U16(0).U16(0).U32(0).U32(0).U32(0);
    // The order fixes the indices 0 to 6 that the summaries below use.
    const char* strings[] = {"Imported Images", "http://www.example.com", "Background images", "Backgrounds",
                             "Materials", "Pictures", "Materials and Pictures"};
    f.Record(0x20, [&](Bytes& l) {
        l.U32(1).Record(0x21, [&](Bytes& t) {
            t.U32(0).U32(7);
            for (const char* s : strings)
                t.Str(s);
        });
    });
    // Entry 0 is the catalog itself, so a reference with 0 in its top byte stays in this file.
    f.Record(0x30, [](Bytes& t) {
        t.U32(3);
        t.U32(0).U32(0).U32(0).U32(47495220).U32(0).Str("import.kvc");
        t.U32(0).U32(0).U32(0).U32(23803200).U32(0).Str("univ.kvb");
        t.U32(0).U32(0).U32(0).U32(48541750).U32(0).Str("basic.kvb");
    });
    f.Record(0x40, [](Bytes& d) {
        // Two import markers, the file's summary and five definitions.
        d.U32(8);
        d.Record(0x50, [](Bytes& m) {
            m.U32(1).U32(2);
            // An item has the slot in the other file, the three words of the ID and the use count.
            // The count matches the definitions below: 3 scenes use item 0 and 2 documents use
            // item 1.
            m.Record(0x51, [](Bytes& i) { i.U32(26).U32(0).U32(kUniv).U32(213).U32(3); });
            m.Record(0x51, [](Bytes& i) { i.U32(27).U32(0).U32(kUniv).U32(224).U32(2); });
        });
        d.Record(0x50, [](Bytes& m) { m.U32(2).U32(0); });
        SummaryRecord(d, ID(0, 47495220, 0), "Imported Images", 23, 0, 1);
        CatalogDef(d, 14, 0x01000000, ID(0, 47517660, 0x03010000), "BGScene", 0, 2, {});
        // Part references count declaration slots, with the two markers included and the file's
        // summary left out, so 2 is BGScene.
        CatalogDef(d, 15, 0x01000001, ID(0, 47517660, 0x03000000), "BGDoc", 0, 3, {2});
        CatalogDef(d, 14, 0x01000000, ID(0, 47604060, 0x03010000), "TxScene", 1, 4, {});
        CatalogDef(d, 14, 0x01000000, ID(0, 47607660, 0x03010000), "PicScene", 1, 5, {});
        CatalogDef(d, 15, 0x01000001, ID(0, 47604060, 0x03000000), "Doc", 1, 6, {4, 5});
    });
    LengthFix(f.b);
    return f.b;
}

std::vector<uint8_t> SmallBmp()
{
    // A row of two 24-bit pixels has 6 bytes and is padded to a multiple of 4, so 8. Two rows make
    // 16, and the file has 14 + 40 + 16 = 70 bytes.
    Bytes f;
    f.U16('B' | 'M' << 8).U32(14 + 40 + 16).U32(0).U32(14 + 40);
    f.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(16).U32(2835).U32(2835).U32(0).U32(0);
    const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    f.Raw(rows, sizeof rows);
    return f.b;
}

std::vector<uint8_t> TriangleModel()
{
    // Builds the inside of a chunk first, since the size is written ahead of it. Unlike a record
    // length in the catalog, this size includes the 6-byte header: the face chunk has 10 bytes
    // inside and says 16.
    auto chunk = [](Bytes& out, uint16_t id, auto fill) {
        Bytes inner;
        fill(inner);
        out.U16(id).U32(static_cast<uint32_t>(inner.b.size() + 6)).Raw(inner.b.data(), inner.b.size());
    };
    Bytes f;
    chunk(f, 0x4D4D, [&](Bytes& main) {
        chunk(main, 0x3D3D, [&](Bytes& editor) {
            chunk(editor, 0x4000, [&](Bytes& object) {
                object.Raw("tri", 4);
                chunk(object, 0x4100, [&](Bytes& mesh) {
                    chunk(mesh, 0x4110, [](Bytes& v) {
                        const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
                        // The floats go in as they lie in memory, which on Windows is the
                        // little-endian order the format uses.
                        v.U16(3).Raw(points, sizeof points);
                    });
                    // One face with vertices 0, 1 and 2, followed by its flags word.
                    chunk(mesh, 0x4120, [](Bytes& faces) { faces.U16(1).U16(0).U16(1).U16(2).U16(0); });
                });
            });
        });
    });
    return f.b;
}

// ---- Models through the runtime ----------------------------------------------------------

UStr Text(const std::string& s)
{
    return UStrBuildCpy(nullptr, '1', s.c_str());
}

// Skips the type character. Null and 16-bit strings both give empty text, so a comparison with ""
// does not tell them apart.
std::string TextOf(UStr s)
{
    return s && s[0] == '1' ? std::string(s + 1) : std::string();
}

// Returns the string's index in the first table, counting on the new string being the last one
// there. The file must already have a table.
int32_t StringAdd(RFile* file, const char* text)
{
    RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
    UStr s = Text(text);
    RStringTableAddString(s, t);
    UStrDel(s);
    return t->count - 1;
}

// Without a name the summary keeps the name fields RSummaryNew gave it. With one, the full text
// goes to the string table and up to 15 characters go to the short name.
RSummary* SummaryMake(RFile* file, SummaryID id, const char* name)
{
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name) {
        s->nameIndex = StringAdd(file, name);
        memcpy(s->shortName, name, std::min<size_t>(strlen(name), 15));
    }
    return s;
}

// The string table must be in the file before SummaryMake runs, because the name is added to it. A
// name therefore becomes string 0. Entry 0 describes the file itself, with -1 because the file is
// not open yet.
RFile* ModelNew(FileKind kind, const char* entry0, SummaryID id, const char* name)
{
    RFile* f = RFileNew();
    f->prop.kind = kind;
    RStringTable* t = RStringTableNew();
    RStringTableAdd(f, t);
    RSummaryAddToFile(f, SummaryMake(f, id, name));
    RFileTabItem* self = RFileTabItemNew();
    self->kind = kind;
    self->id = id;
    self->name = Text(entry0);
    self->openFileIndex = -1;
    RFileTabItemAdd(f, self);
    return f;
}

// Adds a reference to another file in two places: an entry with an import table in the file table,
// and an import marker among the declarations. The result is the entry's slot, which instances use
// as fileTabIndex. The marker takes a declaration slot too, so later definitions move up by one.
int32_t EntryAdd(RFile* file, const char* name, SummaryID id)
{
    RFileTabItem* e = RFileTabItemNew();
    e->kind = FILEKIND_PROJECT;
    e->id = id;
    e->name = Text(name);
    e->openFileIndex = -1;
    e->imports = HTableNew(8);
    int32_t slot = RFileTabItemAdd(file, e);
    RImport* marker = RImportNew();
    marker->fileTabIndex = slot;
    RImportAddToFile(file, marker);
    return slot;
}

// The entry must have an import table, which EntryAdd provides and entry 0 from ModelNew lacks.
// The use count goes into the table slot's state and not into the item. The returned slot is what
// an instance uses as defIndex.
int32_t ImportItemAdd(RFile* file, int32_t entry, int32_t declIndex, SummaryID id, int32_t count)
{
    RFileTabItem* e = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, entry));
    RImportItem* item = RImportItemNew();
    item->declIndex = declIndex;
    item->id = id;
    int32_t slot = HTableAdd(e->imports, item);
    e->imports->slots[slot].state = count;
    return slot;
}

RNodeDef* NodeDefAdd(RFile* file, SummaryID id, const char* name)
{
    RNodeDef* d = RNodeDefNew();
    RSummaryAddToDecl(d, SummaryMake(file, id, name));
    RNodeDefAddToFile(file, d);
    return d;
}

// Takes the next declaration slot, which later references have to use. The kind is not checked
// here, so a test can pass 0 to get a model that cannot be stored.
RPartDef* PartDefAdd(RFile* file, PartKind kind, SummaryID id, const char* name)
{
    RPartDef* d = RPartDefNew();
    d->kind = kind;
    RSummaryAddToDecl(d, SummaryMake(file, id, name));
    RPartDefAddToFile(file, d);
    return d;
}

// With the entry of another file, def is a slot in that entry's import table; with entry 0 the
// tests pass a PRIM_ value.
RNodeInst* NodeInstAdd(void* decl, int32_t fileTab, int32_t def, int32_t kind)
{
    RNodeInst* n = RNodeInstNew();
    n->fileTabIndex = fileTab;
    n->defIndex = def;
    n->kind = kind;
    RNodeInstAddToDecl(decl, n);
    return n;
}

// Here entry 0 means the file's own declarations, so def is a slot among them. decl can be a part
// instance as well as a definition, as with the chair placed in Room.
RPartInst* PartInstAdd(void* decl, int32_t fileTab, int32_t def)
{
    RPartInst* p = RPartInstNew();
    p->fileTabIndex = fileTab;
    p->defIndex = def;
    RPartInstAddToDecl(decl, p);
    return p;
}

// Adds an initialiser that sets a float at the end of a path. The steps are copied into malloc'd
// memory, so nothing refers to the vector after return. Callers change the state or the source of
// the result afterwards.
RInstInit* ValueInitAdd(void* decl, std::vector<uint16_t> path, float value)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    init->target.share = 1;
    init->target.length = static_cast<int32_t>(path.size());
    init->target.steps = static_cast<uint16_t*>(malloc(path.size() * sizeof(uint16_t)));
    memcpy(init->target.steps, path.data(), path.size() * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_VALUE;
    init->source.value.kind = RINSTVAL_FLOAT;
    // Copies the bits of the float without converting them: 0.5f goes in as 00 00 00 3f.
    memcpy(init->source.value.bytes, &value, sizeof value);
    RInstInitAddToDecl(decl, init);
    return init;
}

// The 26 small definitions fill slots 0 to 25, so that Scene lands in slot 26 and Document in 27.
// The catalog's import items name these slots together with the IDs 213 and 224.
RFile* UnivModel()
{
    RFile* u = ModelNew(FILEKIND_PROJECT, "univ.kvb", ID(0, kUniv, 0), "Universal Library");
    for (uint32_t t = 0; t < 26; ++t)
        NodeInstAdd(NodeDefAdd(u, ID(0, kUniv, 1000 + t), nullptr), 0, PRIM_INT32);
    RNodeDef* scene = NodeDefAdd(u, ID(0, kUniv, 213), "Scene");
    for (int i = 0; i < 46; ++i)
        NodeInstAdd(scene, 0, PRIM_FLOAT);
    NodeInstAdd(NodeDefAdd(u, ID(0, kUniv, 224), "Document"), 0, PRIM_INT32);
    return u;
}

// ---- Reading and comparing -------------------------------------------------------------------

namespace {

// The FileT is handed to the new RFile and is not deleted here. Once opened, the file is closed
// even if reading failed, and the code from closing counts only when reading went well. The RFile
// is returned on failure too, so the caller has to Keep or delete it.
RFile* ReadWith(FileT* f, ResultCode* rc, bool scan)
{
    RFile* file = RFileNew();
    file->file = f;
    *rc = BROpen(file);
    if (*rc == RC_OK) {
        *rc = scan ? BRScan(file) : BRRead(file);
        ResultCode closed = BRClose(file);
        if (*rc == RC_OK)
            *rc = closed;
    }
    return file;
}

} // namespace

RFile* ReadBytes(const std::vector<uint8_t>& bytes, ResultCode* rc, bool scan)
{
    // data() of an empty vector may be null; this gives the memory file a real address to go with
    // size 0.
    static const uint8_t none = 0;
    return ReadWith(MemInputFileTNew(bytes.empty() ? &none : bytes.data(), static_cast<uint32_t>(bytes.size()), 0),
                    rc, scan);
}

// A file that does not exist is reported through rc, from BROpen in ReadWith.
RFile* ReadPath(const std::string& path, ResultCode* rc)
{
    UStr name = Text(path);
    FileT* f = FileTNew(name, OF_READ);
    UStrDel(name);
    return ReadWith(f, rc, false);
}

// A file that cannot be opened gives the same empty result as an empty file; FileThere tells the
// two apart.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// True for a folder as well as for a file.
bool FileThere(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A null list of string tables and a list without tables both count as empty.
bool ModelEmpty(RFile* file)
{
    return LHTableNumItems(file->decls) == 0 && LHTableNumItems(file->fileTable) == 0 &&
           (!file->strings || file->strings->count == 0) && !file->prop.summary;
}

namespace {

std::string Hex(const void* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Hex keeps the type character and 16-bit text visible, which TextOf would lose. "none" cannot be
// mistaken for hex, as n and o are not hex digits.
std::string StringDump(UStr s)
{
    return s ? Hex(s, static_cast<size_t>(UStrSize(s))) : std::string("none");
}

std::string Num(int64_t v)
{
    return std::to_string(v);
}

// Takes the first 72 bytes of the struct as they lie in memory, so spare fields are compared too.
// The number has to follow the struct if its fields change.
std::string SummaryDump(const RSummary* s)
{
    return s ? " summary=" + Hex(s, 72) : std::string();
}

std::string BasicDump(const RSummaryBasic* s)
{
    return s ? " basic=" + Hex(s, 24) : std::string();
}

// The path {2, 0} gives "[2: 2 0]". A path with a length but no steps prints just the length.
std::string PathDump(const RInstPath& p)
{
    std::string s = "[";
    s += Num(p.length);
    s += ":";
    for (int32_t i = 0; p.steps && i < p.length; ++i) {
        s += ' ';
        s += Num(p.steps[i]);
    }
    s += ']';
    return s;
}

// Declared ahead because ObjectDump and ContentsDump call each other to walk nested contents.
void ObjectDump(std::string& out, void* obj, const std::string& indent);

// Prints the objects in slot order, two spaces further in; a null table prints nothing. The slot
// numbers are left out, so a gap between objects does not show.
void ContentsDump(std::string& out, LHTable* t, const std::string& indent)
{
    for (int32_t s = t ? LHTableHead(t) : -1; s >= 0; s = LHTableItemNext(t, s))
        ObjectDump(out, LHTableItemGet(t, s), indent + "  ");
}

// The definition's kind decides which struct render points to. Textures and clumps are made again
// on reading, so they appear by presence and counts: the triangle model gives "clump 3/1".
std::string RenderDump(const RPartDef* d)
{
    if (!d->render)
        return "";
    switch (d->kind) {
    case PART_PICTURE: {
        const RPictureRender* r = static_cast<const RPictureRender*>(d->render);
        return " picture(" + Num(r->format) + " " + StringDump(r->name) + " " + Num(r->size) + " " +
               (r->bytes ? Hex(r->bytes, static_cast<size_t>(r->size)) : "") + (r->texture ? " texture" : "") + ")";
    }
    case PART_3D: {
        const RPart3dRender* r = static_cast<const RPart3dRender*>(d->render);
        std::string clump = r->clump ? " clump " + Num(RenderClumpVertexCount(r->clump)) + "/" +
                                           Num(RenderClumpPolygonCount(r->clump))
                                     : "";
        return " model(" + StringDump(r->name) + " " + Num(r->size) + " " +
               (r->block ? Hex(r->block, static_cast<size_t>(r->size)) : "") + clump + ")";
    }
    case PART_BACKGROUND:
        return " background(" + StringDump(static_cast<const RBackgroundRender*>(d->render)->name) + ")";
    default:
        return " render";
    }
}

// Reads the type code from the first bytes of the object, so it needs structs that begin with
// their DeclTypeCode. Null or an unknown code gives a "?" line, which keeps the object from
// vanishing from the text.
void ObjectDump(std::string& out, void* obj, const std::string& indent)
{
    switch (obj ? *static_cast<DeclTypeCode*>(obj) : 0) {
    case DECL_IMPORT:
        out += indent + "import " + Num(static_cast<RImport*>(obj)->fileTabIndex) + "\n";
        break;
    case DECL_NODE_DEF: {
        RNodeDef* d = static_cast<RNodeDef*>(obj);
        out += indent + "nodedef " + Num(d->subtype) + SummaryDump(d->summary) + "\n";
        ContentsDump(out, d->contents, indent);
        break;
    }
    case DECL_NODE_INST: {
        RNodeInst* n = static_cast<RNodeInst*>(obj);
        out += indent + "node " + Num(n->fileTabIndex) + "," + Num(n->defIndex) + " kind " + Num(n->kind) +
               " state " + Num(n->state) + BasicDump(n->summary) + "\n";
        ContentsDump(out, n->contents, indent);
        break;
    }
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: {
        // Actions are read through the event structs, here and in the instance case below, so the
        // two must keep the same layout.
        REventDef* d = static_cast<REventDef*>(obj);
        out += indent + (d->code == DECL_EVENT_DEF ? "eventdef " : "actiondef ") + Num(d->subtype) +
               SummaryDump(d->summary) + "\n";
        ContentsDump(out, d->contents, indent);
        break;
    }
    case DECL_EVENT_INST:
    case DECL_ACTION_INST: {
        REventInst* e = static_cast<REventInst*>(obj);
        out += indent + (e->code == DECL_EVENT_INST ? "event " : "action ") + Num(e->subtype) + " def " +
               Num(e->defIndex) + " at " + Num(e->dataLoc) + BasicDump(e->summary) + "\n";
        ContentsDump(out, e->contents, indent);
        break;
    }
    case DECL_PART_DEF: {
        RPartDef* d = static_cast<RPartDef*>(obj);
        out += indent + "partdef " + Num(d->kind) + SummaryDump(d->summary) + RenderDump(d) + "\n";
        ContentsDump(out, d->contents, indent);
        break;
    }
    case DECL_PART_INST: {
        RPartInst* p = static_cast<RPartInst*>(obj);
        out += indent + "part " + Num(p->fileTabIndex) + "," + Num(p->defIndex) + BasicDump(p->summary) + "\n";
        ContentsDump(out, p->contents, indent);
        break;
    }
    case DECL_INST_INIT: {
        RInstInit* i = static_cast<RInstInit*>(obj);
        out += indent + "init " + PathDump(i->target) + " source " + Num(i->sourceKind);
        // Just the source in use is printed, because the fields of the other one carry no meaning.
        if (i->sourceKind == RINSTSRC_VALUE)
            out += " value " + Num(i->source.value.kind) + " " + Hex(i->source.value.bytes, 12);
        else if (i->sourceKind == RINSTSRC_COPY)
            out += " copy " + PathDump(i->source.copy.path);
        out += " state " + Num(i->state) + "\n";
        break;
    }
    default:
        out += indent + "?\n";
        break;
    }
}

} // namespace

// Two models with the same text count as equal in the tests. Left out are values that may differ
// between a model and its copy: the length in word4, the path, the modified mark and the open-file
// indices.
std::string Dump(RFile* file)
{
    std::string out;
    const RFileProp& p = file->prop;
    out += "file " + Num(p.kind) + " " + Num(p.word1) + " " + Num(p.short1) + " " + Num(p.short2) + " " +
           Num(p.word2) + " " + Num(p.word3) + SummaryDump(p.summary) + "\n";
    for (LListItem* it = file->strings ? LListHead(file->strings) : nullptr; it; it = LListItemNext(it)) {
        RStringTable* t = static_cast<RStringTable*>(it->data);
        out += "strings " + Num(t->first) + " " + Num(t->count) + "\n";
        for (int32_t i = 0; i < t->count; ++i)
            out += "  " + StringDump(t->strings[i]) + "\n";
    }
    for (int32_t s = LHTableHead(file->fileTable); s >= 0; s = LHTableItemNext(file->fileTable, s)) {
        RFileTabItem* e = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, s));
        out += "entry " + Num(e->kind) + " " + Num(e->fileWord) + " " + Hex(&e->id, 12) + " " + StringDump(e->name) + "\n";
        // Goes through the slots by number and prints the number, so a free slot in the import
        // table shows: other.kvc in RichModel has items 0 and 2.
        for (int32_t i = 0; e->imports && i < e->imports->slotCount; ++i) {
            RImportItem* item = static_cast<RImportItem*>(HTableItemGet(e->imports, i));
            if (item)
                out += "  item " + Num(i) + " " + Num(item->declIndex) + " " + Hex(&item->id, 12) + " uses " +
                       Num(e->imports->slots[i].state) + "\n";
        }
    }
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s))
        ObjectDump(out, LHTableItemGet(file->decls, s), "");
    return out;
}

// ---- Fixture --------------------------------------------------------------------------------

void NativeTest::SetUp()
{
    // gFakeShell is shared by the tests, so what an earlier one recorded is cleared first.
    gFakeShell = FakeShell();
    engine_ = EngineNew();
    ASSERT_NE(engine_, nullptr);
    EngineSet(engine_);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process ID keeps runs apart and the counter keeps the tests of one run apart. A name
    // already taken moves on to the next number.
    static int counter = 0;
    do {
        gFolder = std::string(temp) + "kvdbr-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(++counter);
    } while (!CreateDirectoryA(gFolder.c_str(), nullptr));
    UStr program = Text(gFolder);
    // The engine looks for referenced files in the program's folder, so it will find the ones a
    // test saves.
    ASSERT_EQ(FilePathSystemSet(program), RC_OK);
    UStrDel(program);
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
}

// The order matters: kept files go first, then the engine with the files it opened itself, and the
// count of live objects means something only after both.
void NativeTest::TearDown()
{
    LHTable* open = engine_->openFiles;
    for (RFile* f : kept_) {
        // Takes the file off the engine's list before deleting it, or EngineDel would come to it
        // again. Comparing the slot makes sure that it still holds this file.
        if (f->openFileIndex >= 0 && LHTableItemGet(open, f->openFileIndex) == f)
            RFileSubPtr(engine_, f);
        EXPECT_EQ(RFileDel(f), RC_OK);
    }
    // The files still open go with the engine's record.
    EXPECT_EQ(EngineDel(engine_), RC_OK);
    EngineSet(nullptr);
    engine_ = nullptr;
    EXPECT_EQ(rcLiveObjectCount(), 0);
    RenderClose();
    UStr none = Text("");
    FilePathSystemSet(none);
    UStrDel(none);

    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((gFolder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        // The entries "." and ".." turn up here too, and deleting them simply fails. Folders are
        // not deleted either, so a test has to remove the ones it makes.
        do
            DeleteFileA((gFolder + "\\" + found.cFileName).c_str());
        while (FindNextFileA(h, &found));
        // An open search handle can keep the folder from being removed.
        FindClose(h);
    }
    RemoveDirectoryA(gFolder.c_str());
}

std::string NativeTest::PathOf(const std::string& name) const
{
    return gFolder + "\\" + name;
}

// Hands the file to TearDown for deletion, so a test must not delete it as well or keep it twice.
RFile* NativeTest::Keep(RFile* file)
{
    kept_.push_back(file);
    return file;
}

ResultCode NativeTest::SaveAs(RFile* file, const std::string& name)
{
    // Only open files are saved (the engine renumbers their views before the file is packed):
    // one that is not is open for the save only.
    bool opened = file->openFileIndex < 0;
    if (opened && RFileAdd(engine_, file) < 0)
        return RC_FAIL;
    UStr path = Text(PathOf(name));
    ResultCode rc = RBSave(file, path, nullptr, file->prop.kind);
    UStrDel(path);
    // Puts back what RFileAdd changed, whether or not the save worked: the engine's slot, both
    // stored indices and the reference count. A later look-up by ID then has to read the file from
    // disk.
    if (opened) {
        RFileSubPtr(engine_, file);
        file->openFileIndex = -1;
        --file->importRefCount;
        if (RFileTabItem* self = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, 0)))
            self->openFileIndex = -1;
    }
    return rc;
}

// Opens the file if needed, then declares, compiles and links it, stopping at the first step that
// fails. The file stays open afterwards, and TearDown takes it off the engine's list.
ResultCode NativeTest::Instance(RFile* file)
{
    if (file->openFileIndex < 0 && RFileAdd(engine_, file) < 0)
        return RC_FAIL;
    ResultCode rc = RFileDeclsInit(file);
    if (rc == RC_OK)
        rc = RFileCompile(file);
    if (rc == RC_OK)
        rc = RFileLink(file);
    return rc;
}

// Looks at the top-level declarations alone, so parts inside definitions are not counted. The
// linked catalog template gives 2, one for BGDoc and one for Doc.
int32_t NativeTest::DocumentInstances(RFile* file)
{
    int32_t n = 0;
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s)) {
        RPartInst* p = static_cast<RPartInst*>(LHTableItemGet(file->decls, s));
        if (p && p->code == DECL_PART_INST && p->kind == PART_DOCUMENT)
            ++n;
    }
    return n;
}
