// Typed strings: [type character][text][terminator]. '1' texts are 8-bit with a one-byte
// terminator, '2' texts UTF-16 (not necessarily aligned) with a two-byte terminator, '*' an
// empty work string that takes the type of the first text built into it.
#include <windows.h>
#include <string.h>
#include <string>
#include "baselib.h"
#include "balloc.h"

namespace {

// '*' is left out on purpose: it marks a string without a text type yet, and callers that accept
// it test for it themselves.
bool IsTextType(int32_t type) { return type == '1' || type == '2'; }

// Length in characters of a UTF-16 text that may be unaligned.
size_t WideLen(const void* text)
{
    const unsigned char* p = static_cast<const unsigned char*>(text);
    size_t n = 0;
    // Reads byte by byte because the text may start at an odd address. Both bytes of a pair must
    // be zero to end it, so U+0100, stored as 00 01, does not.
    while (p[2 * n] != 0 || p[2 * n + 1] != 0)
        ++n;
    return n;
}

// The text of a string or a raw text in the given type, as bytes without the terminator.
struct TextBytes {
    const unsigned char* p;
    size_t n;
};

// Points into the caller's memory and copies nothing. n counts bytes, so "AB" gives 2 as '1' and 4
// as '2'; a null text gives a null pointer and 0.
TextBytes RawText(int32_t type, const void* text)
{
    if (!text)
        return {nullptr, 0};
    if (type == '2')
        return {static_cast<const unsigned char*>(text), 2 * WideLen(text)};
    return {static_cast<const unsigned char*>(text), strlen(static_cast<const char*>(text))};
}

std::wstring ToWide(const unsigned char* p, size_t n)
{
    // The conversion call treats a length of 0 as an error, so an empty text is answered here.
    if (n == 0)
        return std::wstring();
    int len = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(p), static_cast<int>(n),
                                  nullptr, 0);
    std::wstring w(len > 0 ? len : 0, L'\0');
    if (len > 0)
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), w.data(), len);
    return w;
}

std::string ToNarrow(const unsigned char* p, size_t bytes)
{
    // The copy gives the text the alignment the conversion needs. Characters the ANSI code page
    // lacks come out as its default character.
    std::wstring w(bytes / 2, L'\0');
    memcpy(w.data(), p, (bytes / 2) * 2);
    if (w.empty())
        return std::string();
    int len = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(len > 0 ? len : 0, '\0');
    if (len > 0)
        WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), len, nullptr, nullptr);
    return s;
}

// The bytes of text converted to the target type.
std::string Convert(int32_t fromType, const void* text, int32_t toType)
{
    // The result is always a copy, even when the types agree. Store may move the old string, and a
    // text lying inside that string would be lost without it.
    TextBytes t = RawText(fromType, text);
    if (fromType == toType || !t.p)
        return std::string(reinterpret_cast<const char*>(t.p ? t.p : reinterpret_cast<const unsigned char*>("")), t.n);
    if (toType == '2') {
        std::wstring w = ToWide(t.p, t.n);
        return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    }
    return ToNarrow(t.p, t.n);
}

size_t TermSize(int32_t type) { return type == '2' ? 2 : 1; }

// Makes s hold [type][bytes][terminator]; the old string is kept when this fails.
UStr Store(UStr s, int32_t type, const std::string& bytes)
{
    // "AB" takes 1 + 2 + 1 = 4 bytes as '1' and 1 + 4 + 2 = 7 as '2'. The limit below keeps the
    // size within the int32_t that UStrSize returns.
    size_t size = 1 + bytes.size() + TermSize(type);
    if (size > 0x7FFFFFF0u)
        return nullptr;
    // After success the old pointer may no longer be valid, so callers must go on with the
    // returned one.
    UStr r = static_cast<UStr>(BLRealloc(s, size));
    if (!r)
        return nullptr;
    r[0] = static_cast<char>(type);
    memcpy(r + 1, bytes.data(), bytes.size());
    memset(r + 1 + bytes.size(), 0, TermSize(type));
    return r;
}

std::wstring WideOf(UStr s)
{
    if (!s)
        return std::wstring();
    if (s[0] == '2') {
        // Texts of type '2' pass through a byte copy into aligned storage; '1' and '*' strings are
        // read as 8-bit below.
        std::string b = Convert('2', s + 1, '2');
        std::wstring w(b.size() / 2, L'\0');
        memcpy(w.data(), b.data(), w.size() * 2);
        return w;
    }
    TextBytes t = RawText('1', s + 1);
    return ToWide(t.p, t.n);
}

} // namespace

extern "C" UStr UStrNew(int32_t type)
{
    if (!IsTextType(type) && type != '*')
        return nullptr;
    return Store(nullptr, type, std::string());
}

extern "C" int32_t UStrDel(UStr s)
{
    BLFree(s);
    return 0;
}

// Counts the whole string in bytes with type character and terminator: "AB" gives 4 as '1' and 7
// as '2', and null gives 0.
extern "C" int32_t UStrSize(UStr s)
{
    if (!s)
        return 0;
    int32_t type = s[0] == '2' ? '2' : '1';
    return static_cast<int32_t>(1 + RawText(type, s + 1).n + TermSize(type));
}

// Makes s a copy of src, type included; a null s gives a new string. On null the old s is still
// there and still the caller's, so the result should be tested before it replaces the only
// pointer.
extern "C" UStr UStrBuild(UStr s, UStr src)
{
    if (!src || (!IsTextType(src[0]) && src[0] != '*'))
        return nullptr;
    // The string copies can throw when memory runs out, and an exception must not leave a function
    // with C linkage.
    try {
        int32_t type = src[0];
        std::string bytes = type == '*' ? std::string() : Convert(type, src + 1, type);
        return Store(s, type, bytes);
    } catch (...) {
        return nullptr;
    }
}

extern "C" UStr UStrBuildCpy(UStr s, int32_t type, const void* text)
{
    if (!IsTextType(type))
        return nullptr;
    try {
        return Store(s, type, Convert(type, text, type));
    } catch (...) {
        return nullptr;
    }
}

extern "C" UStr UStrBuildCat(UStr s, int32_t type, const void* text)
{
    if (!IsTextType(type))
        return nullptr;
    try {
        // A null or '*' string has no type of its own and takes that of the text; otherwise the
        // string keeps its type and the text is converted to it. Adding UTF-16 "C" to an 8-bit
        // "AB" gives an 8-bit "ABC".
        if (!s || s[0] == '*')
            return Store(s, type, Convert(type, text, type));
        int32_t own = s[0] == '2' ? '2' : '1';
        std::string bytes = Convert(own, s + 1, own);
        bytes += Convert(type, text, own);
        return Store(s, own, bytes);
    } catch (...) {
        return nullptr;
    }
}

// Builds the string in the caller's buffer, without allocating. A text that does not fit is
// refused whole, with the buffer untouched: "AB" as '1' needs a size of at least 4.
extern "C" UStr UStrMake(void* buf, int32_t size, int32_t type, const void* text)
{
    if (!buf || size <= 0 || !IsTextType(type))
        return nullptr;
    TextBytes t = RawText(type, text);
    size_t need = 1 + t.n + TermSize(type);
    if (need > static_cast<size_t>(size))
        return nullptr;
    char* b = static_cast<char*>(buf);
    b[0] = static_cast<char>(type);
    if (t.n)
        memmove(b + 1, t.p, t.n);
    memset(b + 1 + t.n, 0, TermSize(type));
    return b;
}

// Orders null first, then by type character, then by bytes. UTF-16 texts thus do not sort by
// character: U+0100 (00 01) comes before "A" (41 00). It suits equality and a stable order, not
// display.
extern "C" int32_t UStrCmp(UStr a, UStr b)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    if (a[0] != b[0])
        return a[0] < b[0] ? -1 : 1;
    int32_t type = a[0] == '2' ? '2' : '1';
    TextBytes ta = RawText(type, a + 1), tb = RawText(type, b + 1);
    size_t n = ta.n < tb.n ? ta.n : tb.n;
    int c = memcmp(ta.p, tb.p, n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return ta.n == tb.n ? 0 : (ta.n < tb.n ? -1 : 1);
}

// Both strings are widened first, so an 8-bit "abc" equals a UTF-16 "ABC", unlike in UStrCmp.
extern "C" int32_t UStrCmpI(UStr a, UStr b)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    try {
        std::wstring wa = WideOf(a), wb = WideOf(b);
        if (!wa.empty())
            CharUpperBuffW(wa.data(), static_cast<DWORD>(wa.size()));
        if (!wb.empty())
            CharUpperBuffW(wb.data(), static_cast<DWORD>(wb.size()));
        int c = wa.compare(wb);
        return c == 0 ? 0 : (c < 0 ? -1 : 1);
    } catch (...) {
        // Running out of memory counts as different, so the searches by name in the tree take it
        // as no match.
        return 1;
    }
}

extern "C" char* TrimChar(char* text, int32_t c)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    size_t start = 0;
    // The casts let a character above 127 match whether c was passed signed or unsigned. A text
    // made only of c moves start up to n and ends up empty.
    while (start < n && static_cast<unsigned char>(text[start]) == static_cast<unsigned char>(c))
        ++start;
    size_t end = n;
    while (end > start && static_cast<unsigned char>(text[end - 1]) == static_cast<unsigned char>(c))
        --end;
    // The ranges can overlap, which memmove allows: "--a-b-" trimmed of '-' becomes "a-b" in
    // place.
    memmove(text, text + start, end - start);
    text[end - start] = '\0';
    return text;
}
