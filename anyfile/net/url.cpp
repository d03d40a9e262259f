// URL parsing: an ftp or http address split into scheme, user, password, host, port and path.
#include "url.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// Where the scheme ends: the cursor after an optional "URL:" prefix, and the number of
// characters before the first of "=;/#?:".
const char* UrlSchemeStart(const char* text)
{
    const char* colon = strchr(text, ':');
    if (colon && colon - text == 3 && strncasecmp(text, "URL:", 4) == 0)
        return text + 4;
    return text;
}

// Case does not matter. The 0 for an unknown scheme makes CUrlParse fail.
int32_t UrlSchemeCodeOf(const char* scheme)
{
    if (strcasecmp(scheme, "ftp") == 0)
        return CURL_FTP;
    if (strcasecmp(scheme, "http") == 0)
        return CURL_HTTP;
    return 0;
}

// Takes a length instead of stopping at a zero byte, so a decoded %00 inside a part is found as
// well.
bool UrlHasControlByte(const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes
        // without this cast.
        unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// Stores the first count characters at cursor as part index, decoded.
bool UrlPartSet(CUrl* url, int32_t index, const char* cursor, size_t count)
{
    // Decoding only shortens text, so the undecoded length plus the terminator is enough.
    char* part = (char*)malloc(count + 1);
    if (!part)
        return false;
    memcpy(part, cursor, count);
    part[count] = 0;
    size_t decoded = CUrlDecode(part);
    // Tested after decoding, because "%0D" is printable in the raw text and becomes a control byte
    // only here. The flag is only ever raised in this function.
    if (UrlHasControlByte(part, decoded))
        url->unsafe = true;
    free(url->parts[index]);
    url->parts[index] = part;
    return true;
}

// Clears both pointers, so a second call does nothing. That happens when the constructor drops a
// failed parse and the destructor runs later.
void UrlFree(CUrl* url)
{
    if (url->parts) {
        for (int32_t i = 0; i < CURL_PARTS; i++)
            free(url->parts[i]);
        free(url->parts);
        url->parts = nullptr;
    }
    free(url->text);
    url->text = nullptr;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

CUrl::CUrl(const char* address)
{
    if (!address)
        return;
    text = strdup(address);
    // Zeroed, so a part that the address lacks reads as null and UrlFree can free every slot.
    parts = (char**)calloc(CURL_PARTS, sizeof(char*));
    if (!text || !parts || CUrlParse(this) != 0)
        UrlFree(this);
}

CUrl::~CUrl()
{
    UrlFree(this);
}

// The write position never passes the read position, which lets the decoding work in place.
// "a%20b%zz%41" becomes "a b%zz%41": the valid escape after the bad one is left alone too.
size_t CUrlDecode(char* text)
{
    size_t length = strlen(text);
    size_t in = 0, out = 0;
    while (in < length) {
        if (text[in] == '%') {
            // Both digits must lie inside the text: "%41" passes with 2 < 3, while "a%4" fails
            // with 3 < 3.
            int high = in + 2 < length ? HexValue(text[in + 1]) : -1;
            int low = in + 2 < length ? HexValue(text[in + 2]) : -1;
            if (high < 0 || low < 0) {
                // A bad escape stops decoding: the rest stays as written.
                memmove(text + out, text + in, length - in);
                out += length - in;
                break;
            }
            text[out++] = (char)(high * 16 + low);
            in += 3;
        } else {
            text[out++] = text[in++];
        }
    }
    text[out] = 0;
    return out;
}

int32_t CUrlParse(CUrl* url)
{
    const char* text = url->text;
    url->scheme = 0;
    url->unsafe = UrlHasControlByte(text, strlen(text));

    const char* cursor = UrlSchemeStart(text);
    size_t k = strcspn(cursor, "=;/#?:");
    // Without a colon here the scheme stays 0 and parsing goes on: "host/x" is all path.
    // "host:80/x" fails, because "host" is taken for the scheme.
    if (cursor[k] == ':') {
        if (!UrlPartSet(url, CURL_SCHEME, cursor, k))
            return 1;
        url->scheme = UrlSchemeCodeOf(url->parts[CURL_SCHEME]);
        if (url->scheme == 0)
            return 1;
        cursor += k + 1;
    }

    if (cursor[0] == '/' && cursor[1] == '/') {
        cursor += 2;
        // Stops at the first slash, so an "@" in the path is not mistaken for the end of user
        // information.
        size_t s = strcspn(cursor, "/@");
        if (cursor[s] == '@') {
            size_t u = strcspn(cursor, ":@");
            if (!UrlPartSet(url, CURL_USER, cursor, u))
                return 1;
            // For "bob:pw@", s is 6 and u is 3, leaving 2 characters. "bob:@" stores an empty
            // password, while "bob@" leaves it null.
            if (cursor[u] == ':' && !UrlPartSet(url, CURL_PASSWORD, cursor + u + 1, s - u - 1))
                return 1;
            cursor += s + 1;
            s = strcspn(cursor, "/");
        }
        if (!UrlPartSet(url, CURL_HOSTPORT, cursor, s))
            return 1;
        size_t h = strcspn(cursor, "/:");
        if (!UrlPartSet(url, CURL_HOST, cursor, h))
            return 1;
        if (cursor[h] == ':') {
            // For "host:21/a", h is 4 and end is 7, so the port text is 7 - 4 - 1 = 2 characters
            // long. Nothing here checks that they are digits.
            size_t end = h + 1 + strcspn(cursor + h + 1, "/");
            if (!UrlPartSet(url, CURL_PORT, cursor + h + 1, end - h - 1))
                return 1;
            s = end;
        } else {
            s = h;
        }
        cursor += s;
        if (*cursor)
            cursor++;
    }

    // Takes everything left, including a query. An address that ends after the host gets an empty
    // path, not a null one.
    if (!UrlPartSet(url, CURL_PATH, cursor, strlen(cursor)))
        return 1;
    return 0;
}

int32_t CUrlIsValid(const CUrl* url)
{
    return url && url->text && url->parts ? 1 : 0;
}

int32_t CUrlSchemeCode(const CUrl* url)
{
    return url ? url->scheme : 0;
}

// Null also means that a valid address lacks this part. The text belongs to the CUrl and lasts no
// longer than it does.
const char* CUrlPart(const CUrl* url, int32_t index)
{
    if (!CUrlIsValid(url) || index < 0 || index >= CURL_PARTS)
        return nullptr;
    return url->parts[index];
}

int32_t CUrlHasUrlPrefix(const CUrl* url)
{
    return CUrlIsValid(url) && strncasecmp(url->text, "url:", 4) == 0 ? 1 : 0;
}

const char* CUrlUser(const CUrl* url) { return CUrlPart(url, CURL_USER); }
const char* CUrlPassword(const CUrl* url) { return CUrlPart(url, CURL_PASSWORD); }
const char* CUrlHost(const CUrl* url) { return CUrlPart(url, CURL_HOST); }
const char* CUrlPortText(const CUrl* url) { return CUrlPart(url, CURL_PORT); }
const char* CUrlPath(const CUrl* url) { return CUrlPart(url, CURL_PATH); }

namespace {

// Where the authority ("user:password@host:port") of an address begins, after its "//";
// null when the address has none.
const char* UrlAuthorityStart(const char* address)
{
    const char* cursor = UrlSchemeStart(address);
    size_t k = strcspn(cursor, "=;/#?:");
    if (cursor[k] == ':')
        cursor += k + 1;
    if (cursor[0] != '/' || cursor[1] != '/')
        return nullptr;
    return cursor + 2;
}

} // namespace

std::string CUrlWithoutUserInfo(const char* address)
{
    if (!address)
        return std::string();
    std::string result(address);
    const char* cursor = UrlAuthorityStart(address);
    if (!cursor)
        return result;
    size_t s = strcspn(cursor, "/@");
    if (cursor[s] == '@')
        result.erase((size_t)(cursor - address), s + 1);
    return result;
}

std::string CUrlRequestPath(const char* address)
{
    if (!address)
        return "/";
    const char* cursor = UrlAuthorityStart(address);
    if (cursor) {
        cursor += strcspn(cursor, "/@");
        if (*cursor == '@')
            cursor += 1 + strcspn(cursor + 1, "/");
    } else {
        // No authority: what follows the scheme is the path.
        cursor = UrlSchemeStart(address);
        size_t k = strcspn(cursor, "=;/#?:");
        if (cursor[k] == ':')
            cursor += k + 1;
    }
    std::string path = *cursor == '/' ? "" : "/";
    return path.append(cursor);
}
