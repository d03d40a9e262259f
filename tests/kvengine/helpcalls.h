// The help requests of the engine's dialogs, recorded in place of opening the help file.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

// (help file, context) of every MainHelp call since the last take.
std::vector<std::pair<std::string, ULONG_PTR>> HelpCallsTake();

// The dialog's "&Help" button (57670) pressed, then F1 (WM_HELP) asked of it.
void HelpAndF1Send(HWND dialog);

// While on, each recorded call also goes to the real MainHelp, which (the scratch program
// folder holding no help file) shows its missing-help box owned by the caller.
void HelpCallsPassOn(bool on);
