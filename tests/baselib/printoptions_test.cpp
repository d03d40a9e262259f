// The print dialog with the library's Print Options after it for a view: the options shown,
// a refused size, OK writing every word, Cancel writing none and handing out no printer.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <string.h>
#include <string>
#include <vector>
#include "baselib.h"
#include "../../platform/baselib/dialogres.h"
#include "../anyfile/dialogscript.h"

namespace {

enum class Printer { Chosen, Cancelled, NoPrinter, Failed };
Printer gPrinter = Printer::Chosen;
int gPrintDialogs = 0;
HDC gGiven = nullptr;

BOOL WINAPI PrintDialogAnswer(PRINTDLGA* print);
DWORD WINAPI DialogError();

} // namespace

// The calls of the system's print dialog come here; the real one stays reachable.
extern "C" {
BOOL(WINAPI* __wrap___imp_PrintDlgA)(PRINTDLGA*) = PrintDialogAnswer;
extern BOOL(WINAPI* __real___imp_PrintDlgA)(PRINTDLGA*);
DWORD(WINAPI* __wrap___imp_CommDlgExtendedError)() = DialogError;
extern DWORD(WINAPI* __real___imp_CommDlgExtendedError)();
}

namespace {

BOOL WINAPI PrintDialogAnswer(PRINTDLGA* print)
{
    ++gPrintDialogs;
    switch (gPrinter) {
    case Printer::Chosen:
        EXPECT_TRUE(print->Flags & PD_RETURNDC);
        print->hDC = gGiven = CreateCompatibleDC(nullptr);
        return TRUE;
    case Printer::Cancelled:
    case Printer::NoPrinter:
        return FALSE;
    default:
        // The system's own refusal, which leaves its error code set.
        return __real___imp_PrintDlgA(nullptr);
    }
}

// A machine without a printer: the system's dialog has said so and chosen nothing.
DWORD WINAPI DialogError()
{
    return gPrinter == Printer::NoPrinter ? PDERR_NODEFAULTPRN : __real___imp_CommDlgExtendedError();
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// What the dialog shows, in the order of the words.
struct Shown {
    bool titles, high;
    std::string size;
    int across, down;
};

Shown Read(HWND dialog)
{
    Shown s;
    s.titles = Checked(dialog, IDC_PRINT_TITLES);
    s.high = Checked(dialog, IDC_PRINT_HIGH);
    EXPECT_NE(Checked(dialog, IDC_PRINT_SCREEN), s.high);
    s.size = DialogScript::ItemText(dialog, IDC_PRINT_SIZE);
    s.across = s.down = 0;
    for (int id : {IDC_PRINT_LEFT, IDC_PRINT_HCENTER, IDC_PRINT_RIGHT})
        if (Checked(dialog, id))
            s.across = s.across ? -1 : id;
    for (int id : {IDC_PRINT_TOP, IDC_PRINT_VCENTER, IDC_PRINT_BOTTOM})
        if (Checked(dialog, id))
            s.down = s.down ? -1 : id;
    return s;
}

class PrintOptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrinter = Printer::Chosen;
        gPrintDialogs = 0;
        gGiven = nullptr;
        owner = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        options = PrintOptionsNew();
        ASSERT_NE(options, nullptr);
    }
    void TearDown() override
    {
        PrintOptionsDel(options);
        DestroyWindow(owner);
    }

    int32_t Run()
    {
        PRINTDLGA print = {};
        script.Start();
        int32_t result = PrintDlgEdit(owner, &print, options);
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
        EXPECT_TRUE(script.Finished()) << "ended after step " << script.StepsDone();
        script.Reset();
        dc = print.hDC;
        return result;
    }
    DialogScript::Step Opened()
    {
        return [this] {
            dialog = DialogScript::FindDialog("Print Options");
            return dialog != nullptr;
        };
    }

    HWND owner = nullptr;
    PrintOptions* options = nullptr;
    DialogScript script;
    HWND dialog = nullptr;
    HDC dc = nullptr;
};

} // namespace

TEST_F(PrintOptionsDialog, ShowsTheWordsAndOkWritesEveryOne)
{
    Shown first = {};
    HWND dialogOwner = nullptr;
    script.Then(Opened()).Then([&] {
        first = Read(dialog);
        dialogOwner = GetWindow(dialog, GW_OWNER);
        Click(dialog, IDC_PRINT_TITLES);
        Click(dialog, IDC_PRINT_HIGH);
        SetDlgItemTextA(dialog, IDC_PRINT_SIZE, "60");
        Click(dialog, IDC_PRINT_RIGHT);
        Click(dialog, IDC_PRINT_BOTTOM);
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(gPrintDialogs, 1);
    EXPECT_EQ(dialogOwner, owner);
    // A new record: titles, the view's own picture, the whole page, centred both ways.
    EXPECT_TRUE(first.titles);
    EXPECT_FALSE(first.high);
    EXPECT_EQ(first.size, "100");
    EXPECT_EQ(first.across, IDC_PRINT_HCENTER);
    EXPECT_EQ(first.down, IDC_PRINT_VCENTER);
    EXPECT_EQ(dc, gGiven);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    DCDelete(dc);
    EXPECT_EQ(options->target, 0);
    EXPECT_EQ(options->titles, 0);
    EXPECT_EQ(options->resolution, 1);
    EXPECT_EQ(options->sizePercent, 60);
    EXPECT_EQ(options->hPlace, 4);
    EXPECT_EQ(options->vPlace, 2);

    // The next print shows the last choice; left and top are written as neither right nor
    // bottom, which the printing reads as the margins' side.
    Shown second = {};
    script.Then(Opened()).Then([&] {
        second = Read(dialog);
        Click(dialog, IDC_PRINT_TITLES);
        Click(dialog, IDC_PRINT_SCREEN);
        Click(dialog, IDC_PRINT_LEFT);
        Click(dialog, IDC_PRINT_TOP);
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(Run(), 0);
    DCDelete(dc);
    EXPECT_FALSE(second.titles);
    EXPECT_TRUE(second.high);
    EXPECT_EQ(second.size, "60");
    EXPECT_EQ(second.across, IDC_PRINT_RIGHT);
    EXPECT_EQ(second.down, IDC_PRINT_BOTTOM);
    EXPECT_EQ(options->titles, 1);
    EXPECT_EQ(options->resolution, 0);
    EXPECT_EQ(options->sizePercent, 60);
    EXPECT_NE(options->hPlace, 0);
    EXPECT_NE(options->hPlace, 4);
    EXPECT_NE(options->vPlace, 0);
    EXPECT_NE(options->vPlace, 2);

    // Stored placements the dialog did not write show as the side they print on.
    options->hPlace = 7;
    options->vPlace = -1;
    script.Then(Opened()).Then([&] {
        second = Read(dialog);
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(Run(), 0);
    DCDelete(dc);
    EXPECT_EQ(second.across, IDC_PRINT_LEFT);
    EXPECT_EQ(second.down, IDC_PRINT_TOP);
}

TEST_F(PrintOptionsDialog, ASizeOffThePageIsRefusedUntilCorrected)
{
    std::vector<std::string> complaints;
    bool stillOpen = true;
    auto complaint = [&] {
        HWND box = DialogScript::FindOwned(dialog);
        if (!box)
            return false;
        complaints.push_back(DialogScript::MessageText(box));
        DialogScript::Click(box, IDOK);
        return true;
    };
    script.Then(Opened());
    for (const char* typed : {"0", "101", "5o", ""}) {
        script.Then([&, typed] {
                  Click(dialog, IDC_PRINT_HIGH);
                  SetDlgItemTextA(dialog, IDC_PRINT_SIZE, typed);
                  DialogScript::Click(dialog, IDOK);
                  return true;
              })
            .Then(complaint);
    }
    script.Then([&] {
        stillOpen = IsWindowVisible(dialog) != FALSE;
        SetDlgItemTextA(dialog, IDC_PRINT_SIZE, "75");
        DialogScript::Click(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(Run(), 0);
    DCDelete(dc);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(complaints.size(), 4u);
    for (const std::string& c : complaints)
        EXPECT_EQ(c, "Please enter a number between 1 and 100.");
    EXPECT_EQ(options->sizePercent, 75);
    EXPECT_EQ(options->resolution, 1);
}

TEST_F(PrintOptionsDialog, CancelWritesNothingAndHandsOutNoPrinter)
{
    script.Then(Opened()).Then([&] {
        Click(dialog, IDC_PRINT_TITLES);
        Click(dialog, IDC_PRINT_HIGH);
        SetDlgItemTextA(dialog, IDC_PRINT_SIZE, "30");
        Click(dialog, IDC_PRINT_LEFT);
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(dc, nullptr);
    EXPECT_EQ(GetObjectType(gGiven), 0u) << "the printer's context is deleted";
    const PrintOptions fresh = {0, 1, 0, 100, 0, 0};
    EXPECT_EQ(memcmp(options, &fresh, sizeof fresh), 0);
}

TEST_F(PrintOptionsDialog, TheReportHasNoOptionsAndTheSystemDialogDecidesAlone)
{
    // The report: the printer alone, no options asked.
    options->target = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(dc, gGiven);
    DCDelete(dc);
    EXPECT_EQ(options->sizePercent, 100);

    // The system's dialog cancelled, then failing (its error code stays set, so last): the
    // options are never shown.
    options->target = 0;
    gPrinter = Printer::Cancelled;
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(dc, nullptr);
    // No printer: the system's dialog told the user, so it ends as cancelled, not as a
    // failure to report a second time.
    gPrinter = Printer::NoPrinter;
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(dc, nullptr);
    gPrinter = Printer::Failed;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(dc, nullptr);
    EXPECT_EQ(gPrintDialogs, 4);
    EXPECT_TRUE(DialogScript::Dialogs().empty());
    PRINTDLGA print = {};
    EXPECT_EQ(PrintDlgEdit(owner, &print, nullptr), 1);
    EXPECT_EQ(PrintDlgEdit(owner, nullptr, options), 1);
}

// The program meets the dialog in the library itself, not in this test's resources.
TEST(PrintOptionsResource, TheLibraryCarriesTheDialog)
{
    HMODULE library = LoadLibraryExA("baselib.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library, nullptr);
    const LPCSTR dialogType = MAKEINTRESOURCEA(5);
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(IDD_PRINT_OPTIONS), dialogType), nullptr);
    FreeLibrary(library);
}
