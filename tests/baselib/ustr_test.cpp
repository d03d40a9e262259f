/*
 * Checks strings whose first byte names their type: '1' for 8-bit text, '2' for 16-bit text and
 * '*' for a work string that has no text type yet. The builders return the string to use from then
 * on, so the tests assign the result back and delete it once at the end. On failure they return
 * null and the old string still belongs to the caller.
 */
#include <gtest/gtest.h>
#include <string.h>
#include "baselib.h"
#include "../../platform/baselib/balloc.h"

namespace {

// Makes allocations fail for the length of a scope. The setting is global, so the destructor puts
// back -1 even when a failed ASSERT leaves the test early; otherwise later tests would fail too.
struct FailAllocations {
    explicit FailAllocations(int after) { gBLFailAfter = after; }
    ~FailAllocations() { gBLFailAfter = -1; }
};

const wchar_t kWide[] = L"Wide";

} // namespace

TEST(UStr, NewStringsHaveTypeAndTerminatorSizes)
{
    // The size counts the type byte and the terminator: 1 + 1 for '1' and '*', 1 + 2 for the
    // 16-bit '2'.
    struct { int type; int size; } cases[] = {{'1', 2}, {'2', 3}, {'*', 2}};
    for (auto c : cases) {
        UStr s = UStrNew(c.type);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0], c.type);
        EXPECT_EQ(UStrSize(s), c.size) << char(c.type);
        UStrDel(s);
    }
    EXPECT_EQ(UStrNew('x'), nullptr);
    EXPECT_EQ(UStrSize(nullptr), 0);
}

TEST(UStr, BuildersKeepTheTypeCharacter)
{
    UStr s = UStrBuildCpy(nullptr, '1', "Images");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "1Images");
    EXPECT_EQ(UStrSize(s), 8);

    s = UStrBuildCat(s, '1', "\\a.bmp");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "1Images\\a.bmp");

    // A 16-bit text appended to an 8-bit string is converted to 8 bits.
    s = UStrBuildCat(s, '2', kWide);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "1Images\\a.bmpWide");

    UStr copy = UStrBuild(nullptr, s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(UStrCmp(copy, s), 0);
    UStrDel(copy);
    UStrDel(s);
}

TEST(UStr, WideStringsAreUnalignedUtf16)
{
    UStr w = UStrBuildCpy(nullptr, '2', kWide);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], '2');
    EXPECT_EQ(UStrSize(w), 1 + 8 + 2);
    wchar_t text[5];
    // The text starts one byte into the string, where a wchar_t may be misaligned, so it is copied
    // out before it is read.
    memcpy(text, w + 1, sizeof text);
    EXPECT_EQ(std::wstring(text, 4), L"Wide");
    EXPECT_EQ(text[4], 0);

    // An 8-bit text appended to it is widened; the work string takes the first text's type.
    w = UStrBuildCat(w, '1', "Ok");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(UStrSize(w), 1 + 12 + 2);
    UStr work = UStrNew('*');
    work = UStrBuildCat(work, '2', kWide);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work[0], '2');
    UStr ok = UStrBuildCpy(nullptr, '1', "wideOK");
    EXPECT_EQ(UStrCmpI(w, ok), 0);       // across types, ignoring case
    EXPECT_NE(UStrCmp(w, ok), 0);        // types differ
    UStrDel(ok);
    UStrDel(work);
    UStrDel(w);
}

TEST(UStr, FailedBuildLeavesTheOldStringToTheCaller)
{
    UStr s = UStrBuildCpy(nullptr, '1', "keep");
    ASSERT_NE(s, nullptr);
    {
        FailAllocations fail(0);
        // The result is not assigned to s: the null would overwrite the only pointer to a string
        // that still has to be deleted.
        EXPECT_EQ(UStrBuildCat(s, '1', " more text that needs room"), nullptr);
        EXPECT_EQ(UStrBuildCpy(s, '1', "replacement text"), nullptr);
        EXPECT_EQ(UStrNew('1'), nullptr);
    }
    EXPECT_STREQ(s, "1keep");
    UStrDel(s);

    EXPECT_EQ(UStrBuild(nullptr, nullptr), nullptr);
    EXPECT_EQ(UStrBuildCpy(nullptr, 'x', "bad type"), nullptr);
}

TEST(UStr, MakeRefusesWhatDoesNotFit)
{
    char buf[8];
    // Six characters with the type byte and the terminator fill the 8 bytes exactly; a seventh
    // makes 9 and is refused.
    EXPECT_EQ(UStrMake(buf, sizeof buf, '1', "123456"), buf);
    EXPECT_STREQ(buf, "1123456");
    EXPECT_EQ(UStrMake(buf, sizeof buf, '1', "1234567"), nullptr);
    EXPECT_EQ(UStrMake(buf, sizeof buf, '2', L"abc"), nullptr);   // 1 + 6 + 2 bytes
    char wide[9];
    ASSERT_EQ(UStrMake(wide, sizeof wide, '2', L"abc"), wide);
    EXPECT_EQ(wide[0], '2');
    EXPECT_EQ(memcmp(wide + 1, L"abc", sizeof wide - 1), 0);
}

TEST(UStr, ComparesAndTrim)
{
    UStr a = UStrBuildCpy(nullptr, '1', "Sky");
    UStr b = UStrBuildCpy(nullptr, '1', "Sky Blue");
    UStr c = UStrBuildCpy(nullptr, '1', "sKY");
    EXPECT_NE(UStrCmpI(a, b), 0);   // no prefix matches
    EXPECT_EQ(UStrCmpI(a, c), 0);
    EXPECT_NE(UStrCmp(a, c), 0);
    UStrDel(a);
    UStrDel(b);
    UStrDel(c);

    char q[] = "\"C:\\a b\\c.kvp\"";
    EXPECT_STREQ(TrimChar(q, '"'), "C:\\a b\\c.kvp");
    char none[] = "plain";
    EXPECT_STREQ(TrimChar(none, '"'), "plain");
    char only[] = "\"\"";
    // With nothing between the quotes, trimming must stop at the empty text.
    EXPECT_STREQ(TrimChar(only, '"'), "");
}
