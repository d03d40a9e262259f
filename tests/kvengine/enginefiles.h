// Engine records and small open files built through the runtime, for the tests of the view
// map, the open-file search and the names.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "kvengine_private.h"
#include "../anyfile/scratchfolder.h"
#include "../filebytes.h"

inline SummaryID ID(uint32_t a, uint32_t b, uint32_t c) { return SummaryID{{a, b, c}}; }

// A new type '1' string (the caller frees it), and the text of any string ("" for none).
UStr Str(const char* text);
std::string TextOf(UStr s);

// A file as the reader leaves it: a FileT named fileName, one string table, a summary with
// the identifier and (when given) a name string, file-table entry 0; not open.
RFile* FileMake(const char* fileName, SummaryID id, const char* name = nullptr);
// Appends a string to the file's first table; its index.
int32_t StringAdd(RFile* file, const char* text);
// A file-table entry of file naming other, whose import table holds one item: the definition
// in declIndex of other with that identifier. The entry's index.
int32_t EntryAdd(RFile* file, RFile* other, int32_t declIndex, SummaryID defID);
// A part definition with a summary of that identifier, name and info (when given).
RPartDef* DefAdd(RFile* file, PartKind kind, SummaryID id, const char* name, const char* info = nullptr,
                 int32_t* slot = nullptr);
// A part instance of the kind added to decl's contents (or, for a document, to the file's
// declaration table); its slot is stored in *slot when given.
RPartInst* PartAdd(void* decl, PartKind kind, int32_t* slot = nullptr);
RPartInst* DocumentAdd(RFile* file, int32_t* slot = nullptr);

// Writes a native file of the kind with that identifier and summary flags to path, through the
// native writer and an engine record that must be set; false when it could not be written.
bool NativeFileWrite(const std::string& path, FileKind kind, SummaryID id, uint32_t flags = 0);

// With an engine record of the test's own, started through the record's seam; tear-down
// frees it with every file still open.
class EngineRecordTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int32_t Open(RFile* file);      // the open-file index
    Engine* engine = nullptr;
};

// With a program folder of the test's own ("Program" in a scratch folder), which the file
// services hand the engine; forgotten again afterwards.
class ProgramFolderTest : public EngineRecordTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ScratchFolder scratch;
    std::string program;
};
