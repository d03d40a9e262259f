#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "anyfile.h"
#include "../../anyfile/fileservices.h"
#include "scratchfolder.h"

namespace {

struct Shown {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
struct Started {
    HWND owner;
    std::string file;
    UINT command;
    ULONG_PTR data;
};
std::vector<Shown> gShown;
std::vector<Started> gStarted;

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    gShown.push_back({owner, text, caption, type});
    return IDOK;
}

BOOL WINAPI RecordWinHelp(HWND owner, LPCSTR file, UINT command, ULONG_PTR data)
{
    gStarted.push_back({owner, file, command, data});
    return TRUE;
}

const char kNoHelp[] =
    "This copy of Domvira3D does not include Online Help.  \n"
    "To download a copy of Online Help and the Guided Tour, \n"
    "go to \"Help from our Web Site\" in the Help menu or visit our \n"
    "web site at http://www.example.com.";
const char kNoTour[] =
    "This copy of Domvira3D does not include the Guided Tour.  \n"
    "To download a copy of the Guided Tour and Online Help, \n"
    "go to \"Help from our Web Site\" in the Help menu or visit our \n"
    "web site at http://www.example.com.";

class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        gShown.clear();
        gStarted.clear();
        gFileHelpMessageBox = RecordMessageBox;
        gFileHelpWinHelp = RecordWinHelp;
        bin = dir.MakeFolder("Bin");
        elsewhere = dir.MakeFolder("Elsewhere");
        OwnedUStr folder(UStrBuildCpy(nullptr, '1', bin.c_str()));
        ASSERT_EQ(FilePathSystemSet(folder.s), 0);
        ASSERT_EQ(DirectoryCurrentGet(before), 0);
        SetCurrentDirectoryA(elsewhere.c_str());
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(before);
        gFileHelpMessageBox = MessageBoxA;
        gFileHelpWinHelp = WinHelpA;
    }

    ScratchFolder dir;
    std::string bin, elsewhere;
    char before[MAX_PATH];
    HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
};

} // namespace

TEST_F(Help, MissingHelpFileShowsTheMessageAndStartsNothing)
{
    // A file of that name in the current folder does not count.
    dir.MakeFile("Elsewhere\\Domvra3D.hlp");
    OwnedUStr file(UStrBuildCpy(nullptr, '1', "Domvra3D.hlp"));
    EXPECT_EQ(MainHelp(owner, file.s, HELP_CONTEXT, 21200), 0);
    OwnedUStr tour(UStrBuildCpy(nullptr, '1', "GTour.hlp"));
    EXPECT_EQ(GuidedTour(owner, tour.s, HELP_CONTENTS, 0), 0);

    EXPECT_TRUE(gStarted.empty());
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[0].caption, "Domvira3D");
    EXPECT_EQ(gShown[0].text, kNoHelp);
    EXPECT_EQ(gShown[0].owner, owner);
    EXPECT_EQ(gShown[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
    EXPECT_EQ(gShown[1].caption, "Domvira3D");
    EXPECT_EQ(gShown[1].text, kNoTour);
}

TEST_F(Help, HelpFileInTheProgramFolderStartsWinHelp)
{
    dir.MakeFile("Bin\\Domvra3D.hlp");
    OwnedUStr file(UStrBuildCpy(nullptr, '1', "Domvra3D.hlp"));
    EXPECT_EQ(MainHelp(owner, file.s, HELP_CONTEXT, 21300), TRUE);
    EXPECT_TRUE(gShown.empty());
    ASSERT_EQ(gStarted.size(), 1u);
    EXPECT_EQ(gStarted[0].file, bin + "\\Domvra3D.hlp");
    EXPECT_EQ(gStarted[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(gStarted[0].data, 21300u);
    EXPECT_EQ(gStarted[0].owner, owner);

    EXPECT_EQ(MainHelp(owner, nullptr, HELP_CONTEXT, 1), 0);
    EXPECT_EQ(gStarted.size(), 1u);
}
