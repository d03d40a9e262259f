// The calls that passed through a test's seams, in order. Header-only.
#pragma once

#include <stdint.h>
#include <algorithm>
#include <string>
#include <vector>

struct Call {
    std::string name;
    std::vector<intptr_t> args;
    std::vector<std::string> texts;     // the text of each string argument, in order

    intptr_t Arg(size_t i) const { return i < args.size() ? args[i] : -1; }
    template <typename T>
    T Handle(size_t i) const { return reinterpret_cast<T>(Arg(i)); }
};

class CallLog {
public:
    void Add(Call call) { calls_.push_back(std::move(call)); }
    void Clear() { calls_.clear(); }
    const std::vector<Call>& All() const { return calls_; }

    std::vector<Call> Of(const std::string& name) const
    {
        std::vector<Call> found;
        for (const Call& c : calls_)
            if (c.name == name)
                found.push_back(c);
        return found;
    }

    int Count(const std::string& name) const { return static_cast<int>(Of(name).size()); }

    // The names of the calls, leaving out those in skip.
    std::vector<std::string> Names(const std::vector<std::string>& skip = {}) const
    {
        std::vector<std::string> names;
        for (const Call& c : calls_)
            if (std::find(skip.begin(), skip.end(), c.name) == skip.end())
                names.push_back(c.name);
        return names;
    }

private:
    std::vector<Call> calls_;
};
