// Template export speed for 120 frames of a 1280 x 720 template of 10 moving image layers, as
// frames per second (items_per_second): the whole export (BM_Export), the drawing and read-back
// alone (BM_RenderOnly) and the encoding alone from frames held in memory (BM_EncodeOnly). Drawing
// and encoding overlap in the export, so its time should stay near the slower of the two.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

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

void BM_Export(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    const std::string out = TempDirectory::filePath("export-bench.mp4");
    const CpuMeter meter;
    for (auto _ : state) {
        auto tlTemplate = TLTemplate::create(templateFolder(), TLTemplate::kTypeRender);
        auto render = TLTemplateRender::create(tlTemplate, "");
        auto quiet = std::make_shared<Quiet>();
        if (!render) return state.SkipWithError("cannot make the exporter");
        render->setDelegate(quiet);
        render->setOutputPath(out);
        if (!render->commit() || !render->start()) return state.SkipWithError("cannot export");
        render->waitUntilDone();
        MainQueue::shared().waitUntilIdle();
        if (!quiet->finished) return state.SkipWithError("the export failed");
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderOnly(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    std::vector<PixelBuffer> none;
    const CpuMeter meter;
    for (auto _ : state) {
        if (!drawFrames(none, false)) return state.SkipWithError("cannot draw");
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeOnly(benchmark::State& state) {
    if (templateFolder().empty()) return state.SkipWithError("cannot write the template");
    if (!warmUp()) return state.SkipWithError("cannot draw");
    std::vector<PixelBuffer> frames(kFrames);
    if (!drawFrames(frames, true)) return state.SkipWithError("cannot draw");
    std::vector<float> silence(1470 * 2, 0.0f);
    const std::string out = TempDirectory::filePath("export-bench-encode.mp4");
    MovieWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = 30;
    settings.videoBitRate = int64_t(0.25 * 30 * kWidth * kHeight);
    settings.audio = true;
    const CpuMeter meter;
    for (auto _ : state) {
        MovieWriter writer;
        if (!writer.open(out, settings)) return state.SkipWithError("cannot open the writer");
        for (int k = 0; k < kFrames; ++k) {
            writer.appendVideoFrame(frames[size_t(k)], MediaTime(k * 1000, 30000));
            writer.appendAudio(silence.data(), 1470, MediaTime(int64_t(k) * 1470, 44100));
        }
        if (!writer.finish(MediaTime(kFrames * 1000, 30000))) {
            return state.SkipWithError("cannot finish");
        }
    }
    meter.report(state);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
