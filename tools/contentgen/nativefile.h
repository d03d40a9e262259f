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
#include "kvtypes.h"

namespace cg {

// The number of the built-in base definition of a part kind in the definitions file
// "univ.kvb" (its identifier (0, 0x016B3540, number)); 0 for kinds without one.
inline uint32_t BaseNumber(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE: return 96;
    case PART_MATERIAL: return 128;
    case PART_LIGHT: return 1018;
    case PART_3D: return 1020;
    case PART_BACKGROUND: return 117;
    case PART_SCENE: return 213;
    case PART_VIEW: return 181;
    case PART_DOCUMENT: return 224;
    default: return 0;
    }
}

std::vector<uint8_t> MakeNativeFile(const std::string& source);

// Closes what was opened for the data files.
void NativeFilesDone();

} // namespace cg
