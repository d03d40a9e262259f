// Field names of the property records, for the "set" and "with" lines of data-file sources.
// Names are the members of the engine's record structures ("size", "material.color",
// "camera.target"); their offsets come from those structures and their kinds (integer or
// float) from the engine's layout table, so a source can only write what a record holds.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include "kvengine.h"

namespace cg {

// Checks that the layout table describes every record without gaps: each type's fields lie
// end to end and fill exactly its size, nested types have smaller numbers than their users
// and primitives are 4 bytes. A node definition per type then compiles to the record itself.
bool LayoutCheck(std::string& error);

// The primitive words of a named field: byte offset in the record of type, and the kind of
// each word (PRIM_INT32 or PRIM_FLOAT). False with a reason for an unknown name.
struct FieldWords {
    int32_t offset = 0;
    std::vector<int32_t> kinds;
};
bool FieldFind(EPropTypeId type, const std::string& name, FieldWords& out, std::string& error);

// Writes values (numbers as text) into the named field of a record of type.
bool FieldSet(EPropTypeId type, uint8_t* record, const std::string& name, const std::vector<std::string>& values,
              std::string& error);

} // namespace cg
