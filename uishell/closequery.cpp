// The question before the file of a view is closed with unsaved changes.
#include "shell.h"

namespace {

const int kTextSize = 260;

// Saves the view's file as the user asked; 0 only when it is saved.
ResultCode FileSaveForClose(HWND window, int32_t view, FileKind kind, int32_t mark)
{
    if (kind == 4 || mark == -100) {
        // Save As shows its own failures.
        ResultCode result = SMenuFileSaveAs(window, 104, nullptr, 0);
        if (result != RC_OK)
            return result;
        // Save As may end without a save of the file itself (an export, or a declined
        // folder question): the file then stays open, as after Cancel.
        int32_t after = 0;
        if (ESFileIsDirty(view, &after) == 1)
            return RC_CANCELLED;
        return RC_OK;
    }
    return ResultReported(WaitCursorRun([&] { return ESSceneSave(view); }), ESFileDosNameGet(view));
}

} // namespace

extern "C" ResultCode SFileCloseQuery(HWND window, int32_t view)
{
    if (view < 0) {
        SErrorMessageShow(RC_FAIL, nullptr);
        return RC_FAIL;
    }
    char question[kTextSize];
    ShellStringGet(IDS_SAVE_QUERY, question, sizeof question);
    FileKind kind = ESFileTypeGet(view);
    int32_t mark = 0;
    // Any negative mark counts as modified.
    bool modified = ESFileIsDirty(view, &mark) != 0;
    if (modified) {
        int answer = ShellMessageBox(window, question, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return RC_CANCELLED;
        if (answer == IDYES) {
            ResultCode result = FileSaveForClose(window, view, kind, mark);
            if (result != RC_OK)
                return result;
        }
    }
    return WaitCursorRun([&] { return ESFileClose(view); });
}
