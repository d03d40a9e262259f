// The real editor page, made modeless, with its editor window over the workspace: the default
// 12 by 10 feet rectangle laid out, corners at (-72, -60), (72, -60), (72, 60), (-72, 60)
// logical pixels; mouse messages sent with their key flags and the private messages they
// post handled as the page's loop would.
#pragma once
#include <windowsx.h>
#include <string>
#include <utility>
#include <vector>
#include "planfixture.h"
#include "planwiz/ids.h"

class EditorTest : public PlanTest {
protected:
    void SetUp() override
    {
        PlanTest::SetUp();
        gKept = WizardKept{1, 0, 0, 0, 0, 0, 0, 1037, false};
        gEditor.selection = FloorPlanSelection{};
        ASSERT_EQ(FloorPlanEditorClassRegister(), RC_OK);
        page = CreateDialogParamA(PlanInstance(), MAKEINTRESOURCEA(IDD_EDITOR), nullptr, EditorPageProc, 0);
        ASSERT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);
        editor = FindWindowExA(page, nullptr, "FloorPlanEditorClass", nullptr);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, gEditor.window);
    }

    void TearDown() override
    {
        if (page)
            DestroyWindow(page);
        Pump();
        FloorPlanEditorClassUnregister();
        PlanTest::TearDown();
    }

    void Tool(int32_t tool) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(planwiz::kTools[tool].button, BN_CLICKED), 0); }

    // A logical point as the window's client sees it.
    POINT Device(POINT p) const
    {
        HDC dc = GetDC(editor);
        LPtoDP(dc, &p, 1);
        ReleaseDC(editor, dc);
        return p;
    }

    void Mouse(UINT message, POINT logical, WPARAM keys)
    {
        POINT d = Device(logical);
        SendMessageA(editor, message, keys, MAKELPARAM(static_cast<int16_t>(d.x), static_cast<int16_t>(d.y)));
    }

    // A gesture: press, the moves with the button down, release; the private message posted.
    std::pair<UINT, WPARAM> Gesture(POINT press, std::vector<POINT> moves, POINT release)
    {
        Mouse(WM_LBUTTONDOWN, press, MK_LBUTTON);
        for (POINT m : moves)
            Mouse(WM_MOUSEMOVE, m, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, release, 0);
        return Pump();
    }

    // Handles what was posted to the editor; the first private message and its wParam.
    std::pair<UINT, WPARAM> Pump()
    {
        std::pair<UINT, WPARAM> first{0, 0};
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // The tests send every mouse message themselves; a move the system queues for the
            // real pointer (after a window appears under it) would change the status line.
            if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
                continue;
            if (m.hwnd == editor && m.message >= WM_USER && m.message <= WM_USER + 15 && first.first == 0)
                first = {m.message, m.wParam};
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        return first;
    }

    std::string Text(int32_t id) const
    {
        char text[256] = "";
        GetDlgItemTextA(page, id, text, sizeof text);
        return text;
    }

    HWND page = nullptr;
    HWND editor = nullptr;
};
