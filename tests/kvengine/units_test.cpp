// Display units: the unit table, conversions, names, and number formatting.
#include <gtest/gtest.h>
#include <float.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "kvengine_private.h"

namespace {

// The factor used depends on the direction, and the two directions are not exact inverses: feet to
// meters multiplies by 0.3048, meters to feet by 3.2808332, and the product is about 0.999998. A
// round trip therefore need not return the starting value. Meters to inches goes through feet,
// 3.2808332 x 12 = 39.37. Within a family the steps are plain ratios: 2 yards are 6 feet, hence 60
// tenths, and 8 sixteenths of an inch are 2 quarters.
TEST(Units, ConvertsThroughTheTargetFamilysFactors)
{
    struct Case {
        EUnit from, to;
        float value, expected;
    };
    const Case cases[] = {
        {UNIT_FEET, UNIT_METERS, 10.0f, 3.048f},
        {UNIT_METERS, UNIT_FEET, 1.0f, 3.2808332f},
        {UNIT_INCHES, UNIT_METERS, 1.0f, 0.02540035f},     // not 0.0254
        {UNIT_METERS, UNIT_INCHES, 1.0f, 39.369999f},      // by way of feet
        {UNIT_MILLIMETERS, UNIT_METERS, 1500.0f, 1.5f},
        {UNIT_MILES, UNIT_FEET, 1.0f, 5280.0f},
        {UNIT_YARDS, UNIT_TENTH_FEET, 2.0f, 60.0f},
        {UNIT_KILOMETERS, UNIT_CENTIMETERS, 0.5f, 50000.0f},
        {UNIT_SIXTEENTH_INCHES, UNIT_QUARTER_INCHES, 8.0f, 2.0f},
        {UNIT_DECIMETERS, UNIT_DECIMETERS, 0.1f, 0.1f},    // copied unchanged
    };
    for (const Case& c : cases) {
        // No expected value is negative, so a call that reports RC_OK without writing still fails
        // the comparison.
        float result = -1.0f;
        EXPECT_EQ(EUnitsConvert(c.from, c.to, &c.value, &result), RC_OK) << c.from << " -> " << c.to;
        // The comparison allows 4 units in the last place, far tighter than the gap between 0.0254
        // and 0.02540035, so swapping in the textbook factor would fail here.
        EXPECT_FLOAT_EQ(result, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(Units, RefusesLightYearsAndUnknownCodesWithoutWriting)
{
    // Two pairs have equal codes on both sides. Equal units are otherwise copied unchanged, so
    // these show that the codes are checked before that shortcut is taken.
    const std::pair<EUnit, EUnit> refused[] = {{UNIT_LIGHT_YEARS, UNIT_LIGHT_YEARS},
                                               {UNIT_LIGHT_YEARS, UNIT_METERS},
                                               {UNIT_METERS, UNIT_LIGHT_YEARS},
                                               {15, UNIT_METERS},
                                               {UNIT_FEET, -1},
                                               {98, 98}};
    for (auto [from, to] : refused) {
        const float value = 2.0f;
        float result = -7.0f;
        EXPECT_EQ(EUnitsConvert(from, to, &value, &result), RC_FAIL) << from << " -> " << to;
        // Compared exactly: a refused conversion must leave the caller's result as it was, not
        // zero it.
        EXPECT_EQ(result, -7.0f);
    }
    float result = 0;
    const float value = 1.0f;
    EXPECT_EQ(EUnitsConvert(UNIT_FEET, UNIT_METERS, nullptr, &result), RC_FAIL);
    EXPECT_EQ(EUnitsConvert(UNIT_FEET, UNIT_METERS, &value, nullptr), RC_FAIL);
}

TEST(Units, ClassifiesCodes)
{
    struct Case {
        EUnit code;
        int32_t valid, metric, english;
    };
    // The codes sit on the edges of the ranges: 0 to 4 metric, 5 to 14 English, with -1, 15 and 98
    // outside. Code 99 is valid yet belongs to neither family, so "not metric" must not be read as
    // "English". The answers are compared with 1, not merely with nonzero.
    const Case cases[] = {{-1, 0, 0, 0}, {0, 1, 1, 0}, {4, 1, 1, 0},  {5, 1, 0, 1},
                          {14, 1, 0, 1}, {15, 0, 0, 0}, {98, 0, 0, 0}, {99, 1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(EUnitIsValid(c.code), c.valid) << c.code;
        EXPECT_EQ(EUnitIsMetric(c.code), c.metric) << c.code;
        EXPECT_EQ(EUnitIsEnglish(c.code), c.english) << c.code;
    }
}

TEST(Units, NamesComeFromTheStringTableAndAbbreviationsFromTheCode)
{
    struct Case {
        EUnit code;
        const char* name;
        const char* abbrev;
    };
    const Case cases[] = {{UNIT_MILLIMETERS, "millimeters", "mm"}, {UNIT_HALF_INCHES, "1/2 inches", "1/2 in"},
                          {UNIT_TENTH_FEET, "1/10 feet", "1/10 ft"}, {UNIT_MILES, "miles", "mi"},
                          {UNIT_LIGHT_YEARS, "light-years", "ly"}};
    for (const Case& c : cases) {
        UStr name = EUnitNameGet(c.code);
        UStr abbrev = EUnitAbbrevNameGet(c.code);
        // Stops the test before a null string is indexed below.
        ASSERT_TRUE(name && abbrev) << c.code;
        // The first byte of these strings is a '1' that is not part of the text, so the text
        // starts one byte in: the name of UNIT_HALF_INCHES is held as "11/2 inches". Both strings
        // are the caller's to release with UStrDel.
        EXPECT_EQ(name[0], '1');
        EXPECT_STREQ(name + 1, c.name);
        EXPECT_STREQ(abbrev + 1, c.abbrev);
        UStrDel(name);
        UStrDel(abbrev);
    }
    EXPECT_EQ(EUnitNameGet(15), nullptr);
    EXPECT_EQ(EUnitAbbrevNameGet(98), nullptr);
}

TEST(Units, FormatsWithDecimalsByMagnitude)
{
    // The text is padded on the left to six characters, and the decimals shrink as the magnitude
    // grows: 0.5 has three, 12.5 two, 999.5 one, and from 1000 there are none. The sign plays no
    // part in that choice but takes up a column, as in "-12.50".
    const std::pair<float, const char*> cases[] = {
        {999.5f, " 999.5"}, {1000.0f, "  1000"}, {-12.5f, "-12.50"}, {0.5f, " 0.500"},
        {-1500.0f, " -1500"}, {99.99f, " 99.99"}, {123456.0f, "123456"}, {0.0f, " 0.000"}};
    for (auto [value, text] : cases) {
        char buffer[32];
        EXPECT_EQ(EFormatedFloat(buffer, sizeof buffer, value), RC_OK);
        EXPECT_STREQ(buffer, text) << value;
    }
}

TEST(Units, FormattingNeverPassesTheBuffer)
{
    // The largest floats print 39 digits without an exponent, which no tested size can hold but
    // the 64-byte buffers can, sign and terminator included. Size 1 has room for the terminator
    // alone.
    const float values[] = {1e-30f, 0.001f, 7.0f, -999.0f, 123456.0f, -1e20f, 3.4e38f, -FLT_MAX, FLT_MAX};
    const size_t sizes[] = {1, 2, 6, 20};
    for (float value : values) {
        for (size_t size : sizes) {
            char buffer[64];
            memset(buffer, '#', sizeof buffer);
            ASSERT_EQ(EFormatedFloat(buffer, size, value), RC_OK);
            // The scan stops at size, so a missing terminator shows up as length == size instead
            // of a read past the limit.
            size_t length = strnlen(buffer, size);
            EXPECT_LT(length, size) << value << " in " << size;      // terminated inside
            for (size_t i = size; i < sizeof buffer; ++i)
                ASSERT_EQ(buffer[i], '#') << value << " in " << size << " byte " << i;
            // What fits is the beginning of the whole text.
            char whole[64];
            ASSERT_EQ(EFormatedFloat(whole, sizeof whole, value), RC_OK);
            // Text that does not fit is cut at the end and still reported as RC_OK: 123456 in 6
            // bytes becomes "12345".
            EXPECT_EQ(std::string(whole).substr(0, length), std::string(buffer)) << value;
        }
    }
    char buffer[4] = "abc";
    // With size 0 there is no room even for a terminator, so the call must fail and leave the
    // buffer alone.
    EXPECT_EQ(EFormatedFloat(buffer, 0, 1.0f), RC_FAIL);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(EFormatedFloat(nullptr, 8, 1.0f), RC_FAIL);
}

} // namespace
