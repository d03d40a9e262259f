/* anyfile.dll: the file object, file names and utilities, the program folder, help entry
   points and the Internet transfer. */
#ifndef ANYFILE_H
#define ANYFILE_H

#include <windows.h>
#include <stdint.h>
#include "kvtypes.h"
#include "baselib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- File object ------------------------------------------------------------------------
   One record for a disk file, a read-only memory input block over the caller's bytes, and a
   growable write-only memory output block over the caller's movable global memory handle.
   The outside native-file reader and writer read these fields directly: keep their order.
   Kinds: memHandle set = output block; memPtr without memHandle = input block; else disk. */
typedef struct FileT {
    int32_t  reserved;      /* always 0 */
    int32_t  mode;          /* _lopen mode: 0 read, 1 write, 2 read-write, plus share flags */
    int32_t  readSwap;      /* nonzero: 16- and 32-bit reads reverse their bytes */
    int32_t  writeSwap;     /* nonzero: 16- and 32-bit writes reverse their bytes */
    UStr     name;          /* file name or address; FileOpen needs type '1' */
    HFILE    handle;        /* open file handle; 0 = not open */
    char*    tempName;      /* downloaded temporary copy (process heap), deleted by FileClose */
    int32_t  cancel;        /* set to 1 by the transfer dialog's Cancel button */
    HWND     dialog;        /* the Internet Transfer dialog while a download runs */
    HGLOBAL  memHandle;     /* output blocks: the caller's movable global block */
    uint8_t* memPtr;        /* input: the caller's bytes; output: the locked address or 0 */
    uint32_t position;      /* offset in a memory block */
    uint32_t size;          /* input: data length; output: capacity */
    uint32_t step;          /* output: growth unit; 0 = the block may not grow */
} FileT;

FileT*     FileTNew(UStr name, int32_t mode);
FileT*     MemInputFileTNew(const void* bytes, uint32_t size, int32_t mode);
FileT*     MemOutputFileTNew(HGLOBAL handle, uint32_t size, uint32_t step, int32_t mode);
ResultCode FileTDel(FileT* f);
FileT*     FileTCopy(FileT* f);
ResultCode FileOpen(FileT* f);
ResultCode FileClose(FileT* f);
ResultCode FileCreate(FileT* f);
ResultCode FileRead(FileT* f, void* buffer, int32_t count);
ResultCode FileReadBuffer(FileT* f, void* buffer, int32_t count, int32_t* got);
ResultCode FileWrite(FileT* f, const void* buffer, int32_t count);
ResultCode FileReadInt32(FileT* f, int32_t* value);
ResultCode FileReadInt16(FileT* f, uint32_t* value);   /* low 16 bits receive the value */
ResultCode FileReadInt8(FileT* f, uint32_t* value);    /* sign-extended */
ResultCode FileWriteInt32(FileT* f, int32_t value);
ResultCode FileWriteInt16(FileT* f, uint32_t value);   /* the low 16 bits are written */
ResultCode FileWriteInt8(FileT* f, const uint8_t* byte);
ResultCode FileSeek(FileT* f, int32_t offset, int32_t origin);  /* 0 start, 1 current, 2 end */
int32_t    FileGetCurPos(FileT* f);                             /* -1 on failure */

/* ---- File names and utilities -----------------------------------------------------------
   Plain-text paths hold at most 259 characters. Name buffers filled by the helpers receive at
   most 260 characters and a terminator (pass 261 bytes or more). Texts returned as plain
   strings come from the process heap: free them with HeapFree(GetProcessHeap(), 0, text). */
#define FILE_NAME_BUFFER 261

/* Caller's memory for FileFindFirst / FileFindNext. */
typedef struct FileFindRecord {
    HANDLE           handle;    /* INVALID_HANDLE_VALUE once the scan ended */
    WIN32_FIND_DATAA data;
} FileFindRecord;

int32_t    FileExist(const char* name, uint32_t* attributes);
uint32_t   FileSizeGet(UStr name);
ResultCode FileAttributesSet(const char* path, uint32_t attributes);
ResultCode FileRename(const char* oldPath, const char* newPath);
ResultCode FileDelete(const char* path);
ResultCode FileCopy(const char* source, const char* target);
int32_t    FilePathGet(const char* path, char* out);
int32_t    FileNameExtGet(const char* path, char* out);
int32_t    FileNameGet(const char* path, char* out);
int32_t    FileExtensionGet(const char* path, char* out);
FileKind   FileTypeGet(char* path);     /* ".kvw": the path's last character becomes 'c' */
int32_t    FileSearch(char** path, const char* folder);
UStr       FileRSearch(UStr folder, UStr name, uint32_t* attributes);
char*      DirectoryCreate(const char* parent, const char* name);
ResultCode DirectoryCurrentGet(char* buffer);          /* buffer of MAX_PATH characters */
char*      DirectoryCurrentSet(const char* path);
char*      GetFileDescription(const char* path);
char*      GetFileVersion(const char* path);
char*      TempFileNameCreate(const char* folder, const char* extension);
ResultCode DefaultInternetBrowserGet(char* out);      /* out of MAX_PATH characters */
UStr       FileFindFirst(UStr pattern, UStr work, FileFindRecord* find);
UStr       FileFindNext(UStr pattern, UStr work, FileFindRecord* find);

/* Saving by replacement. write(f, context) writes the new contents through f into
   "target.tmp" beside the target; only when it answered 0 and the bytes reached the disk does
   that file replace the target. On any failure the target stays as it was and the temporary
   file is removed. Every target of at most 259 characters saves, whatever room its folder
   leaves for the longer temporary name. The result: 0; 1 for a missing target or writer;
   write's own result; or the file code (100-113) of what failed, 102 for a longer target. */
typedef ResultCode (*FileSaveWriter)(FileT* f, void* context);
ResultCode FileReplaceSave(const char* target, FileSaveWriter write, void* context);

/* ---- Program folder and module paths ------------------------------------------------------ */
ResultCode FileModuleNameSet(UStr name);
UStr       FileModuleNameGet(UStr work);
ResultCode FilePathSystemSet(UStr folder);
UStr       FilePathSystemGet(UStr work);
ResultCode FilePathCurrentSet(UStr folder);
UStr       FilePathCurrentGet(UStr work);
UStr       ProjectDirectorySearch(UStr name, int32_t create);
ResultCode FileInitialize(void);
ResultCode FileTerminate(void);

/* ---- Help entry points ------------------------------------------------------------------ */
int32_t MainHelp(HWND owner, UStr helpFile, UINT command, ULONG_PTR data);
int32_t GuidedTour(HWND owner, UStr helpFile, UINT command, ULONG_PTR data);

/* ---- Save types and save options --------------------------------------------------------
   A Save As choice: the target's code, whether the scene has no selection, and the options of
   the export, made on demand and owned by the record. The outside exporter reads VRMLOptions
   and HTMLOptions directly: keep their field order. */
typedef struct VRMLOptions {
    int32_t format;             /* inside HTMLOptions the page's scene form (512, 64, 128); else -1 */
    int32_t saveNormals;        /* 1/0 */
    int32_t saveMapping;        /* 1/0 */
    int32_t saveTextures;       /* 1/0 */
    int32_t entireScene;        /* 1 the entire scene, 0 only the selected items */
    float   lightAdjustment;    /* percent */
    float   ambientAdjustment;  /* percent */
} VRMLOptions;

typedef struct HTMLOptions {
    VRMLOptions* vrml;          /* owned; its format word is the page's scene form */
    int32_t width;              /* preview picture, pixels */
    int32_t height;
    UStr    title;              /* window title, page heading and page text; never stored */
    UStr    heading;
    UStr    text;
} HTMLOptions;

typedef struct FileSaveType {
    FileSaveTypeCode code;
    int32_t nothingSelected;    /* 1: the scene has no selection */
    VRMLOptions* vrml;          /* owned, made for codes 64 and 128 */
    HTMLOptions* html;          /* owned, made for code 256 */
} FileSaveType;

FileSaveType* FileSaveTypeNew(void);
ResultCode    FileSaveTypeDel(FileSaveType* type);
ResultCode    FileSaveOptionsRead(FileSaveType* type);   /* options of the code, from the INI file */
ResultCode    FileSaveOptionsClean(FileSaveType* type);  /* drops the options the code does not use */
VRMLOptions*  VRMLOptionsNew(void);
ResultCode    VRMLOptionsDel(VRMLOptions* options);
HTMLOptions*  HTMLOptionsNew(void);
ResultCode    HTMLOptionsDel(HTMLOptions* options);

/* ---- Open and save dialogs ----------------------------------------------------------------
   Buffers hold FILE_NAME_BUFFER bytes: a type '1' string of at most 259 characters.
   FileDlgOpen kind: 0 projects, 1 catalogs. FileDlgSave: the buffer's text after its first
   character is the suggested name; the type's code is 1 or 4 on entry and the chosen type on
   return. Both: 0 chosen, 2 cancelled, 100 the dialog failed, 3 out of memory, 1 a missing
   argument. */
ResultCode FileDlgOpen(HWND owner, char* name, int32_t kind);
ResultCode FileDlgSave(HWND owner, char* name, FileSaveType* type);

/* ---- Internet transfer --------------------------------------------------------------------
   FileIsInternet: the address of an http: or ftp: name or of a ".url" shortcut, as a
   process-heap text of 260 bytes, or 0 when the name is no address. */
char* FileIsInternet(const char* name);

/* The HTTP proxy that every later download uses (empty at load). FileInternetSetProxy: 1 when
   either string is null or not 8-bit text; otherwise as FileInternetProxyStore. That one
   changes nothing for a null or empty address, keeps the stored port for a null or empty
   port, and refuses with 1 texts longer than 79 (address) or 7 (port) characters; else 0. */
int32_t FileInternetSetProxy(UStr address, UStr port);
int32_t FileInternetProxyStore(const char* address, const char* port);

/* The download driver and its callbacks, used by FileOpen for an address. The progress
   record is laid out by the transfer code. Progress: nonzero cancels. Prefix check: 0 accept,
   negative refuse, positive the number of bytes wanted instead. */
typedef struct TransferProgressRecord TransferProgressRecord;

int32_t  FileInternetTransfer(const char* local, const char* address,
                              int32_t (*progress)(TransferProgressRecord* record),
                              int32_t (*prefix)(void* data, const uint8_t* bytes, int32_t count),
                              void* data);
int32_t  TransferProgress(TransferProgressRecord* record);
int32_t  TransferSignatureCheck(void* data, const uint8_t* bytes, int32_t count);
INT_PTR CALLBACK TransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

#endif
