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
    case RC_NOMEM: return IDS_ERROR_MEMORY;
    case RC_RENDER: return IDS_ERROR_RENDER;
    case RC_STRING: return IDS_ERROR_STRING;
    case RC_FOUND_BY_ID: return IDS_IMPORT_PATCHED;
    case 9: return 0;
    case RC_NOT_IMPLEMENTED: return IDS_NOT_IMPLEMENTED;
    case RC_FILE: return IDS_ERROR_FILE;
    case RC_FILE_NOT_FOUND: return IDS_ERROR_FILE_NOT_FOUND;
    case RC_FILE_BAD_PATH: return IDS_ERROR_BAD_PATH;
    case RC_FILE_TOO_MANY_OPEN: return IDS_ERROR_TOO_MANY_OPEN;
    case RC_FILE_ACCESS_DENIED: return IDS_ERROR_ACCESS_DENIED;
    case RC_FILE_HARDWARE: return IDS_ERROR_HARDWARE;
    default: return IDS_ERROR_UNIDENTIFIED;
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

ResultCode ResultReported(ResultCode result, UStr fileName)
{
    if (result != RC_OK && result != RC_CANCELLED)
        SErrorMessageShow(result, fileName);
    return result;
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
