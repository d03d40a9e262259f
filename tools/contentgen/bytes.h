// Little-endian numbers appended to a byte buffer, as every format written here stores them.
#pragma once

#include <stdint.h>
#include <string.h>
#include <vector>

namespace cg {

inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    Put32(out, bits);
}

} // namespace cg
