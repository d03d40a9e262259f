// The parts report from the shell: File > Print prints the open report rather than the active
// view, and Options OK with another report font lays the open report out again.
#include "shelltest.h"
#include "baselib.h"
#include "../anyfile/scratchfolder.h"
#include "../filebytes.h"
#include "../shared/testprinter.h"

namespace {

const char kClass[] = "VexmarReportViewerControlClass";

class ReportShell : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        fonts = std::make_unique<IniSections>(std::vector<std::string>{"ReportFont", "PageSetup"});
        ASSERT_TRUE(FrameStart());
    }
    void TearDown() override
    {
        if (HWND w = FindWindowA(kClass, nullptr))
            DestroyWindow(w);
        ShellTest::TearDown();
        fonts.reset();
    }

    // Opens the fixture project and its report from its view's View menu; the report window.
    HWND ReportOpen()
    {
        UStr name = UStrBuildCpy(nullptr, '1', (ProgramFolder() + "Parts.kvp").c_str());
        EXPECT_EQ(ESFileOpen(name), RC_OK);
        UStrDel(name);
        Pump();
        view = ActiveView();
        EXPECT_NE(view, nullptr);
        ESEvent event = {};
        event.view = ViewIndexOf(view);
        event.kind = 5;
        event.action = 4;
        event.detail = 0x1000;
        EXPECT_EQ(ESMenuSelect(&event), RC_OK);
        Pump();
        return FindWindowA(kClass, nullptr);
    }

    HWND view = nullptr;
    std::unique_ptr<IniSections> fonts;
};

TEST_F(ReportShell, FilePrintWithTheReportOpenPrintsTheReportAndNotTheView)
{
    HWND report = ReportOpen();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(SEdReportWindowIsActive(), 1);
    ScratchFolder out;
    const std::string ps = out / "report.ps";
    TestPrinter printer(ps);
    ASSERT_TRUE(printer.Ready()) << GetLastError();
    Seams().printAnswerSet(0);
    Seams().printDCSet(printer.DC());
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuFilePrint(frame, 108, nullptr, 0); }), RC_OK);
    EXPECT_TRUE(boxes.empty());
    const std::string text = FileBytes(ps);
    EXPECT_NE(text.find("%%Title: Domvira3D - Report"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("%%Title: Domvira3D - Parts"), std::string::npos);
    EXPECT_NE(text.find("%%Pages: 1"), std::string::npos);
    EXPECT_EQ(GetFocus(), report);
}

TEST_F(ReportShell, OptionsOkWithALargerReportFontLaysTheOpenReportOutAgain)
{
    HWND report = ReportOpen();
    ASSERT_NE(report, nullptr);
    int low = 0, before = 0, after = 0;
    GetScrollRange(report, SB_VERT, &low, &before);
    ASSERT_GT(before, 0);
    SendMessageA(report, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_GT(GetScrollPos(report, SB_VERT), 0);

    HWND options = nullptr;
    DialogScript script;
    script.Then([&] { return (options = DialogScript::FindDialog("Options")) != nullptr; })
        .Then([&] {
            DialogScript::Click(options, 1018);
            return true;
        })
        .Then([&] {
            HWND font = DialogScript::FindDialog("Font");
            if (!font)
                return false;
            // The size list: 20 points chosen as a click chooses it.
            HWND sizes = GetDlgItem(font, 0x472);
            LRESULT at = SendMessageA(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("20"));
            SendMessageA(sizes, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            SendMessageA(font, WM_COMMAND, MAKEWPARAM(0x472, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sizes));
            DialogScript::Click(font, IDOK);
            return true;
        })
        .Then([&] {
            if (DialogScript::FindDialog("Font"))
                return false;
            DialogScript::Click(options, IDOK);
            return true;
        });
    script.Start(20000);
    ResultCode rc = SMenuToolsOptions(frame, 901, nullptr, 0);
    script.Stop();
    Pump();
    EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
    EXPECT_EQ(rc, RC_OK);
    EXPECT_EQ(IniGet("ReportFont", "PointSize"), "20");
    UpdateWindow(report);
    GetScrollRange(report, SB_VERT, &low, &after);
    EXPECT_GT(after, before);
    EXPECT_EQ(GetScrollPos(report, SB_VERT), 0);
    EXPECT_EQ(GetScrollPos(report, SB_HORZ), 0);
}

} // namespace
