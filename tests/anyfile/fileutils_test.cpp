/*
 * Checks the file services that take names or patterns instead of open records, from existence
 * tests and renaming to tree searches, temporary files, version texts and the default browser.
 * Most tests work in a ScratchFolder, whose listing also shows stray files. Services that return
 * text give null on failure, and otherwise a string the test has to release. The current folder
 * belongs to the whole process, so a test that changes it must set it back.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <set>
#include <string>
#include "anyfile.h"
#include "../../anyfile/fileservices.h"
#include "scratchfolder.h"

namespace {

std::string ThisProgram()
{
    // A null module handle asks Windows for the path of the running program.
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

} // namespace

TEST(FileExist, QuotedNamesWildcardsAndFolders)
{
    ScratchFolder dir;
    std::string file = dir.MakeFile("only.kvp");
    uint32_t attributes = 0xDEAD;
    // Quotes around the name are ignored, and below a pattern counts as existing when at least one
    // name matches it. Folders count too, so a caller who needs a file must look at the
    // attributes.
    EXPECT_EQ(FileExist(("\"" + file + "\"").c_str(), &attributes), 1);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(FileExist((dir / "*.kvp").c_str(), nullptr), 1);
    EXPECT_EQ(FileExist((dir / "*.kvc").c_str(), &attributes), 0);
    EXPECT_EQ(FileExist(dir.Path().c_str(), &attributes), 1);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(FileExist(nullptr, nullptr), 0);
    EXPECT_EQ(FileExist(std::string(400, 'a').c_str(), nullptr), 0);

    EXPECT_EQ(FileAttributesSet(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(FileExist(file.c_str(), &attributes), 1);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(FileAttributesSet((dir / "none").c_str(), FILE_ATTRIBUTE_NORMAL), 1);
    EXPECT_EQ(FileAttributesSet(nullptr, 0), 1);

    UStr name = UStrBuildCpy(nullptr, '1', dir.MakeFile("five.bin", "12345").c_str());
    EXPECT_EQ(FileSizeGet(name), 5u);
    // UStrBuildCpy takes the old string and returns the one to use from then on, so its result has
    // to be assigned back.
    name = UStrBuildCpy(name, '1', (dir / "none").c_str());
    // A missing file and a null name also give 0, so a size of 0 does not prove that the file
    // exists.
    EXPECT_EQ(FileSizeGet(name), 0u);
    UStrDel(name);
    EXPECT_EQ(FileSizeGet(nullptr), 0u);
}

TEST(FileUtilities, RenameCopyAndDelete)
{
    ScratchFolder dir;
    std::string a = dir.MakeFile("a.kvp", "A"), b = dir.MakeFile("b.kvp", "B");
    // Renaming onto an existing name fails and leaves both files in place, whereas FileCopy below
    // overwrites its target.
    EXPECT_EQ(FileRename(a.c_str(), b.c_str()), 100);
    EXPECT_EQ(dir.Listing(), "a.kvp b.kvp");
    EXPECT_EQ(FileRename((dir / "none").c_str(), (dir / "c.kvp").c_str()), 100);
    EXPECT_EQ(FileRename(a.c_str(), (dir / "c.kvp").c_str()), 0);
    EXPECT_EQ(FileRename(nullptr, a.c_str()), 1);

    EXPECT_EQ(FileCopy((dir / "c.kvp").c_str(), b.c_str()), 0);     // replaces b
    UStr bName = UStrBuildCpy(nullptr, '1', b.c_str());
    FileT* f = FileTNew(bName, 0);
    UStrDel(bName);
    char byte = 0;
    ASSERT_EQ(FileOpen(f), 0);
    EXPECT_EQ(FileRead(f, &byte, 1), 0);
    // The file renamed from a to c held 'A', so reading 'A' from b shows that its old content was
    // replaced.
    EXPECT_EQ(byte, 'A');
    FileClose(f);
    FileTDel(f);
    EXPECT_EQ(FileCopy((dir / "none").c_str(), b.c_str()), 100);
    EXPECT_EQ(FileCopy(nullptr, b.c_str()), 1);

    EXPECT_EQ(FileDelete(b.c_str()), 0);
    EXPECT_EQ(FileDelete(b.c_str()), 100);
    EXPECT_EQ(FileDelete(nullptr), 1);
    EXPECT_EQ(dir.Listing(), "c.kvp");
}

TEST(FileRSearch, ClimbsToTheRootOfTheDrive)
{
    ScratchFolder dir;
    dir.MakeFolder("a");
    dir.MakeFolder("a\\b");
    dir.MakeFile("a\\marker.kvt");

    // Found one level up: the caller's folder string has been shortened on the way.
    UStr folder = UStrBuildCpy(nullptr, '1', (dir / "a\\b\\").c_str());
    UStr name = UStrBuildCpy(nullptr, '1', "marker.kvt");
    uint32_t attributes = 0;
    UStr found = FileRSearch(folder, name, &attributes);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found[0], '1');
    EXPECT_EQ(std::string(found + 1), dir / "a\\marker.kvt");
    EXPECT_EQ(std::string(folder + 1), dir / "a\\");
    UStrDel(found);

    // Not found anywhere: every folder up to the root was tried, leaving the drive.
    folder = UStrBuildCpy(folder, '1', (dir / "a\\b").c_str());
    name = UStrBuildCpy(name, '1', "no-such-name-anywhere.kvt");
    EXPECT_EQ(FileRSearch(folder, name, nullptr), nullptr);
    // What remains is the drive letter and its colon, the first two characters of the path.
    EXPECT_EQ(std::string(folder + 1), dir.Path().substr(0, 2));
    UStrDel(folder);

    // A wide folder string, marked '2', is refused even though the name is eight-bit.
    UStr wide = UStrBuildCpy(nullptr, '2', L"C:\\");
    EXPECT_EQ(FileRSearch(wide, name, nullptr), nullptr);
    UStrDel(wide);
    UStrDel(name);
}

TEST(FileSearch, FindsANameDownTheTree)
{
    ScratchFolder dir;
    dir.MakeFolder("x");
    dir.MakeFolder("x\\y");
    dir.MakeFile("x\\y\\Target.kvp");
    dir.MakeFolder("h");
    dir.MakeFile("h\\hidden.kvp");
    ASSERT_TRUE(SetFileAttributesA((dir / "h").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

    // With a start folder given, only the name part of the path matters and "c:\\elsewhere" is
    // ignored. On success the text behind the pointer is replaced. The name keeps the spelling
    // that was asked for, "target.kvp", not the "Target.kvp" on disk.
    char* path = FileHeapTextDup("c:\\elsewhere\\target.kvp", 0);
    ASSERT_EQ(FileSearch(&path, dir.Path().c_str()), 1);
    EXPECT_STREQ(path, (dir / "x\\y\\target.kvp").c_str());

    // Without a start folder the search starts in the path's own folder.
    char* again = FileHeapTextDup((dir / "target.kvp").c_str(), 0);
    EXPECT_EQ(FileSearch(&again, nullptr), 1);
    EXPECT_STREQ(again, path);
    FileHeapTextDel(again);
    FileHeapTextDel(path);

    // A folder with any attribute besides the folder bit is passed over.
    char* missing = FileHeapTextDup((dir / "hidden.kvp").c_str(), 0);
    EXPECT_EQ(FileSearch(&missing, nullptr), 0);
    // A failed search leaves the caller's path as it was.
    EXPECT_STREQ(missing, (dir / "hidden.kvp").c_str());
    ASSERT_TRUE(SetFileAttributesA((dir / "h").c_str(), FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(FileSearch(&missing, nullptr), 1);
    EXPECT_STREQ(missing, (dir / "h\\hidden.kvp").c_str());
    FileHeapTextDel(missing);

    // A path that ends in a backslash has no file name to look for, so nothing is found.
    char* folderOnly = FileHeapTextDup((dir / "x\\").c_str(), 0);
    EXPECT_EQ(FileSearch(&folderOnly, nullptr), 0);
    FileHeapTextDel(folderOnly);
    EXPECT_EQ(FileSearch(nullptr, nullptr), 0);
}

TEST(TempFileNameCreate, MakesANewFileAndLeavesNoStrayOne)
{
    ScratchFolder dir;
    HeapText plain(TempFileNameCreate(dir.Path().c_str(), nullptr));
    ASSERT_NE(plain.p, nullptr);
    char name[FILE_NAME_BUFFER];
    FileNameExtGet(plain.p, name);
    EXPECT_EQ(std::string(name).substr(0, 3), "~D1");
    // The listing equals the new name, so the file really exists and is the only one in the
    // folder.
    EXPECT_EQ(dir.Listing(), name);
    DeleteFileA(plain.p);

    HeapText page(TempFileNameCreate(dir.Path().c_str(), ".html"));
    ASSERT_NE(page.p, nullptr);
    FileExtensionGet(page.p, name);
    EXPECT_STREQ(name, ".html");
    FileNameExtGet(page.p, name);
    EXPECT_EQ(dir.Listing(), name);     // the .TMP file was moved, not copied
    DeleteFileA(page.p);

    EXPECT_EQ(TempFileNameCreate((dir / "none").c_str(), nullptr), nullptr);
    EXPECT_EQ(dir.Listing(), "");

    // Without a folder, the Windows temporary folder.
    HeapText inTemp(TempFileNameCreate(nullptr, nullptr));
    ASSERT_NE(inTemp.p, nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The comparison ignores case, as Windows does with paths.
    EXPECT_EQ(_strnicmp(inTemp.p, temp, strlen(temp)), 0);
    EXPECT_EQ(FileExist(inTemp.p, nullptr), 1);
    DeleteFileA(inTemp.p);
}

TEST(Directories, CreateAndChangeTheCurrentFolder)
{
    ScratchFolder dir;
    HeapText made(DirectoryCreate(dir.Path().c_str(), "Project"));
    ASSERT_NE(made.p, nullptr);
    EXPECT_STREQ(made.p, (dir / "Project").c_str());
    // The closing backslash is accepted, but an existing folder gives null: a result means that
    // the folder was newly made.
    EXPECT_EQ(DirectoryCreate((dir.Path() + "\\").c_str(), "Project"), nullptr);   // exists
    EXPECT_EQ(DirectoryCreate(dir.Path().c_str(), nullptr), nullptr);

    char before[MAX_PATH];
    ASSERT_EQ(DirectoryCurrentGet(before), 0);
    // DirectoryCurrentSet returns the folder that was current before, so handing that text back
    // later undoes the change.
    HeapText previous(DirectoryCurrentSet(made.p));
    ASSERT_NE(previous.p, nullptr);
    EXPECT_STREQ(previous.p, before);
    // A null parent stands for the current folder, which is now Project, and the full path is
    // returned.
    HeapText inCurrent(DirectoryCreate(nullptr, "Sub"));
    ASSERT_NE(inCurrent.p, nullptr);
    EXPECT_STREQ(inCurrent.p, (dir / "Project\\Sub").c_str());
    EXPECT_EQ(DirectoryCurrentSet((dir / "none").c_str()), nullptr);
    // Going back also lets the scratch folder be removed, which Windows refuses while it is the
    // current folder of a process.
    HeapText back(DirectoryCurrentSet(previous.p));
    ASSERT_NE(back.p, nullptr);
    EXPECT_STREQ(back.p, made.p);
    EXPECT_EQ(DirectoryCurrentGet(nullptr), 1);
}

TEST(FileVersionTexts, ReadFromTheVersionResource)
{
    std::string program = ThisProgram();
    HeapText version(GetFileVersion(("\"" + program + "\"").c_str()));
    ASSERT_NE(version.p, nullptr);
    // This number and the description below are read from the test program's own version resource,
    // so they must be changed together with it.
    EXPECT_STREQ(version.p, "1.01");
    HeapText description(GetFileDescription(program.c_str()));
    ASSERT_NE(description.p, nullptr);
    EXPECT_STREQ(description.p, "Domvira3D File Services");

    ScratchFolder dir;
    EXPECT_EQ(GetFileVersion(dir.MakeFile("plain.txt").c_str()), nullptr);
    EXPECT_EQ(GetFileDescription((dir / "none.dll").c_str()), nullptr);
    EXPECT_EQ(GetFileVersion(nullptr), nullptr);
}

TEST(FileFind, EnumeratesMatchingNames)
{
    ScratchFolder dir;
    dir.MakeFile("Normal.kvt");
    dir.MakeFile("FloorPlan.kvt");
    dir.MakeFile("other.kvp");
    UStr pattern = UStrBuildCpy(nullptr, '1', (dir / "*.kvt").c_str());
    UStr work = UStrNew('1');
    FileFindRecord find;
    std::set<std::string> names;
    // The returned string replaces work, which the next call then takes. The name starts at work +
    // 1, after the mark for the text width.
    for (UStr s = FileFindFirst(pattern, work, &find); s; s = FileFindNext(pattern, work, &find)) {
        work = s;
        names.insert(work + 1);
    }
    // A set is compared because the order in which the names arrive depends on the file system.
    EXPECT_EQ(names, (std::set<std::string>{"Normal.kvt", "FloorPlan.kvt"}));
    // Reaching the end resets the handle, so a further call returns null instead of using a
    // finished search.
    EXPECT_EQ(find.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileFindNext(pattern, work, &find), nullptr);

    pattern = UStrBuildCpy(pattern, '1', (dir / "*.kvc").c_str());
    EXPECT_EQ(FileFindFirst(pattern, work, &find), nullptr);
    EXPECT_EQ(FileFindFirst(nullptr, work, &find), nullptr);
    UStrDel(pattern);
    UStrDel(work);
}

TEST(DefaultBrowser, CommandsReduceToTheProgram)
{
    // A quoted program keeps its letter case, and its quotes stay only if the path has a space. An
    // unquoted command is cut after ".exe" and put in lower case, then quoted if it has a space.
    // So "C:\\Program Files\\X.EXE -a" becomes "c:\\program files\\x.exe" within quotes.
    struct { const char* command; const char* program; } cases[] = {
        {"\"C:\\Program Files\\Web\\browse.exe\" -nohome", "\"C:\\Program Files\\Web\\browse.exe\""},
        {"\"C:\\Web\\Browse.exe\" \"%1\"", "C:\\Web\\Browse.exe"},
        {"C:\\WEB\\BROWSE.EXE %1", "c:\\web\\browse.exe"},
        {"C:\\Program Files\\X.EXE -a", "\"c:\\program files\\x.exe\""},
        {"c:\\tools\\view.com", "c:\\tools\\view.com"},
    };
    for (auto c : cases) {
        char text[MAX_PATH];
        strcpy(text, c.command);
        BrowserCommandNormalize(text);
        EXPECT_STREQ(text, c.program) << c.command;
    }
    // The name must end in ".exe", in any letter case and with or without a closing quote. An
    // ".exe" in a folder name is not enough.
    EXPECT_EQ(FileIsProgram("\"c:\\x y\\b.EXE\""), 1);
    EXPECT_EQ(FileIsProgram("c:\\x\\b.com"), 0);
    EXPECT_EQ(FileIsProgram("c:\\x.exe\\b"), 0);

    // Whatever this machine offers, the answer is a program or nothing, and it is kept.
    char first[MAX_PATH] = "unset", second[MAX_PATH] = "unset";
    EXPECT_EQ(DefaultInternetBrowserGet(first), 0);
    EXPECT_EQ(DefaultInternetBrowserGet(second), 0);
    EXPECT_STREQ(first, second);
    if (first[0]) {
        EXPECT_EQ(FileIsProgram(first), 1);
    }
}
