// Floats appended to a byte buffer, little-endian as every format written here stores them.
#pragma once

#include <stdint.h>
#include <string.h>
#include <vector>
#include "byteorder.h"

namespace cg {

inline void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    LeAppend32(out, bits);
}

} // namespace cg
