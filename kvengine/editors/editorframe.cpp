// What every property editor dialog shares: the editor record that carries one property record
// through a dialog, the validation of its edit boxes, colour conversion, and the small drawing
// routines of its owner-drawn controls.
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "kvengine_private.h"
#include "anyfile.h"
#include <commctrl.h>

namespace {

// Kinds 1 (texture settings) and 14 (scene) are plain blocks; the others have constructors.
void* RecordNew(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE:
    case PART_SCENE:
        return calloc(1, static_cast<size_t>(EdPropEditRecordSize(kind)));
    case PART_MATERIAL:
        return EPropMaterialNew();
    case PART_LIGHT:
        return EPropLightNew();
    case PART_3D:
        return EPropPartNew();
    case PART_VIEW:
        return EPropViewNew();
    default:
        return nullptr;
    }
}

// Mirrors RecordNew: a record made by a constructor goes to its own destructor, and a calloc block
// goes to free. The kind must be the one the record was made with, and a new kind with a
// constructor needs its case in both switches and a size in EdPropEditRecordSize.
void RecordDel(PartKind kind, void* record)
{
    switch (kind) {
    case PART_MATERIAL:
        EPropMaterialDel(static_cast<EPropMaterial*>(record));
        break;
    case PART_LIGHT:
        EPropLightDel(static_cast<EPropLight*>(record));
        break;
    case PART_3D:
        EPropPartDel(static_cast<EPropPart*>(record));
        break;
    case PART_VIEW:
        EPropViewDel(static_cast<EPropView*>(record));
        break;
    default:
        free(record);
        break;
    }
}

// dst's own copy of src (or none when src is none); false when the copy fails.
bool NameCopy(UStr* dst, UStr src)
{
    if (!src) {
        UStrDel(*dst);
        *dst = nullptr;
        return true;
    }
    // The pointer is replaced only once the copy exists, so a failed build leaves the
    // destination's pointer as it was.
    UStr copy = UStrBuild(*dst, src);
    if (!copy)
        return false;
    *dst = copy;
    return true;
}

void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

// The size decides whether a kind has a record at all: 0 makes EdPropEditNew skip the record and
// EdPropEditCopy refuse the kind.
extern "C" int32_t EdPropEditRecordSize(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE:
        return 36;
    case PART_MATERIAL:
        return sizeof(EPropMaterial);
    case PART_LIGHT:
        return sizeof(EPropLight);
    case PART_3D:
        return sizeof(EPropPart);
    case PART_SCENE:
        return sizeof(EPropScene);
    case PART_VIEW:
        return sizeof(EPropView);
    default:
        return 0;
    }
}

// The zeroed block starts with null names and a count of 0. A kind without a record still gets an
// editor, with a null record, so null comes back only when memory runs out or the record cannot be
// made.
extern "C" EdPropEdit* EdPropEditNew(PartKind kind)
{
    auto* edit = static_cast<EdPropEdit*>(calloc(1, sizeof(EdPropEdit)));
    if (!edit)
        return nullptr;
    edit->kind = kind;
    if (EdPropEditRecordSize(kind) > 0) {
        edit->record = RecordNew(kind);
        if (!edit->record) {
            free(edit);
            return nullptr;
        }
    }
    return edit;
}

// Frees the names and the record along with the editor; null is accepted. The editor's kind picks
// the destructor, so it must still match the record.
extern "C" ResultCode EdPropEditDel(EdPropEdit* edit)
{
    if (!edit)
        return RC_OK;
    UStrDel(edit->name);
    UStrDel(edit->textureName);
    if (edit->record)
        RecordDel(edit->kind, edit->record);
    free(edit);
    return RC_OK;
}

// Both editors must already hold records, because the copy fills the destination's block and
// allocates none. The names live outside the record as strings of their own and get separate
// copies, so each editor can be deleted alone.
extern "C" ResultCode EdPropEditCopy(EdPropEdit* dst, const EdPropEdit* src)
{
    if (!dst || !src)
        return RC_FAIL;
    int32_t size = EdPropEditRecordSize(src->kind);
    // The destination's record must be one of the same size to take the bytes.
    if (size <= 0 || !src->record || !dst->record || EdPropEditRecordSize(dst->kind) != size)
        return RC_FAIL;
    dst->kind = src->kind;
    dst->count = src->count;
    dst->differs = src->differs;
    dst->changed = src->changed;
    dst->mode = src->mode;
    if (!NameCopy(&dst->name, src->name))
        return RC_FAIL;
    // Only a material carries a texture name across; for other kinds the destination's is left
    // alone.
    if (src->kind == PART_MATERIAL && !NameCopy(&dst->textureName, src->textureName))
        return RC_FAIL;
    memcpy(dst->record, src->record, static_cast<size_t>(size));
    return RC_OK;
}

// Asks the dialog about each direct child of class Edit and stops at the first refusal, so one
// wrong value brings up one message. Returns 0 when the boxes all pass, and 1 on a refusal or a
// null dialog.
extern "C" int32_t EdDlgEditsValidate(HWND dialog)
{
    if (!dialog)
        return 1;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Edit") != 0)
            continue;
        // The dialog procedure answers through EdDlgValidateAnswer: nonzero means the value was
        // refused.
        if (SendMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(GetDlgCtrlID(child)), 0) != 0)
            return 1;
    }
    return 0;
}

// For most messages a dialog procedure's own return value only says whether it handled the
// message; the sender gets the value stored here. The procedure must return TRUE after this call
// for the answer to arrive.
extern "C" void EdDlgValidateAnswer(HWND dialog, int32_t answer)
{
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
}

extern "C" void EdDlgValidate(HWND dialog, int32_t id, int32_t (*validate)(HWND dialog, int32_t id))
{
    // A refusal's message box runs its own message loop and takes the focus from the box: the
    // check that the box's losing the focus posts would otherwise show the same refusal again
    // over the first.
    static int32_t showing = 0;
    if (showing) {
        // The nested check is answered as a refusal without running the validator, so nothing new
        // is shown.
        EdDlgValidateAnswer(dialog, 1);
        return;
    }
    ++showing;
    const int32_t answer = validate(dialog, id);
    --showing;
    // Stored only after the validator returns, since messages handled while its box was up may
    // have written the same result slot.
    EdDlgValidateAnswer(dialog, answer);
}

// A COLORREF keeps red in the lowest byte, then green, then blue. 0x000080FF gives 1.0, about
// 0.502 and 0.0. The array needs room for three floats.
extern "C" ResultCode EdColorRefToRGB(COLORREF colour, float* rgb)
{
    if (!rgb)
        return RC_FAIL;
    rgb[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    rgb[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    rgb[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    return RC_OK;
}

// Channels are truncated, not rounded: 1.0, 0.5, 0.0 become 255, 127 and 0, which pack to 255 +
// 256 * 127 = 32767. On failure the output is left untouched.
extern "C" ResultCode EdColorRGBToRef(float red, float green, float blue, COLORREF* colour)
{
    if (!colour)
        return RC_FAIL;
    // A channel above 1 would carry into the next colour's byte, and converting a negative or NaN
    // value to an unsigned byte position has no useful meaning, so the range is checked before
    // packing.
    for (float v : {red, green, blue})
        if (!(v >= 0.0f && v <= 1.0f))   // NaN too
            return RC_FAIL;
    *colour = static_cast<COLORREF>(static_cast<int32_t>(red * 255.0f)) +
              256u * static_cast<COLORREF>(static_cast<int32_t>(green * 255.0f)) +
              65536u * static_cast<COLORREF>(static_cast<int32_t>(blue * 255.0f));
    return RC_OK;
}

// Draws a one-pixel sunken frame just inside the rectangle, whose right and bottom edges are
// exclusive. For 0, 0, 10, 5 the light lines take column 9 and row 4, the shadow lines column 0
// and row 0.
extern "C" ResultCode EdFrameDraw(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!dc)
        return RC_FAIL;
    HPEN light = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_3DLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    if (!light || !shadow) {
        if (light)
            DeleteObject(light);
        if (shadow)
            DeleteObject(shadow);
        return RC_FAIL;
    }
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, right - 1, top, nullptr);
    LineTo(dc, right - 1, bottom - 1);
    LineTo(dc, left, bottom - 1);
    // LineTo leaves out its end point, so the light line stopped one pixel short of the lower left
    // corner and the shadow line starts there.
    SelectObject(dc, shadow);
    MoveToEx(dc, left, bottom - 1, nullptr);
    LineTo(dc, left, top);
    LineTo(dc, right - 1, top);
    // A pen must be out of the device context before it is deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(shadow);
    return RC_OK;
}

extern "C" ResultCode EdItemFrameDraw(const DRAWITEMSTRUCT* item)
{
    if (!item)
        return RC_FAIL;
    const RECT& r = item->rcItem;
    return EdFrameDraw(item->hDC, r.left, r.top, r.right, r.bottom);
}

extern "C" ResultCode EdColorSwatchDraw(const DRAWITEMSTRUCT* item, COLORREF colour)
{
    if (!item || !item->hDC)
        return RC_FAIL;
    EdItemFrameDraw(item);
    const RECT& r = item->rcItem;
    // The disabled state stands for a mixed selection here, and the colour argument is then
    // unused.
    if (item->itemState == ODS_DISABLED) {
        // A mixed colour: a cross in place of a colour.
        Line(item->hDC, r.left, r.top, r.right + 1, r.bottom + 1);
        Line(item->hDC, r.right + 1, r.top, r.left, r.bottom + 1);
        return RC_OK;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return RC_FAIL;
    RECT inside = r;
    // Shrinking by one pixel keeps the fill off the frame drawn above.
    InflateRect(&inside, -1, -1);
    FillRect(item->hDC, &inside, brush);
    DeleteObject(brush);
    return RC_OK;
}

// Clears the inside of the frame, then draws the whole picture stretched to the item or, with
// keepAspect, centred in its own proportions. A null picture leaves an empty frame and counts as
// success.
extern "C" ResultCode EdDIBItemDraw(const DRAWITEMSTRUCT* item, HGLOBAL dib, int32_t keepAspect)
{
    if (!item || !item->hDC)
        return RC_FAIL;
    EdItemFrameDraw(item);
    RECT inside = item->rcItem;
    InflateRect(&inside, -1, -1);
    FillRect(item->hDC, &inside, GetSysColorBrush(COLOR_BTNFACE));
    if (!dib)
        return RC_OK;
    int32_t width = 0, height = 0;
    ResultCode rc = EDIBSizeGet(dib, &width, &height);
    if (rc != RC_OK)
        return rc;
    // The proportions below divide by both sizes, so an empty picture has to stop here.
    if (width <= 0 || height <= 0)
        return RC_FAIL;
    RECT dst = item->rcItem;
    if (keepAspect) {
        double a = static_cast<double>(height) / width;
        double h = dst.bottom - dst.top + 1;
        double w = dst.right - dst.left + 1;
        // A picture flatter than the item is inset at top and bottom, a taller one at the sides.
        // For an item of 0 to 99 both ways and a 200 by 100 picture, a is 0.5 and the inset (100 -
        // 50) / 2 = 25, giving rows 25 to 74.
        if (a <= h / w) {
            auto inset = static_cast<LONG>((h - w * a) / 2);
            dst.top += inset;
            dst.bottom -= inset;
        } else {
            auto inset = static_cast<LONG>((w - h / a) / 2);
            dst.left += inset;
            dst.right -= inset;
        }
    }
    return EDIBDraw(dib, item->hwndItem, item->hDC, 0, 0, width, height, dst.left, dst.top, dst.right, dst.bottom, 0,
                    0, 0);
}

extern "C" ResultCode EdDlgItemRedraw(HWND dialog, int32_t id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return RC_FAIL;
    // Repaints at once without asking for the background to be erased, which avoids flicker for
    // controls that paint their whole area.
    RedrawWindow(item, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return RC_OK;
}

extern "C" ResultCode EdDlgItemRefresh(HWND dialog, int32_t id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return RC_FAIL;
    // TRUE has the background erased before the repaint, unlike EdDlgItemRedraw.
    InvalidateRect(item, nullptr, TRUE);
    UpdateWindow(item);
    return RC_OK;
}

// Paints over the thumb to show that the selected items differ. The trackbar knows nothing of it,
// so its next repaint wipes the mark and the call must be made again.
extern "C" ResultCode EdTrackbarMixedPaint(HWND dialog, int32_t id)
{
    HWND bar = GetDlgItem(dialog, id);
    if (!bar)
        return RC_FAIL;
    RECT thumb = {};
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The bar has to finish its own painting first, or a pending paint would cover the coloured
    // thumb.
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(bar);
    if (!dc)
        return RC_FAIL;
    HBRUSH brush = CreateSolidBrush(EdMixedThumbColour);
    HGDIOBJ old = brush ? SelectObject(dc, brush) : nullptr;
    if (brush)
        Rectangle(dc, thumb.left, thumb.top, thumb.right, thumb.bottom);
    if (old)
        SelectObject(dc, old);
    if (brush)
        DeleteObject(brush);
    ReleaseDC(bar, dc);
    return brush ? RC_OK : RC_FAIL;
}

// Runs the editor modally and turns its end code into a result: IDCANCEL is a cancel, -1 or
// EDEND_FAILED a failure, and other codes count as success.
extern "C" ResultCode EdEditorRun(HWND parent, int32_t templateId, DLGPROC proc, LPARAM context)
{
    INT_PTR end = DialogBoxParamA(EngineModule(), MAKEINTRESOURCEA(templateId), parent, proc, context);
    if (end == IDCANCEL)
        return RC_CANCELLED;
    // A dialog that could not be made, or whose opening failed, has nothing to apply.
    return end == -1 || end == EDEND_FAILED ? RC_FAIL : RC_OK;
}

extern "C" void EdEditorHelp(HWND dialog, int32_t context)
{
    char file[32];
    MainHelp(dialog, UStrMake(file, sizeof file, '1', "Domvra3D.hlp"), HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

extern "C" void EdDlgItemEnable(HWND dialog, int32_t id, int32_t on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

extern "C" int32_t EdDlgItemEnabled(HWND dialog, int32_t id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) ? 1 : 0;
}

extern "C" ResultCode EdDlgValidateSend(HWND dialog, int32_t id)
{
    return SendMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0) != 0 ? RC_FAIL : RC_OK;
}

// With two or more items the box shows the count and is disabled, so that text cannot be edited as
// a name. For one item the string's leading character is skipped, and a missing name shows as
// empty.
extern "C" void EdDlgNameShow(HWND dialog, int32_t id, const EdPropEdit* edit)
{
    if (edit->count >= 2) {
        char text[64];
        snprintf(text, sizeof text, "%d items selected", edit->count);
        SetDlgItemTextA(dialog, id, text);
        EdDlgItemEnable(dialog, id, 0);
        return;
    }
    SetDlgItemTextA(dialog, id, edit->name ? edit->name + 1 : "");
}

// Runs the steps in a fixed order: validate, read the controls, reduce against the baseline, apply
// to the selection. The first failure ends it, with the baseline and the Apply button untouched,
// so the user can correct the value and try again.
extern "C" ResultCode EdEditorApply(HWND dialog, EdPropEdit* edit, EdPropEdit* baseline, const EdApplySteps* steps)
{
    if (!dialog || !edit || !baseline || !steps)
        return RC_FAIL;
    ResultCode rc = steps->validate(dialog);
    if (rc == RC_OK)
        rc = steps->read(dialog, edit);
    if (rc == RC_OK)
        rc = steps->reduce(edit, baseline);
    if (rc == RC_OK)
        rc = EdSelPropsApply(edit, steps->kind);
    if (rc != RC_OK)
        return rc;
    // The applied values become the baseline, so the next Apply is reduced against them and not
    // against those the dialog opened with.
    EdPropEditCopy(baseline, edit);
    edit->changed = 0;
    EdDlgItemEnable(dialog, steps->applyButton, 0);
    // The button just disabled may have held the focus, and a disabled control takes no keyboard
    // input.
    SetFocus(dialog);
    return RC_OK;
}
