// File > Import Image: the Imported Images catalog fetched, the Import Image dialog run on an
// import record, the import made and the catalog saved.
#include <stdio.h>
#include <string.h>
#include <string>
#include "imageimport.h"
#include "anyfile.h"
#include "textcopy.h"
#include "../core/stringids.h"

namespace {

// Runs the image import as one command: it gets the catalog, lets the user fill an import record
// in a dialog, hands both to the import and saves the catalog. The record comes in with
// WM_INITDIALOG and is reached through gRecord until WM_DESTROY, while its path and settings
// follow the controls. OK checks the file, fills an empty name, reads the fields and ends the
// dialog; the record stays the command's to free.
constexpr int32_t kHelpContext = 21100;
constexpr int32_t kPictureSize = 36;

// The dialog's state while it runs; one dialog at a time.
EdImportRecord* gRecord = nullptr;
// Owned here: PreviewDrop destroys the handle and sets it to null, so that the drop in WM_DESTROY
// after the one in Ok does not destroy it twice.
HGLOBAL gPreview = nullptr;
double gAspect = 1.0;
// True until the Picture choice is first clicked with settings at hand. That click turns
// stretching on; later clicks leave the flag as it was set in the Texture Editor.
bool gPictureOnce = false;

void PreviewDrop()
{
    EDIBDestroy(gPreview);
    gPreview = nullptr;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

EdImportChoice ChoiceChecked(HWND dialog)
{
    return Checked(dialog, IDC_IMPORT_PICTURE)      ? EDIMPORT_PICTURE
           : Checked(dialog, IDC_IMPORT_BACKGROUND) ? EDIMPORT_BACKGROUND
                                                   : EDIMPORT_MATERIAL;
}

// The settings button and the note that go with a choice.
void ChoiceShow(HWND dialog, EdImportChoice choice)
{
    // Indexed by the choice itself, so the rows must stay in the order of EdImportChoice: 0
    // material, 1 picture, 2 background.
    static const struct {
        const char* settings;
        int32_t note;
        bool enabled;
    } kShown[] = {
        {"Material Settings", IDS_STORED_MATERIAL, true},
        {"Picture Settings", IDS_STORED_PICTURE, true},
        {"Image Settings", IDS_BACKGROUND_IN_EDITOR, false},
    };
    const auto& shown = kShown[choice];
    char text[64];
    snprintf(text, sizeof text, "%s...", shown.settings);
    SetDlgItemTextA(dialog, IDC_IMPORT_SETTINGS, text);
    EdDlgItemEnable(dialog, IDC_IMPORT_SETTINGS, shown.enabled);
    char note[256] = "";
    LoadStringA(EngineModule(), static_cast<UINT>(shown.note), note, sizeof note);
    SetDlgItemTextA(dialog, IDC_IMPORT_NOTE, note);
}

// The settings, made when the record has none yet; 3 (or the lookup's code) when they cannot be.
ResultCode SettingsEnsure(HWND dialog)
{
    if (gRecord && gRecord->settings)
        return RC_OK;
    ResultCode rc = EdImportSettingsInit(dialog, gRecord);
    return rc == RC_OK && !gRecord->settings ? RC_NOMEM : rc;
}

ResultCode ChoiceClicked(HWND dialog, EdImportChoice choice)
{
    ChoiceShow(dialog, choice);
    if (choice != EDIMPORT_PICTURE || !gPictureOnce)
        return RC_OK;
    ResultCode rc = SettingsEnsure(dialog);
    if (rc != RC_OK)
        return rc;
    gRecord->settings->flags |= TEXFLAG_STRETCH;
    gPictureOnce = false;
    return RC_OK;
}

// An existing file that is no folder, named by a type '1' path within the path limit.
bool IsFile(UStr path)
{
    uint32_t attributes = 0;
    return path && path[0] == '1' && strlen(path + 1) < MAX_PATH && FileExist(path + 1, &attributes) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void FileChanged(HWND dialog)
{
    if (EditBoxUStringGet(dialog, IDC_IMPORT_PATH, &gRecord->path) != 0) {
        PreviewDrop();
        return;
    }
    // This runs on each change of the field, so the path may be half typed; until it names a file
    // the former preview is left alone.
    if (!IsFile(gRecord->path))
        return;
    PreviewDrop();
    HGLOBAL dib = nullptr;
    int32_t width = 0, height = 0;
    if (EDIBLoadFromFile(&dib, gRecord->path) != RC_OK || EDIBSizeGet(dib, &width, &height) != RC_OK) {
        EDIBDestroy(dib);
        EdDlgItemRedraw(dialog, IDC_IMPORT_PREVIEW);
        return;
    }
    // Width over height: 640 by 480 gives 1.333, so a tile 4 wide becomes 3 high. A height of 0
    // keeps 1.0, and a width of 0 skips the division below.
    gAspect = 1.0;
    if (height > 0)
        gAspect = static_cast<double>(width) / height;
    if (gAspect > 0 && SettingsEnsure(dialog) == RC_OK)
        gRecord->settings->tileHeight = static_cast<float>(gRecord->settings->tileWidth / gAspect);
    if (Checked(dialog, IDC_IMPORT_SHOW))
        gPreview = dib;
    else
        EDIBDestroy(dib);
    EdDlgItemRedraw(dialog, IDC_IMPORT_PREVIEW);
}

void Browse(HWND dialog)
{
    EditBoxUStringGet(dialog, IDC_IMPORT_PATH, &gRecord->path);
    // The browser works on a copy, which it may replace through the pointer, so an abandoned
    // choice does not reach the record.
    UStr path = UStrBuild(nullptr, gRecord->path);
    if (!path)
        return;
    const int32_t answer = ImageBrowser(dialog, &path);
    if (answer == 0)
        SetDlgItemTextA(dialog, IDC_IMPORT_PATH, path + 1);   // the change handling reads it
    else if (answer == 2)
        EditBoxUStringGet(dialog, IDC_IMPORT_PATH, &gRecord->path);
    UStrDel(path);
}

// The Texture Editor on a copy of the settings; its OK keeps the edits.
ResultCode SettingsEdit(HWND dialog)
{
    const EdImportChoice choice = ChoiceChecked(dialog);
    if (choice == EDIMPORT_BACKGROUND)
        return RC_OK;
    ResultCode rc = SettingsEnsure(dialog);
    if (rc != RC_OK)
        return rc;
    // A material is edited as a picture too, because its settings are the same 36-byte texture
    // record. The editor gets a copy; an answer other than RC_OK leaves the record's settings
    // alone and does not count as a failure here.
    EdPropEdit* edit = EdPropEditNew(PART_PICTURE);
    if (!edit)
        return RC_NOMEM;
    edit->differs = edit->changed = 0;
    edit->textureName = UStrBuildCpy(nullptr, '1', choice == EDIMPORT_MATERIAL ? "Material Settings" : "Picture Settings");
    rc = edit->textureName ? EditBoxUStringGet(dialog, IDC_IMPORT_NAME, &edit->name) : RC_NOMEM;
    if (rc == RC_OK) {
        memcpy(edit->record, gRecord->settings, kPictureSize);
        if (EdTextureEdit(dialog, edit) == RC_OK)
            memcpy(gRecord->settings, edit->record, kPictureSize);
    }
    EdPropEditDel(edit);
    return rc;
}

void PreviewDraw(const DRAWITEMSTRUCT* item)
{
    if (gPreview && Checked(item->hwndItem ? GetParent(item->hwndItem) : nullptr, IDC_IMPORT_SHOW))
        EdDIBItemDraw(item, gPreview, 1);
    else
        EdDIBItemDraw(item, nullptr, 0);
}

void Ok(HWND dialog)
{
    if (EdDlgValidateSend(dialog, IDC_IMPORT_PATH) != RC_OK)
        return;
    ResultCode rc = EdImportFileCheck(dialog, gRecord);
    if (rc != RC_OK) {
        // After RC_CANCELLED the user can correct the path or choose again, so the preview stays
        // with the open dialog; other failures drop it.
        if (rc != RC_CANCELLED)
            PreviewDrop();
        return;
    }
    // Asked after the file check, which fills an empty name field from the file's name; the other
    // way round a blank name would be refused first.
    if (EdDlgValidateSend(dialog, IDC_IMPORT_NAME) != RC_OK)
        return;
    // The check may have put the background's copy in "Images" into the record: reading the
    // fields must not put the source back.
    UStr checked = UStrBuild(nullptr, gRecord->path);
    rc = checked ? EdImportFieldsRead(dialog, gRecord) : RC_NOMEM;
    if (rc == RC_OK) {
        UStrDel(gRecord->path);
        gRecord->path = checked;
    } else {
        UStrDel(checked);
        PreviewDrop();
        return;
    }
    PreviewDrop();
    EndDialog(dialog, IDOK);
}

INT_PTR DialogStart(HWND dialog, EdImportRecord* record)
{
    // The order matters: the first call checks the Material button, which the second reads to set
    // the stretch flag.
    if (EdImportDialogInit(dialog, record) != RC_OK || EdImportSettingsInit(dialog, record) != RC_OK)
        PreviewDrop();
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    return TRUE;
}

INT_PTR Command(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_IMPORT_PATH:
        // gRecord is null before the dialog is set up and after WM_DESTROY, and FileChanged writes
        // through it.
        if (code == EN_CHANGE && gRecord)
            FileChanged(dialog);
        return TRUE;
    case IDC_IMPORT_BROWSE: Browse(dialog); return TRUE;
    case IDC_IMPORT_MATERIAL: ChoiceClicked(dialog, EDIMPORT_MATERIAL); return TRUE;
    case IDC_IMPORT_PICTURE: ChoiceClicked(dialog, EDIMPORT_PICTURE); return TRUE;
    case IDC_IMPORT_BACKGROUND: ChoiceClicked(dialog, EDIMPORT_BACKGROUND); return TRUE;
    case IDC_IMPORT_SHOW: EdDlgItemRedraw(dialog, IDC_IMPORT_PREVIEW); return TRUE;
    case IDC_IMPORT_SETTINGS: SettingsEdit(dialog); return TRUE;
    case IDC_IMPORT_HELP: EdEditorHelp(dialog, kHelpContext); return TRUE;
    case IDOK: Ok(dialog); return TRUE;
    case IDCANCEL:
        PreviewDrop();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR Validate(HWND dialog, int id)
{
    const int32_t blank = id == IDC_IMPORT_PATH || id == IDC_IMPORT_NAME
                              ? EditBoxBlankValidate(dialog, id, "Please enter a name")
                              : 0;
    EdDlgValidateAnswer(dialog, blank);
    return TRUE;
}

} // namespace

extern "C" ResultCode EdImportDialogInit(HWND dialog, EdImportRecord* record)
{
    if (!record)
        return RC_FAIL;
    // These statics outlive a dialog, so each run sets them anew. The preview of the former run
    // was dropped in its WM_DESTROY, so the null loses no handle.
    gRecord = record;
    gPictureOnce = true;
    gPreview = nullptr;
    gAspect = 1.0;
    CheckDlgButton(dialog, IDC_IMPORT_SHOW, BST_CHECKED);
    CheckDlgButton(dialog, IDC_IMPORT_MATERIAL, BST_CHECKED);
    ChoiceShow(dialog, EDIMPORT_MATERIAL);
    // The field takes 260 typed characters, but IsFile wants fewer than MAX_PATH, which is 260: a
    // path of 259 is the longest accepted.
    SendDlgItemMessageA(dialog, IDC_IMPORT_PATH, EM_LIMITTEXT, 260, 0);
    SendDlgItemMessageA(dialog, IDC_IMPORT_NAME, EM_LIMITTEXT, 128, 0);
    SendDlgItemMessageA(dialog, IDC_IMPORT_INFO, EM_LIMITTEXT, 32000, 0);
    return RC_OK;
}

extern "C" ResultCode EdImportSettingsInit(HWND dialog, EdImportRecord* record)
{
    if (!record)
        return RC_FAIL;
    // Existing settings are kept, so edits made in the Texture Editor survive the later call from
    // EdImportFieldsRead.
    if (record->settings)
        return RC_OK;
    const uint8_t* univ = nullptr;
    ResultCode rc = EdUnivRecordGet(kEdUnivPicture, kPictureSize, &univ);
    if (rc != RC_OK)
        return rc;
    // Must come from malloc, as EdImportRecordDel releases it with free.
    auto* settings = static_cast<EPropTexture*>(malloc(sizeof(EPropTexture)));
    if (!settings)
        return RC_NOMEM;
    memcpy(settings, univ, sizeof *settings);
    // Flags are changed on the copy, not in the shared built-in record. Material clears
    // stretching, Picture sets it, and with Background checked the built-in value stays.
    settings->flags |= TEXFLAG_KEEP_ASPECT;
    if (Checked(dialog, IDC_IMPORT_MATERIAL))
        settings->flags &= ~TEXFLAG_STRETCH;
    if (Checked(dialog, IDC_IMPORT_PICTURE))
        settings->flags |= TEXFLAG_STRETCH;
    record->settings = settings;
    return RC_OK;
}

extern "C" ResultCode EdImportFieldsRead(HWND dialog, EdImportRecord* record)
{
    if (!record)
        return RC_FAIL;
    if (EditBoxUStringGet(dialog, IDC_IMPORT_PATH, &record->path) != 0 ||
        EditBoxUStringGet(dialog, IDC_IMPORT_NAME, &record->name) != 0 ||
        EditBoxUStringGet(dialog, IDC_IMPORT_INFO, &record->info) != 0)
        return RC_FAIL;
    record->choice = ChoiceChecked(dialog);
    if (record->choice == EDIMPORT_BACKGROUND)
        return RC_OK;
    return EdImportSettingsInit(dialog, record);
}

// For a material or picture the file is only checked, since its bytes are read into the catalog
// later. A background is copied to the "Images" folder and the record's path turned to the copy.
// RC_CANCELLED means the user was told of an obstacle or said no; other codes are failures.
extern "C" ResultCode EdImportFileCheck(HWND dialog, EdImportRecord* record)
{
    if (!record)
        return RC_FAIL;
    if (!IsFile(record->path)) {
        EdImportMessage(dialog, IDS_FILE_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION);
        HWND field = GetDlgItem(dialog, IDC_IMPORT_PATH);
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
        return RC_CANCELLED;
    }
    const char* source = record->path + 1;
    char name[FILE_NAME_BUFFER] = "", ext[FILE_NAME_BUFFER] = "";
    FileNameGet(source, name);
    FileExtensionGet(source, ext);
    if (GetWindowTextLengthA(GetDlgItem(dialog, IDC_IMPORT_NAME)) == 0)
        SetDlgItemTextA(dialog, IDC_IMPORT_NAME, name);
    if (!Checked(dialog, IDC_IMPORT_BACKGROUND))
        return RC_OK;

    UStr folder = ProjectDirectorySearch(const_cast<char*>("1Images"), 1);
    if (!folder)
        return RC_FAIL;
    char target[MAX_PATH];
    // name comes without its extension, which suits the default name above, so ext has to be added
    // back here.
    const bool joined = TextCopy(target, sizeof target, folder + 1) && TextAppend(target, sizeof target, name) &&
                        TextAppend(target, sizeof target, ext);
    UStrDel(folder);
    if (!joined)
        return RC_FAIL;
    // The picture already lies in "Images"; a copy would replace the file with itself.
    if (_stricmp(target, source) == 0)
        return RC_OK;
    uint32_t attributes = 0;
    if (FileExist(target, &attributes)) {
        if (EdImportMessage(dialog, IDS_REPLACE_FILE_ASK, MB_YESNO | MB_ICONQUESTION, target) != IDYES)
            return RC_CANCELLED;
        // A read-only target is refused even after Yes, before any copying starts.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            EdImportMessage(dialog, IDS_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return RC_CANCELLED;
        }
    }
    // Through a replacement, so that a failed copy keeps the picture that was there.
    FileT* from = FileTNew(record->path, 0);
    if (!from)
        return RC_NOMEM;
    ResultCode rc = FileOpen(from);
    if (rc == RC_OK) {
        rc = FileReplaceSave(target, EFileBytesCopy, from);
        FileClose(from);
    }
    FileTDel(from);
    if (rc != RC_OK) {
        EdImportMessage(dialog, IDS_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return rc;
    }
    // source points into the old record->path and must not be used after this, as the string may
    // be replaced.
    UStr copied = UStrBuildCpy(record->path, '1', target);
    if (!copied)
        return RC_NOMEM;
    record->path = copied;
    return RC_OK;
}

extern "C" INT_PTR CALLBACK EdImportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return DialogStart(dialog, reinterpret_cast<EdImportRecord*>(lParam));
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case EDM_VALIDATE: return Validate(dialog, LOWORD(wParam));
    case WM_DRAWITEM:
        if (wParam == IDC_IMPORT_PREVIEW) {
            PreviewDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_HELP: EdEditorHelp(dialog, kHelpContext); return TRUE;
    case WM_DESTROY:
        PreviewDrop();
        // Stops later change messages in Command. The record itself belongs to EdImportImage,
        // which still reads it after the dialog has closed.
        gRecord = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

extern "C" ResultCode EdImportImage(HWND parent, int32_t)
{
    // Fetched before the dialog, so that nobody fills it in for a catalog that cannot be had. That
    // failure is shown in a box and then returned as RC_OK.
    RFile* catalog = EdImageCatalogGet(parent, 1);
    if (!catalog) {
        EdImportMessage(parent, IDS_FILE_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION);
        return RC_OK;
    }
    EdImportRecord* record = EdImportRecordNew();
    if (!record)
        return RC_NOMEM;
    ResultCode rc = EdEditorRun(parent, IDD_IMPORT_IMAGE, EdImportDlgProc, reinterpret_cast<LPARAM>(record));
    if (rc == RC_OK) {
        // The import changes the open catalog; the save after it puts the result on disk. After a
        // failure the import functions save for themselves where additions remain.
        rc = EdImportDispatch(parent, catalog, record);
        if (rc == RC_OK)
            rc = EFileSave(catalog, nullptr, nullptr, catalog->prop.kind);
    }
    EdImportRecordDel(record);
    return rc;
}
