// URL parsing of the Internet modules (internal to anyfile).
#ifndef ANYFILE_NET_URL_H
#define ANYFILE_NET_URL_H

#include <stdint.h>
#include <string>

enum {
    CURL_SCHEME = 0,
    CURL_USER = 1,
    CURL_PASSWORD = 2,
    CURL_HOST = 3,
    CURL_PORT = 4,
    CURL_HOSTPORT = 5,
    CURL_PATH = 6,
    CURL_PARTS = 10
};

enum { CURL_FTP = 1, CURL_HTTP = 2 };

// An address split into its parts once, at construction. Valid when it has both its text and
// its parts; a failed parse frees both, so every part of an invalid CUrl reads as null.
struct CUrl {
    char* text = nullptr;
    char** parts = nullptr;
    int32_t scheme = 0;
    // Set when the raw text or a decoded user, password, host, port or path holds a control
    // byte (below 0x20, or 0x7F): such a part must never reach a command or request line.
    bool unsafe = false;

    explicit CUrl(const char* address);
    ~CUrl();
    CUrl(const CUrl&) = delete;
    CUrl& operator=(const CUrl&) = delete;
};

int32_t     CUrlParse(CUrl* url);
// Decodes percent escapes in place; returns the decoded length (a %00 yields a zero byte).
size_t      CUrlDecode(char* text);
int32_t     CUrlSchemeCode(const CUrl* url);          // 0 for a null CUrl
const char* CUrlPart(const CUrl* url, int32_t index); // null for a null or invalid CUrl
int32_t     CUrlIsValid(const CUrl* url);
int32_t     CUrlHasUrlPrefix(const CUrl* url);        // the text begins with "url:"
const char* CUrlUser(const CUrl* url);
const char* CUrlPassword(const CUrl* url);
const char* CUrlHost(const CUrl* url);
const char* CUrlPortText(const CUrl* url);
const char* CUrlPath(const CUrl* url);

// The address text without its user information ("name:password@"), for every copy that is
// sent as a request line, logged, shown or stored.
std::string CUrlWithoutUserInfo(const char* address);
// The path and query of an address as written ("/" when it has none): the request target a
// server is asked for directly.
std::string CUrlRequestPath(const char* address);

#endif
