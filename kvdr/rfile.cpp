// The runtime file: making and freeing it, the engine's open-file table, the file table of
// referenced files with their import tables and reference counts.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "runtime.h"
#include "stringids.h"
#include "thismodule.h"
#include "urlpassword.h"
#include "rmem.h"
#include "kvengine.h"
#include "uishell.h"

namespace {

LHTable* OpenFiles()
{
    Engine* e = EngineGet();
    return e ? e->openFiles : nullptr;
}

// The name a file-table entry keeps of a referenced file: the URL it was downloaded from,
// else its file name with extension.
UStr EntryName(RFile* ref)
{
    char text[FILE_NAME_BUFFER];
    RTextOf(ref->file ? ref->file->name : ref->name, text, sizeof text);
    // FileIsInternet hands back a process-heap string that must be freed here. The catch keeps an
    // exception from skipping that free; the name is then null, and RFileImport gives up.
    if (char* url = FileIsInternet(text)) {
        UStr kept = nullptr;
        try {
            kept = RMemUStrText('1', UrlWithoutPassword(url).c_str());
        } catch (...) {
        }
        HeapFree(GetProcessHeap(), 0, url);
        return kept;
    }
    char name[FILE_NAME_BUFFER];
    name[0] = '\0';
    FileNameExtGet(text, name);
    name[FILE_NAME_BUFFER - 1] = '\0';
    return RMemUStrText('1', name);
}

// Answers 0 on a match and 1 otherwise, though IDCompare gives 1 for equal IDs. keyAddr is the
// address of a pointer to the ID, which is why RFileImport passes &key.
int32_t MatchEntryID(LHTable* table, int32_t slot, void* keyAddr)
{
    RFileTabItem* e = static_cast<RFileTabItem*>(LHTableItemGet(table, slot));
    const SummaryID* id = *static_cast<const SummaryID**>(keyAddr);
    return e && IDCompare(&e->id, id) == 1 ? 0 : 1;
}

// One referring entry lets go of an open file; the last one closes it.
ResultCode Release(RFile* ref, int32_t index)
{
    // A count of 2 drops to 1 and the file stays open; 1 drops to 0 and the file closes; a count
    // already 0 is refused.
    if (--ref->importRefCount < 0)
        return RC_FAIL;
    if (ref->importRefCount > 0)
        return RC_OK;
    // Leaving the open-file table comes before freeing, because RFileSub also resets other files'
    // entries that name this slot. If A and B refer to each other, closing A sets B's entry to -1,
    // so the recursion through RFileDel cannot come back to A.
    if (!RFileSubPtr(EngineGet(), ref))
        return RC_FAIL;
    // Viewers that could not be closed may still show the file: it is not freed under them.
    if (HTable* viewers = SObjViewTableGet()) {
        ResultCode rc = SObjViewTableCloseViews(viewers, ref);
        if (rc != RC_OK)
            return rc;
    }
    if (ref->prop.kind == FILEKIND_CATALOG)
        ESWorldTreeDestroy(index);
    return RFileDel(ref);
}

} // namespace

RFile* ROpenFileGet(int32_t index)
{
    LHTable* t = OpenFiles();
    return t ? static_cast<RFile*>(LHTableItemGet(t, index)) : nullptr;
}

// Links an entry to an open file and counts it in one step; Release takes the count back when the
// entry's table is deleted. An earlier link is not released, so the entry must be unlinked.
void RFileTabItemOpenSet(RFileTabItem* entry, RFile* referenced, int32_t index)
{
    entry->openFileIndex = index;
    ++referenced->importRefCount;
}

// Copies either kind of UStr into a narrow buffer: type '1' directly, type '2' through the ANSI
// code page. The buffer is emptied first, so null, empty or other types yield an empty string, and
// long text is cut to fit.
void RTextOf(UStr s, char* buf, size_t size)
{
    if (!buf || size == 0)
        return;
    buf[0] = '\0';
    if (!s)
        return;
    if (s[0] == '1') {
        snprintf(buf, size, "%s", s + 1);
    } else if (s[0] == '2') {
        // The text may be unaligned: copy out no more than can show, then convert.
        size_t chars = static_cast<size_t>((UStrSize(s) - 3) / 2);
        // The size counts a type byte and a two-byte terminator besides the characters, so 7 bytes
        // give (7 - 3) / 2 = 2 characters.
        if (chars > size - 1)
            chars = size - 1;
        if (chars == 0)
            return;
        try {
            std::wstring w(chars, L'\0');
            memcpy(w.data(), s + 1, chars * 2);
            std::string narrow(chars * 4, '\0');
            // With an explicit length the call writes no terminator, so its count sets the
            // string's length; 0, a failure, gives empty text. Up to four bytes per character are
            // reserved.
            int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(chars), narrow.data(),
                                        static_cast<int>(narrow.size()), nullptr, nullptr);
            narrow.resize(n > 0 ? static_cast<size_t>(n) : 0);
            snprintf(buf, size, "%s", narrow.c_str());
        } catch (...) {
            buf[0] = '\0';
        }
    }
}

void RModuleText(UINT id, char* buf, int size)
{
    if (buf && size > 0 && LoadStringA(ThisModule(), id, buf, size) <= 0)
        buf[0] = '\0';
}

void RProgressBarShow(UINT textId, UStr fileName)
{
    char name[FILE_NAME_BUFFER], text[64];
    RTextOf(fileName, name, sizeof name);
    RModuleText(textId, text, sizeof text);
    SEProgressBarDisplay();
    SEProgressBarTextSet(text, name);
}

// ---- Start and stop ---------------------------------------------------------------------

extern "C" ResultCode RInitialize(const RInitBlock* block)
{
    return block && block->version == RINTERFACE_VERSION ? RC_OK : RC_FAIL;
}

extern "C" ResultCode RTerminate(void)
{
    return RC_OK;
}

// ---- The file record ------------------------------------------------------------------------

extern "C" RFile* RFileNew(void)
{
    RFile* f = static_cast<RFile*>(RMemAllocZero(sizeof(RFile)));
    if (!f)
        return nullptr;
    f->openFileIndex = -1;
    f->prop.kind = FILEKIND_PROJECT;
    // The chain stops at the first failure; members not reached are still null from the zeroed
    // record when the cleanup runs.
    if (!RFileTableNew(f) || !RStringsNew(f) || !(f->decls = RMemLHTableNew(16, 0))) {
        RMemLHTableDel(f->fileTable);
        RMemLListDel(f->strings);
        RMemFree(f);
        return nullptr;
    }
    return f;
}

// Takes the runtime file apart: name, referenced files, strings, declarations, summary, and last
// the native file and the record. Steps go on after a failure and an error is returned at the end.
// The file must already be out of the open-file table, as Release ensures, since nothing here
// removes it.
extern "C" ResultCode RFileDel(RFile* file)
{
    if (!file) {
        SEProgressBarHide();
        return RC_FAIL;
    }
    RProgressBarShow(IDS_CLOSING, file->name ? file->name : (file->file ? file->file->name : nullptr));

    RMemUStrDel(file->name);
    file->name = nullptr;
    SEProgressBarValueIncr(10);
    ResultCode rc = RFileTableDel(file);
    SEProgressBarValueIncr(20);
    rc = RFirst(rc, RStringsDel(file));
    SEProgressBarValueIncr(20);
    // Render objects shared by definitions and their instance-tree twins go first, once.
    rc = RFirst(rc, RDeclTableRenderDel(file->decls, 1));
    rc = RFirst(rc, RDeclTableDataDel(file->decls, 1));
    file->decls = nullptr;
    rc = RFirst(rc, RSummaryDel(file->prop.summary));
    file->prop.summary = nullptr;
    SEProgressBarValueSet(100);
    ResultCode closed = FileTDel(file->file);
    RMemFree(file);
    SEProgressBarHide();
    return RFirst(rc, closed);
}

extern "C" RFileProp* RFilePropNew(void)
{
    RFileProp* p = static_cast<RFileProp*>(RMemAllocZero(sizeof(RFileProp)));
    if (!p)
        return nullptr;
    p->kind = FILEKIND_PROJECT;
    p->summary = RSummaryNew();
    if (!p->summary) {
        RMemFree(p);
        return nullptr;
    }
    return p;
}

extern "C" ResultCode RFilePropDel(RFileProp* prop)
{
    if (!prop)
        return RC_FAIL;
    ResultCode rc = RSummaryDel(prop->summary);
    RMemFree(prop);
    return rc;
}

extern "C" RFileProp* RFilePropCpy(RFileProp* dst, const RFileProp* src)
{
    if (!dst || !src || !dst->summary || !src->summary)
        return nullptr;
    *dst = *src;
    return dst;
}

// ---- The engine's open-file table ---------------------------------------------------------

extern "C" int32_t RFileAdd(Engine* engine, RFile* file)
{
    if (!engine || !file || !engine->openFiles)
        return SLOT_BAD_TABLE;
    int32_t slot = LHTableAdd(engine->openFiles, LHT_ANY, file);
    if (slot < 0)
        return SLOT_BAD_TABLE;
    file->openFileIndex = slot;
    // The table itself counts as one reference: a file opened directly and imported once has 2 and
    // outlives that import's release.
    ++file->importRefCount;
    // Entry 0 stands for the file itself and learns its slot here; it adds no reference, and
    // RFileTableDel skips it when releasing.
    RFileTabItem* self = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, 0));
    if (self && self->openFileIndex < 0)
        self->openFileIndex = slot;
    return slot;
}

// Takes a file out of the open-file table and hands it to the caller without freeing it or
// changing its count. Before the slot is released, entries of other open files that name it are
// set to -1, which RFileFromHFile reads as not open.
extern "C" RFile* RFileSub(Engine* engine, int32_t index)
{
    if (!engine || !engine->openFiles)
        return nullptr;
    LHTable* open = engine->openFiles;
    RFile* file = static_cast<RFile*>(LHTableItemGet(open, index));
    if (!file)
        return nullptr;
    // Other files' entries must not name the slot once it is free or reused.
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s)) {
        RFile* other = static_cast<RFile*>(LHTableItemGet(open, s));
        if (!other || other == file || !other->fileTable)
            continue;
        for (int32_t e = LHTableHead(other->fileTable); e >= 0; e = LHTableItemNext(other->fileTable, e)) {
            RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(other->fileTable, e));
            if (entry && entry->openFileIndex == index)
                entry->openFileIndex = -1;
        }
    }
    LHTableSub(open, index);
    return file;
}

extern "C" RFile* RFileSubPtr(Engine* engine, RFile* file)
{
    if (!engine || !engine->openFiles || !file)
        return nullptr;
    LHTable* open = engine->openFiles;
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s))
        if (LHTableItemGet(open, s) == file)
            return RFileSub(engine, s);
    return nullptr;
}

extern "C" ResultCode RFileFromFileName(UStr name, RFile** file)
{
    if (!file)
        return RC_FAIL;
    *file = nullptr;
    Engine* e = EngineGet();
    if (!name || !e)
        return RC_FAIL;
    int32_t index = EFileFind(e->openFiles, nullptr, name, nullptr, nullptr);
    *file = index >= 0 ? ROpenFileGet(index) : nullptr;
    return *file ? RC_OK : RC_FAIL;
}

// Looks for an open file by ID and, failing that, opens it by name. A newly opened file comes back
// with count 0, so the caller must link it with RFileTabItemOpenSet to bring it to 1.
extern "C" ResultCode RFileFromID(UStr name, const SummaryID* fileID, RFile** file)
{
    if (!file)
        return RC_FAIL;
    *file = nullptr;
    Engine* e = EngineGet();
    if (!fileID || !e)
        return RC_FAIL;
    int32_t index = EFileFind(e->openFiles, nullptr, name, nullptr, fileID);
    if (index >= 0) {
        *file = ROpenFileGet(index);
        return *file ? RC_OK : RC_FAIL;
    }
    // SLOT_NONE means not open yet, which a name can mend; any other negative slot is an error.
    if (index != SLOT_NONE || !name)
        return RC_FAIL;
    RFile* opened = nullptr;
    int32_t openedIndex = -1;
    ResultCode rc = ESImportFileOpen(name, &opened, &openedIndex);
    if (rc != RC_OK)
        return rc;
    if (!opened)
        return RC_FAIL;
    // The file-table entry that will refer to it counts it.
    opened->importRefCount = 0;
    *file = opened;
    return RC_OK;
}

extern "C" RFile* RFileFromInst(RFile* file, void* inst)
{
    if (!file || !inst)
        return nullptr;
    // A definition that is already resolved knows its file, which saves the lookup by index;
    // otherwise the stored reference is read, where -1 means none.
    if (RDeclCode(inst) == DECL_PART_INST) {
        RPartDef* def = static_cast<RPartInst*>(inst)->def;
        if (def && def->file)
            return def->file;
    }
    int32_t defIndex, fileTabIndex;
    if (!RInstRefRead(inst, &defIndex, &fileTabIndex) || fileTabIndex == -1)
        return nullptr;
    return RFileFromHFile(file, fileTabIndex);
}

// Turns a file-table index into an open file: 0 is the file itself, and an entry at index 3 whose
// openFileIndex is 5 yields slot 5 of the engine's table. Null means a missing entry or a file not
// open.
extern "C" RFile* RFileFromHFile(RFile* file, int32_t fileTabIndex)
{
    if (!file || fileTabIndex < 0)
        return nullptr;
    if (fileTabIndex == 0)
        return file;
    RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, fileTabIndex));
    return entry && entry->openFileIndex >= 0 ? ROpenFileGet(entry->openFileIndex) : nullptr;
}

// ---- File table and imports -------------------------------------------------------------

extern "C" LHTable* RFileTableNew(RFile* file)
{
    // A second table is refused, since replacing the first would lose its entries. The new one is
    // empty; slot 0 is for the file's own entry.
    if (!file || file->fileTable)
        return nullptr;
    file->fileTable = RMemLHTableNew(8, 0);
    return file->fileTable;
}

extern "C" ResultCode RFileTableDel(RFile* file)
{
    if (!file)
        return RC_FAIL;
    LHTable* table = file->fileTable;
    if (!table)
        return RC_OK;
    ResultCode rc = RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0;) {
        // The next slot is read first, because the current one is emptied before the walk goes on.
        int32_t next = LHTableItemNext(table, slot);
        RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableSub(table, slot));
        if (RIsObject(entry)) {
            // Slot 0 is the file itself and holds no reference. For others the count goes back
            // before RFileTabItemDel, which frees the entry without touching counts.
            if (slot != 0 && entry->openFileIndex >= 0) {
                RFile* ref = ROpenFileGet(entry->openFileIndex);
                if (ref && ref != file)
                    rc = RFirst(rc, Release(ref, entry->openFileIndex));
            }
            rc = RFirst(rc, RFileTabItemDel(entry));
        }
        slot = next;
    }
    file->fileTable = nullptr;
    return RFirst(rc, RMemLHTableDel(table));
}

extern "C" RFileTabItem* RFileTabItemNew(void)
{
    RFileTabItem* e = static_cast<RFileTabItem*>(RMemAllocZero(sizeof(RFileTabItem)));
    if (e)
        e->openFileIndex = -1;
    return e;
}

extern "C" ResultCode RFileTabItemDel(RFileTabItem* entry)
{
    if (!entry)
        return RC_FAIL;
    ResultCode rc = RMemUStrDel(entry->name);
    if (HTable* imports = entry->imports) {
        for (int32_t i = 0; i < imports->slotCount; ++i)
            if (RImportItem* item = static_cast<RImportItem*>(HTableItemGet(imports, i)))
                rc = RFirst(rc, RImportItemDel(item));
        rc = RFirst(rc, RMemHTableDel(imports));
    }
    RMemFree(entry);
    return rc;
}

extern "C" int32_t RFileTabItemAdd(RFile* file, RFileTabItem* entry)
{
    if (!file || !entry || !file->fileTable)
        return SLOT_BAD_TABLE;
    int32_t slot = LHTableAdd(file->fileTable, LHT_ANY, entry);
    return slot >= 0 ? slot : SLOT_BAD_TABLE;
}

extern "C" RFileTabItem* RFileTabItemSubFromFile(RFile* file, int32_t index)
{
    return file ? static_cast<RFileTabItem*>(RDeclSubFromLHTable(file->fileTable, index)) : nullptr;
}

// Makes an open file available to another: finds or adds its file-table entry and puts an import
// marker among the declarations. Both tables must hold the pair before the reference is counted,
// so a failure part-way needs no Release. Returns the entry's slot, or SLOT_BAD_TABLE.
extern "C" int32_t RFileImport(RFile* file, const SummaryID* fileID)
{
    if (!file || !fileID || !file->fileTable)
        return SLOT_BAD_TABLE;
    const SummaryID* key = fileID;
    // An ID already in the table gives back its slot without another marker or count; importing
    // the same file twice leaves one reference.
    int32_t found = LHTableFindDataStartFromHead(file->fileTable, MatchEntryID, &key);
    if (found >= 0)
        return found;
    Engine* e = EngineGet();
    if (!e)
        return SLOT_BAD_TABLE;
    int32_t index = EFileFind(e->openFiles, nullptr, nullptr, nullptr, fileID);
    RFile* ref = index >= 0 ? ROpenFileGet(index) : nullptr;
    if (!ref)
        return SLOT_BAD_TABLE;
    if (ref == file)
        return 0;   // the file itself is entry 0

    RFileTabItem* entry = RFileTabItemNew();
    RImport* marker = RImportNew();
    int32_t slot = SLOT_BAD_TABLE;
    if (entry && marker) {
        entry->kind = ref->prop.kind;
        entry->fileWord = ref->file ? ref->file->reserved : 0;
        entry->id = ref->prop.summary ? ref->prop.summary->id : *fileID;
        entry->name = EntryName(ref);
        // Each step depends on the one before: no name means no import table, and no import table
        // means no slot.
        entry->imports = entry->name ? RMemHTableNew(8) : nullptr;
        if (entry->imports)
            slot = RFileTabItemAdd(file, entry);
    }
    if (slot >= 0) {
        marker->fileTabIndex = slot;
        marker->flag = 1;
        if (RImportAddToFile(file, marker) < 0) {
            // The entry must leave the table before it is freed below, or the table would keep a
            // dead pointer.
            RFileTabItemSubFromFile(file, slot);
            slot = SLOT_BAD_TABLE;
        }
    }
    if (slot < 0) {
        RFileTabItemDel(entry);
        RImportDel(marker);
        return SLOT_BAD_TABLE;
    }
    RFileTabItemOpenSet(entry, ref, index);
    return slot;
}

extern "C" RImportItem* RImportItemNew(void)
{
    RImportItem* item = static_cast<RImportItem*>(RMemAllocZero(sizeof(RImportItem)));
    if (item)
        item->declIndex = -1;
    return item;
}

extern "C" ResultCode RImportItemDel(RImportItem* item)
{
    if (!item)
        return RC_FAIL;
    RMemFree(item);
    return RC_OK;
}

extern "C" RImport* RImportNew(void)
{
    RImport* imp = static_cast<RImport*>(RMemAllocZero(sizeof(RImport)));
    if (!imp)
        return nullptr;
    imp->code = DECL_IMPORT;
    imp->fileTabIndex = -1;
    return imp;
}

extern "C" ResultCode RImportDel(RImport* imp)
{
    RMemFree(imp);
    return RC_OK;
}

// Success passes the marker to the declaration table; on failure the caller still has to delete
// it.
extern "C" int32_t RImportAddToFile(RFile* file, RImport* imp)
{
    if (!file || RDeclCode(imp) != DECL_IMPORT || !file->decls)
        return SLOT_BAD_TABLE;
    int32_t slot = LHTableAdd(file->decls, LHT_ANY, imp);
    return slot >= 0 ? slot : SLOT_BAD_TABLE;
}
