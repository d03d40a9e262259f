#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "anyfile.h"
#include "scratchfolder.h"

namespace {

void SystemFolderSet(const std::string& folder)
{
    OwnedUStr s(UStrBuildCpy(nullptr, '1', folder.c_str()));
    ASSERT_EQ(FilePathSystemSet(s.s), 0);
}

// ProjectDirectorySearch's answer as text ("" for none).
std::string Search(const char* name, int32_t create)
{
    OwnedUStr n(name ? UStrBuildCpy(nullptr, '1', name) : nullptr);
    OwnedUStr found(ProjectDirectorySearch(n.s, create));
    if (!found.s)
        return "";
    EXPECT_EQ(found.s[0], '1');
    return found.s + 1;
}

} // namespace

TEST(ModulePaths, StoresKeepTheirTextsAndRefuseWhatDoesNotFit)
{
    OwnedUStr name(UStrBuildCpy(nullptr, '1', "Domvra3D.exe"));
    EXPECT_EQ(FileModuleNameSet(name.s), 0);
    OwnedUStr work(UStrNew('*'));
    work.s = FileModuleNameGet(work.s);
    ASSERT_NE(work.s, nullptr);
    EXPECT_STREQ(work.s, "1Domvra3D.exe");

    // 259 characters fit the 261-byte store, 260 do not; a refused text changes nothing.
    OwnedUStr longest(UStrBuildCpy(nullptr, '1', std::string(259, 'm').c_str()));
    EXPECT_EQ(FileModuleNameSet(longest.s), 0);
    OwnedUStr tooLong(UStrBuildCpy(nullptr, '1', std::string(260, 'm').c_str()));
    EXPECT_EQ(FileModuleNameSet(tooLong.s), 1);
    work.s = FileModuleNameGet(work.s);
    EXPECT_EQ(strlen(work.s + 1), 259u);
    EXPECT_EQ(FileModuleNameSet(nullptr), 1);
    EXPECT_EQ(FileModuleNameGet(nullptr), nullptr);

    // The current-path names are the system folder's.
    OwnedUStr folder(UStrBuildCpy(nullptr, '1', "C:\\Prog\\Bin"));
    EXPECT_EQ(FilePathCurrentSet(folder.s), 0);
    work.s = FilePathSystemGet(work.s);
    EXPECT_STREQ(work.s, "1C:\\Prog\\Bin");
    work.s = UStrBuildCpy(work.s, '1', "");
    work.s = FilePathCurrentGet(work.s);
    EXPECT_STREQ(work.s, "1C:\\Prog\\Bin");
    EXPECT_EQ(FileInitialize(), 0);
    EXPECT_EQ(FileTerminate(), 0);
}

TEST(ModulePaths, WorkingFoldersAreFoundAboveTheProgramFolderOrMadeInIt)
{
    ScratchFolder dir;
    dir.MakeFolder("Prog");
    std::string bin = dir.MakeFolder("Prog\\Bin");
    std::string prog = dir / "Prog";
    dir.MakeFolder("Prog\\Catalog");
    dir.MakeFolder("Project");

    for (std::string system : {bin, bin + "\\"}) {
        SystemFolderSet(system);
        EXPECT_EQ(Search(nullptr, 0), bin + "\\");
        for (int32_t create : {0, 1}) {
            EXPECT_EQ(Search("Catalog", create), prog + "\\Catalog\\") << system;
            EXPECT_EQ(Search("Project", create), dir / "Project\\") << system;
        }
    }

    // Nowhere above: made in the program folder on demand, found from then on.
    for (const char* name : {"Template", "Images"}) {
        EXPECT_EQ(Search(name, 0), "") << name;
        EXPECT_EQ(Search(name, 1), bin + "\\" + name + "\\");
        EXPECT_EQ(Search(name, 0), bin + "\\" + name + "\\");
    }
    EXPECT_EQ(dir.Listing("Prog\\Bin"), "Images Template");
}

TEST(ModulePaths, NoProgramFolderGivesNothing)
{
    OwnedUStr wide(UStrBuildCpy(nullptr, '2', L"C:\\Prog"));
    ASSERT_EQ(FilePathSystemSet(wide.s), 0);
    EXPECT_EQ(Search(nullptr, 0), "");
    EXPECT_EQ(Search("Catalog", 1), "");
    SystemFolderSet("");
    EXPECT_EQ(Search(nullptr, 0), "");
}
