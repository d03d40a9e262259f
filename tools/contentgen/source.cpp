/*
 * Reads line-based sources into statements and hands out their values with checks. ReadSource
 * takes a line's first word as the keyword and sorts the rest into positional words and key=value
 * parameters. The accessors convert these when asked and throw a SourceError that names file, line
 * and keyword. Text notes the keys it returns in used_, and Done compares that with what was
 * given, so Done belongs after a caller's last parameter read.
 */
#include "source.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <fstream>
#include <sstream>

namespace cg {
namespace {

// Quote marks switch splitting at blanks and # off and on and are dropped themselves: label="a b"c
// is the one word label=a bc, and "" is an empty word. There is no escape for a quote mark.
std::vector<std::string> SplitWords(const std::string& text, const std::string& where)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        bool quoted = false;
        while (i < text.size()) {
            c = text[i];
            if (c == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            // A # is left unconsumed here, so the outer loop meets it and drops the rest of the
            // line.
            if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '#'))
                break;
            word += c;
            ++i;
        }
        if (quoted)
            throw SourceError(where + ": unterminated quote");
        words.push_back(word);
    }
    return words;
}

} // namespace

void Statement::Fail(const std::string& message) const
{
    throw SourceError(file + ":" + std::to_string(line) + ": " + keyword + ": " + message);
}

void Statement::ExpectCount(size_t n) const
{
    if (words.size() != n)
        Fail("expects " + std::to_string(n) + " values, got " + std::to_string(words.size()));
}

double Statement::ParseNumber(const std::string& text, const std::string& what) const
{
    errno = 0;
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    // The end test refuses trailing text such as 12px, errno an overflow, and isfinite the words
    // inf and nan that strtod accepts. Empty text needs its own test, as strtod then stops at the
    // terminator and gives 0.
    if (text.empty() || *end || errno || !isfinite(v))
        Fail(what + " is not a number: \"" + text + "\"");
    return v;
}

double Statement::Number(size_t i) const
{
    if (i >= words.size())
        Fail("value " + std::to_string(i + 1) + " is missing");
    return ParseNumber(words[i], "value " + std::to_string(i + 1));
}

long Statement::Integer(size_t i) const
{
    double v = Number(i);
    // The bound keeps the cast within a 32-bit long; 1e3 passes as 1000, 2.5 fails.
    if (v != floor(v) || fabs(v) > 1e9)
        Fail("value " + std::to_string(i + 1) + " is not a whole number");
    return static_cast<long>(v);
}

bool Statement::Has(const std::string& key) const
{
    // Asking does not mark the key as used, so a key that is merely tested here still fails in
    // Done.
    return params.count(key) != 0;
}

std::string Statement::Text(const std::string& key, const std::string& fallback) const
{
    auto it = params.find(key);
    if (it == params.end())
        return fallback;
    used_[key] = true;
    return it->second;
}

double Statement::Number(const std::string& key, double fallback) const
{
    if (!Has(key))
        return fallback;
    return ParseNumber(Text(key, ""), key);
}

long Statement::Integer(const std::string& key, long fallback) const
{
    double v = Number(key, static_cast<double>(fallback));
    if (v != floor(v) || fabs(v) > 1e9)
        Fail(key + " is not a whole number");
    return static_cast<long>(v);
}

std::vector<double> Statement::Numbers(const std::string& key, size_t n, const std::vector<double>& fallback) const
{
    // The fallback is returned as it is, without comparing its size with n.
    if (!Has(key))
        return fallback;
    std::string text = Text(key, "");
    std::vector<double> values;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // For the last piece comma is npos, and substr cuts the oversized count at the end of the
        // text. An empty piece, as in 1,,2, fails in ParseNumber.
        values.push_back(ParseNumber(text.substr(start, comma - start), key));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != n)
        Fail(key + " needs " + std::to_string(n) + " comma-separated numbers");
    return values;
}

void Statement::Done() const
{
    for (const auto& p : params)
        if (!used_.count(p.first))
            Fail("unknown parameter " + p.first);
}

std::vector<Statement> ReadSource(const std::string& path)
{
    // In binary mode a carriage return before the newline stays in the text; SplitWords treats it
    // as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError(path + ": cannot be read");
    std::vector<Statement> statements;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::vector<std::string> words = SplitWords(text, path + ":" + std::to_string(number));
        if (words.empty())
            continue;
        Statement s;
        s.file = path;
        s.line = number;
        s.keyword = words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            size_t eq = words[i].find('=');
            // The first equals sign splits, so a=b=c is key a with value b=c; a word starting with
            // one has no key and stays positional. Quotes are already gone, so a quoted word can
            // be a parameter too.
            if (eq != std::string::npos && eq > 0) {
                std::string key = words[i].substr(0, eq);
                if (s.params.count(key))
                    s.Fail("parameter " + key + " given twice");
                s.params[key] = words[i].substr(eq + 1);
            } else {
                s.words.push_back(words[i]);
            }
        }
        statements.push_back(std::move(s));
    }
    return statements;
}

} // namespace cg
