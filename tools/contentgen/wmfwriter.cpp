/*
 * Turns brush and rectangle statements into the bytes of a metafile. Records are first collected
 * in a list, while current follows the slot the selected brush will get at playback, since a
 * create record does not name its slot. The header carries the total and the largest record size,
 * so it is written once the list is complete, with sizes counted in 16-bit words.
 */
#include "wmfwriter.h"

#include <algorithm>
#include "bytes.h"
#include "source.h"

namespace cg {
namespace {

constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kRectangle = 0x041B;

// Holds a record without its size, which is worked out from params when needed.
struct Record {
    uint16_t function;
    std::vector<uint16_t> params;
};

uint16_t Value(const Statement& s, size_t i, long lo, long hi)
{
    long v = s.Integer(i);
    if (v < lo || v > hi)
        s.Fail("value " + std::to_string(i + 1) + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
    // Negative coordinates keep their two's complement bits: -1 becomes 0xFFFF.
    return static_cast<uint16_t>(v);
}

} // namespace

std::vector<uint8_t> ReadWmfSource(const std::string& path)
{
    std::vector<Record> records;
    int current = -1;   // object slot of the selected brush
    for (const Statement& s : ReadSource(path)) {
        if (s.keyword == "brush") {
            s.ExpectCount(3);
            // Red lies in the low byte: 255 128 0 gives 0x000080FF, stored as the words 0x80FF and
            // 0.
            uint32_t colour = Value(s, 0, 0, 255) | Value(s, 1, 0, 255) << 8 | Value(s, 2, 0, 255) << 16;
            // A new object takes the lowest free slot: 1 while the selected brush holds 0, else 0.
            int slot = current == 0 ? 1 : 0;
            records.push_back({kCreateBrushIndirect,
                               {0 /* BS_SOLID */, static_cast<uint16_t>(colour), static_cast<uint16_t>(colour >> 16), 0}});
            records.push_back({kSelectObject, {static_cast<uint16_t>(slot)}});
            // The old brush goes after the new one is selected, as a selected object must not be
            // deleted. The slots therefore alternate: the first brush gets 0, the second 1, the
            // third 0 again.
            if (current >= 0)
                records.push_back({kDeleteObject, {static_cast<uint16_t>(current)}});
            current = slot;
        } else if (s.keyword == "rect") {
            s.ExpectCount(4);
            uint16_t l = Value(s, 0, -32768, 32767), t = Value(s, 1, -32768, 32767);
            uint16_t r = Value(s, 2, -32768, 32767), b = Value(s, 3, -32768, 32767);
            records.push_back({kRectangle, {b, r, t, l}});   // parameters are stored last first
        } else {
            s.Fail("unknown metafile statement");
        }
        s.Done();
    }
    // The end record: function 0 without parameters, three words long.
    records.push_back({0, {}});

    uint32_t words = 9, largest = 0;
    for (const Record& r : records) {
        // Two words for the record's 32-bit size and one for the function; a rectangle comes to 7.
        uint32_t size = 3 + static_cast<uint32_t>(r.params.size());
        words += size;
        largest = std::max(largest, size);
    }
    std::vector<uint8_t> out;
    LeAppend16(out, 1);          // in memory
    LeAppend16(out, 9);          // header words
    LeAppend16(out, 0x0300);
    LeAppend32(out, words);
    // Old and new brush exist together during a change, so two slots are enough for a list of any
    // length.
    LeAppend16(out, current >= 0 ? 2 : 0);
    LeAppend32(out, largest);
    LeAppend16(out, 0);
    for (const Record& r : records) {
        LeAppend32(out, 3 + static_cast<uint32_t>(r.params.size()));
        LeAppend16(out, r.function);
        for (uint16_t p : r.params)
            LeAppend16(out, p);
    }
    return out;
}

} // namespace cg
