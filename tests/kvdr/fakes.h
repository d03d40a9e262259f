// Recording fakes of the engine and shell functions the runtime calls, and small builders
// of runtime files for the tests.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "kvdr.h"
#include "kvengine.h"
#include "kvengine_private.h"
#include "uishell.h"
#include "../../kvdr/rmem.h"

struct FakeWorld {
    Engine engine{};            // the engine's record, with only its open-file table

    // Files the engine can open by name when the runtime asks (the "disk").
    std::map<std::string, RFile*> disk;
    std::vector<std::string> importOpens;

    std::vector<int32_t> treesDestroyed;
    bool viewerTable = true;
    ResultCode closeViewsResult = RC_OK;
    std::vector<RFile*> viewersClosed;

    std::vector<std::pair<ResultCode, std::string>> reports;
    std::vector<std::pair<uint32_t, int32_t>> toolbar;

    bool barShown = false;
    int32_t barValue = 0;
    std::vector<int32_t> barValues;
    std::vector<std::string> barTexts;

    int32_t undoListsDeleted = 0;
    int32_t undoListsMade = 0;
    int32_t barResets = 0;

    // The engine's builders: {kind of the built twin, parent, twin} in call order.
    struct Build {
        PartKind kind;
        RPartInst* parent;
        RPartInst* inst;
    };
    std::vector<Build> builds;
    ResultCode buildResult = RC_OK;

    std::vector<RFile*> viewMapsCompressed;

    // EdInstInitAssignPropsCreate: {parent, nested, path}.
    struct Assign {
        RPartInst* parent;
        RPartInst* nested;
        std::vector<uint16_t> path;
    };
    std::vector<Assign> assigns;
    ResultCode assignResult = RC_OK;

    // Pictures: each load reads dibRead bytes and makes a 2 x 2 picture.
    std::vector<std::string> dibLoads;
    ResultCode dibLoadResult = RC_OK;
    int32_t dibRead = 2;
    int32_t dibsDestroyed = 0;
    int32_t flips = 0;
};

FakeWorld& Fakes();
void FakesReset();              // a started engine with an empty open-file table
void FakeEngineStarted(bool started);

// A file as the reader leaves it: FileT on fileName, one string table, a summary with id
// and name, file-table entry 0 describing the file itself.
RFile* TestFileNew(FileKind kind, const char* fileName, SummaryID id, const char* name);
int32_t TestOpen(RFile* file);  // RFileAdd to the fake engine's open-file table

// Declarations with a summary of the given identifier (and name, when given).
RPartDef* TestPartDefAdd(RFile* file, PartKind kind, SummaryID id, const char* name = nullptr);
RNodeDef* TestNodeDefAdd(RFile* file, SummaryID id);

// A file-table entry as the reader makes it: its import table holds items for the given
// definitions (declaration slot and identifier).
int32_t TestEntryAdd(RFile* file, FileKind kind, const char* name, SummaryID id,
                     const std::vector<std::pair<int32_t, SummaryID>>& items);

// A part instance referring to (defIndex, fileTabIndex), added to decl's contents.
RPartInst* TestPartInstAdd(void* decl, PartKind kind, int32_t fileTabIndex, int32_t defIndex,
                           const char* name = nullptr);

// A node definition as compiling leaves it: a flat block of size bytes (copied from bytes
// when given, else zeros) and no contents.
RNodeDef* TestRecordDefAdd(RFile* file, SummaryID id, int32_t size, const void* bytes = nullptr);
// A node instance of declaration slot defIndex (or a BuiltinPrimitive) added to decl.
RNodeInst* TestNodeInstAdd(void* decl, int32_t defIndex, int32_t fileTabIndex = 0);

std::string Text(UStr s);
inline SummaryID ID(uint32_t a, uint32_t b, uint32_t c) { return SummaryID{{a, b, c}}; }

#include <gtest/gtest.h>

// Every test starts with a fresh fake engine and counts what the runtime makes from then on.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakesReset();
        gRMemTrack = 1;
        gRMemFailAfter = -1;
        start_ = RMemLive();
    }
    void TearDown() override { gRMemFailAfter = -1; }
    // What the runtime made since the test began and has not freed.
    long Made() const { return static_cast<long>(RMemLive()) - static_cast<long>(start_); }
    Engine* engine() { return &Fakes().engine; }
    LHTable* openFiles() { return Fakes().engine.openFiles; }

private:
    size_t start_ = 0;
};
