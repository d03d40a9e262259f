/*
 * Tests how raw names and infos become summaries: the text is appended to the file's first string
 * table, and the summary keeps its index and a short name cut to 16 bytes. The fixture gives the
 * file one empty table, so the indices a test expects follow from the order of its calls. Other
 * tests copy summaries, move them in and out of their owners and let allocations fail. TearDown
 * deletes the file and expects no allocation to be left, so a test has to delete each summary it
 * still holds.
 */
#include <string.h>
#include <string>
#include "fakes.h"

namespace {

// The first character of a typed string tells its width: '1' stands before char text and '2'
// before wchar_t text.
UStr Wide(const wchar_t* text)
{
    return UStrBuildCpy(nullptr, '2', text);
}

std::string Short(const char* field)
{
    // The length is bounded by the field, so a short name that fills all 16 bytes without a
    // terminator is not read past its end.
    return std::string(field, strnlen(field, 16));
}

} // namespace

// A file with one empty string table.
class RuntimeSummary : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        file = RFileNew();
        strings = RStringTableNew();
        // From here the file owns the table, and the fixture's pointer is just a way to look into
        // it; TearDown does not delete it separately.
        ASSERT_EQ(RStringTableAdd(file, strings), RC_OK);
        raw = RawSummaryNew();
    }
    void TearDown() override
    {
        RawSummaryDel(raw);
        // The file goes before the count is taken, as its table and strings are allocations too.
        EXPECT_EQ(RFileDel(file), RC_OK);
        EXPECT_EQ(Made(), 0);
        RuntimeTest::TearDown();
    }
    std::string StringAt(int32_t i) { return Text(strings->strings[i]); }

    RFile* file = nullptr;
    RStringTable* strings = nullptr;
    RawSummary* raw = nullptr;
};

TEST_F(RuntimeSummary, LongNameGivesShortNameAndKeepsTheWholeName)
{
    raw->name = RMemUStrText('1', "ABCDEFGHIJKLMNOPQRSTU");   // 21 characters
    raw->info = RMemUStrText('1', "Oak");
    RSummary* def = RSummaryMake(file, raw);
    ASSERT_NE(def, nullptr);
    // 15 of the 21 characters fit, because the 16th byte is the terminator.
    EXPECT_EQ(Short(def->shortName), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(def->nameIndex, 0);
    EXPECT_EQ(def->infoIndex, 1);
    EXPECT_EQ(StringAt(0), "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(StringAt(1), "Oak");
    EXPECT_EQ(def->id.w[0], IDUserGet());
    EXPECT_NE(def->time, 0u);
    EXPECT_EQ(def->authorIndex, -1);
    EXPECT_EQ(def->urlIndex, -1);

    RSummaryBasic* inst = RSummaryBasicMake(file, raw);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Short(inst->shortName), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(inst->nameIndex, 2);   // a new copy of the name
    EXPECT_EQ(inst->infoIndex, 3);
    // Equal texts are not merged: two summaries with a name and an info each make four strings.
    EXPECT_EQ(strings->count, 4);

    RSummary* other = RSummaryMake(file, raw);
    EXPECT_EQ(IDCompare(&def->id, &other->id), 0);   // identifiers differ
    RSummaryDel(other);
    RSummaryDel(def);
    RSummaryBasicDel(inst);
}

TEST_F(RuntimeSummary, ShortNamesOfShortAndEmptyNames)
{
    raw->name = RMemUStrText('1', "Lamp");
    RSummary* def = RSummaryMake(file, raw);
    // "Lamp" fits a short name, so the instance's field stays empty. The 21-character name of the
    // test above was too long and filled the instance's field as well.
    RSummaryBasic* inst = RSummaryBasicMake(file, raw);
    EXPECT_EQ(Short(def->shortName), "Lamp");
    EXPECT_EQ(Short(inst->shortName), "");   // an instance shows its definition's
    EXPECT_EQ(inst->nameIndex, 1);
    RSummaryDel(def);
    RSummaryBasicDel(inst);

    // A typed string without characters is no name.
    RMemUStrDel(raw->name);
    raw->name = RMemUStrText('1', "");
    raw->info = Wide(L"");
    def = RSummaryMake(file, raw);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->nameIndex, -1);
    EXPECT_EQ(def->infoIndex, -1);
    // The two strings are the "Lamp" of the definition and of the instance; the empty texts added
    // none.
    EXPECT_EQ(strings->count, 2);
    RSummaryDel(def);
}

TEST_F(RuntimeSummary, WideNamesAreNeverCutInsideACharacter)
{
    raw->name = Wide(L"Bücherregal");   // 11 characters
    RSummary* def = RSummaryMake(file, raw);
    RSummaryBasic* inst = RSummaryBasicMake(file, raw);
    // Seven characters of two bytes take 14 of the 16 bytes, and the last two hold the wide
    // terminator. An eighth character would leave no room for it.
    const wchar_t expect[8] = L"Bücherr";
    for (char* field : {def->shortName, inst->shortName}) {
        EXPECT_EQ(memcmp(field, expect, 14), 0);
        EXPECT_EQ(field[14], 0);
        EXPECT_EQ(field[15], 0);
    }
    // The + 1 steps over the type character; 11 characters of two bytes are 22 bytes.
    EXPECT_EQ(memcmp(strings->strings[0] + 1, L"Bücherregal", 22), 0);
    RSummaryDel(def);
    RSummaryBasicDel(inst);

    RMemUStrDel(raw->name);
    raw->name = Wide(L"Sofa");
    def = RSummaryMake(file, raw);
    EXPECT_EQ(memcmp(def->shortName, L"Sofa", 10), 0);
    RSummaryDel(def);
}

TEST_F(RuntimeSummary, StringTablesGrowOneStringAtATime)
{
    UStr a = UStrBuildCpy(nullptr, '1', "first");
    UStr b = Wide(L"second");
    EXPECT_EQ(RStringTableAddString(a, strings), RC_OK);
    EXPECT_EQ(strings->count - 1, 0);
    EXPECT_EQ(RStringTableAddString(b, strings), RC_OK);
    EXPECT_EQ(strings->count - 1, 1);
    EXPECT_NE(strings->strings[0], a);   // copies
    EXPECT_EQ(UStrCmp(strings->strings[1], b), 0);
    EXPECT_EQ(RStringTableAddString(nullptr, strings), RC_FAIL);

    // The value is the number of allocations that still succeed, and -1 switches failing off. With
    // 1 the array is what fails and the result is RC_NOMEM; with 0 the copy itself fails and the
    // result is RC_FAIL. In both cases the count stays at 2.
    gRMemFailAfter = 1;   // the copy is made, the array cannot grow
    EXPECT_EQ(RStringTableAddString(a, strings), RC_NOMEM);
    gRMemFailAfter = 0;
    EXPECT_EQ(RStringTableAddString(a, strings), RC_FAIL);
    gRMemFailAfter = -1;
    EXPECT_EQ(strings->count, 2);
    UStrDel(a);
    UStrDel(b);

    // A second table, sized first as the reader does; indices refer to the first table.
    RStringTable* more = RStringTableNew();
    // The count is set first because RStringTableStringNew takes no size of its own.
    more->count = 3;
    EXPECT_EQ(RStringTableStringNew(more), RC_OK);
    EXPECT_EQ(RStringTableAdd(file, more), RC_OK);
    EXPECT_EQ(file->strings->count, 2);
    raw->name = RMemUStrText('1', "Chair");
    RSummary* s = RSummaryMake(file, raw);
    // The index is the first table's old count, 2, although the file has a second table by now.
    EXPECT_EQ(s->nameIndex, 2);
    EXPECT_EQ(strings->count, 3);
    RSummaryDel(s);
}

TEST_F(RuntimeSummary, MakingFailsAsAWhole)
{
    raw->name = RMemUStrText('1', "Chair");
    RFile* bare = RFileNew();
    EXPECT_EQ(RSummaryMake(bare, raw), nullptr);        // no string table
    EXPECT_EQ(RSummaryBasicMake(bare, raw), nullptr);
    EXPECT_EQ(RSummaryMake(file, nullptr), nullptr);
    RFileDel(bare);

    raw->info = RMemUStrText('1', "Oak");
    RSummary* made = nullptr;
    // Allows one more allocation in each round, so each step of making a summary gets its turn to
    // fail. The limit of 10 ends the loop if no round succeeds.
    for (int32_t n = 0; !made && n < 10; ++n) {
        long before = Made();
        int32_t count = strings->count;
        bool hadArray = strings->strings != nullptr;
        gRMemFailAfter = n;
        made = RSummaryMake(file, raw);
        gRMemFailAfter = -1;
        if (made)
            break;
        // What reached the string table stays there; the half-made summary does not.
        long kept = strings->count - count + (!hadArray && strings->strings ? 1 : 0);
        EXPECT_EQ(Made() - before, kept) << n;
    }
    ASSERT_NE(made, nullptr);
    // A successful round adds two strings, so a third can only come from a failed one.
    EXPECT_GE(strings->count, 3);   // failed attempts left their names behind
    RSummaryDel(made);
}

TEST_F(RuntimeSummary, CopiesGetTheirOwnIdentity)
{
    raw->name = RMemUStrText('1', "Chair");
    RSummary* src = RSummaryMake(file, raw);
    src->ownsBlock = 1;
    src->block = RMemAlloc(8);
    src->flags = RSUMMARY_KEEPLOCAL;
    RSummary* dst = RSummaryNew();
    EXPECT_EQ(RSummaryCpy(dst, src), 0);
    EXPECT_EQ(Short(dst->shortName), "Chair");
    EXPECT_EQ(dst->nameIndex, src->nameIndex);
    EXPECT_EQ(dst->flags, RSUMMARY_KEEPLOCAL);
    EXPECT_EQ(IDCompare(&dst->id, &src->id), 0);
    EXPECT_EQ(dst->block, src->block);
    EXPECT_EQ(dst->ownsBlock, 0);   // freed once, with the source
    EXPECT_EQ(RSummaryCpy(nullptr, src), RC_FAIL);

    RSummaryBasic* basic = RSummaryBasicNew();
    basic->nameIndex = 7;
    // Copies the short name but leaves the name index alone, hence the 7 set beforehand.
    EXPECT_EQ(RSummaryBasicRSummaryCpy(basic, src), RC_OK);
    EXPECT_EQ(Short(basic->shortName), "Chair");
    EXPECT_EQ(basic->nameIndex, 7);

    // The copy goes first; it does not own the block, so the source still has a valid one to free.
    RSummaryDel(dst);
    RSummaryDel(src);
    RSummaryBasicDel(basic);
}

TEST_F(RuntimeSummary, SummariesMoveInAndOutOfFilesAndDeclarations)
{
    RSummary* s = RSummaryNew();
    EXPECT_EQ(RSummaryAddToFile(file, s), RC_OK);
    EXPECT_EQ(file->prop.summary, s);
    EXPECT_EQ(RSummarySubFromFile(file), s);
    EXPECT_EQ(file->prop.summary, nullptr);
    EXPECT_EQ(RSummarySubFromFile(nullptr), nullptr);
    EXPECT_EQ(RSummaryAddToFile(nullptr, s), RC_FAIL);

    RPartDef* def = RPartDefNew();
    RPartInst* inst = RPartInstNew();
    EXPECT_EQ(RSummaryAddToDecl(def, s), RC_OK);
    EXPECT_EQ(RSummaryAddToDecl(inst, s), RC_FAIL);   // instances carry basic summaries
    RSummaryBasic* b = RSummaryBasicNew();
    EXPECT_EQ(RSummaryBasicAddToDecl(inst, b), RC_OK);
    EXPECT_EQ(RSummaryBasicAddToDecl(def, b), RC_FAIL);
    // Taking a summary out returns it and clears the owner's pointer. Both are then free-standing
    // again and are deleted separately from their declarations.
    EXPECT_EQ(RSummarySubFromDecl(def), s);
    EXPECT_EQ(RSummaryBasicSubFromDecl(inst), b);
    EXPECT_EQ(def->summary, nullptr);
    EXPECT_EQ(inst->summary, nullptr);
    RSummaryDel(s);
    RSummaryBasicDel(b);
    RPartDefDel(def);
    RPartInstDel(inst);
}

// Pins the memory layout: the identifier starts at offset 4, ownsBlock takes the last four bytes
// at 68, and the block pointer follows at 68 + 4 = 72. A field inserted before the pointer would
// shift what is stored.
TEST_F(RuntimeSummary, StoredPartIsTheFirst72Bytes)
{
    RSummary s{};
    s.version = 0x00010210;
    s.id = ID(1, 2, 3);
    s.ownsBlock = 1;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&s);
    uint32_t w;
    memcpy(&w, bytes + 4, 4);
    EXPECT_EQ(w, 1u);
    memcpy(&w, bytes + 68, 4);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(offsetof(RSummary, block), static_cast<size_t>(RSUMMARY_DISK_SIZE));
}
