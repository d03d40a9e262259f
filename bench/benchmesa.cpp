// The Mesa side: OSMesa with llvmpipe, fixed-function lighting with the same two lights,
// smooth shading and a depth test. Each part is a vertex buffer of positions and normals with
// an index buffer, drawn by one glDrawRangeElements under the part's matrix; glFinish ends
// every frame, so the clock sees finished pictures.
//
// The lit pictures come from small shader programs doing what fixed-function lighting does,
// per vertex, with the colours interpolated linearly on the screen as ours interpolates them
// (fixed function interpolates with perspective, which no setting turns off). A part wholly in
// front of the near plane and within the view's sides, which llvmpipe then never clips, is
// drawn by the leanest program: noperspective colours, no divide per pixel. Any other part is
// drawn by one that interpolates colour times w and w with perspective and divides, since
// llvmpipe clips noperspective values wrongly. Where a triangle crosses the near plane the two
// renderers differ by design: ours takes the colour at the cut from the point in space, GL
// extends the screen-linear colour of the whole triangle. Such pixels are marked. Drawn as our
// renderer draws, both sides of every triangle are filled and lit; with culling on, back faces
// are skipped and lit not at all, the fastest a GL program drawing these closed meshes could be.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include "benchsides.h"

namespace {

struct MesaPart {
    GLuint vbo = 0, ibo = 0;
    GLsizei indices = 0;
    GLuint maxIndex = 0;
    float world[16];
    float ambient[4], diffuse[4];
    uint32_t flat = 0;
    std::vector<float> pos;       // the part's own corners and triangles, for DropTiny
    std::vector<uint32_t> tri;
    float centre[3], radius;      // a sphere round the part's corners, its own coordinates
};

struct Mesa {
    OSMesaContext ctx = nullptr;
    GLuint lit[2][2] = {};    // [both sides][lean]: lighting one side or both; lean, see above
    float view[16];           // world to eye of the frame, column-major
    std::vector<uint8_t> buffer;
    std::vector<MesaPart> parts;
    BenchBreak fault = BenchBreak::None;
    int32_t faultPart = -1;
    std::vector<uint32_t> kept;   // DropTiny: the indices drawn
    int64_t dropped = 0;          // DropTiny: triangles left out of the last frame
};

Mesa gMesa;

void Unit(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= len;
}

// The projection of our cameras: the view window at distance 1, pixel centres at whole
// pixel positions (hence the half-pixel shift), nothing nearer than 0.01.
void Projection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(1.0f / kBenchWidth, 1.0f / kBenchHeight, 0.0f);
    const double n = 0.01, f = 100.0;
    const double wider = gMesa.fault == BenchBreak::WiderView ? 1.005 : 1.0;
    glFrustum(-kBenchViewW * n * wider, kBenchViewW * n * wider, -kBenchViewH * n * wider,
              kBenchViewH * n * wider, n, f);
}

void Aim(int32_t frame)
{
    float eye[3], target[3];
    BenchCameraGet(frame, eye, target);
    float at[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Unit(at);
    float up[3] = {0, 1, 0};
    float d = up[1] * at[1];
    for (int k = 0; k < 3; ++k)
        up[k] -= at[k] * d;
    Unit(up);
    float right[3] = {at[1] * up[2] - at[2] * up[1], at[2] * up[0] - at[0] * up[2],
                      at[0] * up[1] - at[1] * up[0]};
    // Columns right, up, -at: world to eye.
    float m[16] = {right[0], up[0], -at[0], 0, right[1], up[1], -at[1], 0,
                   right[2], up[2], -at[2], 0, 0,        0,     0,      1};
    for (int c = 0; c < 3; ++c)
        m[12 + c] = -(m[c] * eye[0] + m[4 + c] * eye[1] + m[8 + c] * eye[2]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    std::copy(m, m + 16, gMesa.view);
}

void Lights()
{
    const BenchLights& L = BenchLightsGet();
    float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);   // the material's ambient is the whole term
    float sunPos[4] = {-L.dir[0], -L.dir[1], -L.dir[2], 0};
    float sun[4] = {L.dirColor[0], L.dirColor[1], L.dirColor[2], 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sunPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    float lampPos[4] = {L.pointPos[0], L.pointPos[1], L.pointPos[2], 1};
    float lamp[4] = {L.pointColor[0], L.pointColor[1], L.pointColor[2], 1};
    glLightfv(GL_LIGHT1, GL_POSITION, lampPos);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, lamp);
    glLightfv(GL_LIGHT1, GL_SPECULAR, black);
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    if (gMesa.fault == BenchBreak::LightOff)
        glLightfv(GL_LIGHT1, GL_DIFFUSE, black);
}

// The lights as fixed function keeps them (positions in eye space), the material's ambient
// and diffuse, no attenuation and no gloss, as the bench's scene has them.
// LEAN: noperspective colours, for parts llvmpipe does not clip; else colour times w and w
// with perspective, divided per pixel, and the mark of a corner nearer than the near plane.
const char* const kVertexShader = R"(
#ifdef LEAN
noperspective out vec3 front;
noperspective out vec3 back;
#else
out vec4 front;
out vec4 back;
out float cut;
#endif
vec3 Light(vec3 n, vec3 p)
{
    vec3 sun = normalize(gl_LightSource[0].position.xyz);
    vec3 lamp = normalize(gl_LightSource[1].position.xyz - p);
    return gl_FrontMaterial.ambient.rgb +
           gl_FrontMaterial.diffuse.rgb * (max(dot(n, sun), 0.0) * gl_LightSource[0].diffuse.rgb +
                                           max(dot(n, lamp), 0.0) * gl_LightSource[1].diffuse.rgb);
}
void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    vec3 n = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ProjectionMatrix * p;
#ifdef LEAN
    front = clamp(Light(n, p.xyz), 0.0, 1.0);
#ifdef TWO_SIDED
    back = clamp(Light(-n, p.xyz), 0.0, 1.0);
#endif
#else
    float w = gl_Position.w;
    cut = w < 0.01 ? 1.0 : 0.0;
    front = vec4(clamp(Light(n, p.xyz), 0.0, 1.0) * w, w);
#ifdef TWO_SIDED
    back = vec4(clamp(Light(-n, p.xyz), 0.0, 1.0) * w, w);
#endif
#endif
}
)";

const char* const kFragmentShader = R"(
#ifdef LEAN
noperspective in vec3 front;
noperspective in vec3 back;
#else
in vec4 front;
in vec4 back;
in float cut;
#endif
void main()
{
#ifdef TWO_SIDED
    bool front_ = gl_FrontFacing;
#else
    bool front_ = true;
#endif
#ifdef LEAN
    gl_FragColor = vec4(front_ ? front : back, 1.0);
#else
    vec4 c = front_ ? front : back;
    gl_FragColor = vec4(c.rgb / c.w, cut > 0.0 ? 0.0 : 1.0);
#endif
}
)";

GLuint Shader(GLenum kind, const char* prelude, const char* source)
{
    GLuint sh = glCreateShader(kind);
    const char* parts[2] = {prelude, source};
    glShaderSource(sh, 2, parts, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    return ok ? sh : 0;
}

GLuint Program(bool twoSided, bool lean)
{
    std::string prelude = "#version 130\n";
    if (twoSided)
        prelude += "#define TWO_SIDED 1\n";
    if (lean)
        prelude += "#define LEAN 1\n";
    GLuint vs = Shader(GL_VERTEX_SHADER, prelude.c_str(), kVertexShader);
    GLuint fs = Shader(GL_FRAGMENT_SHADER, prelude.c_str(), kFragmentShader);
    if (!vs || !fs)
        return 0;
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    return ok ? prog : 0;
}

// The part's triangles but those whose box on the screen is under kBenchTinyBox pixels each
// way, all corners in front of the near plane, into gMesa.kept; the modelview is the part's.
void KeepNotTiny(const MesaPart& p)
{
    float mv[16], pr[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    size_t nv = p.pos.size() / 3;
    std::vector<float> sx(nv), sy(nv);
    std::vector<uint8_t> front(nv);
    for (size_t i = 0; i < nv; ++i) {
        const float* v = &p.pos[3 * i];
        float e[4], c[4];
        for (int r = 0; r < 4; ++r)
            e[r] = mv[r] * v[0] + mv[4 + r] * v[1] + mv[8 + r] * v[2] + mv[12 + r];
        for (int r = 0; r < 4; ++r)
            c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
        front[i] = c[3] > 0.01f;
        sx[i] = (c[0] / c[3] + 1.0f) * 0.5f * kBenchWidth;
        sy[i] = (c[1] / c[3] + 1.0f) * 0.5f * kBenchHeight;
    }
    gMesa.kept.clear();
    for (size_t t = 0; t < p.tri.size(); t += 3) {
        const uint32_t* k = &p.tri[t];
        float x0 = std::min({sx[k[0]], sx[k[1]], sx[k[2]]}), x1 = std::max({sx[k[0]], sx[k[1]], sx[k[2]]});
        float y0 = std::min({sy[k[0]], sy[k[1]], sy[k[2]]}), y1 = std::max({sy[k[0]], sy[k[1]], sy[k[2]]});
        if (front[k[0]] && front[k[1]] && front[k[2]] && x1 - x0 < kBenchTinyBox && y1 - y0 < kBenchTinyBox) {
            ++gMesa.dropped;
            continue;
        }
        gMesa.kept.insert(gMesa.kept.end(), k, k + 3);
    }
}

// Whether llvmpipe draws the part without clipping any of it: its sphere in front of the near
// plane by a margin and within the view's sides (beyond them its noperspective colours drift
// on large triangles too).
bool Unclipped(const MesaPart& p)
{
    float c[3], e[3];
    for (int k = 0; k < 3; ++k)
        c[k] = p.centre[0] * p.world[k] + p.centre[1] * p.world[4 + k] + p.centre[2] * p.world[8 + k] + p.world[12 + k];
    for (int k = 0; k < 3; ++k)
        e[k] = c[0] * gMesa.view[k] + c[1] * gMesa.view[4 + k] + c[2] * gMesa.view[8 + k] + gMesa.view[12 + k];
    float depth = -e[2], r = p.radius;
    if (!(depth - r > 0.1f))
        return false;
    // Distance to the planes x = +-W depth (and y likewise), inside positive.
    const float gw = kBenchViewW, gh = kBenchViewH;
    return (gw * depth - std::fabs(e[0])) / std::sqrt(1 + gw * gw) > r &&
           (gh * depth - std::fabs(e[1])) / std::sqrt(1 + gh * gh) > r;
}

// program: the two lighting programs for the frame (full, lean); 0 for flat pictures.
void DrawParts(const GLuint* program)
{
    const bool flat = program == nullptr;
    glMatrixMode(GL_MODELVIEW);
    gMesa.dropped = 0;
    for (size_t i = 0; i < gMesa.parts.size(); ++i) {
        const MesaPart& p = gMesa.parts[i];
        if (gMesa.fault == BenchBreak::DropPart && (int32_t)i == gMesa.faultPart)
            continue;
        glPushMatrix();
        glMultMatrixf(p.world);
        if (!flat)
            glUseProgram(program[Unclipped(p) ? 1 : 0]);
        if (flat) {
            glColor3ub((GLubyte)(p.flat >> 16), (GLubyte)(p.flat >> 8), (GLubyte)p.flat);
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, p.ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p.diffuse);
        }
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), (const void*)0);
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), (const void*)(3 * sizeof(float)));
        if (gMesa.fault == BenchBreak::DropTiny) {
            KeepNotTiny(p);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glDrawRangeElements(GL_TRIANGLES, 0, p.maxIndex, (GLsizei)gMesa.kept.size(), GL_UNSIGNED_INT,
                                gMesa.kept.data());
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
            glDrawRangeElements(GL_TRIANGLES, 0, p.maxIndex, p.indices, GL_UNSIGNED_INT, (const void*)0);
        }
        glPopMatrix();
    }
}

void Frame(bool flat, bool cull, int32_t frame)
{
    if (cull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (gMesa.fault == BenchBreak::NoDepthTest)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
    Aim(frame);
    Lights();   // positions pass through the modelview of the frame
    DrawParts(flat ? nullptr : gMesa.lit[cull ? 0 : 1]);
    glFinish();
}

}  // namespace

bool BenchMesaOpen(std::string& renderer)
{
    gMesa.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!gMesa.ctx)
        return false;
    gMesa.buffer.assign((size_t)kBenchWidth * kBenchHeight * 4, 0);
    if (!OSMesaMakeCurrent(gMesa.ctx, gMesa.buffer.data(), GL_UNSIGNED_BYTE, kBenchWidth,
                           kBenchHeight))
        return false;
    const char* r = (const char*)glGetString(GL_RENDERER);
    renderer = r ? r : "";
    glViewport(0, 0, kBenchWidth, kBenchHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_DITHER);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    Projection();
    for (int sides = 0; sides < 2; ++sides)
        for (int lean = 0; lean < 2; ++lean)
            if (!(gMesa.lit[sides][lean] = Program(sides != 0, lean != 0)))
                return false;
    return true;
}

int64_t BenchMesaSceneSet(const BenchScene& scene)
{
    for (MesaPart& p : gMesa.parts) {
        glDeleteBuffers(1, &p.vbo);
        glDeleteBuffers(1, &p.ibo);
    }
    gMesa.parts.clear();
    const BenchLights& L = BenchLightsGet();
    int64_t triangles = 0;
    std::vector<float> interleaved;
    for (const BenchPart& s : scene.parts) {
        MesaPart p;
        size_t nv = s.pos.size() / 3;
        interleaved.resize(6 * nv);
        for (size_t i = 0; i < nv; ++i)
            for (int k = 0; k < 3; ++k) {
                interleaved[6 * i + k] = s.pos[3 * i + k];
                interleaved[6 * i + 3 + k] = s.nrm[3 * i + k];
            }
        glGenBuffers(1, &p.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &p.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(s.tri.size() * sizeof(uint32_t)),
                     s.tri.data(), GL_STATIC_DRAW);
        p.indices = (GLsizei)s.tri.size();
        p.maxIndex = (GLuint)(nv - 1);
        std::copy(s.world, s.world + 16, p.world);   // row vectors = GL's column-major layout
        for (int k = 0; k < 3; ++k) {
            p.ambient[k] = L.ambient * s.color[k];
            p.diffuse[k] = L.diffuse * s.color[k];
        }
        p.ambient[3] = p.diffuse[3] = 1.0f;
        p.flat = s.flat;
        p.pos = s.pos;
        p.tri = s.tri;
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
            lo[k] = hi[k] = nv ? s.pos[k] : 0.0f;
        for (size_t i = 0; i < nv; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], s.pos[3 * i + k]);
                hi[k] = std::max(hi[k], s.pos[3 * i + k]);
            }
        p.radius = 0;
        for (int k = 0; k < 3; ++k) {
            p.centre[k] = (lo[k] + hi[k]) / 2;
            p.radius += (hi[k] - lo[k]) * (hi[k] - lo[k]) / 4;
        }
        p.radius = std::sqrt(p.radius);
        triangles += (int64_t)s.tri.size() / 3;
        gMesa.parts.push_back(p);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return triangles;
}

void BenchMesaBreak(BenchBreak fault, int32_t part)
{
    gMesa.fault = fault;
    gMesa.faultPart = part;
    Projection();
}

double BenchMesaRun(int32_t first, int32_t count, bool cull)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < count; ++k)
        Frame(false, cull, (first + k) % kBenchPathFrames);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

int64_t BenchMesaPicture(bool flat, bool cull, int32_t frame, std::vector<uint32_t>& rgb)
{
    Frame(flat, cull, frame);
    rgb.resize((size_t)kBenchWidth * kBenchHeight);
    // RGBA bytes, rows bottom-up; alpha 0 marks a triangle crossing the near plane.
    for (int32_t y = 0; y < kBenchHeight; ++y) {
        const uint8_t* src = gMesa.buffer.data() + (size_t)(kBenchHeight - 1 - y) * kBenchWidth * 4;
        uint32_t* dst = rgb.data() + (size_t)y * kBenchWidth;
        for (int32_t x = 0; x < kBenchWidth; ++x)
            dst[x] = (uint32_t)src[4 * x] << 16 | (uint32_t)src[4 * x + 1] << 8 | src[4 * x + 2] |
                     (src[4 * x + 3] == 0 ? kBenchNearCut : 0u);
    }
    return gMesa.dropped;
}
