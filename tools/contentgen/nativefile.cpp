/*
 * Turns a text source into the bytes of a native file, using the runtime's own file structures.
 * Make reads the source, builds an RFile in memory with FileBuild, writes it out with Save and
 * closes it. It then reads the bytes back, opens them and compares the result with what the build
 * expected. Imports are made the same way first, by recursion, and the results stay open in
 * gFiles, where importing files and the host's file finder reach them. The host starts with the
 * first file and runs until NativeFilesDone, and faults leave as exceptions.
 */
#include "nativefile.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <fstream>
#include <iterator>
#include <map>
#include "fields.h"
#include "framing.h"
#include "host.h"
#include "kvdr.h"
#include "kvdrb.h"
#include "kvengine_private.h"
#include "kvsource.h"
#include "models.h"
#include "tdswriter.h"

namespace cg {
namespace {

// The built-in definitions file, whose definitions every other file's definitions start from.
constexpr SummaryID kUnivID = {{0, 0x016B3540, 0}};

// A definition made so far, by its source label.
struct Made {
    int32_t slot = -1;
    PartKind kind = -1;
    SummaryID id{};
    std::vector<uint8_t> record;    // its property record as compiling will lay it out
};

// A file made in this run: its bytes, and the copy read back from them, kept open.
struct FileMade {
    // Empty until Save has returned, which is how the host's finder tells that a file cannot be
    // served yet.
    std::vector<uint8_t> bytes;
    std::string table;
    // Null while the file is still being made; Make relies on this to recognise a circular import.
    RFile* open = nullptr;
};

// The key is the path text as given, so two spellings of one path are two entries. Make holds a
// reference to its entry while imports insert more, which a std::map allows because its elements
// do not move.
std::map<std::string, FileMade> gFiles;     // by source path
bool gHostStarted = false;

[[noreturn]] void Fail(const Statement& where, const std::string& what)
{
    where.Fail(what);
}

[[noreturn]] void FailFile(const KvFile& src, const std::string& what)
{
    throw SourceError(src.path + ": " + what);
}

void Check(const Statement& where, ResultCode rc, const char* step)
{
    if (rc != RC_OK)
        Fail(where, std::string(step) + " failed with " + std::to_string(rc));
}

// The '1' is a type tag placed before the text. Named tests for it and skips it when a string is
// read back.
UStr Typed(const std::string& text)
{
    return UStrBuildCpy(nullptr, '1', text.c_str());
}

// DefBuild hands these kinds to the runtime's DefMake and assembles the others step by step.
bool DefMakes(PartKind kind)
{
    return kind == PART_PICTURE || kind == PART_MATERIAL || kind == PART_BACKGROUND || kind == PART_SCENE ||
           kind == PART_VIEW;
}

// Fixed identifiers and no time stamps, so that output depends on the sources only.
void Stamp(RSummary* s, const SummaryID& id, uint32_t version, uint32_t flags, const std::string& shortName)
{
    s->id = id;
    s->time = 0;
    s->version = version;
    s->flags = flags;
    // An empty short name leaves the field as it was. Otherwise the text must fit the array; it is
    // copied without its terminator, and the bytes after it stay zero from the memset.
    if (!shortName.empty()) {
        memset(s->shortName, 0, sizeof s->shortName);
        memcpy(s->shortName, shortName.data(), shortName.size());
    }
}

// Gives null when either object cannot be made, so callers must test the result. The raw summary
// only carries the texts into RSummaryMake and is deleted on both outcomes.
RSummary* SummaryMake(RFile* f, const std::string& name, const std::string& info)
{
    RawSummary* raw = RawSummaryNew();
    if (!raw)
        return nullptr;
    raw->name = Typed(name);
    if (!info.empty())
        raw->info = Typed(info);
    RSummary* s = RSummaryMake(f, raw);
    RawSummaryDel(raw);
    return s;
}

RStringTable* FirstTable(RFile* f)
{
    LListItem* head = f->strings ? LListHead(f->strings) : nullptr;
    return head ? static_cast<RStringTable*>(head->data) : nullptr;
}

// Appends a string to the first table; its index, or -1 for an empty text.
int32_t StringAdd(RFile* f, const std::string& text)
{
    if (text.empty())
        return -1;
    // The table must already be in the file, which is why FileBuild adds it before the first
    // string.
    RStringTable* t = FirstTable(f);
    UStr s = Typed(text);
    ResultCode rc = t && s ? RStringTableAddString(s, t) : RC_NOMEM;
    UStrDel(s);
    // The new string is the last one, so its index is count - 1: the third string gets 2. A
    // failure gives -2, apart from the -1 of an empty text, and FileBuild tests for values below
    // -1.
    return rc == RC_OK ? t->count - 1 : -2;
}

void ApplySets(EPropTypeId type, std::vector<uint8_t>& record, const std::vector<KvSet>& sets)
{
    // Sets are applied in order, so a later one for the same field wins; FramedView depends on
    // that. The kind is tested inside the loop, so a kind without a record is accepted as long as
    // nothing is set on it.
    for (const KvSet& set : sets) {
        std::string error;
        if (type < 0)
            Fail(set.where, "this kind has no property record");
        if (!FieldSet(type, record.data(), set.field, set.values, error))
            Fail(set.where, error);
    }
}

// The compiled record of a base definition of the open definitions file.
std::vector<uint8_t> BaseRecord(const Statement& where, uint32_t number, int32_t size)
{
    // The file is looked up among those the host has open, so the source must import it before its
    // first part that has a property record.
    RFile* univ = HostFind(kUnivID);
    if (!univ)
        Fail(where, "needs the definitions file \"univ.kvb\": import it");
    SummaryID id = {{0, 0x016B3540, number}};
    void* found = nullptr;
    if (RDeclFromID(univ, &id, &found) != RC_OK || !found)
        Fail(where, "the definitions file has no base definition " + std::to_string(number));
    RNodeDef* node = static_cast<RNodeDef*>(found);
    // The caller treats the bytes as a record laid out by EPropLayout, so a definition of another
    // size is refused before anything is copied.
    if (node->code != DECL_NODE_DEF || node->dataSize != size || !node->data)
        Fail(where, "base definition " + std::to_string(number) + " does not compile to its record");
    return std::vector<uint8_t>(node->data, node->data + size);
}

// ---- The definitions file: one node definition per record type ------------------------

// The record a node definition of the type compiles to before its own initialisers: zeros,
// and each nested record as its own node definition compiled.
std::vector<uint8_t> Composed(EPropTypeId type, const std::map<int32_t, std::vector<uint8_t>>& finals)
{
    const EPropType& t = EPropLayout[type];
    std::vector<uint8_t> record(static_cast<size_t>(t.size), 0);
    // A negative kind is a primitive and keeps its zeros. A nested record is copied to its offset:
    // with a size of 12 and an 8-byte record at offset 4, bytes 0 to 3 stay zero and 4 to 11 are
    // the copy. The lookup throws on a missing type, but NodeMake has refused such a declaration
    // before it calls this.
    for (int32_t i = 0; i < t.count; ++i)
        if (t.fields[i].kind >= 0) {
            const std::vector<uint8_t>& nested = finals.at(t.fields[i].kind);
            memcpy(record.data() + t.fields[i].offset, nested.data(), nested.size());
        }
    return record;
}

// Adds one node definition with its fields and defaults. It also records the slot and final bytes
// by type for later definitions to nest, and the expected bytes by slot for OpenedCheck.
void NodeMake(RFile* f, const KvFile& src, const KvDecl& d, std::map<int32_t, int32_t>& slotOfType,
              std::map<int32_t, std::vector<uint8_t>>& finals, std::map<int32_t, std::vector<uint8_t>>& expected)
{
    RNodeDef* def = RNodeDefNew();
    if (!def)
        Fail(d.where, "out of memory");
    def->summary = SummaryMake(f, d.name, d.info);
    if (!def->summary) {
        RNodeDefDel(def);
        Fail(d.where, "the summary cannot be made");
    }
    Stamp(def->summary, d.id, src.version, d.flags, d.shortName);
    // Once added, the definition belongs to the file, so the failures after this point no longer
    // delete it.
    int32_t slot = RNodeDefAddToFile(f, def);
    if (slot < 0) {
        RNodeDefDel(def);
        Fail(d.where, "the definition cannot be added");
    }
    // One node instance per field: a built-in primitive, or the node definition of the
    // nested record type, which must come earlier so that the file compiles head to tail.
    std::vector<int32_t> refs;
    // A negative node type declares a plain integer: a single primitive field, no defaults, and
    // four zero bytes as its expected record.
    if (d.nodeType < 0) {
        refs.push_back(PRIM_INT32);
    } else {
        const EPropType& t = EPropLayout[d.nodeType];
        for (int32_t i = 0; i < t.count; ++i) {
            int32_t kind = t.fields[i].kind;
            if (kind < 0) {
                refs.push_back(kind);
            } else if (slotOfType.count(kind)) {
                refs.push_back(slotOfType[kind]);
            } else {
                Fail(d.where, "record type " + std::to_string(kind) + " must be declared before this one");
            }
        }
    }
    for (int32_t ref : refs) {
        RNodeInst* node = RNodeInstNew();
        if (!node)
            Fail(d.where, "out of memory");
        node->kind = 0;
        // Negative values name primitives, and others are slots of definitions in this same file,
        // as file-table index 0 says.
        node->defIndex = ref;
        node->fileTabIndex = 0;
        if (RNodeInstAddToDecl(def, node) < 0) {
            RNodeInstDel(node);
            Fail(d.where, "a field cannot be added");
        }
    }
    if (d.nodeType < 0) {
        if (!d.sets.empty())
            Fail(d.where, "an integer definition takes no fields");
        expected[slot] = std::vector<uint8_t>(4, 0);
        return;
    }
    // Entered only after the fields are resolved, so a record type that nests itself is refused as
    // not declared.
    slotOfType[d.nodeType] = slot;
    // Defaults: the differences from what the fields compile to, as initialisers in the
    // definition's own contents, each path starting at the definition's slot.
    std::vector<uint8_t> base = Composed(d.nodeType, finals);
    std::vector<uint8_t> record = base;
    // Only fields that end up different from the composed base become initialisers. Setting a
    // field to the value it already has therefore stores nothing.
    ApplySets(d.nodeType, record, d.sets);
    LList* list = LListNew();
    // The comparison starts from an empty path, so its results are relative to this record and the
    // slot is put in front of each one below.
    uint16_t path[RINSTPATH_MAX] = {};
    Check(d.where, list ? EPropCmp(record.data(), base.data(), d.nodeType, list, path, 0) : RC_NOMEM, "EPropCmp");
    while (LListItem* head = LListHead(list)) {
        // Taking the item off the list makes this loop its owner until the definition accepts it,
        // hence the deletes on the failure paths.
        RInstInit* init = static_cast<RInstInit*>(LListItemSub(list, head));
        int32_t n = init->target.length;
        uint16_t* steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
        // One more step is about to be added, so n must be at least 1 and stay below RINSTPATH_MAX
        // for n + 1 to fit.
        if (!steps || n < 1 || n >= RINSTPATH_MAX) {
            free(steps);
            RInstInitDel(init);
            Fail(d.where, "a default cannot be stored");
        }
        // With slot 3, a path of {2, 0} becomes {3, 2, 0} and its length goes from 2 to 3.
        steps[0] = static_cast<uint16_t>(slot);
        memcpy(steps + 1, init->target.steps, static_cast<size_t>(n) * sizeof(uint16_t));
        free(init->target.steps);
        init->target.steps = steps;
        init->target.length = n + 1;
        init->target.share = 1;
        if (RInstInitAddToDecl(def, init) < 0) {
            RInstInitDel(init);
            Fail(d.where, "a default cannot be added");
        }
    }
    LListDel(list);
    // Later record types nest this final form, with its defaults applied, so their own
    // initialisers hold only what differs from it.
    finals[d.nodeType] = record;
    expected[slot] = record;
}

// ---- Part definitions and their instances ------------------------------------------------

std::vector<uint8_t> ModelBytes(const KvDecl& d)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Write3ds(ReadModel(d.model), bytes, error))
        Fail(d.where, d.model + ": " + error);
    return bytes;
}

std::string ModelName(const std::string& path)
{
    // The folder is cut off before the dot is sought, so a dot in a folder name does no harm:
    // "a.b/cone" gives "cone.3ds", and "arrow.v2.model" gives "arrow.v2.3ds".
    size_t cut = path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".3ds";
}

// Makes a part definition that is not yet in the file; PartMake adds it afterwards. Both routes
// store the properties as initialisers whose paths start with the slot the definition is going to
// get.
RPartDef* DefBuild(RFile* f, const KvFile& src, const KvDecl& d, int32_t slot, const std::vector<uint8_t>& props,
                   const std::vector<uint8_t>& base)
{
    // The slot is a forecast made by PartMake, which rejects the definition if it lands anywhere
    // else, because these paths would then point at another declaration.
    uint16_t prefix[2] = {static_cast<uint16_t>(slot), 0};
    RPartDef* def = nullptr;
    if (DefMakes(d.kind)) {
        DefSrc* ds = DefSrcNew(d.kind);
        if (!ds)
            Fail(d.where, "out of memory");
        ds->fileName = Typed(src.table);
        ds->fileID = src.id;
        memcpy(ds->props, props.data(), props.size());
        ds->summary->name = Typed(d.name);
        if (!d.info.empty())
            ds->summary->info = Typed(d.info);
        memcpy(ds->prefix, prefix, sizeof prefix);
        ds->prefixLength = 2;
        ResultCode rc = DefMake(ds, &def);
        // The source description is released before the result is tested, so a failing DefMake
        // does not leave it behind.
        DefSrcDel(ds);
        Check(d.where, rc, "DefMake");
        return def;
    }
    // Lights, 3D parts and documents: the same steps, as DefMake has no base for them.
    def = RPartDefNew();
    if (!def)
        Fail(d.where, "out of memory");
    def->kind = d.kind;
    def->file = f;
    // From here each step runs only while rc is still RC_OK, so one clean-up at the end serves
    // them all.
    ResultCode rc = RPartRenderInit(def);
    if (rc == RC_OK && !(def->summary = SummaryMake(f, d.name, d.info)))
        rc = RC_FAIL;
    RNodeInst* node = rc == RC_OK ? RNodeInstNew() : nullptr;
    if (rc == RC_OK && !node)
        rc = RC_NOMEM;
    if (rc == RC_OK) {
        node->kind = 0;
        SummaryID baseID = {{0, 0x016B3540, BaseNumber(d.kind)}};
        // Fills in the node's reference to the base definition by identifiers. The part inherits
        // the base values through this node, and only the differences are stored.
        rc = RDeclInstRefDef(&kUnivID, &baseID, f, node);
        if (rc == RC_OK && RNodeInstAddToDecl(def, node) < 0)
            rc = RC_FAIL;
        // On failure the node was never attached, so deleting the definition would not release it.
        if (rc != RC_OK)
            RNodeInstDel(node);
    }
    // Kinds without a property record have nothing to compare, and their props and base are empty.
    if (rc == RC_OK && EPropTypeOfKind(d.kind) >= 0)
        rc = InstInitsCreateFromProps(props.data(), base.data(), def, prefix, 2);
    if (rc != RC_OK) {
        RPartDefDel(def);
        Check(d.where, rc, "making the definition");
    }
    return def;
}

// A 3D part in metres is authored at its model's own size, so that it shows unscaled.
void ModelSizeCheck(const KvDecl& d, const std::vector<uint8_t>& props)
{
    const EPropPart* part = reinterpret_cast<const EPropPart*>(props.data());
    if (part->unit != UNIT_METERS)
        return;
    // The bounds start inverted, so the first point sets both. A model without points keeps them
    // inverted, gives a negative extent and is refused.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Mesh& m : ReadModel(d.model))
        for (const Vec3& p : m.points) {
            const float v[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = v[i] < lo[i] ? v[i] : lo[i];
                hi[i] = v[i] > hi[i] ? v[i] : hi[i];
            }
        }
    // Only extents are compared, to within 0.0001 on each axis. Heights from 0 to 2 need a size of
    // 2 in y, and so do heights from 5 to 7, since moving a model does not change its extents.
    for (int i = 0; i < 3; ++i)
        if (fabsf(hi[i] - lo[i] - part->size[i]) > 1e-4f)
            Fail(d.where, "size differs from the model's extents (" + std::to_string(hi[0] - lo[0]) + ", " +
                              std::to_string(hi[1] - lo[1]) + ", " + std::to_string(hi[2] - lo[2]) + ")");
}

void ModelAttach(RPartDef* def, const KvDecl& d)
{
    std::vector<uint8_t> bytes = ModelBytes(d);
    // The cast holds because PartMake calls this for PART_3D only, after DefBuild has set up the
    // render data.
    RPart3dRender* r = static_cast<RPart3dRender*>(def->render);
    r->block = malloc(bytes.size());
    r->name = Typed(ModelName(d.model));
    if (!r->block || !r->name)
        Fail(d.where, "out of memory");
    memcpy(r->block, bytes.data(), bytes.size());
    r->size = static_cast<int32_t>(bytes.size());
}

void InstAdd(RFile* f, const KvFile& src, RPartDef* def, int32_t slot, const KvInst& inst,
             const std::map<std::string, Made>& made)
{
    // Only part definitions of the file being built are in this map, so definitions in imported
    // files cannot be named here.
    auto it = made.find(inst.label);
    if (it == made.end())
        Fail(inst.where, "no earlier definition " + inst.label);
    const Made& target = it->second;
    RPartInst* p = RPartInstNew();
    if (!p)
        Fail(inst.where, "out of memory");
    p->kind = target.kind;
    ResultCode rc = RDeclInstRefDef(&src.id, &target.id, f, p);
    // The reference is made by identifier but the label was found by slot. Both must agree, so an
    // identifier that leads to another declaration is caught here.
    if (rc != RC_OK || p->defIndex != target.slot || p->fileTabIndex != 0) {
        RPartInstDel(p);
        Fail(inst.where, "the reference cannot be made");
    }
    int32_t b = RPartInstAddToDecl(def, p);
    if (b < 0) {
        RPartInstDel(p);
        Fail(inst.where, "the instance cannot be added");
    }
    if (inst.sets.empty())
        return;
    // Its own values: differences from its definition's record, in its own contents.
    std::vector<uint8_t> record = target.record;
    ApplySets(EPropTypeOfKind(target.kind), record, inst.sets);
    // The path goes through the owner's slot and the instance's place in its contents: instance 1
    // of the definition in slot 4 gives {4, 1, 0}.
    uint16_t prefix[3] = {static_cast<uint16_t>(slot), static_cast<uint16_t>(b), 0};
    Check(inst.where, InstInitsCreateFromProps(record.data(), target.record.data(), p, prefix, 3),
          "InstInitsCreateFromProps");
}

// The share of the preview's wider side that a framed part takes.
constexpr double kFrameFill = 0.95;

// Sets carry their values as words, as if they stood in the source, so the vector is written out
// as text. Five decimals are kept: 1.5 becomes "1.50000".
std::vector<std::string> Words(Vec3 v)
{
    std::vector<std::string> words;
    for (float x : {v.x, v.y, v.z}) {
        char text[32];
        snprintf(text, sizeof text, "%.5f", x);
        words.push_back(text);
    }
    return words;
}

// A framing view instance: its camera aimed at the part's model as the view's lens sees it.
KvInst FramedView(const KvDecl& part, const KvInst& inst, const std::map<std::string, Made>& made)
{
    auto it = made.find(inst.label);
    if (it == made.end() || it->second.kind != PART_VIEW)
        Fail(inst.where, "frame needs an earlier view definition " + inst.label);
    const EPropView* view = reinterpret_cast<const EPropView*>(it->second.record.data());
    // The lens is a divisor below. Written as a negated comparison, the test turns away zero,
    // negative values and NaN alike.
    if (view->projection == 0 || !(view->camera.lens > 0.0f))
        Fail(inst.where, "the framing view needs a perspective projection and a lens");
    // The part shows its model unscaled only in metres (see ModelSizeCheck).
    const EPropPart* record = reinterpret_cast<const EPropPart*>(made.at(part.label).record.data());
    if (record->unit != UNIT_METERS)
        Fail(inst.where, "only a part in metres can be framed");
    Framing framing{};
    const Vec3 from = {static_cast<float>(inst.from[0]), static_cast<float>(inst.from[1]),
                       static_cast<float>(inst.from[2])};
    if (!FrameModel(ReadModel(part.model), from, ELENS_UNIT / view->camera.lens, kFrameFill, &framing))
        Fail(inst.where, "the model cannot be framed from that direction");
    // The source's instance stays untouched. The camera sets go at the end of the copy, so they
    // override any camera position or target the instance set itself.
    KvInst framed = inst;
    for (const auto& [field, at] : {std::pair{"camera.position", framing.position}, {"camera.target", framing.target}}) {
        KvSet set;
        set.where = inst.where;
        set.field = field;
        set.values = Words(at);
        framed.sets.push_back(set);
    }
    return framed;
}

// Works out the slot and the final record, builds and adds the definition, records it in made, and
// only then adds its instances, which need the slot and the record.
void PartMake(RFile* f, const KvFile& src, const KvDecl& d, std::map<std::string, Made>& made)
{
    int32_t slot = -1;
    // Asked for before anything is built, since initialiser paths contain it. Nothing may take a
    // slot between here and RPartDefAddToFile; an import marker added meanwhile would do so.
    LHTableNextFreeSlot(f->decls, &slot);
    EPropTypeId type = EPropTypeOfKind(d.kind);
    std::vector<uint8_t> base, props;
    if (type >= 0) {
        base = BaseRecord(d.where, BaseNumber(d.kind), EPropLayout[type].size);
        props = base;
        ApplySets(type, props, d.sets);
    } else if (!d.sets.empty()) {
        Fail(d.where, "this kind has no property record");
    }
    if (d.kind == PART_3D)
        ModelSizeCheck(d, props);
    RPartDef* def = DefBuild(f, src, d, slot, props, base);
    Stamp(def->summary, d.id, src.version, d.flags, d.shortName);
    if (d.kind == PART_3D)
        ModelAttach(def, d);
    int32_t added = RPartDefAddToFile(f, def);
    if (added != slot) {
        // A definition that was added, even in the wrong slot, belongs to the file and is released
        // with it.
        if (added < 0)
            RPartDefDel(def);
        Fail(d.where, "the definition did not land in its slot: are all imports listed first?");
    }
    Made m;
    m.slot = slot;
    m.kind = d.kind;
    m.id = d.id;
    m.record = props;
    made[d.label] = m;
    for (const KvInst& inst : d.contents)
        InstAdd(f, src, def, slot, inst.frame ? FramedView(d, inst, made) : inst, made);
}

// ---- Import reference counts ------------------------------------------------------------------

void CountRefs(LHTable* contents, std::map<std::pair<int32_t, int32_t>, int32_t>& counts)
{
    for (int32_t s = contents ? LHTableHead(contents) : -1; s >= 0; s = LHTableItemNext(contents, s)) {
        void* obj = LHTableItemGet(contents, s);
        // Declarations begin with their type code, so it can be read before the object's real type
        // is known.
        DeclTypeCode code = obj ? *static_cast<DeclTypeCode*>(obj) : 0;
        if (code == DECL_NODE_INST) {
            RNodeInst* n = static_cast<RNodeInst*>(obj);
            // Index 0 is the file itself and needs no import.
            if (n->fileTabIndex > 0)
                ++counts[{n->fileTabIndex, n->defIndex}];
            CountRefs(n->contents, counts);
        } else if (code == DECL_PART_INST) {
            RPartInst* p = static_cast<RPartInst*>(obj);
            if (p->fileTabIndex > 0)
                ++counts[{p->fileTabIndex, p->defIndex}];
            CountRefs(p->contents, counts);
        } else if (code == DECL_NODE_DEF) {
            CountRefs(static_cast<RNodeDef*>(obj)->contents, counts);
        } else if (code == DECL_PART_DEF) {
            CountRefs(static_cast<RPartDef*>(obj)->contents, counts);
        }
    }
}

// Each import item counts the instances that use it.
void ImportCountsSet(RFile* f)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    // Needs the complete declarations, so FileBuild calls this last, before Save writes the
    // numbers out.
    CountRefs(f->decls, counts);
    for (int32_t e = LHTableHead(f->fileTable); e >= 0; e = LHTableItemNext(f->fileTable, e)) {
        RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(f->fileTable, e));
        // Entry 0 describes this file, not an import.
        if (e == 0 || !entry || !entry->imports)
            continue;
        // The state of a slot in use doubles as its count. Negative states are left alone, and an
        // import nothing refers to gets 0, which the map supplies for a missing key.
        for (int32_t i = 0; i < entry->imports->slotCount; ++i)
            if (entry->imports->slots[i].state >= 0)
                entry->imports->slots[i].state = counts[{e, i}];
    }
}

// ---- Writing and reading back ---------------------------------------------------------------

std::vector<uint8_t> Save(RFile* f, const KvFile& src)
{
    if (RFileCompress(f) != RC_OK)
        FailFile(src, "the file cannot be packed");
    // The writer names file-table entry 0 after the file it writes: a folder of its own.
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    // GetTempPathA gives 0 on failure and the size it needs when the buffer is too small, so both
    // cases are tested. The path it gives ends in a backslash.
    if (n == 0 || n >= MAX_PATH)
        FailFile(src, "no folder for a temporary file");
    std::string folder = std::string(temp) + "contentgen-" + std::to_string(GetCurrentProcessId());
    std::string path = folder + "\\" + src.table;
    // The process number keeps parallel runs apart. A folder that already exists is accepted,
    // since an earlier file of this run or an interrupted run may have left it.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        FailFile(src, "no folder for a temporary file");
    UStr name = Typed(path);
    ResultCode rc = RBSave(f, name, nullptr, src.kind);
    UStrDel(name);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool read = static_cast<bool>(in) || in.eof();
    // Windows cannot delete the file while this stream has it open, and the folder can be removed
    // only once it is empty. Both go before the results are tested, so a failed write is cleaned
    // up too.
    in.close();
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    if (rc != RC_OK)
        FailFile(src, "the writer failed with " + std::to_string(rc));
    if (!read || bytes.empty())
        FailFile(src, "the written file cannot be read");
    return bytes;
}

std::string Named(RFile* f, RSummary* s)
{
    RStringTable* t = FirstTable(f);
    // A missing summary or table, an index out of range and a string without the '1' tag all give
    // an empty name, which OpenedCheck treats as no name.
    if (!s || !t || s->nameIndex < 0 || s->nameIndex >= t->count)
        return std::string();
    UStr text = t->strings[s->nameIndex];
    return text && text[0] == '1' ? std::string(text + 1) : std::string();
}

// What opening the file must give: every part resolved, every document, scene and view
// named and, in the instance tree (tree: property locations are pointers there), every
// light placed in a scene with its marker, every 3D part with a model and a size.
void TreeCheck(const KvFile& src, RPartInst* parent, LHTable* contents, bool tree)
{
    for (int32_t s = contents ? LHTableHead(contents) : -1; s >= 0; s = LHTableItemNext(contents, s)) {
        void* obj = LHTableItemGet(contents, s);
        if (!obj || *static_cast<DeclTypeCode*>(obj) != DECL_PART_INST)
            continue;
        RPartInst* p = static_cast<RPartInst*>(obj);
        if (p->state == PARTSTATE_GONE)
            FailFile(src, "a part instance lost its definition");
        // For a definition's contents the check ends here and does not descend; the property,
        // render and nested checks apply to the instance tree only.
        if (!tree)
            continue;
        if (p->kind == PART_LIGHT && parent && parent->kind == PART_SCENE) {
            const EPropLight* light = reinterpret_cast<const EPropLight*>(p->propLoc);
            if (!light || light->marker == 0)
                FailFile(src, "a light in a scene has no marker");
        }
        if (p->kind == PART_SCENE) {
            const EPropScene* scene = reinterpret_cast<const EPropScene*>(p->propLoc);
            if (!scene || scene->windowLimit < 1)
                FailFile(src, "a scene allows no view window");
        }
        if (p->kind == PART_3D) {
            const EPropPart* part = reinterpret_cast<const EPropPart*>(p->propLoc);
            const RPart3dRender* r = static_cast<const RPart3dRender*>(p->render);
            // The negated form also refuses a size that is NaN.
            if (!part || !(part->size[0] > 0 && part->size[1] > 0 && part->size[2] > 0))
                FailFile(src, "a 3D part has no size");
            if (!r || !r->clump)
                FailFile(src, "a 3D part has no model");
        }
        TreeCheck(src, p, p->contents, tree);
    }
}

void OpenedCheck(RFile* g, const KvFile& src, const std::map<int32_t, std::vector<uint8_t>>& expected)
{
    for (int32_t s = LHTableHead(g->decls); s >= 0; s = LHTableItemNext(g->decls, s)) {
        void* obj = LHTableItemGet(g->decls, s);
        DeclTypeCode code = obj ? *static_cast<DeclTypeCode*>(obj) : 0;
        if (code == DECL_NODE_DEF) {
            RNodeDef* n = static_cast<RNodeDef*>(obj);
            auto it = expected.find(s);
            // The sizes are compared first, so memcmp stays inside both buffers.
            if (it == expected.end() || n->dataSize != static_cast<int32_t>(it->second.size()) ||
                memcmp(n->data, it->second.data(), it->second.size()) != 0)
                FailFile(src, "node definition " + std::to_string(s) + " does not compile to its record");
        } else if (code == DECL_PART_DEF) {
            RPartDef* d = static_cast<RPartDef*>(obj);
            bool mustName = d->kind == PART_DOCUMENT || d->kind == PART_SCENE || d->kind == PART_VIEW;
            if (mustName && Named(g, d->summary).empty())
                FailFile(src, "a document, scene or view has no name");
            TreeCheck(src, nullptr, d->contents, false);
        } else if (code == DECL_PART_INST) {
            TreeCheck(src, static_cast<RPartInst*>(obj), static_cast<RPartInst*>(obj)->contents, true);
        }
    }
    // The name has been through the string table, the writer and the reader, so a match shows that
    // the strings and the summary's index survived.
    if (Named(g, g->prop.summary) != src.name)
        FailFile(src, "the file's name did not come back");
}

// ---- Making a file ---------------------------------------------------------------------------

FileMade& Make(const std::string& path);

// The order matters: string table, file summary, entry 0, host, imports, declarations, then import
// counts. On failure it just throws, and Make closes the half-built file.
void FileBuild(RFile* f, const KvFile& src, std::map<int32_t, std::vector<uint8_t>>& expected)
{
    f->prop.kind = src.kind;
    UStr name = Typed(src.table);
    f->file = FileTNew(name, 0);
    UStrDel(name);
    RStringTable* table = RStringTableNew();
    if (!f->file || !table)
        FailFile(src, "out of memory");
    table->first = 0;
    table->count = 0;
    table->strings = nullptr;
    // The file owns the table once this succeeds; until then it is deleted here.
    if (RStringTableAdd(f, table) != RC_OK) {
        RStringTableDel(table);
        FailFile(src, "out of memory");
    }
    // The file summary, its strings first in the table: name, info, author, copyright, URL.
    RSummary* s = SummaryMake(f, src.name, src.info);
    if (!s)
        FailFile(src, "the file summary cannot be made");
    Stamp(s, src.id, src.version, src.flags, src.shortName);
    s->authorIndex = StringAdd(f, src.author);
    s->copyrightIndex = StringAdd(f, src.copyright);
    s->urlIndex = StringAdd(f, src.url);
    if (RSummaryAddToFile(f, s) != RC_OK || s->authorIndex < -1 || s->copyrightIndex < -1 || s->urlIndex < -1)
        FailFile(src, "the file summary cannot be stored");
    RFileTabItem* self = RFileTabItemNew();
    if (!self)
        FailFile(src, "out of memory");
    self->kind = src.zeroEntryKinds ? 0 : src.kind;
    self->id = src.id;
    self->name = Typed(src.table);
    // It must come out as entry 0, because references within the file use index 0 to mean the file
    // itself.
    if (RFileTabItemAdd(f, self) != 0)
        FailFile(src, "file-table entry 0 cannot be made");
    if (HostAdd(f) < 0)
        FailFile(src, "the file cannot be opened");
    // The imported files, made first; their markers lead the declarations.
    for (const std::string& import : src.imports) {
        // Comes back finished and open, either made now or taken from gFiles, so its summary can
        // supply the identifier to import by.
        FileMade& other = Make(import);
        const SummaryID& id = other.open->prop.summary->id;
        int32_t e = RFileImport(f, &id);
        // A valid import lies above 0, as entry 0 is already taken by this file.
        if (e <= 0)
            FailFile(src, import + " cannot be imported");
        if (src.zeroEntryKinds)
            static_cast<RFileTabItem*>(LHTableItemGet(f->fileTable, e))->kind = 0;
    }
    std::map<int32_t, int32_t> slotOfType;
    std::map<int32_t, std::vector<uint8_t>> finals;
    std::map<std::string, Made> made;
    // Source order is kept, since nested record types and the labels used by instances are looked
    // up among the declarations already made.
    for (const KvDecl& d : src.decls) {
        if (d.node)
            NodeMake(f, src, d, slotOfType, finals, expected);
        else
            PartMake(f, src, d, made);
    }
    ImportCountsSet(f);
}

FileMade& Make(const std::string& path)
{
    auto it = gFiles.find(path);
    if (it != gFiles.end()) {
        // The entry exists but is not open, so it is still being made further up the call chain:
        // if A imports B and B imports A, the second request for A ends here.
        if (!it->second.open)
            throw SourceError(path + ": imports itself");
        return it->second;
    }
    // Entered before any import is followed, otherwise a circular import would recurse without
    // end.
    FileMade& made = gFiles[path];
    KvFile src = ReadKvSource(path);
    made.table = src.table;
    if (!gHostStarted) {
        // The runtime prints diagnostics of its own while it links; the build shows only faults.
        freopen("NUL", "w", stdout);
        std::string error;
        if (!HostStart(error))
            throw SourceError(error);
        gHostStarted = true;
        // Lets the host load an imported file from the bytes held here instead of from disk. It
        // matches the table name without regard to case and passes over files whose bytes are not
        // ready.
        HostFinderSet([](const std::string& name, std::vector<uint8_t>& bytes) {
            for (const auto& f : gFiles)
                if (!f.second.bytes.empty() && _stricmp(f.second.table.c_str(), name.c_str()) == 0) {
                    bytes = f.second.bytes;
                    return true;
                }
            return false;
        });
    }
    std::string error;
    if (!LayoutCheck(error))
        throw SourceError(error);

    // Built in memory, written by the project's writer, then let go.
    RFile* f = RFileNew();
    if (!f)
        FailFile(src, "out of memory");
    std::map<int32_t, std::vector<uint8_t>> expected;
    try {
        FileBuild(f, src, expected);
        made.bytes = Save(f, src);
    } catch (...) {
        // The entry is removed along with the file. Left behind without an open copy, it would
        // make a later request for this path look like a circular import.
        HostClose(f);
        gFiles.erase(path);
        throw;
    }
    std::vector<std::string> reports = HostReportsTake();
    // The close comes first in the condition, so the file is closed even when there are reports to
    // fail on.
    if (HostClose(f) != RC_OK || !reports.empty()) {
        gFiles.erase(path);
        FailFile(src, reports.empty() ? "the made file cannot be closed" : reports[0]);
    }

    // Read back and opened as the program opens it.
    RFile* g = nullptr;
    // A separate copy is made from the bytes alone, so the checks see what the written file holds
    // and not what the build had in memory.
    ResultCode rc = HostRead(made.bytes, src.table, &g);
    if (rc != RC_OK)
        FailFile(src, "the reader refused the written file with " + std::to_string(rc));
    rc = HostOpen(g);
    reports = HostReportsTake();
    if (rc != RC_OK || !reports.empty())
        FailFile(src, "opening the written file gave " + std::to_string(rc) +
                          (reports.empty() ? std::string() : " and " + reports[0]));
    // Marks the file as finished. The copy stays open because files that import this one refer to
    // it.
    made.open = g;
    OpenedCheck(g, src, expected);
    return made;
}

} // namespace

std::vector<uint8_t> MakeNativeFile(const std::string& source)
{
    // Returns a copy of the bytes. A path already made in this run, as a source or as an import,
    // is answered from gFiles without being built again.
    return Make(source).bytes;
}

void NativeFilesDone()
{
    // Clears the shared state, so a later MakeNativeFile would start the host afresh and build its
    // files anew. Call it once no more files are wanted, as the open copies are given up here.
    if (gHostStarted)
        HostStop();
    gHostStarted = false;
    gFiles.clear();
}

} // namespace cg
