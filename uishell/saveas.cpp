// Save As: the save dialog with its types and options, a folder of their own for the exports
// that write several files, and the engine's save under the chosen name and type.
#include "shell.h"

#include <stdio.h>
#include <string.h>
#include <string>
#include "anyfile.h"
#include "textcopy.h"

namespace {

const int kNameBuffer = 264;
// Filled with the file's name at every Save As; the dialog and the engine get it.
char gSaveAsName[kNameBuffer];

const uint32_t kSaveButton = 0x4;

bool IsFolderExport(FileSaveTypeCode code)
{
    return code == SAVETYPE_VRML1 || code == SAVETYPE_VRML2 || code == SAVETYPE_HTML;
}

void HeapTextFree(char* text)
{
    if (text)
        HeapFree(GetProcessHeap(), 0, text);
}

// The save type, freed with the command.
struct SaveTypeHolder {
    FileSaveType* type = FileSaveTypeNew();
    ~SaveTypeHolder() { FileSaveTypeDel(type); }
};

// An Internet name is offered by its last path component only.
void InternetNameTrim(char* name)
{
    char* address = FileIsInternet(name + 1);
    if (!address)
        return;
    HeapTextFree(address);
    char* slash = strrchr(name + 1, '/');
    char* backslash = strrchr(name + 1, '\\');
    char* last = slash > backslash ? slash : backslash;
    if (last)
        memmove(name + 1, last + 1, strlen(last + 1) + 1);
}

// A Yes/No question over the view window; true for Yes.
bool FolderQuestion(HWND window, const char* format, const std::string& folder)
{
    char text[2 * MAX_PATH];
    snprintf(text, sizeof text, format, folder.c_str());
    return ShellMessageBox(window, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The export folder of a multi-file export: what the user agreed to, and the directory that
// was current before it was entered.
struct ExportFolder {
    char* previous = nullptr;
    ~ExportFolder()
    {
        if (previous)
            HeapTextFree(DirectoryCurrentSet(previous));
        HeapTextFree(previous);
    }
};

// Asks for, makes or enters the folder named after the file and puts the file's name inside
// it: 0 entered, 2 declined, 100 not made or not entered, 7 a name too long for the buffer.
ResultCode ExportFolderEnter(HWND window, char* name, ExportFolder* folder)
{
    char parent[FILE_NAME_BUFFER] = "";
    char whole[FILE_NAME_BUFFER] = "";
    char extension[FILE_NAME_BUFFER] = "";
    FilePathGet(name + 1, parent);
    FileNameExtGet(name + 1, whole);
    FileExtensionGet(name + 1, extension);
    std::string base(whole, strlen(whole) - strlen(extension));
    std::string path = std::string(parent) + base;
    std::string inside = path + "\\" + base + extension;
    if (inside.size() + 2 > kNameBuffer)
        return RC_STRING;

    if (!FolderQuestion(window, "Save file(s) into %s\ndirectory.  Do you want to continue?", path))
        return RC_CANCELLED;
    if (FileExist(path.c_str(), nullptr) == 1) {
        if (!FolderQuestion(window, "%s directory is found.\nDo you still want to save file(s) into this directory?\n",
                            path))
            return RC_CANCELLED;
        folder->previous = DirectoryCurrentSet(path.c_str());
    } else {
        char* made = DirectoryCreate(parent, base.c_str());
        if (made)
            folder->previous = DirectoryCurrentSet(made);
        HeapTextFree(made);
    }
    if (!folder->previous)
        return RC_FILE;
    UStrMake(name, kNameBuffer, '1', inside.c_str());
    return RC_OK;
}

ResultCode Failed(ResultCode result)
{
    return ResultReported(result, gSaveAsName);
}

} // namespace

extern "C" ResultCode SMenuFileSaveAs(HWND window, int32_t, HWND, int32_t)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    FileKind kind = ESFileTypeGet(view->view);
    if (kind == 2 || kind == 8)
        return RC_FAIL;
    // Past the refusals above, every failure is shown here, once: Save and the close question
    // leave it to Save As.
    UStr dosName = ESFileDosNameGet(view->view);
    if (!dosName)
        return ResultReported(RC_FAIL);
    if (!UStrMake(gSaveAsName, sizeof gSaveAsName, '1', dosName + 1))
        return ResultReported(RC_STRING);

    SaveTypeHolder save;
    FileSaveType* type = save.type;
    if (!type)
        return ResultReported(RC_NOMEM);
    // The options dialog offers the selection only when there is one.
    bool nothing = EdSelListGet() == nullptr;
    type->nothingSelected = nothing ? 1 : 0;
    WritePrivateProfileStringA("VRMLSaveOptions", "SaveEntireScene", nothing ? "1" : "0", "Domvra3D.ini");
    type->code = static_cast<FileSaveTypeCode>(kind);
    InternetNameTrim(gSaveAsName);

    ResultCode result = FileDlgSave(gShell.frame, gSaveAsName, type);
    if (result == RC_CANCELLED)
        return result;
    if (result != RC_OK)
        return Failed(result);
    result = FileSaveOptionsRead(type);
    if (result == RC_OK)
        result = FileSaveOptionsClean(type);
    if (result != RC_OK)
        return Failed(result);

    FileSaveTypeCode code = type->code;
    {
        ExportFolder folder;
        if (IsFolderExport(code)) {
            result = ExportFolderEnter(window, gSaveAsName, &folder);
            if (result == RC_CANCELLED)
                return RC_OK;
            if (result != RC_OK)
                return Failed(result);
        }
        result = WaitCursorRun([&] { return ESSceneSaveAs(view->view, gSaveAsName, type); });
    }
    if (result != RC_OK)
        return Failed(result);

    dosName = ESFileDosNameGet(view->view);
    if (SFrameTitleSet(dosName) != RC_OK)
        return ResultReported(RC_FAIL, dosName);
    // An export saved nothing of the project itself.
    if (code == SAVETYPE_PROJECT || code == SAVETYPE_TEMPLATE) {
        SFileHistoryListAdd(dosName);
        SEToolbarEnable(kSaveButton, 0);
    }
    return RC_OK;
}
