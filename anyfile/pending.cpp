// Placeholders for the Internet transfer, which is not built yet: each does nothing and
// reports failure, so an Internet address fails to open with 100 and leaves no temporary file.
#include "fileservices.h"

extern "C" int32_t FileInternetTransfer(const char*, const char*, int32_t (*)(TransferProgressRecord*),
                                        int32_t (*)(void*, const uint8_t*, int32_t), void*)
{
    return RC_FILE;
}

extern "C" int32_t TransferProgress(TransferProgressRecord*)
{
    return 1;
}

extern "C" int32_t TransferSignatureCheck(void*, const uint8_t*, int32_t)
{
    return -1;
}

extern "C" INT_PTR CALLBACK TransferDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
