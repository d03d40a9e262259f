// contentgen: turns the readable content sources of the repository into the binary files the
// build embeds or installs. Run at build time:
//   contentgen INPUT OUTPUT [INPUT OUTPUT ...]
// The kind of each job comes from the input's extension. Every output is made in memory
// first and nothing is written unless all jobs succeeded, so a fault in any source leaves no
// half-made file behind. Outputs depend only on the sources: no clock, no randomness, no
// system fonts.
#include <stdio.h>
#include <exception>
#include <fstream>
#include <string>
#include <vector>
#include "art.h"
#include "bmpwriter.h"
#include "drawing.h"
#include "models.h"
#include "nativefile.h"
#include "shapeicons.h"
#include "source.h"
#include "tdswriter.h"
#include "tone.h"
#include "wmfwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Model(const std::string& input, const std::string&)
{
    Bytes out;
    std::string error;
    if (!cg::Write3ds(cg::ReadModel(input), out, error))
        throw cg::SourceError(input + ": " + error);
    return out;
}

Bytes Drawing(const std::string& input, const std::string&)
{
    return cg::WriteBmp(cg::ReadDrawing(input));
}

Bytes Metafile(const std::string& input, const std::string&)
{
    return cg::ReadWmfSource(input);
}

Bytes NativeFile(const std::string& input, const std::string&)
{
    return cg::MakeNativeFile(input);
}

Bytes Tone(const std::string& input, const std::string&)
{
    return cg::MakeTone(input);
}

// Most kinds make one output; text art makes what the output's name asks for.
struct Kind {
    const char* extension;
    Bytes (*make)(const std::string& input, const std::string& output);
};

const Kind kKinds[] = {
    {".model", Model},
    {".draw", Drawing},
    {".wmfsrc", Metafile},
    {".kvsrc", NativeFile},
    {".art", cg::MakeArt},
    {".tone", Tone},
    {".shapes", cg::MakeShapeIcon},
};

bool EndsWith(const std::string& s, const char* tail)
{
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

Bytes Make(const std::string& input, const std::string& output)
{
    for (const Kind& k : kKinds)
        if (EndsWith(input, k.extension))
            return k.make(input, output);
    throw cg::SourceError(input + ": no generator for this kind of source");
}

bool Write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        fprintf(stderr, "usage: contentgen INPUT OUTPUT [INPUT OUTPUT ...]\n");
        return 2;
    }
    std::vector<Bytes> outputs;
    try {
        for (int i = 1; i < argc; i += 2)
            outputs.push_back(Make(argv[i], argv[i + 1]));
    } catch (const std::exception& e) {
        fprintf(stderr, "contentgen: %s\n", e.what());
        return 1;
    }
    cg::NativeFilesDone();
    for (int i = 1; i < argc; i += 2) {
        if (!Write(argv[i + 1], outputs[size_t(i / 2)])) {
            fprintf(stderr, "contentgen: %s: cannot be written\n", argv[i + 1]);
            for (int j = 1; j <= i; j += 2)
                remove(argv[j + 1]);
            return 1;
        }
    }
    return 0;
}
