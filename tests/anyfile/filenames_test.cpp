/*
 * Checks the helpers that cut a path into folder, name and extension, and the one that turns an
 * extension into a file kind. The tests run lists of cases through them, so a new case is one more
 * row. The text helpers write into a caller's buffer of FILE_NAME_BUFFER bytes and return the
 * length of the text they wrote.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "anyfile.h"

TEST(FileNames, SplitIntoFolderNameAndExtension)
{
    // Either slash ends the folder and stays part of it. The name stops at the first dot after the
    // folder and the extension starts at the last one, so "c:/p/q\\a.b.c" gives "a" and ".c". The
    // dot in "p.d" belongs to the folder and does not count.
    struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* nameExt;
        const char* ext;
    } cases[] = {
        {"c:\\p\\my.house.kvp", "c:\\p\\", "my", "my.house.kvp", ".kvp"},
        {"c:/p/q\\a.b.c", "c:/p/q\\", "a", "a.b.c", ".c"},
        {"c:\\p.d\\q/noext", "c:\\p.d\\q/", "noext", "noext", ""},
        {"plain.kvc", "", "plain", "plain.kvc", ".kvc"},
        {"c:\\p\\", "c:\\p\\", "", "", ""},
        {"c:\\p\\.hidden", "c:\\p\\", "", ".hidden", ".hidden"},
    };
    for (auto c : cases) {
        char out[FILE_NAME_BUFFER];
        EXPECT_EQ(FilePathGet(c.path, out), static_cast<int32_t>(strlen(c.folder))) << c.path;
        EXPECT_STREQ(out, c.folder) << c.path;
        EXPECT_EQ(FileNameGet(c.path, out), static_cast<int32_t>(strlen(c.name))) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
        EXPECT_EQ(FileNameExtGet(c.path, out), static_cast<int32_t>(strlen(c.nameExt))) << c.path;
        EXPECT_STREQ(out, c.nameExt) << c.path;
        EXPECT_EQ(FileExtensionGet(c.path, out), static_cast<int32_t>(strlen(c.ext))) << c.path;
        EXPECT_STREQ(out, c.ext) << c.path;
    }
}

TEST(FileNames, NullEmptyAndOverlongNamesGiveEmptyTextWithoutOverrun)
{
    using Helper = int32_t (*)(const char*, char*);
    Helper helpers[] = {FilePathGet, FileNameGet, FileNameExtGet, FileExtensionGet};
    std::string longName = "c:\\" + std::string(300, 'n') + "\\" + std::string(300, 'f') + ".kvp";
    for (Helper h : helpers) {
        // The eight extra bytes hold '#' as a guard: a helper that writes past FILE_NAME_BUFFER
        // changes one of them.
        char out[FILE_NAME_BUFFER + 8];
        memset(out, '#', sizeof out);
        EXPECT_EQ(h(nullptr, out), 0);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(h("", out), 0);
        EXPECT_STREQ(out, "");
        memset(out, '#', sizeof out);
        int32_t n = h(longName.c_str(), out);
        // At most FILE_NAME_BUFFER - 1 characters leave room for the closing zero. How the long
        // name is shortened is left open.
        EXPECT_LE(n, FILE_NAME_BUFFER - 1);
        EXPECT_EQ(static_cast<int32_t>(strlen(out)), n);
        for (size_t i = FILE_NAME_BUFFER; i < sizeof out; ++i)
            EXPECT_EQ(out[i], '#');
    }
}

TEST(FileNames, KindByExtension)
{
    struct { const char* path; FileKind kind; const char* after; } cases[] = {
        {"C:\\x\\Shop.KVW", FILEKIND_CATALOG, "C:\\x\\Shop.KVc"},
        {"a.kvp", FILEKIND_PROJECT, "a.kvp"},
        {"C:\\univ.KVB", FILEKIND_PROJECT, "C:\\univ.KVB"},
        {"d/e.f.kvc", FILEKIND_CATALOG, "d/e.f.kvc"},
        {"Normal.Kvt", FILEKIND_TEMPLATE, "Normal.Kvt"},
        {"a.kvm", -1, "a.kvm"},
        {"noext", -1, "noext"},
        {"c:\\dir.kvp\\file", -1, "c:\\dir.kvp\\file"},
        {"a.kvpx", -1, "a.kvpx"},
    };
    for (auto c : cases) {
        // FileTypeGet can write into its argument, so each case needs a writable copy. In the KVW
        // row the last letter becomes a lower-case 'c'.
        char path[FILE_NAME_BUFFER];
        strcpy(path, c.path);
        EXPECT_EQ(FileTypeGet(path), c.kind) << c.path;
        EXPECT_STREQ(path, c.after);
    }
    EXPECT_EQ(FileTypeGet(nullptr), -1);
}
