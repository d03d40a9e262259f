// Declaring and compiling: part instances are tied to their definitions once a file is read,
// and every node and part definition gets one flat data block, the data of its contents laid
// end to end with its own initialisers applied.
#include <stdio.h>
#include <string.h>
#include <unordered_set>
#include "runtime.h"
#include "stringids.h"
#include "rmem.h"
#include "uishell.h"

namespace {

// What one RFileCompile has compiled so far: a definition of that file that a later one
// uses is compiled first, whatever their order in the declaration table.
struct CompileRun {
    RFile* file = nullptr;
    std::unordered_set<const void*> done;
    std::unordered_set<const void*> busy;
};
CompileRun* gRun = nullptr;

bool Found(ResultCode rc)
{
    return rc == RC_OK || rc == RC_FOUND_BY_ID;
}

// One definition of the declaration table, as RFileCompile compiles it.
ResultCode DeclCompile(RFile* file, void* decl)
{
    switch (RDeclCode(decl)) {
    case DECL_NODE_DEF: {
        ResultCode rc = RDeclContentsCompile(file, decl, decl);
        if (!Found(rc))
            return rc;
        ResultCode again = RNodeInstConstructors(decl, decl);
        return again != RC_OK ? again : rc;
    }
    case DECL_PART_DEF:
        return RDeclContentsCompile(file, decl, decl);
    default:
        return RC_OK;
    }
}

// Compiles def first when the running RFileCompile has not reached it yet.
ResultCode DependencyCompile(RFile* defFile, void* def)
{
    if (!gRun || defFile != gRun->file || gRun->done.count(def))
        return RC_OK;
    // A definition that contains itself has no layout.
    if (gRun->busy.count(def))
        return RC_FAIL;
    try {
        gRun->busy.insert(def);
    } catch (...) {
        return RC_NOMEM;
    }
    ResultCode rc = DeclCompile(defFile, def);
    gRun->busy.erase(def);
    if (Found(rc)) {
        try {
            gRun->done.insert(def);
        } catch (...) {
            return RC_NOMEM;
        }
    }
    return rc;
}

// Resolves an instance's definition and, inside a file compile, compiles it first when needed.
ResultCode DefResolve(RFile* file, void* inst, RFile** defFile, void** def)
{
    ResultCode rc = RDefFromInst(file, inst, defFile, def);
    if (!Found(rc))
        return rc;
    if (!RIsDefCode(RDeclCode(*def)))
        return RC_FAIL;
    ResultCode dep = DependencyCompile(*defFile, *def);
    return Found(dep) ? rc : dep;
}

// Grows owner's block by size bytes; where the new bytes start.
ResultCode BlockGrow(void* owner, int32_t size, uint8_t** at)
{
    int32_t* have = nullptr;
    uint8_t** data = nullptr;
    if (!RDefBlockRef(owner, &have, &data) || size < 0)
        return RC_FAIL;
    if (*have < 0 || size > INT32_MAX - *have)
        return RC_NOMEM;
    uint8_t* grown = static_cast<uint8_t*>(RMemRealloc(*data, static_cast<size_t>(*have) + size));
    if (!grown)
        return RC_NOMEM;
    *data = grown;
    *at = grown + *have;
    *have += size;
    return RC_OK;
}

// The property-record offset word of event, action and part definitions.
int32_t* PropOffsetRef(void* def)
{
    switch (RDeclCode(def)) {
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF: return &static_cast<REventDef*>(def)->propOffset;
    case DECL_PART_DEF: return &static_cast<RPartDef*>(def)->propOffset;
    default: return nullptr;
    }
}

// Gives an instance without a summary one with its definition's short name.
ResultCode SummaryGive(void* inst, void* def)
{
    RSummaryBasic** ref = RInstSummaryRef(inst);
    if (!ref || *ref)
        return RC_OK;
    RSummaryBasic* s = RSummaryBasicNew();
    if (!s)
        return RC_NOMEM;
    RSummary** ds = RDefSummaryRef(def);
    if (ds && *ds)
        RSummaryBasicRSummaryCpy(s, *ds);
    *ref = s;
    return RC_OK;
}

// Folds a walk's step results into its result: 8 is remembered, any other failure ends the
// walk with it (false).
template <size_t N> bool StepsFold(const ResultCode (&steps)[N], ResultCode* result)
{
    for (ResultCode rc : steps) {
        if (rc == RC_FOUND_BY_ID) {
            *result = rc;
        } else if (rc != RC_OK) {
            *result = rc;
            return false;
        }
    }
    return true;
}

// Compiles an initialiser and, when wanted, applies it to the owner's block. One that does
// not compile or apply is passed over: 0, or 8 when its lookup had to search.
ResultCode InitCompile(RFile* file, void* owner, RInstInit* init, bool apply)
{
    if (init->state == PARTSTATE_GONE)
        return RC_OK;
    ResultCode rc = RInstInitCompile(file, init);
    if (!Found(rc))
        return RC_OK;
    if (apply) {
        int32_t* size = nullptr;
        uint8_t** data = nullptr;
        if (!RDefBlockRef(owner, &size, &data) || RInstInitLink(*data, *size, init) != RC_OK)
            return RC_OK;
    }
    return rc;
}

} // namespace

bool RDefBlockRef(void* def, int32_t** size, uint8_t*** data)
{
    switch (RDeclCode(def)) {
    case DECL_NODE_DEF:
        *size = &static_cast<RNodeDef*>(def)->dataSize;
        *data = &static_cast<RNodeDef*>(def)->data;
        return true;
    case DECL_EVENT_DEF:
    case DECL_ACTION_DEF:
        *size = &static_cast<REventDef*>(def)->dataSize;
        *data = &static_cast<REventDef*>(def)->data;
        return true;
    case DECL_PART_DEF:
        *size = &static_cast<RPartDef*>(def)->dataSize;
        *data = &static_cast<RPartDef*>(def)->data;
        return true;
    default:
        return false;
    }
}

ResultCode RDeclDataAppend(void* owner, void* def)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    if (!RDefBlockRef(def, &size, &data) || *size < 0)
        return RC_FAIL;
    int32_t n = *size;
    if (n == 0)
        return RC_OK;
    if (!*data)
        return RC_FAIL;
    uint8_t* at = nullptr;
    ResultCode rc = BlockGrow(owner, n, &at);
    if (rc != RC_OK)
        return rc;
    // Read through the definition's word only now: when it is the owner itself, growing has
    // moved its block (its first n bytes are the ones to copy).
    memcpy(at, *data, static_cast<size_t>(n));
    return RC_OK;
}

// ---- Declaring ---------------------------------------------------------------------------

extern "C" ResultCode RDeclContentsInit(RFile* file, void* decl)
{
    LHTable** contents = RDeclContentsRef(decl);
    if (!file || !contents)
        return RC_FAIL;
    if (!*contents)
        return RC_OK;
    for (int32_t slot = LHTableHead(*contents); slot >= 0; slot = LHTableItemNext(*contents, slot)) {
        void* obj = LHTableItemGet(*contents, slot);
        if (RDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* p = static_cast<RPartInst*>(obj);
        if (RPartInstInit(file, p) != RC_OK)
            p->state = PARTSTATE_GONE;
    }
    return RC_OK;
}

extern "C" ResultCode RFileDeclsInit(RFile* file)
{
    if (!file)
        return RC_FAIL;
    LHTable* decls = file->decls;
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        void* obj = LHTableItemGet(decls, slot);
        if (RDeclCode(obj) == DECL_PART_DEF)
            RDeclContentsInit(file, obj);
    }
    return RC_OK;
}

// ---- Compiling ------------------------------------------------------------------------------

extern "C" ResultCode RFileCompile(RFile* file)
{
    if (!file)
        return RC_FAIL;
    RProgressBarShow(IDS_COMPILING, file->file ? file->file->name : nullptr);
    SEProgressBarValueReset();

    CompileRun run;
    run.file = file;
    CompileRun* outer = gRun;
    gRun = &run;
    LHTable* decls = file->decls;
    int32_t n = decls ? decls->slotCount : 0;
    ResultCode result = RC_OK;
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        void* obj = LHTableItemGet(decls, slot);
        ResultCode rc = RC_OK;
        if (!run.done.count(obj)) {
            try {
                run.busy.insert(obj);
            } catch (...) {
                rc = RC_NOMEM;
            }
            if (rc == RC_OK)
                rc = DeclCompile(file, obj);
            run.busy.erase(obj);
            if (Found(rc)) {
                try {
                    run.done.insert(obj);
                } catch (...) {
                    rc = RC_NOMEM;
                }
            }
        }
        if (rc == RC_FOUND_BY_ID) {
            result = rc;
        } else if (rc != RC_OK) {
            gRun = outer;
            SEProgressBarHide();
            return rc;
        }
        if (n > 0)
            SEProgressBarValueSet(static_cast<uint16_t>(100.0 / n * (slot + 1)));
    }
    gRun = outer;
    SEProgressBarHide();
    return result;
}

extern "C" ResultCode RDeclContentsCompile(RFile* file, void* owner, void* container)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    LHTable** contents = RDeclContentsRef(container);
    if (!file || !contents || !RDefBlockRef(owner, &size, &data))
        return RC_FAIL;
    bool top = owner == container;
    if (top) {
        RMemFree(*data);
        *data = nullptr;
        *size = 0;
        if (int32_t* prop = PropOffsetRef(container))
            *prop = -1;
    }
    if (!*contents)
        return RC_OK;
    LHTable* table = *contents;
    ResultCode result = RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        ResultCode steps[3] = {RC_OK, RC_OK, RC_OK};
        switch (RDeclCode(obj)) {
        case DECL_NODE_INST: {
            RNodeInst* node = static_cast<RNodeInst*>(obj);
            if (slot == 0)
                if (int32_t* prop = PropOffsetRef(container))
                    *prop = *size;
            steps[0] = RNodeInstCompile(file, owner, node);
            if (Found(steps[0]))
                steps[1] = RDeclContentsCompile(file, owner, node);
            if (Found(steps[0]) && Found(steps[1]))
                steps[2] = RNodeInstConstructors(owner, node);
            break;
        }
        case DECL_PART_INST: {
            RPartInst* part = static_cast<RPartInst*>(obj);
            if (part->state == PARTSTATE_GONE)
                break;
            steps[0] = RPartInstCompile(file, owner, part);
            if (Found(steps[0]))
                steps[1] = RDeclContentsCompile(file, owner, part);
            break;
        }
        case DECL_INST_INIT:
            steps[0] = InitCompile(file, owner, static_cast<RInstInit*>(obj), top);
            break;
        default:
            return result;
        }
        if (!StepsFold(steps, &result))
            return result;
    }
    return result;
}

extern "C" ResultCode RDeclContentsRecompile(RFile* file, void* owner, void* container)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    LHTable** contents = RDeclContentsRef(container);
    if (!file || !contents || !RDefBlockRef(owner, &size, &data))
        return RC_FAIL;
    if (!*contents)
        return RC_OK;
    LHTable* table = *contents;
    ResultCode result = RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        ResultCode steps[2] = {RC_OK, RC_OK};
        switch (RDeclCode(obj)) {
        case DECL_NODE_INST:
            steps[0] = RDeclContentsRecompile(file, owner, obj);
            if (Found(steps[0]))
                steps[1] = RNodeInstConstructors(owner, obj);
            break;
        case DECL_PART_INST:
            if (static_cast<RPartInst*>(obj)->state != PARTSTATE_GONE)
                steps[0] = RDeclContentsRecompile(file, owner, obj);
            break;
        case DECL_INST_INIT:
            steps[0] = InitCompile(file, owner, static_cast<RInstInit*>(obj), owner == container);
            break;
        default:
            return result;
        }
        if (!StepsFold(steps, &result))
            return result;
    }
    return result;
}

extern "C" ResultCode RNodeInstCompile(RFile* file, void* owner, RNodeInst* node)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    if (!file || RDeclCode(node) != DECL_NODE_INST || !RDefBlockRef(owner, &size, &data))
        return RC_FAIL;
    node->dataLoc = *size;
    int32_t zeros = -1;
    switch (node->defIndex) {
    case PRIM_NONE: zeros = 0; break;
    case PRIM_INT32:
    case PRIM_WORD32:
    case PRIM_FLOAT: zeros = 4; break;
    case PRIM_BYTE: zeros = 1; break;
    default: break;
    }
    if (zeros >= 0) {
        uint8_t* at = nullptr;
        if (zeros == 0)
            return RC_OK;
        ResultCode rc = BlockGrow(owner, zeros, &at);
        if (rc == RC_OK)
            memset(at, 0, static_cast<size_t>(zeros));
        return rc;
    }
    if (node->defIndex < 0)
        return RC_FAIL;   // unresolved, or -104, -107 and other primitives that are not compiled
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = DefResolve(file, node, &defFile, &def);
    if (!Found(rc))
        return rc;
    ResultCode s = SummaryGive(node, def);
    if (s != RC_OK)
        return s;
    ResultCode appended = RDeclDataAppend(owner, def);
    return appended != RC_OK ? appended : rc;
}

extern "C" ResultCode RNodeInstConstructors(void* owner, void* node)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    LHTable** contents = RDeclContentsRef(node);
    if (!contents || !RDefBlockRef(owner, &size, &data))
        return RC_FAIL;
    if (!*contents)
        return RC_OK;
    for (int32_t slot = LHTableHead(*contents); slot >= 0; slot = LHTableItemNext(*contents, slot)) {
        void* obj = LHTableItemGet(*contents, slot);
        if (RDeclCode(obj) != DECL_INST_INIT)
            continue;
        RInstInit* init = static_cast<RInstInit*>(obj);
        // One whose path did not compile is passed over, as compiling does.
        if (init->state == PARTSTATE_GONE || init->targetOffset < 0 || init->targetSize < 0)
            continue;
        ResultCode rc = RInstInitLink(*data, *size, init);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode RPartInstCompile(RFile* file, void* owner, RPartInst* part)
{
    int32_t* size = nullptr;
    uint8_t** data = nullptr;
    if (!file || RDeclCode(part) != DECL_PART_INST || !RDefBlockRef(owner, &size, &data))
        return RC_FAIL;
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = DefResolve(file, part, &defFile, &def);
    if (!Found(rc))
        return rc;
    int32_t at = *size;
    part->dataLoc = at;
    int32_t* prop = PropOffsetRef(def);
    part->propLoc = prop && *prop >= 0 ? *prop + at : -1;
    ResultCode appended = RDeclDataAppend(owner, def);
    return appended != RC_OK ? appended : rc;
}
