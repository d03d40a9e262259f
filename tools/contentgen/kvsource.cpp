/*
 * Parses a line-based source into one KvFile, checking each line as it is met. The file line has
 * to come first and fills the header; node and def lines then append declarations in source order.
 * The other lines carry no reference to what they belong to: they attach to the last declaration,
 * or to the last instance inside it, so the order of lines is part of the meaning. Labels of
 * instances are stored as written and are not looked up here.
 */
#include "kvsource.h"

#include <errno.h>
#include <stdlib.h>
#include "kvengine.h"

namespace cg {
namespace {

uint32_t Word(const Statement& s, const std::string& text, const std::string& what)
{
    errno = 0;
    char* end = nullptr;
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8. Empty
    // text needs its own test because it leaves end at the terminator just as a good number does,
    // and a minus sign needs one because strtoull accepts it and wraps the value.
    unsigned long long v = strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || v > 0xFFFFFFFFull || text[0] == '-')
        s.Fail(what + " is not a 32-bit number: \"" + text + "\"");
    return static_cast<uint32_t>(v);
}

SummaryID Id(const Statement& s)
{
    std::string text = s.Text("id", "");
    SummaryID id{};
    size_t start = 0;
    // The first two words must be followed by a colon and the third must not. For "1:2:3" start
    // moves 0, 2, 4 and the last word runs to the end of the text; a missing id already fails at
    // the first word.
    for (int i = 0; i < 3; ++i) {
        size_t colon = text.find(':', start);
        if ((i < 2) != (colon != std::string::npos))
            s.Fail("id needs three words W0:W1:W2");
        id.w[i] = Word(s, text.substr(start, colon - start), "id");
        start = colon + 1;
    }
    return id;
}

PartKind KindNamed(const Statement& s, const std::string& name)
{
    static const struct {
        const char* name;
        PartKind kind;
    } kinds[] = {{"picture", PART_PICTURE}, {"material", PART_MATERIAL}, {"light", PART_LIGHT},
                 {"part", PART_3D},         {"background", PART_BACKGROUND}, {"scene", PART_SCENE},
                 {"document", PART_DOCUMENT}, {"view", PART_VIEW}};
    for (const auto& k : kinds)
        if (name == k.name)
            return k.kind;
    s.Fail("unknown kind \"" + name + "\"");
}

KvSet Set(const Statement& s)
{
    // One word names the field and at least one more is its value: "set size 2 3" gives field
    // "size" with values "2" and "3".
    if (s.Count() < 2)
        s.Fail("needs a field and its values");
    if (!s.params.empty())
        s.Fail("takes no key=value parameters");
    KvSet set;
    set.where = s;
    set.field = s.words[0];
    set.values.assign(s.words.begin() + 1, s.words.end());
    return set;
}

void Names(const Statement& s, KvDecl& d)
{
    d.id = Id(s);
    d.name = s.Text("name", "");
    if (d.name.empty())
        s.Fail("needs name=");
    d.shortName = s.Text("short", "");
    // Counts bytes, so a character stored in several bytes uses up several of the 15.
    if (d.shortName.size() > 15)
        s.Fail("short names hold at most 15 characters");
    d.info = s.Text("info", "");
}

} // namespace

std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    // The separator is kept so that a relative name can simply be appended: "a/b.kvsrc" gives
    // "a/", and a bare file name gives nothing to prepend.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

KvFile ReadKvSource(const std::string& path)
{
    KvFile f;
    f.path = path;
    std::string folder = FolderOf(path);
    bool haveFile = false;
    for (const Statement& s : ReadSource(path)) {
        if (s.keyword == "file") {
            if (haveFile)
                s.Fail("only one file line");
            haveFile = true;
            std::string kind = s.Text("kind", "");
            // Zero marks an unknown word and is refused just below, which relies on the three real
            // kinds being nonzero.
            f.kind = kind == "project" ? FILEKIND_PROJECT : kind == "catalog" ? FILEKIND_CATALOG
                   : kind == "template" ? FILEKIND_TEMPLATE : 0;
            if (!f.kind)
                s.Fail("kind must be project, catalog or template");
            // Names fills a KvDecl, so the file line borrows a temporary one and copies the shared
            // fields out of it.
            KvDecl names;
            Names(s, names);
            f.id = names.id;
            f.name = names.name;
            f.shortName = names.shortName;
            f.info = names.info;
            f.table = s.Text("table", "");
            if (f.table.empty() || f.table.find_first_of("\\/:") != std::string::npos)
                s.Fail("needs table= with a plain file name");
            f.author = s.Text("author", "");
            f.copyright = s.Text("copyright", "");
            f.url = s.Text("url", "");
            f.flags = Word(s, s.Text("flags", "0"), "flags");
            f.version = Word(s, s.Text("version", "0"), "version");
            f.zeroEntryKinds = s.Text("entrykinds", "") == "0";
            if (s.Count())
                s.Fail("takes only key=value parameters");
        } else if (!haveFile) {
            // Placed ahead of the remaining keywords, so any of them, even an unknown one, is
            // refused until a file line has been read.
            s.Fail("the file line comes first");
        } else if (s.keyword == "import") {
            s.ExpectCount(1);
            // Relative to the folder of this source, not to the working directory; model= below is
            // resolved the same way.
            f.imports.push_back(folder + s.words[0]);
        } else if (s.keyword == "node" || s.keyword == "def") {
            s.ExpectCount(2);
            KvDecl d;
            d.where = s;
            d.label = s.words[1];
            if (s.keyword == "node") {
                d.node = true;
                // The word int is stored as -1, the one value allowed below the record types,
                // which run from 0 to EPROPTYPE_COUNT - 1.
                d.nodeType = s.words[0] == "int" ? -1 : static_cast<int32_t>(s.Integer(0));
                if (d.nodeType < -1 || d.nodeType >= EPROPTYPE_COUNT)
                    s.Fail("record type out of range");
            } else {
                d.kind = KindNamed(s, s.words[0]);
                d.flags = Word(s, s.Text("flags", "0"), "flags");
                if (s.Has("model"))
                    d.model = folder + s.Text("model", "");
                if (d.kind == PART_3D && d.model.empty())
                    s.Fail("a 3D part needs model=");
                if (d.kind != PART_3D && !d.model.empty())
                    s.Fail("only a 3D part takes model=");
            }
            Names(s, d);
            // Nodes and definitions share one list, so a label must be unique across both.
            for (const KvDecl& other : f.decls)
                if (other.label == d.label)
                    s.Fail("label " + d.label + " used twice");
            f.decls.push_back(d);
        } else if (s.keyword == "set") {
            if (f.decls.empty())
                s.Fail("set needs a node or def line before it");
            // Goes to the declaration even when inst lines came in between; fields of an instance
            // need a with line.
            f.decls.back().sets.push_back(Set(s));
        } else if (s.keyword == "inst") {
            s.ExpectCount(1);
            if (f.decls.empty() || f.decls.back().node)
                s.Fail("inst needs a def line before it");
            KvInst inst;
            inst.where = s;
            inst.label = s.words[0];
            f.decls.back().contents.push_back(inst);
        } else if (s.keyword == "frame") {
            s.ExpectCount(1);
            if (f.decls.empty() || f.decls.back().node || f.decls.back().kind != PART_3D)
                s.Fail("frame needs a def part line before it");
            KvInst inst;
            inst.where = s;
            inst.label = s.words[0];
            inst.frame = true;
            // Seen from the front, to the right and above.
            inst.from = s.Numbers("from", 3, {1.0, 1.1, 1.6});
            f.decls.back().contents.push_back(inst);
        } else if (s.keyword == "with") {
            // A new declaration starts with no contents, so a with line cannot reach back to an
            // instance of the one before.
            if (f.decls.empty() || f.decls.back().contents.empty())
                s.Fail("with needs an inst line before it");
            f.decls.back().contents.back().sets.push_back(Set(s));
        } else {
            s.Fail("unknown line");
        }
        s.Done();
    }
    // Catches a source without any statements, where the loop never runs and there is no line to
    // blame.
    if (!haveFile)
        throw SourceError(path + ": no file line");
    return f;
}

} // namespace cg
