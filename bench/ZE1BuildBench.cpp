// Building ZE1 templates with per-frame data: a generated 30 fps template whose one layer takes
// its transform (position, anchor, scale, opacity, rotation) from a data file with one object per
// frame, N = 9000 and 18000 frames (5 and 10 minutes), read from its folder and built into a
// render context without a GL context. Loading should grow linearly with the file: the larger
// template at most about twice as long as the smaller, and well under a second per thousand
// frames (the counter "perThousandFrames", the time taken per thousand frames).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;

namespace {

std::string generatedDescription(int frames) {
    std::ostringstream out;
    out << R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main", "fps": 30,)"
        << R"( "duration": )" << frames << R"(, "comps": [{"name": "main", "fps": 30,)"
        << R"( "duration": )" << frames << R"(, "size": [1280, 720], "layers": [)"
        << R"({"type": 1, "uuid": "moving", "source": "s", "range": [0, 0, )" << frames
        << R"(], "transform": "move.json"}]}],)"
        << R"( "assets": [{"key": "s", "type": 4, "name": "#FF336699", "size": [64, 64]}]})";
    return out.str();
}

std::string generatedFrames(int frames) {
    std::ostringstream out;
    out << "[";
    for (int i = 0; i < frames; ++i) {
        if (i > 0) out << ",";
        out << R"({"p": [)" << (i % 1280) << ".5, " << (i % 720) << R"(, 0], "a": [32, 32, 0],)"
            << R"( "s": [1.25, 0.75], "t": )" << (i % 100) / 100.0 << R"(, "r": )" << (i % 360)
            << "}";
    }
    out << "]";
    return out.str();
}

// A scratch template folder holding the generated description and data file.
struct GeneratedFolder {
    explicit GeneratedFolder(int frames) {
        char folderTemplate[] = "/tmp/tolvane-ze1-bench-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) return;
        folder = std::string(folderTemplate) + "/";
        if (mkdir((folder + "datas").c_str(), 0700) != 0) return;
        std::ofstream(folder + "config.json") << generatedDescription(frames);
        std::ofstream(folder + "datas/move.json") << generatedFrames(frames);
    }
    ~GeneratedFolder() {
        if (folder.empty()) return;
        std::remove((folder + "datas/move.json").c_str());
        std::remove((folder + "config.json").c_str());
        rmdir((folder + "datas").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

void BM_ZE1PerFrameTransform(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    GeneratedFolder generated(frames);
    if (generated.folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (auto _ : state) {
        OpenedTemplate opened = TemplateOpener::Open(generated.folder, ReaderOptions());
        Config config(generated.folder, opened.type, std::move(opened.reader));
        RenderContext context(&config, false, 0u, -1);
        RenderLayer* layer = context.layer("moving");
        if (!context.valid() || layer == nullptr ||
            layer->transformManager()->positionStream()->keyframeSize() != frames) {
            state.SkipWithError("the generated template did not build");
            return;
        }
    }
    state.counters["frames"] = frames;
    state.counters["perThousandFrames"] = benchmark::Counter(
        frames / 1e3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ZE1PerFrameTransform)->Arg(9000)->Arg(18000)->Unit(benchmark::kMillisecond);
