// Camera paths: the hand-edited paths file read as the shell reads it (stopping at the first
// path that is absent), its frames precomputed with every count kept within bounds, and a
// path played on a view one frame per call.
#include <math.h>
#include <string>
#include <vector>
#include "enginefiles.h"
#include "scene_kit.h"
#include "fixturefiles.h"

namespace {

// Writes PATHS.INI into the fixture's program folder, reads it back with EPathRead and checks the
// points and the frame arrays made at reading. Write replaces the file; ReadAll gathers paths up
// to the first null and also keeps them in paths, so TearDown frees them and the tests must not.
// PathPlay builds on the same steps and adds a view in the view map, on which ESPathRun moves the
// camera.
class CameraPaths : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the paths first, then the renderer, and the base
        // class last.
        for (EPath* p : paths)
            EPathDel(p);
        RenderClose();
        ProgramFolderTest::TearDown();
    }

    void Write(const std::string& text)
    {
        // CREATE_ALWAYS empties an existing file, so a shorter text leaves nothing behind from the
        // case before.
        HANDLE h = CreateFileA((program + "\\PATHS.INI").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD n = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(h);
    }

    // Paths 0 to 9 until the first absent one, as the shell lists them.
    std::vector<EPath*> ReadAll()
    {
        // The same name that Write appends to the program folder, with its leading backslash.
        OwnedUStr name(Str("\\PATHS.INI"));
        std::vector<EPath*> read;
        for (int32_t n = 0; n < 10; n++) {
            EPath* p = EPathRead(n, name.s);
            if (!p)
                break;
            read.push_back(p);
            paths.push_back(p);
        }
        return read;
    }

    std::vector<EPath*> paths;
};

// Makes the text of one path section, with two-digit path and three-digit point numbers such as
// [path02] and point001. A full point value holds eleven numbers: position, look-at target, three
// more, the frame count and a last one that is interpolated along with the position. points is
// written as given and need not match the number of values.
std::string Section(int n, int points, const std::vector<std::string>& values)
{
    char head[64];
    snprintf(head, sizeof head, "[path%02d]\nname=Path %d\nnpoints=%d\n", n, n, points);
    std::string s = head;
    for (size_t i = 0; i < values.size(); i++) {
        char key[16];
        snprintf(key, sizeof key, "point%03d=", static_cast<int>(i));
        s += key + values[i] + "\n";
    }
    return s;
}

TEST_F(CameraPaths, TheListEndsAtTheFirstAbsentOrUnreadablePath)
{
    const std::string point = "0 0 0  0 0 0  0 0 0  -3 0";
    // In the third case path01 has its second key with nothing after it, which makes the whole
    // path unreadable; the sound path02 behind it is not reached, so the count is 1. A key left
    // out altogether is milder: it gives a point at the origin.
    struct Case {
        const char* what;
        std::string file;
        size_t count;
    } cases[] = {
        {"path02 missing", Section(0, 1, {point}) + Section(1, 1, {point}) + Section(3, 1, {point}), 2},
        {"no points", Section(0, 1, {point}) + Section(1, 0, {}), 1},
        {"an empty point value", Section(0, 1, {point}) + Section(1, 2, {point, ""}) + Section(2, 1, {point}), 1},
        {"an empty name", "[path00]\nname=\nnpoints=1\npoint000=" + point + "\n", 0},
        {"no file section at all", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        EXPECT_EQ(ReadAll().size(), c.count);
    }
}

TEST_F(CameraPaths, FrameCountsAreKeptWithinBounds)
{
    // A negative count asks for frames: its absolute value is stored and the whole part of that
    // gives their number, so -2.5 stores 2.5 and makes 2 frames. A positive count is stored but
    // makes none, and -1e12 is cut to 100000 for both.
    struct Case {
        const char* count;
        int32_t frames;
        float stored;
    } cases[] = {{"-10", 10, 10.0f},       {"-2.5", 2, 2.5f},   {"0", 0, 0.0f},  {"4", 0, 4.0f},
                 {"-1e12", 100000, 1e5f}, {"nan", 0, NAN},     {"-0.5", 0, 0.5f}, {"x", 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Write(Section(0, 2, {"0 0 0  0 0 0  0 0 0  0 0", std::string("10 0 -5  1 2 3  0 0 0  ") + c.count + " 4"}));
        std::vector<EPath*> read = ReadAll();
        ASSERT_EQ(read.size(), 1u);
        const EPathPoint& k = read[0]->points[1];
        EXPECT_EQ(k.frames, c.frames);
        if (isnan(c.stored))   // read as not a number, or not read at all
            EXPECT_TRUE(isnan(k.frameCount) || k.frameCount == 0.0f);
        else
            EXPECT_FLOAT_EQ(k.frameCount, c.stored);
        EXPECT_EQ(k.frameArray != nullptr, c.frames > 0);
        // A frame is four floats, the position and the point's last number, so the second frame
        // starts at index 4 and needs at least two frames. For -2.5 the steps are 10 / 2.5 = 4 in
        // x, -5 / 2.5 = -2 in z and 4 / 2.5 = 1.6 in the fourth; the divisor is the stored 2.5,
        // not the 2 frames.
        if (c.frames >= 2) {
            // From the previous point, one step of 1/count of the way each.
            EXPECT_FLOAT_EQ(k.frameArray[0], 0.0f);
            EXPECT_FLOAT_EQ(k.frameArray[4], 10.0f / c.stored);
            EXPECT_FLOAT_EQ(k.frameArray[6], -5.0f / c.stored);
            EXPECT_FLOAT_EQ(k.frameArray[7], 4.0f / c.stored);
        }
    }
}

TEST_F(CameraPaths, PointsAreReadAsStoredAndTheirNumberIsBounded)
{
    // The count of 5000000 is cut to 1000. Scanning the value stops at junk, so the 4 behind it is
    // not read either and lookAt[0] stays 0.
    Write("[path00]\nname=Loose\nnpoints=5000000\nloop=1\nspline=1\npoint000=1 2 junk 4\n");
    std::vector<EPath*> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_STREQ(read[0]->name, "Loose");
    EXPECT_EQ(read[0]->pointCount, 1000);
    EXPECT_EQ(read[0]->loop, 1);
    EXPECT_EQ(read[0]->spline, 1);
    // Reading does not start a path; playing waits until active is set.
    EXPECT_EQ(read[0]->active, 0);
    // What does not scan stays 0; a missing key is a point at the origin.
    const EPathPoint& p = read[0]->points[0];
    EXPECT_FLOAT_EQ(p.position[0], 1.0f);
    EXPECT_FLOAT_EQ(p.position[1], 2.0f);
    EXPECT_FLOAT_EQ(p.position[2], 0.0f);
    EXPECT_FLOAT_EQ(p.lookAt[0], 0.0f);
    EXPECT_FLOAT_EQ(read[0]->points[999].position[0], 0.0f);
    EXPECT_EQ(EPathDel(nullptr), RC_FAIL);
}

TEST_F(CameraPaths, TheShippedFileHoldsOneClosedPathOfFourPoints)
{
    ASSERT_TRUE(CopyFileA((BinDir() + "PATHS.INI").c_str(), (program + "\\PATHS.INI").c_str(), FALSE));
    std::vector<EPath*> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]->pointCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(read[0]->points[i].frames, 30);
        // Each segment starts at the point before, the first at the last.
        const EPathPoint& previous = read[0]->points[(i + 3) % 4];
        for (int a = 0; a < 3; a++)
            EXPECT_FLOAT_EQ(read[0]->points[i].frameArray[a], previous.position[a]);
    }
}

// Puts one view with its camera and a window into the view map, so a play can reach both through
// index. kit is a member, so it outlives TearDown and is destroyed with the renderer already
// closed.
class PathPlay : public CameraPaths {
protected:
    void SetUp() override
    {
        CameraPaths::SetUp();
        kit.StartEngine();
        RPartInst* doc = kit.Document(nullptr);
        EPropScene sceneRecord{};
        RPartInst* scene = kit.Part(PART_SCENE, doc, sceneRecord);
        EPropView viewRecord{};
        RPartInst* view = kit.Part(PART_VIEW, scene, viewRecord);
        camera = SceneKit::Render<RViewRender>(view)->camera;
        window = WindowNew();
        index = kit.ViewMapAdd(doc, scene, view, window);
        ESViewMapPtr(EngineGet(), index)->window = window;
    }
    void TearDown() override
    {
        DestroyWindow(window);
        CameraPaths::TearDown();
    }

    RVec Position()
    {
        RVec p{};
        RenderCameraPositionGet(camera, &p);
        return p;
    }

    SceneKit kit;
    RCam* camera = nullptr;
    HWND window = nullptr;
    int32_t index = -1;
};

TEST_F(PathPlay, EachTickMovesOneFrameLookingAtTheKeysTargetThenTheClosingSegment)
{
    // Point 1 takes 10 frames from x 0 to 10, a step of 1, and point 0 takes 5 frames back, a step
    // of -2. Play begins with the segment toward point 1.
    Write(Section(0, 2, {"0 0 0  0 0 -100  0 0 0  -5 0", "10 0 0  10 0 -100  0 0 0  -10 0"}));
    std::vector<EPath*> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EPathPlay play = {read[0], index, 1};
    // Not started: nothing moves.
    RVec start = Position();
    EXPECT_EQ(ESPathRun(&play), RC_OK);
    EXPECT_EQ(Position().x, start.x);
    read[0]->active = 1;
    std::vector<float> xs;
    // Ten frames, five frames and one tick more: tick 9 is at x = 9, tick 10 starts the way back
    // at 10, tick 14 is at 2, and tick 15 is the first frame of the new round, at 0.
    for (int tick = 0; tick < 16; tick++) {
        // Clears the pending repaint, so an update region found after the run was made by this
        // tick.
        ValidateRect(window, nullptr);
        ASSERT_EQ(ESPathRun(&play), RC_OK);
        EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "tick " << tick;
        RVec p = Position();
        xs.push_back(p.x);
        RVec at{};
        RenderCameraAtGet(camera, &at);
        // Toward point 1's target on the way to point 1, point 0's on the way back.
        float target = tick < 10 || tick >= 15 ? 10.0f : 0.0f;
        // Compares headings: at tick 3 the camera at x = 3 looks at (10, 0, -100), which gives
        // atan(7 / 100) on both sides.
        EXPECT_NEAR(atan2f(target - p.x, 100.0f), atan2f(at.x, -at.z), 1e-4) << "tick " << tick;
    }
    EXPECT_EQ(play.restart, 0);
    const float expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 6, 4, 2, 0};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(xs[i], expected[i], 1e-4) << "tick " << i;
}

TEST_F(PathPlay, KeysWithoutFramesArePassedOver)
{
    // Of the first path only point 2 has frames, two of them, coming from point 1: (10, 0), (5,
    // 2.5), then round again to (10, 0). The keys with a count of 0 are skipped within one call,
    // so they cost no tick.
    Write(Section(0, 3, {"0 0 0  0 0 -1  0 0 0  0 0", "10 0 0  0 0 -1  0 0 0  0 0", "0 5 0  0 0 -1  0 0 0  -2 0"}) +
          Section(1, 2, {"0 0 0  0 0 -1  0 0 0  0 0", "3 0 0  0 0 -1  0 0 0  0 0"}));
    std::vector<EPath*> read = ReadAll();
    ASSERT_EQ(read.size(), 2u);
    EPathPlay play = {read[0], index, 1};
    read[0]->active = 1;
    const float ys[] = {0.0f, 2.5f, 0.0f};
    for (float y : ys) {
        ASSERT_EQ(ESPathRun(&play), RC_OK);
        EXPECT_NEAR(Position().y, y, 1e-4);
        EXPECT_NEAR(Position().x, 10.0f - 2.0f * y, 1e-4);
    }
    // A path where no key has frames leaves the camera where it is.
    RVec before = Position();
    // The search for a key with frames has to end here although it finds none; the call succeeds
    // without moving.
    EPathPlay still = {read[1], index, 1};
    read[1]->active = 1;
    EXPECT_EQ(ESPathRun(&still), RC_OK);
    EXPECT_EQ(Position().x, before.x);
    EXPECT_EQ(Position().y, before.y);
    // A view that is not in the view map.
    EPathPlay lost = {read[0], index + 5, 0};
    EXPECT_EQ(ESPathRun(&lost), RC_FAIL);
    EXPECT_EQ(ESPathRun(nullptr), RC_FAIL);
}

} // namespace

namespace {

// Hand edits gone wrong, seeded: every path read keeps its counts in bounds and reads only the
// frames it made.
TEST_F(CameraPaths, MangledFilesAreReadWithinBounds)
{
    const char* const tokens[] = {"0", "1.5", "-3", "-2.5", "-1e12", "1e38", "-1e38", "nan", "-nan", "inf", "-inf",
                                  "x", "", "-", "1e", "-0", "99999999999999999999", "-100001", "  ", "#"};
    const int kTokens = sizeof tokens / sizeof tokens[0];
    uint32_t seed = 22;
    // A small generator with a fixed seed, giving 15-bit numbers; the traced round number leads
    // back to the failing text.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        std::string file = "[path00]\nname=Mangled\nnpoints=" + std::string(tokens[next() % kTokens]) + "\n";
        // Several tokens are no usable point count, so one round in three gets a proper one from 1
        // to 6.
        if (round % 3 == 0)
            file = "[path00]\nname=Mangled\nnpoints=" + std::to_string(next() % 6 + 1) + "\n";
        for (int p = 0; p < 6; p++) {
            std::string value;
            // Up to 13 tokens, so a line can hold fewer or more than the eleven numbers expected.
            int count = static_cast<int>(next() % 14);
            for (int t = 0; t < count; t++)
                value += std::string(tokens[next() % kTokens]) + (next() % 4 ? " " : "  ");
            // A run of 400 digits tries both a very long line and a value far beyond the range of
            // float.
            if (next() % 9 == 0)
                value += std::string(400, '7');
            char key[16];
            snprintf(key, sizeof key, "point%03d=", p);
            if (next() % 7)
                file += key + value + "\n";
        }
        Write(file);
        OwnedUStr name(Str("\\PATHS.INI"));
        EPath* path = EPathRead(0, name.s);
        // A refused path is an accepted answer; the bounds are checked on what was read.
        if (!path)
            continue;
        EXPECT_GT(path->pointCount, 0);
        EXPECT_LE(path->pointCount, 1000);
        for (int32_t i = 0; i < path->pointCount; i++) {
            const EPathPoint& k = path->points[i];
            EXPECT_GE(k.frames, 0);
            EXPECT_LE(k.frames, 100000);
            EXPECT_EQ(k.frameArray != nullptr, k.frames > 0);
            if (k.frames > 0) {
                // The last float of the last frame, index 39 for 10 frames. volatile keeps the
                // read from being optimised away, so an array shorter than frames says would be
                // touched past its end.
                volatile float last = k.frameArray[4 * k.frames - 1];
                (void)last;
            }
        }
        // Freed here because this path came straight from EPathRead and is not in paths.
        EXPECT_EQ(EPathDel(path), RC_OK);
    }
}

} // namespace
