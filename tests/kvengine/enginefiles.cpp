#include "enginefiles.h"

UStr Str(const char* text)
{
    return UStrBuildCpy(nullptr, '1', text);
}

std::string TextOf(UStr s)
{
    return s && (s[0] == '1' || s[0] == '*') ? std::string(s + 1) : std::string();
}

int32_t StringAdd(RFile* file, const char* text)
{
    RStringTable* t = static_cast<RStringTable*>(LListHead(file->strings)->data);
    UStr s = Str(text);
    EXPECT_EQ(RStringTableAddString(s, t), RC_OK);
    UStrDel(s);
    return t->count - 1;
}

RFile* FileMake(const char* fileName, SummaryID id, const char* name)
{
    RFile* f = RFileNew();
    UStr n = Str(fileName);
    f->file = FileTNew(n, 0);
    UStrDel(n);
    EXPECT_EQ(RStringTableAdd(f, RStringTableNew()), RC_OK);
    RSummary* s = RSummaryNew();
    s->id = id;
    if (name)
        s->nameIndex = StringAdd(f, name);
    EXPECT_EQ(RSummaryAddToFile(f, s), RC_OK);
    return f;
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

void EngineRecordTest::SetUp()
{
    engine = EngineNew();
    ASSERT_NE(engine, nullptr);
    EngineSet(engine);
}

void EngineRecordTest::TearDown()
{
    EXPECT_EQ(EngineDel(engine), RC_OK);
    EngineSet(nullptr);
}

int32_t EngineRecordTest::Open(RFile* file)
{
    int32_t index = RFileAdd(engine, file);
    EXPECT_GE(index, 0);
    return index;
}
