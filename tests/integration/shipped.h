// The shipped data files, opened as the program opens them: through the engine, started on
// the bin folder as the program's folder, which opens the files they refer to as well.
#pragma once
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../shared/fakeshell.h"
#include "kvdr.h"
#include "kvengine.h"

// Folders of this build.
std::string BinDir();       // ends with a backslash
std::string BuildDir();
std::vector<uint8_t> FileBytes(const std::string& path);

// A shipped file by its path under bin/ ("Catalog\\Furniture.kvc"), opened once and kept
// open; null (with a test failure) when it cannot be opened cleanly.
RFile* Shipped(const std::string& relative);

// Walks: every part definition of the file, and every part instance below a contents table
// (depth first), with its parent (null at the top).
std::vector<RPartDef*> PartDefs(RFile* file);
void ForEachPart(LHTable* contents, void* parent, const std::function<void(RPartInst*, void*)>& visit);

// The string at index of the file's first table, "" for none.
std::string StringOf(RFile* file, int32_t index);
std::string NameOf(RFile* file, const RSummary* summary);

// The definition with that identifier in the file, or null.
RPartDef* DefByID(RFile* file, SummaryID id);
inline SummaryID ID(uint32_t a, uint32_t b, uint32_t c) { return SummaryID{{a, b, c}}; }

// A definition's compiled property record, or null.
template <typename T> const T* RecordOf(const RPartDef* def)
{
    if (!def || !def->data || def->propOffset < 0 ||
        static_cast<size_t>(def->dataSize) < def->propOffset + sizeof(T))
        return nullptr;
    return reinterpret_cast<const T*>(def->data + def->propOffset);
}
