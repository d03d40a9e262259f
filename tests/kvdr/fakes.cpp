#include "fakes.h"
#include <string.h>
#include <algorithm>

namespace {

FakeWorld* gWorld = nullptr;

UStr TestUStr(const char* text)
{
    return UStrBuildCpy(nullptr, '1', text);
}

} // namespace

FakeWorld& Fakes()
{
    return *gWorld;
}

void FakesReset()
{
    if (gWorld && gWorld->engine.openFiles)
        LHTableDel(gWorld->engine.openFiles);
    delete gWorld;
    gWorld = new FakeWorld;
    gWorld->engine.openFiles = LHTableNew(8, 0);
    EngineSet(&gWorld->engine);
}

void FakeEngineStarted(bool started)
{
    EngineSet(started ? &gWorld->engine : nullptr);
}

std::string Text(UStr s)
{
    return s && s[0] == '1' ? std::string(s + 1) : std::string();
}

// ---- Engine ---------------------------------------------------------------------------

extern "C" ResultCode ESImportFileOpen(UStr name, RFile** file, int32_t* index)
{
    gWorld->importOpens.push_back(Text(name));
    auto it = gWorld->disk.find(Text(name));
    if (it == gWorld->disk.end())
        return RC_FILE_NOT_FOUND;
    RFile* f = it->second;
    gWorld->disk.erase(it);
    int32_t slot = RFileAdd(&gWorld->engine, f);
    if (slot < 0)
        return RC_FAIL;
    *file = f;
    *index = slot;
    return RC_OK;
}

extern "C" ResultCode ESWorldTreeDestroy(int32_t openFileIndex)
{
    gWorld->treesDestroyed.push_back(openFileIndex);
    return RC_OK;
}

extern "C" UStr EdFileSummaryNameGet(RFile* file)
{
    if (!file || !file->prop.summary || !file->strings || !LListHead(file->strings))
        return nullptr;
    RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
    int32_t i = file->prop.summary->nameIndex;
    return i >= 0 && i < t->count ? t->strings[i] : nullptr;
}

extern "C" ResultCode EUndoListDel(LList* list)
{
    ++gWorld->undoListsDeleted;
    return LListDel(list);
}

extern "C" ResultCode EUndoListNew(LList** list)
{
    *list = LListNew();
    ++gWorld->undoListsMade;
    return *list ? RC_OK : RC_NOMEM;
}

// The engine's view map is real; the runtime's calls of it are recorded on the way.
extern "C" ResultCode __real_EViewMapCompress(RFile* file);
extern "C" ResultCode __wrap_EViewMapCompress(RFile* file)
{
    gWorld->viewMapsCompressed.push_back(file);
    return __real_EViewMapCompress(file);
}

extern "C" ResultCode EdInstInitAssignPropsCreate(RPartInst* parent, RPartInst* nested, uint16_t* path, int32_t depth)
{
    gWorld->assigns.push_back({parent, nested, std::vector<uint16_t>(path, path + depth)});
    return gWorld->assignResult;
}

static ResultCode Built(PartKind kind, RPartInst* parent, RPartInst* inst)
{
    gWorld->builds.push_back({kind, parent, inst});
    return gWorld->buildResult;
}

extern "C" ResultCode EBuildPart(RPartInst* inst)
{
    return Built(inst ? inst->kind : -1, nullptr, inst);
}

extern "C" ResultCode EBuildDeclLight(RPartInst* scene, RPartInst* light)
{
    return Built(PART_LIGHT, scene, light);
}

extern "C" ResultCode EBuildDecl3d(RPartInst* scene, RPartInst* part)
{
    return Built(PART_3D, scene, part);
}

extern "C" ResultCode EBuildInsertedView(RFile*, RPartInst* scene, RPartInst* view)
{
    return Built(PART_VIEW, scene, view);
}

// ---- Pictures ---------------------------------------------------------------------------

extern "C" ResultCode EDIBLoad(HGLOBAL* dib, FileT* file, const char* extension)
{
    gWorld->dibLoads.push_back(extension);
    uint8_t skip[64];
    if (gWorld->dibRead > 0 && FileRead(file, skip, gWorld->dibRead) != RC_OK)
        return RC_FILE_EOF;
    // A 2 x 2 24-bit picture: header and two rows of 8 bytes.
    *dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 16);
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(*dib));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = 2;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 24;
    GlobalUnlock(*dib);
    return gWorld->dibLoadResult;
}

extern "C" ResultCode EBitmapCreateFromDIB(HBITMAP* bitmap, HGLOBAL dib, HDC dc)
{
    if (!dib || !dc)
        return RC_FAIL;
    *bitmap = CreateCompatibleBitmap(dc, 2, 2);
    return *bitmap ? RC_OK : RC_FAIL;
}

extern "C" ResultCode EBitmapUpSideDown(HBITMAP*, HDC)
{
    ++gWorld->flips;
    return RC_OK;
}

extern "C" ResultCode EDIBDestroy(HGLOBAL dib)
{
    if (dib) {
        GlobalFree(dib);
        ++gWorld->dibsDestroyed;
    }
    return RC_OK;
}

// ---- Shell ------------------------------------------------------------------------------

extern "C" ResultCode SEProgressBarDisplay(void)
{
    gWorld->barShown = true;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    gWorld->barShown = false;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarTextSet(const char* a, const char* b)
{
    gWorld->barTexts.push_back(std::string(a) + " " + b);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t value)
{
    if (!gWorld->barShown)
        return RC_FAIL;
    gWorld->barValue = value > 100 ? 100 : value;
    gWorld->barValues.push_back(gWorld->barValue);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t step)
{
    if (!gWorld->barShown)
        return RC_FAIL;
    return SEProgressBarValueSet(static_cast<uint16_t>(gWorld->barValue + step));
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return gWorld->barValue;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    ++gWorld->barResets;
    gWorld->barValue = 0;
    return gWorld->barShown ? RC_OK : RC_FAIL;
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    gWorld->reports.emplace_back(code, Text(fileName));
    return RC_OK;
}

extern "C" ResultCode SEToolbarEnable(uint32_t mask, int32_t enable)
{
    gWorld->toolbar.emplace_back(mask, enable);
    return RC_OK;
}

extern "C" HTable* SObjViewTableGet(void)
{
    static HTable* table = HTableNew(8);
    return gWorld->viewerTable ? table : nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile* file)
{
    gWorld->viewersClosed.push_back(file);
    return gWorld->closeViewsResult;
}

// ---- Builders -----------------------------------------------------------------------------

RFile* TestFileNew(FileKind kind, const char* fileName, SummaryID id, const char* name)
{
    RFile* f = RFileNew();
    f->prop.kind = kind;
    UStr n = TestUStr(fileName);
    f->file = FileTNew(n, 0);
    UStrDel(n);

    RStringTable* t = RStringTableNew();
    RStringTableAdd(f, t);
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name) {
        UStr text = TestUStr(name);
        RStringTableAddString(text, t);
        UStrDel(text);
        s->nameIndex = t->count - 1;
    }
    RSummaryAddToFile(f, s);

    RFileTabItem* self = RFileTabItemNew();
    self->kind = kind;
    self->id = id;
    self->name = RMemUStrText('1', fileName);
    RFileTabItemAdd(f, self);
    return f;
}

int32_t TestOpen(RFile* file)
{
    return RFileAdd(&gWorld->engine, file);
}

static RSummary* NamedSummary(RFile* file, SummaryID id, const char* name)
{
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name) {
        RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
        UStr text = TestUStr(name);
        RStringTableAddString(text, t);
        UStrDel(text);
        s->nameIndex = t->count - 1;
    }
    return s;
}

RPartDef* TestPartDefAdd(RFile* file, PartKind kind, SummaryID id, const char* name)
{
    RPartDef* d = RPartDefNew();
    d->kind = kind;
    RSummaryAddToDecl(d, NamedSummary(file, id, name));
    RPartDefAddToFile(file, d);
    return d;
}

RNodeDef* TestNodeDefAdd(RFile* file, SummaryID id)
{
    RNodeDef* d = RNodeDefNew();
    RSummaryAddToDecl(d, NamedSummary(file, id, nullptr));
    RNodeDefAddToFile(file, d);
    return d;
}

int32_t TestEntryAdd(RFile* file, FileKind kind, const char* name, SummaryID id,
                     const std::vector<std::pair<int32_t, SummaryID>>& items)
{
    RFileTabItem* e = RFileTabItemNew();
    e->kind = kind;
    e->id = id;
    e->name = RMemUStrText('1', name);
    e->imports = RMemHTableNew(8);
    for (const auto& it : items) {
        RImportItem* item = RImportItemNew();
        item->declIndex = it.first;
        item->id = it.second;
        HTableAdd(e->imports, item);
    }
    return RFileTabItemAdd(file, e);
}

RPartInst* TestPartInstAdd(void* decl, PartKind kind, int32_t fileTabIndex, int32_t defIndex, const char* name)
{
    RPartInst* p = RPartInstNew();
    p->kind = kind;
    p->fileTabIndex = fileTabIndex;
    p->defIndex = defIndex;
    RPartInstAddToDecl(decl, p);
    if (name) {
        RFile* file = p->file;
        RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
        UStr text = TestUStr(name);
        RStringTableAddString(text, t);
        UStrDel(text);
        RSummaryBasic* s = RSummaryBasicNew();
        s->nameIndex = t->count - 1;
        RSummaryBasicAddToDecl(p, s);
    }
    return p;
}

RNodeDef* TestRecordDefAdd(RFile* file, SummaryID id, int32_t size, const void* bytes)
{
    RNodeDef* d = TestNodeDefAdd(file, id);
    d->dataSize = size;
    d->data = static_cast<uint8_t*>(RMemAllocZero(static_cast<size_t>(size)));
    if (bytes)
        memcpy(d->data, bytes, static_cast<size_t>(size));
    return d;
}

RNodeInst* TestNodeInstAdd(void* decl, int32_t defIndex, int32_t fileTabIndex)
{
    RNodeInst* n = RNodeInstNew();
    n->defIndex = defIndex;
    n->fileTabIndex = fileTabIndex;
    RNodeInstAddToDecl(decl, n);
    return n;
}
