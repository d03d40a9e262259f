// One program at a time: the file argument of a command line, and a second start handing its
// line to the running frame.
#include "apptest.h"

#include <string>
#include "../anyfile/scratchfolder.h"

namespace {

// Command lines and the file argument in them (null: none). The shell finds the file to open
// with the same function.
const struct {
    const char* line;
    const char* argument;
} kLines[] = {
    {"", nullptr},
    {"Domvra3D.exe", nullptr},
    {"Domvra3D.exe ", nullptr},
    {" a.kvm", nullptr},                // the program name ends at the first blank after the start
    {"Domvra3D.exe room.kvm", "room.kvm"},
    {"Domvra3D.exe    room with blanks.kvm", "room with blanks.kvm"},
    {"Domvra3D.exe /p C:\\x.kvm", "C:\\x.kvm"},
    {"Domvra3D.exe /p    C:\\x.kvm", "C:\\x.kvm"},
    {"Domvra3D.exe /p", nullptr},
    {"/p a.kvm", "a.kvm"},
    {"Domvra3D.exe /p   ", nullptr},
    {"Domvra3D.exe ftp://host/pub/x.kvc", "ftp://host/pub/x.kvc"},     // "/p" inside a word is no switch
    {"C:\\tools/prog\\Domvra3D.exe a.kvm", "a.kvm"},
    {"\"C:\\Program Files\\Domvra3D.exe\" \"C:\\My Rooms\\a.kvm\"", "\"C:\\My Rooms\\a.kvm\""},
    {"\"C:\\Program Files\\Domvra3D.exe\"\t\r\n a.kvm", "a.kvm"},
    {"\"C:\\Program Files\\Domvra3D.exe\"", nullptr},
    {"\"C:\\Program Files\\Domvra3D.exe a.kvm", nullptr},             // no closing quote
};

TEST(CommandLine, TheArgumentIsFoundAsTheShellFindsIt)
{
    for (const auto& c : kLines) {
        SCOPED_TRACE(c.line);
        const char* found = CommandLineArgument(c.line);
        EXPECT_STREQ(found ? found : "(none)", c.argument ? c.argument : "(none)");
    }
    // The table has no row for a null line, so it is checked here: null in gives null out.
    EXPECT_EQ(CommandLineArgument(nullptr), nullptr);
}

// Only the file argument is rewritten. A plain name is joined to the folder, and a single leading
// backslash takes just its drive, so \other\a.kvm becomes C:\other\a.kvm. Names with a drive, a
// server or a URL scheme stay, and quotes are kept.
TEST(CommandLine, RelativeNamesBecomeAbsoluteOthersStayAsTheyAre)
{
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"Domvra3D.exe room.kvm", "Domvra3D.exe C:\\work\\rooms\\room.kvm"},
        {"Domvra3D.exe ..\\room.kvm", "Domvra3D.exe C:\\work\\room.kvm"},
        {"Domvra3D.exe /p sub\\a.kvm", "Domvra3D.exe /p C:\\work\\rooms\\sub\\a.kvm"},
        {"\"C:\\P F\\Domvra3D.exe\" \"my room.kvm\"", "\"C:\\P F\\Domvra3D.exe\" \"C:\\work\\rooms\\my room.kvm\""},
        {"Domvra3D.exe \\other\\a.kvm", "Domvra3D.exe C:\\other\\a.kvm"},
        {"Domvra3D.exe D:\\x\\a.kvm", "Domvra3D.exe D:\\x\\a.kvm"},
        {"Domvra3D.exe \\\\server\\share\\a.kvm", "Domvra3D.exe \\\\server\\share\\a.kvm"},
        {"Domvra3D.exe http://www.example.com/a.kvm", "Domvra3D.exe http://www.example.com/a.kvm"},
        {"Domvra3D.exe FTP:host/a.kvc", "Domvra3D.exe FTP:host/a.kvc"},
        {"Domvra3D.exe", "Domvra3D.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char out[600];
        ASSERT_TRUE(CommandLineAbsolute(c.line, "C:\\work\\rooms", out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
    // The line itself would fit in 24 bytes (21 characters and the end), but the absolute one
    // needs 36, so the call must refuse.
    char small[24];
    EXPECT_FALSE(CommandLineAbsolute("Domvra3D.exe room.kvm", "C:\\work\\rooms", small, sizeof small));
}

class SecondStart : public FrameTest {};

// The data points to a process id and a counter. Returning TRUE keeps the enumeration going
// through all top-level windows.
BOOL CALLBACK CountProcessWindows(HWND w, LPARAM data)
{
    auto* counted = reinterpret_cast<std::pair<DWORD, int>*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == counted->first)
        ++counted->second;
    return TRUE;
}

TEST_F(SecondStart, HandsARelativeNameOverAbsoluteAndEndsWithoutAWindow)
{
    ScratchFolder dir;
    std::string folder = dir.MakeFolder("Elsewhere");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = std::string(self).substr(0, std::string(self).rfind('\\')) + "\\..\\bin\\Domvra3D.exe";
    std::string line = "\"" + program + "\" sub\\room.kvm";

    PROCESS_INFORMATION process = {};
    // Stays -1 if the hook never runs, so a handover that did not happen cannot pass for zero
    // windows.
    int windowsOfTheSecond = -1;
    // The process record is captured by reference: its id is still 0 here and is read only when
    // the hook runs, after CreateProcessA has filled it in.
    seams::Hook("SAppCommandLine", [&](const Call&) {
        std::pair<DWORD, int> counted = {process.dwProcessId, 0};
        EnumWindows(CountProcessWindows, reinterpret_cast<LPARAM>(&counted));
        windowsOfTheSecond = counted.second;
    });
    // Minimized first, so that the IsIconic check below shows the handover restored the frame.
    ShowWindow(frame, SW_MINIMIZE);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    // The scratch folder is the new process's current directory, the base for its relative name.
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &start,
                               &process));
    // The second start waits until the frame has taken its line.
    DWORD end = GetTickCount() + 20000;
    // The frame needs this thread to pump its messages, so a plain wait on the process would block
    // the handover. The wait ends on a message, on the process's end or after 100 ms.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        Pump();
        // The signed difference survives a wrap of the tick count: now 0xFFFFFFF0 and end 0x10
        // give -32, still in time.
        ASSERT_LT(static_cast<LONG>(GetTickCount() - end), 0) << "the second start did not end";
    }
    // Starts at 1, so a failed query does not look like a clean exit.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsIconic(frame));
    auto calls = CallsOf("SAppCommandLine");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texts[0], "\"" + program + "\" " + folder + "\\sub\\room.kvm");
    EXPECT_EQ(windowsOfTheSecond, 0);
}

} // namespace
