// Metafiles as sets of filled polygons: loaded from WMF or EMF data, copied, moved, turned
// and drawn with GDI brushes.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "byteorder.h"
#include "dib.h"
#include "kvengine_private.h"

namespace {

// Metafile data larger than this is not a symbol of ours.
constexpr uint32_t kMaxMetafileBytes = 16u * 1024 * 1024;

// Format codes given by MetafileFormatFind, which returns -1 for any other extension.
enum { METAFILE_WMF = 0, METAFILE_EMF = 1 };

// Compares without regard to case and expects the extension without its dot: "WMF" is found,
// ".wmf" is not.
int32_t MetafileFormatFind(const char* extension)
{
    if (extension && lstrcmpiA(extension, "wmf") == 0)
        return METAFILE_WMF;
    if (extension && lstrcmpiA(extension, "emf") == 0)
        return METAFILE_EMF;
    return -1;
}

// Finds a polygon by its position in list order, which is not its table slot. The walk starts at
// the head each time, so reaching position n takes n steps. Null for a null set or a position
// outside 0..count-1.
EMetafilePolygon* PolygonAt(EMetafile* set, int32_t position)
{
    if (!set || position < 0 || position >= set->count)
        return nullptr;
    int32_t slot = LHTableHead(set->polygons);
    for (int32_t i = 0; i < position && slot >= 0; ++i)
        slot = LHTableItemNext(set->polygons, slot);
    return slot >= 0 ? static_cast<EMetafilePolygon*>(LHTableItemGet(set->polygons, slot)) : nullptr;
}

// The copy belongs to the caller and is released with free. Callers make sure that count is at
// least 1.
POINT* CopyVertices(const POINT* vertices, int32_t count)
{
    POINT* copy = static_cast<POINT*>(malloc(sizeof(POINT) * static_cast<size_t>(count)));
    if (copy)
        memcpy(copy, vertices, sizeof(POINT) * static_cast<size_t>(count));
    return copy;
}

// Also takes a half-built polygon whose vertices are still null, as EMetafileCreatePolygon leaves
// one when the copy fails.
void PolygonFree(EMetafilePolygon* polygon)
{
    if (polygon) {
        free(polygon->vertices);
        free(polygon);
    }
}

// Carried through the enumeration as its LPARAM: the set being filled, and the colour that brush
// records leave behind for the shapes after them.
struct EnumState {
    EMetafile* set;
    uint32_t colour;    // 0x00RRGGBB of the last brush made; black before any
};

// A COLORREF keeps red in its lowest byte, the set's colours keep it in the third. Red 255, green
// 128, blue 0 is 0x000080FF as a COLORREF and becomes 0xFF8000.
uint32_t FromColorRef(COLORREF c)
{
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

// A record's 32-bit words and points are read by byte offset, bounded by the record's own
// size: the record structures declare their arrays with one element.
DWORD WordAt(const ENHMETARECORD* record, uint64_t offset)
{
    DWORD w;
    // Copied bytewise, so the offset needs no alignment. Nothing is checked here: callers first
    // compare the offset with the record's nSize.
    memcpy(&w, reinterpret_cast<const uint8_t*>(record) + offset, sizeof(w));
    return w;
}

// count points from offset on, as one polygon in the current colour.
void AddPoints(EnumState* state, const ENHMETARECORD* record, uint64_t offset, DWORD count)
{
    // May throw when memory is short; EMetafileEnumProc catches it.
    std::vector<POINT> points(count);
    for (DWORD i = 0; i < count; ++i) {
        POINTL p;
        memcpy(&p, reinterpret_cast<const uint8_t*>(record) + offset + uint64_t(i) * sizeof(POINTL), sizeof(p));
        points[i] = POINT{p.x, p.y};
    }
    // The result is dropped on purpose: a polygon that cannot be added, one with no points
    // included, is left out and the rest goes on.
    EMetafileCreatePolygon(state->set, points.data(), static_cast<int32_t>(count), state->colour, nullptr);
}

void AddPolygon(EnumState* state, const ENHMETARECORD* record)
{
    // The points start behind the record header, the bounds and the count, at byte 28. A record
    // shorter than that has no readable count.
    const uint64_t pointsAt = offsetof(EMRPOLYGON, aptl);
    if (record->nSize < pointsAt)
        return;
    DWORD count = WordAt(record, offsetof(EMRPOLYGON, cptl));
    // Worked out in 64 bits, so a huge count cannot wrap round and pass. Three points need 28 + 3
    // * 8 = 52 bytes.
    if (count > INT32_MAX || pointsAt + uint64_t(count) * sizeof(POINTL) > record->nSize)
        return;
    AddPoints(state, record, pointsAt, count);
}

// One polygon per count of the record, its points taken one polygon after the other from
// the point array behind the counts. Counts that do not add up leave the whole record out.
void AddPolyPolygon(EnumState* state, const ENHMETARECORD* record)
{
    const uint64_t countsAt = offsetof(EMRPOLYPOLYGON, aPolyCounts);
    if (record->nSize < countsAt)
        return;
    DWORD polygons = WordAt(record, offsetof(EMRPOLYPOLYGON, nPolys));
    DWORD points = WordAt(record, offsetof(EMRPOLYPOLYGON, cptl));
    // The point array follows the counts, so its start depends on how many polygons there are. Two
    // polygons with 7 points in all: the counts start at 32, the points at 40, and the record
    // needs 40 + 56 = 96 bytes.
    uint64_t pointsAt = countsAt + uint64_t(polygons) * sizeof(DWORD);
    // This also covers the counts array, which lies in front of the points, so the loop below may
    // read every count.
    if (pointsAt + uint64_t(points) * sizeof(POINTL) > record->nSize)
        return;
    uint64_t total = 0;
    for (DWORD k = 0; k < polygons; ++k)
        total += WordAt(record, countsAt + uint64_t(k) * sizeof(DWORD));
    // Keeps the reads of the second loop inside the point array. A sum below the stated number
    // passes, and the points left over are not used.
    if (total > points)
        return;
    for (DWORD k = 0; k < polygons; ++k) {
        DWORD count = WordAt(record, countsAt + uint64_t(k) * sizeof(DWORD));
        AddPoints(state, record, pointsAt, count);
        // With counts 3 and 4 and points from byte 40, the second polygon starts at 40 + 24 = 64.
        pointsAt += uint64_t(count) * sizeof(POINTL);
    }
}

// Turns a rectangle into a polygon of five points, the first corner repeated at the end. The
// repeated corner counts as a vertex of its own, also in EMetafileCenter.
void AddRectangle(EnumState* state, const ENHMETARECORD* record)
{
    if (record->nSize < sizeof(EMRRECTANGLE))
        return;
    const RECTL& r = reinterpret_cast<const EMRRECTANGLE*>(record)->rclBox;
    POINT points[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    EMetafileCreatePolygon(state->set, points, 5, state->colour, nullptr);
}

// Called by GDI for each record in file order, which is why a brush colours the shapes after it.
// Records are only read, never played. No exception may leave through GDI, so all are caught here,
// and the return of 1 keeps the enumeration going.
int CALLBACK EMetafileEnumProc(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    EnumState* state = reinterpret_cast<EnumState*>(data);
    try {
        switch (record->iType) {
        case EMR_POLYGON:
            AddPolygon(state, record);
            break;
        case EMR_POLYPOLYGON:
            AddPolyPolygon(state, record);
            break;
        case EMR_CREATEBRUSHINDIRECT:
            // The colour changes when a brush is created; records that select a brush are not
            // followed.
            if (record->nSize >= sizeof(EMRCREATEBRUSHINDIRECT))
                state->colour = FromColorRef(reinterpret_cast<const EMRCREATEBRUSHINDIRECT*>(record)->lb.lbColor);
            break;
        case EMR_RECTANGLE:
            AddRectangle(state, record);
            break;
        case EMR_POLYGON16:
            break;   // recognised; our drawings hold none
        default:
            break;
        }
    } catch (...) {
        // Out of memory for one polygon: it is left out, as any failed polygon is.
    }
    return 1;
}

// Whether WMF data is framed soundly: a header of 9 words, a size that matches, and records
// that each lie inside the data and end with the end record.
bool WmfFramed(const uint8_t* data, uint32_t size)
{
    // 18 bytes are the 9 words of the header.
    if (size < 18)
        return false;
    uint16_t type = LeGet16(data);
    uint16_t headerWords = LeGet16(data + 2);
    // A file with a placeable header in front is refused here, because its first word is neither 1
    // nor 2.
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    uint64_t pos = 18;
    uint32_t words = 0;
    uint16_t function = 0;
    // A record starts with its size in words, 32 bits, followed by its 16-bit function number.
    while (LeRead32(data, size, pos, &words) && LeRead16(data, size, pos + 4, &function)) {
        // Three words are the record's own size and function fields. The minimum also guarantees
        // that the walk moves forward, where a size of 0 would keep it in place for ever. A size
        // of 5 words takes 10 bytes.
        if (words < 3 || pos + uint64_t(words) * 2 > size)
            return false;
        // Function 0 is the end record. Bytes behind it are not looked at.
        if (function == 0)
            return true;
        pos += uint64_t(words) * 2;
    }
    // The data ran out before an end record came.
    return false;
}

// Whether EMF data is framed soundly: a header record first, the size it states, and records
// of at least 8 bytes in steps of 4 that each lie inside the data.
bool EmfFramed(const uint8_t* data, uint32_t size)
{
    if (size < sizeof(ENHMETAHEADER))
        return false;
    ENHMETAHEADER header;
    // Copied out, so the data need not be aligned for the structure.
    memcpy(&header, data, sizeof(header));
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nBytes != size)
        return false;
    // The walk starts at 0 because the header is itself the first record. The size stands 4 bytes
    // into each record, behind its type.
    uint64_t pos = 0;
    uint32_t recordSize = 0;
    while (LeRead32(data, size, pos + 4, &recordSize)) {
        // The 8 bytes are the type and the size; a smaller size could stop the walk from moving
        // on.
        if (recordSize < 8 || recordSize % 4 || pos + recordSize > size)
            return false;
        pos += recordSize;
    }
    // The records have to fill the data exactly: a few bytes left over, too short for another
    // record, make it fail.
    return pos == size;
}

// Converts the set from an enhanced metafile, deleting that afterwards.
ResultCode FromEnhanced(EMetafile** out, HENHMETAFILE emf)
{
    // Callers pass on what GDI gave them without a test, so a null handle is refused here. A valid
    // handle is owned by this function and deleted whether or not the conversion works.
    if (!emf)
        return RC_FAIL;
    ResultCode rc = EMetafileCreateFromEMF(out, emf);
    DeleteEnhMetaFile(emf);
    return rc;
}

} // namespace

// Gives an empty set with its polygon table, or null; a set without a table is never handed out.
// The caller releases it with EMetafileDestroy.
extern "C" EMetafile* EMetafileNew(void)
{
    EMetafile* set = static_cast<EMetafile*>(calloc(1, sizeof(EMetafile)));
    if (!set)
        return nullptr;
    set->polygons = LHTableNew(4, 0);
    if (!set->polygons) {
        free(set);
        return nullptr;
    }
    return set;
}

// Null counts as done, which EMetafileCreateFromEMF relies on when no set could be made. The
// polygons are freed first, since the walk needs the table.
extern "C" ResultCode EMetafileDestroy(EMetafile* set)
{
    if (!set)
        return RC_OK;
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot))
        PolygonFree(static_cast<EMetafilePolygon*>(LHTableItemGet(set->polygons, slot)));
    LHTableDel(set->polygons);
    free(set);
    return RC_OK;
}

// Adds a polygon with its own copy of the vertices, so callers may pass a local array, as
// AddRectangle does. At least one vertex is needed. The last argument is ignored.
extern "C" ResultCode EMetafileCreatePolygon(EMetafile* set, const POINT* vertices, int32_t count, uint32_t color, void*)
{
    if (!set || !vertices || count < 1)
        return RC_FAIL;
    EMetafilePolygon* polygon = static_cast<EMetafilePolygon*>(calloc(1, sizeof(EMetafilePolygon)));
    if (!polygon)
        return RC_FAIL;
    polygon->count = count;
    polygon->color = color;
    polygon->vertices = CopyVertices(vertices, count);
    // Until the table has taken the polygon, it is freed here on failure.
    if (!polygon->vertices || LHTableAdd(set->polygons, LHT_ANY, polygon) < 0) {
        PolygonFree(polygon);
        return RC_FAIL;
    }
    // Raised only after the polygon is in the table, so that the range test in PolygonAt agrees
    // with the list.
    ++set->count;
    return RC_OK;
}

// Builds a set from the filled shapes of an enhanced metafile. The handle stays with the caller. A
// metafile without such shapes succeeds and gives an empty set; on failure the output is null.
extern "C" ResultCode EMetafileCreateFromEMF(EMetafile** out, HENHMETAFILE emf)
{
    if (!out)
        return RC_FAIL;
    *out = nullptr;
    EnumState state = {EMetafileNew(), 0};
    // No device context is needed, because the callback draws nothing.
    if (!state.set || !emf || !EnumEnhMetaFile(nullptr, emf, EMetafileEnumProc, &state, nullptr)) {
        EMetafileDestroy(state.set);
        return RC_FAIL;
    }
    *out = state.set;
    return RC_OK;
}

// Converts a WMF handle by way of its bits and an enhanced metafile. The WMF handle is not deleted
// and remains the caller's.
extern "C" ResultCode EMetafileCreateFromWMF(EMetafile** out, HMETAFILE wmf)
{
    if (!out)
        return RC_FAIL;
    *out = nullptr;
    // Called without a buffer, the function returns the size needed. A null handle and a failed
    // query both end as 0.
    UINT size = wmf ? GetMetaFileBitsEx(wmf, 0, nullptr) : 0;
    if (!size || size > kMaxMetafileBytes)
        return RC_FAIL;
    std::vector<uint8_t> bits;
    // The exception is turned into a result code, as it must not leave an extern "C" function.
    try {
        bits.resize(size);
    } catch (...) {
        return RC_FAIL;
    }
    if (GetMetaFileBitsEx(wmf, size, bits.data()) != size)
        return RC_FAIL;
    HDC screen = GetDC(nullptr);
    HENHMETAFILE emf = SetWinMetaFileBits(size, bits.data(), screen, nullptr);
    if (screen)
        ReleaseDC(nullptr, screen);
    return FromEnhanced(out, emf);
}

// Reads size bytes from the file's current position and converts them by extension. The size limit
// is tested before any memory is taken, and it also keeps the cast to int32_t for the read in
// range.
extern "C" ResultCode EMetafileLoad(EMetafile** out, FileT* file, uint32_t size, const char* extension)
{
    if (!out || !file || !size)
        return RC_FAIL;
    *out = nullptr;
    int32_t format = MetafileFormatFind(extension);
    if (format < 0 || size > kMaxMetafileBytes)
        return RC_FAIL;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (...) {
        return RC_FAIL;
    }
    if (FileRead(file, bytes.data(), static_cast<int32_t>(size)) != RC_OK)
        return RC_FAIL;
    // Stays null when the framing test fails, and FromEnhanced then returns RC_FAIL. GDI is given
    // only data whose records were found to lie inside the buffer.
    HENHMETAFILE emf = nullptr;
    if (format == METAFILE_WMF && WmfFramed(bytes.data(), size))
        emf = SetWinMetaFileBits(size, bytes.data(), nullptr, nullptr);
    else if (format == METAFILE_EMF && EmfFramed(bytes.data(), size))
        emf = SetEnhMetaFileBits(size, bytes.data());
    return FromEnhanced(out, emf);
}

extern "C" ResultCode EMetafileLoadFromFile(EMetafile** out, UStr name)
{
    if (!out)
        return RC_FAIL;
    return ELoadNamedFile(name, [&](FileT* f, const char* extension) {
        return EMetafileLoad(out, f, FileSizeGet(name), extension);
    });
}

// Loads a set from a resource of type "WMF". It returns the set itself, to be released with
// EMetafileDestroy, or null on any failure.
extern "C" EMetafile* EMetafileLoadFromResource(HINSTANCE module, LPCSTR name)
{
    HRSRC found = FindResourceA(module, name, "WMF");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    if (!bytes || !WmfFramed(bytes, size))
        return nullptr;
    HDC screen = GetDC(nullptr);
    HENHMETAFILE emf = SetWinMetaFileBits(size, bytes, screen, nullptr);
    if (screen)
        ReleaseDC(nullptr, screen);
    EMetafile* set = nullptr;
    // The result code can be ignored: the set stays null unless the conversion succeeded.
    FromEnhanced(&set, emf);
    return set;
}

// Makes a deep copy: EMetafileCreatePolygon copies the vertices, so changes to one set do not
// reach the other. The output is set only when every polygon was copied; a partial copy is
// destroyed.
extern "C" ResultCode EMetafileClone(EMetafile** out, EMetafile* set)
{
    if (!out || !set)
        return RC_FAIL;
    *out = nullptr;
    EMetafile* copy = EMetafileNew();
    if (!copy)
        return RC_FAIL;
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot)) {
        const EMetafilePolygon* p = static_cast<const EMetafilePolygon*>(LHTableItemGet(set->polygons, slot));
        if (p && EMetafileCreatePolygon(copy, p->vertices, p->count, p->color, nullptr) != RC_OK) {
            EMetafileDestroy(copy);
            return RC_FAIL;
        }
    }
    *out = copy;
    return RC_OK;
}

extern "C" ResultCode EMetafileGetNumPolygons(EMetafile* set, int32_t* count)
{
    if (!set || !count)
        return RC_FAIL;
    *count = set->count;
    return RC_OK;
}

// A position outside the set returns RC_OK and leaves the output as it was, so callers should give
// it a value beforehand. The other accessors by position treat it the same way.
extern "C" ResultCode EMetafilePolygonGetNumVertices(EMetafile* set, int32_t position, int32_t* count)
{
    if (!set || !count)
        return RC_FAIL;
    if (EMetafilePolygon* p = PolygonAt(set, position))
        *count = p->count;
    return RC_OK;
}

// Hands out the set's own array, not a copy. It must not be freed, and it is valid until the
// polygon's vertices are replaced or the set is destroyed.
extern "C" ResultCode EMetafilePolygonGetVertices(EMetafile* set, int32_t position, POINT** vertices)
{
    if (!set || !vertices)
        return RC_FAIL;
    if (EMetafilePolygon* p = PolygonAt(set, position))
        *vertices = p->vertices;
    return RC_OK;
}

// The colour is 0x00RRGGBB, not a COLORREF.
extern "C" ResultCode EMetafilePolygonGetColor(EMetafile* set, int32_t position, uint32_t* color)
{
    if (!set || !color)
        return RC_FAIL;
    if (EMetafilePolygon* p = PolygonAt(set, position))
        *color = p->color;
    return RC_OK;
}

extern "C" ResultCode EMetafilePolygonSetColor(EMetafile* set, int32_t position, uint32_t color)
{
    if (!set)
        return RC_FAIL;
    if (EMetafilePolygon* p = PolygonAt(set, position))
        p->color = color;
    return RC_OK;
}

// The position is looked up before the new vertices are checked, so a missing polygon gives RC_OK
// whatever they are.
extern "C" ResultCode EMetafilePolygonSetVertices(EMetafile* set, int32_t position, const POINT* vertices, int32_t count)
{
    if (!set)
        return RC_FAIL;
    EMetafilePolygon* p = PolygonAt(set, position);
    if (!p)
        return RC_OK;
    if (!vertices || count < 1)
        return RC_FAIL;
    POINT* copy = CopyVertices(vertices, count);
    if (!copy)
        return RC_FAIL;
    // The old array goes only after the copy was made. A failed copy therefore leaves the polygon
    // whole, and the new vertices may even come from the old array.
    free(p->vertices);
    p->vertices = copy;
    p->count = count;
    return RC_OK;
}

// Draws in list order, so later polygons cover earlier ones. Only the brush is chosen here; the
// outline takes the pen already in the device context. The first failure ends the drawing, and
// what was drawn before it stays.
extern "C" ResultCode EMetafileRender(EMetafile* set, int32_t, HDC dc)
{
    if (!set || !dc)
        return RC_FAIL;
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot)) {
        const EMetafilePolygon* p = static_cast<const EMetafilePolygon*>(LHTableItemGet(set->polygons, slot));
        if (!p)
            continue;
        HBRUSH brush = CreateSolidBrush(RGB((p->color >> 16) & 0xFF, (p->color >> 8) & 0xFF, p->color & 0xFF));
        HGDIOBJ old = brush ? SelectObject(dc, brush) : nullptr;
        bool ok = old && Polygon(dc, p->vertices, p->count);
        // The old brush goes back first, because a brush must not be deleted while it is selected.
        if (old)
            SelectObject(dc, old);
        if (brush)
            DeleteObject(brush);
        if (!ok)
            return RC_FAIL;
    }
    return RC_OK;
}

// Moves the whole set so that the mean of all its vertices lands on the point given; this is not
// the middle of its bounds. A rectangle from (0,0) to (10,10), stored with its first corner twice,
// has x values 0, 10, 10, 0, 0 and a mean of 4, so centring it on 50 moves it by 46.
extern "C" ResultCode EMetafileCenter(EMetafile* set, int32_t x, int32_t y)
{
    if (!set)
        return RC_FAIL;
    float sx = 0, sy = 0;
    int64_t n = 0;
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot)) {
        const EMetafilePolygon* p = static_cast<const EMetafilePolygon*>(LHTableItemGet(set->polygons, slot));
        for (int32_t i = 0; p && i < p->count; ++i) {
            sx += static_cast<float>(p->vertices[i].x);
            sy += static_cast<float>(p->vertices[i].y);
            ++n;
        }
    }
    // A set with fewer than two vertices stays where it is, which also keeps the division below
    // from meeting zero.
    if (n < 2)
        return RC_OK;
    float dx = static_cast<float>(x) - sx / static_cast<float>(n);
    float dy = static_cast<float>(y) - sy / static_cast<float>(n);
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot)) {
        EMetafilePolygon* p = static_cast<EMetafilePolygon*>(LHTableItemGet(set->polygons, slot));
        for (int32_t i = 0; p && i < p->count; ++i) {
            p->vertices[i].x = static_cast<LONG>(EFloatTruncate(static_cast<float>(p->vertices[i].x) + dx));
            p->vertices[i].y = static_cast<LONG>(EFloatTruncate(static_cast<float>(p->vertices[i].y) + dy));
        }
    }
    return RC_OK;
}

// Turns the set about the point given, by an angle in radians. A quarter turn about the origin
// takes (10, 0) to (0, 10), which looks clockwise where y grows downwards. The result is stored in
// whole coordinates, so many small turns lose more precision than one large one.
extern "C" ResultCode EMetafileRotate(EMetafile* set, float angle, int32_t x, int32_t y)
{
    if (!set)
        return RC_FAIL;
    float c = cosf(angle), s = sinf(angle);
    float cx = static_cast<float>(x), cy = static_cast<float>(y);
    for (int32_t slot = LHTableHead(set->polygons); slot >= 0; slot = LHTableItemNext(set->polygons, slot)) {
        EMetafilePolygon* p = static_cast<EMetafilePolygon*>(LHTableItemGet(set->polygons, slot));
        for (int32_t i = 0; p && i < p->count; ++i) {
            // Both offsets are taken before either coordinate is written, since each new
            // coordinate needs both old ones.
            float vx = static_cast<float>(p->vertices[i].x) - cx, vy = static_cast<float>(p->vertices[i].y) - cy;
            p->vertices[i].x = static_cast<LONG>(EFloatTruncate(vx * c - vy * s + cx));
            p->vertices[i].y = static_cast<LONG>(EFloatTruncate(vy * c + vx * s + cy));
        }
    }
    return RC_OK;
}
