// The scene of a view as a VRML 1.0 or 2.0 world: the viewpoint of the view's camera, the live
// lights and 3D parts of the scene instance (in containers too), every part's geometry in
// world coordinates, one shape per clump and material, and each texture once as a picture
// beside the world.
#include <math.h>
#include <algorithm>
#include <map>
#include <set>
#include <vector>
#include <windows.h>
#include "byteorder.h"
#include "exporttext.h"

using namespace kvdrv;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDefaultFov = 0.785398f;

struct V3 {
    float x, y, z;
};

V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Leaves v untouched and answers false when its length is tiny, infinite or not a number, so
// callers can put in a default. The negated comparison is what catches not a number.
bool Normalize(V3& v)
{
    float n = sqrtf(Dot(v, v));
    if (!(n > 1e-12f) || !isfinite(n))
        return false;
    v = Scale(v, 1.0f / n);
    return true;
}

float Clamp01(float v)
{
    return isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f;
}

V3 ToV3(const float* f) { return {f[0], f[1], f[2]}; }

// The rotation that turns (0, 0, -1) onto dir and (0, 1, 0) onto up, as axis and angle.
void Orientation(V3 dir, V3 up, float out[4])
{
    if (!Normalize(dir))
        dir = {0, 0, -1};
    // Takes away the part of up that lies along dir, so the two are at right angles and the matrix
    // below is a pure rotation.
    V3 u = Sub(up, Scale(dir, Dot(up, dir)));
    if (!Normalize(u)) {
        // up is zero or parallel to dir, so an axis replaces it: y while |dir.y| is under 0.9,
        // otherwise x. Either leaves a clear part across dir to normalize.
        u = fabsf(dir.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
        u = Sub(u, Scale(dir, Dot(u, dir)));
        Normalize(u);
    }
    // -dir is the image of z, so u x z gives the image of x. For dir (0, 0, -1) and up (0, 1, 0)
    // that is (1, 0, 0), and the matrix is the identity.
    V3 x = Cross(u, Scale(dir, -1.0f));
    // Columns: the images of x, y and z.
    float r[3][3] = {{x.x, u.x, -dir.x}, {x.y, u.y, -dir.y}, {x.z, u.z, -dir.z}};
    // The trace of a rotation is 1 + 2 cos(angle). Rounding can carry c just past 1 or -1, where
    // acosf fails, hence the clamp.
    float c = (r[0][0] + r[1][1] + r[2][2] - 1.0f) / 2.0f;
    c = std::min(1.0f, std::max(-1.0f, c));
    float angle = acosf(c);
    // These differences are the axis times 2 sin(angle). For dir (1, 0, 0) with up along y they
    // give (0, -2, 0), so the result is the axis (0, -1, 0) and 1.5708.
    V3 axis{r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
    // Here the sine vanishes and the differences with it. Instead r[k][k] is 2 a[k]^2 - 1 and
    // r[k][j] + r[j][k] is 4 a[k] a[j]; the largest element keeps the divisor away from zero. For
    // dir (0, 0, 1) with up along y the axis is (0, 1, 0).
    if (angle > kPi - 1e-3f) {
        // Half a turn: the axis from the largest diagonal element.
        int k = r[0][0] >= r[1][1] && r[0][0] >= r[2][2] ? 0 : r[1][1] >= r[2][2] ? 1 : 2;
        float a[3];
        a[k] = sqrtf(std::max(0.0f, (r[k][k] + 1.0f) / 2.0f));
        for (int j = 0; j < 3; ++j)
            if (j != k)
                a[j] = a[k] > 0 ? (r[k][j] + r[j][k]) / (4.0f * a[k]) : 0.0f;
        axis = {a[0], a[1], a[2]};
    }
    if (!Normalize(axis)) {
        axis = {0, 0, 1};
        angle = 0;
    }
    out[0] = axis.x;
    out[1] = axis.y;
    out[2] = axis.z;
    out[3] = angle;
}

// One clump's polygons that share a material.
struct Group {
    RMat* material;
    std::vector<int32_t> indices;   // each polygon's vertices, then -1
};

// Gathers the world's text in out_ and writes the texture pictures on the way. An object serves
// one Build, since the part lists, names and raster numbers are not reset. It keeps a reference to
// the options, which must outlive it.
class World {
public:
    // Selected instances are entered with their twins, so the scene's instance matches whichever
    // of the pair the selection holds. A null selection leaves the set empty.
    World(const VRMLOptions& options, const std::string& path, LList* selection)
        : options_(options), v2_(options.format == SAVETYPE_VRML2), folder_(FolderOf(path)), base_(BaseOf(path))
    {
        for (LListItem* i = selection ? LListHead(selection) : nullptr; i; i = LListItemNext(i)) {
            const EdSelListEntry* e = static_cast<const EdSelListEntry*>(i->data);
            if (e && e->inst) {
                selected_.insert(e->inst);
                if (e->inst->twin)
                    selected_.insert(e->inst->twin);
            }
        }
    }

    ResultCode Build(const EViewRef& ref);
    const std::string& Text() const { return out_; }

private:
    std::string Str(const char* text) const;
    std::string Def(const std::string& name);
    std::string NameOf(const RPartInst* inst) const;
    void Collect(const RPartInst* parent, int depth);
    void Viewpoint(const EViewRef& ref);
    void Light(const RPartInst* light);
    ResultCode Part(const RPartInst* part);
    ResultCode Clump(RClump* clump, const EPropMaterial* material);
    ResultCode TextureName(RMat* material, std::string& name);
    void Triple(const char* field, V3 v);
    void MaterialWrite(const EPropMaterial* material);

    const VRMLOptions& options_;
    bool v2_;
    std::string folder_, base_;
    std::string out_;
    std::set<const RPartInst*> selected_;
    std::set<std::string> defs_;
    std::map<RRas*, int32_t> rasters_;
    std::vector<const RPartInst*> lights_, parts_;
};

std::string World::Str(const char* text) const
{
    std::string raw = v2_ ? Utf8(text) : Ascii(text);
    std::string out = "\"";
    for (char ch : raw) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

// A valid identifier made of the name's letters, digits and underscores, unique in the file.
std::string World::Def(const std::string& name)
{
    std::string id;
    for (char ch : name)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')
            id += ch;
    if (id.empty())
        id = "Part";
    if (id[0] >= '0' && id[0] <= '9')
        id = "_" + id;
    // Three parts named "Wall 1" become Wall1, Wall1_2 and Wall1_3. Lights, parts and the shared
    // coordinate lists draw on the same set, so a part called Coords cannot clash with a list.
    std::string unique = id;
    for (int n = 2; defs_.count(unique); ++n)
        unique = id + "_" + std::to_string(n);
    defs_.insert(unique);
    return unique;
}

// The instance's name from its file's first string table, else its short name.
std::string World::NameOf(const RPartInst* inst) const
{
    if (!inst || !inst->summary)
        return std::string();
    const RFile* file = inst->file;
    LListItem* first = file && file->strings ? LListHead(file->strings) : nullptr;
    const RStringTable* table = first ? static_cast<const RStringTable*>(first->data) : nullptr;
    // An index outside the table, or a null slot, falls through to the short name. The first
    // character of a table string is its type and is skipped.
    int32_t index = inst->summary->nameIndex;
    if (table && table->strings && index >= 0 && index < table->count && table->strings[index])
        return table->strings[index] + 1;
    const char* s = inst->summary->shortName;
    return std::string(s, strnlen(s, sizeof inst->summary->shortName));
}

// Fills lights_ and parts_ in the order of the table slots, which fixes their order in the file
// and the numbering of equal names. The depth limit bounds the recursion.
void World::Collect(const RPartInst* parent, int depth)
{
    LHTable* contents = parent->contents;
    if (!contents || depth > 64)
        return;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        const RPartInst* p = static_cast<const RPartInst*>(LHTableItemGet(contents, slot));
        if (!p || p->code != DECL_PART_INST || p->state != PARTSTATE_LIVE)
            continue;
        bool wanted = options_.entireScene || selected_.count(p);
        // Containers are entered whether selected or not, so a selected part inside an unselected
        // container is found; selecting a container alone does not bring in its contents.
        if (p->kind == PART_CONTAINER)
            Collect(p, depth + 1);
        else if (p->kind == PART_LIGHT && wanted)
            lights_.push_back(p);
        else if (p->kind == PART_3D && wanted)
            parts_.push_back(p);
    }
}

void World::Triple(const char* field, V3 v)
{
    out_ += std::string(field) + " " + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + "\n";
}

void World::Viewpoint(const EViewRef& ref)
{
    const EPropView* record = PropsOf<EPropView>(ref.view);
    const RViewRender* render = ref.view->kind == PART_VIEW ? static_cast<const RViewRender*>(ref.view->render) : nullptr;
    RCam* camera = render ? render->camera : nullptr;
    V3 pos{0, 0, 0}, target{0, 0, -1}, up{0, 1, 0};
    // The view's record goes before the live camera. The camera's At is a direction, so it is
    // added to the position to get a target.
    if (record) {
        pos = ToV3(record->camera.position);
        target = ToV3(record->camera.target);
        up = ToV3(record->camera.up);
    } else if (camera) {
        RVec p{}, at{}, u{};
        RenderCameraPositionGet(camera, &p);
        RenderCameraAtGet(camera, &at);
        RenderCameraUpGet(camera, &u);
        pos = {p.x, p.y, p.z};
        target = {p.x + at.x, p.y + at.y, p.z + at.z};
        up = {u.x, u.y, u.z};
    }
    float orientation[4];
    Orientation(Sub(target, pos), up, orientation);
    bool parallel = camera ? RenderCameraProjectionGet(camera) == RPROJ_PARALLEL : record && record->projection == 0;
    float w = 0, h = 0;
    if (camera)
        RenderCameraViewWindowGet(camera, &w, &h);
    // The window holds half sizes at distance 1, so the angle is twice the arc tangent: 1 gives
    // 1.5708. The smaller side is taken, as fieldOfView applies to the narrower direction.
    float fov = w > 0 && h > 0 ? 2.0f * atanf(std::min(w, h)) : kDefaultFov;
    std::string where = "position " + Num(pos.x) + " " + Num(pos.y) + " " + Num(pos.z) + "\n  orientation " +
                        Num(orientation[0]) + " " + Num(orientation[1]) + " " + Num(orientation[2]) + " " +
                        Num(orientation[3]) + "\n";
    // VRML 2.0 has no parallel camera, so such a view becomes a perspective one with the default
    // angle. In VRML 1.0 the height is twice the half size, or 2 without one.
    if (v2_)
        out_ += "Viewpoint {\n  " + where + "  fieldOfView " + Num(parallel ? kDefaultFov : fov) + "\n}\n";
    else if (parallel)
        out_ += "OrthographicCamera {\n  " + where + "  height " + Num(h > 0 ? 2.0f * h : 2.0f) + "\n}\n";
    else
        out_ += "PerspectiveCamera {\n  " + where + "  heightAngle " + Num(fov) + "\n}\n";
}

void World::Light(const RPartInst* light)
{
    const EPropLight* l = PropsOf<EPropLight>(light);
    if (!l)
        return;
    // lightAdjustment is a percentage: brightness 0.8 with 50 gives 0.4. The product is clamped
    // since VRML intensities run from 0 to 1.
    float intensity = Clamp01(l->brightness * options_.lightAdjustment / 100.0f);
    V3 dir = ToV3(l->direction);
    if (!Normalize(dir))
        dir = {0, 0, -1};
    const char* node = l->type == 1 ? "SpotLight" : l->type == 2 ? "DirectionalLight" : "PointLight";
    out_ += "DEF " + Def(NameOf(light)) + " " + node + " {\n  on TRUE\n  intensity " + Num(intensity) + "\n  ";
    Triple("color", {Clamp01(l->color[0]), Clamp01(l->color[1]), Clamp01(l->color[2])});
    if (l->type != 2) {
        out_ += "  ";
        Triple("location", ToV3(l->position));
    }
    if (l->type != 0) {
        out_ += "  ";
        Triple("direction", dir);
    }
    if (l->type == 1) {
        // The record's cone is the full apex angle, in degrees.
        float cut = std::min(kPi / 2.0f, std::max(0.0f, l->cone / 2.0f * kPi / 180.0f));
        // A cone of 90 degrees gives 0.7854, since VRML measures from the axis; a beamWidth equal
        // to it keeps the light at full strength up to the edge.
        out_ += "  cutOffAngle " + Num(cut) + "\n";
        if (v2_)
            out_ += "  beamWidth " + Num(cut) + "\n";
    }
    out_ += "}\n";
}

void World::MaterialWrite(const EPropMaterial* m)
{
    V3 diffuse = m ? V3{Clamp01(m->color[0]), Clamp01(m->color[1]), Clamp01(m->color[2])} : V3{0.8f, 0.8f, 0.8f};
    float transparency = m ? Clamp01(1.0f - m->color[3]) : 0.0f;
    float ambient = Clamp01((m ? m->darkLight[0] : 0.2f) * options_.ambientAdjustment / 100.0f);
    if (v2_) {
        out_ += "material Material {\n";
        Triple("diffuseColor", diffuse);
        out_ += "ambientIntensity " + Num(ambient) + "\ntransparency " + Num(transparency) + "\n}\n";
    } else {
        out_ += "Material {\n";
        Triple("diffuseColor", diffuse);
        // VRML 2.0 multiplies ambientIntensity by the diffuse colour itself; VRML 1.0 wants a
        // finished colour, so the product is made here: 0.5 with 0.2 gives 0.1.
        Triple("ambientColor", Scale(diffuse, ambient));
        out_ += "transparency " + Num(transparency) + "\n}\n";
    }
}

// Each raster goes beside the world once, as "base_N.bmp": 24-bit, rows bottom-up as the
// raster keeps them.
ResultCode World::TextureName(RMat* material, std::string& name)
{
    name.clear();
    RTex* texture = material ? RenderMaterialTextureGet(material) : nullptr;
    RRas* raster = texture ? RenderTextureRasterGet(texture) : nullptr;
    if (!raster)
        return RC_OK;
    auto known = rasters_.find(raster);
    // The number is the count of rasters met before this one, so base "hall" yields hall_0.bmp,
    // then hall_1.bmp. A raster met again gets its old name without another write.
    int32_t number = known != rasters_.end() ? known->second : static_cast<int32_t>(rasters_.size());
    name = base_ + "_" + std::to_string(number) + ".bmp";
    if (known != rasters_.end())
        return RC_OK;
    rasters_[raster] = number;
    int32_t w = RenderRasterWidthGet(raster), h = RenderRasterHeightGet(raster);
    int32_t stride = RenderRasterStrideGet(raster);
    if (w <= 0 || h <= 0 || RenderRasterDepthGet(raster) != 24 || stride < w * 3)
        return RC_FAIL;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes and a row of 16.
    // The string starts as zeros, so the padding is 0.
    uint32_t row = (static_cast<uint32_t>(w) * 3u + 3u) & ~3u;
    uint32_t image = row * static_cast<uint32_t>(h);
    std::string bmp(54 + image, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(bmp.data());
    p[0] = 'B';
    p[1] = 'M';
    LePut32(p + 2, 54 + image);
    LePut32(p + 10, 54);
    LePut32(p + 14, 40);
    LePut32(p + 18, static_cast<uint32_t>(w));
    LePut32(p + 22, static_cast<uint32_t>(h));
    LePut16(p + 26, 1);
    LePut16(p + 28, 24);
    LePut32(p + 34, image);
    LePut32(p + 38, 2835);
    LePut32(p + 42, 2835);
    const uint8_t* pixels = RenderRasterLock(raster);
    if (!pixels)
        return RC_FAIL;
    // The raster's stride and the file's row can differ, so only the w * 3 pixel bytes of each row
    // are copied.
    for (int32_t y = 0; y < h; ++y)
        memcpy(p + 54 + row * static_cast<uint32_t>(y), pixels + static_cast<size_t>(stride) * static_cast<size_t>(y),
               static_cast<size_t>(w) * 3);
    RenderRasterUnlock(raster);
    return FileWriteWhole(folder_ + name, bmp);
}

// Vertices, normals and mapping become parallel lists with one entry per vertex, which lets one
// index list serve all three. A clump without vertices or usable polygons writes nothing and
// succeeds.
ResultCode World::Clump(RClump* clump, const EPropMaterial* material)
{
    int32_t n = RenderClumpVertexCount(clump);
    if (n <= 0)
        return RC_OK;
    RMtx* matrix = RenderMatrixCreate();
    float m[16];
    if (!matrix || !RenderClumpWorldMatrixGet(clump, matrix) || !RenderMatrixElementsGet(matrix, m)) {
        RenderMatrixDestroy(matrix);
        return RC_NOMEM;
    }
    RenderMatrixDestroy(matrix);
    // Normals turn by the inverse transpose of the matrix's upper 3 x 3 part.
    float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                m[2] * (m[4] * m[9] - m[5] * m[8]);
    // The identity stays when the determinant is almost zero, as with a part flattened to a plane;
    // normals then go out unturned.
    float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (fabsf(det) > 1e-20f) {
        // With a stretch by 2 along x, inv[0] is 0.5, so a normal (1, 1, 0) becomes (0.5, 1, 0)
        // and then (0.447, 0.894, 0), still at right angles to its surface.
        inv[0] = (m[5] * m[10] - m[6] * m[9]) / det;
        inv[1] = (m[2] * m[9] - m[1] * m[10]) / det;
        inv[2] = (m[1] * m[6] - m[2] * m[5]) / det;
        inv[3] = (m[6] * m[8] - m[4] * m[10]) / det;
        inv[4] = (m[0] * m[10] - m[2] * m[8]) / det;
        inv[5] = (m[2] * m[4] - m[0] * m[6]) / det;
        inv[6] = (m[4] * m[9] - m[5] * m[8]) / det;
        inv[7] = (m[1] * m[8] - m[0] * m[9]) / det;
        inv[8] = (m[0] * m[5] - m[1] * m[4]) / det;
    }
    std::string points, normals, uvs;
    for (int32_t i = 1; i <= n; ++i) {
        RVec v{};
        RenderClumpVertexGet(clump, i, &v);
        // Vertices are row vectors with the translation in m[12] to m[14]; the points come out in
        // world coordinates, so no Transform node is needed.
        V3 w{v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
             v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
        points += Num(w.x) + " " + Num(w.y) + " " + Num(w.z) + ",\n";
        if (options_.saveNormals) {
            RVec nv{};
            RenderClumpVertexNormalGet(clump, i, &nv);
            // Row vector times the transpose of the inverse: component j is n . (row j of inv).
            V3 t{nv.x * inv[0] + nv.y * inv[1] + nv.z * inv[2], nv.x * inv[3] + nv.y * inv[4] + nv.z * inv[5],
                 nv.x * inv[6] + nv.y * inv[7] + nv.z * inv[8]};
            if (!Normalize(t))
                t = {0, 1, 0};
            normals += Num(t.x) + " " + Num(t.y) + " " + Num(t.z) + ",\n";
        }
        if (options_.saveMapping) {
            float u = 0, vv = 0;
            RenderClumpVertexUVGet(clump, i, &u, &vv);
            // v is flipped because VRML counts it upwards from the picture's lower edge: 0.25
            // becomes 0.75.
            uvs += Num(u) + " " + Num(1.0f - vv) + ",\n";
        }
    }
    std::vector<RPoly*> polygons;
    RenderClumpForAllPolygons(
        clump,
        [](RPoly* poly, void* list) {
            static_cast<std::vector<RPoly*>*>(list)->push_back(poly);
            return poly;
        },
        &polygons);
    std::vector<Group> groups;
    for (RPoly* poly : polygons) {
        int32_t idx[256];
        int32_t k = RenderPolygonVerticesGet(poly, idx, 256);
        // k is tested first, so any_of never reads past the 256 entries. A polygon with too few or
        // too many corners, or an index outside 1 to n, is left out.
        if (k < 3 || k > 256 || std::any_of(idx, idx + k, [n](int32_t i) { return i < 1 || i > n; }))
            continue;
        RMat* mat = RenderPolygonMaterialGet(poly);
        auto g = std::find_if(groups.begin(), groups.end(), [mat](const Group& x) { return x.material == mat; });
        if (g == groups.end())
            g = groups.insert(groups.end(), Group{mat, {}});
        // Clump indices start at 1 and VRML's at 0, and -1 ends a polygon: 1, 2, 3 is stored as 0,
        // 1, 2, -1.
        for (int32_t j = 0; j < k; ++j)
            g->indices.push_back(idx[j] - 1);
        g->indices.push_back(-1);
    }
    if (groups.empty())
        return RC_OK;
    std::string coords = Def("Coords"), normalDef = Def("Normals"), uvDef = Def("Mapping");
    // In VRML 1.0 these nodes set state for what follows in the Separator, so they are written
    // once and each group's IndexedFaceSet uses them.
    if (!v2_) {
        out_ += "Separator {\nCoordinate3 { point [\n" + points + "] }\n";
        if (options_.saveNormals)
            out_ += "Normal { vector [\n" + normals + "] }\nNormalBinding { value PER_VERTEX_INDEXED }\n";
        if (options_.saveMapping)
            out_ += "TextureCoordinate2 { point [\n" + uvs + "] }\n";
    }
    bool first = true;
    for (const Group& g : groups) {
        std::string texture;
        if (options_.saveTextures) {
            ResultCode rc = TextureName(g.material, texture);
            if (rc != RC_OK)
                return rc;
        }
        std::string index;
        for (int32_t i : g.indices)
            index += std::to_string(i) + (i < 0 ? ",\n" : ", ");
        if (v2_) {
            out_ += "Shape {\nappearance Appearance {\n";
            MaterialWrite(material);
            if (!texture.empty())
                out_ += "texture ImageTexture { url " + Str(texture.c_str()) + " }\n";
            out_ += "}\ngeometry IndexedFaceSet {\nsolid FALSE\n";
            // VRML 2.0 has no inherited coordinates: the first shape defines the lists with DEF
            // and later ones refer to them with USE.
            out_ += first ? "coord DEF " + coords + " Coordinate { point [\n" + points + "] }\n" : "coord USE " + coords + "\n";
            if (options_.saveNormals)
                out_ += (first ? "normal DEF " + normalDef + " Normal { vector [\n" + normals + "] }\n"
                               : "normal USE " + normalDef + "\n") +
                        "normalPerVertex TRUE\n";
            if (options_.saveMapping)
                out_ += (first ? "texCoord DEF " + uvDef + " TextureCoordinate { point [\n" + uvs + "] }\n"
                               : "texCoord USE " + uvDef + "\n") +
                        "texCoordIndex [\n" + index + "]\n";
            out_ += "coordIndex [\n" + index + "]\n}\n}\n";
        } else {
            out_ += "Separator {\n";
            MaterialWrite(material);
            if (!texture.empty())
                out_ += "Texture2 { filename " + Str(texture.c_str()) + " }\n";
            out_ += "IndexedFaceSet {\ncoordIndex [\n" + index + "]\n";
            if (options_.saveNormals)
                out_ += "normalIndex [\n" + index + "]\n";
            if (options_.saveMapping)
                out_ += "textureCoordIndex [\n" + index + "]\n";
            out_ += "}\n}\n";
        }
        first = false;
    }
    if (!v2_)
        out_ += "}\n";
    return RC_OK;
}

ResultCode World::Part(const RPartInst* part)
{
    const RPart3dRender* render = static_cast<const RPart3dRender*>(part->render);
    if (!render || !render->clump)
        return RC_OK;
    const EPropPart* record = PropsOf<EPropPart>(part);
    std::vector<RClump*> clumps;
    RenderClumpForAllInHierarchy(
        render->clump,
        [](RClump* c, void* list) {
            static_cast<std::vector<RClump*>*>(list)->push_back(c);
            return c;
        },
        &clumps);
    std::string name = NameOf(part);
    // Def drops characters from the name, so VRML 1.0 keeps the fuller text in an Info node; VRML
    // 2.0 lists the names in WorldInfo instead.
    out_ += "DEF " + Def(name) + (v2_ ? " Group { children [\n" : " Separator {\nInfo { string " + Str(name.c_str()) + " }\n");
    for (RClump* c : clumps) {
        ResultCode rc = Clump(c, record ? &record->material : nullptr);
        if (rc != RC_OK)
            return rc;
    }
    out_ += v2_ ? "] }\n" : "}\n";
    return RC_OK;
}

ResultCode World::Build(const EViewRef& ref)
{
    out_ = v2_ ? "#VRML V2.0 utf8\n" : "#VRML V1.0 ascii\n";
    Collect(ref.scene, 0);
    std::string title = NameOf(ref.scene);
    if (v2_) {
        out_ += "WorldInfo {\ntitle " + Str(title.c_str()) + "\ninfo [\n";
        for (const RPartInst* p : parts_)
            out_ += Str(NameOf(p).c_str()) + ",\n";
        out_ += "]\n}\n";
    } else {
        // This Separator encloses the whole world, as VRML 1.0 allows one top node; it is closed
        // at the end of Build.
        out_ += "Separator {\nInfo { string " + Str(title.c_str()) + " }\n";
    }
    Viewpoint(ref);
    for (const RPartInst* l : lights_)
        Light(l);
    for (const RPartInst* p : parts_) {
        ResultCode rc = Part(p);
        if (rc != RC_OK)
            return rc;
    }
    if (!v2_)
        out_ += "}\n";
    return RC_OK;
}

} // namespace

extern "C" ResultCode RVSave(EViewRef* ref, UStr path, VRMLOptions* options, LList* selection)
{
    // World and Build dereference these without checks of their own; only selection may be null.
    // The first character of the path is its type and is skipped below.
    if (!ref || !ref->scene || !ref->view || !path || path[0] != '1' || !options ||
        (options->format != SAVETYPE_VRML1 && options->format != SAVETYPE_VRML2))
        return RC_FAIL;
    try {
        World world(*options, path + 1, selection);
        ResultCode rc = world.Build(*ref);
        // The world is written only after Build has succeeded, so a failed Build leaves an older
        // world in place, though pictures already written stay.
        return rc == RC_OK ? FileWriteWhole(path + 1, world.Text()) : rc;
    } catch (const std::bad_alloc&) {
        return RC_NOMEM;
    }
}
