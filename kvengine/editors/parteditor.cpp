// The 3D Part Editor: what differs among the selected parts, and the write of an edit to one
// part.
#include "kvengine_private.h"

extern "C" ResultCode EdPartDiff(RPartInst* part, RFile* file, EdPropEdit* edit)
{
    if (!part || !file || !edit || !edit->record)
        return RC_FAIL;
    const auto* own = static_cast<const EPropPart*>(EInstProps(part));
    if (!own)
        return RC_FAIL;
    const auto* r = static_cast<const EPropPart*>(edit->record);
    if (EdNamesDifferIgnoringCase(ESummaryNameGet(file, part), edit->name))
        edit->differs |= 0x1;
    for (int i = 0; i < 3; ++i) {
        if (own->position[i] != r->position[i])
            edit->differs |= 0x2u << i;
        if (own->orientation[i] != r->orientation[i])
            edit->differs |= 0x10u << i;
        if (own->size[i] != r->size[i])
            edit->differs |= 0x80u << i;
    }
    if (own->lock != r->lock)
        edit->differs |= 0x400;
    return RC_OK;
}

extern "C" ResultCode EdPartApply(EdSelListEntry* entry, EdPropEdit* edit)
{
    if (!entry || !entry->inst || !entry->file || !entry->scene || !edit || !edit->record)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    if ((edit->changed & 0x1) && edit->name) {
        if (ResultCode rc = ESummaryNameUpdate(entry->file, entry->inst, edit->name); rc != RC_OK)
            return rc;
    }
    ResultCode rc = EdInstPropsApply(entry->inst, entry->file, entry->scene, edit->record, edit->changed, 0);
    // The initialisers are in the file whatever the rebuild made of them.
    if (entry->file->modified == FILEMARK_CLEAN)
        entry->file->modified = FILEMARK_MODIFIED;
    ResultCode sync = EdModeLockSync();
    return rc != RC_OK ? rc : sync;
}
