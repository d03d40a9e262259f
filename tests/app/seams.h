// Seams between the program's frame and the shell (and the help entries of the file
// services): every call the frame makes through them is recorded and goes on to the real
// function, unless a test gives the answer itself. The seams are the linker's --wrap of each
// name defined in seams.cpp.
#pragma once

#include <stdint.h>
#include <functional>
#include <string>
#include <vector>
#include "../calllog.h"

namespace seams {

// Forgets calls, answers and hooks; the help entries and the shell's command line answer 0
// without showing anything.
void Reset();
// name answers value from now on instead of reaching the real function.
void Answer(const char* name, intptr_t value);
void Forward(const char* name);
// Runs before the answer (or the real call) of every call of name.
void Hook(const char* name, std::function<void(const Call&)> hook);

const std::vector<Call>& Calls();
std::vector<Call> CallsOf(const std::string& name);
int Count(const std::string& name);
// The names of the calls made so far, in order, leaving out those in skip.
std::vector<std::string> Names(const std::vector<std::string>& skip = {});
void Clear();       // forgets the calls only

} // namespace seams
