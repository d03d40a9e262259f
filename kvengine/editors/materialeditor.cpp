// The Material Editor: what differs among the own materials of the selected 3D parts, and the
// write of an edit to one part's own material (first made the part's own when it still comes
// from its catalog definition, or replaced by a new plain material when its texture goes).
#include <string.h>
#include "kvengine_private.h"
#include "core/scenebuild.h"

namespace {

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
    RPartInst* partTwin = entry->inst->twin;
    RPartInst* twin = material->twin;
    if (!partTwin || !twin)
        return RC_FAIL;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    int32_t partSlot = RDeclFind(def->contents, partTwin, nullptr);
    int32_t materialSlot = RDeclFind(partTwin->contents, twin, nullptr);
    if (defSlot < 0 || partSlot < 0 || materialSlot < 0)
        return RC_FAIL;
    uint16_t prefix[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(partSlot),
                                      static_cast<uint16_t>(materialSlot | RINSTPATH_OWN)};
    ResultCode rc = EdMaterialInstInitsRemove(material, changed);
    if (rc == RC_OK)
        rc = EdMaterialInstInitsRemove(twin, changed);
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

extern "C" int32_t EdColorRGBDiffers(const float* a, const float* b)
{
    if (!a || !b)
        return 0;
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1 : 0;
}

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
    for (const auto& o : kTextureOptions)
        if ((own->texture.flags ^ r->texture.flags) & o.flag)
            edit->differs |= o.bit;
    if (own->texture.tileWidth != r->texture.tileWidth)
        edit->differs |= 0x800;
    if (own->texture.tileHeight != r->texture.tileHeight)
        edit->differs |= 0x1000;
    return RC_OK;
}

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
        rc = EdMaterialInstNew(entry->file, entry->scene, entry->inst, edit, nullptr);
    } else {
        if (!declared) {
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
        const EPropMaterial current = *own;
        const EPropMaterial record = ItemRecord(*static_cast<const EPropMaterial*>(edit->record), current, changed);
        rc = MaterialWrite(entry, defFile, def, material, record, current, changed);
    }
    if (entry->file->modified == FILEMARK_CLEAN)
        entry->file->modified = FILEMARK_MODIFIED;
    return rc;
}
