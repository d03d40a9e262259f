/*
 * Starts the engine once on the build's bin folder and gives the tests opened files with ways to
 * walk and query them. The environment is registered during static initialisation, so the engine
 * is running before the first test asks for a file. Shipped opens each path through the engine
 * once and keeps the result in gShipped, so tests share one live model and see each other's
 * changes to it. The walks and lookups read that model's tables, telling objects apart by the type
 * code each begins with.
 */
#include "shipped.h"
#include "../shared/openfilenamed.h"

#include <windows.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

UStr Typed(const std::string& text)
{
    return UStrBuildCpy(nullptr, '1', text.c_str());
}

// Starts the engine once for the whole run on the bin folder, as the program's folder; files
// it opens stay open till the end.
class EngineStart : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string bin = BinDir();
        // Drops the trailing backslash: "C:\b\bin\" is handed over as "C:\b\bin".
        UStr folder = Typed(bin.substr(0, bin.size() - 1));
        ASSERT_EQ(FilePathSystemSet(folder), RC_OK);
        UStrDel(folder);
        ASSERT_EQ(ESInitialize(nullptr), RC_OK);
    }
    void TearDown() override { ESTerminate(); }
};

// GoogleTest owns the environment and deletes it; the variable exists so that the registration
// runs at load.
const auto* gEngine = ::testing::AddGlobalTestEnvironment(new EngineStart);

std::map<std::string, RFile*> gShipped;

} // namespace

std::string BuildDir()
{
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    // The test lives in <build>\tests.
    path = path.substr(0, path.find_last_of('\\'));
    // Two cuts, the second keeping its backslash: C:\b\tests\t.exe becomes C:\b\tests, then C:\b\.
    return path.substr(0, path.find_last_of('\\') + 1);
}

std::string BinDir()
{
    return BuildDir() + "bin\\";
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RFile* Shipped(const std::string& relative)
{
    auto it = gShipped.find(relative);
    // A failed open is remembered as null too, so later calls return null without trying again or
    // reporting a second failure.
    if (it != gShipped.end())
        return it->second;
    std::string path = BinDir() + relative;
    UStr name = Typed(path);
    ResultCode rc = ESFileOpen(name);
    UStrDel(name);
    // Taken even when the open fails, so that its messages do not turn up in a later check of the
    // reports.
    std::vector<std::string> reports = FakeShellReportsTake();
    EXPECT_EQ(rc, RC_OK) << path << " does not open cleanly";
    EXPECT_TRUE(reports.empty()) << path << ": " << (reports.empty() ? "" : reports[0]);
    // Opened already because another file refers to it: that one is the open file.
    size_t cut = relative.find_last_of('\\');
    // The lookup goes by bare file name: "Catalog\\Furniture.kvc" is sought as "Furniture.kvc".
    RFile* f = rc == RC_OK ? OpenFileNamed(cut == std::string::npos ? relative : relative.substr(cut + 1)) : nullptr;
    EXPECT_NE(f, nullptr) << path << " is not open";
    gShipped[relative] = f;
    return f;
}

std::vector<RPartDef*> PartDefs(RFile* file)
{
    std::vector<RPartDef*> defs;
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s)) {
        void* obj = LHTableItemGet(file->decls, s);
        if (obj && *static_cast<DeclTypeCode*>(obj) == DECL_PART_DEF)
            defs.push_back(static_cast<RPartDef*>(obj));
    }
    return defs;
}

void ForEachPart(LHTable* contents, void* parent, const std::function<void(RPartInst*, void*)>& visit)
{
    for (int32_t s = contents ? LHTableHead(contents) : -1; s >= 0; s = LHTableItemNext(contents, s)) {
        void* obj = LHTableItemGet(contents, s);
        if (!obj || *static_cast<DeclTypeCode*>(obj) != DECL_PART_INST)
            continue;
        RPartInst* p = static_cast<RPartInst*>(obj);
        // The parent is visited before its contents, which are read only after the visit returns.
        visit(p, parent);
        ForEachPart(p->contents, p, visit);
    }
}

std::string StringOf(RFile* file, int32_t index)
{
    LListItem* head = file && file->strings ? LListHead(file->strings) : nullptr;
    RStringTable* t = head ? static_cast<RStringTable*>(head->data) : nullptr;
    // Stored strings begin with a lead character. Only '1' is accepted and the text follows it, so
    // "1Doc" gives "Doc"; any other lead gives "".
    if (!t || index < 0 || index >= t->count || !t->strings[index] || t->strings[index][0] != '1')
        return "";
    return t->strings[index] + 1;
}

std::string NameOf(RFile* file, const RSummary* summary)
{
    return summary ? StringOf(file, summary->nameIndex) : "";
}

RPartDef* DefByID(RFile* file, SummaryID id)
{
    void* found = nullptr;
    // The identifier may belong to another sort of declaration, so the type code is checked before
    // the cast.
    if (!file || RDeclFromID(file, &id, &found) != RC_OK || !found ||
        *static_cast<DeclTypeCode*>(found) != DECL_PART_DEF)
        return nullptr;
    return static_cast<RPartDef*>(found);
}
