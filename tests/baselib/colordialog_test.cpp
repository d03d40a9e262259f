// The colour dialog is the system's own, driven through its red, green and blue boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include "baselib.h"
#include "../anyfile/dialogscript.h"

namespace {

// The red, green and blue boxes of the system's full colour dialog.
constexpr int kRed = 706, kGreen = 707, kBlue = 708;

HWND ColourDialog()
{
    for (HWND w : DialogScript::Dialogs())
        if (GetDlgItem(w, kRed) && GetDlgItem(w, kBlue))
            return w;
    return nullptr;
}

} // namespace

TEST(ColorDlgEdit, TypedComponentsAndOkGiveTheColourCancelKeepsIt)
{
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND seenOwner = nullptr;
    DialogScript script;
    script.Then([&] {
        HWND d = ColourDialog();
        if (!d)
            return false;
        seenOwner = GetWindow(d, GW_OWNER);
        SetDlgItemTextA(d, kRed, "10");
        SetDlgItemTextA(d, kGreen, "20");
        SetDlgItemTextA(d, kBlue, "30");
        DialogScript::Click(d, IDOK);
        return true;
    });
    script.Start();
    COLORREF colour = RGB(200, 100, 50);
    EXPECT_EQ(ColorDlgEdit(owner, &colour), 1);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(seenOwner, owner);
    EXPECT_EQ(colour, 0x001E140Au);

    // Cancelled after typing: the colour stays.
    script.Reset();
    script.Then([&] {
        HWND d = ColourDialog();
        if (!d)
            return false;
        SetDlgItemTextA(d, kRed, "255");
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    script.Start();
    EXPECT_EQ(ColorDlgEdit(owner, &colour), 0);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(colour, 0x001E140Au);
    EXPECT_EQ(ColorDlgEdit(owner, nullptr), 0);
    DestroyWindow(owner);
}
