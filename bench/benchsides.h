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
double BenchOursRun(int32_t loops);                    // seconds for loops x the path
// The picture of a path frame, 0x00RRGGBB top-down; flat: every part in its own colour.
void BenchOursPicture(bool flat, int32_t frame, std::vector<uint32_t>& rgb);

// Mesa's llvmpipe through OSMesa. Its thread count is read once per process, so each count
// runs in a child process of its own (BenchMesaServe).
bool BenchMesaOpen(std::string& renderer);
int64_t BenchMesaSceneSet(const BenchScene& scene);
double BenchMesaRun(int32_t loops);
void BenchMesaPicture(bool flat, int32_t frame, std::vector<uint32_t>& rgb);
