// The Scene Editor: name and info, background colour and picture, display quality and texture
// smoothing of one scene. It keeps no baseline: each control sets its own change bit.
#include <stdlib.h>
#include "kvengine_private.h"
#include "baselib.h"
#include "imagecatalogs.h"
#include "scenedialogs.h"

namespace {

constexpr int32_t kHelpContext = 10300;

// The one Scene Editor of the process.
struct SceneDialog {
    // Belongs to the caller of EdSceneDialogRun, and so does its record. SceneInit stores it
    // before it fills any control, because filling can send notifications that reach Changed,
    // which dereferences it.
    EdPropEdit* edit = nullptr;
    // The working colour behind the swatch. It reaches the record only when
    // EdSceneDialogFieldsRead copies it there, on OK or Apply.
    COLORREF colour = 0;
    // The template's background colour. A scene counts as having a colour of its own only while
    // colour differs from this.
    COLORREF defaultColour = 0;
    // Owned here: PreviewDestroy frees it before another picture is loaded and when the dialog
    // ends. Null means there is no picture to draw.
    HGLOBAL preview = nullptr;
    // The scene's background when the list cannot offer it but its picture is there: it stays
    // the chosen one until the user picks another or clears "I&mage".
    RPartInst* kept = nullptr;
    // Set while OK validates: the focus loss that its own message causes asks for no second check.
    bool closing = false;
};
SceneDialog gScene;

EPropScene* Record(EdPropEdit* edit)
{
    return static_cast<EPropScene*>(edit->record);
}

bool Checked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

LRESULT ListSend(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageA(dialog, IDC_SCENE_IMAGES, message, wParam, lParam);
}

// Sets the handle to null after freeing it, so that a later draw or a second call does not meet
// the freed block.
void PreviewDestroy()
{
    EDIBDestroy(gScene.preview);
    gScene.preview = nullptr;
}

void ImageControlsEnable(HWND dialog, bool on)
{
    EdDlgItemEnable(dialog, IDC_SCENE_IMAGES, on);
    EdDlgItemEnable(dialog, IDC_SCENE_SHOW_PREVIEW, on);
}

// Bits only gather until Apply or Cancel clears them, so putting a control back to its old value
// still counts as a change. A name edit followed by a new colour gives 0x1 | 0x8 = 0x9, and
// EdSceneApply acts on exactly those bits.
void Changed(HWND dialog, uint32_t bit)
{
    gScene.edit->changed |= bit;
    EdDlgItemEnable(dialog, IDC_SCENE_APPLY, gScene.edit->changed != 0);
}

// Loads the selected entry's picture; a missing picture file takes its entry out of the list.
ResultCode PreviewLoadOrDrop(HWND dialog)
{
    ResultCode rc = EdSceneImagePreviewLoad(dialog, &gScene.preview);
    if (rc == RC_FILE_NOT_FOUND) {
        // Deleting the selected entry leaves the list without a selection. Both callers have
        // cleared kept by now, so EdSceneDialogFieldsRead then yields no picture. RC_OK lets the
        // caller carry on and redraw.
        ListSend(dialog, CB_DELETESTRING, static_cast<WPARAM>(ListSend(dialog, CB_GETCURSEL)));
        return RC_OK;
    }
    return rc;
}

void SceneEnd(HWND dialog, INT_PTR code)
{
    PreviewDestroy();
    gScene.kept = nullptr;
    EndDialog(dialog, code);
}

// The scene's background: its entry selected and previewed, or (picture gone) counted as a
// change, or (not offered, picture there) kept. False when the opening must stop.
bool BackgroundShow(HWND dialog, EViewRef* ref)
{
    RPartInst* background = nullptr;
    // EdSceneBackgroundFind answers RC_OK with a null background for a scene that has none, so
    // only a real failure stops here.
    if (!ref || EdSceneBackgroundFind(ref->file, ref->scene, &background) != RC_OK)
        return false;
    // The search can also hand back a part that is not live, hence the test before its name is
    // used. The text starts at name + 1, after the string's leading character.
    UStr name = background && EInstIsLive(background) ? ESummaryNameGet(ref->file, background) : nullptr;
    LRESULT entry = name ? ListSend(dialog, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name + 1))
                         : CB_ERR;
    if (entry != CB_ERR) {
        ListSend(dialog, CB_SETCURSEL, static_cast<WPARAM>(entry));
        if (EdSceneImagePreviewLoad(dialog, &gScene.preview) != RC_OK)
            return false;
        EdDlgItemRedraw(dialog, IDC_SCENE_PREVIEW);
        CheckDlgButton(dialog, IDC_SCENE_IMAGE, BST_CHECKED);
        return true;
    }
    UStr path = nullptr;
    // Only RC_FILE_NOT_FOUND counts as a missing picture. With any other failure to locate it the
    // background is kept, so opening the dialog does not drop it.
    const bool missing = background && EInstIsLive(background) &&
                         EdSceneBackgroundLocate(background, &path) == RC_FILE_NOT_FOUND;
    UStrDel(path);
    if (background && EInstIsLive(background) && !missing) {
        gScene.kept = background;
        CheckDlgButton(dialog, IDC_SCENE_IMAGE, BST_CHECKED);
        return true;
    }
    // The bit is set although the user touched nothing. With "Image" unticked, the next OK or
    // Apply reads a null choice, and EdSceneBackgroundSet then removes the background whose
    // picture is gone.
    if (missing)
        gScene.edit->changed |= 0x10;
    CheckDlgButton(dialog, IDC_SCENE_IMAGE, BST_UNCHECKED);
    ImageControlsEnable(dialog, false);
    return true;
}

BOOL SceneInit(HWND dialog, EdPropEdit* edit)
{
    // Starts from a clean state: kept and closing may still hold values from an earlier run of the
    // dialog.
    gScene = SceneDialog{};
    gScene.edit = edit;
    float colour[3] = {};
    if (EdSceneDefaultColorGet(colour) != RC_OK ||
        EdColorRGBToRef(colour[0], colour[1], colour[2], &gScene.defaultColour) != RC_OK)
        return TRUE;
    SendDlgItemMessageA(dialog, IDC_SCENE_NAME, EM_LIMITTEXT, 128, 0);
    EdDlgNameShow(dialog, IDC_SCENE_NAME, edit);
    SendDlgItemMessageA(dialog, IDC_SCENE_INFO, EM_LIMITTEXT, 32000, 0);
    SetDlgItemTextA(dialog, IDC_SCENE_INFO, edit->info ? edit->info + 1 : "");
    const EPropScene* r = Record(edit);
    if (EdColorRGBToRef(r->background[0], r->background[1], r->background[2], &gScene.colour) != RC_OK)
        return TRUE;
    EdDlgItemRedraw(dialog, IDC_SCENE_SWATCH);
    // The check box is derived, not stored: a scene whose colour equals the template's opens with
    // it clear and the colour button disabled.
    const bool own = gScene.colour != gScene.defaultColour;
    CheckDlgButton(dialog, IDC_SCENE_COLOR, own ? BST_CHECKED : BST_UNCHECKED);
    EdDlgItemEnable(dialog, IDC_SCENE_COLORS, own);
    // Filling the edit boxes above can send EN_CHANGE, which sets bits 0x1 and 0x2. They are wiped
    // here, after the filling but before BackgroundShow, whose own 0x10 must survive.
    edit->changed = 0;
    // Only RC_FAIL stops the opening. After another failure, such as RC_NOMEM, the dialog goes on
    // with the entries added so far.
    if (EdSceneImageListFill(edit->view, dialog, IDC_SCENE_IMAGES) == RC_FAIL)
        return TRUE;
    // Ticked before the background is shown, because SceneDraw frees the preview whenever it finds
    // this box clear.
    CheckDlgButton(dialog, IDC_SCENE_SHOW_PREVIEW, BST_CHECKED);
    if (!BackgroundShow(dialog, edit->view))
        return TRUE;
    // The radio ids are not a range of their own: each is set by itself.
    CheckDlgButton(dialog, IDC_SCENE_WIRE, r->displayQuality == 4 ? BST_CHECKED : BST_UNCHECKED);
    // The three radios stand for the values 4, 8 and 9. A record with another value leaves all of
    // them clear, and EdSceneDialogFieldsRead then leaves that value alone.
    CheckDlgButton(dialog, IDC_SCENE_FLAT, r->displayQuality == 8 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_SCENE_SMOOTH, r->displayQuality == 9 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_SCENE_SMOOTHING, (r->flags & 0x1) ? BST_CHECKED : BST_UNCHECKED);
    // EdSceneInsert sets mode to 1. Its new scene does not exist yet, and Apply would write to the
    // scene already in the view, so the button is hidden.
    if (edit->mode != 0)
        ShowWindow(GetDlgItem(dialog, IDC_SCENE_APPLY), SW_HIDE);
    // Enabled from the start only when BackgroundShow found the picture missing and set 0x10.
    EdDlgItemEnable(dialog, IDC_SCENE_APPLY, edit->changed != 0);
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    // FALSE tells Windows that the focus has been set here, so it does not move it to the first
    // control.
    return FALSE;
}

void ColourChoose(HWND dialog)
{
    if (ColorDlgEdit(dialog, &gScene.colour) == 0)
        return;
    Changed(dialog, 0x8);
    EdDlgItemRedraw(dialog, IDC_SCENE_SWATCH);
}

void ColourCheck(HWND dialog)
{
    const bool own = Checked(dialog, IDC_SCENE_COLOR);
    EdDlgItemEnable(dialog, IDC_SCENE_COLORS, own);
    // Ticking the box only enables the colour button; the change is recorded once a colour is
    // chosen. Clearing it counts as a change only if the colour really differed from the default.
    if (own || gScene.colour == gScene.defaultColour)
        return;
    gScene.colour = gScene.defaultColour;
    Changed(dialog, 0x8);
    EdDlgItemRedraw(dialog, IDC_SCENE_SWATCH);
}

void ImageCheck(HWND dialog)
{
    PreviewDestroy();
    // Using the check box gives up the kept background for good: ticking it again picks from the
    // list instead.
    gScene.kept = nullptr;
    if (Checked(dialog, IDC_SCENE_IMAGE)) {
        // Clearing the box leaves the list's selection in place, so ticking it again brings back
        // the same entry. Without a selection the first entry is taken; on an empty list both
        // calls give CB_ERR and nothing is chosen.
        const bool chosen = ListSend(dialog, CB_GETCURSEL) != CB_ERR ||
                            ListSend(dialog, CB_SETCURSEL, 0) != CB_ERR;
        if (chosen) {
            ImageControlsEnable(dialog, true);
            if (PreviewLoadOrDrop(dialog) != RC_OK)
                return;
        }
    } else {
        ImageControlsEnable(dialog, false);
    }
    Changed(dialog, 0x10);
    EdDlgItemRedraw(dialog, IDC_SCENE_PREVIEW);
}

void ImageChoose(HWND dialog)
{
    gScene.kept = nullptr;
    // Marked before the picture is loaded, so the new choice counts even when its preview fails.
    Changed(dialog, 0x10);
    // With the preview off no file is looked for here. A missing picture then comes to light in
    // EdSceneBackgroundSet, which asks the user.
    if (Checked(dialog, IDC_SCENE_SHOW_PREVIEW)) {
        PreviewDestroy();
        if (PreviewLoadOrDrop(dialog) != RC_OK)
            return;
    }
    EdDlgItemRedraw(dialog, IDC_SCENE_PREVIEW);
}

// Affects the display only, so no change bit is set. Unticking just asks for a redraw, and
// SceneDraw frees the picture when it sees the box clear.
void PreviewCheck(HWND dialog)
{
    if (Checked(dialog, IDC_SCENE_SHOW_PREVIEW)) {
        PreviewDestroy();
        if (EdSceneImagePreviewLoad(dialog, &gScene.preview) != RC_OK)
            return;
    }
    EdDlgItemRedraw(dialog, IDC_SCENE_PREVIEW);
}

void SceneOk(HWND dialog)
{
    gScene.closing = true;
    // With nothing changed, a refusal ends the dialog as Cancel would.
    const bool unchanged = gScene.edit->changed == 0;
    // The name is checked before anything is read, so a refused name leaves the caller's strings
    // and record as they were.
    if (EdDlgValidateSend(dialog, IDC_SCENE_NAME) != RC_OK ||
        EdSceneDialogFieldsRead(dialog, gScene.edit, gScene.colour) != RC_OK) {
        // With changes pending the dialog stays open, so the user can correct the input without
        // losing them.
        if (unchanged)
            SceneEnd(dialog, IDCANCEL);
        return;
    }
    SceneEnd(dialog, IDOK);
}

void SceneApply(HWND dialog)
{
    EdPropEdit* edit = gScene.edit;
    // A blank name is refused here as on OK: it would be written.
    if (((edit->changed & 0x1) && EdDlgValidateSend(dialog, IDC_SCENE_NAME) != RC_OK) ||
        EdSceneDialogFieldsRead(dialog, edit, gScene.colour) != RC_OK || EdSceneApply(edit->view, edit) != RC_OK)
        return;
    // A kept background has been replaced by a new part of the same picture: that one is kept now.
    if (gScene.kept) {
        RPartInst* shown = nullptr;
        EdSceneBackgroundFind(edit->view->file, edit->view->scene, &shown);
        gScene.kept = shown && EInstIsLive(shown) ? shown : nullptr;
    }
    // Reached only after EdSceneApply has succeeded. A failure returns earlier with the bits still
    // set, so the same changes can be applied again.
    edit->changed = 0;
    EdDlgItemEnable(dialog, IDC_SCENE_APPLY, 0);
    // The focus is taken off the Apply button that was just disabled, since a disabled control
    // cannot handle the keyboard.
    SetFocus(dialog);
}

void SceneCancel(HWND dialog)
{
    // With the bits cleared, a following EdSceneApply finds a zero mask and writes nothing.
    gScene.edit->changed = 0;
    SceneEnd(dialog, IDCANCEL);
}

BOOL SceneCommand(HWND dialog, int32_t id, int32_t code)
{
    switch (id) {
    case IDC_SCENE_NAME:
        // Each loss of focus asks for a check of the name, except the one that comes while closing
        // is set, which only resets the flag. The request is posted, not sent, so a message box
        // appears after the focus change is complete.
        if (code == EN_CHANGE)
            Changed(dialog, 0x1);
        else if (code == EN_KILLFOCUS && gScene.closing)
            gScene.closing = false;
        else if (code == EN_KILLFOCUS)
            PostMessageA(dialog, EDM_VALIDATE, IDC_SCENE_NAME, 0);
        break;
    case IDC_SCENE_INFO:
        if (code == EN_CHANGE)
            Changed(dialog, 0x2);
        break;
    // The three radios share one bit. Which of them is on is read from the controls later, in
    // EdSceneDialogFieldsRead.
    case IDC_SCENE_SMOOTH:
    case IDC_SCENE_FLAT:
    case IDC_SCENE_WIRE:
        Changed(dialog, 0x20);
        break;
    case IDC_SCENE_SMOOTHING:
        Changed(dialog, 0x100);
        break;
    case IDC_SCENE_COLORS:
        ColourChoose(dialog);
        break;
    case IDC_SCENE_COLOR:
        ColourCheck(dialog);
        break;
    case IDC_SCENE_IMAGE:
        ImageCheck(dialog);
        break;
    case IDC_SCENE_IMAGES:
        if (code == CBN_SELCHANGE)
            ImageChoose(dialog);
        break;
    case IDC_SCENE_SHOW_PREVIEW:
        PreviewCheck(dialog);
        break;
    case IDC_SCENE_APPLY:
        SceneApply(dialog);
        break;
    case IDOK:
        SceneOk(dialog);
        break;
    case IDCANCEL:
        SceneCancel(dialog);
        break;
    case IDC_HELP_BUTTON:
        EdEditorHelp(dialog, kHelpContext);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

BOOL SceneDraw(HWND dialog, const DRAWITEMSTRUCT* item)
{
    if (item->CtlID == IDC_SCENE_SWATCH) {
        EdColorSwatchDraw(item, gScene.colour);
        return TRUE;
    }
    if (item->CtlID != IDC_SCENE_PREVIEW)
        return FALSE;
    // The picture is dropped at drawing time, so the item below is drawn with a null handle while
    // the preview is off.
    if (!Checked(dialog, IDC_SCENE_SHOW_PREVIEW))
        PreviewDestroy();
    EdDIBItemDraw(item, gScene.preview, 1);
    return TRUE;
}

} // namespace

extern "C" ResultCode EdSceneDialogRun(HWND owner, EdPropEdit* edit)
{
    // Checked here because SceneInit reads the record without a test of its own.
    if (!edit || !edit->record)
        return RC_FAIL;
    return EdEditorRun(owner, IDD_SCENE_EDITOR, EdSceneDlgProc, reinterpret_cast<LPARAM>(edit));
}

extern "C" INT_PTR CALLBACK EdSceneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return SceneInit(dialog, reinterpret_cast<EdPropEdit*>(lParam));
    case WM_COMMAND:
        // Until the first SceneInit there is no edit, and the command handlers use it untested, so
        // earlier notifications are left to Windows.
        return gScene.edit ? SceneCommand(dialog, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case EDM_VALIDATE:
        // Answers 0, which accepts, for every control but the name.
        EdDlgValidateAnswer(dialog, static_cast<int32_t>(wParam) == IDC_SCENE_NAME
                                        ? EditBoxBlankValidate(dialog, IDC_SCENE_NAME, "Please enter a scene name")
                                        : 0);
        return TRUE;
    case WM_DRAWITEM:
        return SceneDraw(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
        EdEditorHelp(dialog, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

extern "C" ResultCode EdSceneDialogFieldsRead(HWND dialog, EdPropEdit* edit, COLORREF colour)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    // A result of 1 means the text could not be taken. Leaving here or after the info keeps the
    // record untouched, though the name may already be replaced.
    if (EditBoxUStringGet(dialog, IDC_SCENE_NAME, &edit->name) == 1)
        return RC_FAIL;
    const int32_t info = EditBoxUStringGet(dialog, IDC_SCENE_INFO, &edit->info);
    if (info == 1)
        return RC_FAIL;
    EPropScene* r = Record(edit);
    // The colour is written whether or not it changed; the change mask decides later what is
    // stored in the scene.
    EdColorRefToRGB(colour, r->background);
    // Set afresh on each read, not only for 0x10: a colour change alone (0x8) also makes
    // EdSceneBackgroundSet rebuild the background from it, and null there means no picture.
    edit->last = nullptr;
    if (Checked(dialog, IDC_SCENE_IMAGE)) {
        const LRESULT entry = ListSend(dialog, CB_GETCURSEL);
        // An entry's data is the background instance in its catalog. Without a selection the kept
        // background is handed back, so OK on other changes does not lose it; kept may itself be
        // null.
        edit->last = entry != CB_ERR ? reinterpret_cast<void*>(ListSend(dialog, CB_GETITEMDATA, static_cast<WPARAM>(entry)))
                                     : gScene.kept;
    }
    if (Checked(dialog, IDC_SCENE_SMOOTH))
        r->displayQuality = 9;
    else if (Checked(dialog, IDC_SCENE_FLAT))
        r->displayQuality = 8;
    else if (Checked(dialog, IDC_SCENE_WIRE))
        r->displayQuality = 4;
    if (Checked(dialog, IDC_SCENE_SMOOTHING))
        r->flags |= 0x1;
    else
        r->flags &= ~0x1u;
    // Any result of the info box other than 1 is passed on as this function's own, after the rest
    // has been read.
    return info;
}

extern "C" ResultCode EdSceneImageListFill(EViewRef*, HWND dialog, int32_t list)
{
    SendDlgItemMessageA(dialog, list, CB_RESETCONTENT, 0, 0);
    return EdImageCatalogNamesWalk([&](UStr name) -> ResultCode {
        RFile* catalog = EdImageCatalogOpen(name, 1);
        UStrDel(name);
        // A catalog that cannot be opened is skipped, and the walk goes on with the next one.
        if (!catalog)
            return RC_OK;
        RPartInst** backgrounds = nullptr;
        int32_t count = 0;
        ResultCode rc = EFileBackgroundsGet(catalog, &backgrounds, &count);
        for (int32_t i = 0; rc == RC_OK && i < count; ++i) {
            RPartInst* background = backgrounds[i];
            UStr path = nullptr;
            ResultCode found = EdSceneBackgroundLocate(background, &path);
            UStrDel(path);
            UStr shown = ESummaryNameGet(catalog, background);
            // RC_FAIL and RC_NOMEM end the loop. A picture file that is not there merely leaves
            // its background out of the list.
            if (found == RC_FAIL || found == RC_NOMEM)
                rc = found;
            else if (found == RC_OK && shown && EInstIsLive(background)) {
                // The index that comes back is used for the item data, because a sorted list may
                // place the string elsewhere than at its end. The data is the catalog's own
                // instance, so it must stay alive as long as the list is used.
                LRESULT entry = SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown + 1));
                // Both CB_ERR and CB_ERRSPACE are negative.
                if (entry < 0)
                    rc = RC_NOMEM;
                else
                    SendDlgItemMessageA(dialog, list, CB_SETITEMDATA, static_cast<WPARAM>(entry),
                                        reinterpret_cast<LPARAM>(background));
            }
        }
        // Frees only the array; the instances it points to belong to the catalog and are still
        // referred to by the list.
        free(backgrounds);
        return rc;
    });
}

extern "C" ResultCode EdSceneImagePreviewLoad(HWND dialog, HGLOBAL* picture)
{
    if (!dialog || !picture)
        return RC_FAIL;
    const LRESULT entry = ListSend(dialog, CB_GETCURSEL);
    // No selection is a success that leaves *picture as it was. A kept background has no entry, so
    // it shows no preview.
    if (entry == CB_ERR)
        return RC_OK;
    RPartInst* background = reinterpret_cast<RPartInst*>(ListSend(dialog, CB_GETITEMDATA, static_cast<WPARAM>(entry)));
    UStr path = nullptr;
    ResultCode rc = EdSceneBackgroundLocate(background, &path);
    if (rc == RC_OK)
        rc = EDIBLoadFromFile(picture, path);
    else if (rc == RC_FILE_NOT_FOUND)
        EdScenePictureMissingAsk(dialog, path ? path + 1 : "", 0);
    UStrDel(path);
    return rc;
}
