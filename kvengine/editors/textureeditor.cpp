// The Texture Editor: how a picture is laid onto a surface (tiled or stretched, its aspect,
// centring and clipping, the tile's size), edited on a texture-settings record and reported in
// material bits for the Material Editor and the image import.
#include <initializer_list>
#include "kvengine_private.h"
#include "baselib.h"

namespace {

// Ids of the dialog's controls. The two mode buttons lie far apart, 1005 and 1039, with other
// controls' ids between them, so they can't be handled as one id range.
enum {
    kName = 1026, kTile = 1039, kStretch = 1005, kAspect = 1021, kCentre = 1023, kClipping = 1022, kWidth = 1028,
    kWidthUnit = 1044, kHeight = 1029, kHeightUnit = 1045
};
constexpr int32_t kHelpContext = 10900;
// The editor's own bits of the caller's mask: flags word, tile width and height, options.
constexpr uint32_t kOwnBits = 0x20 | 0x800 | 0x1000 | 0x40 | 0x80 | 0x100 | 0x200;

// The option boxes: their flag in the record and their mask bit.
constexpr struct {
    // The same option has two different bits: flag lives in the record's flags word, bit in the
    // changed and differs masks. Keeping the aspect is 0x04 in the record but 0x80 in the masks.
    int32_t id;
    uint32_t flag, bit;
} kOptions[] = {{kAspect, 0x04, 0x80}, {kClipping, 0x08, 0x100}, {kCentre, 0x10, 0x200}};

// State of the open dialog. The context is the caller's record and is only borrowed; the baseline
// is a copy owned here, made in TextureInit and released in TextureEnd. There is one global
// instance, so only one such dialog can be open at a time.
struct TextureDialog {
    EdPropEdit* context = nullptr;
    EdPropEdit* baseline = nullptr;
};
TextureDialog gTexture;
// Width over height of the tile, kept from one opening to the next.
float gAspectRatio = 1.0f;

EPropTexture* Record(EdPropEdit* edit)
{
    return static_cast<EPropTexture*>(edit->record);
}

// A mixed box counts as not checked here; code that must tell mixed from off asks for the button
// state itself.
bool Checked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// OK, Cancel and a failed opening all end here, so that the baseline is released with the dialog.
void TextureEnd(HWND dialog, INT_PTR code)
{
    EdPropEditDel(gTexture.baseline);
    gTexture.baseline = nullptr;
    EndDialog(dialog, code);
}

// The paired box follows a tile size while the aspect is kept.
void PairShow(HWND dialog, int32_t id, float value)
{
    if (!Checked(dialog, kAspect) || gAspectRatio == 0.0f)
        return;
    // With a ratio of 2, a width of 3 gives a height of 1.5, and a height of 1.5 gives back a
    // width of 3.
    const float paired = id == kWidth ? value / gAspectRatio : value * gAspectRatio;
    if (paired != 0.0f)
        EditBoxFloatValueShow(dialog, id == kWidth ? kHeight : kWidth, paired);
}

BOOL TextureInit(HWND dialog, EdPropEdit* context)
{
    // The context must be in place before the fields are shown: filling the edit boxes already
    // sends EN_CHANGE, whose handler writes through it.
    gTexture = TextureDialog{};
    gTexture.context = context;
    gTexture.baseline = EdPropEditNew(PART_PICTURE);
    if (!gTexture.baseline || EdPropEditCopy(gTexture.baseline, context) != RC_OK ||
        EdTextureDialogFieldsShow(dialog, context) != RC_OK) {
        TextureEnd(dialog, EDEND_FAILED);
        return TRUE;
    }
    // Those notifications marked both sizes as changed. Without this reset, untouched sizes would
    // be read back on OK.
    context->changed &= ~(0x800u | 0x1000u);
    const EPropTexture* r = Record(context);
    // A tile of 2 by 0.5 gives 4. If either size is zero or negative, the ratio of the earlier
    // opening stays in force.
    if (r->tileWidth > 0.0f && r->tileHeight > 0.0f)
        gAspectRatio = r->tileWidth / r->tileHeight;
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    // FALSE tells the dialog manager to leave the focus where SetFocus put it.
    return FALSE;
}

void TextureOk(HWND dialog)
{
    EdPropEdit* c = gTexture.context;
    // Both sizes are checked again because Enter can press OK while a box still has the focus,
    // before any EN_KILLFOCUS. A failure at any step leaves the dialog open.
    if (EdDlgValidateSend(dialog, kWidth) != RC_OK || EdDlgValidateSend(dialog, kHeight) != RC_OK)
        return;
    if (EdTextureDialogFieldsRead(dialog, c) != RC_OK || EdTextureMaskFromBaseline(c, gTexture.baseline) != RC_OK)
        return;
    TextureEnd(dialog, IDOK);
}

void OptionClick(HWND dialog, int32_t id, uint32_t bit)
{
    // A mixed option is only shown mixed: the user chooses on or off.
    if (IsDlgButtonChecked(dialog, id) == BST_INDETERMINATE)
        CheckDlgButton(dialog, id, BST_UNCHECKED);
    gTexture.context->changed |= bit;
    if (id == kAspect) {
        EdTextureDialogEnable(dialog);
        float width = 0.0f;
        // When the aspect is switched on, the width leads and the height is recomputed from it; an
        // unreadable width leaves both boxes alone.
        if (Checked(dialog, kAspect) && EditBoxFloatValueGet(dialog, kWidth, &width) == 0)
            PairShow(dialog, kWidth, width);
    }
}

BOOL TextureCommand(HWND dialog, int32_t id, int32_t code)
{
    switch (id) {
    case kTile:
    case kStretch:
        gTexture.context->changed |= 0x40;
        EdTextureDialogEnable(dialog);
        break;
    case kAspect:
        OptionClick(dialog, id, 0x80);
        break;
    case kClipping:
        OptionClick(dialog, id, 0x100);
        break;
    case kCentre:
        OptionClick(dialog, id, 0x200);
        break;
    case kWidth:
    case kHeight:
        // Typing only marks the size. The check is posted rather than called, so that it runs
        // after the focus change has finished.
        if (code == EN_CHANGE)
            gTexture.context->changed |= id == kWidth ? 0x800 : 0x1000;
        else if (code == EN_KILLFOCUS)
            PostMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0);
        break;
    case IDOK:
        TextureOk(dialog);
        break;
    case IDCANCEL:
        // Only this editor's bits are withdrawn; marks the caller has set for other fields stay.
        gTexture.context->changed &= ~kOwnBits;
        TextureEnd(dialog, IDCANCEL);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// Checks a size against 0.001 to 1000 and, if it is good, updates the paired box. The last
// argument tells the check that the selected items differ in this size, in which case the box was
// shown blank.
int32_t TextureValidate(HWND dialog, int32_t id)
{
    if (id != kWidth && id != kHeight)
        return 0;
    const uint32_t bit = id == kWidth ? 0x800 : 0x1000;
    float value = 0.0f;
    int32_t rc = EditBoxLimitValidate(dialog, id, 0.001, 1000.0, &value, (gTexture.context->differs & bit) != 0);
    if (rc == 0)
        PairShow(dialog, id, value);
    return rc == 1 ? 1 : 0;
}

} // namespace

extern "C" ResultCode EdTextureEdit(HWND parent, EdPropEdit* edit)
{
    if (!edit || !edit->record || edit->kind != PART_PICTURE)
        return RC_FAIL;
    return EdEditorRun(parent, 119, EdTextureDlgProc, reinterpret_cast<LPARAM>(edit));
}

extern "C" INT_PTR CALLBACK EdTextureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TextureInit(dialog, reinterpret_cast<EdPropEdit*>(lParam));
    case WM_COMMAND:
        return TextureCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case EDM_VALIDATE:
        EdDlgValidate(dialog, static_cast<int32_t>(wParam), TextureValidate);
        return TRUE;
    case WM_HELP:
        EdEditorHelp(dialog, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

// Tiling has no use for clipping; stretching offers centring and clipping only while the aspect is
// kept. With neither mode checked, as for a mixed selection, the controls stay as they are.
extern "C" ResultCode EdTextureDialogEnable(HWND dialog)
{
    if (Checked(dialog, kTile)) {
        for (int32_t id : {kAspect, kWidth, kHeight, kCentre})
            EdDlgItemEnable(dialog, id, 1);
        EdDlgItemEnable(dialog, kClipping, 0);
    } else if (Checked(dialog, kStretch)) {
        for (int32_t id : {kAspect, kWidth, kHeight})
            EdDlgItemEnable(dialog, id, 1);
        // A mixed aspect counts as kept here, since some of the items may need the two options.
        const bool aspect = IsDlgButtonChecked(dialog, kAspect) != BST_UNCHECKED;
        EdDlgItemEnable(dialog, kCentre, aspect);
        EdDlgItemEnable(dialog, kClipping, aspect);
    }
    return RC_OK;
}

extern "C" ResultCode EdTextureDialogFieldsShow(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    const EPropTexture* r = Record(edit);
    // A caller that names the settings apart from the item (Import Image) gives that title;
    // the Material Editor's record carries the texture's name as its name.
    if (UStr title = edit->textureName ? edit->textureName : edit->name)
        SetWindowTextA(dialog, title + 1);
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, 128, 0);
    if (edit->differs & 0x400) {
        SetDlgItemTextA(dialog, kName, "");
        EdDlgItemEnable(dialog, kName, 0);
    } else {
        SetDlgItemTextA(dialog, kName, edit->name ? edit->name + 1 : "");
        SendDlgItemMessageA(dialog, kName, EM_SETREADONLY, TRUE, 0);
    }
    for (const auto& o : kOptions) {
        // Only a mixed option gets the three-state style; the others keep their two states.
        if (edit->differs & o.bit) {
            SendDlgItemMessageA(dialog, o.id, BM_SETSTYLE, BS_AUTO3STATE, TRUE);
            CheckDlgButton(dialog, o.id, BST_INDETERMINATE);
        } else {
            CheckDlgButton(dialog, o.id, (r->flags & o.flag) ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    const struct {
        int32_t id;
        uint32_t bit;
        float value;
    } sizes[] = {{kWidth, 0x800, r->tileWidth}, {kHeight, 0x1000, r->tileHeight}};
    for (const auto& t : sizes) {
        // A size is left blank if its bit is set in the record's own flags or in differs.
        if ((r->flags & t.bit) || (edit->differs & t.bit))
            SetDlgItemTextA(dialog, t.id, "");
        else
            EditBoxFloatValueShow(dialog, t.id, t.value);
    }
    // When the items differ in mode, neither button is set, so no mode is suggested.
    if (!(edit->differs & 0x40)) {
        CheckRadioButton(dialog, kTile, kTile, (r->flags & 0x01) ? 0 : kTile);
        CheckDlgButton(dialog, kStretch, (r->flags & 0x01) ? BST_CHECKED : BST_UNCHECKED);
        EdTextureDialogEnable(dialog);
    }
    UStr unit = EUnitNameGet(r->unit);
    const char* text = unit && ENameAsText(&unit) ? unit + 1 : "";
    SetDlgItemTextA(dialog, kWidthUnit, text);
    SetDlgItemTextA(dialog, kHeightUnit, text);
    // The label text points into this string, so it is released only after both labels are set.
    UStrDel(unit);
    return RC_OK;
}

extern "C" ResultCode EdTextureDialogFieldsRead(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    EPropTexture* r = Record(edit);
    // Only what the user touched is read back; an untouched mixed option keeps each item's own.
    if (edit->changed & 0x40) {
        // If neither button is checked, the record keeps its mode.
        if (Checked(dialog, kStretch))
            r->flags |= 0x01;
        else if (Checked(dialog, kTile))
            r->flags &= ~0x01u;
    }
    for (const auto& o : kOptions) {
        if (!(edit->changed & o.bit))
            continue;
        const UINT state = IsDlgButtonChecked(dialog, o.id);
        if (state == BST_CHECKED)
            r->flags |= o.flag;
        else if (state == BST_UNCHECKED)
            r->flags &= ~o.flag;
    }
    const struct {
        int32_t id;
        uint32_t bit;
        float* value;
    } sizes[] = {{kWidth, 0x800, &r->tileWidth}, {kHeight, 0x1000, &r->tileHeight}};
    for (const auto& t : sizes) {
        if (!(edit->changed & t.bit))
            continue;
        // Results 0 and 4 let the reading go on; any other ends it, with the fields before it
        // already written.
        int32_t rc = EditBoxFloatValueGet(dialog, t.id, t.value);
        if (rc != 0 && rc != 4)
            return rc;
    }
    return RC_OK;
}

// A touched aspect turns 0x80 into 0xA0, while a changed width alone stays 0x800, as it is not
// part of the flags word.
extern "C" ResultCode EdTextureMaskFromBaseline(EdPropEdit* edit, EdPropEdit* baseline)
{
    if (!edit || !baseline)
        return RC_FAIL;
    // The flags word is written when the user touched one of its options.
    if (edit->changed & (0x40 | 0x80 | 0x100 | 0x200))
        edit->changed |= 0x20;
    return RC_OK;
}
