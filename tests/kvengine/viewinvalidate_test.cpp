// Repaint requests of views: the whole window, never erased first.
#include <gtest/gtest.h>
#include <windows.h>
#include "../../kvengine/core/scenebuild.h"

namespace {

int gErased = 0;

LRESULT CALLBACK Viewport(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ERASEBKGND)
        ++gErased;
    return DefWindowProcA(w, m, wp, lp);
}

// A top-level test window that counts background erasures.
HWND ViewportNew()
{
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Viewport;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "EngineTestViewport";
        atom = RegisterClassA(&wc);
    }
    return CreateWindowA("EngineTestViewport", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

} // namespace

TEST(ViewInvalidate, WholeWindowWithoutErasing)
{
    HWND w = ViewportNew();
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
    RECT dirty = {};
    ASSERT_FALSE(GetUpdateRect(w, &dirty, FALSE));
    EXPECT_EQ(EdViewInvalidate(nullptr, nullptr, w), RC_OK);
    RECT client;
    GetClientRect(w, &client);
    ASSERT_TRUE(GetUpdateRect(w, &dirty, FALSE));
    EXPECT_TRUE(EqualRect(&dirty, &client));
    gErased = 0;
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    EXPECT_EQ(gErased, 0);
    // A closed view's null window leaves every other window alone.
    EXPECT_EQ(EdViewInvalidate(nullptr, nullptr, nullptr), RC_OK);
    EXPECT_FALSE(GetUpdateRect(w, &dirty, FALSE));
    DestroyWindow(w);
}
