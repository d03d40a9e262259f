// Short sounds (".tone" sources), written as RIFF WAVE files of 8-bit mono PCM:
//   tone rate=22050 bits=8 ms=40 freq=1200 decay=8
// one statement: a sine of freq Hz lasting ms milliseconds at
// rate samples per second, its loudness falling as exp(-decay * t / length).
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

std::vector<uint8_t> MakeTone(const std::string& input);

} // namespace cg
