// The two renderers the benchmark measures, behind the same small set of calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "benchscene.h"

// Our renderer, in this process.
bool BenchOursOpen();
void BenchOursThreadsSet(int32_t threads);
int64_t BenchOursSceneSet(const BenchScene& scene);   // the polygon count
// Seconds for count frames of the path from frame first on (wrapping round).
double BenchOursRun(int32_t first, int32_t count);
// The picture of a path frame, 0x00RRGGBB top-down; flat: every part in its own colour.
void BenchOursPicture(bool flat, int32_t frame, std::vector<uint32_t>& rgb);

// Faults the self-test of the agreement check puts into the Mesa side, one at a time: the
// check must see each of them.
enum class BenchBreak : int32_t { None, DropPart, LightOff, WiderView, NoDepthTest, DropTiny };
// DropTiny leaves out every triangle whose box on the screen is under this many pixels each way.
constexpr float kBenchTinyBox = 2.0f;

// Mesa's llvmpipe through OSMesa. Its thread count is read once per process, so each count
// runs in a child process of its own (BenchMesaServe). cull: back faces culled and lit
// one-sided; else both sides drawn and lit, as ours draws them.
bool BenchMesaOpen(std::string& renderer);
int64_t BenchMesaSceneSet(const BenchScene& scene);
double BenchMesaRun(int32_t first, int32_t count, bool cull);
// Lit pictures have kBenchNearCut set on pixels of triangles that cross the near plane.
// Returns the triangles DropTiny left out of it.
int64_t BenchMesaPicture(bool flat, bool cull, int32_t frame, std::vector<uint32_t>& rgb);
constexpr uint32_t kBenchNearCut = 0x01000000u;
// part: the part DropPart leaves out.
void BenchMesaBreak(BenchBreak fault, int32_t part);
