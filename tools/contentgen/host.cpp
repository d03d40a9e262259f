#include "host.h"

#include <ctype.h>
#include <stdio.h>
#include "anyfile.h"
#include "kvdbr.h"
#include "load3ds.h"
#include "render.h"
#include "uishell.h"

namespace cg {
namespace {

Engine gEngine{};
bool gStarted = false;
HostFinder gFinder;
std::vector<std::string> gReports;
// Bytes of files opened on the runtime's request; a memory file reads from them.
std::vector<std::vector<uint8_t>*> gKept;

std::string Text(UStr s)
{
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

std::string FileName(RFile* f)
{
    return f && f->file ? Text(f->file->name) : std::string();
}

RStringTable* FirstTable(RFile* f)
{
    LListItem* head = f && f->strings ? LListHead(f->strings) : nullptr;
    return head ? static_cast<RStringTable*>(head->data) : nullptr;
}

UStr StringAt(RFile* f, int32_t index)
{
    RStringTable* t = FirstTable(f);
    return t && index >= 0 && index < t->count ? t->strings[index] : nullptr;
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
    gEngine.openFiles = LHTableNew(8, 0);
    RInitBlock block{RINTERFACE_VERSION};
    if (!gEngine.openFiles || RInitialize(&block) != RC_OK || BRInitialize() != RC_OK) {
        error = "the runtime does not start";
        return false;
    }
    gStarted = true;
    return true;
}

void HostStop()
{
    if (!gStarted)
        return;
    for (int32_t s = LHTableHead(gEngine.openFiles); s >= 0; s = LHTableHead(gEngine.openFiles)) {
        RFile* f = RFileSub(&gEngine, s);
        if (!f)
            break;
        RFileDel(f);
    }
    LHTableDel(gEngine.openFiles);
    gEngine.openFiles = nullptr;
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
    if (f->file)
        f->file->name = UStrBuildCpy(nullptr, '1', name.c_str());
    if (!f->file || !f->file->name) {
        RFileDel(f);
        return RC_NOMEM;
    }
    ResultCode rc = BROpen(f);
    if (rc == RC_OK)
        rc = BRRead(f);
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
    return RFileAdd(&gEngine, file);
}

RFile* HostFind(const SummaryID& id)
{
    int32_t slot = EFileFind(gEngine.openFiles, nullptr, nullptr, nullptr, &id);
    return slot >= 0 ? static_cast<RFile*>(LHTableItemGet(gEngine.openFiles, slot)) : nullptr;
}

ResultCode HostOpen(RFile* file)
{
    if (HostAdd(file) < 0)
        return RC_FAIL;
    ResultCode rc = RFileDeclsInit(file);
    ResultCode compiled = rc == RC_OK ? RFileCompile(file) : rc;
    if (compiled != RC_OK && compiled != RC_FOUND_BY_ID)
        return compiled;
    rc = RFileLink(file);
    return rc != RC_OK ? rc : compiled;
}

ResultCode HostClose(RFile* file)
{
    RFileSubPtr(&gEngine, file);
    return RFileDel(file);
}

std::vector<std::string> HostReportsTake()
{
    std::vector<std::string> taken;
    taken.swap(gReports);
    return taken;
}

} // namespace cg

using cg::gEngine;

// ---- The engine's side ----------------------------------------------------------------------

extern "C" Engine* EngineGet(void)
{
    return cg::gStarted ? &gEngine : nullptr;
}

extern "C" int32_t EFileFind(LHTable* table, UStr, UStr fileName, void*, const SummaryID* id)
{
    if (!table)
        return SLOT_BAD_TABLE;
    for (int32_t s = LHTableHead(table); id && s >= 0; s = LHTableItemNext(table, s)) {
        RFile* f = static_cast<RFile*>(LHTableItemGet(table, s));
        if (f && f->prop.summary && IDCompare(&f->prop.summary->id, id) == 1)
            return s;
    }
    std::string wanted = cg::LastComponent(cg::Text(fileName));
    for (int32_t s = LHTableHead(table); !wanted.empty() && s >= 0; s = LHTableItemNext(table, s)) {
        RFile* f = static_cast<RFile*>(LHTableItemGet(table, s));
        if (f && cg::LastComponent(cg::FileName(f)) == wanted)
            return s;
    }
    return SLOT_NONE;
}

extern "C" ResultCode ESImportFileOpen(UStr name, RFile** file, int32_t* index)
{
    std::string wanted = cg::LastComponent(cg::Text(name));
    auto* bytes = new std::vector<uint8_t>;
    if (!cg::gFinder || !cg::gFinder(wanted, *bytes)) {
        delete bytes;
        return RC_FILE_NOT_FOUND;
    }
    cg::gKept.push_back(bytes);
    RFile* f = nullptr;
    ResultCode rc = cg::HostRead(*bytes, wanted, &f);
    if (rc != RC_OK)
        return rc;
    rc = cg::HostOpen(f);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID) {
        cg::HostClose(f);
        return rc;
    }
    *file = f;
    *index = f->openFileIndex;
    return RC_OK;
}

extern "C" ResultCode ESWorldTreeDestroy(int32_t)
{
    return RC_OK;
}

extern "C" UStr ESummaryNameGet(RFile* file, RPartInst* inst)
{
    if (!inst)
        return nullptr;
    if (inst->summary && inst->summary->nameIndex >= 0)
        return cg::StringAt(file, inst->summary->nameIndex);
    RPartDef* def = inst->def;
    return def && def->summary ? cg::StringAt(def->file, def->summary->nameIndex) : nullptr;
}

extern "C" UStr EdFileSummaryNameGet(RFile* file)
{
    return file && file->prop.summary ? cg::StringAt(file, file->prop.summary->nameIndex) : nullptr;
}

// Names as shown are only needed for copying to the clipboard, which nothing here does.
extern "C" ResultCode ENameFromSummaryBasic(RFile*, RPartInst*, UStr*)
{
    return RC_FAIL;
}

extern "C" ResultCode EInfoFromSummaryBasic(RFile*, RPartInst*, UStr*)
{
    return RC_FAIL;
}

extern "C" EClipBoardItem* EClipBoardItemNew(PartKind, InstSrc*)
{
    return nullptr;
}

extern "C" ResultCode EClipBoardItemDel(EClipBoardItem*)
{
    return RC_OK;
}

extern "C" ResultCode EClipBoardItemAdd(EClipBoardItem*)
{
    return RC_FAIL;
}

// No views here: nothing to renumber.
extern "C" ResultCode EViewMapCompress(RFile*)
{
    return RC_OK;
}

extern "C" ResultCode EdInstInitAssignPropsCreate(RPartInst*, RPartInst*, uint16_t*, int32_t)
{
    return RC_FAIL;
}

// Nothing is built for display.
extern "C" ResultCode EBuildPart(RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildDeclLight(RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildDecl3d(RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBuildInsertedView(RFile*, RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EUndoListNew(LList** list)
{
    *list = LListNew();
    return *list ? RC_OK : RC_NOMEM;
}

extern "C" ResultCode EUndoListDel(LList* list)
{
    return LListDel(list);
}

// Embedded pictures are not decoded here.
extern "C" ResultCode EDIBLoad(HGLOBAL*, FileT*, const char*)
{
    return RC_FAIL;
}

extern "C" ResultCode EBitmapCreateFromDIB(HBITMAP*, HGLOBAL, HDC)
{
    return RC_FAIL;
}

extern "C" ResultCode EBitmapUpSideDown(HBITMAP*, HDC)
{
    return RC_FAIL;
}

extern "C" ResultCode EDIBDestroy(HGLOBAL dib)
{
    if (dib)
        GlobalFree(dib);
    return RC_OK;
}

// ---- The shell's side -------------------------------------------------------------------------

extern "C" ResultCode SEProgressBarDisplay(void)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarTextSet(const char*, const char*)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t)
{
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t)
{
    return RC_OK;
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return 0;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    return RC_OK;
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    cg::gReports.push_back("error " + std::to_string(code) + ": " + cg::Text(fileName));
    return RC_OK;
}

extern "C" ResultCode SEToolbarEnable(uint32_t, int32_t)
{
    return RC_OK;
}

extern "C" HTable* SObjViewTableGet(void)
{
    return nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile*)
{
    return RC_OK;
}
