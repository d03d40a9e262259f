// A stand-in for the engine and the shell around the runtime, for programs that use the
// runtime, the native reader and writer without the program: the generator, and the tests
// that check the generated files. It keeps the engine record with its open-file table,
// answers the runtime's callbacks (progress bar, error box, building, view map) without a
// window, and opens a referenced file by name through a caller's function.
#pragma once

#include <stdint.h>
#include <functional>
#include <string>
#include <vector>
#include "kvdr.h"
#include "kvengine.h"

namespace cg {

// Starts the renderer, the 3D Studio converter and the engine record.
bool HostStart(std::string& error);
void HostStop();

// Finds the bytes of a file that some open file refers to, by its file-table name (the last
// path component, any case); false when there is none.
using HostFinder = std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)>;
void HostFinderSet(HostFinder finder);

// Reads a native file from bytes (kept by the caller while the file is read) into a new
// RFile whose FileT bears name. The file is not yet open.
ResultCode HostRead(const std::vector<uint8_t>& bytes, const std::string& name, RFile** out);
// Adds a file to the open-file table; its slot, or a negative number.
int32_t HostAdd(RFile* file);
// The open file with that identifier, or null.
RFile* HostFind(const SummaryID& id);
// Adds a read file to the open-file table and declares, compiles and links it, as opening
// does; the first failure of those steps (8 included) is returned.
ResultCode HostOpen(RFile* file);
// Takes a file out of the open-file table (when it is there) and deletes it.
ResultCode HostClose(RFile* file);

// What the runtime reported through the shell's error box since the last call.
std::vector<std::string> HostReportsTake();

} // namespace cg
