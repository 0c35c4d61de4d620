// Building ZE2 templates: a generated template of N layers (N = 500 and 1000), each a solid with
// keyframed position (three linear keys), opacity (two Bezier keys) and rotation (two hold keys),
// read from its folder and built into a render context without a GL context. Building should grow
// about linearly: the larger template at most 2.5 times as long as the smaller.
//
// Beside it, frames per second of examples/ze2-basic drawn through a render context on the
// machine's OpenGL ES (llvmpipe in CI) at its largest resolution ratio, 2 (640 x 360 from its
// 320 x 180; ratios above 2 are not taken); each frame ends with glFinish, so the rate counts
// finished pictures.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"

using namespace Tolvane::Core;

namespace {

// The ze.json of a 1280 x 720, 10 s template of `layers` keyframed solid layers.
std::string generatedTemplate(int layers) {
    std::ostringstream out;
    out << R"({"type": 1, "main": "main", "fps": 30, "duration": 300, "size": [1280, 720],)"
        << R"( "assets": [{"key": "s", "type": 4, "name": "#FF336699", "size": [64, 64]}],)"
        << R"( "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 300,)"
        << R"( "size": [1280, 720], "layers": [)";
    for (int i = 0; i < layers; ++i) {
        const int x = i % 1280;
        const int y = (i * 7) % 720;
        if (i > 0) out << ",";
        out << R"({"l": 0, "f": 5, "a": )" << i + 1 << R"(, "s": "s", "r": [0, 0, 10],)"
            << R"( "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group",)"
            << R"( "g": 1, "gs": [)"
            << R"({"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 32, 0]},)"
            << R"({"m": "ADBE Position", "g": 0, "t": 1, "k": [)"
            << R"({"t": 0, "i": 1, "v": [)" << x << ", " << y << R"(, 0]},)"
            << R"({"t": 5, "i": 1, "v": [)" << 1280 - x << ", " << y << R"(, 0]},)"
            << R"({"t": 10, "i": 1, "v": [)" << x << ", " << 720 - y << R"(, 0]}]},)"
            << R"({"m": "ADBE Opacity", "g": 0, "t": 5, "k": [)"
            << R"({"t": 0, "i": 2, "v": 0, "e": [0, 0, 0.3, 0]},)"
            << R"({"t": 2, "i": 2, "v": 100, "e": [0.7, 1, 0, 0]}]},)"
            << R"({"m": "ADBE Rotate Z", "g": 0, "t": 5, "k": [)"
            << R"({"t": 0, "i": 3, "v": 0}, {"t": 4, "i": 3, "v": )" << i % 360 << "}]}"
            << "]}]}}";
    }
    out << "]}]}";
    return out.str();
}

// A scratch template folder holding one generated ze.json, removed with the object.
struct GeneratedFolder {
    explicit GeneratedFolder(int layers) {
        char folderTemplate[] = "/tmp/tolvane-ze2-bench-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) return;
        folder = std::string(folderTemplate) + "/";
        std::ofstream(folder + "ze.json") << generatedTemplate(layers);
    }
    ~GeneratedFolder() {
        if (folder.empty()) return;
        std::remove((folder + "ze.json").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

void BM_ZE2Build(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    GeneratedFolder generated(layers);
    if (generated.folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (auto _ : state) {
        OpenedTemplate opened = TemplateOpener::Open(generated.folder, ReaderOptions());
        Config config(generated.folder, opened.type, std::move(opened.reader));
        RenderContext context(&config, false, 0u, -1);
        if (!context.valid() || context.layers().size() != static_cast<size_t>(layers)) {
            state.SkipWithError("the generated template did not build");
            return;
        }
    }
    state.counters["layers"] = layers;
}

void BM_ZE2ExampleFrame(benchmark::State& state) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 360;
    void* gl = GLContextGet(kWidth, kHeight, nullptr);
    if (gl == nullptr || !GLContextMakeCurrent(gl)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    {
        const std::string folder = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic/";
        OpenedTemplate opened = TemplateOpener::Open(folder, ReaderOptions());
        Config config(folder, opened.type, std::move(opened.reader));
        config.getSettings()->setResolutionRatio(static_cast<float>(kWidth) /
                                                 config.mainCompWidth());
        RenderContext context(&config, gl, false, 0, -1);
        if (!context.valid() || context.compWidth(true) != kWidth) {
            state.SkipWithError(("the example did not build at 640 x 360: valid " +
                                 std::to_string(context.valid()) + ", width " +
                                 std::to_string(context.compWidth(true)))
                                    .c_str());
        } else {
            const double fps = context.frameRate();
            const int64_t frames = context.durationFrame();
            int64_t drawn = 0;
            for (auto _ : state) {
                context.draw(nullptr, TimeUnit(drawn % frames, fps));
                Driver::GL()->glFinish();
                ++drawn;
            }
            state.counters["fps"] =
                benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
        }
    }
    GLContextDoneUse(gl);
}

}  // namespace

BENCHMARK(BM_ZE2Build)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZE2ExampleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
