// Reading, checking and showing the contents of edit boxes in dialogs.
#include <windows.h>
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "baselib.h"
#include "editbox.h"

BLMessageBoxFn gBLMessageBox = MessageBoxA;

namespace {

// These values also leave the library as return codes of the exported functions, where 1 stands
// for a missing box or a caught exception as well, so renumbering them changes what callers see.
enum { kNumber = 0, kNotNumber = 1, kBlank = 4 };

std::string BoxText(HWND box)
{
    int length = GetWindowTextLengthA(box);
    if (length <= 0)
        return std::string();
    // The extra place is for the null that GetWindowTextA writes; the resize below cuts the string
    // to what was really copied, which can be less than the reported length.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowTextA(box, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

const char* SkipBlanks(const char* p)
{
    // isspace is undefined for negative values, so a char above 127 has to pass through unsigned
    // char first.
    while (*p && isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Sets the flag when it passes a digit but does not clear it, so the calls before and after the
// decimal point add up: "5." and ".5" count as numbers, "." alone does not.
const char* SkipDigits(const char* p, bool* any)
{
    while (isdigit(static_cast<unsigned char>(*p))) {
        ++p;
        *any = true;
    }
    return p;
}

// A plain decimal number with an optional exponent and an optional trailing percent sign,
// blanks allowed around it. Hexadecimal, "inf" and "nan" are not numbers here.
int32_t NumberParse(const std::string& text, double* value)
{
    const char* start = SkipBlanks(text.c_str());
    if (!*start)
        return kBlank;
    const char* p = start;
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false;
    p = SkipDigits(p, &digits);
    if (*p == '.')
        p = SkipDigits(p + 1, &digits);
    if (!digits)
        return kNotNumber;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        bool exponent = false;
        q = SkipDigits(q, &exponent);
        // An exponent mark without digits, as in "1e" or "2e+", rejects the whole text instead of
        // being read as 1 or 2.
        if (!exponent)
            return kNotNumber;
        p = q;
    }
    const char* end = p;
    p = SkipBlanks(p);
    if (*p == '%')
        p = SkipBlanks(p + 1);
    if (*p)
        return kNotNumber;
    // Only the part before the percent sign is converted and nothing is divided by 100, so "50%"
    // gives 50.
    double v = strtod(std::string(start, end).c_str(), nullptr);
    // Text such as "1e999" has valid syntax but overflows to infinity.
    if (!isfinite(v))
        return kNotNumber;
    *value = v;
    return kNumber;
}

void Complain(HWND dialog, HWND box, const char* text)
{
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    // With a null caption the system shows its own default title, which covers dialogs without a
    // title.
    gBLMessageBox(dialog, text, caption[0] ? caption : nullptr, MB_OK | MB_ICONEXCLAMATION);
    // Back to the box so the user can correct it.
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, 0, -1);
}

// Returns 0 with the value stored, 4 for an allowed blank, or 1. A missing box gives 1 silently,
// while bad input gives 1 after the message. The output is written only on 0, so the caller's old
// value survives the other results.
int32_t LimitValidate(HWND dialog, int32_t id, double lo, double hi, float* out, int32_t blankOk)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box)
        return 1;
    double value = 0.0;
    int32_t r = NumberParse(BoxText(box), &value);
    if (r == kBlank && blankOk)
        return kBlank;
    // The last test keeps the value inside the range of a float, because wide limits alone would
    // let through a double that the cast cannot hold.
    if (r == kNumber && value >= lo && value <= hi && fabs(value) <= 3.4e38) {
        if (out)
            *out = static_cast<float>(value);
        return kNumber;
    }
    char text[160];
    snprintf(text, sizeof text, "Please enter a number between %g and %g.", lo, hi);
    Complain(dialog, box, text);
    return 1;
}

// Returns 1 for a box that is empty or holds only blanks, after showing the message, and 0 once
// there is other text.
int32_t BlankValidate(HWND dialog, int32_t id, const char* message)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box)
        return 1;
    std::string text = BoxText(box);
    if (*SkipBlanks(text.c_str()))
        return 0;
    Complain(dialog, box, message ? message : "");
    return 1;
}

// Unlike LimitValidate this shows no message: a blank box or bad text comes back as 4 or 1, and
// the caller decides what to tell the user.
int32_t FloatValueGet(HWND dialog, int32_t id, float* out)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box || !out)
        return 1;
    double value = 0.0;
    int32_t r = NumberParse(BoxText(box), &value);
    if (r != kNumber)
        return r;
    if (fabs(value) > 3.4e38)
        return kNotNumber;
    *out = static_cast<float>(value);
    return kNumber;
}

int32_t UStringGet(HWND dialog, int32_t id, UStr* inout)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box || !inout)
        return 1;
    UStr built = nullptr;
    // The first character of the caller's string marks its width. '2' reads the box as wide text;
    // a null string or another mark reads it as 8-bit text.
    if (*inout && (*inout)[0] == '2') {
        int length = GetWindowTextLengthW(box);
        std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        int got = GetWindowTextW(box, text.data(), length + 1);
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        built = UStrBuildCpy(*inout, '2', text.c_str());
    } else {
        built = UStrBuildCpy(*inout, '1', BoxText(box).c_str());
    }
    // The caller's pointer is replaced only after a successful build, so a failure leaves it as it
    // was.
    if (!built)
        return 1;
    *inout = built;
    return 0;
}

} // namespace

extern "C" int32_t EditBoxFloatValueShow(HWND dialog, int32_t id, float value)
{
    HWND box = GetDlgItem(dialog, id);
    if (!box)
        return 1;
    char text[64];
    // Five significant digits are kept, so 1234567 is shown as 1.2346e+06 and reads back as
    // 1234600.
    snprintf(text, sizeof text, "%.5g", static_cast<double>(value));
    return SetWindowTextA(box, text) ? 0 : 1;
}

// The library's callers are window procedures: nothing may throw out of here.
extern "C" int32_t EditBoxLimitValidate(HWND dialog, int32_t id, double lo, double hi, float* out,
                                        int32_t blankOk)
{
    try {
        return LimitValidate(dialog, id, lo, hi, out, blankOk);
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t EditBoxBlankValidate(HWND dialog, int32_t id, const char* message)
{
    try {
        return BlankValidate(dialog, id, message);
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t EditBoxFloatValueGet(HWND dialog, int32_t id, float* out)
{
    try {
        return FloatValueGet(dialog, id, out);
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t EditBoxUStringGet(HWND dialog, int32_t id, UStr* inout)
{
    try {
        return UStringGet(dialog, id, inout);
    } catch (...) {
        return 1;
    }
}
