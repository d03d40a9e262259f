// Moving, lifting, placing, turning and resizing the ghosts of a running drag. The lead ghost
// (the drag list's tail) decides where the group goes; every ghost then gets the same move,
// applied to its pieces (ghost clump, box, ghost light, handles) and written into its working
// record with the changed fields marked. A ghost whose lock word refuses a kind of change
// stays where it is.
#include <math.h>
#include <string.h>
#include <initializer_list>
#include "../core/scenebuild.h"

namespace {

constexpr float kPi = 3.1415927f;
// Scale of the lift in EdDragLift: 75 pixels of vertical mouse travel move the group by one length
// of the camera's at vector, 150 pixels by two.
constexpr float kPixelsPerMetre = 75.0f;
// EdDragRotate tests all three locks at once; the other methods test only the lock for their own
// kind of change.
constexpr uint32_t kLockAny = LOCK_POSITION | LOCK_ORIENTATION | LOCK_SIZE;

// Changed-field bits of the working records.
constexpr uint32_t kPartPosition[3] = {0x2, 0x4, 0x8};
// The three bits of kPartPosition together, 0x2 | 0x4 | 0x8 = 0x0E; keep both in step.
constexpr uint32_t kPartPositionAll = 0x0E;
constexpr uint32_t kPartOrientation = 0x70;
constexpr uint32_t kPartSize[3] = {0x80, 0x100, 0x200};
// Bit values belong to the record's kind: 0x8 is the whole position here but only the z position
// in a part's record, so the kind must be known before a bit is set.
constexpr uint32_t kLightPosition = 0x8;
constexpr uint32_t kLightDirection = 0x10;

// A renderer matrix for one use.
class Matrix {
public:
    // Creation can fail and leave a null pointer, so callers test the object before using get().
    Matrix() : m_(RenderMatrixCreate()) {}
    ~Matrix()
    {
        if (m_)
            RenderMatrixDestroy(m_);
    }
    // A copy would hold the same pointer and the destructor would destroy the matrix twice.
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    RMtx* get() const { return m_; }
    explicit operator bool() const { return m_ != nullptr; }

private:
    RMtx* m_;
};

// The record pointer is untyped and only the kind tells what it points to. Other kinds give null
// here, which callers use as the test for a part.
EPropPart* PartRecord(const EdDragItem* g)
{
    return g->kind == PART_3D ? static_cast<EPropPart*>(g->record) : nullptr;
}

EPropLight* LightRecord(const EdDragItem* g)
{
    return g->kind == PART_LIGHT ? static_cast<EPropLight*>(g->record) : nullptr;
}

bool Locked(const EdDragItem* g, uint32_t group)
{
    const EPropPart* r = PartRecord(g);
    // True when at least one bit of the group is set. A ghost that is not a part has no lock word
    // here and counts as unlocked.
    return r && (r->lock & group);
}

bool IsZero(const float* v)
{
    // An exact comparison, so the smallest nonzero move still counts as a move.
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

bool BoxPosition(const EdDragItem* g, float* p)
{
    RVec v;
    if (!RenderClumpPositionGet(g->box, &v))
        return false;
    // Written only on success; after a failure p keeps what it had.
    p[0] = v.x, p[1] = v.y, p[2] = v.z;
    return true;
}

// The pieces of a ghost transformed by m after their own matrices.
void PiecesTransform(EdDragItem* g, const RMtx* m, bool light)
{
    if (g->ghostClump)
        RenderClumpTransform(g->ghostClump, m, RCOMBINE_AFTER);
    RenderClumpTransform(g->box, m, RCOMBINE_AFTER);
    // Callers pass false for light where only the part's geometry changes, as in a resize.
    if (light && g->ghostLight)
        RenderLightTransform(g->ghostLight, m, RCOMBINE_AFTER);
    if (g->handles)
        EdHandlesTransform(g->handles, m, RCOMBINE_AFTER);
}

// The pieces moved by v, with m made by the caller.
bool PiecesTranslate(EdDragItem* g, RMtx* m, const float* v)
{
    const RVec by = {v[0], v[1], v[2]};
    // REPLACE discards what m held, so a caller may pass a used matrix. Afterwards m still holds
    // this translation.
    if (!RenderMatrixTranslate(m, &by, RCOMBINE_REPLACE))
        return false;
    PiecesTransform(g, m, true);
    return true;
}

// translate(-centre), rotate(axis, degrees), translate(+centre).
bool TurnAbout(RMtx* m, const float* centre, const float* axis, float degrees)
{
    // The rotation works about the origin, so the centre is brought there first and put back
    // afterwards. With centre (2,0,0) and a half turn about y, the point (3,0,0) goes to (1,0,0),
    // then (-1,0,0), and ends at (1,0,0).
    const RVec back = {-centre[0], -centre[1], -centre[2]};
    const RVec forth = {centre[0], centre[1], centre[2]};
    const RVec about = {axis[0], axis[1], axis[2]};
    // The first step replaces the old contents and the other two are combined after it; changing
    // this order turns about another point. The first failure stops the chain and leaves m half
    // built, so callers must not apply it then.
    return RenderMatrixTranslate(m, &back, RCOMBINE_REPLACE) &&
           RenderMatrixRotate(m, &about, degrees, RCOMBINE_AFTER) && RenderMatrixTranslate(m, &forth, RCOMBINE_AFTER);
}

// A turned ghost's record: a light's direction and position, a part's orientation and the
// position axes in mask.
ResultCode TurnRecord(EdDragItem* g, uint32_t positionMask)
{
    float q[3];
    // The new values are read from the box, so the pieces must already have been transformed when
    // this is called.
    if (!BoxPosition(g, q))
        return RC_FAIL;
    if (EPropLight* light = LightRecord(g)) {
        RVec d;
        // Without a ghost light, or when its direction cannot be read, the recorded direction and
        // its bit stay as they were; the position is still written.
        if (g->ghostLight && RenderLightDirectionGet(g->ghostLight, &d)) {
            light->direction[0] = d.x, light->direction[1] = d.y, light->direction[2] = d.z;
            g->changed |= kLightDirection;
        }
        // A light has one bit for its whole position, so positionMask plays no part here.
        memcpy(light->position, q, sizeof q);
        g->changed |= kLightPosition;
        return RC_OK;
    }
    EPropPart* part = PartRecord(g);
    if (!part)
        return RC_OK;
    // An axis outside the mask keeps its recorded value and is not marked, even if the box reads
    // back slightly differently.
    for (int a = 0; a < 3; ++a)
        if (positionMask & kPartPosition[a]) {
            part->position[a] = q[a];
            g->changed |= kPartPosition[a];
        }
    // This runs after the position is written, so when it fails the position changes stay and only
    // the orientation bit is missing.
    ResultCode rc = EdOrientationReadBack(g->box, part->orientation);
    if (rc == RC_OK)
        g->changed |= kPartOrientation;
    return rc;
}

// f (list, lead) on the running drag: 0 without a drag, 1 for a list without a lead.
template <typename F>
ResultCode WithDrag(F f)
{
    // Without a drag f is never called, so its argument checks do not run either and the result is
    // RC_OK.
    LList* list = EdDragListGet();
    if (!list)
        return RC_OK;
    LListItem* tail = LListTail(list);
    EdDragItem* lead = tail ? static_cast<EdDragItem*>(tail->data) : nullptr;
    return lead ? f(list, lead) : RC_FAIL;
}

// Every ghost, lead first; the first failure stops.
template <typename F>
ResultCode ForEachGhost(LList* list, F f)
{
    // The walk goes from the tail, where the lead is, to the head. Ghosts handled before a failure
    // keep their change; nothing is rolled back.
    for (LListItem* it = LListTail(list); it; it = LListItemPrev(it)) {
        ResultCode rc = f(static_cast<EdDragItem*>(it->data));
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

// A target corrected by the scene's alignment: part snap, then grid snap when the part snap
// moved nothing.
ResultCode TargetSnap(EdDragItem* lead, float* target, EditModeFlags mode, RPartInst* scene)
{
    // A scene without a record has no alignment settings, so the target passes through unchanged.
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    if (!record)
        return RC_OK;
    int32_t snapped = 0;
    ResultCode rc = RC_OK;
    // With a null base the target is measured from the position of the lead's box.
    if (mode & EDITMODE_ALIGN_PART)
        rc = EdSnapToParts(lead, target, nullptr, &record->align, &snapped);
    // One axis caught by a part is enough to skip the grid on all three. A face that is already
    // flush, with offset 0, also sets snapped.
    if (rc == RC_OK && (mode & EDITMODE_ALIGN_GRID) && !snapped)
        rc = EdSnapToGrid(lead->box, target, &record->grid, &snapped);
    return rc;
}

// Every ghost moved by where the lead's box goes: to the target.
ResultCode GroupMoveTo(LList* list, EdDragItem* lead, const float* target)
{
    float at[3];
    if (!lead->box || !BoxPosition(lead, at))
        return RC_FAIL;
    // Worked out once before the walk, because the lead moves first and its position would then no
    // longer give the offset. Lead at (1,0,2) and target (4,0,2) give (3,0,0) for every ghost,
    // which keeps the spacing of the group.
    const float v[3] = {target[0] - at[0], target[1] - at[1], target[2] - at[2]};
    return ForEachGhost(list, [&](EdDragItem* g) -> ResultCode { return EdDragItemTranslate(g, v); });
}

// The direction of the lead's first snap face in world coordinates (up for a light or a part
// without faces), normalised.
bool LeadAxis(EdDragItem* lead, const RMtx* world, float* axis)
{
    // The default is the box's own y axis; the world matrix below turns it along with the box.
    RVec d = {0.0f, 1.0f, 0.0f};
    if (const EdFace* face = lead->kind == PART_3D ? EdFaceFirst(lead->faces) : nullptr)
        d = RVec{face->direction[0], face->direction[1], face->direction[2]};
    // Normalising takes out a scale that the world matrix may carry.
    if (!RenderVectorTransform(&d, world) || !RenderVectorNormalize(&d))
        return false;
    axis[0] = d.x, axis[1] = d.y, axis[2] = d.z;
    return true;
}

float BoxCentre(const float* box, int a)
{
    // The box holds its minimum in 0 to 2 and its maximum in 3 to 5, so a + 3 is the same axis on
    // the other side. Minimum 2 and maximum 6 give 4.
    return box[a] + (box[a + 3] - box[a]) / 2.0f;
}

// The handle's axis: 0 x, 1 y, 2 z; -1 for no handle id; lower: the face of the box's minimum.
int HandleAxis(int32_t id, bool* lower)
{
    // The ids are single bits, a pair for each axis with the lower face first. For any other id
    // *lower is left alone, so callers set it beforehand.
    switch (id) {
    case 1: *lower = true; return 0;
    case 2: *lower = false; return 0;
    case 4: *lower = true; return 1;
    case 8: *lower = false; return 1;
    case 16: *lower = true; return 2;
    case 32: *lower = false; return 2;
    default: return -1;
    }
}

} // namespace

// The box's world matrix is reduced to a pure rotation, taken apart into axis and angle, built
// again from these and only then read as Euler angles. The orientation is written only after every
// renderer call has succeeded.
extern "C" ResultCode EdOrientationReadBack(RClump* box, float orientation[3])
{
    if (!box || !orientation)
        return RC_FAIL;
    Matrix world, unit, turn;
    if (!world || !unit || !turn)
        return RC_RENDER;
    if (!RenderClumpWorldMatrixGet(box, world.get()))
        return RC_FAIL;
    RVec axis;
    float degrees = 0.0f;
    float e[16];
    // Orthonormalising removes the scale, and rebuilding from axis and angle leaves out the
    // translation, so e holds the rotation alone.
    if (!RenderMatrixOrthonormalize(unit.get(), world.get()) || !RenderMatrixRotationGet(unit.get(), &axis, &degrees) ||
        !RenderMatrixRotate(turn.get(), &axis, degrees, RCOMBINE_REPLACE) || !RenderMatrixElementsGet(turn.get(), e))
        return RC_RENDER;
    EulerAngles angles;
    EulerFromMatrix(&angles, e, 21);
    // The builder turns by the record's angles the other way round.
    orientation[0] = angles.x / kPi * 180.0f * -1.0f;
    // Radians to degrees with the sign turned: half of pi becomes -90.
    orientation[1] = angles.y / kPi * 180.0f * -1.0f;
    orientation[2] = angles.z / kPi * 180.0f * -1.0f;
    return RC_OK;
}

extern "C" ResultCode EdDragItemTranslate(EdDragItem* g, const float* v)
{
    if (!g || !g->box || !v)
        return RC_FAIL;
    // A refused move reports success, so that a locked ghost does not stop the walk over the
    // group.
    if (Locked(g, LOCK_POSITION))
        return RC_OK;
    Matrix m;
    if (!m || !PiecesTranslate(g, m.get(), v))
        return RC_RENDER;
    // The record gets the same offset as the pieces instead of a value read back from the box.
    if (EPropLight* light = LightRecord(g)) {
        if (!IsZero(v)) {
            for (int a = 0; a < 3; ++a)
                light->position[a] += v[a];
            g->changed |= kLightPosition;
        }
    } else if (EPropPart* part = PartRecord(g)) {
        // Each axis has its own bit: v = (0,2,0) changes only position[1] and sets 0x4.
        for (int a = 0; a < 3; ++a)
            if (v[a] != 0.0f) {
                part->position[a] += v[a];
                g->changed |= kPartPosition[a];
            }
    }
    return RC_OK;
}

extern "C" ResultCode EdDragItemMoveTo(EdDragItem* g, const float* position)
{
    float at[3];
    if (!g || !g->box || !position)
        return RC_FAIL;
    if (!BoxPosition(g, at))
        return RC_FAIL;
    // Turned into an offset so that the lock test, the pieces and the record are all handled by
    // EdDragItemTranslate.
    const float v[3] = {position[0] - at[0], position[1] - at[1], position[2] - at[2]};
    return EdDragItemTranslate(g, v);
}

extern "C" ResultCode EdDragMove(float* target, EditModeFlags mode, RPartInst* scene)
{
    return WithDrag([&](LList* list, EdDragItem* lead) -> ResultCode {
        ResultCode rc;
        if (!target)
            return RC_FAIL;
        // Snapping writes into target, so the caller gets the corrected position back. A lead
        // without a box skips this and is refused by GroupMoveTo.
        if (lead->box && (rc = TargetSnap(lead, target, mode, scene)) != RC_OK)
            return rc;
        return GroupMoveTo(list, lead, target);
    });
}

extern "C" ResultCode EdDragLift(float* point, const POINT* last, const POINT* present, EditModeFlags mode,
                                 RPartInst* scene, RPartInst* view)
{
    return WithDrag([&](LList* list, EdDragItem* lead) -> ResultCode {
        ResultCode rc;
        const RViewRender* render = static_cast<const RViewRender*>(EInstRender(view, PART_VIEW));
        RVec at;
        if (!point || !last || !present || !render || !RenderCameraAtGet(render->camera, &at))
            return RC_FAIL;
        // Window y grows downwards, so moving the mouse up gives a positive t: from y 300 to y 225
        // is 75 pixels, t = 1.
        const float t = static_cast<float>(last->y - present->y) / kPixelsPerMetre;
        point[0] += t * at.x;
        point[1] += t * at.y;
        point[2] += t * at.z;
        // Only this copy is snapped; point keeps the free position for the caller. If the snapped
        // value went back instead, small mouse steps could be pulled to the same grid line again
        // and again and never add up to leave it.
        float to[3] = {point[0], point[1], point[2]};
        if (lead->box && (rc = TargetSnap(lead, to, mode, scene)) != RC_OK)
            return rc;
        return GroupMoveTo(list, lead, to);
    });
}

extern "C" ResultCode EdDragItemPlace(EdDragItem* g, const float* v, const float* axis, const float* pivot, float angle)
{
    if (!g || !g->box || !v || !axis || !pivot)
        return RC_FAIL;
    if (Locked(g, LOCK_POSITION))
        return RC_OK;
    Matrix m;
    // The move comes first; the turn below then works about the moved pivot.
    if (!m || !PiecesTranslate(g, m.get(), v))
        return RC_RENDER;
    // Only parts turn here. A zero axis or angle, as EdDragPlace passes without a face or with
    // part alignment, means a move alone.
    if (g->kind == PART_3D && EVectorLength(axis) != 0.0f && angle != 0.0f) {
        // The pivot arrives as it was before the move: pivot (1,0,0) with v (0,2,0) turns about
        // (1,2,0).
        const float centre[3] = {pivot[0] + v[0], pivot[1] + v[1], pivot[2] + v[2]};
        if (!TurnAbout(m.get(), centre, axis, angle))
            return RC_RENDER;
        PiecesTransform(g, m.get(), false);
    }
    // A light that did not move keeps its record unmarked.
    if (g->kind == PART_LIGHT && IsZero(v))
        return RC_OK;
    uint32_t positions = 0;
    for (int a = 0; a < 3; ++a)
        if (v[a] != 0.0f)
            positions |= kPartPosition[a];
    return TurnRecord(g, positions);
}

extern "C" ResultCode EdDragPlace(float* hit, const float* normal, EditModeFlags mode, RPartInst* scene)
{
    return WithDrag([&](LList* list, EdDragItem* lead) -> ResultCode {
        ResultCode rc;
        float p[3];
        if (!hit || !normal || !lead->box || !BoxPosition(lead, p))
            return RC_FAIL;
        // f is the point of the lead that goes to the hit: the box's position, or the first snap
        // face's point when there is one.
        float f[3] = {p[0], p[1], p[2]};
        float axis[3] = {0.0f, 0.0f, 0.0f};
        float angle = 0.0f;
        const EdFace* face = lead->kind == PART_3D ? EdFaceFirst(lead->faces) : nullptr;
        if (face) {
            Matrix own;
            if (!own)
                return RC_RENDER;
            if (!RenderClumpMatrixGet(lead->box, own.get()))
                return RC_FAIL;
            RVec point = {face->point[0], face->point[1], face->point[2]};
            // The face point is stored in the part's own frame and has to be taken through the
            // box's matrix before it can be compared with the hit.
            RenderPointTransform(&point, own.get());
            f[0] = point.x, f[1] = point.y, f[2] = point.z;
            // Part alignment corrects the hit and leaves the turn at zero; without it the hit
            // stays and the turn towards the normal is computed. The two are never combined.
            if (mode & EDITMODE_ALIGN_PART) {
                const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
                int32_t snapped = 0;
                // f is passed as the base because the hit is meant for the face point; with the
                // box's position the lead's box would be tested in the wrong place.
                if (record && (rc = EdSnapToParts(lead, hit, f, &record->align, &snapped)) != RC_OK)
                    return rc;
            } else if ((rc = EdSnapFaceTurn(lead, normal, axis, &angle)) != RC_OK) {
                return rc;
            }
        }
        const float v[3] = {hit[0] - f[0], hit[1] - f[1], hit[2] - f[2]};
        // p is the lead's position before the move, and EdDragItemPlace adds v to it itself. All
        // ghosts share this one pivot.
        return ForEachGhost(list,
                            [&](EdDragItem* g) -> ResultCode { return EdDragItemPlace(g, v, axis, p, angle); });
    });
}

extern "C" ResultCode EdDragItemTurn(EdDragItem* g, float angle, const float* centre, const float* axis)
{
    if (!g || !g->box || !centre || !axis)
        return RC_FAIL;
    // Nothing to turn and a refused turn both report success and leave the record unmarked.
    if (angle == 0.0f || EVectorLength(axis) == 0.0f || Locked(g, LOCK_ORIENTATION))
        return RC_OK;
    Matrix m;
    if (!m || !TurnAbout(m.get(), centre, axis, angle))
        return RC_RENDER;
    PiecesTransform(g, m.get(), true);
    // A turn about a distant centre also moves the ghost, so all position axes are taken. A box at
    // (3,0,0) turned half round y about (2,0,0) lands at (1,0,0).
    return TurnRecord(g, kPartPositionAll);
}

extern "C" ResultCode EdDragRotate(const int32_t* travel, float angle)
{
    return WithDrag([&](LList* list, EdDragItem* lead) -> ResultCode {
        // The pointer value -1 is a signal that angle holds the degrees. It must be recognised
        // before travel is read, since it points to nothing.
        const bool given = travel == reinterpret_cast<const int32_t*>(intptr_t{-1});
        if (!lead->box || (!given && !travel))
            return RC_FAIL;
        Matrix world;
        if (!world)
            return RC_RENDER;
        float box[6];
        // The lead's own box is the starting value for the common box, whatever its locks.
        if (!RenderClumpWorldMatrixGet(lead->box, world.get()) || !RenderClumpBoxGet(lead->box, box))
            return RC_FAIL;
        // Locked parts do not count towards the centre of the turn.
        ForEachGhost(list, [&](EdDragItem* g) -> ResultCode {
            if (g->box && (g->kind == PART_LIGHT || (g->kind == PART_3D && !Locked(g, kLockAny))))
                RenderClumpForAllInHierarchy(g->box, EBBoxCalculate, box);
            return RC_OK;
        });
        const float centre[3] = {BoxCentre(box, 0), BoxCentre(box, 1), BoxCentre(box, 2)};
        float axis[3];
        // Centre and axis are both fixed before the first ghost turns, since the lead turns first
        // and would change them for the others.
        if (!LeadAxis(lead, world.get(), axis))
            return RC_FAIL;
        // Mouse travel counts half a degree per unit: 90 becomes 45 degrees.
        const float degrees = given ? angle : static_cast<float>(*travel) / 2.0f;
        return ForEachGhost(list,
                            [&](EdDragItem* g) -> ResultCode { return EdDragItemTurn(g, degrees, centre, axis); });
    });
}

extern "C" ResultCode EdDragHandleTurn(float angle, const float* axis)
{
    return WithDrag([&](LList* list, EdDragItem* lead) -> ResultCode {
        float box[6];
        if (!axis || !lead->box || !RenderClumpBoxGet(lead->box, box))
            return RC_FAIL;
        // The lead's box alone gives the centre, unlike EdDragRotate, which takes in the other
        // ghosts as well.
        const float centre[3] = {BoxCentre(box, 0), BoxCentre(box, 1), BoxCentre(box, 2)};
        return ForEachGhost(list, [&](EdDragItem* g) -> ResultCode { return EdDragItemTurn(g, angle, centre, axis); });
    });
}

// The amount comes in metres and may be changed: when a size limit cuts the growth, the metres
// really applied are written back. The box is scaled along one axis and shifted so that only the
// dragged face appears to move.
extern "C" ResultCode EdDragItemResize(EdDragItem* g, float* amount, int32_t handle)
{
    if (!g || !g->box || !amount)
        return RC_FAIL;
    EPropPart* part = PartRecord(g);
    // These cases succeed without needing the handle, so they come before the search that can
    // fail.
    if (*amount == 0.0f || !part || Locked(g, LOCK_SIZE))
        return RC_OK;
    EdHandle* h = EdHandleFind(g->handles, static_cast<EdHandleId>(handle));
    bool lower = false;
    const int a = HandleAxis(handle, &lower);
    if (!h || a < 0)
        return RC_FAIL;
    float corners[24], points[21];
    ResultCode rc = EdClumpBoxPoints(g->box, corners, points);
    if (rc != RC_OK)
        return rc;
    // The corners are stored as three floats each; the first holds the minimum and the fifth, at
    // index 12, the maximum.
    const float lo = corners[a], hi = corners[12 + a];
    const float size = part->size[a];
    // A flat box or a zero size cannot grow by scaling.
    if (hi - lo == 0.0f || size == 0.0f)
        return RC_OK;
    // Size and limits are in the part's own unit, so the metres are converted before they are
    // added.
    float d;
    if ((rc = EUnitsConvert(3, part->unit, amount, &d)) != RC_OK)
        return rc;
    // With size 4, d 3 and a maximum of 6 the sum 7 is cut to 6; d then becomes 2 and k is 1.5.
    float grown = size + d;
    bool limited = false;
    if (grown < part->sizeMin[a]) {
        grown = part->sizeMin[a];
        limited = true;
    } else if (grown > part->sizeMax[a]) {
        grown = part->sizeMax[a];
        limited = true;
    }
    const float k = grown / size;
    // Stops before anything is changed, so a scale that is zero, negative, infinite or not a
    // number never reaches the pieces.
    if (!isfinite(k) || !(k > 0.0f))
        return RC_OK;
    // d must be the applied growth, since it is added to the record below. EdDragResize passes the
    // same amount to the next ghosts, so they start from the limited value.
    if (limited) {
        d = grown - size;
        float metres;
        if ((rc = EUnitsConvert(part->unit, 3, &d, &metres)) != RC_OK)
            return rc;
        *amount = metres;
    }
    // Scaling about the origin moves both faces; this is the part of the growth by which the
    // opposite one drifts. From -1 to 3, pulling the upper face by 2 gives k 1.5 and faces at -1.5
    // and 4.5. The share is 0.25, so a shift of 0.5 gives -1 and 5.
    const float share = lower ? hi / (hi - lo) : -lo / (hi - lo);
    Matrix own, inverse;
    if (!own || !inverse)
        return RC_RENDER;
    RVec dir = {h->direction[0], h->direction[1], h->direction[2]};
    // For now inverse holds the world matrix, needed to turn the handle's direction; the inversion
    // below overwrites it.
    if (!RenderClumpMatrixGet(g->box, own.get()) || !RenderClumpWorldMatrixGet(g->box, inverse.get()))
        return RC_FAIL;
    RenderVectorTransform(&dir, inverse.get());
    RenderVectorNormalize(&dir);
    RVec scale = {1.0f, 1.0f, 1.0f};
    (&scale.x)[a] = k;
    const float along = *amount * share;
    const RVec shift = {dir.x * along, dir.y * along, dir.z * along};
    // Back into the part's own frame, grown about its origin, put back, and moved so that the
    // opposite face stays where it was.
    if (!RenderMatrixInvert(inverse.get(), own.get()) || !RenderMatrixScale(own.get(), &scale, RCOMBINE_BEFORE) ||
        !RenderMatrixTranslate(own.get(), &shift, RCOMBINE_AFTER) ||
        !RenderMatrixTransform(inverse.get(), own.get(), RCOMBINE_AFTER))
        return RC_RENDER;
    // By now the matrix holds inverse, scale, own matrix and shift in one, so it can go after the
    // matrices the pieces already have.
    PiecesTransform(g, inverse.get(), false);
    part->size[a] += d;
    g->changed |= kPartSize[a];
    float q[3];
    // The shift moves the part's origin even though the opposite face stays, so the recorded
    // position has to follow.
    if (!BoxPosition(g, q))
        return RC_FAIL;
    memcpy(part->position, q, sizeof q);
    g->changed |= kPartPositionAll;
    return RC_OK;
}

extern "C" ResultCode EdDragResize(float* amount, int32_t handle)
{
    return WithDrag([&](LList* list, EdDragItem*) -> ResultCode {
        if (!amount)
            return RC_FAIL;
        // Lights in the group are passed over. A part that may be resized but lacks this handle
        // fails and ends the walk.
        return ForEachGhost(list, [&](EdDragItem* g) -> ResultCode {
            return g->kind == PART_3D ? EdDragItemResize(g, amount, handle) : RC_OK;
        });
    });
}

extern "C" ResultCode EdDragFaceCycle(void)
{
    LList* list = EdDragListGet();
    LListItem* tail = list ? LListTail(list) : nullptr;
    const EdDragItem* lead = tail ? static_cast<const EdDragItem*>(tail->data) : nullptr;
    // Only a part as lead has faces to cycle; any other lead, or no drag at all, is a success
    // without effect.
    LListItem* head = lead && lead->kind == PART_3D && lead->faces ? LListHead(lead->faces) : nullptr;
    if (!head || !LListItemNext(head))
        return RC_OK;
    // Appended again, the first face goes to the end and the second comes first.
    const EdFace first = *static_cast<const EdFace*>(head->data);
    // The values come from a copy, so the call does not read from the entry whose place in the
    // list it changes. EdDragPlace and LeadAxis use the new first face from their next call on.
    return EdFaceAdd(lead->faces, first.code, first.point, first.direction);
}
