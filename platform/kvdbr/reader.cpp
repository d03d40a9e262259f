// The reader's entry points: opening and closing the file object, reading the whole file into
// memory and building the model from it, and taking a half-built model back out of the file
// when the data does not fit.
#include <new>
#include <vector>
#include "kvdbr.h"
#include "reader.h"

using namespace nativefmt;

namespace {

// Larger files are refused before anything is allocated for them.
constexpr int32_t kMaxFileSize = 1 << 30;

bool HasFile(RFile* file)
{
    return file && file->file;
}

// Whether the file holds no model yet, as RFileNew makes it.
bool Empty(RFile* file)
{
    return file->fileTable && file->decls && LHTableNumItems(file->fileTable) == 0 &&
           LHTableNumItems(file->decls) == 0 && !file->prop.summary &&
           (!file->strings || file->strings->count == 0);
}

ResultCode DeclDel(void* obj)
{
    switch (*static_cast<DeclTypeCode*>(obj)) {
    case DECL_IMPORT: return RImportDel(static_cast<RImport*>(obj));
    case DECL_NODE_DEF: return RNodeDefDel(static_cast<RNodeDef*>(obj));
    case DECL_NODE_INST: return RNodeInstDel(static_cast<RNodeInst*>(obj));
    case DECL_EVENT_DEF: return REventDefDel(static_cast<REventDef*>(obj));
    case DECL_ACTION_DEF: return RActionDefDel(static_cast<RActionDef*>(obj));
    case DECL_PART_DEF: return RPartDefDel(static_cast<RPartDef*>(obj));
    default: return RC_FAIL;
    }
}

// Takes everything a failed read added out of the file and frees it, leaving the file as it
// was before the read.
void TakeBack(RFile* file, const RFileProp& before)
{
    while (LHTableNumItems(file->decls) > 0) {
        void* obj = RDeclSubFromLHTable(file->decls, LHTableHead(file->decls));
        if (!obj || obj == reinterpret_cast<void*>(static_cast<intptr_t>(LHT_DELETED)))
            break;
        DeclDel(obj);
    }
    while (LHTableNumItems(file->fileTable) > 0) {
        RFileTabItem* e = RFileTabItemSubFromFile(file, LHTableHead(file->fileTable));
        if (!e)
            break;
        RFileTabItemDel(e);
    }
    if (file->strings && file->strings->count > 0) {
        RStringsDel(file);
        RStringsNew(file);
    }
    RSummaryDel(RSummarySubFromFile(file));
    file->prop = before;
}

// The whole file, from its start.
ResultCode Load(FileT* f, std::vector<uint8_t>* out)
{
    ResultCode rc = FileSeek(f, 0, 2);
    if (rc != RC_OK)
        return rc;
    int32_t size = FileGetCurPos(f);
    if (size < 0)
        return RC_FILE_SEEK;
    rc = FileSeek(f, 0, 0);
    if (rc != RC_OK)
        return rc;
    if (size < static_cast<int32_t>(kHeaderSize) || size > kMaxFileSize)
        return RC_FILE_INVALID;
    try {
        out->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return RC_NOMEM;
    }
    rc = FileRead(f, out->data(), size);
    return rc == RC_OK ? RC_OK : RC_FILE_EOF;
}

ResultCode ReadModel(RFile* file, bool scanOnly)
{
    if (!HasFile(file))
        return RC_FAIL;
    if (!file->strings && !RStringsNew(file))
        return RC_NOMEM;
    if (!Empty(file))
        return RC_FAIL;
    std::vector<uint8_t> data;
    ResultCode rc = Load(file->file, &data);
    if (rc != RC_OK)
        return rc;
    const RFileProp before = file->prop;
    try {
        Reader reader(file, data.data(), data.size(), scanOnly, !scanOnly);
        rc = reader.Run();
    } catch (const std::bad_alloc&) {
        rc = RC_NOMEM;
    }
    if (rc != RC_OK)
        TakeBack(file, before);
    return rc;
}

} // namespace

extern "C" ResultCode BRInitialize(void)
{
    return RC_OK;
}

extern "C" ResultCode BRTerminate(void)
{
    return RC_OK;
}

extern "C" ResultCode BROpen(RFile* file)
{
    if (!HasFile(file))
        return RC_FAIL;
    return FileOpen(file->file);
}

extern "C" ResultCode BRScan(RFile* file)
{
    return ReadModel(file, true);
}

extern "C" ResultCode BRRead(RFile* file)
{
    return ReadModel(file, false);
}

extern "C" ResultCode BRClose(RFile* file)
{
    if (!HasFile(file))
        return RC_FAIL;
    return FileClose(file->file);
}
