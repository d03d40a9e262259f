// What the reader and writer tests share: a folder of the test's own, files built byte by
// byte, runtime models built through the runtime's exports, and a text dump of everything a
// native file stores, to compare models.
#pragma once
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "kvdbr.h"
#include "kvdr.h"
#include "kvdrb.h"
#include "kvengine.h"
#include "kvengine_private.h"
#include "../shared/fakeshell.h"

// ---- Files by hand ------------------------------------------------------------------------

class Bytes {
public:
    std::vector<uint8_t> b;
    Bytes& U16(uint32_t v);
    Bytes& U32(uint32_t v);
    Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& Str(const char* text);                 // type '1', text, zero
    Bytes& Raw(const void* p, size_t n);
    Bytes& Fill(uint8_t v, size_t n);
    // A record whose content fill() appends.
    template <typename F> Bytes& Record(uint16_t tag, F fill)
    {
        U16(tag);
        size_t at = b.size();
        U32(0);
        fill(*this);
        Patch(at, static_cast<uint32_t>(b.size() - at - 4));
        return *this;
    }
    void Patch(size_t at, uint32_t v);
};

uint32_t Get32(const std::vector<uint8_t>& b, size_t at);
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v);
// Sets the header's length word to the bytes' length less 52.
void LengthFix(std::vector<uint8_t>& b);

// The Imported Images catalog template, exactly as the engine carries it (1207 bytes).
std::vector<uint8_t> ImportedImagesCatalog();
// Identifiers of the built-in definitions file "univ.kvb".
inline SummaryID ID(uint32_t a, uint32_t b, uint32_t c) { return SummaryID{{a, b, c}}; }
constexpr uint32_t kUniv = 0x016B3540;

// A 2 x 2 24-bit BMP file, and a 3D Studio stream of one triangle.
std::vector<uint8_t> SmallBmp();
std::vector<uint8_t> TriangleModel();

// ---- Models through the runtime --------------------------------------------------------------

// A file as a reader leaves it: one string table, the file summary with id and name, entry 0.
RFile* ModelNew(FileKind kind, const char* entry0, SummaryID id, const char* name);
int32_t StringAdd(RFile* file, const char* text);           // into the first table; its index
RSummary* SummaryMake(RFile* file, SummaryID id, const char* name);
int32_t EntryAdd(RFile* file, const char* name, SummaryID id);
// An import item in entry's table (with its reference count); its slot.
int32_t ImportItemAdd(RFile* file, int32_t entry, int32_t declIndex, SummaryID id, int32_t count);
RNodeDef* NodeDefAdd(RFile* file, SummaryID id, const char* name);
RPartDef* PartDefAdd(RFile* file, PartKind kind, SummaryID id, const char* name);
RNodeInst* NodeInstAdd(void* decl, int32_t fileTab, int32_t def, int32_t kind = 0);
RPartInst* PartInstAdd(void* decl, int32_t fileTab, int32_t def);
RInstInit* ValueInitAdd(void* decl, std::vector<uint16_t> path, float value);

// "univ.kvb" with node definitions in slots 0 to 27; slot 26 the scene base (213, 184 bytes),
// slot 27 the document base (224, one integer).
RFile* UnivModel();

// ---- Reading and comparing -------------------------------------------------------------------

// A fresh RFile over the bytes (a memory file), opened, read (or scanned) and closed.
RFile* ReadBytes(const std::vector<uint8_t>& bytes, ResultCode* rc, bool scan = false);
RFile* ReadPath(const std::string& path, ResultCode* rc);
std::vector<uint8_t> FileBytes(const std::string& path);
bool FileThere(const std::string& path);
// What the file stores, one line per item, in list order.
std::string Dump(RFile* file);
// Whether the file holds no model (as RFileNew made it).
bool ModelEmpty(RFile* file);
UStr Text(const std::string& s);        // a new type '1' string (baselib)
std::string TextOf(UStr s);

// ---- Fixture --------------------------------------------------------------------------------

// With the renderer open, an engine record and a folder of the test's own, which is the
// program's folder (where the engine finds the files that others refer to). Files handed to Keep are freed at the end, then every file still
// open with the record; nothing the renderer made may be left.
class NativeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string PathOf(const std::string& name) const;
    RFile* Keep(RFile* file);
    // Saves under name in the test's folder (a Save As with the file's own kind).
    ResultCode SaveAs(RFile* file, const std::string& name);
    // Adds the file to the engine and declares, compiles and links it.
    ResultCode Instance(RFile* file);
    int32_t DocumentInstances(RFile* file);

private:
    std::vector<RFile*> kept_;
    Engine* engine_ = nullptr;
};
