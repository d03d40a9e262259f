// What the VRML and HTML writers share: the text of typed strings in the encodings the files
// use, numbers that are always finite, and whole files written by replacement.
#pragma once
#include <string>
#include "kvdrv.h"

namespace kvdrv {

// A type '1' string's text (the ANSI code page) as UTF-8, or with every character outside
// ASCII as '?'.
std::string Utf8(const char* ansi);
std::string Ascii(const char* ansi);

// A float as text; not a number and infinity come out as 0.
std::string Num(float v);

// The bytes replace the file at path only when they were all written: 0 or the file code.
ResultCode FileWriteWhole(const std::string& path, const std::string& bytes);

// The path's folder with its separator ("" for none), and its last component without the
// extension.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

// The property record of an instance-tree part, or null.
template <typename Record>
const Record* PropsOf(const RPartInst* inst)
{
    return inst && inst->propLoc != 0 && inst->propLoc != -1 ? reinterpret_cast<const Record*>(inst->propLoc) : nullptr;
}

} // namespace kvdrv
