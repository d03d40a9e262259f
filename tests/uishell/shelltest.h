// The shell started by the program's frame in the test process. Each test gets a fresh
// "Domvra3D.ini" for the shell's sections, and answers the shell's message boxes with a
// DialogScript; the seams of the test's own build of the shell are reached through Seams().
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "../../app/app.h"
#include "../anyfile/dialogscript.h"
#include "../messages.h"
#include "kvengine.h"
#include "uishell.h"

struct SeamCalls {
    void (*bitsSet)(int32_t bits);
    void (*openResultsSet)(const INT_PTR* results, int count);
    void (*browserSet)(const char* program);
    void (*saveAsResultSet)(ResultCode result);
    int (*saveAsCalls)(void);
    void (*opensTake)(char* text, int size);
    void (*infoFail)(int fail);
    void (*modeSet)(int given, EditModeFlags flags);
    // The modified mark of the file the shell closed last, as it was when closed.
    int32_t (*closeMark)(void);
    void (*distanceTipSet)(HWND tip);
    void (*saveAsRealSet)(int real);
    int (*brightnessUpdates)(void);
    void (*printAnswerSet)(int32_t answer);
    void (*printDCSet)(HDC dc);
    void (*pageSet)(int32_t result, const PageSetupInfo* answer);
    void (*pageGiven)(PageSetupInfo* given);
    ULONG_PTR (*helpTake)(void);
    int (*worldAdds)(void);
};
const SeamCalls& Seams();
// The opens asked of the system since the last call, "file|parameters" each.
std::vector<std::string> OpensTake();

// The program folder (the test program's own), ending in a backslash.
std::string ProgramFolder();

// A message box that appeared while a call ran: its owner, caption, text and the button used.
struct Box {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings made before the frame starts the shell.
    virtual void Settings() {}
    // Makes the frame, which starts the shell; false when it could not be made.
    bool FrameStart();
    void FrameEnd();

    // Runs call while every message box that comes up is answered with button (IDOK, IDYES,
    // ...) and recorded in boxes.
    template <typename F>
    auto Answering(int button, F call)
    {
        DialogScript script;
        bool stop = false;
        script.Then([&] {
            for (HWND w : DialogScript::Dialogs()) {
                if (!GetDlgItem(w, 0xFFFF))
                    continue;
                Box b;
                b.owner = GetWindow(w, GW_OWNER);
                b.caption = DialogScript::Text(w);
                b.text = DialogScript::MessageText(w);
                boxes.push_back(b);
                PostMessageA(w, WM_COMMAND, button, 0);
            }
            return stop;
        });
        script.Start(20000);
        auto result = call();
        stop = true;
        Pump();
        script.Stop();
        return result;
    }

    // The view windows in the view client, in z order.
    std::vector<HWND> ViewWindows();
    HWND ActiveView();
    int32_t ViewIndexOf(HWND window);
    // Makes the view client width x height pixels by sizing the frame around it.
    void ClientSize(int width, int height);

    HWND frame = nullptr;
    std::vector<Box> boxes;
    std::unique_ptr<IniSections> ini;
};
