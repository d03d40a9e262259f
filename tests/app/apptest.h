// The program's frame in the test process: its classes are registered once with this test's
// own module, which carries the program's resources; each test makes a frame of its own.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "../../app/app.h"
#include "../anyfile/dialogscript.h"
#include "../messages.h"
#include "seams.h"

// Message boxes the frame showed, answered with OK.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
extern std::vector<Box> gBoxes;

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A view window made through the view client, as the shell makes them.
    HWND ViewNew(const char* title);
    HWND Frame() const { return frame; }
    void Command(int id, int code = 0, HWND control = nullptr);
    // The calls of one seam made since the last Clear.
    std::vector<Call> CallsOf(const char* name) { return seams::CallsOf(name); }

    HWND frame = nullptr;
    IniSections ini{{"ApplicationOptions"}};
};
