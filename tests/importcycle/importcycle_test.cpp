/*
 * Checks that two DLLs importing from each other can call both ways and share one data word. The
 * counter outlives a test, so those that read it set it first.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "cycles.h"

TEST(ImportCycle, CallsCrossBothWays)
{
    gnCycBCalls = 0;
    EXPECT_EQ(CycADepth(7), 7);
    EXPECT_EQ(CycBDepth(4), 4);
    // B runs for depths 6, 4, 2, 0 of the first chain and 4, 2, 0 of the second.
    EXPECT_EQ(gnCycBCalls, 7);
}

TEST(ImportCycle, ExportedDataIsSharedAcrossModules)
{
    gnCycBCalls = 10;
    EXPECT_EQ(CycAAdd(5), 15);
    EXPECT_EQ(gnCycBCalls, 15);
}

TEST(ImportCycle, BothModulesAreSeparateDlls)
{
    HMODULE a = GetModuleHandleA("cyca.dll");
    HMODULE b = GetModuleHandleA("cycb.dll");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // cyca uses CycBDepth but must not export it.
    EXPECT_EQ(GetProcAddress(a, "CycBDepth"), nullptr);
    EXPECT_NE(GetProcAddress(b, "CycBDepth"), nullptr);
}
