// The arrow keys in a view (camera and selection), Go To and turning the selection, sent as
// the shell sends them (ESKey, ESMenuSelect, ESMouse, ESViewRotate, ESViewObjReset) to an
// opened project whose view has a real window.
#include <math.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "project_kit.h"
#include "editseams.h"
#include "kvdrb.h"
#include "../shared/camerapixel.h"
#include "view_kit.h"

namespace {

// Counted by the wrapper below and set to zero in SetUp. The camera test compares it before and
// after a key press.
int32_t gTracks = 0;       // backdrop tracks seen
// Filled in the order the stores happen, and only after WatchStores has been called.
std::vector<std::pair<RPartInst*, uint32_t>> gStores;  // instance and mask of every store

} // namespace

// These names follow the linker's --wrap option: calls to ETrackBackdrop from other object files
// land in __wrap_ETrackBackdrop, and __real_ETrackBackdrop reaches the original. The wrapper
// counts and passes on, so the backdrop is still tracked.
extern "C" ResultCode __real_ETrackBackdrop(RCam*);
extern "C" ResultCode __wrap_ETrackBackdrop(RCam* camera)
{
    ++gTracks;
    return __real_ETrackBackdrop(camera);
}

// Declared here so that the hook set by WatchStores can pass a store on to the real function.
extern "C" ResultCode __real_EdInstPropsApply(RPartInst*, RFile*, RPartInst*, void*, uint32_t, int32_t);

namespace {

// The values are the Windows virtual-key codes of the four arrow keys.
enum { LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28 };
// The same bit as KF_REPEAT in Windows: it is set when the key was already down, which tells a
// held key from a new press.
constexpr uint32_t kRepeat = 0x4000;

// The cast is unchecked, so the caller picks the record that fits the part: EPropPart for a 3D
// part, EPropLight for a light, EPropView for a view. The pointer leads to the live record, so a
// test that needs the old values copies the struct before it acts.
template <typename T>
T* Props(RPartInst* p)
{
    return static_cast<T*>(EInstProps(p));
}

RVec Sub(RVec a, RVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(RVec a, RVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RVec V(const float* f) { return {f[0], f[1], f[2]}; }

using Pixel = ViewPixel;
Pixel PixelOf(RCam* camera, RVec p)
{
    return ViewPixelOf(camera, p);
}

// For 3D parts only: the render data of a light or a view has another type, and the cast would not
// notice.
RClump* ClumpOf(RPartInst* part)
{
    return static_cast<RPart3dRender*>(part->render)->clump;
}

// The six floats are two opposite corners, x, y, z and then x, y, z, so element i pairs with
// element i + 3. Corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3).
RVec BoxCentre(RClump* clump)
{
    float b[6];
    RenderClumpBoxGet(clump, b);
    return {(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
}

// Copies the sixteen elements out, so the result stays usable after the clump has moved or its
// file has been closed. Elements 12 to 14 are the translation.
std::vector<float> WorldMatrix(RClump* clump)
{
    RMtx* m = RenderMatrixCreate();
    std::vector<float> e(16);
    RenderClumpWorldMatrixGet(clump, m);
    RenderMatrixElementsGet(m, e.data());
    RenderMatrixDestroy(m);
    return e;
}

// A tolerance of zero asks for equal elements, which the test of locked items uses.
void ExpectMatrixNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Opens the editing project with its view on a real window and sends events the way the shell
// does. The selection, the Go To mode and the edit seams outlive a single call, so TearDown has to
// reset them before the engine goes.
class Keys : public ProjectTest {
protected:
    void SetUp() override
    {
        // Calls the grandparent's SetUp on purpose, past ProjectTest, because this fixture loads
        // its own project below.
        EngineTest::SetUp();
        gTracks = 0;
        gStores.clear();
        Load(kEditingProject, "editing.kvp");
        Shown();
    }

    void TearDown() override
    {
        // Some tests end with parts selected, with Go To still on or with the store hook in place.
        // All three are undone while the engine still exists.
        EdSelListClear(nullptr);
        EdModeChange(EDITMODE_GOTO, 0, nullptr);
        gEditSeams = EditSeams{};
        EngineTest::TearDown();
    }

    // The view shown, and its camera.
    void Shown()
    {
        // A failed assertion leaves only this helper, not the test that called it, and camera then
        // keeps its old value.
        ASSERT_NE(ref.viewport, nullptr);
        // Only a shown window has an area to repaint.
        ShowWindow(ref.window, SW_SHOWNA);
        // Has to be read again after the project is reopened, because the view then has new render
        // data.
        camera = static_cast<RViewRender*>(ref.view->render)->camera;
    }

    void SaveAndReopen()
    {
        // The selection refers to instances of the project about to be closed, so it is emptied
        // first.
        EdSelListClear(nullptr);
        ProjectTest::SaveAndReopen();
        Shown();
    }

    void Parallel()
    {
        // Projection 2 is the parallel one. The 4 by 3 window makes a five percent step 0.2
        // sideways and 0.15 up or down, and the Go To test checks that this size is kept.
        ASSERT_NE(RenderCameraProjectionSet(camera, 2), nullptr);
        ASSERT_NE(RenderCameraViewWindowSet(camera, 4.0f, 3.0f), nullptr);
    }

    // The tests use actions 17 to 19 for the camera, 20 to move the selection, 21 to turn it with
    // the arrows and 22 for the rotate key. With keyData left at 0 the event is a first press, not
    // a repeat.
    ResultCode Key(int32_t action, uint32_t key, uint32_t keyData = 0)
    {
        ESEvent e{};
        e.view = view;
        e.kind = 1;
        e.action = action;
        e.vkey = key;
        e.keyData = keyData;
        return ESKey(&e);
    }

    // Sends the menu command alone. The tests switch the mode on with ESModeSet beforehand, as the
    // command is expected to act on it.
    ResultCode GoToCommand()
    {
        ESEvent e{};
        e.view = view;
        e.kind = 5;
        e.action = MENUGROUP_EDIT;
        e.detail = 0x40000;
        return ESMenuSelect(&e);
    }

    ResultCode Click(int32_t x, int32_t y)
    {
        ESEvent e{};
        e.view = view;
        e.x = x;
        e.y = y;
        e.action = 16;
        e.detail = 1;
        return ESMouse(&e, nullptr);
    }

    // Adds to the selection without clearing it, so several calls select several parts. The first
    // one selected stays at the head of the list.
    void Select(RPartInst* inst) { ASSERT_EQ(EdSelListAdd(inst, ref.scene, ref.view, ref.file), RC_OK); }

    EditModeFlags Mode()
    {
        EditModeFlags m = 0;
        EdModeGet(&m);
        return m;
    }

    // A scene without an undo list counts as having no steps. The list is expected to hold five at
    // most, which is why some tests compare with std::min(steps + 1, 5).
    int32_t Steps() { return ref.scene->undo ? ref.scene->undo->count : 0; }

    // The instance-editing stores are seen, and still done.
    void WatchStores()
    {
        // The lambda captures nothing, so what it sees goes into the global gStores. It stays
        // installed until TearDown replaces the seams.
        gEditSeams.instPropsApply = [](RPartInst* inst, RFile* f, RPartInst* s, void* record, uint32_t mask, int32_t b) {
            gStores.push_back({inst, mask});
            return __real_EdInstPropsApply(inst, f, s, record, mask, b);
        };
    }

    RCam* camera = nullptr;
};

// ---- Camera keys ------------------------------------------------------------------------------

TEST_F(Keys, CameraKeysWalkPanAndTurnByFivePercentOrThreeDegrees)
{
    // Perspective has to come first: Parallel changes the camera for good, and nothing in this
    // test changes it back.
    for (bool parallel : {false, true}) {
        if (parallel)
            Parallel();
        for (int32_t action : {17, 18, 19}) {
            for (uint32_t key : {LEFT, UP, RIGHT, DOWN}) {
                SCOPED_TRACE(testing::Message() << (parallel ? "parallel" : "perspective") << " action " << action
                                                << " key " << key);
                // The camera is not reset between keys, so window, axes, position and direction
                // are read anew before each press, and the expected values are built from them.
                float w = 0, h = 0;
                RenderCameraViewWindowGet(camera, &w, &h);
                RVec right{}, up{};
                RenderCameraRightGet(camera, &right);
                RenderCameraUpGet(camera, &up);
                const RVec p0 = Position(camera), a0 = At(camera);
                // Empties the window's update region, so that an invalid area found afterwards can
                // only come from this key press.
                ValidateRect(ref.viewport, nullptr);
                const int32_t tracks = gTracks;
                ASSERT_EQ(Key(action, key), RC_OK);
                EXPECT_TRUE(Invalid(ref.viewport));
                EXPECT_EQ(gTracks, tracks + 1);

                // With the 4 by 3 window Left gives sx = -0.2 and sy = 0, and Up gives sx = 0 and
                // sy = 0.15. One of the two is zero for each arrow.
                const float sx = key == LEFT ? -0.05f * w : key == RIGHT ? 0.05f * w : 0.0f;
                const float sy = key == UP ? 0.05f * h : key == DOWN ? -0.05f * h : 0.0f;
                RVec expected = p0;
                // Action 18 slides along the camera's right and up axes in both projections.
                // Action 17 takes the viewing direction as its second axis and moves in
                // perspective only. In the remaining cases the position has to stay as it was.
                if (action == 18 || (action == 17 && !parallel)) {
                    const RVec second = action == 18 ? up : a0;
                    expected = {p0.x + sx * right.x + sy * second.x, p0.y + sx * right.y + sy * second.y,
                                p0.z + sx * right.z + sy * second.z};
                }
                const RVec p1 = Position(camera), a1 = At(camera);
                EXPECT_NEAR(Distance(p1, expected), 0.0f, 1e-4f);
                // Turning is expected in perspective only. In a parallel view action 19 changes
                // neither position nor direction, though the view is still repainted and the
                // backdrop tracked.
                if (action == 19 && !parallel) {
                    EXPECT_NEAR(AngleBetween(a0, a1), 3.0f, 0.01f);
                    // Left and Right turn the way they point, Up looks up.
                    if (key == LEFT || key == RIGHT)
                        EXPECT_EQ(Dot(a1, right) > 0, key == RIGHT);
                    else
                        EXPECT_EQ(Dot(a1, up) > 0, key == UP);
                } else {
                    EXPECT_NEAR(AngleBetween(a0, a1), 0.0f, 0.01f);
                }
            }
        }
    }
    // Any other key, or a view without a viewport, does nothing.
    const RVec p0 = Position(camera);
    ValidateRect(ref.viewport, nullptr);
    // 0x41 is the letter A. The action is one that pans, so it is the key alone that makes this a
    // no-op.
    EXPECT_EQ(Key(18, 0x41), RC_OK);
    EXPECT_FALSE(Invalid(ref.viewport));
    // A copy of the reference with the viewport taken out, passed straight to the handler, since
    // an event sent through ESKey would use the view's real one.
    EViewRef noViewport = ref;
    noViewport.viewport = nullptr;
    ESEvent e{};
    e.vkey = LEFT;
    EXPECT_EQ(EdKeyCameraPan(&e, &noViewport), RC_OK);
    EXPECT_EQ(EdKeyCameraPan(nullptr, &ref), RC_OK);
    EXPECT_NEAR(Distance(Position(camera), p0), 0.0f, 1e-6f);
}

// ---- Selection keys ---------------------------------------------------------------------------

TEST_F(Keys, EachArrowMovesTheSelectedPartOnScreenTheWayItPoints)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 0);
    Select(chair);
    float w = 0, h = 0;
    // Read once, outside the loop, because moving a part leaves the camera and its window alone.
    RenderCameraViewWindowGet(camera, &w, &h);
    for (uint32_t key : {LEFT, UP, RIGHT, DOWN}) {
        SCOPED_TRACE(key);
        const RVec p0 = V(Props<EPropPart>(chair)->position);
        const Pixel s0 = PixelOf(camera, p0);
        ASSERT_EQ(Key(20, key), RC_OK);
        const RVec p1 = V(Props<EPropPart>(chair)->position);
        const Pixel s1 = PixelOf(camera, p1);
        // The step is five percent of the view window in world units, by its width for Left and
        // Right and by its height for Up and Down.
        EXPECT_NEAR(Distance(p0, p1), 0.05f * (key == LEFT || key == RIGHT ? w : h), 1e-4f);
        // Pixel y grows downwards, so a part that goes up has a negative dy.
        const float dx = s1.x - s0.x, dy = s1.y - s0.y;
        if (key == LEFT || key == RIGHT) {
            // Comparing two conditions checks both ways at once: for Right dx must exceed one
            // pixel, and for Left it must not.
            EXPECT_EQ(dx > 1.0f, key == RIGHT);
            EXPECT_EQ(dx < -1.0f, key == LEFT);
            EXPECT_NEAR(dy, 0.0f, 0.5f);
        } else {
            EXPECT_EQ(dy < -1.0f, key == UP);
            EXPECT_EQ(dy > 1.0f, key == DOWN);
            EXPECT_NEAR(dx, 0.0f, 0.5f);
        }
        // The clump and the selection box went along.
        EXPECT_NEAR(Distance(BoxCentre(ClumpOf(chair)), BoxCentre(EdSelListItem(chair)->box)), 0.0f, 1e-4f);
    }
}

TEST_F(Keys, AHeldArrowIsOneUndoStepThatPutsThePartBack)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    Select(chair);
    // A copy, because the key presses overwrite the live record.
    const EPropPart before = *Props<EPropPart>(chair);
    const int32_t steps = Steps();
    gFakeShell.editUndo.clear();
    ASSERT_EQ(Key(20, RIGHT), RC_OK);
    // One press and three repeats move the part four times, yet only the first may open an undo
    // step.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Key(20, RIGHT, kRepeat), RC_OK);
    EXPECT_GT(Distance(V(Props<EPropPart>(chair)->position), V(before.position)), 0.1f);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(gFakeShell.editUndo.front(), UNDO_MOVE);
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    const EPropPart* after = Props<EPropPart>(chair);
    // Compared without a tolerance: undo has to give back the old values themselves, not the
    // result of four steps in the opposite direction.
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(after->position[a], before.position[a]);
}

TEST_F(Keys, LockedPartsStayAndALightStoresItsPositionOnly)
{
    RPartInst* locked = Child(ref.scene, PART_3D, 2);      // every lock bit
    RPartInst* yLocked = Child(ref.scene, PART_3D, 0);
    // The record is copied, changed and stored with mask 0x400, which picks the lock field. This
    // part has a single lock bit set, and still Left and Right must not move it either.
    EPropPart lock = *Props<EPropPart>(yLocked);
    lock.lock = 0x80;
    ASSERT_EQ(EdInstPropsApply(yLocked, ref.file, ref.scene, &lock, 0x400, 1), RC_OK);
    for (RPartInst* part : {locked, yLocked}) {
        Select(part);
        const RVec p0 = V(Props<EPropPart>(part)->position);
        const int32_t steps = Steps();
        gFakeShell.editUndo.clear();
        for (uint32_t key : {LEFT, UP, RIGHT, DOWN})
            ASSERT_EQ(Key(20, key), RC_OK);
        EXPECT_EQ(Distance(V(Props<EPropPart>(part)->position), p0), 0.0f);
        // A move that is refused leaves no trace: no undo step, and no word to the shell about
        // one.
        EXPECT_EQ(Steps(), steps);
        EXPECT_TRUE(gFakeShell.editUndo.empty());
        EdSelListClear(nullptr);
    }

    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    RPartInst* bulb = Child(ref.scene, PART_LIGHT, 0);
    Select(chair);
    Select(bulb);
    const EPropLight light = *Props<EPropLight>(bulb);
    WatchStores();
    ASSERT_EQ(Key(20, LEFT), RC_OK);
    // Two selected items make two stores. The bulb was selected last and is stored first, so the
    // selection is walked from its tail to its head.
    ASSERT_EQ(gStores.size(), 2u);
    // Mask 0x8 stands for the light's position alone. A wider mask would write the direction as
    // well, which the memcmp below also guards against.
    EXPECT_EQ(gStores[0], std::make_pair(bulb, 0x8u));
    EXPECT_EQ(gStores[1].first, chair);
    const EPropLight* moved = Props<EPropLight>(bulb);
    EXPECT_GT(Distance(V(moved->position), V(light.position)), 0.01f);
    EXPECT_EQ(memcmp(moved->direction, light.direction, sizeof light.direction), 0);
}

// ---- Go To ------------------------------------------------------------------------------------

TEST_F(Keys, GoToFramesTheSelectedPartInPerspective)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    Select(chair);
    float b[6];
    ASSERT_NE(RenderClumpBoxGet(EdSelListItem(chair)->box, b), nullptr);
    const RVec c = {(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
    // Half the diagonal of the box, from one corner to its centre. A box with a half diagonal of
    // 0.5 should end up 2 * 0.5 + 0.01 = 1.01 from the camera.
    const float half = Distance({b[0], b[1], b[2]}, c);
    // Points from the part to the camera before the move. The positive dot product further down
    // then shows that the camera stayed on the same side of the part.
    const RVec side = Sub(Position(camera), c);
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    ASSERT_EQ(GoToCommand(), RC_OK);
    const Pixel s = PixelOf(camera, c);
    EXPECT_NEAR(s.x, 320.0f, 1.0f);
    EXPECT_NEAR(s.y, 239.0f, 1.0f);
    EXPECT_NEAR(Distance(Position(camera), c), 2 * half + 0.01f, 1e-3f);
    EXPECT_GT(Dot(Sub(Position(camera), c), side), 0.0f);
    // A Go To that succeeds switches its own mode off.
    EXPECT_EQ(Mode() & EDITMODE_GOTO, 0u);
}

TEST_F(Keys, GoToSlidesAParallelViewSideways)
{
    // Set before the direction and the box centre are read, so that everything below is measured
    // in the parallel view.
    Parallel();
    RPartInst* chair = Child(ref.scene, PART_3D, 3);
    Select(chair);
    const RVec a0 = At(camera);
    const RVec c = BoxCentre(EdSelListItem(chair)->box);
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    ASSERT_EQ(GoToCommand(), RC_OK);
    const Pixel s = PixelOf(camera, c);
    EXPECT_NEAR(s.x, 320.0f, 1.0f);
    EXPECT_NEAR(s.y, 239.0f, 1.0f);
    // In a parallel view the part is centred by sliding alone: the direction must not turn, and
    // the window must keep its size, so the part is drawn at the same scale.
    EXPECT_NEAR(AngleBetween(a0, At(camera)), 0.0f, 0.01f);
    float w = 0, h = 0;
    RenderCameraViewWindowGet(camera, &w, &h);
    EXPECT_EQ(w, 4.0f);
    EXPECT_EQ(h, 3.0f);
    EXPECT_EQ(Mode() & EDITMODE_GOTO, 0u);
}

TEST_F(Keys, GoToModeFollowsTheSelectionAndTheNextClick)
{
    // Two selected: the mode goes off and the camera stays.
    Select(Child(ref.scene, PART_3D, 0));
    Select(Child(ref.scene, PART_3D, 1));
    // This position is the reference up to the click on empty space far below, as no step before
    // the last one may move the camera.
    const RVec p0 = Position(camera);
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    ASSERT_EQ(GoToCommand(), RC_OK);
    EXPECT_EQ(Mode() & EDITMODE_GOTO, 0u);
    EXPECT_EQ(Distance(Position(camera), p0), 0.0f);

    // A selected light gives 6 with the mode on.
    EdSelListClear(nullptr);
    Select(Child(ref.scene, PART_LIGHT, 0));
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    EXPECT_EQ(GoToCommand(), RC_RENDER);
    EXPECT_NE(Mode() & EDITMODE_GOTO, 0u);

    // None selected: the mode waits; empty space keeps it on; the part under the mouse is framed.
    EdSelListClear(nullptr);
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    ASSERT_EQ(GoToCommand(), RC_OK);
    EXPECT_NE(Mode() & EDITMODE_GOTO, 0u);
    // Two pixels from the corner of the view, where no part is drawn.
    ASSERT_EQ(Click(2, 2), RC_OK);
    EXPECT_NE(Mode() & EDITMODE_GOTO, 0u);
    EXPECT_EQ(Distance(Position(camera), p0), 0.0f);
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    // Taken from the part's own clump, because an unselected part has no selection box yet.
    const RVec c = BoxCentre(ClumpOf(chair));
    const Pixel s = PixelOf(camera, c);
    // The centre of the box is projected to a pixel first, so the click lands on the chair
    // wherever the camera happens to be.
    ASSERT_EQ(Click(static_cast<int32_t>(s.x), static_cast<int32_t>(s.y)), RC_OK);
    EXPECT_EQ(Mode() & EDITMODE_GOTO, 0u);
    const Pixel framed = PixelOf(camera, c);
    EXPECT_NEAR(framed.x, 320.0f, 1.0f);
    EXPECT_NEAR(framed.y, 239.0f, 1.0f);
}

TEST_F(Keys, GoToFailuresLeaveTheCameraAndTheMode)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    Select(chair);
    ASSERT_EQ(ESModeSet(EDITMODE_GOTO, 1, view), RC_OK);
    // A part whose box centre is where the camera stands cannot be looked at.
    const RVec c = BoxCentre(EdSelListItem(chair)->box);
    // From the centre of the box to itself there is no direction, so the camera has nothing to
    // turn towards or back away along.
    ASSERT_NE(RenderCameraPositionSet(camera, &c), nullptr);
    // Read after the camera has been placed, so the checks below measure what the failed command
    // changed and nothing else.
    const RVec a0 = At(camera);
    EXPECT_EQ(GoToCommand(), RC_RENDER);
    EXPECT_EQ(Distance(Position(camera), c), 0.0f);
    EXPECT_EQ(AngleBetween(a0, At(camera)), 0.0f);
    EXPECT_NE(Mode() & EDITMODE_GOTO, 0u);
    // An item of another scene than the view's does nothing.
    EdSelListEntry other = *EdSelListItem(chair);
    // The entry is a copy with another scene put in, and the handler is called directly, so the
    // real selection keeps its own scene.
    other.scene = ref.document;
    EXPECT_EQ(EdGoToSelected(&ref, &other), RC_OK);
    EXPECT_EQ(Distance(Position(camera), c), 0.0f);
}

// ---- Turning the selection --------------------------------------------------------------------

// The world matrix a clump gets when turned by angle about axis through k after its own.
std::vector<float> Turned(const std::vector<float>& before, RVec axis, float angle, RVec k)
{
    RMtx* m = RenderMatrixCreate();
    RMtx* t = RenderMatrixCreate();
    float e[16];
    memcpy(e, before.data(), sizeof e);
    // Rebuild the old matrix from its rows: axis images and translation.
    RVec rows[4] = {{e[0], e[1], e[2]}, {e[4], e[5], e[6]}, {e[8], e[9], e[10]}, {e[12], e[13], e[14]}};
    std::vector<float> out(16);
    const RVec back = {-k.x, -k.y, -k.z};
    // The order matters: k is moved to the origin, the turn is made there, and the origin is moved
    // back. A point at k goes to (0, 0, 0), stays there during the turn and returns to k.
    RenderMatrixTranslate(t, &back, RCOMBINE_REPLACE);
    RenderMatrixRotate(t, &axis, angle, RCOMBINE_AFTER);
    RenderMatrixTranslate(t, &k, RCOMBINE_AFTER);
    for (int r = 0; r < 4; ++r) {
        // The first three rows are directions and must not pick up the translation; the fourth is
        // a point and must. The last column is therefore 0, 0, 0, 1.
        RVec v = rows[r];
        if (r < 3)
            RenderVectorTransform(&v, t);
        else
            RenderPointTransform(&v, t);
        out[4 * r] = v.x, out[4 * r + 1] = v.y, out[4 * r + 2] = v.z, out[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
    RenderMatrixDestroy(m);
    RenderMatrixDestroy(t);
    return out;
}

TEST_F(Keys, TheRotateKeyTurnsAPartAboutTheUpAxisOfItsPlacementFace)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    // In this table 4, 8 and 12 stand for the x, y and z axes. Adding 1 turns the axis round,
    // adding 2 leaves it as it is, and 0 behaves like 8.
    const struct {
        uint32_t face;
        RVec axis;
    } cases[] = {{8, {0, 1, 0}},  {10, {0, 1, 0}}, {9, {0, -1, 0}}, {4, {1, 0, 0}},   {6, {1, 0, 0}},
                 {5, {-1, 0, 0}}, {12, {0, 0, 1}}, {14, {0, 0, 1}}, {13, {0, 0, -1}}, {0, {0, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        // The round before left the chair turned by 90 degrees, so the orientation is set back
        // first. Mask 0x70 covers its three angles.
        EPropPart reset = *Props<EPropPart>(chair);
        reset.orientation[0] = reset.orientation[1] = reset.orientation[2] = 0.0f;
        ASSERT_EQ(EdInstPropsApply(chair, ref.file, ref.scene, &reset, 0x70, 1), RC_OK);
        // Written straight into the live record, without a store, so it changes which face the key
        // reads and nothing else.
        Props<EPropPart>(chair)->faces = c.face;
        // Selected after the reset, so that the box, and with it the pivot k, belongs to the part
        // as it now stands.
        Select(chair);
        const RVec k = BoxCentre(EdSelListItem(chair)->box);
        const std::vector<float> expected = Turned(WorldMatrix(ClumpOf(chair)), c.axis, 90.0f, k);
        const int32_t steps = Steps();
        ASSERT_EQ(Key(22, 0x52), RC_OK);
        ExpectMatrixNear(WorldMatrix(ClumpOf(chair)), expected, 1e-3f);
        // Ten rounds add more steps than the undo list holds. Once it has five, a further turn
        // leaves the count at five.
        EXPECT_EQ(Steps(), std::min(steps + 1, 5));
        EdSelListClear(nullptr);
    }
}

TEST_F(Keys, EachTurnedItemIsItsOwnStepAndUndoTurnsBackTheLastWithRotateHandles)
{
    RPartInst* parts[3] = {Child(ref.scene, PART_3D, 0), Child(ref.scene, PART_3D, 1), Child(ref.scene, PART_3D, 3)};
    std::vector<float> before[3];
    for (int i = 0; i < 3; ++i) {
        Select(parts[i]);
        before[i] = WorldMatrix(ClumpOf(parts[i]));
    }
    const int32_t steps = Steps();
    gFakeShell.editUndo.clear();
    ASSERT_EQ(ESViewRotate(view, 30.0f), RC_OK);
    // One call turns three items and makes three steps, so a single undo takes back one item and
    // not the whole turn.
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_EQ(gFakeShell.editUndo, (std::vector<int32_t>{UNDO_ROTATE, UNDO_ROTATE, UNDO_ROTATE}));
    // Puts the editing mode on size handles, so that finding rotate handles at the end proves that
    // undo switched to them.
    ASSERT_EQ(ESModeSet(EDITMODE_SIZE_HANDLES, 1, view), RC_OK);
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    // The head of the selection was turned last: it alone is back.
    ExpectMatrixNear(WorldMatrix(ClumpOf(parts[0])), before[0], 1e-4f);
    // A turn of 30 degrees changes the first matrix element, which is enough to show that these
    // two parts have stayed turned.
    for (int i : {1, 2})
        EXPECT_GT(fabsf(WorldMatrix(ClumpOf(parts[i]))[0] - before[i][0]), 0.01f);
    EXPECT_NE(Mode() & EDITMODE_ROTATE_HANDLES, 0u);
}

TEST_F(Keys, ShiftArrowsTurnAboutTheCommonCentreOfTheFreeItemsAndUndoAsAMove)
{
    // Selected along with the others to show that a locked item neither turns nor counts towards
    // the common centre.
    RPartInst* locked = Child(ref.scene, PART_3D, 2);
    RPartInst* a = Child(ref.scene, PART_3D, 0);
    RPartInst* b = Child(ref.scene, PART_3D, 1);
    for (RPartInst* p : {locked, a, b})
        Select(p);
    float box[6];
    ASSERT_NE(RenderClumpBoxGet(EdSelListItem(b)->box, box), nullptr);
    // Starts from b's box and takes in a's, so k is the middle of the two free items. The locked
    // part's box is left out on purpose.
    EBBoxCalculate(EdSelListItem(a)->box, box);
    const RVec k = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const std::vector<float> lockedBefore = WorldMatrix(ClumpOf(locked));
    const EPropPart aBefore = *Props<EPropPart>(a);
    // Left is expected to turn by -5 degrees about the y axis. The matrix is worked out before the
    // key is sent, because the key changes its input.
    const std::vector<float> expected = Turned(WorldMatrix(ClumpOf(b)), {0, 1, 0}, -5.0f, k);
    gFakeShell.editUndo.clear();
    // Up has no turn assigned with this action, and the shell must hear of no undo step.
    ASSERT_EQ(Key(21, UP), RC_OK);
    EXPECT_TRUE(gFakeShell.editUndo.empty());
    ASSERT_EQ(Key(21, LEFT), RC_OK);
    ExpectMatrixNear(WorldMatrix(ClumpOf(b)), expected, 1e-3f);
    ExpectMatrixNear(WorldMatrix(ClumpOf(locked)), lockedBefore, 0.0f);
    // Both free items share one step, announced as a move, unlike ESViewRotate with its step for
    // each item. One undo therefore brings part a back completely.
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_MOVE});
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    EXPECT_EQ(memcmp(Props<EPropPart>(a), &aBefore, sizeof aBefore), 0);
}

TEST_F(Keys, AResetPutsBoxAndHandlesOnTheRebuiltPartAndLeavesLockedItemsAlone)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 3);
    RPartInst* locked = Child(ref.scene, PART_3D, 2);
    RPartInst* spot = Child(ref.scene, PART_LIGHT, 1);
    // The store goes through although the part is locked. It leaves an angle of 20 degrees, which
    // a reset that reached this part would visibly clear.
    EPropPart turned = *Props<EPropPart>(locked);
    turned.orientation[1] = 20.0f;
    ASSERT_EQ(EdInstPropsApply(locked, ref.file, ref.scene, &turned, 0x20, 1), RC_OK);
    Select(chair);
    // Done while the chair is the only item selected, so the light and the locked part enter the
    // reset unturned by this call.
    ASSERT_EQ(ESViewRotate(view, 40.0f), RC_OK);
    Select(spot);
    Select(locked);
    const EPropLight spotBefore = *Props<EPropLight>(spot);
    const EPropPart lockedBefore = *Props<EPropPart>(locked);
    const int32_t steps = Steps();
    ASSERT_EQ(ESViewObjReset(view), RC_OK);
    // Three items are selected but only the chair is changed, so one step is added at most.
    EXPECT_EQ(Steps(), std::min(steps + 1, 5));
    EXPECT_EQ(memcmp(Props<EPropLight>(spot), &spotBefore, sizeof spotBefore), 0);
    EXPECT_EQ(memcmp(Props<EPropPart>(locked), &lockedBefore, sizeof lockedBefore), 0);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(Props<EPropPart>(chair)->orientation[a], 0.0f);
    // The box and handles sit where a fresh selection puts them.
    const EdSelListEntry* e = EdSelListItem(chair);
    // The box matrix and the handle positions are copied now, because the entry they come from is
    // removed below.
    std::vector<float> box = WorldMatrix(e->box);
    std::vector<RVec> handles;
    for (LListItem* i = LListHead(e->handles); i; i = LListItemNext(i)) {
        RVec p{};
        RenderClumpPositionGet(static_cast<EdHandle*>(i->data)->size, &p);
        handles.push_back(p);
    }
    ASSERT_EQ(EdSelListRemove(chair), RC_OK);
    Select(chair);
    // The new selection has a new entry, so the old pointer must not be used any longer.
    e = EdSelListItem(chair);
    ExpectMatrixNear(box, WorldMatrix(e->box), 1e-4f);
    size_t n = 0;
    for (LListItem* i = LListHead(e->handles); i; i = LListItemNext(i), ++n) {
        RVec p{};
        RenderClumpPositionGet(static_cast<EdHandle*>(i->data)->size, &p);
        // Stops the test before the index runs past the saved positions. The count after the loop
        // catches the opposite case of too few handles.
        ASSERT_LT(n, handles.size());
        EXPECT_NEAR(Distance(p, handles[n]), 0.0f, 1e-4f);
    }
    EXPECT_EQ(n, handles.size());
}

TEST_F(Keys, TurnedAndResetPartsReopenWithTheSameWorldMatrices)
{
    RPartInst* a = Child(ref.scene, PART_3D, 0);
    RPartInst* b = Child(ref.scene, PART_3D, 1);
    RPartInst* c = Child(ref.scene, PART_3D, 3);
    // The three parts take three routes: the arrow keys, a rotate call, and a rotate call followed
    // by a reset.
    Select(a);
    ASSERT_EQ(Key(21, RIGHT), RC_OK);
    EdSelListClear(nullptr);
    Select(b);
    ASSERT_EQ(ESViewRotate(view, 75.0f), RC_OK);
    EdSelListClear(nullptr);
    Select(c);
    ASSERT_EQ(ESViewRotate(view, -60.0f), RC_OK);
    ASSERT_EQ(ESViewObjReset(view), RC_OK);
    // Copied before the project closes; the instances a, b and c must not be used after it is
    // reopened.
    std::vector<float> before[3] = {WorldMatrix(ClumpOf(a)), WorldMatrix(ClumpOf(b)), WorldMatrix(ClumpOf(c))};
    SaveAndReopen();
    // These are child numbers, not places in the array: child 3 was saved as before[2]. Child 2 is
    // the locked part and takes no part here.
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        ExpectMatrixNear(WorldMatrix(ClumpOf(Child(ref.scene, PART_3D, n))), before[n == 3 ? 2 : n], 1e-4f);
    }
}

// ---- Geometry of the editing gestures ---------------------------------------------------------

TEST_F(Keys, ThePickRayThroughAPixelIsWhereTheRendererDrawsIt)
{
    const RVec points[] = {{0, 0, 0}, {1.2f, 0.9f, -0.5f}, {-2, 0.3f, 1}};
    for (bool parallel : {false, true}) {
        if (parallel)
            Parallel();
        for (const RVec& p : points) {
            SCOPED_TRACE(testing::Message() << (parallel ? "parallel " : "perspective ") << p.x);
            const Pixel drawn = PixelOf(camera, p);
            // Adding 0.5 and taking the floor rounds to the nearest pixel: 319.6 becomes 320 and
            // 319.4 becomes 319.
            const int32_t x = static_cast<int32_t>(floorf(drawn.x + 0.5f)), y = static_cast<int32_t>(floorf(drawn.y + 0.5f));
            float ray[6];
            // The ray is filled as three floats of origin and three of direction. The returned
            // matrix belongs to the caller, who has to destroy it.
            RMtx* m = EdPickRay(camera, x, y, ray);
            ASSERT_NE(m, nullptr);
            RenderMatrixDestroy(m);
            // Every point of the ray is drawn on that pixel; the vertex lies within half a pixel.
            for (float t : {0.5f, 3.0f, 9.0f}) {
                const Pixel on = PixelOf(camera, {ray[0] + t * ray[3], ray[1] + t * ray[4], ray[2] + t * ray[5]});
                EXPECT_NEAR(on.x, static_cast<float>(x), 1e-2f);
                EXPECT_NEAR(on.y, static_cast<float>(y), 1e-2f);
            }
            // The pixel was rounded from the drawn point, so the two can differ by half a pixel at
            // most in either direction.
            EXPECT_LE(fabsf(drawn.x - x), 0.5f);
            EXPECT_LE(fabsf(drawn.y - y), 0.5f);
        }
    }
}

TEST_F(Keys, ThePositionTextIsInTheViewsUnitOrInMetresWhenItCannotBeConverted)
{
    EPropView* record = Props<EPropView>(ref.view);
    record->worldUnit = UNIT_FEET;
    char text[64];
    // One foot is 0.3048 m, so 1 m gives 3.281, 0.3048 m gives 1.000 and -3.048 m gives -10.000.
    // Numbers are padded to seven characters, which keeps the columns in line.
    ASSERT_EQ(EdPositionTextFormat(&ref, 1.0f, 0.3048f, -3.048f, text, sizeof text), RC_OK);
    EXPECT_STREQ(text, "(  3.281,  1.000, -10.000 ) ft");
    // The call reports a failure here and still writes a usable text, so a caller may show it
    // whatever the result.
    record->worldUnit = UNIT_LIGHT_YEARS;
    EXPECT_NE(EdPositionTextFormat(&ref, 1.0f, 2.0f, 3.0f, text, sizeof text), RC_OK);
    EXPECT_STREQ(text, "(  1.000,  2.000,  3.000 ) m");
    // Filled with 'x' so that it holds no zero byte beforehand. A length of 8 then means that the
    // text was cut to fit and that the call itself wrote the terminator into the ninth byte.
    char small[9];
    memset(small, 'x', sizeof small);
    record->worldUnit = UNIT_METERS;
    EdPositionTextFormat(&ref, 1.0f, 2.0f, 3.0f, small, sizeof small);
    EXPECT_EQ(strlen(small), sizeof small - 1);
}

// Walks the clumps of the scene and compares pointers. The callback returns the clump it was given
// to keep the walk going, and found holds on to an earlier hit.
bool InScene(RScene* scene, RClump* clump)
{
    struct Find {
        RClump* clump;
        bool found;
    } find{clump, false};
    RenderSceneForAllClumps(
        scene,
        [](RClump* c, void* arg) {
            Find* f = static_cast<Find*>(arg);
            f->found = f->found || c == f->clump;
            return c;
        },
        &find);
    return find.found;
}

TEST_F(Keys, TheHandlesOfTheEditModeAreTheOnesInTheScene)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    Select(chair);
    RScene* rw = static_cast<RSceneRender*>(ref.scene->render)->scene;
    // Fetched once for both modes, so the test relies on a mode change keeping this list and only
    // moving its clumps in and out of the scene.
    LList* handles = EdSelListItem(chair)->handles;
    for (EditModeFlags mode : {EDITMODE_ROTATE_HANDLES, EDITMODE_SIZE_HANDLES}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(ESModeSet(mode, 1, view), RC_OK);
        int32_t shown = 0;
        for (LListItem* i = LListHead(handles); i; i = LListItemNext(i)) {
            const EdHandle* h = static_cast<EdHandle*>(i->data);
            // A handle may have just one of the two clumps, so each is tested before it is looked
            // for.
            if (h->rotate) {
                EXPECT_EQ(InScene(rw, h->rotate), mode == EDITMODE_ROTATE_HANDLES);
            }
            if (h->size) {
                EXPECT_EQ(InScene(rw, h->size), mode == EDITMODE_SIZE_HANDLES);
            }
            shown += (h->rotate && InScene(rw, h->rotate)) + (h->size && InScene(rw, h->size));
        }
        // Without this check an empty list, or one whose clumps are all absent from the scene,
        // could pass unnoticed.
        EXPECT_GT(shown, 0);
    }
}

TEST_F(Keys, APrinterThatRefusesTheDocumentStillGetsTheSelectionBoxesBack)
{
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    Select(chair);
    RScene* rw = static_cast<RSceneRender*>(ref.scene->render)->scene;
    // Makes sure the box is there to begin with, otherwise finding it afterwards would prove
    // little.
    ASSERT_TRUE(InScene(rw, EdSelListItem(chair)->box));
    PrintOptions* options = PrintOptionsNew();
    // A device context in memory is not a printer, so no document can be started on it and
    // printing has to fail.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ESViewPrint(view, memory, options), RC_FAIL);
    DeleteDC(memory);
    PrintOptionsDel(options);
    EXPECT_TRUE(InScene(rw, EdSelListItem(chair)->box));
    // Handles have to come back along with the box. The size clumps are counted, and one found in
    // the scene is enough.
    int32_t handles = 0;
    for (LListItem* i = LListHead(EdSelListItem(chair)->handles); i; i = LListItemNext(i))
        handles += InScene(rw, static_cast<EdHandle*>(i->data)->size);
    EXPECT_GT(handles, 0);
}

} // namespace
