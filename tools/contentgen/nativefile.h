// Native data files (".kvsrc" sources) made with the runtime and the project's own writer.
// The runtime builds the file as the editors would: definitions by their built-in base
// definitions and the differences of their records as property initialisers, references by
// identifier. The written bytes are read back through the reader, opened (declared,
// compiled, linked) and checked before they are accepted. Imported files are made first, in
// memory, and stay open for the files that use them.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

std::vector<uint8_t> MakeNativeFile(const std::string& source);

// Closes what was opened for the data files.
void NativeFilesDone();

} // namespace cg
