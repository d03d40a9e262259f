/* A URL as it may be stored or shown: its user information keeps the user name and drops the
   password ("ftp://user:secret@host/x" gives "ftp://user@host/x"); any other text is kept.
   C++ only, header-only. */
#ifndef URLPASSWORD_H
#define URLPASSWORD_H

#include <string>

inline std::string UrlWithoutPassword(const char* url)
{
    std::string s(url ? url : "");
    size_t scheme = s.find("://");
    if (scheme == std::string::npos)
        return s;
    size_t start = scheme + 3;
    size_t end = s.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = s.size();
    size_t at = s.rfind('@', end);
    if (at == std::string::npos || at < start)
        return s;
    size_t colon = s.find(':', start);
    if (colon != std::string::npos && colon < at)
        s.erase(colon, at - colon);
    return s;
}

#endif
