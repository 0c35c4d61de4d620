// The shape layers that cost most per item (tests/support/ShapeCostTemplates), made here at run
// time, each drawn at 320 x 240:
//
// - BM_ShapeCostFile/<file>: one `tolvane frame` of the file in a child process held to 4 GiB of
//   address space and kShapeCostSeconds of wall time, so that the bench ends whatever the file
//   does. Counters: seconds (the whole command: reading, building, one frame, the PNG), peak_mib
//   (the child's largest resident set), exit_code (the host's, -1 when it was killed for time,
//   minus the signal when a signal ended it). The label names the file and how it ended, with
//   the host's error line when it failed.
//   Files: 3333 triangles spread over the layer, each group a path and its own fill, and a fill
//   at the top over every path (10000 items); the same triangles stacked at one place; the same
//   at 2200 items; a closed path of 10000 points, every second one a spike, filled and stroked;
//   two nested ZE2 repeaters of 1000 copies; ZE2 stars of 3e9 and 1e6 points; a Bodymovin star
//   keyed from 3 to 5 points whose ease overshoots (drawn at frame 3); frame by frame, 240
//   one-frame shape layers of 45 groups (drawn at frame 120).
// - BM_SpreadFrameVsRlottie: the spread triangles drawn in this process (the first frame,
//   which builds every mesh, then kSteadyFrames frames over the file's length, which reuse
//   them: the file does not move), and by rlottie (the public player of the format, Debian's
//   librlottie, used only as a yardstick) in a child process held to one core, on the same
//   frames. Counters: engine_first_frame_ms, engine_frame_ms, rlottie_first_frame_ms,
//   rlottie_frame_ms, first_frame_vs_rlottie and frame_vs_rlottie (rlottie's time over the
//   engine's: at least 1 means the engine is no slower).
//
// The rasterizer threads are those `tolvane frame` chooses for 320 x 240 unless LP_NUM_THREADS
// is set.
#include <benchmark/benchmark.h>

#ifdef TOLVANE_HAVE_RLOTTIE
#include <rlottie.h>
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OneCorePeer.h"
#include "RasterizerThreads.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"
#include "support/ScratchFolder.h"
#include "support/ShapeCostTemplates.h"

using namespace Tolvane::Core;

namespace {

const int kProcessThreads = TolvaneHost::RasterizerThreads::choose(320, 240);
constexpr int kShapeCostSeconds = 60;
constexpr rlim_t kShapeCostBytes = rlim_t{4} << 30;
constexpr int kSteadyFrames = 20;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder holding the file.
std::string writeFile(const TolvaneTest::ScratchFolder& scratch,
                      const TolvaneTest::ShapeCostFile& file) {
    std::ofstream(scratch.path() + "/" + file.fileName) << file.text;
    return scratch.path();
}

struct HostRun {
    double seconds = 0.0;
    double peakMiB = 0.0;
    int exitCode = 0;  // -1 killed for time, -signal for another signal
    std::string errorLine;
};

// `tolvane frame folder --frame n` in a child held to the bounds above.
bool runFrame(const std::string& folder, int frame, HostRun& run) {
    const std::string out = folder + "/frame.png";
    const std::string err = folder + "/stderr.txt";
    const std::string frameText = std::to_string(frame);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const rlimit bytes{kShapeCostBytes, kShapeCostBytes};
        setrlimit(RLIMIT_AS, &bytes);
        const int quiet = open("/dev/null", O_WRONLY);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        if (log >= 0) dup2(log, STDERR_FILENO);
        execl(TOLVANE_HOST_PATH, "tolvane", "frame", folder.c_str(), "--frame", frameText.c_str(),
              "-o", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return false;
        if (!killed && secondsSince(start) > kShapeCostSeconds) {
            kill(child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = secondsSince(start);
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (killed) {
        run.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        run.exitCode = -WTERMSIG(status);
    } else {
        run.exitCode = WEXITSTATUS(status);
    }
    // The last line the host wrote: its error, or what ended it.
    std::string log = readText(err);
    while (!log.empty() && log.back() == '\n') log.pop_back();
    run.errorLine = log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    return true;
}

const std::vector<TolvaneTest::ShapeCostFile>& files() {
    static const std::vector<TolvaneTest::ShapeCostFile> kFiles = TolvaneTest::ShapeCostFiles();
    return kFiles;
}

void BM_ShapeCostFile(benchmark::State& state) {
    const TolvaneTest::ShapeCostFile& file = files()[static_cast<size_t>(state.range(0))];
    TolvaneTest::ScratchFolder scratch("shape-cost");
    const std::string folder = writeFile(scratch, file);
    HostRun run;
    bool ran = false;
    for (auto _ : state) ran = runFrame(folder, file.frame, run);
    if (!ran) return state.SkipWithError("the host could not be started");
    state.counters["seconds"] = run.seconds;
    state.counters["peak_mib"] = run.peakMiB;
    state.counters["exit_code"] = run.exitCode;
    std::string outcome = run.exitCode == 0 ? "drawn"
                          : run.exitCode == -1
                              ? "killed after " + std::to_string(kShapeCostSeconds) + " s"
                          : run.exitCode < 0 ? "signal " + std::to_string(-run.exitCode)
                                             : "exit " + std::to_string(run.exitCode);
    if (run.exitCode != 0 && !run.errorLine.empty()) outcome += " (" + run.errorLine + ")";
    state.SetLabel(file.name + ": " + outcome);
}
BENCHMARK(BM_ShapeCostFile)
    ->DenseRange(0, static_cast<int>(TolvaneTest::ShapeCostFiles().size()) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef TOLVANE_HAVE_RLOTTIE
// The drawing child: loads the file and serves its frames.
int drawPeerFrames(const std::string& text, int socket) {
    return OneCorePeer::ServeRlottieFrames(
        rlottie::Animation::loadFromData(text, "shape-cost", "", false), socket);
}
#endif

void BM_SpreadFrameVsRlottie(benchmark::State& state) {
    const TolvaneTest::ShapeCostFile& file = files()[0];
    TolvaneTest::ScratchFolder scratch("shape-cost");
    const std::string folder = writeFile(scratch, file) + "/";
    void* gl = GLContextGet(320, 240, nullptr);
    if (gl == nullptr || !GLContextMakeCurrent(gl)) return state.SkipWithError("no GL context");
    {
        Config config = TemplateOpener::OpenConfig(folder);
        RenderContext context(&config, gl, CompositionFrameReader::kContextFlip,
                              CompositionFrameReader::kContextTexture,
                              CompositionFrameReader::kContextFramebuffer);
        CompositionFrameReader reader;
        if (!context.valid() ||
            !reader.attach(&context, context.compWidth(true), context.compHeight(true))) {
            state.SkipWithError("the file did not build");
        } else {
            const double fps = context.frameRate();
            const int64_t frames = std::max<int64_t>(context.durationFrame(), 1);
            PixelBuffer picture;
            double first = 0.0, steady = 0.0;
            for (auto _ : state) {
                Clock::time_point start = Clock::now();
                context.setCurrentCompTime(TimeUnit(0, fps));
                context.draw();
                reader.readFrame(picture);
                first = secondsSince(start);
                start = Clock::now();
                for (int k = 0; k < kSteadyFrames; ++k) {
                    context.setCurrentCompTime(TimeUnit((k * frames) / kSteadyFrames, fps));
                    context.draw();
                    reader.readFrame(picture);
                }
                steady = secondsSince(start) / kSteadyFrames;
            }
            state.counters["engine_first_frame_ms"] = first * 1000.0;
            state.counters["engine_frame_ms"] = steady * 1000.0;
            state.counters["lp_threads"] = kProcessThreads;
#ifdef TOLVANE_HAVE_RLOTTIE
            OneCorePeer peer;
            double loaded = -1.0, peerFirst = -1.0, peerSteady = 0.0;
            bool peered =
                peer.start([&file](int socket) { return drawPeerFrames(file.text, socket); }) &&
                peer.receive(&loaded, sizeof loaded) && loaded == 0.0;
            for (int k = -1; peered && k < kSteadyFrames; ++k) {
                const int64_t frame = k < 0 ? 0 : (k * frames) / kSteadyFrames;
                double seconds = -1.0;
                peered = peer.send(&frame, sizeof frame) &&
                         peer.receive(&seconds, sizeof seconds) && seconds >= 0.0;
                if (k < 0) {
                    peerFirst = seconds;
                } else {
                    peerSteady += seconds;
                }
            }
            peered = peer.stop() && peered;
            if (peered) {
                peerSteady /= kSteadyFrames;
                state.counters["rlottie_first_frame_ms"] = peerFirst * 1000.0;
                state.counters["rlottie_frame_ms"] = peerSteady * 1000.0;
                if (first > 0.0) state.counters["first_frame_vs_rlottie"] = peerFirst / first;
                if (steady > 0.0) state.counters["frame_vs_rlottie"] = peerSteady / steady;
            }
#endif
            state.SetLabel(file.name);
        }
        reader.release();
    }
    GLContextDoneUse(gl);
}
BENCHMARK(BM_SpreadFrameVsRlottie)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
