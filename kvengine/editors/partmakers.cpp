// The makers of new definitions and instances that Insert Scene, Insert View and the image
// import share: a scene or view definition from an editor record, and an instance of a
// definition inside another definition.
#include <string.h>
#include "kvengine_private.h"

namespace {

// A copy of the string into the raw summary's slot; false when it cannot be made.
bool RawCopy(UStr* slot, UStr text)
{
    if (!text)
        return true;
    *slot = UStrBuild(nullptr, text);
    return *slot != nullptr;
}

} // namespace

extern "C" ResultCode EdDefSrcSlotSet(LHTable* decls, DefSrc* src, int32_t* slot)
{
    // The definition takes the slot the table will give it next; its add must take that one.
    if (!decls || !src || !slot || LHTableNextFreeSlot(decls, slot) < 0)
        return RC_FAIL;
    src->prefix[0] = static_cast<uint16_t>(*slot);
    src->prefix[1] = 0;
    src->prefixLength = 2;
    return RC_OK;
}

extern "C" ResultCode EdPartDefMake(RFile* file, EdPropEdit* edit, PartKind kind, RPartDef** out)
{
    if (!file || !edit || !out || !file->decls || !file->prop.summary)
        return RC_FAIL;
    *out = nullptr;
    DefSrc* src = DefSrcNew(kind);
    if (!src)
        return RC_NOMEM;
    ResultCode rc = RC_OK;
    if (!RawCopy(&src->summary->name, edit->name) || !RawCopy(&src->summary->info, edit->info))
        rc = RC_STRING;
    src->fileID = file->prop.summary->id;
    if (rc == RC_OK && edit->record) {
        if (kind == PART_SCENE)
            memcpy(src->props, edit->record, sizeof(EPropScene));
        else if (kind == PART_VIEW)
            memcpy(src->props, edit->record, sizeof(EPropView));
    }
    int32_t slot = -1;
    if (rc == RC_OK)
        rc = EdDefSrcSlotSet(file->decls, src, &slot);
    RPartDef* def = nullptr;
    if (rc == RC_OK)
        rc = DefMake(src, &def);
    int32_t after = -1;
    if (rc == RC_OK) {
        after = RFindLastPartDef(file->decls, kind);
        if (after < 0)
            after = RFindLastPartDef(file->decls, PART_SCENE);
        if (after < 0)
            rc = RC_FAIL;
    }
    bool added = false;
    if (rc == RC_OK) {
        int32_t at = LHTableAdd(file->decls, after, def);
        added = at >= 0;
        rc = at == slot ? RDeclContentsCompile(file, def, def) : RC_FAIL;
    }
    DefSrcDel(src);
    if (rc != RC_OK) {
        if (added)
            RPartDefSubPtrFromFile(file, def);
        if (def)
            RPartDefDel(def);
        return rc;
    }
    *out = def;
    return RC_OK;
}

extern "C" ResultCode EdPartInstMake(RFile* holderFile, RFile* sourceFile, RPartDef* holder, RPartDef* source,
                                     RPartInst** out)
{
    if (!holderFile || !sourceFile || !holder || !source || !out)
        return RC_FAIL;
    *out = nullptr;
    if (!holderFile->prop.summary || !sourceFile->prop.summary || !holder->summary || !source->summary)
        return RC_FAIL;
    InstDst* dst = InstDstNew(holder->kind);
    InstSrc* src = InstSrcNew(source->kind);
    UStr name = UStrNew('*');
    ResultCode rc = dst && src && name ? RC_OK : RC_NOMEM;
    if (rc == RC_OK)
        rc = InstDstInit(dst, name, &holderFile->prop.summary->id, &holder->summary->id);
    if (rc == RC_OK)
        rc = InstSrcInit(src, nullptr, &sourceFile->prop.summary->id, &source->summary->id, nullptr, nullptr);
    RPartInst* inst = nullptr;
    if (rc == RC_OK)
        rc = InstMake(dst, src, &inst);
    bool added = false;
    if (rc == RC_OK) {
        added = RPartInstAddToDecl(holder, inst) >= 0;
        rc = added ? RDeclContentsCompile(holderFile, holder, holder) : RC_FAIL;
    }
    InstDstDel(dst);
    InstSrcDel(src);
    UStrDel(name);
    if (rc != RC_OK) {
        if (added)
            RPartInstSubPtrFromDecl(holder, inst);
        RPartInstDel(inst);
        return rc;
    }
    *out = inst;
    return RC_OK;
}
