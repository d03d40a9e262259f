/*
 * Gives the test drivers their hold on the desktop: logging, bounded waits, window lookup,
 * synthetic input, screen pictures and a child process. Lookups collect handles through
 * enumeration callbacks, input goes out through SendInput with a pause after each event, and
 * pictures are cut from a capture of the screen. Coordinates are screen pixels throughout, so a
 * rectangle from ClientScreenRect can go straight to Capture. The log file is shared by all
 * callers once LogOpen has set it, and Program holds its process handles from Start until Forget.
 */
#include "session.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "../bmp24.h"
#include "../messages.h"

namespace {
FILE* gLog = nullptr;

void LogLine(const char* text)
{
    fprintf(stdout, "%s\n", text);
    // Flushed line by line, so that what was logged is still there if the run ends abruptly.
    fflush(stdout);
    if (gLog) {
        fprintf(gLog, "%s\n", text);
        fflush(gLog);
    }
}
} // namespace

void LogOpen(const std::string& path)
{
    // Appends, so earlier runs stay in the file. If it cannot be opened, gLog is null and lines go
    // to stdout alone.
    gLog = fopen(path.c_str(), "a");
}

namespace {
std::string Formatted(const char* format, va_list a)
{
    char text[2048];
    // Text beyond 2047 characters is cut off; the result is terminated either way.
    vsnprintf(text, sizeof text, format, a);
    return text;
}
} // namespace

void Log(const char* format, ...)
{
    va_list a;
    va_start(a, format);
    std::string text = Formatted(format, a);
    va_end(a);
    LogLine(text.c_str());
}

void Fail(const char* format, ...)
{
    va_list a;
    va_start(a, format);
    std::string text = Formatted(format, a);
    // The argument list must be ended before the throw, as nothing after it runs.
    va_end(a);
    throw StepFailure(text);
}

// The condition is tested at least once, even with ms 0, and runs on the caller's thread. A slow
// condition can therefore stretch the wait beyond ms.
bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done())
            return true;
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        if (GetTickCount() - start > ms)
            return done();
        Sleep(25);
    }
}

void Idle(HANDLE process, DWORD ms)
{
    // The result is not used: a timeout passes silently, and the 50 ms come on top of ms.
    WaitForInputIdle(process, ms);
    Sleep(50);
}

// ---- Windows --------------------------------------------------------------------------------

std::string ClassOf(HWND w)
{
    char text[256] = "";
    GetClassNameA(w, text, sizeof text);
    return text;
}

std::string TextOf(HWND w)
{
    char text[512] = "";
    // Another process's window: ask for its text by message, with a bound.
    DWORD_PTR got = 0;
    // GetWindowTextA does not fetch the text of a control in another process, while WM_GETTEXT
    // does. It serves only as the fallback when the message gets no answer.
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &got))
        GetWindowTextA(w, text, sizeof text);
    return text;
}

namespace {
// The filter and result of one enumeration. A null class or caption, or process 0, leaves that
// test out.
struct Top {
    const char* cls;
    const char* caption;
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK TopEach(HWND w, LPARAM data)
{
    auto* t = reinterpret_cast<Top*>(data);
    if (!IsWindowVisible(w))
        return TRUE;
    if (t->cls && ClassOf(w) != t->cls)
        return TRUE;
    if (t->caption && TextOf(w) != t->caption)
        return TRUE;
    if (t->process) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != t->process)
            return TRUE;
    }
    t->found.push_back(w);
    // Returns TRUE on a match as well, so all matches are collected, from the top of the z order
    // down.
    return TRUE;
}
} // namespace

HWND TopFind(const char* cls, const char* caption)
{
    Top t{cls, caption, 0, {}};
    EnumWindows(TopEach, reinterpret_cast<LPARAM>(&t));
    return t.found.empty() ? nullptr : t.found.front();
}

std::vector<HWND> TopWindows(DWORD processId)
{
    Top t{nullptr, nullptr, processId, {}};
    EnumWindows(TopEach, reinterpret_cast<LPARAM>(&t));
    return t.found;
}

std::string WindowList()
{
    std::string out;
    // Hidden windows are listed too, unlike in TopWindows, so the list can show a window that a
    // lookup passed over.
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<std::string*>(data);
            char line[1024];
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            HWND owner = GetWindow(w, GW_OWNER);
            snprintf(line, sizeof line, "  %p %s class \"%s\" caption \"%s\" owner %p process %lu\n",
                     static_cast<void*>(w), IsWindowVisible(w) ? "visible" : "hidden ", ClassOf(w).c_str(),
                     TextOf(w).c_str(), static_cast<void*>(owner), static_cast<unsigned long>(pid));
            *s += line;
            // The text of a message box says what happened.
            if (IsWindowVisible(w) && ClassOf(w) == "#32770")
                if (HWND text = GetDlgItem(w, 0xFFFF)) {
                    snprintf(line, sizeof line, "      text \"%s\"\n", TextOf(text).c_str());
                    *s += line;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND ChildFind(HWND parent, const char* cls)
{
    struct Find {
        const char* cls;
        HWND found;
    } f{cls, nullptr};
    // The walk goes through children of children as well, and FALSE stops it at the first match.
    // Without a match the result is null.
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Find*>(data);
            if (ClassOf(w) == f->cls) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

RECT ScreenRect(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

RECT ClientScreenRect(HWND w)
{
    RECT r = {};
    GetClientRect(w, &r);
    // The rectangle is handed over as two points, its corners; the null target stands for the
    // screen.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- Input ----------------------------------------------------------------------------------

namespace {
void MouseInput(DWORD flags)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
    Sleep(30);
}

void KeyInput(WORD vk, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // The scan code is filled in beside the virtual key, for programs that look at it in the key
    // message.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
    Sleep(30);
}
} // namespace

void PointerTo(int x, int y)
{
    SetCursorPos(x, y);
    // A move as input, so that the window under the pointer is told.
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Rounded up, so that scaling back to pixels lands on the pixel itself.
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Absolute input divides the screen into 65536 steps. At a width of 800, x = 1 becomes 82,
    // which scales back to 1; rounded down, 81 would land on pixel 0.
    in.mi.dx = (x * 65536 + w - 1) / w;
    in.mi.dy = (y * 65536 + h - 1) / h;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    Sleep(30);
}

void ButtonDown(bool right)
{
    MouseInput(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
}

void ButtonUp(bool right)
{
    MouseInput(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

void Click(int x, int y, bool right)
{
    PointerTo(x, y);
    ButtonDown(right);
    ButtonUp(right);
}

// The second press follows the first after about 60 ms at the same point, well within the usual
// double-click time.
void DoubleClick(int x, int y)
{
    PointerTo(x, y);
    ButtonDown();
    ButtonUp();
    ButtonDown();
    ButtonUp();
}

void DragTo(POINT from, POINT to, int steps)
{
    PointerTo(from.x, from.y);
    ButtonDown();
    for (int i = 1; i <= steps; ++i)
        PointerTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    Sleep(100);
    ButtonUp();
}

void KeyDown(WORD vk)
{
    KeyInput(vk, false);
}

void KeyUp(WORD vk)
{
    KeyInput(vk, true);
}

void Keys(std::initializer_list<WORD> chord)
{
    for (WORD k : chord)
        KeyDown(k);
    // Released in reverse order, so a modifier listed first is held until the other keys are up.
    for (auto k = std::rbegin(chord); k != std::rend(chord); ++k)
        KeyUp(*k);
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        // The low byte is the virtual key and bit 0 of the high byte says Shift. On a US keyboard
        // 'A' gives 0x0141: Shift with key 0x41.
        SHORT v = VkKeyScanA(c);
        if (v == -1)
            Fail("no key types '%c'", c);
        bool shift = (v >> 8) & 1;
        if (shift)
            KeyDown(VK_SHIFT);
        Keys({static_cast<WORD>(v & 0xFF)});
        if (shift)
            KeyUp(VK_SHIFT);
    }
}

void Foreground(HWND w)
{
    // Xvfb runs no window manager: Wine itself moves the focus.
    SetForegroundWindow(w);
    BringWindowToTop(w);
    // A window that does not come to the front within 2 s raises no failure here; the caller
    // simply goes on.
    WaitFor([&] { return GetForegroundWindow() == w; }, 2000);
}

// ---- Pictures -------------------------------------------------------------------------------

bool Picture::SingleColour() const
{
    // A picture without pixels counts as one colour: the test is then never called, so front() is
    // not touched.
    return std::all_of(px.begin(), px.end(), [&](uint32_t c) { return c == px.front(); });
}

Picture Capture(const RECT& screen)
{
    Picture all = CaptureScreen();
    Picture p;
    RECT r;
    RECT whole = {0, 0, all.width, all.height};
    // The rectangle is clipped to the screen, so the picture can be smaller than asked: left -10
    // and right 90 give a width of 90. Entirely outside, it has no pixels.
    if (!IntersectRect(&r, &screen, &whole))
        return p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    p.px.reserve(static_cast<size_t>(p.width) * p.height);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            p.px.push_back(all.At(x, y));
    return p;
}

Picture CaptureScreen()
{
    Picture p;
    // These metrics describe the primary display, so windows on another monitor are not captured.
    p.width = GetSystemMetrics(SM_CXSCREEN);
    p.height = GetSystemMetrics(SM_CYSCREEN);
    p.px = WindowPixels(nullptr, p.width, p.height);
    return p;
}

bool PictureSave(const Picture& p, const std::string& path)
{
    return p.width > 0 && Bmp24Write(path, p.px, p.width, p.height);
}

bool PictureLoad(const std::string& path, Picture& p)
{
    int32_t w = 0, h = 0;
    if (!Bmp24Read(path, p.px, &w, &h))
        return false;
    // The size is set only after a successful read, so it keeps its old value on failure.
    p.width = w;
    p.height = h;
    return true;
}

int DifferentPixels(const Picture& a, const Picture& b, int tolerance, RECT* box)
{
    // Pictures of different size count as different in all pixels of both, which keeps tests for
    // "more than 0" working. The box is left untouched in this case.
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height + b.width * b.height;
    int n = 0;
    // Starts inside out, so the first differing pixel sets all four sides. A single one at (5, 7)
    // gives 5, 7, 6, 8, with right and bottom exclusive.
    RECT r = {a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int s = 0; s <= 16; s += 8) {
                int d = static_cast<int>((p >> s) & 255) - static_cast<int>((q >> s) & 255);
                if (d > tolerance || d < -tolerance) {
                    ++n;
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                    // One channel is enough; going on would count the same pixel up to three
                    // times.
                    break;
                }
            }
        }
    if (box)
        *box = n ? r : RECT{};
    return n;
}

bool Matches(const Picture& a, const Picture& b, std::string* why)
{
    char text[256];
    if (a.width != b.width || a.height != b.height) {
        snprintf(text, sizeof text, "%dx%d against %dx%d", a.width, a.height, b.width, b.height);
        if (why)
            *why = text;
        return false;
    }
    int bad = DifferentPixels(a, b, 3);
    snprintf(text, sizeof text, "%d of %d pixels differ", bad, a.width * a.height);
    if (why)
        *why = text;
    // Up to half a percent of the pixels may differ: 640 x 480 allows 1536. Multiplying instead of
    // dividing avoids rounding.
    return bad * 200 <= a.width * a.height;
}

// ---- The program ----------------------------------------------------------------------------

bool Program::Start(const std::string& exe, const std::string& arguments, const std::string& folder)
{
    // Closes the handles of an earlier run, so one Program can be started again.
    Forget();
    // Quoted, so a path with spaces stays one argument.
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // CreateProcessA takes a pointer to writable characters, so the line is copied and given its
    // own terminator.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &si, &pi) != 0;
}

int Program::Wait(DWORD ms)
{
    // -1 stands for no process as well as for one still running after ms. The handle stays open,
    // so waiting again is possible.
    if (!pi.hProcess || WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}

void Program::Forget()
{
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
    // Zeroed so that a second call closes nothing twice. Closing the handles does not end the
    // process.
    pi = {};
}
