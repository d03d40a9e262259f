// The error box: the message of a result code, the file concerned, and the code itself.
#include "shell.h"

#include <stdio.h>

namespace {

const int kMessageSize = 260;
const int kTextSize = 1024;

// The shell string of a code; 0 for the empty message.
UINT MessageIdOf(ResultCode code)
{
    switch (code) {
    case RC_NOMEM: return 88;
    case RC_RENDER: return 90;
    case RC_STRING: return 91;
    case RC_FOUND_BY_ID: return 103;
    case 9: return 0;
    case RC_NOT_IMPLEMENTED: return 105;
    case RC_FILE: return 87;
    case RC_FILE_NOT_FOUND: return 72;
    case RC_FILE_BAD_PATH: return 73;
    case RC_FILE_TOO_MANY_OPEN: return 74;
    case RC_FILE_ACCESS_DENIED: return 75;
    case RC_FILE_HARDWARE: return 77;
    default: return 92;
    }
}

} // namespace

ResultCode ErrorBoxShow(HWND owner, ResultCode code, UStr fileName)
{
    char message[kMessageSize] = "";
    UINT id = MessageIdOf(code);
    if (id)
        ShellStringGet(id, message, sizeof message);
    const char* name = fileName && fileName[0] ? fileName + 1 : "";

    // snprintf keeps the text within the box's bound whatever the name's length.
    char text[kTextSize];
    if (message[0] && name[0])
        snprintf(text, sizeof text, "%s\n\n%s\n[error %d]", message, name, code);
    else if (message[0])
        snprintf(text, sizeof text, "%s\n[error %d]", message, code);
    else if (name[0])
        snprintf(text, sizeof text, "%s\n[error %d]", name, code);
    else
        snprintf(text, sizeof text, "[error %d]", code);
    ShellMessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION);
    return RC_OK;
}

ResultCode SErrorMessageShow(ResultCode code, UStr fileName)
{
    return ErrorBoxShow(gShell.frame, code, fileName);
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    SErrorMessageShow(code, fileName);
    return RC_OK;
}

// Kept for callers of the interface; internal errors show nothing of their own.
extern "C" ResultCode SAppReportErrorInternal(ResultCode)
{
    return RC_OK;
}
