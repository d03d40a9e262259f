// The snap faces of a dragged 3D part: the short ordered list of faces its record names, the
// first of which the part is placed and turned by.
#include <stdlib.h>
#include <string.h>
#include "../core/scenebuild.h"

namespace {

// What each code stands for: which of the seven face points, and the inward direction.
struct FaceOfCode {
    EdFaceCode code;
    int32_t point;
    float direction[3];
};
const FaceOfCode kFaces[] = {
    {4, 1, {1, 0, 0}},  {5, 2, {-1, 0, 0}},  {6, 0, {1, 0, 0}},
    {8, 3, {0, 1, 0}},  {9, 4, {0, -1, 0}},  {10, 0, {0, 1, 0}},
    {12, 5, {0, 0, 1}}, {13, 6, {0, 0, -1}}, {14, 0, {0, 0, 1}},
};

} // namespace

extern "C" LList* EdFaceListNew(void)
{
    return LListNew();
}

// The faces were allocated by EdFaceAdd, so each is freed before the list itself goes.
extern "C" ResultCode EdFaceListDel(LList* list)
{
    if (!list)
        return RC_FAIL;
    while (LListItem* head = LListHead(list))
        free(LListItemSub(list, head));
    LListDel(list);
    return RC_OK;
}

// A code that is not in the list still gives RC_OK, so EdFaceAdd can call this without looking
// first. One match is enough, because EdFaceAdd keeps a code from being in the list twice.
extern "C" ResultCode EdFaceRemove(LList* list, EdFaceCode code)
{
    if (!list)
        return RC_FAIL;
    for (LListItem* it = LListHead(list); it; it = LListItemNext(it))
        if (static_cast<EdFace*>(it->data)->code == code) {
            free(LListItemSub(list, it));
            // The walk has to end here, since the item it stands on has just left the list.
            break;
        }
    return RC_OK;
}

// Point and direction are copied, three floats each, so the caller's arrays may be temporary. A
// face with the same code is taken out first, so adding a code again replaces its data and gives
// it a new place in the order.
extern "C" ResultCode EdFaceAdd(LList* list, EdFaceCode code, const float* point, const float* direction)
{
    if (!list || !point || !direction)
        return RC_FAIL;
    EdFaceRemove(list, code);
    auto* face = static_cast<EdFace*>(calloc(1, sizeof(EdFace)));
    if (!face)
        return RC_NOMEM;
    face->code = code;
    memcpy(face->point, point, sizeof face->point);
    memcpy(face->direction, direction, sizeof face->direction);
    if (!LListItemAdd(list, nullptr, face)) {
        free(face);
        return RC_FAIL;
    }
    return RC_OK;
}

extern "C" EdFace* EdFaceFirst(LList* list)
{
    LListItem* head = list ? LListHead(list) : nullptr;
    return head ? static_cast<EdFace*>(head->data) : nullptr;
}

// The word holds up to eight codes of four bits, lowest first, and ends at the first zero. 0x0D4
// gives code 4 (face point 1, direction +x), then 13 (point 6, direction -z). Codes without a row
// in kFaces are skipped. After a failure the faces added so far stay in the list for the caller to
// delete.
extern "C" ResultCode EdFaceListBuild(LList* list, uint32_t word, const float* points)
{
    if (!list || !points)
        return RC_FAIL;
    for (int shift = 0; shift < 32; shift += 4) {
        const EdFaceCode code = static_cast<EdFaceCode>((word >> shift) & 0xF);
        if (code == 0)
            break;
        for (const FaceOfCode& f : kFaces) {
            if (f.code != code)
                continue;
            ResultCode rc = EdFaceAdd(list, code, points + 3 * f.point, f.direction);
            if (rc != RC_OK)
                return rc;
        }
    }
    return RC_OK;
}

// Corners needs room for 24 floats and points for 21; both are derived from the one extent
// gathered over the clump's hierarchy.
extern "C" ResultCode EdFacePointsGet(RClump* box, float* corners, float* points)
{
    if (!box || !corners || !points)
        return RC_FAIL;
    float extent[6] = {};
    RenderClumpForAllInHierarchy(box, EBBoxCalculateLocal, extent);
    EdBoxCorners(extent, corners);
    return EdBoxFacePoints(corners, points);
}
