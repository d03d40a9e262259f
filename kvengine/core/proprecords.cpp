// Property records of the part kinds, the layout table that describes them field by field,
// and the comparison that turns the differences of two records into property initialisers.
// The layout's field order and offsets are stored in files (as initialiser paths): never
// reorder or renumber them.
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"

namespace {

// Each field below is a kind and a byte offset. A kind of zero or more is an index into
// EPropLayout and means a nested record; primitive kinds are negative, which is how EPropCmp tells
// them apart.
constexpr int32_t I = PRIM_INT32;
constexpr int32_t F = PRIM_FLOAT;

const EPropField kVec2[] = {{F, 0}, {F, 4}};
const EPropField kFloat1[] = {{F, 0}};
// Two records of layout 0, eight bytes each, which gives the 16 bytes declared in the table.
const EPropField kVec2Pair[] = {{0, 0}, {0, 8}};
const EPropField kFloat3[] = {{F, 0}, {F, 4}, {F, 8}};
const EPropField kBox[] = {{3, 0}, {3, 12}};
const EPropField kRGBA[] = {{F, 0}, {F, 4}, {F, 8}, {F, 12}};
const EPropField kGrid[] = {{I, 0}, {F, 4}, {3, 8}, {I, 20}, {I, 24}, {I, 28}, {I, 32}, {I, 36}};
const EPropField kInt16[] = {{I, 0},  {I, 4},  {I, 8},  {I, 12}, {I, 16}, {I, 20}, {I, 24}, {I, 28},
                             {I, 32}, {I, 36}, {I, 40}, {I, 44}, {I, 48}, {I, 52}, {I, 56}, {I, 60}};
const EPropField kTexture[] = {{I, 0},  {F, 4},  {F, 8},  {I, 12}, {I, 16},
                               {I, 20}, {I, 24}, {I, 28}, {I, 32}};
const EPropField kType11[] = {{I, 0}, {F, 4}, {F, 8}, {F, 12}, {I, 16}, {I, 20}, {I, 24}, {I, 28}};
const EPropField kType12[] = {{I, 0}, {F, 4}, {I, 8}, {I, 12}, {I, 16}, {I, 20}};
const EPropField kBackground[] = {{I, 0}, {F, 4}, {F, 8}, {I, 12}, {I, 16}, {I, 20}, {I, 24}};
const EPropField kType15[] = {{14, 0}, {14, 12}, {14, 24}, {I, 36}};
const EPropField kType16[] = {{I, 0}, {F, 4}, {F, 8}};
// The nested records sit end to end: layout 10 starts at 52 and takes 36 bytes, so layout 11
// starts at 88, and its 32 bytes lead to layout 12 at 120. A changed size in one layout would
// shift the offsets in every record that nests it.
const EPropField kMaterial[] = {{6, 0},    {6, 12},   {6, 24},  {7, 36},   {10, 52}, {11, 88},
                                {12, 120}, {I, 144},  {15, 148}, {16, 188}, {I, 200}};
const EPropField kLight[] = {{I, 0},  {6, 4},  {F, 16}, {3, 20}, {3, 32},
                             {F, 44}, {F, 48}, {I, 52}, {I, 56}, {I, 60}};
const EPropField kType19[] = {{I, 0},   {I, 4},   {0, 8},    {F, 16},   {I, 20},   {I, 24},   {I, 28},
                              {0, 32},  {0, 40},  {0, 48},   {0, 56},   {0, 64},   {2, 72},   {1, 88},
                              {1, 92},  {1, 96},  {1, 100},  {1, 104},  {0, 108},  {0, 116},  {0, 124},
                              {2, 132}, {17, 148}, {9, 352}, {I, 416},  {I, 420},  {I, 424},  {I, 428}};
// A field's position in this list is its step in a path. Field 24 is the material at 248, whose
// field 3 is the colour at 36, whose field 3 is the opacity at 12, so the path 24, 3, 3 names the
// float at byte 296 of the part.
const EPropField kPart[] = {{I, 0},   {I, 4},   {3, 8},   {F, 20},   {I, 24},  {I, 28},  {I, 32},  {I, 36},
                            {I, 40},  {3, 44},  {3, 56},  {3, 68},   {3, 80},  {3, 92},  {5, 104}, {4, 128},
                            {4, 140}, {4, 152}, {4, 164}, {4, 176},  {3, 188}, {3, 200}, {3, 212}, {5, 224},
                            {17, 248}, {9, 452}, {I, 516}, {I, 520}, {I, 524}, {I, 528}};
const EPropField kCamera[] = {{I, 0},  {3, 4},  {3, 16}, {3, 28}, {F, 40}, {F, 44}, {F, 48}, {F, 52},
                              {F, 56}, {F, 60}, {F, 64}, {F, 68}, {F, 72}, {I, 76}, {I, 80}};
const EPropField kType22[] = {{I, 0}, {3, 4}, {3, 16}, {F, 28}, {I, 32}, {I, 36}};
const EPropField kType23[] = {{I, 0},  {I, 4},  {I, 8},  {0, 12}, {I, 20}, {I, 24}, {I, 28},
                              {I, 32}, {I, 36}, {I, 40}, {I, 44}, {I, 48}, {6, 52}, {F, 64},
                              {F, 68}, {F, 72}, {F, 76}, {I, 80}, {I, 84}, {I, 88}};
// The camera is field 14 at byte 88 and fills 84 bytes, up to the layout 22 record at 172.
const EPropField kView[] = {{I, 0},    {I, 4},    {I, 8},    {F, 12},   {F, 16},  {5, 20},
                            {F, 44},   {I, 48},   {I, 52},   {F, 56},   {F, 60},  {2, 64},
                            {I, 80},   {I, 84},   {21, 88},  {22, 172}, {23, 212}, {9, 304},
                            {8, 368},  {I, 408},  {I, 412},  {I, 416}};
const EPropField kAlign[] = {{I, 0}, {F, 4}, {I, 8}, {I, 12}};
const EPropField kScene[] = {{I, 0},   {5, 4},   {6, 28},  {I, 40},  {I, 44},   {I, 48},
                             {25, 52}, {8, 68},  {9, 108}, {F, 172}, {I, 176},  {I, 180}};
const EPropField kInt17[] = {{I, 0},  {I, 4},  {I, 8},  {I, 12}, {I, 16}, {I, 20}, {I, 24}, {I, 28}, {I, 32},
                             {I, 36}, {I, 40}, {I, 44}, {I, 48}, {I, 52}, {I, 56}, {I, 60}, {I, 64}};
const EPropField kInt9[] = {{I, 0}, {I, 4}, {I, 8}, {I, 12}, {I, 16}, {I, 20}, {I, 24}, {I, 28}, {I, 32}};

// The field count is deduced from the array and cannot drift from it. The size is written by hand
// and must agree with the offsets and with the struct it describes.
template <size_t N> constexpr EPropType Type(int32_t size, const EPropField (&fields)[N])
{
    return EPropType{size, static_cast<int32_t>(N), fields};
}

} // namespace

// Indexed by type id, and the nested kinds in the field lists are indices into this same table. An
// entry's position is therefore as fixed as its contents.
extern "C" const EPropType EPropLayout[EPROPTYPE_COUNT] = {
    Type(8, kVec2),        // 0
    Type(4, kFloat1),      // 1
    Type(16, kVec2Pair),   // 2
    Type(12, kFloat3),     // 3 vector
    Type(12, kFloat3),     // 4 angles in degrees
    Type(24, kBox),        // 5 minimum and maximum
    Type(12, kFloat3),     // 6 colour or level triple
    Type(16, kRGBA),       // 7 red, green, blue, opacity
    Type(40, kGrid),       // 8 grid settings
    Type(64, kInt16),      // 9
    Type(36, kTexture),    // 10 EPropTexture
    Type(32, kType11),     // 11
    Type(24, kType12),     // 12
    Type(28, kBackground), // 13 background
    Type(12, kFloat3),     // 14
    Type(40, kType15),     // 15
    Type(12, kType16),     // 16
    Type(204, kMaterial),  // 17 EPropMaterial
    Type(64, kLight),      // 18 EPropLight
    Type(432, kType19),    // 19
    Type(532, kPart),      // 20 EPropPart
    Type(84, kCamera),     // 21 camera part of a view
    Type(40, kType22),     // 22
    Type(92, kType23),     // 23
    Type(420, kView),      // 24 EPropView
    Type(16, kAlign),      // 25
    Type(184, kScene),     // 26 EPropScene
    Type(68, kInt17),      // 27
    Type(36, kInt9),       // 28
};

namespace {

// One immediate initialiser for the field named by path[0..depth], holding the new
// record's four bytes, appended at the list's tail.
ResultCode InitAppend(LList* list, const uint16_t* path, int32_t depth, RInstValueKind kind,
                      const void* value)
{
    RInstInit* init = RInstInitNew();
    if (!init)
        return RC_NOMEM;
    RInstInitEmpty(init);
    // A full-length zeroed buffer, so the steps after the last one used are zero.
    auto* steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
    if (!steps) {
        RInstInitDel(init);
        return RC_NOMEM;
    }
    // The path is copied because EPropCmp goes on overwriting the same buffer for the fields that
    // follow. Depth is the index of the last step, hence depth + 1 entries.
    memcpy(steps, path, static_cast<size_t>(depth + 1) * sizeof(uint16_t));
    init->target.share = 1;
    init->target.length = depth + 1;
    init->target.steps = steps;
    init->sourceKind = RINSTSRC_VALUE;
    init->sourceSize = 4;
    init->source.value.kind = kind;
    memcpy(init->source.value.bytes, value, 4);
    // The list did not take the initialiser, so it is still owned here and has to be deleted.
    if (!LListItemAdd(list, nullptr, init)) {
        RInstInitDel(init);
        return RC_FAIL;
    }
    return RC_OK;
}

} // namespace

// Walks both records by the layout of the type and appends one initialiser for each four-byte
// value that differs, in field order. The caller supplies the steps before depth; this call fills
// path[depth] and recursion fills the deeper ones. A failure stops the walk, and initialisers
// already appended stay in the list.
extern "C" ResultCode EPropCmp(const void* newRec, const void* baseRec, EPropTypeId type,
                               LList* list, uint16_t* path, int32_t depth)
{
    // The path buffer holds RINSTPATH_MAX indices; a path never grows past that.
    if (!newRec || !baseRec || !list || !path || type < 0 || type >= EPROPTYPE_COUNT || depth < 0 ||
        depth >= RINSTPATH_MAX)
        return RC_FAIL;
    const auto* a = static_cast<const uint8_t*>(newRec);
    const auto* b = static_cast<const uint8_t*>(baseRec);
    const EPropType& t = EPropLayout[type];
    for (int32_t i = 0; i < t.count; ++i) {
        const EPropField& f = t.fields[i];
        // Each field reuses the same slot. Steps left deeper in the buffer by an earlier nested
        // record do no harm, since InitAppend copies only up to depth.
        path[depth] = static_cast<uint16_t>(i);
        ResultCode rc = RC_OK;
        if (f.kind >= 0) {
            // Both pointers move to the nested record, whose offsets count from its own start.
            // Nesting that reaches RINSTPATH_MAX is refused by the check at the top of the next
            // call.
            rc = EPropCmp(a + f.offset, b + f.offset, f.kind, list, path, depth + 1);
        } else if (f.kind == PRIM_FLOAT) {
            float x, y;
            memcpy(&x, a + f.offset, 4);
            memcpy(&y, b + f.offset, 4);
            // Equal (also -0.0 against 0.0) or unordered (a NaN): no initialiser.
            if (x < y || x > y)
                rc = InitAppend(list, path, depth, RINSTVAL_FLOAT, &x);
        } else if (f.kind == PRIM_INT32 || f.kind == PRIM_WORD32) {
            // Integers and words are compared by their bits; the kind only decides how the value
            // is tagged in the initialiser.
            if (memcmp(a + f.offset, b + f.offset, 4) != 0)
                rc = InitAppend(list, path, depth, f.kind == PRIM_INT32 ? RINSTVAL_INT : RINSTVAL_WORD,
                                a + f.offset);
        }
        // Bytes (-103), -104 and empty data (-106) are not compared.
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

// ---- Records -----------------------------------------------------------------------------

namespace {

// A record of the type with its defaults; bytes that its Init keeps start as zeros.
template <typename T> T* RecordNew(ResultCode (*init)(T*))
{
    // The zeroing matters because some Init functions skip byte ranges, which would otherwise hold
    // heap garbage. The result of init can be ignored: the ones used here fail only on a null
    // record. The caller gets null if memory runs out.
    auto* r = static_cast<T*>(calloc(1, sizeof(T)));
    if (r)
        init(r);
    return r;
}

void Set3(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

} // namespace

extern "C" ResultCode EPropMaterialInit(EPropMaterial* m)
{
    if (!m)
        return RC_FAIL;
    // Bytes 148 to 199 belong to whoever filled them; everything else starts as the untextured
    // mid-grey "Medium" material.
    memset(m, 0, offsetof(EPropMaterial, block148));
    // Lies behind the kept block, out of reach of the memset above, so it is cleared on its own.
    m->word200 = 0;
    Set3(m->darkLight, 0.5f, 0.5f, 0.5f);
    Set3(m->flatGlossy, 0.5f, 0.5f, 0.5f);
    Set3(m->roughSmooth, 0.5f, 0.5f, 0.5f);
    Set3(m->color, 0.75f, 0.75f, 0.75f);
    m->color[3] = 1.0f;
    m->texture.unit = UNIT_INCHES;
    m->texture.tileWidth = 12.0f;
    m->texture.tileHeight = 12.0f;
    return RC_OK;
}

extern "C" EPropMaterial* EPropMaterialNew(void)
{
    return RecordNew(EPropMaterialInit);
}

// Null is accepted, as free ignores it.
extern "C" ResultCode EPropMaterialDel(EPropMaterial* m)
{
    free(m);
    return RC_OK;
}

// Unlike the part and view versions, this clears the whole record and keeps nothing of what was
// there.
extern "C" ResultCode EPropLightInit(EPropLight* l)
{
    if (!l)
        return RC_FAIL;
    memset(l, 0, sizeof *l);
    return RC_OK;
}

extern "C" EPropLight* EPropLightNew(void)
{
    return RecordNew(EPropLightInit);
}

extern "C" ResultCode EPropLightDel(EPropLight* l)
{
    free(l);
    return RC_OK;
}

// Resets a record in place and can be used on one already filled: the ranges listed below survive.
// EPropPartNew starts from zeroed memory, so there they are zero.
extern "C" ResultCode EPropPartInit(EPropPart* p)
{
    if (!p)
        return RC_FAIL;
    // Bytes 8-23, 32-39, 56-67 and 452-515 are kept as they are.
    p->unit = UNIT_METERS;
    p->word4 = 0;
    p->displayQuality = 9;
    p->word28 = 0;
    p->word40 = 0;
    Set3(p->vector44, 0, 0, 0);
    Set3(p->position, 0, 0, 0);
    Set3(p->vector80, 0, 0, 0);
    Set3(p->vector92, 0, 0, 0);
    // The default limits enclose the default position, and likewise those for orientation and size
    // below: 0 lies between -360 and 360, and 1 between 0.01 and 1000.
    Set3(p->positionMin, -1000.0f, -1000.0f, -1000.0f);
    Set3(p->positionMax, 1000.0f, 1000.0f, 1000.0f);
    Set3(p->orientation, 0, 0, 0);
    Set3(p->angles140, 0, 0, 0);
    Set3(p->angles152, 0, 0, 0);
    Set3(p->orientationMax, 360.0f, 360.0f, 360.0f);
    Set3(p->orientationMin, -360.0f, -360.0f, -360.0f);
    Set3(p->size, 1.0f, 1.0f, 1.0f);
    Set3(p->vector200, 0, 0, 0);
    Set3(p->vector212, 0, 0, 0);
    Set3(p->sizeMin, 0.01f, 0.01f, 0.01f);
    Set3(p->sizeMax, 1000.0f, 1000.0f, 1000.0f);
    // The material keeps its own bytes 148 to 199. It sits at 248 in the part, so bytes 396 to 447
    // of the part are left untouched as well.
    EPropMaterialInit(&p->material);
    p->lock = 0;
    p->word520 = 0;
    p->word524 = 0;
    p->word528 = 0;
    return RC_OK;
}

extern "C" EPropPart* EPropPartNew(void)
{
    return RecordNew(EPropPartInit);
}

extern "C" ResultCode EPropPartDel(EPropPart* p)
{
    free(p);
    return RC_OK;
}

extern "C" ResultCode EPropViewInit(EPropView* v)
{
    if (!v)
        return RC_FAIL;
    // The perspective view: camera up (116-127), 132-139, 152-159, 212-215 and 304-407 are
    // kept as they are.
    v->projection = 1;
    v->viewType = 1;
    v->word8 = 0;
    v->walkStep = 1.0f;
    v->float16 = 0;
    memset(v->box20, 0, sizeof v->box20);
    v->float44 = 0;
    // One quarter inch on paper stands for one foot, a scale of 1 to 48.
    v->paperUnit = UNIT_QUARTER_INCHES;
    v->worldUnit = UNIT_FEET;
    v->paperLength = 1.0f;
    v->worldLength = 1.0f;
    memset(v->floats64, 0, sizeof v->floats64);
    v->word80 = 0;
    v->word84 = 0;
    EPropCamera& c = v->camera;
    c.word0 = 0;
    // The camera starts 9 units from the target along the third axis and 3 units above it, 4
    // against 1 on the second axis.
    Set3(c.position, 0, 4.0f, 9.0f);
    Set3(c.target, 0, 1.0f, 0);
    c.lens = 70.0f;
    c.floats52[0] = 0;
    c.floats52[1] = 0;
    c.zoom = 1.0f;
    c.float72 = 0;
    c.word76 = 0;
    c.word80 = 0;
    memset(v->block172, 0, sizeof v->block172);
    // Starts at the second element, because the first one, bytes 212 to 215, is among those kept.
    memset(v->block212 + 1, 0, sizeof v->block212 - sizeof v->block212[0]);
    // EFileViewCamerasStore looks at this flag when a file is saved, so the camera of a view with
    // default properties is stored along with it.
    v->flags = VIEWFLAG_KEEP_CAMERA;
    v->word412 = 0;
    v->word416 = 0;
    return RC_OK;
}

extern "C" EPropView* EPropViewNew(void)
{
    return RecordNew(EPropViewInit);
}

// A flat copy of the whole record, including the ranges that EPropViewInit leaves alone. With a
// null on either side nothing is copied and the result is still RC_OK, so it does not tell whether
// a copy took place.
extern "C" ResultCode EPropViewCopy(EPropView* dst, const EPropView* src)
{
    if (dst && src)
        memcpy(dst, src, sizeof *dst);
    return RC_OK;
}

extern "C" ResultCode EPropViewDel(EPropView* v)
{
    free(v);
    return RC_OK;
}

// ---- Exact comparison of triples ------------------------------------------------------------

namespace {

// Exact comparison without a tolerance: 0.0 equals -0.0, but a NaN differs from everything, itself
// included. EPropCmp treats a NaN the other way, as no difference.
int32_t AnyDifferent(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return 1;
    return 0;
}

} // namespace

// Both pointers must be valid and hold three floats; nothing is checked here.
extern "C" int32_t EVectorIsDifferent(const float* a, const float* b)
{
    return AnyDifferent(a, b, 3);
}

extern "C" int32_t EColorRGBIsDifferent(const float* a, const float* b)
{
    return AnyDifferent(a, b, 3);
}

// Opacity counts too, so colours that differ only in the fourth value are different.
extern "C" int32_t EColorRGBAIsDifferent(const float* a, const float* b)
{
    return AnyDifferent(a, b, 4);
}
