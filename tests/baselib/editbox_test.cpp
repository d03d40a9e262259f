/*
 * Runs the edit box helpers against real EDIT controls in a popup that stands in for a dialog. A
 * case puts text in the box, calls a helper with the dialog and the control's id, then checks the
 * result code and the output value. Message boxes go through the gBLMessageBox pointer, which the
 * fixture points at a recorder, so complaints land in gComplaints and nothing waits for a click.
 * That list and pointer are global, so set-up clears the one and tear-down restores the other.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "baselib.h"
#include "../../platform/baselib/editbox.h"

namespace {

// The texts are copied into strings, so they can be checked after the helper has returned and its
// buffers are gone.
struct Complaint {
    HWND owner;
    std::string text;
    std::string caption;
};
std::vector<Complaint> gComplaints;

// Null texts are stored as empty ones, since a std::string can't be built from null. It answers
// IDOK at once.
int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT)
{
    gComplaints.push_back({owner, text ? text : "", caption ? caption : ""});
    return IDOK;
}

constexpr int kBox = 100;
constexpr int kOther = 101;

// A window with two edit boxes, standing in for a dialog.
class EditBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        gComplaints.clear();
        gBLMessageBox = RecordMessageBox;
        // The window's title matters: the complaints are expected to carry it as their caption.
        dialog = CreateWindowExA(0, "STATIC", "Light Options", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        box = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 80, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBox)), nullptr, nullptr);
        other = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 30, 80, 20, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOther)), nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        // Destroying the parent also destroys its two child boxes.
        DestroyWindow(dialog);
        gBLMessageBox = MessageBoxA;
    }
    void Type(const char* text) { SetWindowTextA(box, text); }
    std::string Shown()
    {
        char text[128] = "";
        GetWindowTextA(box, text, sizeof text);
        return text;
    }

    HWND dialog = nullptr;
    HWND box = nullptr;
    HWND other = nullptr;
};

} // namespace

TEST_F(EditBox, FloatValueGetReadsNumbersAndTellsBlankFromGarbage)
{
    // Result 0 is a number, 4 a blank box and 1 anything else. Spaces around the number and one
    // percent sign are accepted, so "150.00%" gives 150, not 1.5. "1e39" is well formed but beyond
    // the range of a float, so it is refused like garbage.
    struct {
        const char* text;
        int result;
        float value;
    } cases[] = {
        {"150", 0, 150.0f},       {" 12.5 ", 0, 12.5f}, {"150.00%", 0, 150.0f}, {"-3e2", 0, -300.0f},
        {".5 %", 0, 0.5f},        {"", 4, 7.0f},        {"   ", 4, 7.0f},       {"abc", 1, 7.0f},
        {"12abc", 1, 7.0f},       {"0x10", 1, 7.0f},    {"inf", 1, 7.0f},      {"nan", 1, 7.0f},
        {"1e", 1, 7.0f},          {"%", 1, 7.0f},       {"5 % %", 1, 7.0f},    {"1e39", 1, 7.0f},
    };
    for (auto c : cases) {
        Type(c.text);
        // Preset to 7, which the table expects back wherever the box gave no number.
        float value = 7.0f;
        EXPECT_EQ(EditBoxFloatValueGet(dialog, kBox, &value), c.result) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(value, c.value) << '"' << c.text << '"';
    }
    float value = 0;
    // No control has the id 999; that counts as a failure, not as blank.
    EXPECT_EQ(EditBoxFloatValueGet(dialog, 999, &value), 1);
    EXPECT_TRUE(gComplaints.empty());
}

TEST_F(EditBox, LimitValidateAcceptsBoundsAndRefusesWithAComplaint)
{
    // Both bounds belong to the range: 200 passes and 200.01 doesn't. An empty box gives 4 when
    // blankOk is set, otherwise it is refused with 1; in either case the value stays at -1.
    struct {
        const char* text;
        int blankOk;
        int result;
        float value;
    } cases[] = {
        {"0", 0, 0, 0.0f},   {"200", 0, 0, 200.0f}, {"150.00%", 0, 0, 150.0f}, {"", 1, 4, -1.0f},
        {"", 0, 1, -1.0f},   {"200.01", 0, 1, -1.0f}, {"-0.5", 0, 1, -1.0f},   {"abc", 1, 1, -1.0f},
    };
    for (auto c : cases) {
        // Cleared for each row, so the count below belongs to this row alone.
        gComplaints.clear();
        Type(c.text);
        float value = -1.0f;
        EXPECT_EQ(EditBoxLimitValidate(dialog, kBox, 0.0, 200.0, &value, c.blankOk), c.result) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(value, c.value) << '"' << c.text << '"';
        // Only a refusal tells the user, once, over the dialog and under its caption.
        ASSERT_EQ(gComplaints.size(), c.result == 1 ? 1u : 0u) << '"' << c.text << '"';
        if (c.result == 1) {
            EXPECT_EQ(gComplaints[0].owner, dialog);
            EXPECT_EQ(gComplaints[0].caption, "Light Options");
            EXPECT_EQ(gComplaints[0].text, "Please enter a number between 0 and 200.");
        }
    }
}

TEST_F(EditBox, LimitValidatePutsTheFocusBackInTheRefusedBox)
{
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    // The focus starts in the other box, so finding it in the refused one shows that the call
    // moved it.
    SetFocus(other);
    Type("300");
    float value = 0;
    EXPECT_EQ(EditBoxLimitValidate(dialog, kBox, 0.0, 200.0, &value, 0), 1);
    EXPECT_EQ(GetFocus(), box);
    // The selection runs from 0 to 3, the whole of "300", so the next key typed replaces the
    // refused text.
    DWORD from = 0, to = 0;
    SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u);
}

TEST_F(EditBox, FloatValueShowWritesFiveSignificantDigits)
{
    // Digits are counted from the first significant one and trailing zeros are dropped: 12.34567
    // becomes 12.346, and 0.999999 rounds up to 1.
    struct {
        float value;
        const char* shown;
    } cases[] = {{100.0f, "100"}, {150.5f, "150.5"}, {0.999999f, "1"}, {12.34567f, "12.346"}, {0.0f, "0"}};
    for (auto c : cases) {
        EXPECT_EQ(EditBoxFloatValueShow(dialog, kBox, c.value), 0);
        EXPECT_EQ(Shown(), c.shown);
    }
    EXPECT_EQ(EditBoxFloatValueShow(dialog, 999, 1.0f), 1);
}

TEST_F(EditBox, UStringGetRebuildsTheStringKeepingItsType)
{
    Type("Living Room");
    // The first character of a UStr is its type, '1' for 8-bit and '2' for UTF-16 text; the text
    // itself starts at index 1.
    UStr s = UStrBuildCpy(nullptr, '1', "old");
    ASSERT_EQ(EditBoxUStringGet(dialog, kBox, &s), 0);
    EXPECT_STREQ(s, "1Living Room");

    // An empty box is a valid, empty string.
    Type("");
    ASSERT_EQ(EditBoxUStringGet(dialog, kBox, &s), 0);
    EXPECT_STREQ(s, "1");

    // A UTF-16 string stays UTF-16.
    Type("Hall");
    UStr w = UStrNew('2');
    ASSERT_EQ(EditBoxUStringGet(dialog, kBox, &w), 0);
    ASSERT_EQ(w[0], '2');
    // One type byte, four UTF-16 units of two bytes and a two-byte terminator make 11.
    EXPECT_EQ(UStrSize(w), 1 + 4 * 2 + 2);
    // The text starts at an odd offset after the type byte, so it is compared as 8 raw bytes and
    // not as wide characters.
    EXPECT_EQ(memcmp(w + 1, L"Hall", 8), 0);

    // No string yet: a new 8-bit one.
    UStr n = nullptr;
    ASSERT_EQ(EditBoxUStringGet(dialog, kBox, &n), 0);
    EXPECT_STREQ(n, "1Hall");

    // Failures keep the old string.
    UStr before = s;
    EXPECT_EQ(EditBoxUStringGet(dialog, 999, &s), 1);
    // Compares the pointers, not the texts: the failed call must neither free nor replace the
    // caller's string.
    EXPECT_EQ(s, before);
    EXPECT_EQ(EditBoxUStringGet(dialog, kBox, nullptr), 1);
    UStrDel(s);
    UStrDel(w);
    UStrDel(n);
}

TEST_F(EditBox, BlankValidateComplainsOnlyAboutBlankBoxes)
{
    // Spaces alone count as blank, while " x " below passes and adds no second complaint.
    Type("  ");
    EXPECT_NE(EditBoxBlankValidate(dialog, kBox, "Please enter a name"), 0);
    ASSERT_EQ(gComplaints.size(), 1u);
    EXPECT_EQ(gComplaints[0].text, "Please enter a name");
    Type(" x ");
    EXPECT_EQ(EditBoxBlankValidate(dialog, kBox, "Please enter a name"), 0);
    EXPECT_EQ(gComplaints.size(), 1u);
}
