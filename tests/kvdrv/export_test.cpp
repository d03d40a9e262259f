// The VRML and HTML exporters on a scene made by hand: three kinds of light, textured parts (one
// in a container, one deleted), a view with its camera. The files are also left in the build's
// "kvdrv-out" folder, where the CTest check reads them back with an outside VRML reader and an
// XML parser.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <windows.h>
#include "kvdrv.h"
#include "../anyfile/scratchfolder.h"
#include "../filebytes.h"

namespace {

// Also true for a folder, since any attributes count as existing.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits would be counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The folder the CTest check reads, or "" when the test runs without one.
std::string OutFolder()
{
    const char* build = getenv("DOMVRA_BUILD_DIR");
    if (!build || !*build)
        return std::string();
    // The build path is expected to begin with a slash: "/b" becomes "Z:\b\kvdrv-out" once the
    // slashes are turned.
    std::string path = std::string("Z:") + build + "/kvdrv-out";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // The result is ignored, as the folder may already be there from an earlier run or test.
    CreateDirectoryA(path.c_str(), nullptr);
    // What an earlier run left there goes first, once.
    static bool cleared = false;
    // SetUp calls this function for each test. Without the flag, the second test would delete what
    // the first had just kept.
    if (!cleared) {
        cleared = true;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
        // Folders are skipped, which also covers the "." and ".." entries that the search returns.
        for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found))
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((path + "\\" + found.cFileName).c_str());
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
    return path;
}

// A 4 x 4 raster of one colour.
RRas* RasterMake(COLORREF colour)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    uint8_t* p = static_cast<uint8_t*>(bits);
    // Rows of a DIB are padded to four bytes. Four pixels of three bytes make 12, so there is no
    // padding and the 16 pixels can be addressed in one run; another width would need a row
    // stride.
    for (int i = 0; i < 16; ++i) {
        // A 24-bit DIB stores blue first, then green and red.
        p[i * 3] = GetBValue(colour);
        p[i * 3 + 1] = GetGValue(colour);
        p[i * 3 + 2] = GetRValue(colour);
    }
    RBitmapPair pair{dc, bitmap};
    RRas* raster = RenderRasterFromBitmap(&pair, 0);
    // Bitmap and device context go before the raster is used, so the raster must not depend on
    // them.
    DeleteObject(bitmap);
    ReleaseDC(nullptr, dc);
    return raster;
}

class Exporters : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int32_t capture[2] = {RDEVINFO_DC_CAPTURE, 1};
        // Zero means that the library did not open. The assertion then skips the test body, but
        // TearDown still runs.
        ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
        RTex* wood = RenderTextureCreate(RasterMake(RGB(160, 100, 40)));
        RTex* cloth = RenderTextureCreate(RasterMake(RGB(20, 40, 200)));
        RMat* woodMat = RenderMaterialTextureSet(RenderMaterialCreate(), wood);
        RMat* clothMat = RenderMaterialTextureSet(RenderMaterialCreate(), cloth);
        // A material without a texture, so the exporters also meet a polygon that has no picture
        // to save.
        RMat* plain = RenderMaterialCreate();

        scene_ = Inst(PART_SCENE, nullptr, "Living \"room\"");
        // One light of each type; the world test expects exactly one PointLight, one SpotLight and
        // one DirectionalLight in return.
        Light(0, "Ceiling");
        Light(1, "Spot");
        Light(2, "Sun");
        // A chair of two clumps: the seat with two materials, and a back translated by (5, 6, 7).
        RClump* seat = Clump({woodMat, clothMat});
        RClump* back = Clump({woodMat});
        // The first corner of the back is (0, 0, 0) in its own clump, so in the world it lies at
        // (5, 6, 7). The world test searches for these numbers to see that a child's transform was
        // applied.
        RVec by{5, 6, 7};
        RMtx* m = RenderMatrixTranslate(RenderMatrixIdentity(RenderMatrixCreate()), &by, RCOMBINE_REPLACE);
        RenderClumpTransform(back, m, RCOMBINE_REPLACE);
        RenderMatrixDestroy(m);
        RenderClumpChildAdd(seat, back);
        // Quotes and a backslash need escaping, and \xE9 is a byte outside ASCII, which the two
        // versions of VRML write differently.
        chair_ = Part(scene_, "Chair \"A\" \\ \xE9", seat);
        RPartInst* box = Inst(PART_CONTAINER, scene_, "Box");
        table_ = Part(box, "Table", Clump({plain, woodMat}));
        RPartInst* gone = Part(scene_, "Gone", Clump({plain}));
        // The part stays in the scene's contents; the state alone tells the exporter to leave it
        // out.
        gone->state = PARTSTATE_DELETED;
        // The polygons have their materials by now, so the test gives up its own references.
        RenderMaterialRelease(woodMat);
        RenderMaterialRelease(clothMat);
        RenderMaterialRelease(plain);

        // A view at (1, 2, 10) looking at (1, 2, 0) with up (0, 1, 0), and its camera.
        view_ = Inst(PART_VIEW, scene_, "View");
        auto view = std::make_unique<EPropView>();
        *view = EPropView{};
        view->projection = 1;
        // Target less position is (3, 4, -10), a direction slanted in all three axes. The up
        // vector is not perpendicular to it, so the exporter has to straighten it.
        float pos[3] = {1, 2, 10}, target[3] = {4, 6, 0}, up[3] = {0, 1, 0};
        memcpy(view->camera.position, pos, sizeof pos);
        memcpy(view->camera.target, target, sizeof target);
        memcpy(view->camera.up, up, sizeof up);
        // The property record is reached through its address stored as an integer, which keeps
        // nothing alive. The record therefore has to be stored in records_ until the test ends.
        view_->propLoc = reinterpret_cast<intptr_t>(view.get());
        camera_ = RenderCameraCreate(640, 480);
        // These are half extents, and the viewpoint test relies on them: the shorter one gives an
        // angle of 2 * atan(0.3), about 0.583, and a parallel height of 2 * 0.3 = 0.6.
        RenderCameraViewWindowSet(camera_, 0.4f, 0.3f);
        RenderCameraBackColorSet(camera_, 0.2f, 0.6f, 0.9f);
        viewRender_.camera = camera_;
        viewRender_.view = view.get();
        view_->render = &viewRender_;
        // The pointer is untyped, so the deleter casts it back to the type that was allocated.
        records_.push_back(std::shared_ptr<void>(view.release(), [](void* p) { delete static_cast<EPropView*>(p); }));
        ref_.scene = scene_;
        ref_.view = view_;
        out_ = OutFolder();
    }

    void TearDown() override
    {
        // The contents tables are plain pointers inside the instances, so they have to be deleted
        // while the instances still exist.
        for (auto& p : parts_)
            LHTableDel(p->contents);
        parts_.clear();
        RenderClose();
    }

    // Makes an instance by hand, without a file or a definition, and hangs it into its parent's
    // contents. The returned pointer stays valid until TearDown: parts_ owns the instance through
    // a unique_ptr, so a growing vector moves the pointer and not the instance.
    RPartInst* Inst(PartKind kind, RPartInst* parent, const char* name)
    {
        auto p = std::make_unique<RPartInst>();
        *p = RPartInst{};
        p->code = DECL_PART_INST;
        p->kind = kind;
        p->contents = LHTableNew(4, 0);
        p->parent = parent;
        auto summary = std::make_unique<RSummaryBasic>();
        *summary = RSummaryBasic{};
        // One byte less than the field is copied into a zeroed record, so a longer name is cut but
        // still ends with a zero.
        strncpy(summary->shortName, name, sizeof summary->shortName - 1);
        p->summary = summary.get();
        records_.push_back(std::shared_ptr<void>(summary.release(), [](void* s) { delete static_cast<RSummaryBasic*>(s); }));
        if (parent)
            LHTableAdd(parent->contents, -5, p.get());
        parts_.push_back(std::move(p));
        return parts_.back().get();
    }

    template <typename Record>
    Record* Props(RPartInst* p)
    {
        // The record starts zeroed, so a test sets just the fields it needs. The shared_ptr keeps
        // the right deleter even when it is stored as a pointer to void.
        auto r = std::make_shared<Record>();
        *r = Record{};
        p->propLoc = reinterpret_cast<intptr_t>(r.get());
        records_.push_back(r);
        return r.get();
    }

    void Light(int32_t type, const char* name)
    {
        RPartInst* p = Inst(PART_LIGHT, scene_, name);
        EPropLight* l = Props<EPropLight>(p);
        // Position, direction and cone are filled alike for the three types, so it is up to the
        // exporter to pick the fields that a type uses.
        l->type = type;
        l->color[0] = 1;
        l->color[1] = 0.9f;
        l->color[2] = 0.8f;
        l->brightness = 0.7f;
        l->position[1] = 2.5f;
        l->direction[1] = -1;
        l->cone = 60;
    }

    RPartInst* Part(RPartInst* parent, const char* name, RClump* clump)
    {
        RPartInst* p = Inst(PART_3D, parent, name);
        EPropPart* rec = Props<EPropPart>(p);
        // Different fractions of powers of two: mixed-up channels would show, and the values have
        // exact decimal forms.
        rec->material.color[0] = 0.5f;
        rec->material.color[1] = 0.25f;
        rec->material.color[2] = 0.125f;
        rec->material.color[3] = 0.75f;
        rec->material.darkLight[0] = 0.5f;
        auto render = std::make_shared<RPart3dRender>();
        *render = RPart3dRender{};
        render->clump = clump;
        // As with the properties, the instance gets a bare pointer and records_ keeps the record
        // alive.
        p->render = render.get();
        records_.push_back(render);
        return p;
    }

    // A quad (or one per material) at z = 0 with normals and texture coordinates.
    static RClump* Clump(std::vector<RMat*> materials)
    {
        RClump* c = RenderClumpCreate(0, 0);
        int32_t base = 0;
        for (size_t i = 0; i < materials.size(); ++i) {
            // Quad number i reaches from x = i to x = i + 1. Two materials thus give two quads
            // side by side, each with four vertices of its own.
            float x = static_cast<float>(i);
            // The index of the first corner comes from the library instead of being assumed; the
            // other three are taken to follow it directly.
            int32_t a = RenderClumpVertexAdd(c, x, 0, 0);
            RenderClumpVertexAdd(c, x + 1, 0, 0);
            RenderClumpVertexAdd(c, x + 1, 1, 0);
            RenderClumpVertexAdd(c, x, 1, 0);
            base = a;
            for (int32_t v = 0; v < 4; ++v) {
                RenderClumpVertexNormalSet(c, base + v, 0, 0, 1);
                // Corners 1 and 2 are the right ones and get u = 1, corners 2 and 3 are the upper
                // ones and get v = 1. The lower v is 0.25 rather than 0, so the two directions
                // cannot be confused.
                RenderClumpVertexUVSet(c, base + v, v == 1 || v == 2 ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.25f);
            }
            int32_t idx[4] = {base, base + 1, base + 2, base + 3};
            RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 4, idx), materials[i]);
        }
        return c;
    }

    std::string Path(const std::string& name) const { return scratch_ / name; }

    // The options come by value, so the format can be filled in here without changing the
    // caller's; the tests leave 0 in its place.
    ResultCode Vrml(const std::string& path, int32_t format, VRMLOptions options, LList* selection = nullptr)
    {
        options.format = format;
        // The exporters take typed strings, so a '1' goes before the path. The string needs a name
        // because its buffer is passed as a plain pointer.
        std::string typed = "1" + path;
        return RVSave(&ref_, typed.data(), &options, selection);
    }

    // Does nothing when the test runs without an output folder, so the tests themselves do not
    // depend on one.
    void Keep(const std::string& path, const std::string& name)
    {
        if (!out_.empty())
            CopyFileA(path.c_str(), (out_ + "\\" + name).c_str(), FALSE);
    }

    ScratchFolder scratch_;
    std::string out_;
    std::vector<std::unique_ptr<RPartInst>> parts_;
    std::vector<std::shared_ptr<void>> records_;
    RPartInst* scene_ = nullptr;
    RPartInst* view_ = nullptr;
    RPartInst* chair_ = nullptr;
    RPartInst* table_ = nullptr;
    RCam* camera_ = nullptr;
    RViewRender viewRender_{};
    EViewRef ref_{};
};

TEST_F(Exporters, WorldsOfBothVersionsFollowTheirOptions)
{
    // The cases switch all options on, then off, and the last one leaves out just the mapping,
    // which shows that the options work separately. Each name is also the file name, so pictures
    // of one case cannot be taken for those of another.
    struct Case {
        int32_t format;
        VRMLOptions options;
        const char* name;
    } cases[] = {
        {SAVETYPE_VRML1, {0, 1, 1, 1, 1, 100, 100}, "v1_all"},
        {SAVETYPE_VRML1, {0, 0, 0, 0, 1, 50, 200}, "v1_none"},
        {SAVETYPE_VRML2, {0, 1, 1, 1, 1, 100, 100}, "v2_all"},
        {SAVETYPE_VRML2, {0, 0, 0, 0, 1, 150, 0}, "v2_none"},
        {SAVETYPE_VRML2, {0, 1, 0, 1, 1, 100, 100}, "v2_normals_textures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path(std::string(c.name) + ".wrl");
        ASSERT_EQ(Vrml(path, c.format, c.options), RC_OK);
        std::string text = FileBytes(path);
        bool v2 = c.format == SAVETYPE_VRML2;
        // Searching backwards from position 0 can match at the start alone, so this tests how the
        // file begins.
        EXPECT_EQ(text.rfind(v2 ? "#VRML V2.0 utf8\n" : "#VRML V1.0 ascii\n", 0), 0u);
        // A broken number would be printed as nan or inf. Such a word counts only between spaces,
        // commas or line ends, so longer words containing these letters do not match.
        EXPECT_FALSE(std::regex_search(text, std::regex("(^|[\\s,])-?(nan|inf)([\\s,]|$)", std::regex::icase)));
        // Lights of the three kinds; the deleted part is left out, the container's part is in.
        EXPECT_EQ(Count(text, "PointLight {"), 1u);
        EXPECT_EQ(Count(text, "SpotLight {"), 1u);
        EXPECT_EQ(Count(text, "DirectionalLight {"), 1u);
        EXPECT_EQ(text.find("Gone"), std::string::npos);
        EXPECT_NE(text.find("DEF Table "), std::string::npos);
        // The back of the chair in world coordinates.
        EXPECT_NE(text.find("5 6 7,"), std::string::npos);
        // Comparing found with wanted checks both directions: the node is there when the option is
        // on and absent when it is off.
        EXPECT_EQ(text.find(v2 ? "Normal {" : "Normal { vector") != std::string::npos, c.options.saveNormals != 0);
        // Also matches TextureCoordinate2, the name of the node in VRML 1.0.
        EXPECT_EQ(text.find("TextureCoordinate") != std::string::npos, c.options.saveMapping != 0);
        // Each raster once beside the world, whatever uses it.
        std::string base = std::string(c.name);
        // Wood is on three polygons (seat, back, table) and cloth on one, yet there are two files
        // and no third: the pictures are counted by raster and not by use.
        EXPECT_EQ(Exists(Path(base + "_0.bmp")), c.options.saveTextures != 0);
        EXPECT_EQ(Exists(Path(base + "_1.bmp")), c.options.saveTextures != 0);
        EXPECT_FALSE(Exists(Path(base + "_2.bmp")));
        if (c.options.saveTextures) {
            // The headers take 14 + 40 = 54 bytes, and four rows of 12 bytes follow.
            EXPECT_EQ(FileBytes(Path(base + "_0.bmp")).size(), 54u + 4u * 12u);
            Keep(Path(base + "_0.bmp"), base + "_0.bmp");
            Keep(Path(base + "_1.bmp"), base + "_1.bmp");
        }
        // Names come out escaped: UTF-8 in 2.0, ASCII in 1.0.
        EXPECT_NE(text.find(v2 ? "\"Chair \\\"A\\\" \\\\ \xC3\xA9\"" : "\"Chair \\\"A\\\" \\\\ ?\""), std::string::npos);
        Keep(path, std::string(c.name) + ".wrl");
    }
}

// Reads the orientation back from the file and applies it to the default view, so the test does
// not depend on which axis and angle the exporter chose for the turn.
TEST_F(Exporters, TheViewpointTurnsTheViewAxisOntoTheCameraDirection)
{
    for (int32_t format : {SAVETYPE_VRML1, SAVETYPE_VRML2}) {
        std::string path = Path("view.wrl");
        ASSERT_EQ(Vrml(path, format, {0, 0, 0, 0, 1, 100, 100}), RC_OK);
        std::string text = FileBytes(path);
        std::smatch m;
        // The pattern needs the orientation directly after the position, with nothing but white
        // space between them.
        ASSERT_TRUE(std::regex_search(text, m, std::regex("position (\\S+) (\\S+) (\\S+)\\s+orientation (\\S+) (\\S+) (\\S+) (\\S+)")));
        EXPECT_FLOAT_EQ(std::stof(m[1]), 1);
        EXPECT_FLOAT_EQ(std::stof(m[2]), 2);
        EXPECT_FLOAT_EQ(std::stof(m[3]), 10);
        double k[3] = {std::stod(m[4]), std::stod(m[5]), std::stod(m[6])}, a = std::stod(m[7]);
        // Rodrigues' rotation formula: v cos a + (k x v) sin a + k (k . v)(1 - cos a), with x as
        // the cross product. It holds for an axis of length 1, which the exporter therefore has to
        // write.
        auto turn = [&](const double v[3], double out[3]) {
            double c = cos(a), s = sin(a), d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
            double x[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
            for (int i = 0; i < 3; ++i)
                out[i] = v[i] * c + x[i] * s + k[i] * d * (1 - c);
        };
        // A VRML camera that is not turned looks along negative z with y upwards.
        const double ahead[3] = {0, 0, -1}, upward[3] = {0, 1, 0};
        double dir[3], up[3];
        turn(ahead, dir);
        turn(upward, up);
        // The camera's target less its position, (4 - 1, 6 - 2, 0 - 10), has the length sqrt(125),
        // about 11.18.
        double want[3] = {3, 4, -10}, n = sqrt(3.0 * 3 + 4 * 4 + 10 * 10);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dir[i], want[i] / n, 1e-4);
        // The direction alone would leave the roll open. The turned up vector must stay
        // perpendicular to it and point upwards.
        EXPECT_NEAR(dir[0] * up[0] + dir[1] * up[1] + dir[2] * up[2], 0, 1e-4);
        EXPECT_GT(up[1], 0);
        // Perspective: twice the angle whose tangent is the shorter half extent.
        EXPECT_NE(text.find(format == SAVETYPE_VRML2 ? "fieldOfView 0.5" : "heightAngle 0.5"), std::string::npos);
    }
    // Changed after the loop, because the angles checked there belong to a perspective camera.
    // OrthographicCamera is a node of VRML 1.0, so this export uses that version.
    RenderCameraProjectionSet(camera_, RPROJ_PARALLEL);
    std::string path = Path("parallel.wrl");
    ASSERT_EQ(Vrml(path, SAVETYPE_VRML1, {0, 0, 0, 0, 1, 100, 100}), RC_OK);
    EXPECT_NE(FileBytes(path).find("OrthographicCamera {"), std::string::npos);
    EXPECT_NE(FileBytes(path).find("height 0.6"), std::string::npos);
    Keep(path, "parallel.wrl");
}

TEST_F(Exporters, OnlyTheSelectionWhenNotTheEntireScene)
{
    LList* selection = LListNew();
    // The entry names the chair together with the scene and view it was selected in.
    EdSelListEntry entry{chair_, scene_, view_, nullptr, nullptr, nullptr, 0};
    LListItemAdd(selection, nullptr, &entry);
    std::string path = Path("selected.wrl");
    ASSERT_EQ(Vrml(path, SAVETYPE_VRML2, {0, 1, 1, 1, 0, 100, 100}, selection), RC_OK);
    LListDel(selection);
    std::string text = FileBytes(path);
    // The name after DEF is an identifier, so the quotes, spaces, backslash and accented letter of
    // the chair's name are dropped, leaving ChairA.
    EXPECT_NE(text.find("DEF ChairA "), std::string::npos);
    EXPECT_EQ(text.find("DEF Table"), std::string::npos);
    // This ending is common to the three light nodes, so one search rules them all out.
    EXPECT_EQ(text.find("Light {"), std::string::npos);
    Keep(path, "selected.wrl");
}

TEST_F(Exporters, PagesEscapeTheirTextsAndShowThePictureOrTheWorld)
{
    // The camera's picture, drawn.
    RScene* scene = RenderSceneCreate();
    // Drawing has to happen between begin and end. The scene is an empty one, so the picture shows
    // just the camera's background colour.
    RenderCameraBegin(camera_, nullptr);
    RenderCameraViewportInvalidate(camera_);
    RenderCameraViewportClear(camera_);
    RenderSceneDraw(scene);
    RenderCameraEnd(camera_);
    RenderSceneDestroy(scene);

    VRMLOptions vrml{SAVETYPE_JPEG, 1, 1, 1, 1, 100, 100};
    // The leading '1' in each text is the type character and must not appear on the page.
    std::string title = "1Rooms <&> \"\xE9\"", heading = "1A & B", text = "1x < y";
    // The page options point to the world options instead of holding a copy. That is why changing
    // vrml.format further down is enough to switch the same page to a world.
    HTMLOptions html{&vrml, 320, 200, title.data(), heading.data(), text.data()};
    std::string page = Path("page.htm");
    std::string typed = "1" + page;
    ASSERT_EQ(RHSave(&ref_, typed.data(), &html, nullptr), RC_OK);
    std::string markup = FileBytes(page);
    EXPECT_NE(markup.find("<title>Rooms &lt;&amp;&gt; &quot;\xC3\xA9&quot;</title>"), std::string::npos);
    EXPECT_NE(markup.find("<h1>A &amp; B</h1>"), std::string::npos);
    EXPECT_NE(markup.find("<p>x &lt; y</p>"), std::string::npos);
    EXPECT_NE(markup.find("<img src=\"page.jpg\" width=\"320\" height=\"200\""), std::string::npos);
    // The picture is a JPEG of the options' size.
    std::string jpg = FileBytes(Path("page.jpg"));
    ASSERT_GT(jpg.size(), 20u);
    EXPECT_EQ(jpg.substr(0, 2), "\xFF\xD8");
    // FF C0 starts the frame header of a baseline JPEG. Two bytes of length and one of precision
    // follow the marker, so the height is at + 5 and the width at + 7.
    size_t sof = jpg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // JPEG numbers have the high byte first. The casts matter because char can be signed: the 200
    // of the height is the byte C8, which would turn negative.
    auto word = [&](size_t at) { return (static_cast<uint8_t>(jpg[at]) << 8) | static_cast<uint8_t>(jpg[at + 1]); };
    EXPECT_EQ(word(sof + 5), 200);
    EXPECT_EQ(word(sof + 7), 320);
    Keep(page, "page.htm");

    vrml.format = SAVETYPE_VRML2;
    // The space must become %20 in the reference, while the file on disk keeps it.
    std::string second = Path("world page.htm");
    typed = "1" + second;
    ASSERT_EQ(RHSave(&ref_, typed.data(), &html, nullptr), RC_OK);
    EXPECT_NE(FileBytes(second).find("<embed src=\"world%20page.wrl\" width=\"320\" height=\"200\""), std::string::npos);
    EXPECT_EQ(FileBytes(Path("world page.wrl")).rfind("#VRML V2.0 utf8\n", 0), 0u);
    Keep(second, "world_page.htm");
    Keep(Path("world page.wrl"), "world_page.wrl");

    // A format that is neither a picture nor a world is refused, even though the rest of the
    // options just worked.
    vrml.format = 7;
    EXPECT_EQ(RHSave(&ref_, typed.data(), &html, nullptr), RC_FAIL);
}

// The text of a percent-encoded URL (%XX escapes only: the page writes nothing else).
std::string UrlDecoded(const std::string& url)
{
    std::string out;
    for (size_t i = 0; i < url.size(); ++i) {
        // A percent sign without two characters after it is kept as it stands. Decoded text is not
        // looked at again, so "100%2541" gives "100%41" and not "100A".
        if (url[i] == '%' && i + 2 < url.size()) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

// A UTF-8 file name in the code page the exporters' names come in.
std::string AnsiOf(const std::string& utf8)
{
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so this size plus the terminator is
    // enough.
    std::wstring wide(utf8.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    // Leaves two bytes for each character of a double-byte code page.
    std::string ansi(utf8.size() * 2 + 1, '\0');
    int m = n > 0 ? WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), static_cast<int>(ansi.size()),
                                        nullptr, nullptr)
                  : 0;
    // With a length of -1 the count includes the terminator, which is cut off here. A failed
    // conversion gives an empty string.
    ansi.resize(m > 0 ? static_cast<size_t>(m) - 1 : 0);
    return ansi;
}

TEST_F(Exporters, APageNamesTheFileBesideItByAUrlThatFindsIt)
{
    // The third name already looks like an escape: left alone, "100%41" would be read as "100A",
    // so the percent sign itself has to become %25. The last name shows that the reference is
    // encoded from UTF-8, two bytes for each accented letter, and not from the ANSI bytes.
    const struct {
        const char* page;   // ANSI, as the save dialog gives it
        const char* world;  // the reference the page holds, without its extension
    } cases[] = {
        {"plain_Name-1.htm", "plain_Name-1"},
        {"page #1.htm", "page%20%231"},
        {"100%41.htm", "100%2541"},
        {"a&b'c.htm", "a%26b%27c"},
        {"caf\xE9 \xFC.htm", "caf%C3%A9%20%C3%BC"},
    };
    for (const auto& c : cases) {
        for (int32_t format : {SAVETYPE_VRML2, SAVETYPE_JPEG}) {
            SCOPED_TRACE(std::string(c.page) + (format == SAVETYPE_JPEG ? " with its picture" : " with its world"));
            VRMLOptions vrml{format, 1, 1, 1, 1, 100, 100};
            // The page's text is the type character alone, so it is an empty text.
            std::string title = "1Room", heading = "1Room", text = "1";
            HTMLOptions html{&vrml, 64, 48, title.data(), heading.data(), text.data()};
            std::string page = Path(c.page);
            std::string typed = "1" + page;
            ASSERT_EQ(RHSave(&ref_, typed.data(), &html, nullptr), RC_OK);
            std::smatch found;
            // The match results point into this string, so the search needs a named string that
            // outlives them.
            std::string markup = FileBytes(page);
            ASSERT_TRUE(std::regex_search(markup, found, std::regex("<(img|embed) src=\"([^\"]*)\"")));
            std::string src = found[2];
            EXPECT_EQ(src, std::string(c.world) + (format == SAVETYPE_JPEG ? ".jpg" : ".wrl"));
            // The reference resolved as a browser resolves it: the file written beside the page.
            std::string beside = FileBytes(Path(AnsiOf(UrlDecoded(src))));
            if (format == SAVETYPE_JPEG)
                EXPECT_EQ(beside.substr(0, 2), "\xFF\xD8");
            else
                EXPECT_EQ(beside.rfind("#VRML V2.0 utf8\n", 0), 0u);
        }
    }
    // A name the file system refuses is refused by both exporters alike, with nothing written.
    VRMLOptions vrml{SAVETYPE_VRML2, 1, 1, 1, 1, 100, 100};
    std::string title = "1Room";
    HTMLOptions html{&vrml, 64, 48, title.data(), title.data(), title.data()};
    // Windows does not allow a question mark in a file name.
    std::string refused = Path("what?.htm");
    std::string typed = "1" + refused;
    // The world export's result is the measure for the page, so both have to report the same error
    // and not merely some error.
    ResultCode world = Vrml(Path("what?.wrl"), SAVETYPE_VRML2, vrml);
    EXPECT_GE(world, RC_FILE);
    EXPECT_EQ(RHSave(&ref_, typed.data(), &html, nullptr), world);
}

TEST_F(Exporters, AWriteToAFileHeldOpenFailsAsAccessDeniedAndKeepsTheOldFiles)
{
    // A page export writes two files, and the cases hold first one and then the other. Whichever
    // is written first, a failure at the second must not leave a new file beside an old one.
    const struct {
        int32_t format;      // of the world, or of the file beside the page
        const char* target;  // the file the export is asked to write
        const char* beside;  // the page's picture or world, "" for the world export
        const char* held;    // the file another program holds open
    } cases[] = {
        {SAVETYPE_VRML1, "held.wrl", "", "held.wrl"},
        {SAVETYPE_VRML2, "held.htm", "held.wrl", "held.wrl"},
        {SAVETYPE_VRML2, "held.htm", "held.wrl", "held.htm"},
        {SAVETYPE_JPEG, "held.htm", "held.jpg", "held.jpg"},
        {SAVETYPE_JPEG, "held.htm", "held.jpg", "held.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.beside + ", held " + c.held);
        std::vector<std::string> files = {scratch_.MakeFile(c.target, "old")};
        if (*c.beside)
            files.push_back(scratch_.MakeFile(c.beside, "old"));
        // A share mode of 0 keeps others from opening the file, even for reading. The handle is
        // therefore closed before the contents are compared.
        HANDLE held = CreateFileA(Path(c.held).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        VRMLOptions vrml{c.format, 1, 1, 0, 1, 100, 100};
        std::string title = "1Room";
        HTMLOptions html{&vrml, 64, 48, title.data(), title.data(), title.data()};
        std::string typed = "1" + files[0];
        // An empty second name selects the world export, which has no page around it.
        ResultCode rc = *c.beside ? RHSave(&ref_, typed.data(), &html, nullptr) : Vrml(files[0], c.format, vrml);
        CloseHandle(held);
        EXPECT_EQ(rc, RC_FILE_ACCESS_DENIED);
        for (const std::string& f : files) {
            EXPECT_EQ(FileBytes(f), "old") << f;
            // No temporary file may be left beside the target after the failure either.
            EXPECT_FALSE(Exists(f + ".tmp")) << f;
        }
    }
    // An unknown format and missing arguments give the general failure and not a file error.
    EXPECT_EQ(Vrml(Path("held.wrl"), 256, {0, 1, 1, 0, 1, 100, 100}), RC_FAIL);
    EXPECT_EQ(RVSave(nullptr, nullptr, nullptr, nullptr), RC_FAIL);
}

} // namespace
