// The picture chooser is the system's open dialog, driven through its name box.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <string>
#include "baselib.h"
#include "../anyfile/dialogscript.h"
#include "../anyfile/scratchfolder.h"

namespace {

// Finds the chooser by its name field, which is either a combo box (cmb13) or a plain edit box
// (edt1). Null means that no such dialog is up yet, and the steps below then return false.
HWND OpenDialog()
{
    for (HWND w : DialogScript::Dialogs())
        if (GetDlgItem(w, cmb13) || GetDlgItem(w, edt1))
            return w;
    return nullptr;
}

// Prefers the combo box, the same choice of controls by which OpenDialog recognises the window.
void NameType(HWND dialog, const std::string& text)
{
    HWND box = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
    SetWindowTextA(box, text.c_str());
}

} // namespace

TEST(ImageBrowser, AChosenPictureReplacesThePathCancelKeepsIt)
{
    ScratchFolder scratch;
    // The file exists on disk, but its content is no real JPEG: the chooser accepts it without
    // decoding it.
    const std::string chosen = scratch.MakeFile("Brick Wall.jpg", "jpeg bytes");
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    UStr path = UStrBuildCpy(nullptr, '1', "C:\\old\\start.bmp");
    ASSERT_NE(path, nullptr);

    HWND seenOwner = nullptr;
    std::string types;
    DialogScript script;
    // The steps have to be queued and started before ImageBrowser is called, because that call
    // doesn't return until the dialog is closed.
    script.Then([&] {
        HWND d = OpenDialog();
        if (!d)
            return false;
        seenOwner = GetWindow(d, GW_OWNER);
        // The filter list must be read now, as the combo box is gone once OK is clicked.
        types = DialogScript::ComboTexts(GetDlgItem(d, cmb1));
        NameType(d, chosen);
        DialogScript::Click(d, IDOK);
        return true;
    });
    script.Start();
    EXPECT_EQ(ImageBrowser(owner, &path), 0);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(seenOwner, owner);
    EXPECT_EQ(types, "Image Files (*.bmp;*.jpg;*.jpeg)\nBitmap Files (*.bmp)\nJPEG Files (*.jpg;*.jpeg)\n");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path[0], '1');
    // Skips the type character and ignores case, as Windows file names do.
    EXPECT_STRCASEEQ(path + 1, chosen.c_str());

    // Cancelled after typing another name: the path stays.
    script.Reset();
    script.Then([&] {
        HWND d = OpenDialog();
        if (!d)
            return false;
        // This file is never created; the name is dropped by the cancel.
        NameType(d, scratch / "other.bmp");
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    script.Start();
    // The result is 0 for a chosen picture, 2 for a cancel and 1 for a missing path pointer.
    EXPECT_EQ(ImageBrowser(owner, &path), 2);
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_STRCASEEQ(path + 1, chosen.c_str());
    EXPECT_EQ(ImageBrowser(owner, nullptr), 1);
    UStrDel(path);
    DestroyWindow(owner);
}
