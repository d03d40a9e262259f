// Names and infos of part instances and files. The texts live in the first string table of a
// file; an instance that has none of its own shows its definition's. Needs only the runtime
// and the utility library.
#include <string.h>
#include "kvengine_private.h"

namespace {

RStringTable* FirstTable(RFile* file)
{
    LListItem* head = file && file->strings ? LListHead(file->strings) : nullptr;
    return head ? static_cast<RStringTable*>(head->data) : nullptr;
}

// An index read from a file names a string only inside the table.
bool Names(const RStringTable* table, int32_t index)
{
    return table && table->strings && index >= 0 && index < table->count;
}

int32_t& IndexOf(RSummaryBasic* s, bool name)
{
    return name ? s->nameIndex : s->infoIndex;
}

// What an instance shows as its name or info.
struct Shown {
    ResultCode rc = RC_OK;      // a failed definition lookup
    bool noTable = false;       // the file holding the text has no string table
    UStr text = nullptr;        // borrowed; null for none
};

Shown ShownText(RFile* file, RPartInst* inst, bool name)
{
    Shown s;
    if (!file || !inst) {
        s.rc = RC_FAIL;
        return s;
    }
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(file, inst, &defFile, &def);
    if ((rc != RC_OK && rc != RC_FOUND_BY_ID) || !def) {
        s.rc = rc != RC_OK && rc != RC_FOUND_BY_ID ? rc : RC_FAIL;
        return s;
    }
    RStringTable* own = FirstTable(file);
    int32_t index = inst->summary ? IndexOf(inst->summary, name) : -1;
    RStringTable* table = own;
    if (!Names(own, index)) {
        // Every definition keeps its summary in the same place, whatever its kind.
        const RSummary* ds = static_cast<RPartDef*>(def)->summary;
        index = ds ? (name ? ds->nameIndex : ds->infoIndex) : -1;
        table = FirstTable(defFile);
    }
    s.noTable = !table;
    if (Names(table, index))
        s.text = table->strings[index];
    return s;
}

// The copying form: the shown text rebuilt into *out. Without a text, missing gives its code.
ResultCode ShownCopy(RFile* file, RPartInst* inst, UStr* out, bool name, ResultCode missing)
{
    if (!out)
        return RC_FAIL;
    Shown s = ShownText(file, inst, name);
    if (s.rc != RC_OK)
        return s.rc;
    if (s.noTable)
        return RC_OK;
    if (!s.text)
        return missing;
    UStr built = UStrBuild(*out, s.text);
    if (!built)
        return RC_STRING;
    *out = built;
    return RC_OK;
}

ResultCode Update(RFile* file, RPartInst* inst, UStr text, bool name)
{
    if (!file || !inst || !text)
        return RC_FAIL;
    RFile* owner = inst->file && inst->file->strings ? inst->file : file;
    RStringTable* table = FirstTable(owner);
    if (!table)
        return RC_FAIL;
    if (!inst->summary) {
        RSummaryBasic* s = RSummaryBasicNew();
        if (!s)
            return RC_NOMEM;
        if (RSummaryBasicAddToDecl(inst, s) != RC_OK) {
            RSummaryBasicDel(s);
            return RC_FAIL;
        }
    }
    int32_t index = IndexOf(inst->summary, name);
    if (!Names(table, index)) {
        ResultCode rc = RStringTableAddString(text, table);
        if (rc != RC_OK)
            return rc;
        IndexOf(inst->summary, name) = table->count - 1;
        if (inst->twin && inst->twin->summary)
            IndexOf(inst->twin->summary, name) = table->count - 1;
        return RC_OK;
    }
    UStr rebuilt = UStrBuild(table->strings[index], text);
    if (!rebuilt)
        return RC_STRING;
    table->strings[index] = rebuilt;
    return RC_OK;
}

} // namespace

extern "C" UStr EFileStringGet(RFile* file, int32_t index)
{
    RStringTable* table = FirstTable(file);
    return Names(table, index) ? table->strings[index] : nullptr;
}

extern "C" UStr ESummaryNameGet(RFile* file, RPartInst* inst)
{
    return ShownText(file, inst, true).text;
}

extern "C" UStr ESummaryInfoGet(RFile* file, RPartInst* inst)
{
    return ShownText(file, inst, false).text;
}

extern "C" ResultCode ENameFromSummaryBasic(RFile* file, RPartInst* inst, UStr* text)
{
    return ShownCopy(file, inst, text, true, RC_FAIL);
}

extern "C" ResultCode EInfoFromSummaryBasic(RFile* file, RPartInst* inst, UStr* text)
{
    return ShownCopy(file, inst, text, false, RC_OK);
}

extern "C" ResultCode ESummaryNameUpdate(RFile* file, RPartInst* inst, UStr text)
{
    return Update(file, inst, text, true);
}

extern "C" ResultCode ESummaryInfoUpdate(RFile* file, RPartInst* inst, UStr text)
{
    return Update(file, inst, text, false);
}

extern "C" ResultCode EFileNameFromSummary(RFile* file, UStr* text, const RSummary* summary)
{
    if (!file || !text)
        return RC_FAIL;
    RStringTable* table = FirstTable(file);
    if (!summary || !table)
        return RC_OK;
    UStr built;
    if (Names(table, summary->nameIndex)) {
        built = UStrBuild(*text, table->strings[summary->nameIndex]);
    } else {
        char shortName[sizeof summary->shortName + 1];
        memcpy(shortName, summary->shortName, sizeof summary->shortName);
        shortName[sizeof summary->shortName] = '\0';
        built = UStrBuildCpy(*text, '1', shortName);
    }
    if (!built)
        return RC_STRING;
    *text = built;
    return RC_OK;
}
