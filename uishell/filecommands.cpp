// Menu initialisation and the File menu's commands: the file dialogs and the engine's file
// functions are called directly, the other commands go to the engine as menu events.
#include "shell.h"

#include <commdlg.h>
#include <stdlib.h>
#include "anyfile.h"

namespace {

// The names the Open and Open Catalog dialogs were last given, each starting from its own.
const int kNameBuffer = 264;
// Both buffers hold a UStr, whose text begins at index 1 after one leading character. They keep
// their contents for the life of the process.
char gOpenName[kNameBuffer];
char gCatalogName[kNameBuffer];

const uint32_t kSaveButton = 0x4;

// SMenuFileClose passes over these two kinds with RC_OK, and SMenuFileSave refuses them with
// RC_FAIL.
bool IsCatalog(FileKind kind)
{
    return kind == 2 || kind == 8;
}

// The name in a dialog's buffer, or none while it is empty.
UStr BufferName(char* buffer)
{
    // Index 0 is the leading character of a UStr, so a buffer holding only that character has no
    // name either. The error box leaves out its file line when it gets null.
    return buffer[0] && buffer[1] ? buffer : nullptr;
}

// Open and Open Catalog differ only in the buffer and the kind they pass. A cancelled dialog
// returns quietly and other failures are shown here, so callers must not report the result again.
ResultCode OpenRun(HWND window, char* buffer, int32_t kind)
{
    ResultCode result = FileDlgOpen(window, buffer, kind);
    if (result == RC_CANCELLED)
        return result;
    if (result != RC_OK) {
        SErrorMessageShow(result, BufferName(buffer));
        return result;
    }
    // Only the load runs inside WaitCursorRun, because the dialog has already returned by then.
    return WaitCursorRun([&]() -> ResultCode {
        ResultCode opened = ESFileOpen(buffer);
        // The name goes into the history only once the engine has opened the file.
        if (opened == RC_OK)
            SFileHistoryListAdd(buffer);
        else
            SErrorMessageShow(opened, buffer);
        return opened;
    });
}

// The structure is cleared before each dialog, so hDC stays null unless the dialog supplies one.
// SMenuFilePrint relies on that to know whether there is a context to delete.
ResultCode PrintDialogRun(HWND window, PRINTDLGA* print)
{
    ZeroMemory(print, sizeof *print);
    print->lStructSize = sizeof *print;
    return PrintDlgEdit(window, print, gShell.printOptions);
}

// An active report window takes precedence over the active view. Both ways share
// gShell.printOptions and must set its target before the dialog runs: 1 for the report, 0 for a
// view. The device context is left in print->hDC for the caller to delete, also when printing
// fails.
ResultCode PrintRun(HWND window, PRINTDLGA* print)
{
    // The options are made at the first print and kept, so later dialogs work on the same object.
    if (!gShell.printOptions && !(gShell.printOptions = PrintOptionsNew()))
        return RC_FAIL;
    if (SEdReportWindowIsActive() == 1) {
        gShell.printOptions->target = 1;
        ResultCode result = PrintDialogRun(window, print);
        if (result != RC_OK)
            return result;
        return SEdReportPrint(print->hDC);
    }
    int32_t index = -1;
    HWND active = nullptr;
    ResultCode result = SEWindowActiveViewGet(&index, &active);
    if (result != RC_OK)
        return result;
    // No active view means there is nothing to print and is not an error, while a window without
    // its SView is one.
    if (!active)
        return RC_OK;
    SView* view = SViewGet(active);
    if (!view)
        return RC_FAIL;
    gShell.printOptions->target = 0;
    result = PrintDialogRun(window, print);
    if (result != RC_OK)
        return result;
    return WaitCursorRun([&] { return ESViewPrint(view->view, print->hDC, gShell.printOptions); });
}

// Catalog Help needs no view, only a loaded catalog.
void CatalogHelpItemSet(HMENU popup)
{
    // The array belongs to this function and is released with free, which accepts null. Only the
    // count is used.
    RFile** catalogs = nullptr;
    int32_t count = 0;
    ESLoadedWorldFilesGet(&catalogs, &count);
    free(catalogs);
    if (popup)
        EnableMenuItem(popup, 603, MF_BYCOMMAND | (count > 0 ? MF_ENABLED : MF_GRAYED));
}

} // namespace

// The item is a bit within its group, or 0 when the event concerns the whole group, as in
// SMenuPopupInit.
void SMenuEventFill(ESEvent* event, int32_t view, SMenuGroup group, uint32_t item)
{
    ZeroMemory(event, sizeof *event);
    event->view = view;
    // GetTickCount gives milliseconds and the event takes seconds, so 12500 becomes 12.5.
    event->time = static_cast<float>(GetTickCount()) / 1000.0f;
    event->kind = 5;
    event->action = static_cast<int32_t>(group);
    event->detail = static_cast<int32_t>(item);
}

// Menus are told apart by handle. The bar now in the frame gets the history, context popup 0 gets
// its object items and context popup 1 its paste state. Other menus are left as they are.
extern "C" ResultCode SMenuInit(HWND frame, HMENU menu)
{
    if (!frame || IsIconic(frame))
        return RC_OK;
    if (menu && menu == GetMenu(frame)) {
        SFileHistoryListMenuFill(menu);
        // When the frame shows a bar other than gShell.frameMenu, the path list and object items
        // need refreshing as well.
        if (menu != gShell.frameMenu) {
            SViewPathListMenuFill(menu);
            SMenuObjectItemsUpdate(menu, 0);
        }
    }
    if (gShell.contextMenu) {
        if (menu == GetSubMenu(gShell.contextMenu, 0))
            SMenuObjectItemsUpdate(menu, 1);
        else if (menu == GetSubMenu(gShell.contextMenu, 1))
            SMenuPasteUpdate(menu, 1);
    }
    return RC_OK;
}

// Finds the group whose popup is opening and lets the engine set its items through ESMenuInit.
// Catalog Help is set first because the early returns, such as the one without a window, would
// otherwise skip it.
extern "C" ResultCode SMenuPopupInit(HWND window, HMENU popup, int32_t, int32_t)
{
    CatalogHelpItemSet(popup);
    if (!window)
        return RC_OK;
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    FileKind kind = ESFileTypeGet(view->view);
    if (kind != 0 && kind != 1 && kind != 4)
        return RC_FAIL;
    SMenuGroupEntry* groups = MenuGroups(view);
    // A popup that belongs to no group falls out of the loop and counts as success.
    for (int n = 0; groups && popup && n < kMenuGroups; ++n) {
        if (groups[n].popup != popup)
            continue;
        ESEvent event;
        SMenuEventFill(&event, view->view, groups[n].group, 0);
        ResultCode result = ESMenuInit(&event);
        // The engine's Help group greys Catalog Help whatever is loaded; the catalogs decide.
        CatalogHelpItemSet(popup);
        return result;
    }
    return RC_OK;
}

extern "C" ResultCode SMenuFileNew(HWND window, int32_t, HWND, int32_t)
{
    // The engine looks for templates beside the program.
    char* previous = DirectoryCurrentSet(gShell.programFolder);
    ResultCode result = SFileNewTemplateChoose(window);
    // DirectoryCurrentSet returns the directory it replaced as a process heap string. The inner
    // call restores the old directory and returns the one set above, so there are two strings to
    // free.
    if (previous) {
        HeapFree(GetProcessHeap(), 0, DirectoryCurrentSet(previous));
        HeapFree(GetProcessHeap(), 0, previous);
    }
    return result;      // every failure was shown where it happened
}

extern "C" ResultCode SMenuFileOpen(HWND window, int32_t, HWND, int32_t)
{
    return OpenRun(window, gOpenName, 0);
}

extern "C" ResultCode SMenuFileOpenCatalog(HWND window, int32_t, HWND, int32_t)
{
    return OpenRun(window, gCatalogName, 1);
}

extern "C" ResultCode SMenuFileClose(HWND window, int32_t, HWND, int32_t)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (IsCatalog(ESFileTypeGet(view->view)))
        return RC_OK;
    return SFileCloseQuery(window, view->view);
}

// Writes the scene in place, or hands over to Save As for kind 4 and for a mark of -100.
extern "C" ResultCode SMenuFileSave(HWND window, int32_t id, HWND control, int32_t code)
{
    SView* view = SViewGet(window);
    if (!view) {
        SErrorMessageShow(RC_FAIL, nullptr);
        return RC_FAIL;
    }
    FileKind kind = ESFileTypeGet(view->view);
    if (IsCatalog(kind))
        return RC_FAIL;
    // The mark starts at 0, so if the engine leaves it untouched the ordinary save is taken.
    int32_t mark = 0;
    ESFileIsDirty(view->view, &mark);
    // Save As shows its own failures.
    if (kind == 4 || mark == -100)
        return SMenuFileSaveAs(window, id, control, code);
    return WaitCursorRun([&]() -> ResultCode {
        ResultCode result = ESSceneSave(view->view);
        if (result != RC_OK) {
            SErrorMessageShow(result, ESFileDosNameGet(view->view));
            return result;
        }
        UStr name = ESFileDosNameGet(view->view);
        if (!name)
            return RC_FAIL;
        // Reached only after a successful save, which moves the file to the head of the history.
        SFileHistoryListAdd(name);
        SEToolbarEnable(kSaveButton, 0);
        return RC_OK;
    });
}

extern "C" ResultCode SMenuFileProperties(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, MENUGROUP_FILE, 0x20, false);
}

extern "C" ResultCode SMenuEditScene(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, MENUGROUP_EDIT, 0x400, false);
}

extern "C" ResultCode SMenuFilePrintSetup(HWND window, int32_t, HWND, int32_t)
{
    PageSetupInfo page;
    ResultCode result = PageSetupInfoRead(&page);
    if (result != RC_OK)
        return result;
    // Stored in whole inches, edited in thousandths.
    int32_t* margins[] = {&page.left, &page.top, &page.right, &page.bottom};
    for (int32_t* m : margins)
        *m *= 1000;
    result = PageSetUpDlgEdit(window, &page);
    if (result != RC_OK)
        return result;
    // Integer division drops the fraction, so a margin edited to 1500 thousandths is stored as 1
    // inch. Any dialog result but RC_OK has returned before this, leaving the stored setup
    // unchanged.
    for (int32_t* m : margins)
        *m /= 1000;
    return PageSetupInfoWrite(&page);
}

extern "C" ResultCode SMenuFilePrint(HWND window, int32_t, HWND, int32_t)
{
    // Cleared here too, because PrintRun can return before PrintDialogRun has touched the
    // structure.
    PRINTDLGA print = {};
    ResultCode result = PrintRun(window, &print);
    if (print.hDC)
        DCDelete(print.hDC);
    // A print that failed must not pass for one that was made.
    return ResultReported(result);
}

extern "C" ResultCode SMenuFileImportImage(HWND window, int32_t, HWND, int32_t)
{
    // ResultReported shows a failure but stays silent on RC_CANCELLED, and passes the result on
    // either way.
    return ResultReported(EdImportImage(window, 0));
}

extern "C" ResultCode SMenuToolsOptions(HWND window, int32_t, HWND, int32_t)
{
    return SOptionsDlgRun(window, gShell.options);
}

extern "C" ResultCode SMenuFilePrintPreview(HWND, int32_t, HWND, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SMenuItem(HWND, int32_t, HWND, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SMenuFileExit(HWND, int32_t, HWND, int32_t)
{
    return RC_OK;
}

extern "C" ResultCode SCatalogView(HWND owner, RPartInst* inst, int32_t openFile)
{
    return ESCatalogView(owner, inst, openFile);
}
