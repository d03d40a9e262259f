// The engine started as the shell starts it, files opened through it, and native files that a
// test writes with the runtime and the project's writer.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kvengine_private.h"
#include "../anyfile/scratchfolder.h"
#include "../shared/fakeshell.h"
#include "enginefiles.h"

// The build's bin folder, with a trailing backslash.
std::string BinDir();
// Writes the test program's KVFILE resource id (a fixture project) to path.
bool ResourceWrite(int id, const std::string& path);
constexpr SummaryID kUnivID = {{0, 0x016B3540, 0}};

// A file the test writes: its definitions start from the base definitions of "univ.kvb",
// which must be open in the engine. Definitions are numbered (0, word, slot + 1).
class FixtureFile {
public:
    FixtureFile(FileKind kind, uint32_t word, const char* name);
    ~FixtureFile();
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    // A part definition of the kind named name; edit may change univ's base record, the
    // differences becoming initialisers of the definition. Its declaration slot. Numbered by
    // its slot unless a number is given.
    int32_t Def(PartKind kind, const char* name, const std::function<void(void*)>& edit = {}, uint32_t number = 0);
    // An instance of this file's definition at def, in the definition at slot; its contents slot.
    int32_t Inst(int32_t slot, int32_t def);
    // An instance in the definition at slot of a definition of another open file.
    int32_t InstOf(int32_t slot, const SummaryID& fileID, const SummaryID& defID);
    // An initialiser in the definition at slot giving the float at path the value.
    void Init(int32_t slot, const std::vector<uint16_t>& path, float value);
    SummaryID DefID(int32_t slot) const;
    RPartDef* DefAt(int32_t slot) const;
    // Writes the file to path, as a save does; false when it could not be.
    bool Write(const std::string& path);

    RFile* file = nullptr;
    SummaryID id{};
};

// With the engine started on a program folder of the test's own ("Program" in a scratch
// folder, holding a copy of the shipped "univ.kvb"), or on the bin folder. Tear-down closes
// every file (those with views through ESFileClose, the rest as the runtime does, with their
// world trees), checks that no window, view-map entry, tree node or renderer object of theirs
// is left, and stops the engine.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Start(const std::string& folder);      // when SetUp's program folder is not wanted
    std::string PathOf(const std::string& name) const { return program + "\\" + name; }

    // ESFileOpen of a name (typed '1'); the code.
    ResultCode Open(const std::string& name);
    // The open file whose name ends with name, or null; and its open-file index.
    RFile* FileNamed(const std::string& name) const;
    int32_t IndexOf(const RFile* file) const;
    // The view indices of the file's views, in view-index order.
    std::vector<int32_t> ViewsOf(const RFile* file) const;
    // The file node of the catalog at index in the world window's tree, or null.
    WorldTreeNode* TreeOf(int32_t index) const;
    int32_t OpenCount() const;
    // A new untitled project from the template of that label, as File > New makes it; the view
    // index of its first view (-1 when none was made).
    int32_t NewProject(const char* label = "Normal");
    // The objects a view index names (all null when it names nothing).
    EViewRef Resolve(int32_t view) const;
    // Closes a file as the runtime closes one that is no longer used (its tree first).
    void Close(RFile* file);
    void CloseAll();

    ScratchFolder scratch;
    std::string program;
    int32_t liveAtStart = 0;
    bool started = false;
};

// The nodes of the utility library's trees made and not yet freed (TreeNodeNew, TreeNodeDel
// seen on their way).
int32_t TreeNodesLive();
