// Address parsing: the parts of ftp and http addresses, escapes, refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../../anyfile/net/url.h"

namespace {

const char* const kNone = nullptr;

struct UrlCase {
    const char* text;
    bool valid;
    int32_t scheme;
    const char* user;
    const char* password;
    const char* host;
    const char* port;
    const char* hostPort;
    const char* path;
};

void ExpectPart(const CUrl& url, int32_t index, const char* expected, const char* text)
{
    const char* part = CUrlPart(&url, index);
    if (!expected)
        EXPECT_EQ(part, nullptr) << text << " part " << index;
    else
        EXPECT_STREQ(part, expected) << text << " part " << index;
}

TEST(NetUrl, PartsOfAddresses)
{
    const UrlCase cases[] = {
        {"ftp://bob:s3cret@files.example.com:2121/pub/x.kvp", true, 1, "bob", "s3cret", "files.example.com",
         "2121", "files.example.com:2121", "pub/x.kvp"},
        {"HTTP://www.example.com/", true, 2, kNone, kNone, "www.example.com", kNone, "www.example.com", ""},
        {"URL:http://www.example.com/a%20b.kvp", true, 2, kNone, kNone, "www.example.com", kNone,
         "www.example.com", "a b.kvp"},
        {"http://h/a%4Gb", true, 2, kNone, kNone, "h", kNone, "h", "a%4Gb"},
        {"http://h/a%41%4", true, 2, kNone, kNone, "h", kNone, "h", "aA%4"},
        {"C:\\temp\\x.kvp", false, 0, kNone, kNone, kNone, kNone, kNone, kNone},
        {"x.kvp", true, 0, kNone, kNone, kNone, kNone, kNone, "x.kvp"},
        {"mailto:someone@example.com", false, 0, kNone, kNone, kNone, kNone, kNone, kNone},
        {"ftp://host", true, 1, kNone, kNone, "host", kNone, "host", ""},
        {"http://ann@h:8080/p/q.kvc", true, 2, "ann", kNone, "h", "8080", "h:8080", "p/q.kvc"},
        {"ftp://a%3Ab:p%40w@h/f", true, 1, "a:b", "p@w", "h", kNone, "h", "f"},
    };
    for (const UrlCase& c : cases) {
        CUrl url(c.text);
        EXPECT_EQ(CUrlIsValid(&url), c.valid ? 1 : 0) << c.text;
        EXPECT_EQ(CUrlSchemeCode(&url), c.scheme) << c.text;
        ExpectPart(url, CURL_USER, c.user, c.text);
        ExpectPart(url, CURL_PASSWORD, c.password, c.text);
        ExpectPart(url, CURL_HOST, c.host, c.text);
        ExpectPart(url, CURL_PORT, c.port, c.text);
        ExpectPart(url, CURL_HOSTPORT, c.hostPort, c.text);
        ExpectPart(url, CURL_PATH, c.path, c.text);
        EXPECT_FALSE(url.unsafe) << c.text;
    }
}

TEST(NetUrl, QueriesOnNullAndOutOfRange)
{
    EXPECT_EQ(CUrlPart(nullptr, CURL_HOST), nullptr);
    EXPECT_EQ(CUrlSchemeCode(nullptr), 0);
    CUrl url("http://h/p");
    EXPECT_EQ(CUrlPart(&url, -1), nullptr);
    EXPECT_EQ(CUrlPart(&url, 10), nullptr);
    EXPECT_EQ(CUrlPart(&url, 7), nullptr);
    EXPECT_EQ(CUrlHasUrlPrefix(&url), 0);
    CUrl prefixed("url:ftp://h/p");
    EXPECT_EQ(CUrlHasUrlPrefix(&prefixed), 1);
    EXPECT_EQ(CUrlSchemeCode(&prefixed), 1);
}

TEST(NetUrl, ControlBytesMarkTheAddressUnsafe)
{
    const char* const unsafe[] = {
        "http://h/a%0D%0AHost:%20x",   // a header smuggled into the request line
        "ftp://u%0D%0APASS%20x:p@h/f", // a command smuggled into the login
        "ftp://u:p%0A@h/f",
        "ftp://h/dir%0D%0ADELE%20x/f",
        "http://h%0A/f",
        "http://h/a%00b",              // a zero byte would cut the part short
        "http://h/a%7F",
        "http://h/a\r\nb",             // raw CR LF, e.g. from a stored name
    };
    for (const char* text : unsafe) {
        CUrl url(text);
        EXPECT_TRUE(url.unsafe) << text;
    }
    CUrl blank("http://h/a b.kvp");
    EXPECT_FALSE(blank.unsafe);
}

TEST(NetUrl, WithoutUserInfo)
{
    EXPECT_EQ(CUrlWithoutUserInfo("ftp://bob:pw@h/x.kvp"), "ftp://h/x.kvp");
    EXPECT_EQ(CUrlWithoutUserInfo("URL:http://u:p@h:81/y"), "URL:http://h:81/y");
    EXPECT_EQ(CUrlWithoutUserInfo("http://u@h"), "http://h");
    EXPECT_EQ(CUrlWithoutUserInfo("http://h/p@q"), "http://h/p@q");
    EXPECT_EQ(CUrlWithoutUserInfo("x.kvp"), "x.kvp");
}

TEST(NetUrl, RequestPathIsThePathAndQueryAsWritten)
{
    const struct {
        const char* address;
        const char* path;
    } cases[] = {
        {"http://h/dir/x.kvp", "/dir/x.kvp"},
        {"http://h:8080/a%20b.kvp?v=1&w=2", "/a%20b.kvp?v=1&w=2"},
        {"URL:http://u:p@h:81/y", "/y"},
        {"http://u@h/p@q", "/p@q"},
        {"http://h", "/"},
        {"http://h:81", "/"},
        {"http://h/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUrlRequestPath(c.address), c.path) << c.address;
}

// Mutated addresses (seeded) never crash the parser, and a valid result is consistent.
TEST(NetUrl, MutatedAddressesAreHandled)
{
    const std::string seeds[] = {"ftp://bob:s3cret@files.example.com:2121/pub/x.kvp",
                                 "URL:http://www.example.com/a%20b.kvp", "http://h:80/", "x.kvp"};
    std::mt19937 random(20240611);
    const char alphabet[] = ":/@%?#;=.AZaz09\r\n\x7f\x80 ";
    for (int round = 0; round < 3000; round++) {
        std::string text = seeds[round % 4];
        int edits = 1 + (int)(random() % 6);
        for (int e = 0; e < edits && !text.empty(); e++) {
            size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
            case 2: text.erase(at, 1 + random() % 4); break;
            default: text.resize(at); break;
            }
        }
        CUrl url(text.c_str());
        int32_t scheme = CUrlSchemeCode(&url);
        if (!CUrlIsValid(&url)) {
            EXPECT_EQ(CUrlPart(&url, CURL_PATH), nullptr);
            continue;
        }
        EXPECT_TRUE(scheme >= 0 && scheme <= 2) << text;
        EXPECT_NE(CUrlPart(&url, CURL_PATH), nullptr) << text;
        for (int i = 0; i < CURL_PARTS; i++) {
            const char* part = CUrlPart(&url, i);
            if (part) {
                EXPECT_LE(strlen(part), text.size()) << text;
            }
        }
    }
}

} // namespace
