// Line-oriented text sources: one statement per line, words separated by blanks, "quoted"
// words kept whole, '#' starting a comment. Statements take positional words and key=value
// parameters; an unknown or unused key is an error, so a typing slip cannot pass unseen.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cg {

// A fault in a source, reported as "file:line: message".
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Statement {
    std::string file;
    int line = 0;
    std::string keyword;
    std::vector<std::string> words;                 // positional words after the keyword
    std::map<std::string, std::string> params;      // key=value words

    [[noreturn]] void Fail(const std::string& message) const;

    // Positional words.
    size_t Count() const { return words.size(); }
    void ExpectCount(size_t n) const;
    double Number(size_t i) const;
    long Integer(size_t i) const;

    // Parameters; each one read is marked used.
    bool Has(const std::string& key) const;
    std::string Text(const std::string& key, const std::string& fallback) const;
    double Number(const std::string& key, double fallback) const;
    long Integer(const std::string& key, long fallback) const;
    std::vector<double> Numbers(const std::string& key, size_t n, const std::vector<double>& fallback) const;
    // Fails when a parameter was given that no reader asked for.
    void Done() const;

private:
    double ParseNumber(const std::string& text, const std::string& what) const;
    mutable std::map<std::string, bool> used_;
};

// Reads a source file into statements (blank and comment lines left out).
std::vector<Statement> ReadSource(const std::string& path);

} // namespace cg
