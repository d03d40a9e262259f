/*
 * Checks that the report font and page margins survive a trip through the private ini file, and
 * that CenterWindow places a window over its owner or the work area. The settings tests use the
 * ini file the library itself uses, so the fixture saves and deletes the two sections first and
 * puts them back afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include "baselib.h"

namespace {

// The settings sections of the font and the page, emptied for a test and put back after.
class PrintSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            saved[i].resize(4096);
            DWORD n = GetPrivateProfileSectionA(kSections[i], saved[i].data(), 4096, "Domvra3D.ini");
            // The returned length leaves out the list's final null but keeps the null that ends
            // each entry.
            saved[i].resize(n);
            // A null key deletes the whole section, so no earlier value can pass for one just
            // written.
            WritePrivateProfileStringA(kSections[i], nullptr, nullptr, "Domvra3D.ini");
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            WritePrivateProfileStringA(kSections[i], nullptr, nullptr, "Domvra3D.ini");
            // An empty save means there was nothing to restore, and the section stays deleted.
            // Otherwise the extra null closes the list of null-ended entries, as the section call
            // requires.
            if (!saved[i].empty())
                WritePrivateProfileSectionA(kSections[i], (saved[i] + '\0').c_str(), "Domvra3D.ini");
        }
    }
    static constexpr const char* kSections[2] = {"ReportFont", "PageSetup"};
    std::string saved[2];
};

} // namespace

TEST_F(PrintSettings, FontAndMarginsReadBackWhatWasWritten)
{
    FontInfo font = {14, "Courier New"};
    EXPECT_EQ(FontInfoWrite(&font), 0);
    // Zeroed first, so the 14 and the face name can come from nowhere but the file.
    FontInfo read = {};
    EXPECT_EQ(FontInfoRead(&read), 0);
    EXPECT_EQ(read.pointSize, 14);
    EXPECT_STREQ(read.faceName, "Courier New");
    // A face that fills its 32 characters has no terminator: it is written whole, never past.
    memset(font.faceName, 'x', sizeof font.faceName);
    EXPECT_EQ(FontInfoWrite(&font), 0);
    // Twice the size of the face name, so characters written past the 32 would show up as a longer
    // string.
    char stored[64] = "";
    GetPrivateProfileStringA("ReportFont", "FaceName", "", stored, sizeof stored, "Domvra3D.ini");
    EXPECT_EQ(strlen(stored), sizeof font.faceName);

    // Four different numbers, so two swapped margins would be noticed.
    PageSetupInfo page = {2, 0, 3, 1};
    EXPECT_EQ(PageSetupInfoWrite(&page), 0);
    PageSetupInfo back = {};
    EXPECT_EQ(PageSetupInfoRead(&back), 0);
    EXPECT_EQ(back.left, 2);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.right, 3);
    EXPECT_EQ(back.bottom, 1);
    EXPECT_NE(FontInfoWrite(nullptr), 0);
    EXPECT_NE(PageSetupInfoWrite(nullptr), 0);
}

TEST(CenterWindow, CentresOverAVisibleOwnerElseOverTheWorkArea)
{
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CenterWindow(window, owner), 0);
    RECT r;
    GetWindowRect(window, &r);
    // The owner's left edge 100 plus half the spare width, (400 - 100) / 2, gives 250; vertically
    // 100 + (300 - 50) / 2 gives 225.
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 225);
    ShowWindow(owner, SW_HIDE);
    EXPECT_EQ(CenterWindow(window, owner), 0);
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, area.left + (area.right - area.left - 100) / 2);
    EXPECT_EQ(r.top, area.top + (area.bottom - area.top - 50) / 2);
    EXPECT_NE(CenterWindow(nullptr, owner), 0);
    // The owned window goes first, since destroying its owner would destroy it too.
    DestroyWindow(window);
    DestroyWindow(owner);
}
