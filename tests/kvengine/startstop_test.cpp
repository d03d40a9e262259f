// Starting and stopping the engine, with the steps recorded on their way to the real layers
// (see startstop.wrap) and failures injected into them; and the engine record's own freeing.
#include <map>
#include <string>
#include <vector>
#include "enginefiles.h"
#include "kvdbr.h"
#include "layers.h"
#include "rcore.h"

namespace {

struct Steps {
    bool recording = false;
    std::vector<std::string> order;
    std::map<std::string, ResultCode> fail;     // the step answers this instead
    std::vector<int32_t> openPairs;             // the option pairs the renderer was opened with
    // Starts at -1 so that a renderer that was never closed differs from one closed with 0 objects
    // left.
    int32_t liveAtClose = -1;                   // renderer objects left when it was closed
} gSteps;

// Bits per pixel the engine is told through gEScreenDepthGet; it decides which of the two renderer
// opens the start uses.
int32_t gDepth = 32;

int32_t Depth(void)
{
    return gDepth;
}

// Records a step; an injected failure replaces a start's real call and follows a stop's.
template <typename Real>
ResultCode Step(const char* name, bool start, Real real)
{
    if (!gSteps.recording)
        return real();
    // Logged before the failure lookup, so a step that fails still appears as the last entry of a
    // start's order.
    gSteps.order.push_back(name);
    auto injected = gSteps.fail.find(name);
    if (injected == gSteps.fail.end())
        return real();
    // A stop's real call runs even when its answer is replaced, so the layer really shuts down and
    // the next round can start again. A start's is skipped, as if the layer had never come up.
    if (!start)
        real();
    return injected->second;
}

} // namespace

// Declares the real step and begins the definition of its recording stand-in.
#define STEP(name, ...)                                                                           \
    extern "C" ResultCode __real_##name(__VA_ARGS__);                                             \
    extern "C" ResultCode __wrap_##name

// The flag passed to Step is true for start steps and false for stop steps, which settles whether
// an injected failure skips the real call.
STEP(BRInitialize, void)(void) { return Step("BRInitialize", true, [] { return __real_BRInitialize(); }); }
STEP(AELayerInit, void)(void) { return Step("AELayerInit", true, [] { return __real_AELayerInit(); }); }
STEP(EdELayerInit, void)(void) { return Step("EdELayerInit", true, [] { return __real_EdELayerInit(); }); }
STEP(RInitialize, const RInitBlock*)(const RInitBlock* b)
{
    return Step("RInitialize", true, [b] { return __real_RInitialize(b); });
}
STEP(EdHandleModelsLoad, void)(void)
{
    return Step("EdHandleModelsLoad", true, [] { return __real_EdHandleModelsLoad(); });
}
STEP(EdHandleModelsFree, void)(void)
{
    return Step("EdHandleModelsFree", false, [] { return __real_EdHandleModelsFree(); });
}
STEP(EngineDel, Engine*)(Engine* e) { return Step("EngineDel", false, [e] { return __real_EngineDel(e); }); }
STEP(AELayerTerminate, void)(void)
{
    return Step("AELayerTerminate", false, [] { return __real_AELayerTerminate(); });
}
STEP(EdELayerTerminate, void)(void)
{
    return Step("EdELayerTerminate", false, [] { return __real_EdELayerTerminate(); });
}
STEP(BRTerminate, void)(void) { return Step("BRTerminate", false, [] { return __real_BRTerminate(); }); }
STEP(RTerminate, void)(void) { return Step("RTerminate", false, [] { return __real_RTerminate(); }); }

extern "C" Engine* __real_EngineNew(void);
// Answers a pointer, so it cannot go through Step: the mere presence of the key gives null, and
// the code stored with it is ignored.
extern "C" Engine* __wrap_EngineNew(void)
{
    if (gSteps.recording) {
        gSteps.order.push_back("EngineNew");
        if (gSteps.fail.count("EngineNew"))
            return nullptr;
    }
    return __real_EngineNew();
}

// The renderer: how it was opened (a failure answers 0), and what was left when it closed.
extern "C" int32_t __real_RenderOpen(const char* device, int32_t reserved);
extern "C" int32_t __wrap_RenderOpen(const char* device, int32_t reserved)
{
    if (gSteps.recording) {
        gSteps.order.push_back("RenderOpen");
        // Emptied here so that a plain open reports no pairs even when an earlier open left {1004,
        // 16} behind.
        gSteps.openPairs.clear();
        if (gSteps.fail.count("RenderOpen"))
            return 0;
    }
    return __real_RenderOpen(device, reserved);
}

extern "C" int32_t __real_RenderOpenWithOptions(const char* device, int32_t reserved, int32_t n, const int32_t* pairs);
extern "C" int32_t __wrap_RenderOpenWithOptions(const char* device, int32_t reserved, int32_t n, const int32_t* pairs)
{
    if (gSteps.recording) {
        gSteps.order.push_back("RenderOpenWithOptions");
        // n counts pairs, not integers: n = 1 copies two values.
        gSteps.openPairs.assign(pairs, pairs + 2 * n);
        // Looks up "RenderOpen", not its own name, so one key fails whichever open the depth
        // selects, while the log still shows the one that was called.
        if (gSteps.fail.count("RenderOpen"))
            return 0;
    }
    return __real_RenderOpenWithOptions(device, reserved, n, pairs);
}

extern "C" int32_t __real_RenderClose(void);
extern "C" int32_t __wrap_RenderClose(void)
{
    if (gSteps.recording) {
        gSteps.order.push_back("RenderClose");
        // Counted before the real close, so the number shows what the earlier stop steps failed to
        // release.
        gSteps.liveAtClose = rcLiveObjectCount();
    }
    return __real_RenderClose();
}

namespace {

using Order = std::vector<std::string>;

// The full stop in its required order: handle models, engine record and layers go first, and the
// renderer they may depend on closes last.
const Order kStop = {"EdHandleModelsFree", "EngineDel",  "AELayerTerminate", "EdELayerTerminate",
                     "BRTerminate",        "RTerminate", "RenderClose"};

class StartStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSteps = Steps();
        gSteps.recording = true;
        gDepth = 32;
        gEScreenDepthGet = Depth;
    }
    void TearDown() override
    {
        // Recording goes off first, so a failure still injected by the test cannot affect this
        // stop.
        gSteps.recording = false;
        // Whatever a test left started is stopped.
        if (EngineGet())
            ESTerminate();
        EXPECT_EQ(EngineGet(), nullptr);
    }
    // Starts, checks the start's steps, and forgets them.
    void Start()
    {
        // A failed assert leaves only this helper, not the test that called it.
        ASSERT_EQ(ESInitialize(nullptr), RC_OK);
        ASSERT_NE(EngineGet(), nullptr);
        gSteps.order.clear();
    }
};

TEST_F(StartStop, TheRendererGetsTheCaptureOptionFromSixteenBitsPerPixel)
{
    // One process starts and stops the engine again and again.
    struct Case {
        int32_t depth;
        const char* open;
        std::vector<int32_t> pairs;
    } cases[] = {
        {8, "RenderOpen", {}},
        {15, "RenderOpen", {}},
        {16, "RenderOpenWithOptions", {1004, 16}},
        {24, "RenderOpenWithOptions", {1004, 16}},
        {32, "RenderOpenWithOptions", {1004, 16}},
    };
    for (const Case& c : cases) {
        gDepth = c.depth;
        // Drops the stop steps logged by the previous round's ESTerminate.
        gSteps.order.clear();
        ASSERT_EQ(ESInitialize(nullptr), RC_OK) << c.depth;
        EXPECT_EQ(gSteps.order, (Order{"BRInitialize", "AELayerInit", "EdELayerInit", c.open, "RInitialize",
                                       "EngineNew", "EdHandleModelsLoad"}))
            << c.depth;
        EXPECT_EQ(gSteps.openPairs, c.pairs) << c.depth;
        EXPECT_EQ(ESTerminate(), RC_OK) << c.depth;
        EXPECT_EQ(EngineGet(), nullptr);
    }
}

TEST_F(StartStop, TheHandleModelsLiveWhileTheEngineRunsAndNothingOutlivesIt)
{
    Start();
    RClump *rotate = nullptr, *size = nullptr;
    RTex *rotateTexture = nullptr, *sizeTexture = nullptr;
    EdHandleModelsGet(&rotate, &size, &rotateTexture, &sizeTexture);
    ASSERT_NE(rotate, nullptr);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(rotateTexture, nullptr);
    ASSERT_NE(sizeTexture, nullptr);
    // Red rotate handles and blue size handles, each with its own texture.
    RMat* rotateMaterial = nullptr;
    RMat* sizeMaterial = nullptr;
    // Each polygon visited overwrites the result, so the material checked is that of the last one.
    RenderClumpForAllPolygons(
        rotate, [](RPoly* p, void* out) { *static_cast<RMat**>(out) = RenderPolygonMaterialGet(p); return p; },
        &rotateMaterial);
    RenderClumpForAllPolygons(
        size, [](RPoly* p, void* out) { *static_cast<RMat**>(out) = RenderPolygonMaterialGet(p); return p; },
        &sizeMaterial);
    ASSERT_NE(rotateMaterial, nullptr);
    ASSERT_NE(sizeMaterial, nullptr);
    EXPECT_EQ(RenderMaterialTextureGet(rotateMaterial), rotateTexture);
    EXPECT_EQ(RenderMaterialTextureGet(sizeMaterial), sizeTexture);
    EXPECT_EQ(RenderClumpPolygonCount(rotate), 96);
    EXPECT_EQ(RenderClumpPolygonCount(size), 12);
    // Shows that the counter does see live objects, which gives the 0 at close its meaning.
    EXPECT_GT(rcLiveObjectCount(), 0);

    EXPECT_EQ(ESTerminate(), RC_OK);
    EXPECT_EQ(gSteps.order, kStop);
    EXPECT_EQ(gSteps.liveAtClose, 0);
    // The four pointers still hold the old addresses, so the nulls below prove that the call
    // overwrites them.
    EdHandleModelsGet(&rotate, &size, &rotateTexture, &sizeTexture);
    EXPECT_EQ(rotate, nullptr);
    EXPECT_EQ(sizeTexture, nullptr);

    // Stopped: the entry points that need the record answer 1.
    EXPECT_EQ(EngineGet(), nullptr);
    EXPECT_EQ(ESViewMapWndSet(nullptr, nullptr, 0), RC_FAIL);
}

TEST_F(StartStop, AFailingStepEndsTheStartWithItsCode)
{
    // Each order ends with the failing step, which proves that nothing after it ran. For
    // RenderOpen and EngineNew the injected 0 is unused: the start turns a 0 or null answer into
    // RC_RENDER or RC_NOMEM. At depth 32 the failing open is logged as RenderOpenWithOptions.
    struct Case {
        const char* step;
        ResultCode injected, expected;
        Order order;
    } cases[] = {
        {"BRInitialize", 42, 42, {"BRInitialize"}},
        {"AELayerInit", 43, 43, {"BRInitialize", "AELayerInit"}},
        {"EdELayerInit", 44, 44, {"BRInitialize", "AELayerInit", "EdELayerInit"}},
        {"RenderOpen", 0, RC_RENDER, {"BRInitialize", "AELayerInit", "EdELayerInit", "RenderOpenWithOptions"}},
        {"RInitialize", 45, 45, {"BRInitialize", "AELayerInit", "EdELayerInit", "RenderOpenWithOptions", "RInitialize"}},
        {"EngineNew", 0, RC_NOMEM,
         {"BRInitialize", "AELayerInit", "EdELayerInit", "RenderOpenWithOptions", "RInitialize", "EngineNew"}},
        {"EdHandleModelsLoad", 46, 46,
         {"BRInitialize", "AELayerInit", "EdELayerInit", "RenderOpenWithOptions", "RInitialize", "EngineNew",
          "EdHandleModelsLoad"}},
    };
    for (const Case& c : cases) {
        gSteps.order.clear();
        gSteps.fail = {{c.step, c.injected}};
        EXPECT_EQ(ESInitialize(nullptr), c.expected) << c.step;
        EXPECT_EQ(gSteps.order, c.order) << c.step;
        gSteps.fail.clear();
        // Stops after the cut-short start so that the next case can begin anew; the answer is not
        // checked.
        ESTerminate();
    }
}

TEST_F(StartStop, TheStopRunsEveryStepAndAnswersTheLastFailure)
{
    // A later failure replaces an earlier one, but a later success does not: with 5, 7, 4 and 9
    // injected in stop order, RTerminate then succeeds and the answer stays 9.
    struct Case {
        std::map<std::string, ResultCode> fail;
        ResultCode expected;
    } cases[] = {
        {{}, RC_OK},
        {{{"EngineDel", 5}}, 5},
        {{{"AELayerTerminate", 7}}, 7},
        {{{"EdELayerTerminate", 4}, {"BRTerminate", 9}}, 9},
        {{{"EngineDel", 5}, {"RTerminate", 11}}, 11},
        {{{"EngineDel", 5}, {"AELayerTerminate", 7}, {"EdELayerTerminate", 4}, {"BRTerminate", 9}}, 9},
    };
    for (const Case& c : cases) {
        Start();
        gSteps.fail = c.fail;
        EXPECT_EQ(ESTerminate(), c.expected);
        EXPECT_EQ(gSteps.order, kStop);
        // Holds under injected failures too, because Step still makes the real stop calls.
        EXPECT_EQ(gSteps.liveAtClose, 0);
        EXPECT_EQ(EngineGet(), nullptr);
        gSteps.fail.clear();
    }
}

// Leaves gSteps.recording off, so EngineNew and EngineDel go straight to the real ones.
class Record : public ::testing::Test {};

TEST_F(Record, FreeingTheRecordFreesWhatItHolds)
{
    Engine* e = EngineNew();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->openFiles, nullptr);
    ASSERT_NE(e->templates, nullptr);
    ASSERT_NE(e->viewMap, nullptr);
    ASSERT_NE(e->clipBoard, nullptr);
    // Set before the table is filled: EClipBoardItemAdd, unlike the two additions before it, is
    // passed no record.
    EngineSet(e);
    RFile* f = FileMake("a.kvp", ID(0, 30, 1));
    ASSERT_GE(RFileAdd(e, f), 0);
    ASSERT_GE(EViewMapAdd(e, EViewMapNew()), 0);
    ASSERT_EQ(EClipBoardItemAdd(EClipBoardItemNew(PART_3D, InstSrcNew(PART_3D))), RC_OK);
    // Without a template table the others are still freed.
    ASSERT_EQ(ETemplateTableDel(e), RC_OK);
    // The table's pointer is nulled as it is freed, so EngineDel below must accept a record
    // without it.
    EXPECT_EQ(e->templates, nullptr);
    EXPECT_EQ(EngineDel(e), RC_OK);

    // A used slot of the open-file table that holds no file fails the freeing, which goes on.
    e = EngineNew();
    EngineSet(e);
    ASSERT_GE(LHTableAdd(e->openFiles, LHT_ANY, nullptr), 0);
    ASSERT_GE(RFileAdd(e, FileMake("b.kvp", ID(0, 30, 2))), 0);
    EXPECT_EQ(EOpenFileTableDel(e), RC_FAIL);
    // The pointer is cleared even though the call answered failure, so EngineDel finds no table
    // left to free and answers RC_OK.
    EXPECT_EQ(e->openFiles, nullptr);
    EXPECT_EQ(EngineDel(e), RC_OK);
    // Later tests must not find the freed record: the StartStop teardown would call ESTerminate on
    // it.
    EngineSet(nullptr);
    EXPECT_EQ(EngineDel(nullptr), RC_FAIL);
}

} // namespace
