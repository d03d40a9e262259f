// Bounded text copies: whole or refused, never cut.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "textcopy.h"

namespace {

// The size passed to the functions under test. Some buffers below are made larger than this on
// purpose.
constexpr size_t kSize = 8;     // room for 7 characters and the terminator

TEST(TextCopy, CopiesWholeOrRefusesAndLeavesTheEmptyText)
{
    struct Case {
        const char* what;
        const char* src;
        bool fits;
    } cases[] = {
        {"exact fit", "1234567", true},
        {"one short", "123456", true},
        {"one over", "12345678", false},
        {"far over", "a text far too long for the buffer", false},
        {"empty", "", true},
        {"null source", nullptr, true},
    };
    for (const Case& c : cases) {
        // The four bytes past kSize are a guard: TextCopy is told of kSize bytes only, so a write
        // beyond them would replace a '#' that the last check of the loop looks for.
        char buf[kSize + 4];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(TextCopy(buf, kSize, c.src), c.fits) << c.what;
        // A refused copy must read as empty text, so "12345678" leaves "" and not the '#' filling.
        // c.src is tested too because the null source succeeds, and a std::string cannot be made
        // from a null pointer.
        EXPECT_EQ(std::string(buf), c.fits && c.src ? c.src : "") << c.what;
        EXPECT_EQ(std::string(buf + kSize, 4), "####") << c.what << ": written past the buffer";
    }
    EXPECT_FALSE(TextCopy(nullptr, kSize, "x"));
    char one[1] = {'#'};
    // Even the empty text needs one byte for its terminator, so a size of 0 is refused.
    EXPECT_FALSE(TextCopy(one, 0, ""));
    EXPECT_EQ(one[0], '#') << "a buffer of no bytes was written";
}

TEST(TextCopy, CopiesAPartWholeOrRefuses)
{
    struct Case {
        const char* what;
        const char* src;
        size_t n;
        const char* want;   // null: refused
    } cases[] = {
        {"part of exact fit", "1234567890", 7, "1234567"},
        {"part one short", "1234567890", 6, "123456"},
        {"part one over", "1234567890", 8, nullptr},
        {"source ends before n", "abc", 7, "abc"},
        {"empty part", "abc", 0, ""},
        {"null source", nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char buf[kSize];
        memset(buf, '#', sizeof buf);
        // n counts characters without the terminator: 7 take all 8 bytes, 8 would need 9 and are
        // refused. A shorter source sets the length itself, so "abc" with n 7 gives three
        // characters.
        EXPECT_EQ(TextCopyPart(buf, sizeof buf, c.src, c.n), c.want != nullptr) << c.what;
        EXPECT_EQ(std::string(buf), c.want ? c.want : "") << c.what;
    }
    // The source may lie inside the buffer, as when a name's folder is cut out of it in place.
    char path[kSize] = "ab\\cd";
    // The source is at offsets 3 and 4 and the result goes to offsets 0 to 2, so clearing the
    // whole buffer before reading would lose "cd".
    EXPECT_TRUE(TextCopyPart(path, sizeof path, path + 3, 2));
    EXPECT_STREQ(path, "cd");
}

TEST(TextCopy, AppendsWholeOrLeavesTheTextAsItWas)
{
    struct Case {
        const char* what;
        const char* have;
        const char* add;
        bool fits;
    } cases[] = {
        {"exact fit", "123", "4567", true},
        {"one short", "123", "456", true},
        {"one over", "123", "45678", false},
        {"onto empty", "", "1234567", true},
        {"empty addition", "1234567", "", true},
        {"null addition", "123", nullptr, true},
        {"full buffer, one more", "1234567", "8", false},
    };
    for (const Case& c : cases) {
        char buf[kSize + 4];
        memset(buf, '#', sizeof buf);
        memcpy(buf, c.have, strlen(c.have) + 1);
        EXPECT_EQ(TextAppend(buf, kSize, c.add), c.fits) << c.what;
        // Unlike TextCopy, a refused append keeps the old text: "123" with "45678" would need 9
        // bytes and stays "123".
        std::string want = c.fits ? std::string(c.have) + (c.add ? c.add : "") : c.have;
        EXPECT_EQ(std::string(buf), want) << c.what;
        EXPECT_EQ(std::string(buf + kSize, 4), "####") << c.what << ": written past the buffer";
    }
    // A buffer that holds no terminator within its size is not a text to add to.
    char unterminated[kSize];
    memset(unterminated, 'x', sizeof unterminated);
    EXPECT_FALSE(TextAppend(unterminated, sizeof unterminated, ""));
    EXPECT_EQ(std::string(unterminated, kSize), std::string(kSize, 'x'));
    EXPECT_FALSE(TextAppend(nullptr, kSize, "x"));
}

} // namespace
