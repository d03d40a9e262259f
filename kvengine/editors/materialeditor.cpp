// The Material Editor: what differs among the own materials of the selected 3D parts, and the
// write of an edit to one part's own material (first made the part's own when it still comes
// from its catalog definition, or replaced by a new plain material when its texture goes).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "kvengine_private.h"
#include <commctrl.h>
#include "baselib.h"
#include "core/scenebuild.h"

namespace {

enum {
    kName = 1027, kFinishes = 1000, kFlatGlossy = 1035, kDarkLight = 1034, kRoughSmooth = 1004, kOpacity = 1005,
    kColourMode = 1061, kTextureMode = 1062, kSwatch = 1001, kColours = 1016, kTextureName = 1026,
    kTextureSettings = 1043, kPlaceholder = 1006, kApply = 1018, kHelp = 57670
};
constexpr int32_t kHelpContext = 10800;

// The level sliders: their field's offset in the record (a triple) and their mask bit.
constexpr struct {
    // Offsets are in bytes. Each level is three floats of 4 bytes: darkLight at 0, flatGlossy at
    // 12, roughSmooth at 24. Together they fill the record's first 36 bytes, which FinishChosen
    // copies as one block, so a change to the layout of EPropMaterial must be followed here and
    // there.
    int32_t id, offset;
    uint32_t bit;
} kLevels[] = {{kFlatGlossy, 12, 0x2}, {kDarkLight, 0, 0x4}, {kRoughSmooth, 24, 0x8}};

// The one Material Editor of the process; its preview material serves every run.
struct MaterialDialog {
    EdMaterialChoice* choice = nullptr;
    EdPropEdit* baseline = nullptr;
    COLORREF colour = 0;
    // 1 while a plain colour is in force, otherwise 0. EdMaterialChangesGet asks for the texture's
    // removal only when this is 1 and removalAsked is set.
    int32_t colourMode = 0;
    bool removalAsked = false;      // the Color radio clicked or a colour chosen
    ESObjView view{};
};
MaterialDialog gMaterial;
// Kept outside the dialog's struct because MaterialInit resets that struct, which would lose the
// pointer between runs.
RMat* gPreviewMaterial = nullptr;

// Usable only after MaterialInit has stored the choice; MaterialPaint tests for that before it
// calls this.
EdPropEdit* Edit()
{
    return gMaterial.choice->edit;
}

EPropMaterial* Record(EdPropEdit* edit)
{
    return static_cast<EPropMaterial*>(edit->record);
}

float* Triple(EPropMaterial* r, int32_t offset)
{
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(r) + offset);
}

void TripleSet(EPropMaterial* r, int32_t offset, float value)
{
    float* t = Triple(r, offset);
    t[0] = t[1] = t[2] = value;
}

void SliderSet(HWND dialog, int32_t id, float value)
{
    SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, EFloatTruncate(value * 100.0f));
}

float SliderGet(HWND dialog, int32_t id)
{
    return static_cast<float>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0)) / 100.0f;
}

// The item data points at the record of a finish in the choice's list, not at a copy, so writing
// through the result changes that finish.
EPropMaterial* FinishRecord(HWND dialog, LRESULT index)
{
    LRESULT data = SendDlgItemMessageA(dialog, kFinishes, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<EPropMaterial*>(data);
}

// The index is looked up on each use instead of being assumed, as the combo box decides where a
// string goes. The result is CB_ERR when the entry is not there.
LRESULT CustomIndex(HWND dialog)
{
    return SendDlgItemMessageA(dialog, kFinishes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>("Custom"));
}

void ApplyEnable(HWND dialog)
{
    EdDlgItemEnable(dialog, kApply, 1);
}

void MaterialEnd(HWND dialog, INT_PTR code)
{
    ESObjViewDestroy(&gMaterial.view);
    gMaterial.view = ESObjView{};
    EdPropEditDel(gMaterial.baseline);
    gMaterial.baseline = nullptr;
    EndDialog(dialog, code);
}

// The preview is built before the fields are shown, because EdMaterialDialogFieldsShow updates the
// preview material through EdMaterialFinishMatch. An error from showing the fields ends the dialog
// with EDEND_FAILED.
BOOL MaterialInit(HWND dialog, EdMaterialChoice* choice)
{
    gMaterial = MaterialDialog{};
    gMaterial.choice = choice;
    gMaterial.baseline = EdPropEditNew(PART_MATERIAL);
    if (!gMaterial.baseline || EdPropEditCopy(gMaterial.baseline, choice->edit) != RC_OK) {
        MaterialEnd(dialog, EDEND_FAILED);
        return TRUE;
    }
    RECT r{};
    GetClientRect(GetDlgItem(dialog, kPlaceholder), &r);
    // A preview that cannot be built leaves the control's empty frame.
    EdPreviewBuild(choice->edit, nullptr, &gPreviewMaterial, &gMaterial.view, r.right, r.bottom);
    EdPreview3DCreate(dialog, kPlaceholder, &gMaterial.view);
    if (EdMaterialDialogFieldsShow(dialog, choice) != RC_OK) {
        MaterialEnd(dialog, EDEND_FAILED);
        return TRUE;
    }
    CenterWindow(dialog, GetParent(dialog));
    SetFocus(dialog);
    return FALSE;
}

void FinishChosen(HWND dialog)
{
    LRESULT index = SendDlgItemMessageA(dialog, kFinishes, CB_GETCURSEL, 0, 0);
    EPropMaterial* finish = index == CB_ERR ? nullptr : FinishRecord(dialog, index);
    if (!finish)
        return;
    EPropMaterial* r = Record(Edit());
    // Only the three levels, 3 times 12 bytes, are taken; colour, opacity and texture stay as they
    // are. Choosing Shiny puts the dark-light, flat-glossy and rough-smooth sliders at 50, 70 and
    // 80.
    memcpy(r, finish, 36);
    for (const auto& l : kLevels) {
        SliderSet(dialog, l.id, Triple(r, l.offset)[0]);
        EdDlgItemRefresh(dialog, l.id);
    }
    Edit()->changed |= 0x2 | 0x4 | 0x8;
    if (EdMaterialPreviewUpdate(dialog) == RC_OK)
        ApplyEnable(dialog);
}

void ColourChoose(HWND dialog)
{
    if (ColorDlgEdit(dialog, &gMaterial.colour) != 1)
        return;
    EdDlgItemEnable(dialog, kSwatch, 1);
    EdDlgItemRedraw(dialog, kSwatch);
    EdColorRefToRGB(gMaterial.colour, Record(Edit())->color);
    Edit()->changed |= 0x10;
    // A chosen colour takes the place of the texture: with the mode at 1 and removalAsked set,
    // EdMaterialChangesGet adds the removal bit to the mask.
    gMaterial.colourMode = 1;
    gMaterial.removalAsked = true;
    if (EdMaterialPreviewUpdate(dialog) == RC_OK)
        ApplyEnable(dialog);
}

// Runs the texture editor on a temporary edit that starts with the material's masks, view and
// texture fields. The texture and the changed mask are copied back only for RC_OK.
void TextureSettings(HWND dialog)
{
    EdPropEdit* edit = Edit();
    EdPropEdit* texture = EdPropEditNew(PART_PICTURE);
    if (!texture)
        return;
    texture->differs = edit->differs;
    texture->changed = edit->changed;
    texture->name = edit->textureName;      // borrowed
    texture->view = edit->view;
    memcpy(texture->record, &Record(edit)->texture, sizeof(EPropTexture));
    ResultCode rc = EdTextureEdit(dialog, texture);
    if (rc == RC_OK) {
        memcpy(&Record(edit)->texture, texture->record, sizeof(EPropTexture));
        edit->changed = texture->changed;
    }
    if ((rc == RC_OK || rc == RC_CANCELLED) && texture->changed != 0)
        ApplyEnable(dialog);
    // The name still belongs to the material's edit, so it is detached before the temporary edit
    // is deleted.
    texture->name = nullptr;
    EdPropEditDel(texture);
}

// The name is checked and read, the mask is settled against the baseline, and only then is the
// edit written to the selected parts. The first step that fails skips the rest.
void MaterialApply(HWND dialog)
{
    EdPropEdit* edit = Edit();
    if (EdDlgValidateSend(dialog, kName) != RC_OK || EdMaterialDialogFieldsRead(dialog, edit) != RC_OK ||
        EdMaterialChangesGet(edit, gMaterial.baseline, gMaterial.colourMode) != RC_OK ||
        EdSelPropsApply(edit, PART_3D) != RC_OK) {
        // A failed apply keeps the dialog open; nothing is taken as applied.
        EdDlgItemEnable(dialog, kApply, 0);
        return;
    }
    // What was just applied becomes the baseline, so the next name comparison is made against it.
    // The removal bit has to be read before the mask is cleared.
    EdPropEditCopy(gMaterial.baseline, edit);
    const bool removed = (edit->changed & 0x2000) != 0;
    edit->changed = 0;
    if (removed) {
        // The parts no longer have a texture.
        EdDlgItemEnable(dialog, kTextureSettings, 0);
        EdDlgItemEnable(dialog, kTextureMode, 0);
    }
    EdDlgItemEnable(dialog, kApply, 0);
    SetFocus(dialog);
}

// The name is checked even when nothing is pending. With Apply enabled the settled mask stays in
// the edit for the caller; with Apply disabled the mask is zeroed, so that nothing counts as
// changed.
void MaterialOk(HWND dialog)
{
    EdPropEdit* edit = Edit();
    if (EdDlgValidateSend(dialog, kName) != RC_OK)
        return;
    if (EdDlgItemEnabled(dialog, kApply)) {
        if (EdMaterialDialogFieldsRead(dialog, edit) != RC_OK ||
            EdMaterialChangesGet(edit, gMaterial.baseline, gMaterial.colourMode) != RC_OK)
            return;
    } else {
        edit->changed = 0;
    }
    MaterialEnd(dialog, IDOK);
}

BOOL MaterialCommand(HWND dialog, int32_t id, int32_t code)
{
    switch (id) {
    case kName:
        if (code == EN_KILLFOCUS) {
            PostMessageA(dialog, EDM_VALIDATE, kName, 0);
        } else if (code == EN_CHANGE) {
            // With several items selected the box holds a text such as "3 items selected", which
            // must not become a name, so the name bit is not set.
            if (Edit()->count < 2)
                Edit()->changed |= 0x1;
            ApplyEnable(dialog);
        }
        break;
    case kFinishes:
        if (code == CBN_SELCHANGE)
            FinishChosen(dialog);
        break;
    case kColours:
        ColourChoose(dialog);
        break;
    case kColourMode:
    case kTextureMode:
        // Going back to Texture gives mode 0, and EdMaterialChangesGet then drops the removal bit
        // although removalAsked stays set.
        gMaterial.colourMode = EdMaterialModeSet(dialog);
        if (id == kColourMode) {
            gMaterial.removalAsked = true;
            ApplyEnable(dialog);
        }
        break;
    case kTextureSettings:
        TextureSettings(dialog);
        break;
    case kApply:
        MaterialApply(dialog);
        break;
    case IDOK:
        MaterialOk(dialog);
        break;
    case IDCANCEL:
        Edit()->changed = 0;
        MaterialEnd(dialog, IDCANCEL);
        break;
    case kHelp:
        EdEditorHelp(dialog, kHelpContext);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

BOOL MaterialScroll(HWND dialog, HWND bar)
{
    const int32_t id = GetDlgCtrlID(bar);
    EdPropEdit* edit = Edit();
    EPropMaterial* r = Record(edit);
    if (id == kOpacity) {
        // Opacity is the fourth component of the colour and no part of a finish, so the preview is
        // updated directly without matching a finish.
        r->color[3] = SliderGet(dialog, id);
        edit->changed |= 0x4000;
        EdMaterialPreviewUpdate(dialog);
        EdDlgItemRefresh(dialog, id);
        ApplyEnable(dialog);
        return TRUE;
    }
    for (const auto& l : kLevels) {
        if (l.id != id)
            continue;
        TripleSet(r, l.offset, SliderGet(dialog, id));
        edit->changed |= l.bit;
        // The 0 leaves the sliders alone, so the one being dragged does not jump to the matched
        // finish's level. The call also updates the preview.
        EdMaterialFinishMatch(dialog, 0);
        EdDlgItemRefresh(dialog, id);
        ApplyEnable(dialog);
        return TRUE;
    }
    return FALSE;
}

// The answer to EDM_VALIDATE: only a single item's name is checked.
int32_t MaterialValidate(HWND dialog, int32_t id)
{
    return id == kName && Edit()->count < 2 ? EditBoxBlankValidate(dialog, kName, "Please enter a name") : 0;
}

BOOL MaterialPaint(HWND dialog)
{
    PAINTSTRUCT ps;
    BeginPaint(dialog, &ps);
    EndPaint(dialog, &ps);
    const EdPropEdit* edit = gMaterial.choice ? Edit() : nullptr;
    if (!edit)
        return TRUE;
    // A mixed slider the user has not moved keeps its cyan thumb.
    for (const auto& l : kLevels)
        if ((edit->differs & l.bit) && !(edit->changed & l.bit))
            EdTrackbarMixedPaint(dialog, l.id);
    if ((edit->differs & 0x4000) && !(edit->changed & 0x4000))
        EdTrackbarMixedPaint(dialog, kOpacity);
    return TRUE;
}


// The material definition that a part's new own material is made from, in the resource file.
constexpr SummaryID kResourceFileID = ESAMPLE_LIBRARY_ID;
constexpr SummaryID kNewMaterialID = {{0, 45619740, 16}};

// The texture options of the flags word, by the mask bit that names each.
constexpr struct {
    uint32_t bit, flag;
} kTextureOptions[] = {{0x40, 0x01}, {0x80, 0x04}, {0x100, 0x08}, {0x200, 0x10}};

// The record one item gets: the edited record, but its texture flags word is the item's own
// with only the options the user changed taken from the edit, and only its low byte kept.
EPropMaterial ItemRecord(const EPropMaterial& edited, const EPropMaterial& own, uint32_t changed)
{
    EPropMaterial r = edited;
    // With own flags 0x05, edited flags 0x18 and only bit 0x40 changed, options is 0x01 and the
    // result is 0x04: that one option follows the edit, while the 0x08 and 0x10 set in the edit
    // are left out.
    uint32_t options = 0;
    for (const auto& o : kTextureOptions)
        if (changed & o.bit)
            options |= o.flag;
    r.texture.flags = ((own.texture.flags & ~options) | (edited.texture.flags & options)) & 0xFFu;
    return r;
}

// Initialisers of the changed fields on the material's declaration twin, the part's material
// slot filled from it again, and the part rebuilt.
ResultCode MaterialWrite(EdSelListEntry* entry, RFile* defFile, RPartDef* def, RPartInst* material,
                         const EPropMaterial& record, const EPropMaterial& current, uint32_t changed)
{
    // The twins are the counterparts of the live part and material in the declaration. The new
    // initialisers go to the material's twin, and the live part is then relinked and rebuilt from
    // the declaration.
    RPartInst* partTwin = entry->inst->twin;
    RPartInst* twin = material->twin;
    if (!partTwin || !twin)
        return RC_FAIL;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    int32_t partSlot = RDeclFind(def->contents, partTwin, nullptr);
    int32_t materialSlot = RDeclFind(partTwin->contents, twin, nullptr);
    // A slot that was not found is negative and has to be caught before the narrowing below, where
    // -1 would turn into 65535.
    if (defSlot < 0 || partSlot < 0 || materialSlot < 0)
        return RC_FAIL;
    // The path to the material runs from the definition's slot in the file through the part's slot
    // to the material's, the last one marked with RINSTPATH_OWN. Only these three entries are in
    // use.
    uint16_t prefix[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(partSlot),
                                      static_cast<uint16_t>(materialSlot | RINSTPATH_OWN)};
    // Old initialisers of the changed fields are taken off both the live material and its twin
    // before new ones are added, so that a field does not end up with two.
    ResultCode rc = EdMaterialInstInitsRemove(material, changed);
    if (rc == RC_OK)
        rc = EdMaterialInstInitsRemove(twin, changed);
    // The part's material assignments are taken out before the twin changes and filled in again
    // from it afterwards. Recompiling, relinking and rebuilding then follow in that order, and the
    // first failure skips all later steps and is returned.
    if (rc == RC_OK)
        rc = EdMaterialAssignsRemove(partTwin);
    if (rc == RC_OK)
        rc = EdMaterialInstInitsAdd(twin, prefix, 3, changed, &record, &current);
    if (rc == RC_OK)
        rc = EdMaterialAssignAdd(entry->file, entry->scene, defFile, def, twin, partTwin);
    if (rc == RC_OK)
        rc = RDeclContentsRecompile(defFile, def, partTwin);
    if (rc == RC_OK)
        rc = RDeclContentsRelink(defFile, partTwin, entry->scene, entry->inst);
    if (rc == RC_OK)
        rc = EBuildPart(entry->inst);
    return rc;
}

} // namespace

// A missing array counts as no difference. The comparison is exact and leaves out the fourth
// component, because opacity has its own bit, 0x4000.
extern "C" int32_t EdColorRGBDiffers(const float* a, const float* b)
{
    if (!a || !b)
        return 0;
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1 : 0;
}

// Bits are only added to edit->differs, so running this over the selected items in turn gathers
// what differs in any of them. The same bits mark a field in edit->changed, which lets the dialog
// test both masks with one constant.
extern "C" ResultCode EdMaterialDiff(RPartInst* material, RFile* file, EdPropEdit* edit)
{
    if (!material || !file || !edit || !edit->record)
        return RC_FAIL;
    const auto* own = static_cast<const EPropMaterial*>(EInstProps(material));
    if (!own)
        return RC_FAIL;
    const auto* r = static_cast<const EPropMaterial*>(edit->record);
    if (EdNamesDifferIgnoringCase(ESummaryNameGet(file, material), edit->name))
        edit->differs |= 0x1;
    RPartInst* picture = nullptr;
    int32_t fromDef = 0;
    if (ResultCode rc = RPartLTInstFindLastLTInst(material, PART_PICTURE, &picture, &fromDef); rc != RC_OK)
        return rc;
    if (picture && edit->textureName &&
        EdNamesDifferIgnoringCase(ESummaryNameGet(file, picture), edit->textureName))
        edit->differs |= 0x400;
    if (EColorRGBIsDifferent(own->darkLight, r->darkLight))
        edit->differs |= 0x4;
    if (EColorRGBIsDifferent(own->flatGlossy, r->flatGlossy))
        edit->differs |= 0x2;
    if (EColorRGBIsDifferent(own->roughSmooth, r->roughSmooth))
        edit->differs |= 0x8;
    if (own->color[3] != r->color[3])
        edit->differs |= 0x4000;
    if (EdColorRGBDiffers(own->color, r->color))
        edit->differs |= 0x10;
    // The exclusive or leaves the options that differ: own flags 0x05 against 0x01 give 0x04,
    // which sets mask bit 0x80.
    for (const auto& o : kTextureOptions)
        if ((own->texture.flags ^ r->texture.flags) & o.flag)
            edit->differs |= o.bit;
    if (own->texture.tileWidth != r->texture.tileWidth)
        edit->differs |= 0x800;
    if (own->texture.tileHeight != r->texture.tileHeight)
        edit->differs |= 0x1000;
    return RC_OK;
}

// Makes a new material for the part from a definition in the resource file, carrying the edit's
// name and values if there are any. It is nested under the part's twin in the declaration first,
// then a live instance is made from that one, and the open files are rebuilt. The source and the
// summary are released on success and on failure alike; *out is set only when every step
// succeeded.
extern "C" ResultCode EdMaterialInstNew(RFile* file, RPartInst* scene, RPartInst* part, EdPropEdit* edit,
                                        RPartInst** out)
{
    if (out)
        *out = nullptr;
    if (!file || !scene || !part || !part->twin)
        return RC_FAIL;
    InstSrc* src = InstSrcNew(PART_MATERIAL);
    RawSummary* raw = nullptr;
    if (!src)
        return RC_NOMEM;
    ResultCode rc = RC_OK;
    if (edit && edit->name) {
        raw = RawSummaryNew();
        if (!raw)
            rc = RC_NOMEM;
        else if (!(raw->name = UStrBuild(nullptr, edit->name)))
            rc = RC_FAIL;
    }
    if (rc == RC_OK)
        rc = InstSrcInit(src, nullptr, &kResourceFileID, &kNewMaterialID, nullptr, raw);
    // Copied after InstSrcInit, so that the edited values replace whatever the source was set up
    // with.
    if (rc == RC_OK && edit && edit->record && src->props)
        memcpy(src->props, edit->record, sizeof(EPropMaterial));
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    if (rc == RC_OK)
        rc = EdSceneDefFind(file, scene, &defFile, &def);
    uint16_t path[RINSTPATH_MAX];
    int32_t length = 0;
    if (rc == RC_OK)
        rc = EdNestPathGet(defFile, def, part->twin, path, &length);
    // The runtime fills the part's material slot from the new material as it makes it.
    RPartInst* made = nullptr;
    if (rc == RC_OK)
        rc = InstMakeNested(defFile, part->twin, src, path, length, &made);
    // The instance just made belongs to the declaration; live is its counterpart on the part in
    // the scene, and is the one handed to the rebuild.
    RPartInst* live = nullptr;
    if (rc == RC_OK)
        rc = RPartInstsLTCreateAdd(def, part, made, &live);
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(scene, def, &live, 1);
    if (rc == RC_OK && out)
        *out = made;
    if (raw)
        RawSummaryDel(raw);
    InstSrcDel(src);
    return rc;
}

// Takes one of two ways. If the part's material has a picture and the mask asks for removal, a new
// material replaces it. Otherwise the material is first made the part's own when it is inherited,
// and the changed fields are written to it. In this function a nonzero declared means that the
// material is the part's own.
extern "C" ResultCode EdMaterialApply(EdSelListEntry* entry, EdPropEdit* edit)
{
    if (!entry || !entry->inst || !entry->file || !entry->scene || !edit || !edit->record)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = EdSceneDefFind(entry->file, entry->scene, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    RPartInst* material = nullptr;
    int32_t declared = 0;
    if ((rc = RPartLTInstFindLastLTInst(entry->inst, PART_MATERIAL, &material, &declared)) != RC_OK)
        return rc;
    const uint32_t changed = edit->changed;
    // A part without a material and an empty mask both count as success, and the file's modified
    // mark is left alone.
    if (!material || changed == 0)
        return RC_OK;
    RPartInst* picture = nullptr;
    int32_t pictureDeclared = 0;
    if ((rc = RPartLTInstFindLastLTInst(material, PART_PICTURE, &picture, &pictureDeclared)) != RC_OK)
        return rc;
    if (picture && (changed & 0x2000)) {
        // An inherited material's twin belongs to the catalog's definition, shared by other
        // parts: it stays; the new own material is found before it.
        if (declared && (rc = EdInstRenderRemove(defFile, nullptr, material, 0)) != RC_OK)
            return rc;
        // The new material receives the whole edited record, not only the fields in the changed
        // mask, since there are no old values of its own to keep.
        rc = EdMaterialInstNew(entry->file, entry->scene, entry->inst, edit, nullptr);
    } else {
        if (!declared) {
            // The call receives entry->inst by address and may replace it, and the material found
            // earlier is the inherited one. Both are therefore read afresh, and the next test
            // makes sure that the material is now the part's own.
            if ((rc = EdItemNestInto(entry->scene, material, &entry->inst, 1)) != RC_OK)
                return rc;
            if ((rc = RPartLTInstFindLastLTInst(entry->inst, PART_MATERIAL, &material, &declared)) != RC_OK)
                return rc;
            if (!material || !declared)
                return RC_FAIL;
        }
        if ((changed & 0x1) && edit->name && (rc = ESummaryNameUpdate(entry->file, material, edit->name)) != RC_OK)
            return rc;
        const auto* own = static_cast<const EPropMaterial*>(EInstProps(material));
        if (!own)
            return RC_FAIL;
        // Copied by value, because MaterialWrite goes on to change the very material that own
        // points into.
        const EPropMaterial current = *own;
        const EPropMaterial record = ItemRecord(*static_cast<const EPropMaterial*>(edit->record), current, changed);
        rc = MaterialWrite(entry, defFile, def, material, record, current, changed);
    }
    // This runs even when the last step failed, since the steps before the failure may already
    // have changed the declaration. A mark other than FILEMARK_CLEAN is kept.
    if (entry->file->modified == FILEMARK_CLEAN)
        entry->file->modified = FILEMARK_MODIFIED;
    return rc;
}

extern "C" ResultCode EdMaterialFinishAdd(LList* list, const char* name, float darkLight, float flatGlossy,
                                          float roughSmooth)
{
    if (!list || !name)
        return RC_OK;
    // calloc leaves name and record null until they are set, so after a failure halfway the
    // cleanup below does not meet stray pointers.
    auto* finish = static_cast<EdMaterialFinish*>(calloc(1, sizeof(EdMaterialFinish)));
    if (finish && (finish->name = UStrBuildCpy(nullptr, '1', name)) != nullptr &&
        (finish->record = EPropMaterialNew()) != nullptr) {
        TripleSet(finish->record, 0, darkLight);
        TripleSet(finish->record, 12, flatGlossy);
        TripleSet(finish->record, 24, roughSmooth);
        // Once in the list, the finish with its name and record stays there; if it cannot be
        // added, all three are freed below.
        if (LListItemAdd(list, nullptr, finish))
            return RC_OK;
    }
    if (finish) {
        UStrDel(finish->name);
        EPropMaterialDel(finish->record);
        free(finish);
    }
    return RC_NOMEM;
}

extern "C" ResultCode EdMaterialFinishesAdd(LList* list)
{
    // The three levels are given in the order dark-light, flat-glossy, rough-smooth, which differs
    // from the order of the sliders in kLevels.
    ResultCode rc = EdMaterialFinishAdd(list, "Gray Dull", 0.5f, 0.1f, 0.1f);
    if (rc == RC_OK)
        rc = EdMaterialFinishAdd(list, "Medium", 0.5f, 0.5f, 0.5f);
    if (rc == RC_OK)
        rc = EdMaterialFinishAdd(list, "Shiny", 0.5f, 0.7f, 0.8f);
    return rc;
}

// The standard finishes and Custom are appended to the caller's list on each call, so a list
// passed in twice would hold them twice. Custom starts at zero and gets its levels from the edited
// record once the dialog is shown.
extern "C" ResultCode EdMaterialEdit(HWND parent, EdMaterialChoice* choice)
{
    if (!choice || !choice->edit || !choice->edit->name || !choice->edit->record || !choice->finishes)
        return RC_FAIL;
    ResultCode rc = EdMaterialFinishesAdd(choice->finishes);
    if (rc == RC_OK)
        rc = EdMaterialFinishAdd(choice->finishes, "Custom", 0.0f, 0.0f, 0.0f);
    if (rc != RC_OK)
        return rc;
    return EdEditorRun(parent, 109, EdMaterialDlgProc, reinterpret_cast<LPARAM>(choice));
}

extern "C" INT_PTR CALLBACK EdMaterialDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return MaterialInit(dialog, reinterpret_cast<EdMaterialChoice*>(lParam));
    case WM_COMMAND:
        return MaterialCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
        return MaterialScroll(dialog, reinterpret_cast<HWND>(lParam));
    case EDM_VALIDATE:
        EdDlgValidate(dialog, static_cast<int32_t>(wParam), MaterialValidate);
        return TRUE;
    case WM_DRAWITEM:
        EdColorSwatchDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), gMaterial.colour);
        return TRUE;
    case WM_PAINT:
        return MaterialPaint(dialog);
    case WM_HELP:
        EdEditorHelp(dialog, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

// Sets the controls to suit the checked radio button and returns 1 for Color only; Texture and an
// unchecked pair both return 0. The texture's name cannot be typed in either mode.
extern "C" int32_t EdMaterialModeSet(HWND dialog)
{
    if (IsDlgButtonChecked(dialog, kColourMode) == BST_CHECKED) {
        EdDlgItemEnable(dialog, kSwatch, 1);
        EdDlgItemEnable(dialog, kColours, 1);
        SendDlgItemMessageA(dialog, kTextureName, EM_SETREADONLY, TRUE, 0);
        EdDlgItemEnable(dialog, kTextureSettings, 0);
        return 1;
    }
    if (IsDlgButtonChecked(dialog, kTextureMode) == BST_CHECKED) {
        EdDlgItemEnable(dialog, kSwatch, 1);
        EdDlgItemEnable(dialog, kColours, 0);
        SendDlgItemMessageA(dialog, kTextureName, EM_SETREADONLY, TRUE, 0);
        EdDlgItemEnable(dialog, kTextureSettings, 1);
    }
    return 0;
}

extern "C" ResultCode EdMaterialDialogFieldsShow(HWND dialog, EdMaterialChoice* choice)
{
    if (!dialog || !choice || !choice->edit || !choice->edit->record)
        return RC_FAIL;
    EdPropEdit* edit = choice->edit;
    EPropMaterial* r = Record(edit);
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, 128, 0);
    SendDlgItemMessageA(dialog, kTextureName, EM_LIMITTEXT, 128, 0);
    for (int32_t id : {kFlatGlossy, kDarkLight, kRoughSmooth, kOpacity})
        SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, kTextureName, EM_SETREADONLY, TRUE, 0);
    if (edit->count >= 2) {
        char text[64];
        snprintf(text, sizeof text, "%d items selected", edit->count);
        SetDlgItemTextA(dialog, kName, text);
        SendDlgItemMessageA(dialog, kName, EM_SETREADONLY, TRUE, 0);
        // Without a texture name common to all items the dialog starts in Color with the texture
        // controls disabled. This is only a display state and does not ask for the textures to be
        // removed.
        if (!edit->textureName || (edit->differs & 0x400)) {
            EdDlgItemEnable(dialog, kTextureSettings, 0);
            SetDlgItemTextA(dialog, kTextureName, "");
            EdDlgItemEnable(dialog, kTextureMode, 0);
            CheckRadioButton(dialog, kColourMode, kTextureMode, kColourMode);
        } else {
            SetDlgItemTextA(dialog, kTextureName, edit->textureName + 1);
            CheckRadioButton(dialog, kColourMode, kTextureMode, kTextureMode);
            EdDlgItemEnable(dialog, kColours, 0);
        }
        // The mode stays 0 even when the Color button was checked above; it becomes 1 only when
        // the user clicks Color or chooses a colour.
        gMaterial.colourMode = 0;
    } else {
        // The string's first character is not part of the visible name, so the text starts one
        // further on; the texture and finish names are shown the same way.
        SetDlgItemTextA(dialog, kName, edit->name ? edit->name + 1 : "");
        if (edit->textureName) {
            SetDlgItemTextA(dialog, kTextureName, edit->textureName + 1);
            CheckRadioButton(dialog, kColourMode, kTextureMode, kTextureMode);
        } else {
            EdDlgItemEnable(dialog, kTextureMode, 0);
            CheckRadioButton(dialog, kColourMode, kTextureMode, kColourMode);
        }
        gMaterial.colourMode = EdMaterialModeSet(dialog);
    }
    // A colour outside 0..1 from a file keeps the swatch's previous colour.
    EdColorRGBToRef(r->color[0], r->color[1], r->color[2], &gMaterial.colour);
    EdDlgItemEnable(dialog, kSwatch, !(edit->differs & 0x10));
    EdDlgItemRedraw(dialog, kSwatch);
    SliderSet(dialog, kOpacity, (edit->differs & 0x4000) ? 0.5f : r->color[3]);
    // The list is emptied first so that showing the fields again does not double the entries. Each
    // entry carries a pointer to its finish's record, so the choice's list must outlive the
    // dialog.
    SendDlgItemMessageA(dialog, kFinishes, CB_RESETCONTENT, 0, 0);
    for (LListItem* i = LListHead(choice->finishes); i; i = LListItemNext(i)) {
        auto* f = static_cast<EdMaterialFinish*>(i->data);
        if (!f || !f->name)
            continue;
        LRESULT at = SendDlgItemMessageA(dialog, kFinishes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f->name + 1));
        if (at >= 0)
            SendDlgItemMessageA(dialog, kFinishes, CB_SETITEMDATA, static_cast<WPARAM>(at),
                                reinterpret_cast<LPARAM>(f->record));
    }
    if (ResultCode rc = EdMaterialFinishMatch(dialog, 1); rc != RC_OK)
        return rc;
    const LRESULT custom = CustomIndex(dialog);
    const LRESULT chosen = SendDlgItemMessageA(dialog, kFinishes, CB_GETCURSEL, 0, 0);
    // 0xE joins the three level bits 0x2, 0x4 and 0x8. If the levels match no named finish and at
    // least one is mixed, no finish is selected and the mixed sliders go to 50. Otherwise Custom
    // takes over the record, so that choosing it later brings these levels back.
    if (chosen == custom && (edit->differs & 0xE)) {
        SendDlgItemMessageA(dialog, kFinishes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        for (const auto& l : kLevels)
            if (edit->differs & l.bit)
                SendDlgItemMessageA(dialog, l.id, TBM_SETPOS, TRUE, 50);
    } else if (EPropMaterial* customRecord = custom == CB_ERR ? nullptr : FinishRecord(dialog, custom)) {
        memcpy(customRecord, r, sizeof *r);
    }
    // Filling the name box raised EN_CHANGE, which set the name bit and enabled Apply through
    // MaterialCommand. Both are undone here, so these steps have to stay last.
    EdDlgItemEnable(dialog, kApply, 0);
    edit->changed = 0;
    return RC_OK;
}

// Selects the first finish whose three levels all lie within 0.01 of the record's, looking at the
// first float of each triple. Levels of 0.5, 0.5 and 0.108 for dark, flat and rough are no match
// for Medium, whose rough level is 0.5, so Custom is selected and its record overwritten with the
// current one. An entry without a record ends the search with RC_FAIL.
extern "C" ResultCode EdMaterialFinishMatch(HWND dialog, int32_t moveSliders)
{
    EPropMaterial* r = Record(Edit());
    const LRESULT custom = CustomIndex(dialog);
    const LRESULT count = SendDlgItemMessageA(dialog, kFinishes, CB_GETCOUNT, 0, 0);
    const EPropMaterial* levels = r;
    LRESULT match = CB_ERR;
    for (LRESULT i = 0; i < count && match == CB_ERR; ++i) {
        EPropMaterial* f = FinishRecord(dialog, i);
        if (!f)
            return RC_FAIL;
        if (fabsf(f->flatGlossy[0] - r->flatGlossy[0]) <= 0.01f && fabsf(f->darkLight[0] - r->darkLight[0]) <= 0.01f &&
            fabsf(f->roughSmooth[0] - r->roughSmooth[0]) <= 0.01f) {
            match = i;
            levels = f;
        }
    }
    if (match == CB_ERR) {
        match = custom;
        if (EPropMaterial* c = custom == CB_ERR ? nullptr : FinishRecord(dialog, custom))
            memcpy(c, r, sizeof *r);
    }
    SendDlgItemMessageA(dialog, kFinishes, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
    // On a match the sliders show the finish's exact levels, while the edited record keeps its own
    // slightly different ones.
    if (moveSliders) {
        SliderSet(dialog, kFlatGlossy, levels->flatGlossy[0]);
        SliderSet(dialog, kDarkLight, levels->darkLight[0]);
        SliderSet(dialog, kRoughSmooth, levels->roughSmooth[0]);
    }
    return EdMaterialPreviewUpdate(dialog);
}

// Brings the shared preview material up to date with the record and redraws the control.
// MaterialScroll ignores a failure, whereas FinishChosen and ColourChoose then leave Apply as it
// was.
extern "C" ResultCode EdMaterialPreviewUpdate(HWND dialog)
{
    ResultCode rc = EdPreviewMaterialSet(Record(Edit()), &gPreviewMaterial);
    if (rc != RC_OK) {
        // The preview goes empty; the dialog goes on.
        ESObjViewDestroy(&gMaterial.view);
        return rc;
    }
    return EdDlgItemRedraw(dialog, EDPREVIEW_ID);
}

extern "C" ResultCode EdMaterialDialogFieldsRead(HWND dialog, EdPropEdit* edit)
{
    if (!dialog || !edit)
        return RC_FAIL;
    // The sliders' levels were stored as they moved; a mixed or untouched slider is not read
    // back, so it writes nothing.
    if (edit->count == 1 && (edit->changed & 0x1)) {
        if (int32_t rc = EditBoxUStringGet(dialog, kName, &edit->name); rc != 0)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode EdMaterialChangesGet(EdPropEdit* edit, EdPropEdit* baseline, int32_t colourMode)
{
    if (!edit || !baseline)
        return RC_FAIL;
    if (edit->count != 1 || (edit->name && baseline->name && UStrCmp(edit->name, baseline->name) == 0))
        edit->changed &= ~0x1u;
    // Both conditions are needed: a single part without a texture opens with colourMode 1 although
    // nobody asked for a removal. When both hold, a mask of 0x30 becomes 0x2010, as the removal
    // bit is added and 0x20 is taken out.
    if (colourMode == 1 && gMaterial.removalAsked) {
        edit->changed |= 0x2000;
        edit->changed &= ~0x20u;
    } else {
        edit->changed &= ~0x2000u;
    }
    return RC_OK;
}

// The material outlives each run of the dialog, so it is released here and not in MaterialEnd.
// Clearing the pointer makes a second call do nothing.
extern "C" void EdMaterialPreviewRelease(void)
{
    if (gPreviewMaterial)
        RenderMaterialRelease(gPreviewMaterial);
    gPreviewMaterial = nullptr;
}
