// The shipped stack guard in a process of its own: "guard" prints the guard, "smash" writes
// past a buffer on the stack; the tests start this program again for each.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>

extern "C" uintptr_t __stack_chk_guard;

namespace {

struct Child {
    DWORD code = 0;
    std::string output;   // what it wrote to its output and error
};

// This program run again with one argument, its output collected through a pipe.
Child RunSelf(const char* argument)
{
    Child child;
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" " + argument;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return child;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
    CloseHandle(writeEnd);
    if (started) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            child.output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &child.code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return child;
}

// Byte by byte through a pointer the compiler cannot follow, so that only the stack guard,
// not the buffer checks, can see the overrun.
__attribute__((noinline)) void Overrun(size_t count)
{
    char buffer[16];
    char* volatile at = buffer;
    for (size_t i = 0; i < count; ++i)
        at[i] = 'x';
    printf("%c\n", buffer[0]);
    fflush(stdout);
}

} // namespace

TEST(StackGuard, IsSetAtStartAndDiffersFromProcessToProcess)
{
    EXPECT_NE(__stack_chk_guard, 0u);
    Child first = RunSelf("guard"), second = RunSelf("guard");
    EXPECT_EQ(first.code, 0u);
    EXPECT_FALSE(first.output.empty());
    EXPECT_NE(first.output, second.output);
}

TEST(StackGuard, ASmashedStackEndsTheProcessWithTheOverrunCode)
{
    Child intact = RunSelf("fill 16");
    EXPECT_EQ(intact.code, 0u) << intact.output;
    Child smashed = RunSelf("fill 64");
    EXPECT_EQ(smashed.code, 0xC0000409u) << smashed.output;
    EXPECT_NE(smashed.output.find("*** stack smashing detected ***"), std::string::npos) << smashed.output;
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "guard") == 0) {
        printf("%llx\n", static_cast<unsigned long long>(__stack_chk_guard));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "fill") == 0) {
        Overrun(static_cast<size_t>(atoi(argv[2])));
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
