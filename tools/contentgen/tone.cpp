/*
 * Computes one decaying sine and wraps it as a WAVE file in memory. Rate, sample width, length and
 * pitch are checked before the first sample is made. The samples are finished before the header is
 * written, because both of its length fields depend on their number.
 */
#include "tone.h"

#include <math.h>
#include "bytes.h"
#include "source.h"

namespace cg {

std::vector<uint8_t> MakeTone(const std::string& input)
{
    std::vector<Statement> statements = ReadSource(input);
    if (statements.size() != 1 || statements[0].keyword != "tone")
        throw SourceError(input + ": expects one tone statement");
    const Statement& s = statements[0];
    s.ExpectCount(0);
    long rate = s.Integer("rate", 22050), bits = s.Integer("bits", 8), ms = s.Integer("ms", 40);
    double freq = s.Number("freq", 1000), decay = s.Number("decay", 0);
    // Runs before the range checks, so a misspelt key is reported first.
    s.Done();
    if (rate < 8000 || rate > 48000)
        s.Fail("rate must be 8000 to 48000");
    if (bits != 8)
        s.Fail("only 8-bit sound is written");
    if (ms < 1 || ms > 5000)
        s.Fail("ms must be 1 to 5000");
    // A sine at or above half the rate cannot be represented by the samples and would sound as a
    // lower pitch.
    if (freq <= 0 || freq >= rate / 2.0)
        s.Fail("freq must lie between 0 and half the rate");

    // 22050 samples per second for 40 ms give 882. The limits above keep the product at
    // 240,000,000 or less, within a 32-bit long, and count at 8 or more, so the division by it
    // below is defined.
    uint32_t count = static_cast<uint32_t>(rate * ms / 1000);
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double level = exp(-decay * i / count) * sin(2 * M_PI * freq * t);
        // Unsigned 8-bit sound rests at 128; a level of 1 gives 248 and -1 gives 8.
        samples.push_back(static_cast<uint8_t>(lround(128 + 120 * level)));
    }
    // The filler is a silent sample and is counted in both lengths.
    if (samples.size() % 2)
        samples.push_back(128);     // chunks are word-aligned

    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own eight-byte head; 882 samples give 36 + 882 = 918.
    LeAppend32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + samples.size()));
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    LeAppend32(out, 16);
    LeAppend16(out, 1);                                      // PCM
    LeAppend16(out, 1);                                      // mono
    LeAppend32(out, static_cast<uint32_t>(rate));
    LeAppend32(out, static_cast<uint32_t>(rate));            // bytes per second
    LeAppend16(out, 1);                                      // block align
    LeAppend16(out, 8);
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    LeAppend32(out, static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

} // namespace cg
