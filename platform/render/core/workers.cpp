// A small pool of worker threads, started on first use. The caller takes part in every run,
// so one thread means no worker at all. The pool lives on the heap and is never destroyed at
// exit: threads still waiting then are simply ended with the process.
#include "workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include "rcore.h"

namespace {

struct Pool {
    std::mutex lock;
    std::condition_variable wake;     // workers: a new run or the end
    std::condition_variable settled;  // caller: every worker left the run
    std::vector<std::thread> threads;
    int32_t asked = 0;                // workers asked for; fewer may have started
    uint64_t generation = 0;
    bool stop = false;
    RJob job = nullptr;
    void* ctx = nullptr;
    int32_t count = 0;
    int32_t busy = 0;                 // workers not yet done with this run
    std::atomic<int32_t> next{0};
};

Pool* gPool = nullptr;
int32_t gWanted = 0;   // 0: one per processor

void Drain(Pool& p, int32_t worker)
{
    for (;;) {
        int32_t i = p.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= p.count)
            return;
        p.job(p.ctx, i, worker);
    }
}

void WorkerMain(Pool* p, int32_t worker)
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> g(p->lock);
            p->wake.wait(g, [&] { return p->stop || p->generation != seen; });
            if (p->stop)
                return;
            seen = p->generation;
        }
        Drain(*p, worker);
        std::lock_guard<std::mutex> g(p->lock);
        if (--p->busy == 0)
            p->settled.notify_one();
    }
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
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->job = job;
        p->ctx = ctx;
        p->count = count;
        p->next.store(0, std::memory_order_relaxed);
        p->busy = (int32_t)p->threads.size();
        ++p->generation;
    }
    p->wake.notify_all();
    Drain(*p, 0);
    std::unique_lock<std::mutex> g(p->lock);
    p->settled.wait(g, [&] { return p->busy == 0; });
}

void rcWorkersStop()
{
    Pool* p = gPool;
    if (!p)
        return;
    gPool = nullptr;
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->stop = true;
    }
    p->wake.notify_all();
    for (std::thread& t : p->threads)
        t.join();
    delete p;
}
