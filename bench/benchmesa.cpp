// The Mesa side: OSMesa with llvmpipe, fixed-function lighting with the same two lights,
// smooth shading and a depth test. Each part is a vertex buffer of positions and normals with
// an index buffer, drawn by one glDrawRangeElements under the part's matrix; glFinish ends
// every frame, so the clock sees finished pictures.
//
// The lit pictures come from a small shader program doing what fixed-function lighting does,
// per vertex, with the colours interpolated linearly on the screen as ours interpolates them
// (fixed function interpolates them with perspective, which no setting turns off; and
// llvmpipe's own linear interpolation goes wrong where it clips). Where a triangle crosses
// the near plane the two differ by design: ours takes the colour at the cut from the point in
// space, GL extends the screen-linear colour of the whole triangle. Such pixels are marked.
// Drawn as our renderer draws, both sides of every triangle are filled and lit; with culling
// on, back faces are skipped and lit not at all, the fastest a GL program drawing these
// closed meshes could be.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cmath>
#include "benchsides.h"

namespace {

struct MesaPart {
    GLuint vbo = 0, ibo = 0;
    GLsizei indices = 0;
    GLuint maxIndex = 0;
    float world[16];
    float ambient[4], diffuse[4];
    uint32_t flat = 0;
};

struct Mesa {
    OSMesaContext ctx = nullptr;
    GLuint lit[2] = {0, 0};   // lighting one side, both sides
    std::vector<uint8_t> buffer;
    std::vector<MesaPart> parts;
    BenchBreak fault = BenchBreak::None;
    int32_t faultPart = -1;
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
const char* const kVertexShader = R"(
out vec4 front;
out vec4 back;
out float cut;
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
    float w = gl_Position.w;
    cut = w < 0.01 ? 1.0 : 0.0;
    front = vec4(clamp(Light(n, p.xyz), 0.0, 1.0) * w, w);
#ifdef TWO_SIDED
    back = vec4(clamp(Light(-n, p.xyz), 0.0, 1.0) * w, w);
#else
    back = front;
#endif
}
)";

const char* const kFragmentShader = R"(
in vec4 front;
in vec4 back;
in float cut;
void main()
{
    vec4 c = gl_FrontFacing ? front : back;
    gl_FragColor = vec4(c.rgb / c.w, cut > 0.0 ? 0.0 : 1.0);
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

GLuint Program(bool twoSided)
{
    const char* prelude = twoSided ? "#version 130\n#define TWO_SIDED 1\n" : "#version 130\n";
    GLuint vs = Shader(GL_VERTEX_SHADER, prelude, kVertexShader);
    GLuint fs = Shader(GL_FRAGMENT_SHADER, prelude, kFragmentShader);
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

void DrawParts(bool flat)
{
    glMatrixMode(GL_MODELVIEW);
    for (size_t i = 0; i < gMesa.parts.size(); ++i) {
        const MesaPart& p = gMesa.parts[i];
        if (gMesa.fault == BenchBreak::DropPart && (int32_t)i == gMesa.faultPart)
            continue;
        glPushMatrix();
        glMultMatrixf(p.world);
        if (flat) {
            glColor3ub((GLubyte)(p.flat >> 16), (GLubyte)(p.flat >> 8), (GLubyte)p.flat);
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, p.ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p.diffuse);
        }
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), (const void*)0);
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), (const void*)(3 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
        glDrawRangeElements(GL_TRIANGLES, 0, p.maxIndex, p.indices, GL_UNSIGNED_INT, (const void*)0);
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
    if (flat) {
        glUseProgram(0);
        glShadeModel(GL_FLAT);
    } else {
        glUseProgram(gMesa.lit[cull ? 0 : 1]);
        glShadeModel(GL_SMOOTH);
    }
    Aim(frame);
    Lights();   // positions pass through the modelview of the frame
    DrawParts(flat);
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
    gMesa.lit[0] = Program(false);
    gMesa.lit[1] = Program(true);
    return gMesa.lit[0] && gMesa.lit[1];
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

double BenchMesaRun(int32_t loops, bool cull)
{
    Frame(false, cull, 0);   // warm: shaders compile once
    auto t0 = std::chrono::steady_clock::now();
    for (int32_t l = 0; l < loops; ++l)
        for (int32_t k = 0; k < kBenchPathFrames; ++k)
            Frame(false, cull, k);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BenchMesaPicture(bool flat, bool cull, int32_t frame, std::vector<uint32_t>& rgb)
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
}
