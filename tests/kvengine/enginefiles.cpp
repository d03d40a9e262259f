/*
 * Builds engine files, definitions and part instances in memory for tests, and sets up the engine
 * they are opened in. FileMake comes first, since the other builders add to its string table, file
 * table and summary. Builder failures are mostly reported through EXPECT, so a test goes on after
 * one. The fixtures make a new engine current for each test and delete it afterwards.
 */
#include "enginefiles.h"
#include "kvdrb.h"

UStr Str(const char* text)
{
    return UStrBuildCpy(nullptr, '1', text);
}

std::string TextOf(UStr s)
{
    // Null and strings with any other marker give an empty result, so a caller can't tell them
    // from a blank text.
    return s && (s[0] == '1' || s[0] == '*') ? std::string(s + 1) : std::string();
}

int32_t StringAdd(RFile* file, const char* text)
{
    RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
    UStr s = Str(text);
    EXPECT_EQ(RStringTableAddString(s, t), RC_OK);
    UStrDel(s);
    // The new string is the last in the table, so its index is one less than the count.
    return t->count - 1;
}

RFile* FileMake(const char* fileName, SummaryID id, const char* name)
{
    RFile* f = RFileNew();
    UStr n = Str(fileName);
    f->file = FileTNew(n, 0);
    // The name is freed right after use, so the file can't rely on this string.
    UStrDel(n);
    EXPECT_EQ(RStringTableAdd(f, RStringTableNew()), RC_OK);
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name)
        s->nameIndex = StringAdd(f, name);
    EXPECT_EQ(RSummaryAddToFile(f, s), RC_OK);
    RFileTabItem* self = RFileTabItemNew();
    self->id = id;
    self->name = Str(fileName);
    // The file's own entry has to be the first in its table, at index 0; EntryAdd puts other files
    // after it.
    EXPECT_EQ(RFileTabItemAdd(f, self), 0);
    return f;
}

int32_t EntryAdd(RFile* file, RFile* other, int32_t declIndex, SummaryID defID)
{
    RFileTabItem* e = RFileTabItemNew();
    e->id = other->prop.summary->id;
    e->name = Str(TextOf(other->file->name).c_str());
    e->imports = HTableNew(8);
    RImportItem* item = RImportItemNew();
    item->declIndex = declIndex;
    item->id = defID;
    EXPECT_EQ(HTableAdd(e->imports, item), 0);
    return RFileTabItemAdd(file, e);
}

RPartDef* DefAdd(RFile* file, PartKind kind, SummaryID id, const char* name, const char* info, int32_t* slot)
{
    RPartDef* d = RPartDefNew();
    d->kind = kind;
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name)
        s->nameIndex = StringAdd(file, name);
    if (info)
        s->infoIndex = StringAdd(file, info);
    EXPECT_EQ(RSummaryAddToDecl(d, s), RC_OK);
    int32_t at = RPartDefAddToFile(file, d);
    EXPECT_GE(at, 0);
    if (slot)
        *slot = at;
    return d;
}

RPartInst* PartAdd(void* decl, PartKind kind, int32_t* slot)
{
    RPartInst* p = RPartInstNew();
    p->kind = kind;
    int32_t s = RPartInstAddToDecl(decl, p);
    EXPECT_GE(s, 0);
    if (slot)
        *slot = s;
    return p;
}

RPartInst* DocumentAdd(RFile* file, int32_t* slot)
{
    RPartInst* p = RPartInstNew();
    p->kind = PART_DOCUMENT;
    int32_t s = RPartInstAddToFile(file, p);
    EXPECT_GE(s, 0);
    if (slot)
        *slot = s;
    return p;
}

bool NativeFileWrite(const std::string& path, FileKind kind, SummaryID id, uint32_t flags)
{
    RFile* f = FileMake("written", id, "Written");
    f->prop.kind = kind;
    f->prop.summary->flags = flags;
    // Only open files are saved.
    if (RFileAdd(EngineGet(), f) < 0)
        return false;
    UStr p = Str(path.c_str());
    ResultCode rc = RBSave(f, p, nullptr, kind);
    UStrDel(p);
    // The file is taken out of the engine before it is deleted, so the engine keeps no pointer to
    // freed memory.
    RFileSubPtr(EngineGet(), f);
    RFileDel(f);
    return rc == RC_OK;
}

void EngineRecordTest::SetUp()
{
    engine = EngineNew();
    ASSERT_NE(engine, nullptr);
    EngineSet(engine);
}

void EngineRecordTest::TearDown()
{
    // The engine is deleted while it is still the current one, and only then is the current engine
    // cleared.
    EXPECT_EQ(EngineDel(engine), RC_OK);
    EngineSet(nullptr);
}

int32_t EngineRecordTest::Open(RFile* file)
{
    int32_t index = RFileAdd(engine, file);
    EXPECT_GE(index, 0);
    return index;
}

void ProgramFolderTest::SetUp()
{
    EngineRecordTest::SetUp();
    program = scratch.MakeFolder("Program");
    OwnedUStr folder(Str(program.c_str()));
    ASSERT_EQ(FilePathSystemSet(folder.s), RC_OK);
}

void ProgramFolderTest::TearDown()
{
    OwnedUStr none(Str(""));
    FilePathSystemSet(none.s);
    EngineRecordTest::TearDown();
}
