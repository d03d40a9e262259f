/*
 * Runs the program's real frame inside the test process. Message boxes are recorded and answered
 * with OK, and calls to the shell go to seams with prepared answers. Strings and window classes
 * are loaded once before the tests; each test then gets a new frame, drives it with messages and
 * has it destroyed afterwards.
 */
#include "apptest.h"

std::vector<Box> gBoxes;

namespace {

int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    gBoxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gAppMessageBox = RecordBox;
        ASSERT_TRUE(ProgramStringsLoad(GetModuleHandleA(nullptr)));
        ProgramClassesRegister();
        ASSERT_TRUE(gBoxes.empty()) << gBoxes[0].text;
    }
};

// Registered before main runs; googletest owns the object and deletes it.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

} // namespace

void FrameTest::SetUp()
{
    gBoxes.clear();
    seams::Reset();
    // The frame's behaviour here does not depend on what the shell starts.
    seams::Answer("SAppInitialize", 0);
    seams::Answer("SViewCreate", 0);
    gApp.noArgument = false;
    frame = ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL);
    ASSERT_NE(frame, nullptr);
    Pump();
    // Drops the calls made while the frame was created, so tests count only their own.
    seams::Clear();
}

void FrameTest::TearDown()
{
    // A test may already have destroyed the frame.
    if (frame && IsWindow(frame))
        DestroyWindow(frame);
    Pump();
    seams::Reset();
}

HWND FrameTest::ViewNew(const char* title)
{
    MDICREATESTRUCTA create = {};
    create.szClass = gApp.viewClass;
    create.szTitle = title;
    create.hOwner = gApp.instance;
    create.cx = 200;
    create.cy = 150;
    create.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME;
    return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_CREATEVIEW, 0, reinterpret_cast<LPARAM>(&create)));
}

void FrameTest::Command(int id, int code, HWND control)
{
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}
