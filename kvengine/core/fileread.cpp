// Reading one native file into an RFile: its header only, or all of it; and the local copy
// that a file downloaded from the Internet may ask to keep.
#include <string.h>
#include <vector>
#include "textcopy.h"
#include "kvengine_private.h"
#include "kvdbr.h"
#include "stringids.h"
#include "uishell.h"

namespace {

// Frees the file object a failed read leaves and takes it off the file.
ResultCode Detach(RFile* file, ResultCode rc)
{
    FileTDel(file->file);
    file->file = nullptr;
    return rc;
}

ResultCode Attach(RFile* file, UStr name)
{
    if (!file || !name)
        return RC_FAIL;
    file->file = FileTNew(name, 0);
    return file->file ? RC_OK : RC_FAIL;
}

// The folder of a kind's files, as the file services name it.
const char* KindFolder(FileKind kind)
{
    switch (kind) {
    case FILEKIND_PROJECT: return "1Project";
    case FILEKIND_CATALOG: return "1Catalog";
    case FILEKIND_TEMPLATE: return "1Template";
    default: return nullptr;
    }
}

// Whether a local copy at path would replace a copy of the same file: another file of that
// name is never touched.
bool SameFile(UStr path, const SummaryID& id)
{
    RFile* probe = RFileNew();
    if (!probe)
        return false;
    bool same = EFileScan(probe, path) == RC_OK && probe->prop.summary && IDCompare(&probe->prop.summary->id, &id) == 1;
    RFileDel(probe);
    return same;
}

} // namespace

extern "C" ResultCode EFileBytesCopy(FileT* to, void* context)
{
    FileT* from = static_cast<FileT*>(context);
    ResultCode rc = FileSeek(from, 0, 0);
    std::vector<uint8_t> buffer(64 * 1024);
    while (rc == RC_OK) {
        int32_t got = 0;
        rc = FileReadBuffer(from, buffer.data(), static_cast<int32_t>(buffer.size()), &got);
        if (rc != RC_OK || got == 0)
            break;
        rc = FileWrite(to, buffer.data(), got);
    }
    return rc;
}

namespace {

// The downloaded copy, read through its open file object, takes target's place; one that
// fails leaves the target as it was. A read-only target is replaced as well.
ResultCode CopyReplacing(FileT* download, const char* target)
{
    uint32_t attributes = 0;
    bool readOnly = FileExist(target, &attributes) && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        FileAttributesSet(target, attributes & ~FILE_ATTRIBUTE_READONLY);
    ResultCode rc = FileReplaceSave(target, EFileBytesCopy, download);
    if (rc != RC_OK && readOnly)
        FileAttributesSet(target, attributes);
    return rc;
}

} // namespace

extern "C" ResultCode EFileScan(RFile* file, UStr name)
{
    if (Attach(file, name) != RC_OK)
        return RC_FAIL;
    ResultCode rc = BROpen(file);
    if (rc != RC_OK)
        return Detach(file, rc);
    rc = BRScan(file);
    ResultCode closed = BRClose(file);
    if (rc == RC_OK)
        rc = closed;
    return rc == RC_OK ? RC_OK : Detach(file, rc);
}

extern "C" ResultCode EFileOpen(RFile* file, UStr name)
{
    if (Attach(file, name) != RC_OK)
        return RC_FAIL;
    ResultCode rc = BROpen(file);
    if (rc != RC_OK)
        return Detach(file, rc);
    // The name as the file object keeps it after a download: without user information.
    SEProgressBarDisplay();
    EProgressBarTextShow(IDS_PROGRESS_OPENING, file->file->name + 1);
    SEProgressBarValueReset();
    rc = BRRead(file);
    SEProgressBarHide();
    if (rc == RC_OK)
        rc = EFileLocalCopy(file);
    ResultCode closed = BRClose(file);
    if (rc == RC_OK)
        rc = closed;
    return rc == RC_OK ? RC_OK : Detach(file, rc);
}

extern "C" UStr EFileLocalPath(const char* name, const FileKind* kind)
{
    if (!name)
        return nullptr;
    char component[FILE_NAME_BUFFER];
    char copy[FILE_NAME_BUFFER];
    if (FileNameExtGet(name, component) <= 0 || strchr(component, ':') || strcmp(component, ".") == 0 ||
        strcmp(component, "..") == 0)
        return nullptr;
    FileKind wanted = kind ? *kind : -1;
    if (!kind) {
        if (!TextCopy(copy, sizeof copy, name))
            return nullptr;
        wanted = FileTypeGet(copy);
    }
    // Only a name with its kind's extension becomes a local file of that kind.
    TextCopy(copy, sizeof copy, component);
    const char* folderName = KindFolder(wanted);
    if (!folderName || FileTypeGet(copy) != wanted)
        return nullptr;
    UStr typed = UStrBuildCpy(nullptr, folderName[0], folderName + 1);
    UStr folder = typed ? ProjectDirectorySearch(typed, 1) : nullptr;
    UStrDel(typed);
    UStr path = folder && folder[0] == '1' ? EPathJoin(folder + 1, component) : nullptr;
    UStrDel(folder);
    return path;
}

extern "C" ResultCode EFileLocalCopy(RFile* file)
{
    if (!file)
        return RC_FAIL;
    FileT* f = file->file;
    const RSummary* summary = file->prop.summary;
    if (!f || !f->tempName || !f->name || f->name[0] != '1' || !summary || !(summary->flags & RSUMMARY_KEEPLOCAL))
        return RC_OK;
    UStr path = EFileLocalPath(f->name + 1, &file->prop.kind);
    if (!path)
        return RC_OK;
    ResultCode rc = RC_OK;
    if (!FileExist(path + 1, nullptr) || SameFile(path, summary->id)) {
        rc = CopyReplacing(f, path + 1);
        if (rc == RC_OK) {
            // From now on the file is saved to and found under its local path.
            UStr renamed = UStrBuild(f->name, path);
            if (renamed)
                f->name = renamed;
            else
                rc = RC_FAIL;
        }
    }
    UStrDel(path);
    return rc;
}
