// The Internet Transfer dialog: its procedure, the progress callback that fills and pumps it,
// and the signature check of FTP downloads.
#include "transfer.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <initializer_list>

#include "../fileservices.h"
#include "netres.h"

namespace {

// Shows download progress in a modeless dialog and keeps it responsive from inside the progress
// callback: TransferProgress fills in the figures, then pumps the dialog's messages before it
// returns. A FileT pointer ties the two sides together. It is stored as a window property at
// WM_INITDIALOG, Cancel sets the cancel field through it, and TransferProgress reads that field to
// tell its caller to stop. Messages are fetched only on the thread that owns a window, so the
// callback must run on the thread that made the dialog.
const char kFileProp[] = "0";
const char kSignature[] = "#KVML";
const int32_t kSignatureLength = 5;

// One progress call pumps the dialog at least this long, and at most the limit when its
// messages keep coming.
const DWORD kDialogPumpMs = 100;
const DWORD kDialogPumpLimitMs = 1000;

// Truncates to whole seconds and lets the hours grow past two digits: 3725000 ms gives 1, 62 % 60
// = 2 and 3725 % 60 = 5, so "01:02:05".
void TimeText(char* text, size_t size, uint32_t ms)
{
    snprintf(text, size, "%02u:%02u:%02u", ms / 3600000u, ms / 60000u % 60u, ms / 1000u % 60u);
}

void DialogPump(HWND dialog)
{
    DWORD start = GetTickCount();
    for (;;) {
        // The unsigned difference stays right when the tick count wraps to zero.
        DWORD spent = GetTickCount() - start;
        MSG msg;
        // The filter takes messages of the dialog and its child controls and leaves those of other
        // windows queued. Once the limit is reached nothing more is fetched, and the test below
        // ends the loop.
        if (spent < kDialogPumpLimitMs && PeekMessageA(&msg, dialog, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        if (spent >= kDialogPumpMs)
            return;
        // Yields while the queue is empty, so waiting out the minimum time does not spin the
        // processor.
        Sleep(5);
    }
}

void DialogInit(HWND dialog, LPARAM file)
{
    SetPropA(dialog, kFileProp, (HANDLE)file);
    RECT r;
    GetWindowRect(dialog, &r);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
    SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
    char title[64] = "";
    LoadStringA(FileModuleInstance(), IDS_TRANSFER_TITLE, title, sizeof title);
    SetWindowTextA(dialog, title);
}

void DialogCancel(HWND dialog)
{
    // The property is absent before WM_INITDIALOG and after WM_DESTROY; a cancel arriving then has
    // no file to mark.
    FileT* f = (FileT*)GetPropA(dialog, kFileProp);
    if (f)
        f->cancel = 1;
}

void DialogShow(HWND dialog, const TransferProgressRecord* record)
{
    // States other than 1 and 2 count as receiving, so one of the three labels is always chosen.
    int shown = record->state == 1   ? IDC_TRANSFER_LOOKING
                : record->state == 2 ? IDC_TRANSFER_WAITING
                                     : IDC_TRANSFER_RECEIVING;
    for (int id : {IDC_TRANSFER_RECEIVING, IDC_TRANSFER_WAITING, IDC_TRANSFER_LOOKING})
        ShowWindow(GetDlgItem(dialog, id), id == shown ? SW_SHOW : SW_HIDE);

    char text[48];
    snprintf(text, sizeof text, "%u", record->total);
    SetDlgItemTextA(dialog, IDC_TRANSFER_SIZE, text);
    snprintf(text, sizeof text, "%u", record->done);
    SetDlgItemTextA(dialog, IDC_TRANSFER_DONE, text);
    TimeText(text, sizeof text, record->remaining);
    SetDlgItemTextA(dialog, IDC_TRANSFER_REMAINING, text);
    TimeText(text, sizeof text, record->elapsed);
    SetDlgItemTextA(dialog, IDC_TRANSFER_ELAPSED, text);
    snprintf(text, sizeof text, "%6.4g", record->rate / 1024.0);
    SetDlgItemTextA(dialog, IDC_TRANSFER_RATE, text);

    // In 64 bits, so that files over 21 MB do not overflow; more than announced shows 100.
    uint64_t percent = record->total ? (uint64_t)record->done * 100u / record->total : 0;
    SendDlgItemMessageA(dialog, IDC_TRANSFER_PROGRESS, PBM_SETPOS, (WPARAM)(percent > 100 ? 100 : percent), 0);
}

} // namespace

HWND TransferDialogNew(FileT* f)
{
    // The progress bar's window class must be registered before the dialog is created from its
    // template.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateDialogParamA(FileModuleInstance(), MAKEINTRESOURCEA(IDD_TRANSFER), nullptr,
                                     TransferDlgProc, (LPARAM)f);
    if (dialog)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

extern "C" INT_PTR CALLBACK TransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        DialogInit(dialog, lParam);
        return TRUE;
    case WM_COMMAND:
        // Compares the whole wParam, so the notification code must be 0 too. A click has that
        // code, and so does the Escape key, which IsDialogMessageA turns into IDCANCEL.
        if (wParam != IDCANCEL)
            return FALSE;
        DialogCancel(dialog);   // the dialog stays open until the download ends
        return TRUE;
    case WM_DESTROY:
        RemovePropA(dialog, kFileProp);
        return FALSE;
    default:
        return FALSE;
    }
}

extern "C" int32_t TransferProgress(TransferProgressRecord* record)
{
    if (!record)
        return 0;
    FileT* f = (FileT*)record->data;
    HWND dialog = f ? f->dialog : nullptr;
    if (dialog) {
        if (record->protocol == TRANSFER_FTP || record->protocol == TRANSFER_HTTP)
            DialogShow(dialog, record);
        DialogPump(dialog);
    }
    // Read after the pump, so a Cancel clicked during this very call already stops the transfer.
    return f && f->cancel ? 1 : 0;
}

extern "C" int32_t TransferSignatureCheck(void* data, const uint8_t* bytes, int32_t count)
{
    (void)data;
    // Too few bytes to judge: with 3 bytes the answer is 5, which asks for a longer prefix instead
    // of refusing.
    if (count < kSignatureLength)
        return kSignatureLength;
    return bytes && memcmp(bytes, kSignature, kSignatureLength) == 0 ? 0 : -1;
}
