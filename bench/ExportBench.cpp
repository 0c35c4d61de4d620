// Template export speed for 120 frames of a 1280 x 720 template of 10 moving image layers, as
// frames per second (items_per_second): the whole export (BM_Export), the drawing and read-back
// alone (BM_RenderOnly) and the encoding alone from frames held in memory (BM_EncodeOnly). Drawing
// and encoding overlap in the export, so its time should stay near the slower of the two. Each
// benchmark runs one untimed round first; a round takes about a second, so
// --benchmark_repetitions gives the spread.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRender.h"

using namespace Tolvane::Core;

namespace {

// As `tolvane render` does: Mesa's software rasterizer draws on the calling thread and leaves
// the other cores to the encoder (set before any GL use; a value in the environment wins).
const bool kRasterizerOnTheRenderThread = setenv("LP_NUM_THREADS", "0", 0) == 0;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 120;
constexpr int kLayers = 10;

// The template folder, written once: 10 layers of a 160 x 160 picture, each crossing the frame
// on its own path over the 4 seconds.
const std::string& templateFolder() {
    static const std::string folder = [] {
        const std::string dir = TempDirectory::path() + "/export-bench";
        mkdir(dir.c_str(), 0700);
        mkdir((dir + "/assets").c_str(), 0700);
        std::vector<uint8_t> rgba(160 * 160 * 4);
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = &rgba[size_t(y * 160 + x) * 4];
                p[0] = uint8_t(x * 255 / 159);
                p[1] = uint8_t(y * 255 / 159);
                p[2] = uint8_t((x + y) * 255 / 318);
                p[3] = 255;
            }
        }
        if (!PngImageWriter::writeFile(rgba.data(), 160, 160, 160 * 4, dir + "/assets/tile.png"))
            return std::string();
        std::string layers;
        for (int i = 0; i < kLayers; ++i) {
            const int y = 40 + i * 64;
            layers += std::string(i ? "," : "") + R"({"l": 0, "f": 1, "a": )" +
                      std::to_string(i + 1) + R"(, "s": "tile", "t": [0, 0, 0], "r": [0, 0, 4],
                "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group",
                "g": 1, "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [80, 80, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "k": [
                    {"t": 0, "i": 1, "v": [)" +
                      std::to_string(80 + i * 20) + ", " + std::to_string(y) +
                      R"(, 0]}, {"t": 4, "i": 1, "v": [)" + std::to_string(1200 - i * 20) + ", " +
                      std::to_string(720 - y) + R"(, 0]}]},
                {"m": "ADBE Rotate Z", "g": 0, "t": 1, "k": [{"t": 0, "i": 1, "v": 0},
                    {"t": 4, "i": 1, "v": )" +
                      std::to_string(90 + i * 30) + R"(}]}]}]}})";
        }
        std::ofstream(dir + "/ze.json")
            << R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 120,
            "size": [1280, 720], "bg": "#FF202020",
            "assets": [{"key": "tile", "type": 1, "name": "tile.png", "size": [160, 160],
                        "fps": 0, "num": 1}],
            "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 120,
                       "size": [1280, 720], "bg": "#FF202020", "layers": [)"
            << layers << "]}]}";
        return dir;
    }();
    return folder;
}

// CPU seconds of every thread of the process so far (user + system).
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reports the CPU time all threads spent per frame (cpu_ms_per_frame) and how many cores were
// busy on average (cores_busy). With the wall time this tells whether a stage is short of CPU:
// drawing and encoding can only overlap in the export while their CPU time together fits the
// cores.
class CpuMeter {
public:
    CpuMeter() : mStart(processCpuSeconds()), mWallStart(std::chrono::steady_clock::now()) {}
    void report(benchmark::State& state) const {
        const double cpu = processCpuSeconds() - mStart;
        const double wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - mWallStart).count();
        const double frames = double(state.iterations()) * kFrames;
        state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / frames;
        if (wallSeconds > 0) state.counters["cores_busy"] = cpu / wallSeconds;
    }

private:
    double mStart;
    std::chrono::steady_clock::time_point mWallStart;
};

class Quiet : public TLTemplateRenderDelegate {
public:
    void templateRenderStarted() override {}
    void templateRenderProgress(float) override {}
    void templateRenderFinished(const std::string&) override { finished = true; }
    void templateRenderFailed(const ZEError&) override {}
    void templateRenderCancelled() override {}
    bool finished = false;
};

// Draws and reads back every frame on this thread's own context; keeps the pictures when asked.
bool drawFrames(std::vector<PixelBuffer>& frames, bool keep, int count = kFrames) {
    void* gl = GLContextGet(kWidth, kHeight, nullptr);
    if (gl == nullptr || !GLContextMakeCurrent(gl)) return false;
    bool ok = true;
    {
        Config config = TemplateOpener::OpenConfig(templateFolder());
        // The exporter's way: the tree's composited picture read back, the background laid
        // under it on the CPU.
        RenderContext context(&config, gl, CompositionFrameReader::kContextFlip,
                              CompositionFrameReader::kContextTexture,
                              CompositionFrameReader::kContextFramebuffer);
        CompositionFrameReader reader;
        ok = context.valid() && reader.attach(&context, kWidth, kHeight);
        PixelBuffer scratch;
        for (int k = 0; ok && k < count; ++k) {
            context.setCurrentCompTime(TimeUnit(k, 30.0));
            context.draw();
            ok = reader.readFrame(keep ? frames[size_t(k)] : scratch);
        }
        reader.release();
    }
    GLContextDoneUse(gl);
    return ok;
}

// The process-wide set-up (GL display, driver, the compiled shaders of the template) is done
// once by drawing two frames before anything is timed, so the first benchmark does not carry it
// alone.
bool warmUp() {
    static const bool ready = [] {
        std::vector<PixelBuffer> none;
        return drawFrames(none, false, 2);
    }();
    return ready;
}

// One export of the template to out; false when it did not finish.
bool exportOnce(const std::string& out) {
    auto tlTemplate = TLTemplate::create(templateFolder(), TLTemplate::kTypeRender);
    auto render = TLTemplateRender::create(tlTemplate, "");
    auto quiet = std::make_shared<Quiet>();
    if (!render) return false;
    render->setDelegate(quiet);
    render->setOutputPath(out);
    if (!render->commit() || !render->start()) return false;
    render->waitUntilDone();
    MainQueue::shared().waitUntilIdle();
    return quiet->finished;
}

void BM_Export(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    const std::string out = TempDirectory::filePath("export-bench.mp4");
    // One untimed round, as each benchmark here has: the exporter's own context compiles the
    // template's shaders on its first frames.
    if (!exportOnce(out)) return state.SkipWithError("the export failed");
    const CpuMeter meter;
    for (auto _ : state) {
        if (!exportOnce(out)) return state.SkipWithError("the export failed");
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderOnly(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    std::vector<PixelBuffer> none;
    if (!drawFrames(none, false)) return state.SkipWithError("cannot draw");  // untimed round
    const CpuMeter meter;
    for (auto _ : state) {
        if (!drawFrames(none, false)) return state.SkipWithError("cannot draw");
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The encoding alone: the export's frames, drawn once and held in memory, with a block of
// silence each, written to a movie as the export's encoder thread writes them.
class EncodeOnly {
public:
    bool prepare() {
        mFrames.resize(kFrames);
        mSilence.assign(1470 * 2, 0.0f);
        mSettings.width = kWidth;
        mSettings.height = kHeight;
        mSettings.frameRate = 30;
        mSettings.videoBitRate = int64_t(0.25 * 30 * kWidth * kHeight);
        mSettings.audio = true;
        return drawFrames(mFrames, true);
    }
    bool run() {
        MovieWriter writer;
        if (!writer.open(mOut, mSettings)) return false;
        for (int k = 0; k < kFrames; ++k) {
            writer.appendVideoFrame(mFrames[size_t(k)], MediaTime(k * 1000, 30000));
            writer.appendAudio(mSilence.data(), 1470, MediaTime(int64_t(k) * 1470, 44100));
        }
        return writer.finish(MediaTime(kFrames * 1000, 30000));
    }

private:
    std::vector<PixelBuffer> mFrames;
    std::vector<float> mSilence;
    MovieWriterSettings mSettings;
    const std::string mOut = TempDirectory::filePath("export-bench-encode.mp4");
};

void BM_EncodeOnly(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    EncodeOnly encode;
    if (!encode.prepare()) return state.SkipWithError("cannot draw");
    if (!encode.run()) return state.SkipWithError("cannot encode");  // untimed round
    const CpuMeter meter;
    for (auto _ : state) {
        if (!encode.run()) return state.SkipWithError("cannot encode");
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three in turn in every iteration, so that they share the machine's state: the counter
// export_over_slower is the export's time over the slower of drawing alone and encoding alone
// (at most 1.3 is the aim; 1 would be a perfect overlap).
void BM_ExportAgainstStages(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    const std::string out = TempDirectory::filePath("export-bench.mp4");
    EncodeOnly encode;
    std::vector<PixelBuffer> none;
    if (!encode.prepare() || !exportOnce(out) || !drawFrames(none, false) || !encode.run())
        return state.SkipWithError("an untimed round failed");
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    double exporting = 0, drawing = 0, encoding = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const bool exported = exportOnce(out);
        const Clock::time_point t1 = Clock::now();
        const bool drawn = drawFrames(none, false);
        const Clock::time_point t2 = Clock::now();
        const bool encoded = encode.run();
        const Clock::time_point t3 = Clock::now();
        if (!exported || !drawn || !encoded) return state.SkipWithError("a round failed");
        exporting += seconds(t0, t1);
        drawing += seconds(t1, t2);
        encoding += seconds(t2, t3);
    }
    const double n = double(state.iterations()) * kFrames;
    state.counters["export_fps"] = n / exporting;
    state.counters["render_fps"] = n / drawing;
    state.counters["encode_fps"] = n / encoding;
    state.counters["export_over_slower"] = exporting / std::max(drawing, encoding);
}
BENCHMARK(BM_ExportAgainstStages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
