// Summaries of files, definitions and instances, and the file's string tables that hold
// their names and infos.
#include <stddef.h>
#include <string.h>
#include "runtime.h"
#include "rmem.h"

// Stored summaries are read by position, so these offsets are fixed: with urlIndex at 64 and the
// four-byte ownsBlock behind it at 68, the stored part ends at 72. A member inserted or resized
// before that point stops the build here.
static_assert(offsetof(RSummary, version) == 0, "stored summary layout");
static_assert(offsetof(RSummary, id) == 4, "stored summary layout");
static_assert(offsetof(RSummary, time) == 16, "stored summary layout");
static_assert(offsetof(RSummary, shortName) == 20, "stored summary layout");
static_assert(offsetof(RSummary, flags) == 36, "stored summary layout");
static_assert(offsetof(RSummary, spare) == 40, "stored summary layout");
static_assert(offsetof(RSummary, nameIndex) == 44, "stored summary layout");
static_assert(offsetof(RSummary, urlIndex) == 64, "stored summary layout");
static_assert(offsetof(RSummary, ownsBlock) + sizeof(int32_t) == RSUMMARY_DISK_SIZE,
              "the stored summary is the record's first 72 bytes");
// 16 bytes of short name and two four-byte string indexes make the 24.
static_assert(sizeof(RSummaryBasic) == 24, "instance summary layout");

namespace {

// A name or info must hold at least one character.
bool Usable(UStr s)
{
    // The size counts the leading type character and the terminator, one byte for type '1' and two
    // for type '2'. An empty string is therefore 2 or 3 bytes long and is refused; "1A" takes 3
    // bytes and passes.
    if (!s)
        return false;
    if (s[0] == '1')
        return UStrSize(s) > 2;
    if (s[0] == '2')
        return UStrSize(s) > 3;
    return false;
}

// The first 15 bytes of an 8-bit text, or the first 7 characters of a 16-bit one (a 16-bit
// name is never cut inside a character), zero-filled to 16 bytes.
void ShortNameCut(char out[16], UStr name)
{
    // The zero fill also terminates the text, since at least one byte (two for a 16-bit name)
    // stays unwritten at the end.
    memset(out, 0, 16);
    // The name must have passed Usable: a size below the 2 or 3 bytes taken off here would wrap
    // round to a huge count.
    size_t bytes = static_cast<size_t>(UStrSize(name)) - (name[0] == '2' ? 3 : 2);
    // Ten 16-bit characters are 20 bytes and keep 14, which is 7 characters; twenty 8-bit
    // characters keep 15. The mask drops an odd last byte.
    size_t keep = name[0] == '2' ? (bytes < 14 ? bytes : 14) & ~static_cast<size_t>(1)
                                 : (bytes < 15 ? bytes : 15);
    memcpy(out, name + 1, keep);
}

// Appends a copy of s to the table and answers its index through index.
ResultCode Append(RStringTable* table, UStr s, int32_t* index)
{
    // The table adds at its end, so the new string sits at count - 1. On failure the index is left
    // as it was, which is -1 in a new summary.
    ResultCode rc = RStringTableAddString(s, table);
    if (rc == RC_OK)
        *index = table->count - 1;
    return rc;
}

} // namespace

// Summaries put their strings into this table alone, and RFileStringGet reads the same one, so an
// index needs no table number beside it.
RStringTable* RFileFirstStringTable(RFile* file)
{
    if (!file || !file->strings)
        return nullptr;
    LListItem* head = LListHead(file->strings);
    return head ? static_cast<RStringTable*>(head->data) : nullptr;
}

UStr RFileStringGet(RFile* file, int32_t index)
{
    RStringTable* t = RFileFirstStringTable(file);
    if (!t || !t->strings || index < 0 || index >= t->count)
        return nullptr;
    // The table keeps the string; the caller gets no copy and must not free it.
    return t->strings[index];
}

// ---- Summaries -------------------------------------------------------------------------

extern "C" RSummary* RSummaryNew(void)
{
    RSummary* s = static_cast<RSummary*>(RMemAllocZero(sizeof(RSummary)));
    if (!s)
        return nullptr;
    // Zero is a valid string index, so the zeroed record needs -1 here to say that it has no
    // strings yet.
    s->nameIndex = s->infoIndex = s->authorIndex = -1;
    s->copyrightIndex = s->unusedIndex = s->urlIndex = -1;
    return s;
}

extern "C" ResultCode RSummaryDel(RSummary* s)
{
    if (!s)
        return RC_OK;
    // Only the owner frees the block, because a copy made by RSummaryCpy points at the same one.
    // The strings belong to the file's table and stay there.
    if (s->ownsBlock && s->block)
        RMemFree(s->block);
    RMemFree(s);
    return RC_OK;
}

extern "C" RSummary* RSummaryMake(RFile* file, const RawSummary* raw)
{
    RStringTable* table = RFileFirstStringTable(file);
    if (!raw || !table)
        return nullptr;
    RSummary* s = RSummaryNew();
    if (!s)
        return nullptr;
    // IDNew answers 0 for success. Each later step runs only while ok holds, so a single exit at
    // the end handles every failure.
    bool ok = IDNew(&s->id, IDUserGet()) == 0;
    if (ok)
        TimeGet(&s->time);
    // A missing or empty name is no failure: the index stays -1 and the short name stays zero.
    if (ok && Usable(raw->name)) {
        ok = Append(table, raw->name, &s->nameIndex) == RC_OK;
        if (ok)
            ShortNameCut(s->shortName, raw->name);
    }
    if (ok && Usable(raw->info))
        ok = Append(table, raw->info, &s->infoIndex) == RC_OK;
    // Only the summary is released here; a name appended before the info failed remains in the
    // table.
    if (!ok) {
        RSummaryDel(s);
        return nullptr;
    }
    return s;
}

// The string indexes are copied as numbers, so they mean the same strings only where the same
// table is used. What dst held before is overwritten without being freed.
extern "C" ResultCode RSummaryCpy(RSummary* dst, const RSummary* src)
{
    if (!dst || !src)
        return RC_FAIL;
    *dst = *src;
    // The block stays the source's to free; the copy only points at it.
    dst->ownsBlock = 0;
    // The copy counts as a new thing with its own id and time. When no id can be made, that
    // failure is returned and dst keeps the source's time.
    int32_t rc = IDNew(&dst->id, IDUserGet());
    if (rc == 0)
        TimeGet(&dst->time);
    return rc;
}

extern "C" ResultCode RSummaryAddToFile(RFile* file, RSummary* s)
{
    if (!file || !s)
        return RC_FAIL;
    // The file takes the pointer itself. A summary already there is not freed, so take it off
    // first with RSummarySubFromFile.
    file->prop.summary = s;
    return RC_OK;
}

extern "C" RSummary* RSummarySubFromFile(RFile* file)
{
    if (!file)
        return nullptr;
    // Clearing the field hands the summary to the caller, who now has to add it elsewhere or
    // delete it.
    RSummary* s = file->prop.summary;
    file->prop.summary = nullptr;
    return s;
}

extern "C" ResultCode RSummaryAddToDecl(void* def, RSummary* s)
{
    // The reference is null for anything that is not a definition, instances included, and the
    // call then fails without taking s.
    RSummary** ref = RDefSummaryRef(def);
    if (!ref || !s)
        return RC_FAIL;
    *ref = s;
    return RC_OK;
}

extern "C" RSummary* RSummarySubFromDecl(void* def)
{
    RSummary** ref = RDefSummaryRef(def);
    if (!ref)
        return nullptr;
    RSummary* s = *ref;
    *ref = nullptr;
    return s;
}

extern "C" RSummaryBasic* RSummaryBasicNew(void)
{
    RSummaryBasic* s = static_cast<RSummaryBasic*>(RMemAllocZero(sizeof(RSummaryBasic)));
    if (!s)
        return nullptr;
    s->nameIndex = s->infoIndex = -1;
    return s;
}

extern "C" ResultCode RSummaryBasicDel(RSummaryBasic* s)
{
    RMemFree(s);
    return RC_OK;
}

extern "C" RSummaryBasic* RSummaryBasicMake(RFile* file, const RawSummary* raw)
{
    if (!file || !raw)
        return nullptr;
    RSummaryBasic* s = RSummaryBasicNew();
    if (!s)
        return nullptr;
    RStringTable* table = RFileFirstStringTable(file);
    // Unlike RSummaryMake, this needs a string table only when there is a usable name or info to
    // store.
    bool ok = true;
    if (Usable(raw->name)) {
        // The limit below is on the whole size: an 8-bit name of 14 characters makes 16 bytes and
        // leaves the short name zero, while one of 15 makes 17 and is cut into it.
        ok = table && Append(table, raw->name, &s->nameIndex) == RC_OK;
        // An instance shows its definition's short name unless its own name is long.
        if (ok && UStrSize(raw->name) > 16)
            ShortNameCut(s->shortName, raw->name);
    }
    if (ok && Usable(raw->info))
        ok = table && Append(table, raw->info, &s->infoIndex) == RC_OK;
    if (!ok) {
        RSummaryBasicDel(s);
        return nullptr;
    }
    return s;
}

extern "C" ResultCode RSummaryBasicRSummaryCpy(RSummaryBasic* basic, const RSummary* summary)
{
    if (!basic || !summary)
        return RC_FAIL;
    // Only the short name is taken over; the instance's own name and info indexes stay as they
    // are.
    memcpy(basic->shortName, summary->shortName, sizeof basic->shortName);
    return RC_OK;
}

extern "C" ResultCode RSummaryBasicAddToDecl(void* inst, RSummaryBasic* s)
{
    RSummaryBasic** ref = RInstSummaryRef(inst);
    if (!ref || !s)
        return RC_FAIL;
    *ref = s;
    return RC_OK;
}

extern "C" RSummaryBasic* RSummaryBasicSubFromDecl(void* inst)
{
    RSummaryBasic** ref = RInstSummaryRef(inst);
    if (!ref)
        return nullptr;
    RSummaryBasic* s = *ref;
    *ref = nullptr;
    return s;
}

extern "C" RawSummary* RawSummaryNew(void)
{
    return static_cast<RawSummary*>(RMemAllocZero(sizeof(RawSummary)));
}

extern "C" ResultCode RawSummaryDel(RawSummary* raw)
{
    if (!raw)
        return RC_OK;
    // The raw summary owns both strings. The tables hold copies, so it can be deleted as soon as a
    // summary has been made from it.
    RMemUStrDel(raw->name);
    RMemUStrDel(raw->info);
    RMemFree(raw);
    return RC_OK;
}

// ---- String tables -----------------------------------------------------------------------

extern "C" LList* RStringsNew(RFile* file)
{
    // A file that already has a list is refused, so that its tables are not lost.
    if (!file || file->strings)
        return nullptr;
    file->strings = RMemLListNew();
    return file->strings;
}

extern "C" ResultCode RStringsDel(RFile* file)
{
    if (!file)
        return RC_FAIL;
    if (!file->strings)
        return RC_OK;
    ResultCode rc = RC_OK;
    // Each pass takes the last item off the list, which is what ends the loop. A table that fails
    // does not stop the others; the first failure is returned.
    while (LListItem* last = LListTail(file->strings)) {
        RStringTable* t = static_cast<RStringTable*>(LListItemSub(file->strings, last));
        rc = RFirst(rc, t ? RStringTableDel(t) : RC_FAIL);
    }
    rc = RFirst(rc, RMemLListDel(file->strings));
    file->strings = nullptr;
    return rc;
}

extern "C" RStringTable* RStringTableNew(void)
{
    return static_cast<RStringTable*>(RMemAllocZero(sizeof(RStringTable)));
}

extern "C" ResultCode RStringTableStringNew(RStringTable* table)
{
    // The caller sets count first and gets that many null slots to fill. A count of 0 needs no
    // array, as RStringTableAddString makes one with the first string.
    if (!table || table->strings || table->count < 0)
        return RC_FAIL;
    if (table->count == 0)
        return RC_OK;
    table->strings = static_cast<UStr*>(RMemAllocZero(static_cast<size_t>(table->count) * sizeof(UStr)));
    return table->strings ? RC_OK : RC_NOMEM;
}

extern "C" ResultCode RStringTableAdd(RFile* file, RStringTable* table)
{
    if (!file || !table || !file->strings)
        return RC_FAIL;
    // From here on the table belongs to the list, and RStringsDel deletes it with the rest.
    return LListItemAdd(file->strings, nullptr, table) ? RC_OK : RC_FAIL;
}

extern "C" ResultCode RStringTableDel(RStringTable* table)
{
    if (!table)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    if (table->strings)
        for (int32_t i = 0; i < table->count; ++i)
            rc = RFirst(rc, RMemUStrDel(table->strings[i]));
    RMemFree(table->strings);
    RMemFree(table);
    return rc;
}

extern "C" ResultCode RStringTableAddString(UStr string, RStringTable* table)
{
    // At INT32_MAX the count could not be raised without overflowing.
    if (!string || !table || table->count < 0 || table->count == INT32_MAX)
        return RC_FAIL;
    // A count without its array would give a fresh block whose lower slots were never set.
    if (table->count > 0 && !table->strings)
        return RC_FAIL;
    // The copy is made before the array grows, so a failure here leaves the table untouched.
    UStr copy = RMemUStrCopy(string);
    if (!copy)
        return RC_FAIL;
    UStr* grown = static_cast<UStr*>(
        RMemRealloc(table->strings, (static_cast<size_t>(table->count) + 1) * sizeof(UStr)));
    // The table still holds its old array and count, so only the copy has to go.
    if (!grown) {
        RMemUStrDel(copy);
        return RC_NOMEM;
    }
    // With two strings in the table the new one goes to slot 2 and the count becomes 3. The count
    // is raised last, once the slot is filled.
    grown[table->count] = copy;
    table->strings = grown;
    ++table->count;
    return RC_OK;
}
