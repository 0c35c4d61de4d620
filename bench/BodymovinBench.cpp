// Frames per second of the engine drawing the Bodymovin files of tests/fixtures/bodymovin-peer
// at their own size (100 x 100) through a render context on the machine's OpenGL ES (llvmpipe in
// CI), each frame finished with glFinish, next to a public player of the format (rlottie, used
// only to compare) drawing the same frames into memory at the same size, with their ratio
// (engine / player), in one run. Without the player's library only the engine's rate is given.
#include <benchmark/benchmark.h>

#ifdef TOLVANE_HAVE_RLOTTIE
#include <rlottie.h>
#endif

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"

using namespace Tolvane::Core;

namespace {

const char* const kFiles[] = {"shapes", "gradient", "layers"};

// A scratch template folder holding the fixture as its data.json.
struct ScratchTemplate {
    explicit ScratchTemplate(const char* name) {
        std::ifstream in(std::string(TOLVANE_FIXTURES_DIR) + "/bodymovin-peer/" + name + ".json");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        char pattern[] = "/tmp/tolvane-bodymovin-bench-XXXXXX";
        if (text.empty() || mkdtemp(pattern) == nullptr) return;
        folder = std::string(pattern) + "/";
        std::ofstream(folder + "data.json") << text;
    }
    ~ScratchTemplate() {
        if (folder.empty()) return;
        std::remove((folder + "data.json").c_str());
        rmdir(folder.c_str());
    }
    std::string text;
    std::string folder;
};

void BM_BodymovinEngineAndPeer(benchmark::State& state) {
    const char* name = kFiles[state.range(0)];
    ScratchTemplate scratch(name);
    if (scratch.folder.empty()) {
        state.SkipWithError("no fixture or scratch folder");
        return;
    }
    void* gl = GLContextGet(100, 100, nullptr);
    if (gl == nullptr || !GLContextMakeCurrent(gl)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    {
        OpenedTemplate opened = TemplateOpener::Open(scratch.folder, ReaderOptions());
        Config config(scratch.folder, opened.type, std::move(opened.reader));
        RenderContext context(&config, gl, false, 0, -1);
        if (!context.valid()) {
            state.SkipWithError("the file did not build");
        } else {
            const double fps = context.frameRate();
            const int64_t frames = context.durationFrame();
            const int width = context.compWidth(true);
            const int height = context.compHeight(true);
#ifdef TOLVANE_HAVE_RLOTTIE
            auto peer = rlottie::Animation::loadFromData(scratch.text, name, "", false);
            std::vector<uint32_t> buffer(static_cast<size_t>(width) * height);
#endif
            double engineSeconds = 0.0;
            double peerSeconds = 0.0;
            int64_t drawn = 0;
            for (auto _ : state) {
                const int64_t frame = drawn % frames;
                auto start = std::chrono::steady_clock::now();
                context.draw(nullptr, TimeUnit(frame, fps));
                Driver::GL()->glFinish();
                auto end = std::chrono::steady_clock::now();
                engineSeconds += std::chrono::duration<double>(end - start).count();
#ifdef TOLVANE_HAVE_RLOTTIE
                if (peer) {
                    start = std::chrono::steady_clock::now();
                    peer->renderSync(static_cast<size_t>(frame),
                                     rlottie::Surface(buffer.data(), width, height, width * 4));
                    end = std::chrono::steady_clock::now();
                    peerSeconds += std::chrono::duration<double>(end - start).count();
                }
#endif
                ++drawn;
            }
            if (engineSeconds > 0.0) state.counters["engine_fps"] = drawn / engineSeconds;
            if (peerSeconds > 0.0) {
                state.counters["peer_fps"] = drawn / peerSeconds;
                state.counters["engine_per_peer"] = peerSeconds / engineSeconds;
            }
            state.SetLabel(std::string(name) + " " + std::to_string(width) + "x" +
                           std::to_string(height));
        }
    }
    GLContextDoneUse(gl);
}

}  // namespace

BENCHMARK(BM_BodymovinEngineAndPeer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
