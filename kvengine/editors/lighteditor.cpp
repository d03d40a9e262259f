// The Light Editor: the dialog on one or several selected lights with the sample sphere lit
// by the edited light, what differs among the selected lights, and the write of an edit to one
// light.
#include "kvengine_private.h"
#include <commctrl.h>
#include "baselib.h"
#include "core/scenebuild.h"

namespace {

// Controls of the dialog.
enum {
    // CheckRadioButton takes a group as a range of ids, so the three type buttons must stay
    // consecutive, 1007 to 1009.
    kName = 1015, kPoint = 1007, kDirectional = 1008, kSpot = 1009, kIntensity = 1002, kIntensityBar = 1010,
    kSwatch = 1018, kColour = 1016, kCone = 1003, kConeBar = 1011, kPlaceholder = 1005, kApply = 1012,
    kDefault = 1013, kHelp = 57670
};
constexpr int32_t kHelpContext = 10500;

// The one Light Editor of the process.
struct LightDialog {
    // The caller's edit. Its record is changed in place while the dialog runs, and its changed
    // mask says which fields count: 0x1 type, 0x2 colour, 0x4 brightness, 0x20 cone, 0x40 cone2,
    // 0x100 name.
    EdPropEdit* context = nullptr;
    EdPropEdit* baseline = nullptr;
    // Set by LightOk so that a focus loss of the intensity or cone box on the way out posts no
    // further check.
    bool closing = false;
    bool showing = false;           // the fields are being shown: their notifications are not the user's
    COLORREF colour = 0;
    ESObjView view{};
    RLight* light = nullptr;
};
LightDialog gLight;

EPropLight* Record(EdPropEdit* edit)
{
    return static_cast<EPropLight*>(edit->record);
}

// Record types are 0 point, 1 spot and 2 directional; any other value is treated as a point light.
int32_t RendererKind(int32_t type)
{
    return type == 1 ? RLIGHT_SPOT : type == 2 ? RLIGHT_DIRECTIONAL : RLIGHT_POINT;
}

void ConeEnable(HWND dialog, bool on)
{
    EdDlgItemEnable(dialog, kCone, on);
    EdDlgItemEnable(dialog, kConeBar, on);
}

void ApplyEnable(HWND dialog)
{
    EdDlgItemEnable(dialog, kApply, 1);
}

// The preview's object view and the baseline go when the dialog ends, whichever way.
void LightEnd(HWND dialog, INT_PTR code)
{
    // Each pointer is cleared once its object is gone, so that a message arriving before the
    // window closes finds no stale view, light or baseline.
    ESObjViewDestroy(&gLight.view);
    gLight.view = ESObjView{};
    gLight.light = nullptr;
    EdPropEditDel(gLight.baseline);
    gLight.baseline = nullptr;
    EndDialog(dialog, code);
}

BOOL LightInit(HWND dialog, EdPropEdit* context)
{
    // The reset has to come before EdLightDialogFieldsShow, which writes the colour and showing
    // members.
    gLight = LightDialog{};
    gLight.context = context;
    gLight.baseline = EdPropEditNew(PART_LIGHT);
    if (!gLight.baseline || EdPropEditCopy(gLight.baseline, context) != RC_OK ||
        EdLightDialogFieldsShow(dialog, context) != RC_OK) {
        LightEnd(dialog, EDEND_FAILED);
        return TRUE;
    }
    RECT r{};
    GetClientRect(GetDlgItem(dialog, kPlaceholder), &r);
    // A preview that cannot be built leaves the control's empty frame.
    if (EdPreviewBuild(context, &gLight.light, nullptr, &gLight.view, r.right, r.bottom) == RC_OK && gLight.light)
        EdLightPreviewUpdate(dialog, &gLight.view, Record(context), &gLight.light);
    EdPreview3DCreate(dialog, kPlaceholder, &gLight.view);
    gLight.closing = false;
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    return FALSE;
}

// A new type reaches the preview through EdLightPreviewUpdate, which swaps the preview light for
// one of the matching kind. The cone controls are usable for a spot light only.
void LightTypeSet(HWND dialog, int32_t type)
{
    Record(gLight.context)->type = type;
    ConeEnable(dialog, type == 1);
    gLight.context->changed |= 0x1;
    EdLightPreviewUpdate(dialog, &gLight.view, Record(gLight.context), &gLight.light);
    ApplyEnable(dialog);
}

void LightColourChoose(HWND dialog)
{
    if (ColorDlgEdit(dialog, &gLight.colour) != 1)
        return;
    EdDlgItemEnable(dialog, kSwatch, 1);
    EdDlgItemRedraw(dialog, kSwatch);
    EdColorRefToRGB(gLight.colour, Record(gLight.context)->color);
    gLight.context->changed |= 0x2;
    EdLightPreviewUpdate(dialog, &gLight.view, Record(gLight.context), &gLight.light);
    ApplyEnable(dialog);
}

// The boxes whose values the user changed are checked (and stored) before they are used.
ResultCode ChangedBoxesValidate(HWND dialog)
{
    // The name is checked each time. An untouched intensity or cone box may be blank because the
    // lights differ, so those two are checked only when their changed bit is set.
    if (EdDlgValidateSend(dialog, kName) != RC_OK)
        return RC_FAIL;
    if ((gLight.context->changed & 0x4) && EdDlgValidateSend(dialog, kIntensity) != RC_OK)
        return RC_FAIL;
    if ((gLight.context->changed & 0x20) && EdDlgValidateSend(dialog, kCone) != RC_OK)
        return RC_FAIL;
    return RC_OK;
}

void LightApply(HWND dialog)
{
    static const EdApplySteps steps = {ChangedBoxesValidate, EdLightDialogFieldsRead, EdLightMaskReduce, PART_LIGHT,
                                       kApply};
    EdEditorApply(dialog, gLight.context, gLight.baseline, &steps);
}

// The outcome stays in the context, as its record and its changed mask. A refused check or a
// failed read returns early and keeps the dialog open.
void LightOk(HWND dialog)
{
    gLight.closing = true;
    EdPropEdit* c = gLight.context;
    // An enabled Apply button stands for edits not yet applied; when it is disabled, nothing is
    // checked or read again.
    if (EdDlgItemEnabled(dialog, kApply)) {
        if (EdDlgValidateSend(dialog, kName) != RC_OK || EdDlgValidateSend(dialog, kIntensity) != RC_OK ||
            EdDlgValidateSend(dialog, kCone) != RC_OK)
            return;
        if (EdLightDialogFieldsRead(dialog, c) != RC_OK || EdLightMaskReduce(c, gLight.baseline) != RC_OK)
            return;
    }
    LightEnd(dialog, IDOK);
}

void LightCancel(HWND dialog)
{
    // Fields edited in place are not put back; the empty mask is what says that nothing is to be
    // written.
    gLight.context->changed = 0;
    LightEnd(dialog, IDCANCEL);
}

void LightBoxNotify(HWND dialog, int32_t id, int32_t code)
{
    // The check is posted, not sent, so that it runs after Windows has finished the focus change
    // that caused it.
    if (code == EN_KILLFOCUS) {
        // The name is posted for checking even while closing. For the other two boxes one focus
        // loss uses up the flag, so after a refused OK later focus losses are checked again.
        if (id != kName && gLight.closing)
            gLight.closing = false;
        else
            PostMessageA(dialog, EDM_VALIDATE, static_cast<WPARAM>(id), 0);
        return;
    }
    // Setting a box's text from code raises EN_CHANGE too; the showing flag keeps
    // EdLightDialogFieldsShow from marking fields as edited.
    if (code != EN_CHANGE || gLight.showing)
        return;
    if (id == kIntensity)
        gLight.context->changed |= 0x4;
    else if (id == kCone)
        gLight.context->changed |= 0x20;
    else if (gLight.context->count < 2)
        gLight.context->changed |= 0x100;
    ApplyEnable(dialog);
}

BOOL LightCommand(HWND dialog, int32_t id, int32_t code)
{
    switch (id) {
    case kName:
    case kIntensity:
    case kCone:
        LightBoxNotify(dialog, id, code);
        break;
    // The buttons run point, directional, spot while their record types are 0, 2 and 1, so a type
    // cannot be worked out from the button's id by subtraction.
    case kPoint:
        LightTypeSet(dialog, 0);
        break;
    case kDirectional:
        LightTypeSet(dialog, 2);
        break;
    case kSpot:
        LightTypeSet(dialog, 1);
        break;
    case kColour:
        LightColourChoose(dialog);
        break;
    case kDefault:
        // The defaults show the fields again, which disables Apply, so Apply is enabled last. The
        // preview is updated here because showing the fields does not touch it.
        EdLightDialogDefaults(dialog, gLight.context);
        EdLightPreviewUpdate(dialog, &gLight.view, Record(gLight.context), &gLight.light);
        ApplyEnable(dialog);
        break;
    case kApply:
        LightApply(dialog);
        break;
    case IDOK:
        LightOk(dialog);
        break;
    case IDCANCEL:
        LightCancel(dialog);
        break;
    case kHelp:
        EdEditorHelp(dialog, kHelpContext);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// A moved slider is stored in the record and shown in its box. The changed bit is not set here:
// the box's new text comes back as EN_CHANGE, and LightBoxNotify sets it. Position 70 of the
// intensity bar gives brightness 0.7 and the text 70; the cone bar holds the angle itself.
BOOL LightScroll(HWND dialog, HWND bar)
{
    const int32_t id = GetDlgCtrlID(bar);
    const auto pos = static_cast<int32_t>(SendMessageA(bar, TBM_GETPOS, 0, 0));
    EPropLight* r = Record(gLight.context);
    if (id == kIntensityBar) {
        r->brightness = static_cast<float>(pos) / 100.0f;
        EditBoxFloatValueShow(dialog, kIntensity, r->brightness * 100.0f);
    } else if (id == kConeBar) {
        r->cone = static_cast<float>(pos);
        EditBoxFloatValueShow(dialog, kCone, r->cone);
    } else {
        return FALSE;
    }
    EdLightPreviewUpdate(dialog, &gLight.view, r, &gLight.light);
    EdDlgItemRefresh(dialog, id);
    ApplyEnable(dialog);
    return TRUE;
}

// The answer to EDM_VALIDATE: nonzero refuses the box.
int32_t LightValidate(HWND dialog, int32_t id)
{
    EdPropEdit* c = gLight.context;
    EPropLight* r = Record(c);
    float value = 0.0f;
    switch (id) {
    case kIntensity: {
        // The last argument is true only while the box is mixed and untouched. The value is stored
        // only when its changed bit is set, so checking an untouched box leaves the record alone.
        // A typed 45.5 is stored as 0.455, while the bar gets the whole number 45.
        int32_t rc = EditBoxLimitValidate(dialog, id, 0.0, 100.0, &value, (c->differs & 0x4) && !(c->changed & 0x4));
        if (rc == 0 && (c->changed & 0x4)) {
            r->brightness = value / 100.0f;
            SendDlgItemMessageA(dialog, kIntensityBar, TBM_SETPOS, TRUE, EFloatTruncate(value));
            EdLightPreviewUpdate(dialog, &gLight.view, r, &gLight.light);
            ApplyEnable(dialog);
        }
        return rc == 1 ? 1 : 0;
    }
    case kCone: {
        int32_t rc = EditBoxLimitValidate(dialog, id, 0.0, 90.0, &value, (c->differs & 0x20) && !(c->changed & 0x20));
        if (rc == 0 && (c->changed & 0x20)) {
            r->cone = value;
            // TBM_SETPOS sends no WM_HSCROLL, so placing the bar does not run LightScroll, which
            // would replace the typed angle with a whole number.
            SendDlgItemMessageA(dialog, kConeBar, TBM_SETPOS, TRUE, EFloatTruncate(value));
            EdLightPreviewUpdate(dialog, &gLight.view, r, &gLight.light);
            ApplyEnable(dialog);
        }
        return rc == 1 ? 1 : 0;
    }
    case kName:
        return c->count < 2 ? EditBoxBlankValidate(dialog, id, "Please enter a name") : 0;
    default:
        return 0;
    }
}

BOOL LightPaint(HWND dialog)
{
    // BeginPaint and EndPaint mark the window as painted; without them Windows would keep sending
    // WM_PAINT. The marks of mixed sliders follow.
    PAINTSTRUCT ps;
    BeginPaint(dialog, &ps);
    EndPaint(dialog, &ps);
    if (gLight.context && (gLight.context->differs & 0x4))
        EdTrackbarMixedPaint(dialog, kIntensityBar);
    if (gLight.context && (gLight.context->differs & 0x20))
        EdTrackbarMixedPaint(dialog, kConeBar);
    return TRUE;
}

} // namespace

// The edit travels as the WM_INITDIALOG parameter and stays in use as the dialog's context, so it
// must live until the dialog has ended.
extern "C" ResultCode EdLightEdit(HWND parent, EdPropEdit* edit)
{
    if (!edit || !edit->name || !edit->record || edit->kind != PART_LIGHT)
        return RC_FAIL;
    return EdEditorRun(parent, 101, EdLightDlgProc, reinterpret_cast<LPARAM>(edit));
}

extern "C" INT_PTR CALLBACK EdLightDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return LightInit(dialog, reinterpret_cast<EdPropEdit*>(lParam));
    case WM_COMMAND:
        return LightCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
        return LightScroll(dialog, reinterpret_cast<HWND>(lParam));
    case EDM_VALIDATE:
        EdDlgValidate(dialog, static_cast<int32_t>(wParam), LightValidate);
        return TRUE;
    case WM_DRAWITEM:
        EdColorSwatchDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), gLight.colour);
        return TRUE;
    case WM_PAINT:
        return LightPaint(dialog);
    case WM_HELP:
        EdEditorHelp(dialog, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

// Fills the controls from the record and, as its last steps, clears the changed mask and disables
// Apply. A caller that needs the mask has to save it and write it back afterwards, as
// EdLightDialogDefaults does.
extern "C" ResultCode EdLightDialogFieldsShow(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    const EPropLight* r = Record(edit);
    gLight.showing = true;
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, 128, 0);
    SendDlgItemMessageA(dialog, kIntensity, EM_LIMITTEXT, 32, 0);
    SendDlgItemMessageA(dialog, kCone, EM_LIMITTEXT, 32, 0);
    SendDlgItemMessageA(dialog, kIntensityBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, kConeBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 90));
    EdDlgNameShow(dialog, kName, edit);
    if (!(edit->differs & 0x1)) {
        const int32_t button = r->type == 1 ? kSpot : r->type == 2 ? kDirectional : kPoint;
        CheckRadioButton(dialog, kPoint, kSpot, button);
        ConeEnable(dialog, r->type == 1);
    } else {
        // Id 0 matches no button, so the whole group is left unchecked, and EdLightDialogDefaults
        // then has no type to work from.
        CheckRadioButton(dialog, kPoint, kSpot, 0);
    }
    struct {
        uint32_t bit;
        int32_t box, bar;
        float value;
    } const levels[] = {{0x4, kIntensity, kIntensityBar, r->brightness * 100.0f}, {0x20, kCone, kConeBar, r->cone}};
    for (const auto& l : levels) {
        // A mixed field gets an empty box and its bar at 50; that position is only shown and is
        // not stored in the record.
        if (edit->differs & l.bit) {
            SendDlgItemMessageA(dialog, l.bar, TBM_SETPOS, TRUE, 50);
            SetDlgItemTextA(dialog, l.box, "");
        } else {
            EditBoxFloatValueShow(dialog, l.box, l.value);
            SendDlgItemMessageA(dialog, l.bar, TBM_SETPOS, TRUE, EFloatTruncate(l.value));
        }
    }
    EdDlgItemEnable(dialog, kSwatch, !(edit->differs & 0x2));
    // A colour outside 0..1 from a file keeps the swatch's previous colour.
    EdColorRGBToRef(r->color[0], r->color[1], r->color[2], &gLight.colour);
    EdDlgItemRedraw(dialog, kSwatch);
    gLight.showing = false;
    edit->changed = 0;
    EdDlgItemEnable(dialog, kApply, 0);
    return RC_OK;
}

extern "C" ResultCode EdLightDialogFieldsRead(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    EPropLight* r = Record(edit);
    // Only what the user touched is read back: intensity and cone were stored as they were
    // checked, and a mixed or untouched field keeps the record's value unwritten.
    if (edit->count < 2 && (edit->changed & 0x100)) {
        if (int32_t rc = EditBoxUStringGet(dialog, kName, &edit->name); rc != 0)
            return rc;
    }
    if (edit->changed & 0x1) {
        if (IsDlgButtonChecked(dialog, kPoint) == BST_CHECKED)
            r->type = 0;
        else if (IsDlgButtonChecked(dialog, kDirectional) == BST_CHECKED)
            r->type = 2;
        else if (IsDlgButtonChecked(dialog, kSpot) == BST_CHECKED)
            r->type = 1;
    }
    if (edit->changed & 0x2)
        EdColorRefToRGB(gLight.colour, r->color);
    return RC_OK;
}

// Only the name bit can be cleared here. A type, colour, intensity or cone bit stays set even when
// the value has been brought back to the baseline's.
extern "C" ResultCode EdLightMaskReduce(EdPropEdit* edit, EdPropEdit* baseline)
{
    if (!edit || !baseline)
        return RC_FAIL;
    // A name is written only for a single light, and only when the user's text differs.
    if (edit->count >= 2 ||
        (edit->name && baseline->name && UStrCmp(edit->name, baseline->name) == 0))
        edit->changed &= ~0x100u;
    return RC_OK;
}

extern "C" ResultCode EdLightDialogDefaults(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit || !edit->record)
        return RC_FAIL;
    EPropLight* r = Record(edit);
    // The mask is gathered in a local because EdLightDialogFieldsShow zeroes edit->changed. For a
    // spot light starting from 0 it ends as 0x67: type, colour, brightness, cone and cone2.
    uint32_t changed = edit->changed;
    auto set = [&](int32_t type, float red, float green, float blue, float intensity) {
        r->type = type;
        r->color[0] = red;
        r->color[1] = green;
        r->color[2] = blue;
        r->brightness = intensity;
        changed |= 0x1 | 0x2 | 0x4;
    };
    if (IsDlgButtonChecked(dialog, kPoint) == BST_CHECKED) {
        set(0, 0.8f, 0.8f, 0.8f, 0.7f);
    } else if (IsDlgButtonChecked(dialog, kDirectional) == BST_CHECKED) {
        set(2, 0.9f, 0.9f, 0.1f, 0.4f);
    } else if (IsDlgButtonChecked(dialog, kSpot) == BST_CHECKED) {
        set(1, 0.8f, 0.8f, 0.8f, 0.6f);
        r->cone = 45.0f;
        r->cone2 = 60.0f;
        changed |= 0x20 | 0x40;
    } else {
        return RC_OK;
    }
    // The defaults are no longer mixed.
    edit->differs &= ~changed;
    // This has to follow the clearing of the differs bits, or the fields would be shown as mixed
    // instead of with their defaults.
    EdLightDialogFieldsShow(dialog, edit);
    EdDlgItemEnable(dialog, kSwatch, 1);
    edit->changed = changed;
    return RC_OK;
}

// Once the arguments have passed, a failure leaves *cell null, and later calls with that cell are
// turned down by the argument check. A light in the scene is removed from it before being
// destroyed, so the scene keeps no pointer to a dead light.
extern "C" ResultCode EdLightPreviewLightSet(const EPropLight* record, RLight** cell, ESObjView* view)
{
    if (!record || !cell || !*cell || !view || !view->camera || !view->scene)
        return RC_FAIL;
    const float b = ELightBrightness(record->brightness);
    if (RenderLightKindGet(*cell) != RendererKind(record->type)) {
        RenderLightRemove(*cell);
        RenderLightDestroy(*cell);
        *cell = EdLightPreviewLightMake(record);
        if (!*cell)
            return RC_FAIL;
        if (!RenderSceneLightAdd(view->scene, *cell)) {
            // This light never got into the scene, so it is destroyed without being removed first.
            RenderLightDestroy(*cell);
            *cell = nullptr;
            return RC_RENDER;
        }
        return RC_OK;
    }
    // Each setter runs only if the one before it succeeded. The cone angle applies to a spot
    // light, the direction to spot and directional lights, and a point light gets the colour
    // alone.
    bool set = RenderLightColorSet(*cell, record->color[0] * b, record->color[1] * b, record->color[2] * b);
    if (set && record->type == 1)
        set = RenderLightConeAngleSet(*cell, record->cone);
    if (set && (record->type == 1 || record->type == 2)) {
        // The preview light keeps pointing at the sphere from where it stands, as it was made.
        const RVec direction = {-1.0f, -1.0f, -1.0f};
        set = RenderLightDirectionSet(*cell, &direction);
    }
    if (!set) {
        RenderLightRemove(*cell);
        RenderLightDestroy(*cell);
        *cell = nullptr;
        return RC_RENDER;
    }
    return RC_OK;
}

// On failure the view is destroyed and the code returned; the dialog's own callers ignore that
// code and carry on without a preview.
extern "C" ResultCode EdLightPreviewUpdate(HWND dialog, ESObjView* view, const EPropLight* record, RLight** cell)
{
    ResultCode rc = EdLightPreviewLightSet(record, cell, view);
    if (rc != RC_OK) {
        // The control then shows its empty frame.
        ESObjViewDestroy(view);
        return rc;
    }
    return EdDlgItemRedraw(dialog, EDPREVIEW_ID);
}

// Names compared without case; a missing name equals only a missing one.
extern "C" bool EdNamesDifferIgnoringCase(UStr a, UStr b)
{
    if (!a || !b)
        return a != b;
    return UStrCmpI(a, b) != 0;
}

// Bits are added to edit->differs and none is cleared, so running this over the selected lights in
// turn gathers what differs in any of them. Brightness and cone are compared exactly, the cone
// also for lights that are not spots.
extern "C" ResultCode EdLightDiff(RPartInst* light, RFile* file, EdPropEdit* edit)
{
    if (!light || !file || !edit || !edit->record)
        return RC_FAIL;
    const auto* own = static_cast<const EPropLight*>(EInstProps(light));
    if (!own)
        return RC_FAIL;
    const auto* r = static_cast<const EPropLight*>(edit->record);
    if (EdNamesDifferIgnoringCase(ESummaryNameGet(file, light), edit->name))
        edit->differs |= 0x100;
    if (own->type != r->type)
        edit->differs |= 0x1;
    if (EColorRGBIsDifferent(own->color, r->color))
        edit->differs |= 0x2;
    if (own->brightness != r->brightness)
        edit->differs |= 0x4;
    if (own->cone != r->cone)
        edit->differs |= 0x20;
    return RC_OK;
}

extern "C" ResultCode EdLightApply(EdSelListEntry* entry, EdPropEdit* edit)
{
    return EdItemPropsApply(entry, edit, 0x100);
}
