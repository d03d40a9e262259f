// Worker threads for the inside of a draw. Callers of the library never see them: every
// operation returns only when all its work is done.
#pragma once

#include <cstdint>

// One piece of work: index runs from 0 to the count given to rcParallel; worker is the
// number of the thread running it, 0 for the caller, below rcThreadCount().
using RJob = void (*)(void* ctx, int32_t index, int32_t worker);

// Runs job(ctx, i, worker) for every i in [0, count) on the workers and the calling thread, in any
// order, and returns when all have finished. A job must not throw. With one thread (or one
// job) the calling thread runs them all, in order.
void rcParallel(int32_t count, RJob job, void* ctx);

// Threads a draw uses now, the caller's included: the workers that actually started, not
// the number asked for.
int32_t rcThreadCount();

// Ends the workers (they start again when needed).
void rcWorkersStop();
