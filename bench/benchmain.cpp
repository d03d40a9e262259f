// The renderer benchmark: our renderer and Mesa's llvmpipe on the same scene and camera path,
// at 1024 x 768, for 8k, 30k, 120k and 600k triangles, with one thread and with all threads.
//
//   renderbench [--runs N] [--sizes 8000,30000,...] [--threads N] [--pictures DIR]
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once per process, so this program starts
// itself twice more as servers (--mesa-serve), one per thread count, and drives them over
// pipes; runs of the two renderers alternate, so a change of load on the machine touches both.
// Exit status: 0 when the pictures agree at every size, 1 when they do not, 2 on a fault.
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

constexpr double kAgreementNeeded = 0.99;
// Frames checked for agreement: spread over the path.
constexpr int32_t kCheckFrames[] = {0, 5, 11, 17};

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

enum Command : int64_t { CMD_SCENE = 1, CMD_RUN = 2, CMD_PICTURE = 3, CMD_QUIT = 4 };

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
            BenchSceneMake(rq.arg, scene);
            rp.value = BenchMesaSceneSet(scene);
        } else if (rq.cmd == CMD_RUN) {
            rp.seconds = BenchMesaRun((int32_t)rq.arg);
        } else if (rq.cmd == CMD_PICTURE) {
            BenchMesaPicture(rq.arg2 != 0, (int32_t)rq.arg, picture);
            rp.value = (int64_t)picture.size();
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
        // more than halves its speed. Keeping freed memory is what a tuned program would do.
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

// Share of pixels where both pictures show the same part (or both nothing).
double Agreement(const BenchScene& scene, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    std::vector<std::pair<uint32_t, int32_t>> lookup;
    for (size_t i = 0; i < scene.parts.size(); ++i)
        lookup.emplace_back(scene.parts[i].flat, (int32_t)i);
    std::sort(lookup.begin(), lookup.end());
    auto part = [&lookup](uint32_t c) {
        auto it = std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(c, (int32_t)-1));
        return it != lookup.end() && it->first == c ? it->second : -1;
    };
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += part(a[i]) == part(b[i]);
    return a.empty() ? 0.0 : (double)same / (double)a.size();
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

struct Options {
    int32_t runs = 3;
    int32_t threads = 0;
    std::vector<int64_t> sizes{8000, 30000, 120000, 600000};
    std::string pictures;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--runs" && v) {
            o.runs = std::max(1, std::atoi(v));
        } else if (a == "--threads" && v) {
            o.threads = std::max(1, std::atoi(v));
        } else if (a == "--pictures" && v) {
            o.pictures = v;
        } else if (a == "--sizes" && v) {
            o.sizes.clear();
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--mesa-serve") == 0)
        return MesaServe();
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--sizes N,N,...] [--threads N] [--pictures DIR]\n",
                     argv[0]);
        return 2;
    }
    int32_t cores = (int32_t)std::thread::hardware_concurrency();
    int32_t all = opt.threads > 0 ? opt.threads : std::max(cores, 1);
    std::vector<int32_t> counts{1};
    if (all > 1)
        counts.push_back(all);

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

    std::printf("Renderer bench: %d x %d, %d cores; a path of %d frames; median of %d runs\n",
                kBenchWidth, kBenchHeight, cores, kBenchPathFrames, opt.runs);
    std::printf("Mesa: %s\n\n", servers[0].renderer.c_str());
    std::printf("%10s %8s %15s %12s %14s %8s\n", "triangles", "threads", "LP_NUM_THREADS", "ours fps",
                "llvmpipe fps", "ratio");
    std::fflush(stdout);

    bool agreeAll = true;
    std::vector<std::pair<int64_t, double>> agreement;
    BenchScene scene;
    for (int64_t size : opt.sizes) {
        BenchSceneMake(size, scene);
        int64_t ours = BenchOursSceneSet(scene);
        for (Server& s : servers) {
            Reply rp;
            if (!ServerCall(s, CMD_SCENE, size, 0, rp) || rp.value != ours) {
                std::fprintf(stderr, "renderbench: the Mesa side has another scene\n");
                return 2;
            }
        }
        int32_t loops = LoopsFor(scene.triangles);
        double frames = (double)loops * kBenchPathFrames;
        for (size_t c = 0; c < counts.size(); ++c) {
            BenchOursThreadsSet(counts[c]);
            std::vector<double> fpsOurs, fpsMesa;
            for (int32_t r = 0; r < opt.runs; ++r) {
                fpsOurs.push_back(frames / BenchOursRun(loops));
                Reply rp;
                if (!ServerCall(servers[c], CMD_RUN, loops, 0, rp)) {
                    std::fprintf(stderr, "renderbench: the Mesa side stopped\n");
                    return 2;
                }
                fpsMesa.push_back(frames / rp.seconds);
            }
            double o = Median(fpsOurs), m = Median(fpsMesa);
            std::printf("%10lld %8d %15d %12.1f %14.1f %8.2f\n", (long long)scene.triangles, counts[c],
                        LpThreads(counts[c]), o, m, o / m);
            std::fflush(stdout);
        }

        // Agreement: every part flat in its own colour, on frames along the path.
        double worst = 1.0;
        Server& s = servers.back();
        for (int32_t frame : kCheckFrames) {
            std::vector<uint32_t> mine, theirs((size_t)kBenchWidth * kBenchHeight);
            BenchOursPicture(true, frame, mine);
            Reply rp;
            if (!ServerCall(s, CMD_PICTURE, frame, 1, rp) || rp.value != (int64_t)theirs.size() ||
                !ReadAll(s.from, theirs.data(), theirs.size() * 4)) {
                std::fprintf(stderr, "renderbench: no picture from the Mesa side\n");
                return 2;
            }
            worst = std::min(worst, Agreement(scene, mine, theirs));
            if (!opt.pictures.empty()) {
                std::string base = opt.pictures + "/" + std::to_string(size) + "_" + std::to_string(frame);
                WritePicture(base + "_ours.ppm", mine);
                WritePicture(base + "_llvmpipe.ppm", theirs);
                BenchOursPicture(false, frame, mine);
                WritePicture(base + "_ours_lit.ppm", mine);
                if (ServerCall(s, CMD_PICTURE, frame, 0, rp) && rp.value == (int64_t)theirs.size() &&
                    ReadAll(s.from, theirs.data(), theirs.size() * 4))
                    WritePicture(base + "_llvmpipe_lit.ppm", theirs);
            }
        }
        agreement.emplace_back(scene.triangles, worst);
        agreeAll = agreeAll && worst >= kAgreementNeeded;
    }
    for (Server& s : servers)
        ServerStop(s);

    std::printf("\nagreement (flat parts, same part at a pixel, worst of %zu frames; needed %.0f%%):\n",
                sizeof kCheckFrames / sizeof kCheckFrames[0], kAgreementNeeded * 100);
    for (auto& a : agreement)
        std::printf("%10lld %9.3f%% %s\n", (long long)a.first, a.second * 100,
                    a.second >= kAgreementNeeded ? "ok" : "DIFFERENT");
    std::printf("%s\n", agreeAll ? "pictures agree" : "PICTURES DISAGREE");
    return agreeAll ? 0 : 1;
}
