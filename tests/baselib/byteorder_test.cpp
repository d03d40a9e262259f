// Little-endian words over bounded buffers.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "byteorder.h"

namespace {

TEST(ByteOrder, WordsAreReadAndWrittenLowByteFirst)
{
    // The last byte has its top bit set, so a byte widened with its sign would spoil the upper
    // bits of 0x8403 and 0x84030201.
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x84};
    EXPECT_EQ(LeGet16(bytes), 0x0201u);
    EXPECT_EQ(LeGet16(bytes + 2), 0x8403u);
    EXPECT_EQ(LeGet32(bytes), 0x84030201u);

    // Four bytes for the 32-bit word and two for the 16-bit one; the expected array is compared
    // with both the fixed buffer and the grown vector.
    uint8_t out[6] = {};
    LePut32(out, 0x84030201u);
    LePut16(out + 4, 0xBEEFu);
    const uint8_t want[] = {0x01, 0x02, 0x03, 0x84, 0xEF, 0xBE};
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);

    std::vector<uint8_t> grown;
    LeAppend32(grown, 0x84030201u);
    LeAppend16(grown, 0x1BEEFu);    // only the low 16 bits are kept
    EXPECT_EQ(grown, std::vector<uint8_t>(want, want + 6));
}

// Every bounded read and write at one place of a buffer: it fits wholly or nothing happens.
TEST(ByteOrder, BoundedWordsFitWhollyOrNotAtAll)
{
    struct Case {
        const char* what;
        size_t size;        // of the buffer; 0 with null = no buffer
        bool null;
        // SIZE_MAX - 1 plus a width of 4 wraps round to 2, which would seem to fit in 8 bytes, so
        // a plain sum of offset and width can't decide the fit.
        size_t at;
        size_t width;
        bool fits;
    } cases[] = {
        {"exact fit", 8, false, 4, 4, true},
        {"one short of the end", 8, false, 3, 4, true},
        {"one over the end", 8, false, 5, 4, false},
        {"16-bit exact fit", 8, false, 6, 2, true},
        {"16-bit one over", 8, false, 7, 2, false},
        {"offset past the end", 8, false, 9, 2, false},
        {"offset near the top of size_t", 8, false, SIZE_MAX - 1, 4, false},
        {"empty buffer", 0, false, 0, 2, false},
        {"null buffer", 0, true, 0, 4, false},
    };
    for (const Case& c : cases) {
        // One byte more than the stated size keeps data() non-null for the empty buffer, which
        // sets it apart from the null case, and shows a write that runs one byte over.
        std::vector<uint8_t> storage(c.size + 1, 0x5A);
        uint8_t* data = c.null ? nullptr : storage.data();
        const std::vector<uint8_t> before = storage;
        bool wrote = c.width == 2 ? LeWrite16(data, c.size, c.at, 0x1234) : LeWrite32(data, c.size, c.at, 0x12345678);
        EXPECT_EQ(wrote, c.fits) << c.what;
        if (!c.fits) {
            EXPECT_EQ(storage, before) << c.what << ": a refused write changed bytes";
        }

        // 7 is in neither written word, so finding it afterwards proves that a refused read left
        // the output alone.
        uint16_t v16 = 7;
        uint32_t v32 = 7;
        // Reads the place just written, so an accepted case must give back 0x1234 or 0x12345678.
        bool read = c.width == 2 ? LeRead16(data, c.size, c.at, &v16) : LeRead32(data, c.size, c.at, &v32);
        EXPECT_EQ(read, c.fits) << c.what;
        uint32_t got = c.width == 2 ? uint32_t(v16) : v32;
        uint32_t want = !c.fits ? 7u : c.width == 2 ? 0x1234u : 0x12345678u;
        EXPECT_EQ(got, want) << c.what << (c.fits ? "" : ": a refused read gave a value");
    }
}

TEST(ByteOrder, ReaderStopsAtItsEndAndTakesNothingThatDoesNotFit)
{
    const uint8_t bytes[] = {0xAA, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xBB};
    LeReader r(bytes, 1, 11);    // the first and last bytes lie outside
    uint16_t w = 0;
    uint32_t d = 0;
    int32_t i = 0;
    ASSERT_TRUE(r.U16(&w));
    EXPECT_EQ(w, 1u);
    ASSERT_TRUE(r.U32(&d));
    EXPECT_EQ(d, 2u);
    // The range from 1 to 11 holds 10 bytes, and the two reads took 2 and 4.
    EXPECT_EQ(r.Left(), 4u);

    LeReader part;
    // The refused take of 5 must leave the reader in place, or the take of 4 after it would fail.
    EXPECT_FALSE(r.Take(5, &part));
    ASSERT_TRUE(r.Take(4, &part));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.U16(&w)) << "read past the end";
    // The offset counts from the start of the buffer, not from the reader's own start, so it is 11
    // and not 10.
    EXPECT_EQ(r.Offset(), 11u);

    // Two 16-bit reads use up the part's 4 bytes, so the third has to fail although the buffer
    // goes on.
    EXPECT_FALSE(part.U16(&w) && part.U16(&w) && part.U16(&w)) << "the part reaches past its 4 bytes";
    LeReader again(bytes, 7, 11);
    ASSERT_TRUE(again.I32(&i));
    EXPECT_EQ(i, -1);

    LeReader short3(bytes, 8, 11);
    EXPECT_FALSE(short3.U32(&d));
    EXPECT_EQ(short3.Left(), 3u) << "a refused read moved the reader";

    LeReader none(nullptr, 0, 0);
    EXPECT_FALSE(none.U16(&w));
    LeReader backwards(bytes, 6, 2);
    // An end before the start counts as empty; 2 - 6 in size_t would otherwise be a huge length.
    EXPECT_EQ(backwards.Left(), 0u);
}

} // namespace
