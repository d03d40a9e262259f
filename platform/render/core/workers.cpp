// A small pool of worker threads, started on first use. The caller takes part in every run,
// so one thread means no worker at all. The pool lives on the heap and is never destroyed at
// exit: threads still waiting then are simply ended with the process.
//
// A draw runs several short runs back to back. Between them the workers (and a caller waiting
// for the last job) spin for a short while before they sleep, so a run that follows another
// finds them awake; and a run ends when its jobs are done, not when every worker has seen it.
#include "workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include "rcore.h"

namespace {

// How long an idle thread keeps looking for work before it sleeps: longer than the gaps
// between the runs of a draw, short enough not to matter between frames.
constexpr auto kSpin = std::chrono::microseconds(50);

struct Pool {
    std::vector<std::thread> threads;
    int32_t asked = 0;                // workers asked for; fewer may have started
    // The run. job and ctx are written before the claim word is published and stay as they
    // are until every job claimed is done.
    RJob job = nullptr;
    void* ctx = nullptr;
    alignas(64) std::atomic<uint64_t> claim{0};   // count << 32 | the next index to hand out
    alignas(64) std::atomic<int32_t> left{0};     // jobs not yet finished
    alignas(64) std::atomic<bool> stop{false};
    // Sleeping, when spinning found nothing.
    std::mutex lock;
    std::condition_variable wake;     // workers: a new run or the end
    std::condition_variable settled;  // caller: the last job finished
    std::atomic<int32_t> sleepers{0};
    bool callerAsleep = false;        // under lock
};

Pool* gPool = nullptr;
int32_t gWanted = 0;   // 0: one per processor

bool HasWork(uint64_t claim)
{
    return (uint32_t)claim < (uint32_t)(claim >> 32);
}

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the spin time is over; whether it holds. It yields now and then:
// on a busy machine a thread of the draw that was put aside may be waiting for the processor.
template <class Done>
bool SpinFor(Done done)
{
    auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
        std::this_thread::yield();
    }
}

// Runs jobs of the current run until none is left to claim. A claim is an index below the
// count of the run current when it was taken, so a worker that comes late to one run can only
// take jobs of the next.
void Drain(Pool& p, int32_t worker)
{
    for (;;) {
        uint64_t c = p.claim.fetch_add(1, std::memory_order_acq_rel);
        if (!HasWork(c))
            return;
        p.job(p.ctx, (int32_t)(uint32_t)c, worker);
        if (p.left.fetch_sub(1, std::memory_order_acq_rel) == 1 && worker != 0) {
            std::lock_guard<std::mutex> g(p.lock);
            if (p.callerAsleep)
                p.settled.notify_one();
        }
    }
}

// Waits for a run with a job left to claim; false when the pool stops.
bool Await(Pool& p)
{
    auto ready = [&] {
        return p.stop.load(std::memory_order_relaxed) || HasWork(p.claim.load(std::memory_order_acquire));
    };
    if (!SpinFor(ready)) {
        std::unique_lock<std::mutex> g(p.lock);
        // Counted before looking again: a caller publishing a run then sees a sleeper, or
        // this look sees the run.
        p.sleepers.fetch_add(1, std::memory_order_seq_cst);
        p.wake.wait(g, [&] {
            return p.stop.load(std::memory_order_seq_cst) || HasWork(p.claim.load(std::memory_order_seq_cst));
        });
        p.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
    return !p.stop.load(std::memory_order_relaxed);
}

void WorkerMain(Pool* p, int32_t worker)
{
    while (Await(*p))
        Drain(*p, worker);
}

int32_t Wanted()
{
    if (gWanted > 0)
        return gWanted;
    static const int32_t processors = [] {   // asking the system costs a file read on some
        unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : (int32_t)std::min(n, 64u);
    }();
    return processors;
}

// The pool made for Wanted() - 1 workers, or 0 when none are wanted. It keeps the workers
// that started, fewer than asked for (or none) when the system refused some: a draw sizes
// its per-thread scratch by rcThreadCount() before it runs, so the pool must not change
// until the number wanted does.
Pool* PoolGet()
{
    int32_t workers = Wanted() - 1;
    if (gPool && gPool->asked == workers)
        return gPool;
    rcWorkersStop();
    if (workers <= 0)
        return nullptr;
    Pool* p = new (std::nothrow) Pool;
    if (!p)
        return nullptr;
    p->asked = workers;
    try {
        for (int32_t i = 0; i < workers; ++i)
            p->threads.emplace_back(WorkerMain, p, i + 1);
    } catch (...) {
        // Fewer threads than asked: run with those that started.
    }
    gPool = p;
    return p;
}

}  // namespace

void rcThreadCountSet(int32_t n)
{
    gWanted = n > 0 ? n : 0;
}

int32_t rcThreadCount()
{
    Pool* p = PoolGet();
    return p ? (int32_t)p->threads.size() + 1 : 1;
}

void rcParallel(int32_t count, RJob job, void* ctx)
{
    Pool* p = count > 1 ? PoolGet() : nullptr;
    if (!p || p->threads.empty()) {
        for (int32_t i = 0; i < count; ++i)
            job(ctx, i, 0);
        return;
    }
    p->job = job;
    p->ctx = ctx;
    p->left.store(count, std::memory_order_relaxed);
    p->claim.store((uint64_t)(uint32_t)count << 32, std::memory_order_seq_cst);
    if (p->sleepers.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> g(p->lock); }   // a worker counted as asleep is waiting now
        p->wake.notify_all();
    }
    Drain(*p, 0);
    auto done = [&] { return p->left.load(std::memory_order_acquire) == 0; };
    if (SpinFor(done))
        return;
    std::unique_lock<std::mutex> g(p->lock);
    p->callerAsleep = true;
    p->settled.wait(g, done);
    p->callerAsleep = false;
}

void rcWorkersStop()
{
    Pool* p = gPool;
    if (!p)
        return;
    gPool = nullptr;
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->stop.store(true);
    }
    p->wake.notify_all();
    for (std::thread& t : p->threads)
        t.join();
    delete p;
}
