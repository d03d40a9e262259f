// The Light Editor: what differs among the selected lights, and the write of an edit to one
// light.
#include "kvengine_private.h"

// Names compared without case; a missing name equals only a missing one.
extern "C" bool EdNamesDifferIgnoringCase(UStr a, UStr b)
{
    if (!a || !b)
        return a != b;
    return UStrCmpI(a, b) != 0;
}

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
    if (!entry || !entry->inst || !entry->file || !entry->scene || !edit || !edit->record)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    if ((edit->changed & 0x100) && edit->name) {
        if (ResultCode rc = ESummaryNameUpdate(entry->file, entry->inst, edit->name); rc != RC_OK)
            return rc;
    }
    ResultCode rc = EdInstPropsApply(entry->inst, entry->file, entry->scene, edit->record, edit->changed, 0);
    if (entry->file->modified == FILEMARK_CLEAN)
        entry->file->modified = FILEMARK_MODIFIED;
    return rc;
}
