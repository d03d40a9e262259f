// The renderer benchmark: our renderer and Mesa's llvmpipe on the same scene and camera path,
// at 1024 x 768, for 8k, 30k, 120k and 600k triangles, with one thread and with all threads,
// on the full scene and on a variant with fewer parts; llvmpipe also with back faces culled.
// Then the check that both draw the same pictures, and with --selftest the check's own test.
//
//   renderbench [--runs N] [--sizes 8000,30000,...] [--threads N] [--pictures DIR] [--selftest]
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once per process, so this program starts
// itself twice more as servers (--mesa-serve), one per thread count, and drives them over
// pipes. Within each run the renderers take turns in short slices of the path, so a change of
// load on the machine touches all; with one thread both run pinned to the same core.
// Exit status: 0 when the pictures agree at every size (with --selftest: when the check holds
// as drawn and fails on every fault), 1 when not, 2 on a fault of the bench.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include "benchsides.h"

namespace {


// Loops of the path per run, so that small scenes still run long enough to time.
int32_t LoopsFor(int64_t triangles)
{
    return triangles <= 10000 ? 8 : triangles <= 40000 ? 4 : triangles <= 150000 ? 2 : 1;
}

// Frames of the path each renderer draws in turn within a run.
constexpr int32_t kSliceFrames = 4;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Half the range of the values over their median, in per cent.
double Spread(const std::vector<double>& v)
{
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return (*hi - *lo) / 2 / Median(v) * 100;
}

// The core one-thread measurements run on, both renderers: the last one this process may use
// (the first ones take most of the system's interrupts), or -1 when none can be read.
int32_t PinCore()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int32_t c = CPU_SETSIZE - 1; c >= 0; --c)
        if (CPU_ISSET(c, &set))
            return c;
    return -1;
}

// The calling thread onto the core, or back to the cores of the set.
void Pin(int32_t core, const cpu_set_t* back = nullptr)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (core >= 0)
        CPU_SET(core, &set);
    if (core >= 0 || back)
        sched_setaffinity(0, sizeof set, back ? back : &set);
}

// All n bytes through the pipe, whatever a single call moves.
bool Transfer(int fd, char* p, size_t n, bool out)
{
    while (n > 0) {
        ssize_t k = out ? write(fd, p, n) : read(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t n)
{
    return Transfer(fd, const_cast<char*>(static_cast<const char*>(data)), n, true);
}

bool ReadAll(int fd, void* data, size_t n)
{
    return Transfer(fd, static_cast<char*>(data), n, false);
}

// ---- The Mesa server: commands are fixed-size records on stdin, answers on stdout ----------

// CMD_SCENE: triangles, parts. CMD_RUN: first frame, frames, cull. CMD_PICTURE: frame,
// 1 flat | 2 cull (the answer's value: pixels; dropped: triangles DropTiny left out).
// CMD_BREAK: the fault, the part it leaves out.
enum Command : int64_t { CMD_SCENE = 1, CMD_RUN = 2, CMD_PICTURE = 3, CMD_BREAK = 4, CMD_QUIT = 5 };

struct Request {
    int64_t cmd, arg, arg2, arg3;
};

struct Reply {
    int64_t value;
    double seconds;
    int64_t dropped;
};

int MesaServe()
{
    std::string renderer;
    if (!BenchMesaOpen(renderer))
        return 2;
    char name[256] = {};
    std::snprintf(name, sizeof name, "%s", renderer.c_str());
    if (!WriteAll(1, name, sizeof name))
        return 2;
    BenchScene scene;
    std::vector<uint32_t> picture;
    Request rq;
    while (ReadAll(0, &rq, sizeof rq)) {
        Reply rp{0, 0, 0};
        if (rq.cmd == CMD_SCENE) {
            BenchSceneMake(rq.arg, (int32_t)rq.arg2, scene);
            rp.value = BenchMesaSceneSet(scene);
        } else if (rq.cmd == CMD_RUN) {
            rp.seconds = BenchMesaRun((int32_t)rq.arg, (int32_t)rq.arg2, rq.arg3 != 0);
        } else if (rq.cmd == CMD_PICTURE) {
            rp.dropped = BenchMesaPicture((rq.arg2 & 1) != 0, (rq.arg2 & 2) != 0, (int32_t)rq.arg, picture);
            rp.value = (int64_t)picture.size();
        } else if (rq.cmd == CMD_BREAK) {
            BenchMesaBreak((BenchBreak)rq.arg, (int32_t)rq.arg2);
        } else {
            return 0;
        }
        if (!WriteAll(1, &rp, sizeof rp))
            return 2;
        if (rq.cmd == CMD_PICTURE && !WriteAll(1, picture.data(), picture.size() * 4))
            return 2;
    }
    return 0;
}

struct Server {
    pid_t pid = -1;
    int to = -1, from = -1;
    std::string renderer;
};

// llvmpipe's own thread setting for a count of threads: with 0 it rasterizes on the calling
// thread, its one-thread mode (and faster than one rasterizer thread beside the caller).
int32_t LpThreads(int32_t threads)
{
    return threads <= 1 ? 0 : threads;
}

// core: where the server runs, all its threads, or -1 for anywhere.
bool ServerStart(const char* self, int32_t threads, int32_t core, Server& s)
{
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(down[0], 0);
        dup2(up[1], 1);
        close(down[0]);
        close(down[1]);
        close(up[0]);
        close(up[1]);
        Pin(core);
        std::string n = std::to_string(LpThreads(threads));
        setenv("LP_NUM_THREADS", n.c_str(), 1);
        // llvmpipe allocates and frees large vertex buffers on every draw; with the C library's
        // default thresholds each of them goes back to the system and faults in again, which
        // costs it 10-33 %. Keeping freed memory is what a tuned program would do.
        setenv("GLIBC_TUNABLES",
               "glibc.malloc.trim_threshold=2000000000:glibc.malloc.mmap_threshold=2000000000:"
               "glibc.malloc.top_pad=268435456",
               1);
        execl(self, self, "--mesa-serve", (char*)nullptr);
        _exit(2);
    }
    close(down[0]);
    close(up[1]);
    s.pid = pid;
    s.to = down[1];
    s.from = up[0];
    char name[256];
    if (!ReadAll(s.from, name, sizeof name))
        return false;
    name[sizeof name - 1] = 0;
    s.renderer = name;
    return true;
}

bool ServerCall(Server& s, int64_t cmd, int64_t arg, int64_t arg2, Reply& rp, int64_t arg3 = 0)
{
    Request rq{cmd, arg, arg2, arg3};
    return WriteAll(s.to, &rq, sizeof rq) && ReadAll(s.from, &rp, sizeof rp);
}

void ServerStop(Server& s)
{
    if (s.pid < 0)
        return;
    Request rq{CMD_QUIT, 0, 0, 0};
    WriteAll(s.to, &rq, sizeof rq);
    close(s.to);
    close(s.from);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

// ---- The agreement check ----------------------------------------------------------------

// Per-part tolerance of pixel counts: 1 % of the picture or 2 % of the part's own count,
// whichever is larger. Lit pictures: pixels within 2 levels in every channel, and the mean
// difference over all channels, both over the pixels of triangles that do not cross the near
// plane (there the renderers colour by different rules; benchmesa.cpp says how). And at most
// kHoleLimit holes a frame: pixels of one lit picture that the other shows nowhere near them
// (see Holes; the pictures as drawn have up to about 10).
constexpr double kPartPictureShare = 0.01;
constexpr double kPartOwnShare = 0.02;
constexpr int32_t kLitLevels = 2;
constexpr double kLitWithinNeeded = 0.995;
constexpr double kLitMeanLimit = 0.5;
constexpr int32_t kHoleLevels = 8;
constexpr int64_t kHoleLimit = 32;
constexpr size_t kPixels = (size_t)kBenchWidth * kBenchHeight;

// The part of each flat colour, or -1 (background, or no part's colour).
class PartOfColour {
public:
    explicit PartOfColour(const BenchScene& scene)
    {
        for (size_t i = 0; i < scene.parts.size(); ++i)
            lookup_.emplace_back(scene.parts[i].flat, (int32_t)i);
        std::sort(lookup_.begin(), lookup_.end());
    }
    int32_t operator()(uint32_t c) const
    {
        auto it = std::lower_bound(lookup_.begin(), lookup_.end(), std::make_pair(c, (int32_t)-1));
        return it != lookup_.end() && it->first == c ? it->second : -1;
    }

private:
    std::vector<std::pair<uint32_t, int32_t>> lookup_;
};

// Pixels of each part in a flat picture.
std::vector<int64_t> PartCounts(const PartOfColour& part, size_t parts, const std::vector<uint32_t>& rgb)
{
    std::vector<int64_t> n(parts, 0);
    for (uint32_t c : rgb) {
        int32_t p = part(c);
        if (p >= 0)
            ++n[(size_t)p];
    }
    return n;
}

// What the check found over the frames of one scene at one thread count of ours; each field is
// the worst frame's.
struct Agreement {
    int32_t partsOff = 0;        // (frame, part) pairs outside the tolerance or on one side only
    std::string worstPart;       // the first of them, for the report
    double litWithin = 1.0;      // share of pixels within kLitLevels
    double litMean = 0.0;        // mean difference, levels
    int64_t holes = 0;           // pixels of one side the other has nowhere near
    double nearCut = 0.0;        // share of pixels left out of the lit comparison, all frames
    int64_t cutPixels = 0, allPixels = 0;
    bool ok() const
    {
        return partsOff == 0 && litWithin >= kLitWithinNeeded && litMean < kLitMeanLimit && holes <= kHoleLimit;
    }
};

void ComparePartCounts(int32_t frame, const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                       Agreement& g)
{
    for (size_t p = 0; p < a.size(); ++p) {
        double allowed = std::max(kPartPictureShare * (double)kPixels,
                                  kPartOwnShare * (double)std::max(a[p], b[p]));
        bool oneSide = (a[p] == 0) != (b[p] == 0);
        if (!oneSide && (double)std::llabs(a[p] - b[p]) <= allowed)
            continue;
        if (g.partsOff++ == 0)
            g.worstPart = "frame " + std::to_string(frame) + ", part " + std::to_string(p) + ": " +
                          std::to_string(a[p]) + " pixels, llvmpipe " + std::to_string(b[p]);
    }
}

// The largest difference of two colours over the channels, levels.
int32_t ColourDistance(uint32_t a, uint32_t b)
{
    int32_t worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs((int32_t)(a >> shift & 255) - (int32_t)(b >> shift & 255)));
    return worst;
}

// Pixels that one lit picture shows and the other has nowhere near: not within kHoleLevels at
// the pixel nor at any of its eight neighbours. Where a renderer leaves out a triangle of a
// pixel or two, it shows what lies behind (another part, or the far side of the same one, lit
// otherwise), which the other picture has nowhere there; an edge the two put a pixel apart,
// or colours a level or two apart, find their match next door. Pixels next to one of a
// triangle crossing the near plane are left out, as in the lit comparison.
int64_t Holes(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    const int32_t w = kBenchWidth, h = kBenchHeight;
    auto near = [w](const std::vector<uint32_t>& p, size_t i, uint32_t c) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (ColourDistance(c, p[i + (size_t)(dy * w + dx)] & ~kBenchNearCut) <= kHoleLevels)
                    return true;
        return false;
    };
    int64_t holes = 0;
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            size_t i = (size_t)y * w + (size_t)x;
            if (ColourDistance(a[i], b[i] & ~kBenchNearCut) <= kLitLevels)
                continue;
            bool cut = false;
            for (int32_t dy = -1; dy <= 1 && !cut; ++dy)
                for (int32_t dx = -1; dx <= 1 && !cut; ++dx)
                    cut = (b[i + (size_t)(dy * w + dx)] & kBenchNearCut) != 0;
            if (!cut && (!near(b, i, a[i]) || !near(a, i, b[i] & ~kBenchNearCut)))
                ++holes;
        }
    return holes;
}

void CompareLit(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Agreement& g)
{
    size_t within = 0, cut = 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (b[i] & kBenchNearCut) {
            ++cut;
            continue;
        }
        int32_t worst = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int32_t d = std::abs((int32_t)(a[i] >> shift & 255) - (int32_t)(b[i] >> shift & 255));
            worst = std::max(worst, d);
            sum += (uint64_t)d;
        }
        within += worst <= kLitLevels;
    }
    if (cut < a.size()) {   // else the frame has nothing to compare (the eye inside a part)
        double n = (double)(a.size() - cut);
        g.litWithin = std::min(g.litWithin, (double)within / n);
        g.litMean = std::max(g.litMean, (double)sum / (3.0 * n));
    }
    g.holes = std::max(g.holes, Holes(a, b));
    g.cutPixels += (int64_t)cut;
    g.allPixels += (int64_t)a.size();
    g.nearCut = (double)g.cutPixels / (double)std::max<int64_t>(g.allPixels, 1);
}

void WritePicture(const std::string& path, const std::vector<uint32_t>& rgb)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", kBenchWidth, kBenchHeight);
    for (uint32_t c : rgb) {
        unsigned char px[3] = {(unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c};
        std::fwrite(px, 1, 3, f);
    }
    std::fclose(f);
}

// dropped, when given, gains the triangles DropTiny left out.
bool MesaPicture(Server& s, bool flat, bool cull, int32_t frame, std::vector<uint32_t>& rgb,
                 int64_t* dropped = nullptr)
{
    Reply rp;
    rgb.resize(kPixels);
    if (!ServerCall(s, CMD_PICTURE, frame, (flat ? 1 : 0) | (cull ? 2 : 0), rp) ||
        rp.value != (int64_t)kPixels || !ReadAll(s.from, rgb.data(), kPixels * 4))
        return false;
    if (dropped)
        *dropped += rp.dropped;
    return true;
}

// Every frame of the path, flat and lit, ours at each of the thread counts against the server's
// pictures, into g (one per count). counts, when given, receives ours per frame and part at the
// first count; dropped, the triangles a frame the server's DropTiny left out. False when the
// server failed.
bool Agree(const BenchScene& scene, Server& s, const std::vector<int32_t>& threads, const std::string& pictures,
           std::vector<Agreement>& g, std::vector<std::vector<int64_t>>* counts = nullptr,
           int64_t* dropped = nullptr)
{
    g.assign(threads.size(), Agreement());
    PartOfColour part(scene);
    std::vector<uint32_t> mine, flat, lit;
    int64_t left = 0;
    for (int32_t frame = 0; frame < kBenchPathFrames; ++frame) {
        if (!MesaPicture(s, true, false, frame, flat) || !MesaPicture(s, false, false, frame, lit, &left))
            return false;
        std::vector<int64_t> theirs = PartCounts(part, scene.parts.size(), flat);
        std::string base = pictures + "/" + std::to_string(scene.parts.size()) + "_" +
                           std::to_string(scene.triangles) + "_" + std::to_string(frame);
        if (!pictures.empty()) {
            WritePicture(base + "_llvmpipe.ppm", flat);
            WritePicture(base + "_llvmpipe_lit.ppm", lit);
        }
        for (size_t t = 0; t < threads.size(); ++t) {
            BenchOursThreadsSet(threads[t]);
            BenchOursPicture(true, frame, mine);
            std::vector<int64_t> a = PartCounts(part, scene.parts.size(), mine);
            ComparePartCounts(frame, a, theirs, g[t]);
            if (counts && t == 0)
                counts->push_back(std::move(a));
            if (!pictures.empty() && t == 0)
                WritePicture(base + "_ours.ppm", mine);
            BenchOursPicture(false, frame, mine);
            CompareLit(mine, lit, g[t]);
            if (!pictures.empty() && t == 0)
                WritePicture(base + "_ours_lit.ppm", mine);
        }
    }
    if (dropped)
        *dropped = left / kBenchPathFrames;
    return true;
}

void AgreementPrint(const std::string& what, int32_t threads, const Agreement& g)
{
    std::string row = what + (threads == 1 ? ", 1 thread" : ", " + std::to_string(threads) + " threads");
    std::printf("  %-60s %5d %13.3f%% %9.3f %7lld %9.2f%%   %s\n", row.c_str(), g.partsOff, g.litWithin * 100,
                g.litMean, (long long)g.holes, g.nearCut * 100, g.ok() ? "agree" : "DIFFERENT");
    if (g.partsOff > 0)
        std::printf("  %-60s first part off: %s\n", "", g.worstPart.c_str());
}

void AgreementHeader()
{
    std::printf("  %-60s %5s %14s %9s %7s %10s\n", "", "parts", "lit within 2", "lit mean", "holes", "near cut");
    std::printf("  %-60s %5s %14s %9s %7s %10s\n", "", "off", "(>= 99.5%)", "(< 0.5)", "(<= 32)", "left out");
}

struct Options {
    int32_t runs = 3;
    int32_t threads = 0;
    std::vector<int64_t> sizes{8000, 30000, 120000, 600000};
    bool sizesGiven = false;
    std::string pictures;
    bool selftest = false;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--selftest") {
            o.selftest = true;
            continue;
        }
        if (a == "--runs" && v) {
            o.runs = std::max(1, std::atoi(v));
        } else if (a == "--threads" && v) {
            o.threads = std::max(1, std::atoi(v));
        } else if (a == "--pictures" && v) {
            o.pictures = v;
        } else if (a == "--sizes" && v) {
            o.sizes.clear();
            o.sizesGiven = true;
            for (const char* p = v; *p;) {
                char* end;
                long long n = std::strtoll(p, &end, 10);
                if (end == p || n <= 0)
                    return false;
                o.sizes.push_back(n);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

// The scene on both sides; false when the server has another one.
bool SceneSet(int64_t size, int32_t parts, BenchScene& scene, std::vector<Server>& servers)
{
    BenchSceneMake(size, parts, scene);
    int64_t ours = BenchOursSceneSet(scene);
    for (Server& s : servers) {
        Reply rp;
        if (!ServerCall(s, CMD_SCENE, size, parts, rp) || rp.value != ours) {
            std::fprintf(stderr, "renderbench: the Mesa side has another scene\n");
            return false;
        }
    }
    return true;
}

// The check must hold on the pictures as they are and fail on each fault put into the Mesa
// side, comparing with ours at one thread and at all. The part left out is the one that covers
// least, where it shows at all.
int SelfTest(const Options& opt, const std::vector<int32_t>& threads, std::vector<Server>& servers)
{
    Server& s = servers.back();
    bool good = true;
    BenchScene scene;
    std::printf("Self-test of the agreement check: it must hold as drawn and fail on each fault\n\n");
    for (int64_t size : opt.sizesGiven ? opt.sizes : std::vector<int64_t>{120000}) {
        if (!SceneSet(size, kBenchPartsFull, scene, servers))
            return 2;
        std::printf("%lld triangles, %zu parts:\n", (long long)scene.triangles, scene.parts.size());
        AgreementHeader();
        std::vector<Agreement> g;
        std::vector<std::vector<int64_t>> counts;
        if (!Agree(scene, s, threads, opt.pictures, g, &counts))
            return 2;
        for (size_t t = 0; t < threads.size(); ++t) {
            AgreementPrint("as drawn (must agree)", threads[t], g[t]);
            good = good && g[t].ok();
        }
        int32_t smallest = -1;
        int64_t least = 0;
        for (size_t p = 0; p < scene.parts.size(); ++p) {
            int64_t most = 0;
            for (const std::vector<int64_t>& f : counts)
                most = std::max(most, f[p]);
            if (most > 0 && (smallest < 0 || most < least)) {
                smallest = (int32_t)p;
                least = most;
            }
        }
        struct Fault {
            BenchBreak fault;
            std::string what;
        } faults[] = {
            {BenchBreak::DropPart, "part " + std::to_string(smallest) + " left out"},
            {BenchBreak::LightOff, "point light off"},
            {BenchBreak::WiderView, "field of view 0.5 % wider"},
            {BenchBreak::NoDepthTest, "depth test off"},
            {BenchBreak::DropTiny, "tiny triangles left out"},
        };
        for (const Fault& f : faults) {
            Reply rp;
            int64_t dropped = 0;
            if (!ServerCall(s, CMD_BREAK, (int64_t)f.fault, smallest, rp) ||
                !Agree(scene, s, threads, std::string(), g, nullptr, &dropped) ||
                !ServerCall(s, CMD_BREAK, (int64_t)BenchBreak::None, -1, rp))
                return 2;
            std::string what = f.what;
            if (f.fault == BenchBreak::DropTiny)
                what += " (" + std::to_string(dropped) + " a frame)";
            for (size_t t = 0; t < threads.size(); ++t) {
                AgreementPrint(what + " (must fail)", threads[t], g[t]);
                good = good && !g[t].ok();
            }
        }
        std::printf("  (part %d covers at most %lld pixels of a frame)\n\n", smallest, (long long)least);
    }
    std::printf("%s\n", good ? "self-test passed" : "SELF-TEST FAILED");
    return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--mesa-serve") == 0)
        return MesaServe();
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--sizes N,N,...] [--threads N] [--pictures DIR] [--selftest]\n",
                     argv[0]);
        return 2;
    }
    int32_t cores = (int32_t)std::thread::hardware_concurrency();
    int32_t all = opt.threads > 0 ? opt.threads : std::max(cores, 1);
    std::vector<int32_t> counts{1};
    if (all > 1)
        counts.push_back(all);
    cpu_set_t anywhere;
    if (sched_getaffinity(0, sizeof anywhere, &anywhere) != 0)
        CPU_ZERO(&anywhere);
    const int32_t core = PinCore();

    // The self-test needs one server, its pictures the same whatever its threads.
    std::vector<Server> servers(opt.selftest ? 1 : counts.size());
    for (size_t i = 0; i < servers.size(); ++i)
        if (!ServerStart("/proc/self/exe", opt.selftest ? all : counts[i],
                         !opt.selftest && counts[i] == 1 ? core : -1, servers[i])) {
            std::fprintf(stderr, "renderbench: the Mesa side did not start\n");
            return 2;
        }
    if (servers[0].renderer.find("llvmpipe") == std::string::npos) {
        std::fprintf(stderr, "renderbench: OSMesa renders with \"%s\", not llvmpipe\n",
                     servers[0].renderer.c_str());
        return 2;
    }
    if (!BenchOursOpen()) {
        std::fprintf(stderr, "renderbench: our renderer did not open\n");
        return 2;
    }
    if (opt.selftest) {
        int rc = SelfTest(opt, counts, servers);
        for (Server& s : servers)
            ServerStop(s);
        return rc;
    }

    std::printf("Renderer bench: %d x %d, %d cores; a path of %d frames; median of %d runs\n",
                kBenchWidth, kBenchHeight, cores, kBenchPathFrames, opt.runs);
    std::printf("Mesa: %s\n", servers[0].renderer.c_str());
    if (core >= 0)
        std::printf("One thread: both renderers pinned to core %d\n", core);
    std::printf("Within a run the renderers take turns every %d frames; spread: half the range of the "
                "runs' ratios\n\n",
                kSliceFrames);
    std::printf("%5s %10s %7s %7s %9s %9s %6s %7s %9s %6s %7s\n", "parts", "triangles", "threads", "LP_NUM",
                "ours", "llvmpipe", "ratio", "spread", "llvmpipe", "ratio", "spread");
    std::printf("%5s %10s %7s %7s %9s %9s %6s %7s %9s %6s %7s\n", "", "", "", "THREADS", "fps", "fps", "", "",
                "culled", "culled", "");
    std::fflush(stdout);

    bool agreeAll = true;
    struct Checked {
        size_t parts;
        int64_t triangles;
        std::vector<Agreement> g;
    };
    std::vector<Checked> checked;
    BenchScene scene;
    for (int32_t parts : {kBenchPartsFull, kBenchPartsFew})
        for (int64_t size : opt.sizes) {
            if (!SceneSet(size, parts, scene, servers))
                return 2;
            int32_t loops = LoopsFor(scene.triangles);
            double frames = (double)loops * kBenchPathFrames;
            for (size_t c = 0; c < counts.size(); ++c) {
                BenchOursThreadsSet(counts[c]);
                if (counts[c] == 1)
                    Pin(core);
                std::vector<double> fpsOurs, fpsMesa, fpsCulled, ratio, ratioCulled;
                for (int32_t r = 0; r < opt.runs; ++r) {
                    // Each side draws a frame first: scratch space grows, shaders compile.
                    double t[3] = {0, 0, 0};
                    Reply rp;
                    bool ok = true;
                    BenchOursRun(0, 1);
                    for (int cull = 0; cull < 2; ++cull)
                        ok = ok && ServerCall(servers[c], CMD_RUN, 0, 1, rp, cull);
                    for (int32_t l = 0; l < loops && ok; ++l)
                        for (int32_t first = 0; first < kBenchPathFrames && ok; first += kSliceFrames) {
                            int32_t n = std::min(kSliceFrames, kBenchPathFrames - first);
                            t[0] += BenchOursRun(first, n);
                            for (int cull = 0; cull < 2 && ok; ++cull) {
                                ok = ServerCall(servers[c], CMD_RUN, first, n, rp, cull);
                                t[1 + cull] += rp.seconds;
                            }
                        }
                    if (!ok) {
                        std::fprintf(stderr, "renderbench: the Mesa side stopped\n");
                        return 2;
                    }
                    fpsOurs.push_back(frames / t[0]);
                    fpsMesa.push_back(frames / t[1]);
                    fpsCulled.push_back(frames / t[2]);
                    ratio.push_back(t[1] / t[0]);
                    ratioCulled.push_back(t[2] / t[0]);
                }
                if (counts[c] == 1)
                    Pin(-1, &anywhere);
                std::printf("%5zu %10lld %7d %7d %9.1f %9.1f %6.2f %6.1f%% %9.1f %6.2f %6.1f%%\n",
                            scene.parts.size(), (long long)scene.triangles, counts[c], LpThreads(counts[c]),
                            Median(fpsOurs), Median(fpsMesa), Median(ratio), Spread(ratio), Median(fpsCulled),
                            Median(ratioCulled), Spread(ratioCulled));
                std::fflush(stdout);
            }
            Checked k{scene.parts.size(), scene.triangles, {}};
            if (!Agree(scene, servers.back(), counts, opt.pictures, k.g)) {
                std::fprintf(stderr, "renderbench: no picture from the Mesa side\n");
                return 2;
            }
            for (const Agreement& g : k.g)
                agreeAll = agreeAll && g.ok();
            checked.push_back(std::move(k));
        }
    for (Server& s : servers)
        ServerStop(s);

    std::printf("\nagreement, every frame of the path (%d), worst frame:\n", kBenchPathFrames);
    AgreementHeader();
    for (const Checked& k : checked)
        for (size_t t = 0; t < counts.size(); ++t)
            AgreementPrint(std::to_string(k.parts) + " parts, " + std::to_string(k.triangles), counts[t], k.g[t]);
    std::printf("%s\n", agreeAll ? "pictures agree" : "PICTURES DISAGREE");
    return agreeAll ? 0 : 1;
}
