/*
 * Brings up the renderer, the 3D Studio converter and the runtime, then takes native files from
 * bytes in memory to linked entries in the engine's open-file table. A file passes through
 * reading, adding, declaring, compiling and linking; when it refers to another, the import path
 * asks the registered finder for bytes and repeats those steps. The finder, the bytes kept for
 * imported files and the noted errors are shared by the whole process, so HostStart has to come
 * before opening and HostStop after the last use.
 */
#include "host.h"

#include <ctype.h>
#include <stdio.h>
#include "anyfile.h"
#include "kvdbr.h"
#include "load3ds.h"
#include "render.h"
#include "kvengine_private.h"

namespace cg {
namespace {

bool gStarted = false;
HostFinder gFinder;
std::vector<std::string> gReports;
// Bytes of files opened on the runtime's request; a memory file reads from them.
std::vector<std::vector<uint8_t>*> gKept;

std::string Text(UStr s)
{
    // The first character is a mark, '1' or '*', and the text follows it: "1abc" gives "abc". Null
    // or another mark gives an empty string.
    return s && (s[0] == '1' || s[0] == '*') ? std::string(s + 1) : std::string();
}

std::string LastComponent(const std::string& s)
{
    size_t cut = s.find_last_of("\\/");
    std::string last = cut == std::string::npos ? s : s.substr(cut + 1);
    for (char& c : last)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return last;
}

} // namespace

bool HostStart(std::string& error)
{
    if (gStarted)
        return true;
    int32_t word = 4;
    if (!RenderOpen("MSWindows", 0)) {
        error = "the renderer does not start";
        return false;
    }
    if (!Imp3DS_Initialize(&word)) {
        RenderClose();
        error = "the 3D Studio converter does not start";
        return false;
    }
    Engine* engine = EngineNew();
    RInitBlock block{RINTERFACE_VERSION};
    if (!engine || RInitialize(&block) != RC_OK || BRInitialize() != RC_OK) {
        error = "the runtime does not start";
        return false;
    }
    EngineSet(engine);
    gStarted = true;
    return true;
}

void HostStop()
{
    if (!gStarted)
        return;
    // The engine's record closes the files still open.
    EngineDel(EngineGet());
    EngineSet(nullptr);
    // Freed only after the engine record is gone, because files it still held open may read from
    // these bytes.
    for (auto* bytes : gKept)
        delete bytes;
    gKept.clear();
    BRTerminate();
    RTerminate();
    Imp3DS_Uninitialize();
    RenderClose();
    gStarted = false;
}

void HostFinderSet(HostFinder finder)
{
    gFinder = std::move(finder);
}

ResultCode HostRead(const std::vector<uint8_t>& bytes, const std::string& name, RFile** out)
{
    *out = nullptr;
    RFile* f = RFileNew();
    if (!f)
        return RC_NOMEM;
    f->file = MemInputFileTNew(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    // The '1' in front is one of the two marks that Text strips again.
    if (f->file)
        f->file->name = UStrBuildCpy(nullptr, '1', name.c_str());
    if (!f->file || !f->file->name) {
        RFileDel(f);
        return RC_NOMEM;
    }
    ResultCode rc = BROpen(f);
    if (rc == RC_OK)
        rc = BRRead(f);
    // Closing happens even after a failed read, and the read's error takes precedence over the one
    // from closing.
    ResultCode closed = BRClose(f);
    if (rc == RC_OK)
        rc = closed;
    if (rc != RC_OK) {
        RFileDel(f);
        return rc;
    }
    *out = f;
    return RC_OK;
}

int32_t HostAdd(RFile* file)
{
    return RFileAdd(EngineGet(), file);
}

RFile* HostFind(const SummaryID& id)
{
    Engine* engine = EngineGet();
    int32_t slot = engine ? EFileFind(engine->openFiles, nullptr, nullptr, nullptr, &id) : SLOT_BAD_TABLE;
    return slot >= 0 ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, slot)) : nullptr;
}

ResultCode HostOpen(RFile* file)
{
    if (HostAdd(file) < 0)
        return RC_FAIL;
    ResultCode rc = RFileDeclsInit(file);
    ResultCode compiled = rc == RC_OK ? RFileCompile(file) : rc;
    // RC_FOUND_BY_ID does not stop the opening: the file is still linked, and the code is handed
    // back if linking succeeds.
    if (compiled != RC_OK && compiled != RC_FOUND_BY_ID)
        return compiled;
    rc = RFileLink(file);
    return rc != RC_OK ? rc : compiled;
}

ResultCode HostClose(RFile* file)
{
    RFileSubPtr(EngineGet(), file);
    return RFileDel(file);
}

ResultCode HostImportOpen(UStr name, RFile** file, int32_t* index)
{
    std::string wanted = LastComponent(Text(name));
    auto* bytes = new std::vector<uint8_t>;
    if (!gFinder || !gFinder(wanted, *bytes)) {
        delete bytes;
        return RC_FILE_NOT_FOUND;
    }
    // Kept before reading starts, so the bytes stay owned here until HostStop even if a later step
    // fails.
    gKept.push_back(bytes);
    RFile* f = nullptr;
    ResultCode rc = HostRead(*bytes, wanted, &f);
    if (rc != RC_OK)
        return rc;
    rc = HostOpen(f);
    // A file found by identifier counts as opened, and the importer gets RC_OK for it.
    if (rc != RC_OK && rc != RC_FOUND_BY_ID) {
        HostClose(f);
        return rc;
    }
    *file = f;
    *index = f->openFileIndex;
    return RC_OK;
}

void HostReport(ResultCode code, UStr fileName)
{
    gReports.push_back("error " + std::to_string(code) + ": " + Text(fileName));
}

std::vector<std::string> HostReportsTake()
{
    std::vector<std::string> taken;
    taken.swap(gReports);
    return taken;
}

} // namespace cg
