// The renderer benchmark: our renderer and Mesa's llvmpipe on the same scene and camera path,
// at 1024 x 768, for 8k, 30k, 120k and 600k triangles, with one thread and with all threads,
// on the full scene and on a variant with fewer parts; llvmpipe also with back faces culled.
// Then the check that both draw the same pictures, and with --selftest the check's own test.
//
//   renderbench [--runs N] [--sizes 8000,30000,...] [--threads N] [--pictures DIR] [--selftest]
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once per process, so this program starts
// itself twice more as servers (--mesa-serve), one per thread count, and drives them over
// pipes; runs of the two renderers alternate, so a change of load on the machine touches both.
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
#include <sys/wait.h>
#include <unistd.h>
#include "benchsides.h"

namespace {


// Loops of the path per run, so that small scenes still run long enough to time.
int32_t LoopsFor(int64_t triangles)
{
    return triangles <= 10000 ? 8 : triangles <= 40000 ? 4 : triangles <= 150000 ? 2 : 1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

// CMD_SCENE: triangles, parts. CMD_RUN: loops, cull. CMD_PICTURE: frame, 1 flat | 2 cull.
// CMD_BREAK: the fault, the part it leaves out.
enum Command : int64_t { CMD_SCENE = 1, CMD_RUN = 2, CMD_PICTURE = 3, CMD_BREAK = 4, CMD_QUIT = 5 };

struct Request {
    int64_t cmd, arg, arg2;
};

struct Reply {
    int64_t value;
    double seconds;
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
        Reply rp{0, 0};
        if (rq.cmd == CMD_SCENE) {
            BenchSceneMake(rq.arg, (int32_t)rq.arg2, scene);
            rp.value = BenchMesaSceneSet(scene);
        } else if (rq.cmd == CMD_RUN) {
            rp.seconds = BenchMesaRun((int32_t)rq.arg, rq.arg2 != 0);
        } else if (rq.cmd == CMD_PICTURE) {
            BenchMesaPicture((rq.arg2 & 1) != 0, (rq.arg2 & 2) != 0, (int32_t)rq.arg, picture);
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

bool ServerStart(const char* self, int32_t threads, Server& s)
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

bool ServerCall(Server& s, int64_t cmd, int64_t arg, int64_t arg2, Reply& rp)
{
    Request rq{cmd, arg, arg2};
    return WriteAll(s.to, &rq, sizeof rq) && ReadAll(s.from, &rp, sizeof rp);
}

void ServerStop(Server& s)
{
    if (s.pid < 0)
        return;
    Request rq{CMD_QUIT, 0, 0};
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
// plane (there the renderers colour by different rules; benchmesa.cpp says how).
constexpr double kPartPictureShare = 0.01;
constexpr double kPartOwnShare = 0.02;
constexpr int32_t kLitLevels = 2;
constexpr double kLitWithinNeeded = 0.995;
constexpr double kLitMeanLimit = 0.5;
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

// What the check found over the frames of one scene; each field is the worst frame's.
struct Agreement {
    int32_t partsOff = 0;        // (frame, part) pairs outside the tolerance or on one side only
    std::string worstPart;       // the first of them, for the report
    double litWithin = 1.0;      // share of pixels within kLitLevels
    double litMean = 0.0;        // mean difference, levels
    double nearCut = 0.0;        // share of pixels left out of the lit comparison, all frames
    int64_t cutPixels = 0, allPixels = 0;
    bool ok() const
    {
        return partsOff == 0 && litWithin >= kLitWithinNeeded && litMean < kLitMeanLimit;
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

bool MesaPicture(Server& s, bool flat, bool cull, int32_t frame, std::vector<uint32_t>& rgb)
{
    Reply rp;
    rgb.resize(kPixels);
    return ServerCall(s, CMD_PICTURE, frame, (flat ? 1 : 0) | (cull ? 2 : 0), rp) &&
           rp.value == (int64_t)kPixels && ReadAll(s.from, rgb.data(), kPixels * 4);
}

// Every frame of the path, flat and lit, ours against the server's pictures. counts, when
// given, receives ours per frame and part. False when the server failed.
bool Agree(const BenchScene& scene, Server& s, const std::string& pictures, Agreement& g,
           std::vector<std::vector<int64_t>>* counts = nullptr)
{
    g = Agreement();
    PartOfColour part(scene);
    std::vector<uint32_t> mine, theirs;
    for (int32_t frame = 0; frame < kBenchPathFrames; ++frame) {
        BenchOursPicture(true, frame, mine);
        if (!MesaPicture(s, true, false, frame, theirs))
            return false;
        std::vector<int64_t> a = PartCounts(part, scene.parts.size(), mine);
        ComparePartCounts(frame, a, PartCounts(part, scene.parts.size(), theirs), g);
        if (counts)
            counts->push_back(std::move(a));
        std::string base = pictures + "/" + std::to_string(scene.parts.size()) + "_" +
                           std::to_string(scene.triangles) + "_" + std::to_string(frame);
        if (!pictures.empty()) {
            WritePicture(base + "_ours.ppm", mine);
            WritePicture(base + "_llvmpipe.ppm", theirs);
        }
        BenchOursPicture(false, frame, mine);
        if (!MesaPicture(s, false, false, frame, theirs))
            return false;
        CompareLit(mine, theirs, g);
        if (!pictures.empty()) {
            WritePicture(base + "_ours_lit.ppm", mine);
            WritePicture(base + "_llvmpipe_lit.ppm", theirs);
        }
    }
    return true;
}

void AgreementPrint(const char* what, const Agreement& g)
{
    std::printf("  %-38s %5d %13.3f%% %9.3f %9.2f%%   %s\n", what, g.partsOff, g.litWithin * 100,
                g.litMean, g.nearCut * 100, g.ok() ? "agree" : "DIFFERENT");
    if (g.partsOff > 0)
        std::printf("  %-38s first part off: %s\n", "", g.worstPart.c_str());
}

void AgreementHeader()
{
    std::printf("  %-38s %5s %14s %9s %10s\n", "", "parts", "lit within 2", "lit mean", "near cut");
    std::printf("  %-38s %5s %14s %9s %10s\n", "", "off", "(>= 99.5%)", "(< 0.5)", "left out");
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
// side. The part left out is the one that covers least, where it shows at all.
int SelfTest(const Options& opt, std::vector<Server>& servers)
{
    Server& s = servers.back();
    bool good = true;
    BenchScene scene;
    std::printf("Self-test of the agreement check: it must hold as drawn and fail on each fault\n\n");
    for (int64_t size : opt.sizesGiven ? opt.sizes : std::vector<int64_t>{30000}) {
        if (!SceneSet(size, kBenchPartsFull, scene, servers))
            return 2;
        std::printf("%lld triangles, %zu parts:\n", (long long)scene.triangles, scene.parts.size());
        AgreementHeader();
        Agreement g;
        std::vector<std::vector<int64_t>> counts;
        if (!Agree(scene, s, opt.pictures, g, &counts))
            return 2;
        AgreementPrint("as drawn (must agree)", g);
        good = good && g.ok();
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
        };
        for (const Fault& f : faults) {
            Reply rp;
            if (!ServerCall(s, CMD_BREAK, (int64_t)f.fault, smallest, rp) ||
                !Agree(scene, s, std::string(), g) ||
                !ServerCall(s, CMD_BREAK, (int64_t)BenchBreak::None, -1, rp))
                return 2;
            AgreementPrint((f.what + " (must fail)").c_str(), g);
            good = good && !g.ok();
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
    if (opt.selftest)
        counts = {all};

    std::vector<Server> servers(counts.size());
    for (size_t i = 0; i < counts.size(); ++i)
        if (!ServerStart("/proc/self/exe", counts[i], servers[i])) {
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
        BenchOursThreadsSet(all);
        int rc = SelfTest(opt, servers);
        for (Server& s : servers)
            ServerStop(s);
        return rc;
    }

    std::printf("Renderer bench: %d x %d, %d cores; a path of %d frames; median of %d runs\n",
                kBenchWidth, kBenchHeight, cores, kBenchPathFrames, opt.runs);
    std::printf("Mesa: %s\n\n", servers[0].renderer.c_str());
    std::printf("%5s %10s %7s %7s %9s %9s %6s %9s %6s\n", "parts", "triangles", "threads", "LP_NUM",
                "ours", "llvmpipe", "ratio", "llvmpipe", "ratio");
    std::printf("%5s %10s %7s %7s %9s %9s %6s %9s %6s\n", "", "", "", "THREADS", "fps", "fps", "",
                "culled", "culled");
    std::fflush(stdout);

    bool agreeAll = true;
    struct Checked {
        size_t parts;
        int64_t triangles;
        Agreement g;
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
                std::vector<double> fpsOurs, fpsMesa, fpsCulled;
                for (int32_t r = 0; r < opt.runs; ++r) {
                    fpsOurs.push_back(frames / BenchOursRun(loops));
                    for (int cull = 0; cull < 2; ++cull) {
                        Reply rp;
                        if (!ServerCall(servers[c], CMD_RUN, loops, cull, rp)) {
                            std::fprintf(stderr, "renderbench: the Mesa side stopped\n");
                            return 2;
                        }
                        (cull ? fpsCulled : fpsMesa).push_back(frames / rp.seconds);
                    }
                }
                double o = Median(fpsOurs), m = Median(fpsMesa), mc = Median(fpsCulled);
                std::printf("%5zu %10lld %7d %7d %9.1f %9.1f %6.2f %9.1f %6.2f\n", scene.parts.size(),
                            (long long)scene.triangles, counts[c], LpThreads(counts[c]), o, m, o / m, mc,
                            o / mc);
                std::fflush(stdout);
            }
            Checked k{scene.parts.size(), scene.triangles, {}};
            if (!Agree(scene, servers.back(), opt.pictures, k.g)) {
                std::fprintf(stderr, "renderbench: no picture from the Mesa side\n");
                return 2;
            }
            agreeAll = agreeAll && k.g.ok();
            checked.push_back(k);
        }
    for (Server& s : servers)
        ServerStop(s);

    std::printf("\nagreement, every frame of the path (%d), worst frame:\n", kBenchPathFrames);
    AgreementHeader();
    for (const Checked& k : checked) {
        std::string what = std::to_string(k.parts) + " parts, " + std::to_string(k.triangles);
        AgreementPrint(what.c_str(), k.g);
    }
    std::printf("%s\n", agreeAll ? "pictures agree" : "PICTURES DISAGREE");
    return agreeAll ? 0 : 1;
}
