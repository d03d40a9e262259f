// The runtime, the native reader and writer without the program, for the generator and the
// tests that check the generated files: it starts them with the engine's own record (through
// the record's seam), reads and opens files from bytes, and opens a referenced file by name
// through a caller's function.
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

// Opens a file that an open file refers to, found by its last name component through the
// finder, as the engine's ESImportFileOpen does.
ResultCode HostImportOpen(UStr name, RFile** file, int32_t* index);

// The error boxes noted through HostReport since the last call, "error CODE: NAME" each.
void HostReport(ResultCode code, UStr fileName);
std::vector<std::string> HostReportsTake();

} // namespace cg
