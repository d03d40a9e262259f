// Finding open files by identifier, summary name and file name.
#include <string>
#include "enginefiles.h"

namespace {

// Records are made in memory and put in the engine's open-files table, and the slots Open returns
// are what the lookups must give back. EFileFind tries identifier, summary name and file name in
// that order, moving on when a key is absent or unmatched. The match predicates are then checked
// one by one, and through a table search.
class OpenFiles : public EngineRecordTest {};

TEST_F(OpenFiles, IdentifierThenSummaryNameThenFileName)
{
    RFile* room = FileMake("C:\\projects\\Room.kvp", ID(0, 10, 1), "Living Room");
    // Shares its file name with the first record apart from folder and case, so a search by file
    // name alone has two candidates and must give the earlier one, a.
    RFile* other = FileMake("D:\\copies\\ROOM.KVP", ID(0, 10, 2), "Kitchen");
    RFile* plain = FileMake("plain.kvc", ID(0, 10, 3));
    int32_t a = Open(room), b = Open(other), c = Open(plain);
    const SummaryID second = ID(0, 10, 2), unknown = ID(9, 9, 9);

    struct Case {
        const char* summaryName;
        const char* fileName;
        const SummaryID* id;
        int32_t expected;
    } cases[] = {
        {nullptr, "room.kvp", &second, b},                 // the identifier wins over the name
        {"living room", "plain.kvc", &second, b},
        {nullptr, "Z:\\elsewhere\\rOOm.Kvp", nullptr, a},  // folders and case do not count
        {nullptr, "room.kvp", &unknown, a},                // an unknown identifier falls back
        {"KITCHEN", "plain.kvc", nullptr, b},              // the summary name before the file name
        {"Dining Room", "PLAIN.KVC", nullptr, c},
        {"Dining Room", "room.kvp.bak", &unknown, SLOT_NONE},
        {nullptr, nullptr, nullptr, SLOT_NONE},
    };
    for (const Case& k : cases) {
        UStr summaryName = k.summaryName ? Str(k.summaryName) : nullptr;
        UStr fileName = k.fileName ? Str(k.fileName) : nullptr;
        EXPECT_EQ(EFileFind(engine->openFiles, summaryName, fileName, nullptr, k.id), k.expected)
            << (k.summaryName ? k.summaryName : "-") << " / " << (k.fileName ? k.fileName : "-");
        UStrDel(summaryName);
        UStrDel(fileName);
    }

    UStr name = Str("Room.kvp");
    LHTable* empty = LHTableNew(8, 0);
    // A valid table without entries is an ordinary miss; a null table is reported as a different
    // code.
    EXPECT_EQ(EFileFind(empty, nullptr, name, nullptr, &second), SLOT_NONE);
    EXPECT_EQ(EFileFind(nullptr, nullptr, name, nullptr, &second), SLOT_BAD_TABLE);
    LHTableDel(empty);
    UStrDel(name);
}

TEST_F(OpenFiles, PredicatesTellAMissingFieldFromAMismatch)
{
    RFile* named = FileMake("x.kvp", ID(0, 11, 1), "X");
    RFile* bare = RFileNew();               // no summary, no file object, no strings
    int32_t a = Open(named), b = Open(bare);
    const SummaryID id = ID(0, 11, 1);
    const SummaryID* key = &id;
    UStr text = Str("x");
    UStr* textKey = &text;

    // Zero is a match, a negative value a missing field, and a positive one an empty slot. The
    // identifier key is passed as a pointer to a pointer, the string key as a pointer to the
    // string.
    EXPECT_EQ(EFileMatchID(engine->openFiles, a, &key), 0);
    EXPECT_LT(EFileMatchID(engine->openFiles, b, &key), 0);
    EXPECT_EQ(EFileMatchName(engine->openFiles, a, textKey), 0);
    EXPECT_LT(EFileMatchName(engine->openFiles, b, textKey), 0);
    // The extension counts: "x" does not match "x.kvp".
    EXPECT_NE(EFileMatchFileName(engine->openFiles, a, textKey), 0);
    EXPECT_LT(EFileMatchFileName(engine->openFiles, b, textKey), 0);
    EXPECT_GT(EFileMatchID(engine->openFiles, b + 1, &key), 0);   // an empty slot

    void* object = named;
    EXPECT_EQ(ETableObjectMatch(engine->openFiles, a, &object), 0);
    EXPECT_EQ(ETableObjectMatch(engine->openFiles, b, &object), 1);
    // Slots run from 0 to slotCount - 1, so slotCount is the first one out of range.
    EXPECT_EQ(ETableObjectMatch(engine->openFiles, engine->openFiles->slotCount, &object), SLOT_BAD_TABLE);
    EXPECT_EQ(LHTableFindDataStartFromHead(engine->openFiles, ETableObjectMatch, &object), a);
    UStrDel(text);
}

} // namespace
