/*
 * Serialises meshes into nested chunks in memory. Write3ds checks all meshes before it clears the
 * output, so a refused mesh leaves the caller's bytes as they were; it then writes the outer
 * chunks and lets WriteMesh add an object chunk per mesh. Writer appends to the caller's vector. A
 * chunk's length is unknown when it is opened, so it may be closed only after its whole content,
 * nested chunks included, has been appended.
 */
#include "tdswriter.h"

#include "bytes.h"

namespace cg {
namespace {

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void U16(uint32_t v) { LeAppend16(out_, v); }
    void U32(uint32_t v) { LeAppend32(out_, v); }
    void Float(float f) { PutFloat(out_, f); }

    // Opens a chunk; Close writes its length (head included) once its body is written.
    size_t Open(uint16_t id)
    {
        // An offset is kept rather than a pointer, as the vector may move its storage while it
        // grows.
        size_t at = out_.size();
        U16(id);
        U32(0);
        return at;
    }

    void Close(size_t at)
    {
        // The length sits behind the two-byte id and counts the six bytes of the head: the version
        // chunk with its one U32 gets 10.
        LePut32(out_.data() + at + 2, static_cast<uint32_t>(out_.size() - at));
    }

    void Bytes(const std::string& s)
    {
        // No terminator is added; WriteMesh writes the zero byte after the name itself.
        out_.insert(out_.end(), s.begin(), s.end());
    }

private:
    std::vector<uint8_t>& out_;
};

bool Check(const Mesh& m, std::string& error)
{
    if (m.name.empty() || m.name.find('\0') != std::string::npos) {
        error = "an object needs a name";
        return false;
    }
    // Both counts are stored in 16 bits. The face list is flat, three indices to a triangle, so
    // its size must divide by 3.
    if (m.points.size() > 0xFFFF || m.faces.size() / 3 > 0xFFFF || m.faces.size() % 3) {
        error = "object " + m.name + " has too many points or faces";
        return false;
    }
    if (!m.uvs.empty() && m.uvs.size() != m.points.size()) {
        error = "object " + m.name + " needs one texture coordinate per point";
        return false;
    }
    // With at most 65535 points, an index that passes here also fits the 16-bit fields of the face
    // list.
    for (uint32_t i : m.faces)
        if (i >= m.points.size()) {
            error = "object " + m.name + " has a face index out of range";
            return false;
        }
    return true;
}

void WriteMesh(Writer& w, const Mesh& m)
{
    size_t object = w.Open(0x4000);
    w.Bytes(m.name);
    w.Bytes(std::string(1, '\0'));
    size_t mesh = w.Open(0x4100);

    size_t vertices = w.Open(0x4110);
    w.U16(static_cast<uint32_t>(m.points.size()));
    for (const Vec3& p : m.points) {
        // Point (1, 2, 3) is stored as (1, -3, 2).
        w.Float(p.x);
        w.Float(-p.z);
        w.Float(p.y);
    }
    w.Close(vertices);

    if (!m.uvs.empty()) {
        size_t mapping = w.Open(0x4140);
        w.U16(static_cast<uint32_t>(m.uvs.size()));
        for (const Vec2& t : m.uvs) {
            w.Float(t.u);
            w.Float(1.0f - t.v);
        }
        w.Close(mapping);
    }

    size_t faces = w.Open(0x4120);
    w.U16(static_cast<uint32_t>(m.faces.size() / 3));
    for (size_t f = 0; f < m.faces.size(); f += 3) {
        w.U16(m.faces[f]);
        w.U16(m.faces[f + 1]);
        w.U16(m.faces[f + 2]);
        // The fourth word of a face holds its flags; none are set.
        w.U16(0);
    }
    w.Close(faces);

    // Local axes: identity, origin 0.
    size_t axes = w.Open(0x4160);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float f : identity)
        w.Float(f);
    w.Close(axes);

    w.Close(mesh);
    w.Close(object);
}

} // namespace

bool Write3ds(const std::vector<Mesh>& meshes, std::vector<uint8_t>& out, std::string& error)
{
    for (const Mesh& m : meshes)
        if (!Check(m, error))
            return false;
    out.clear();
    Writer w(out);
    size_t main = w.Open(0x4D4D);
    size_t version = w.Open(0x0002);
    w.U32(3);
    w.Close(version);
    size_t editor = w.Open(0x3D3D);
    size_t meshVersion = w.Open(0x3D3E);
    w.U32(3);
    w.Close(meshVersion);
    for (const Mesh& m : meshes)
        WriteMesh(w, m);
    w.Close(editor);
    w.Close(main);
    return true;
}

} // namespace cg
