/* The stack protector's guard and failure handlers of the shipped program and DLLs, linked in
   before the compiler's own runtime, which would otherwise seed each module's guard through
   the cryptography provider (under Wine a provider DLL loaded and unloaded per module, at
   every start). The guard comes from the system's random generator instead, with the
   process's own changing values mixed in should that fail; a failed check ends the process
   at once with the system's code for a stack buffer overrun. */
#include <windows.h>
#include <stdint.h>

#define STACK_OVERRUN_CODE 0xC0000409u

BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

uintptr_t __stack_chk_guard;

__attribute__((constructor, no_stack_protector)) static void StackGuardSeed(void)
{
    uintptr_t guard = 0;
    if (!SystemFunction036(&guard, sizeof guard) || guard == 0) {
        LARGE_INTEGER counter;
        FILETIME now;
        QueryPerformanceCounter(&counter);
        GetSystemTimeAsFileTime(&now);
        guard = (uintptr_t)counter.QuadPart ^ ((uintptr_t)now.dwHighDateTime << 32 | now.dwLowDateTime) ^
                ((uintptr_t)GetCurrentProcessId() << 16) ^ GetCurrentThreadId() ^ (uintptr_t)&guard;
    }
    __stack_chk_guard = guard;
}

static void __attribute__((noreturn)) StackGuardStop(const char* message, DWORD length)
{
    DWORD written = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE)
        WriteFile(err, message, length, &written, NULL);
    TerminateProcess(GetCurrentProcess(), STACK_OVERRUN_CODE);
    for (;;)
        ExitProcess(STACK_OVERRUN_CODE);
}

void __attribute__((noreturn)) __stack_chk_fail(void)
{
    static const char kText[] = "*** stack smashing detected ***: terminated\n";
    StackGuardStop(kText, sizeof kText - 1);
}

void __attribute__((noreturn)) __chk_fail(void)
{
    static const char kText[] = "*** buffer overflow detected ***: terminated\n";
    StackGuardStop(kText, sizeof kText - 1);
}
