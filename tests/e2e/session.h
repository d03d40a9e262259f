// What the end-to-end driver does to the program: starts it, finds its windows by class and
// caption, waits for effects within bounds, gives it real input, and reads pictures off the
// screen. A step that does not happen throws StepFailure.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Prints a line (also into the run's log when one is open).
void Log(const char* format, ...);
void LogOpen(const std::string& path);
[[noreturn]] void Fail(const char* format, ...);

// Waits up to ms milliseconds for done(), checking every 25 ms.
bool WaitFor(const std::function<bool()>& done, DWORD ms);
// Waits until the process has no input waiting (or ms pass).
void Idle(HANDLE process, DWORD ms = 5000);

// ---- Windows --------------------------------------------------------------------------------

std::string ClassOf(HWND w);
std::string TextOf(HWND w);
// The first visible top-level window of the class (and caption, when given).
HWND TopFind(const char* cls, const char* caption = nullptr);
// The visible top-level windows of the process.
std::vector<HWND> TopWindows(DWORD processId);
// Every top-level window as lines of class, caption and owner.
std::string WindowList();
// The first child (any depth) of the class.
HWND ChildFind(HWND parent, const char* cls);
RECT ScreenRect(HWND w);          // the window
RECT ClientScreenRect(HWND w);    // its client area

// ---- Input ----------------------------------------------------------------------------------

void PointerTo(int x, int y);
void ButtonDown(bool right = false);
void ButtonUp(bool right = false);
void Click(int x, int y, bool right = false);
void DoubleClick(int x, int y);
// Press at from, move in steps to to, release.
void DragTo(POINT from, POINT to, int steps = 8);
void KeyDown(WORD vk);
void KeyUp(WORD vk);
void Keys(std::initializer_list<WORD> chord);        // pressed in order, released in reverse
void TypeText(const std::string& text);
// Brings the window to the front and gives it the keyboard.
void Foreground(HWND w);

// ---- Pictures -------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;       // 0x00RRGGBB, rows top-down
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    bool SingleColour() const;
};

// A rectangle of the screen, read from the desktop.
Picture Capture(const RECT& screen);
Picture CaptureScreen();
bool PictureSave(const Picture& p, const std::string& path);
bool PictureLoad(const std::string& path, Picture& p);

// Pixels whose channels differ by more than tolerance.
int DifferentPixels(const Picture& a, const Picture& b, int tolerance, RECT* box = nullptr);
// Same size and at most 0.5 % of the pixels with a channel more than 3 apart.
bool Matches(const Picture& a, const Picture& b, std::string* why = nullptr);

// ---- The program ----------------------------------------------------------------------------

struct Program {
    PROCESS_INFORMATION pi = {};
    bool Start(const std::string& exe, const std::string& arguments, const std::string& folder);
    // Waits for the process to end; its exit code, or -1 after ms.
    int Wait(DWORD ms);
    void Forget();
    ~Program() { Forget(); }
};
