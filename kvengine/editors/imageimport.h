// Import of a picture file into the Imported Images catalog, and the Import Image dialog that
// hands the import its record.
#pragma once
#include "kvengine_private.h"

extern "C" {

typedef int32_t EdImportChoice;
enum { EDIMPORT_MATERIAL = 0, EDIMPORT_PICTURE = 1, EDIMPORT_BACKGROUND = 2 };

// What the dialog hands to the import; made and freed by the command.
typedef struct EdImportRecord {
    UStr           path;        // type '1'; for a background, the copy in "Images" after OK
    UStr           name;
    UStr           info;
    EdImportChoice choice;
    EPropTexture*  settings;    // null until made
} EdImportRecord;

EdImportRecord* EdImportRecordNew(void);
ResultCode      EdImportRecordDel(EdImportRecord* record);

// The catalog: looked for among the open files, and with create 1 opened from the "Catalog"
// folder or written there from the template; stamped with the user's number. Null when none.
RFile*     EdImageCatalogGet(HWND parent, int32_t create);
ResultCode EdImportDispatch(HWND parent, RFile* catalog, EdImportRecord* record);
ResultCode EdImportMaterial(RFile* catalog, EdImportRecord* record, const SummaryID* sceneID);
ResultCode EdImportBackground(HWND parent, RFile* catalog, EdImportRecord* record);
// A definition of kind 1, 2 or 6 added behind the slot. The render record becomes the
// definition's; on failure it is freed here and *out is null.
ResultCode EdImageDefMake(RFile* catalog, EdImportRecord* record, PartKind kind, int32_t after,
                          const void* props, void* render, RPartDef** out);
// The slot of the first live background in the scene's contents showing that file (any case);
// -1 none, -2 a missing argument.
int32_t    EdBackgroundInstFind(RPartInst* scene, const char* fileName);
ResultCode EdImportTreeNodeAdd(RFile* catalog, RPartInst* material, const SummaryID* sceneID);
// A copy of an engine resource in a C heap block the caller frees.
ResultCode EdResourceLoad(void** block, int32_t* size, LPCSTR name, LPCSTR type);

// The Import Image command and its dialog.
INT_PTR CALLBACK EdImportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode EdImportDialogInit(HWND dialog, EdImportRecord* record);
ResultCode EdImportSettingsInit(HWND dialog, EdImportRecord* record);
ResultCode EdImportFieldsRead(HWND dialog, EdImportRecord* record);
ResultCode EdImportFileCheck(HWND dialog, EdImportRecord* record);

} // extern "C"

// The message boxes of the import go through this (a test records them).
using EdMessageBoxFn = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern EdMessageBoxFn gEdImportMessageBox;
// A text of the engine's string table ("%s" filled with arg) in a box with the engine's
// caption; the box's answer.
int EdImportMessage(HWND owner, int32_t textId, UINT type, const char* arg = nullptr);

// The record of the built-in definition of "univ.kvb" with that number (size bytes); the
// lookup's code.
ResultCode EdUnivRecordGet(uint32_t number, int32_t size, const uint8_t** record);
constexpr uint32_t kEdUnivPicture = 96;

// The dialog's control ids.
enum {
    IDC_IMPORT_PATH = 1010, IDC_IMPORT_BROWSE = 1016, IDC_IMPORT_MATERIAL = 1002, IDC_IMPORT_PICTURE = 1059,
    IDC_IMPORT_BACKGROUND = 1001, IDC_IMPORT_NAME = 1028, IDC_IMPORT_INFO = 1056, IDC_IMPORT_PREVIEW = 1011,
    IDC_IMPORT_SHOW = 1018, IDC_IMPORT_SETTINGS = 1058, IDC_IMPORT_HELP = 57670, IDC_IMPORT_NOTE = 1060
};
#define IDD_IMPORT_IMAGE 116
