// The decode cache on a template-sized tree: 120 frames of a 1280x720 composition showing four
// 1280x720 videos (distinct files), drawn through the tree's own draw, which moves the cache.
// One run reports:
//  - prefetched_share: share of video frames served already decoded after the first 10 frames
//    (300 MiB budget), and worker_share: the share decoded by the workers, counting the
//    requests that waited for a running task;
//  - request_decode_ms: time the drawing thread spent decoding on request with the cache (all
//    frames, and after the first 10), with the number of such decodes and of the requests
//    that waited for a running background task instead, and of the decoders the cache opened
//    (background and synchronous; one per video when the drawing thread shares the idle
//    background decoder), and
//    request_wait_ms: the time it waited for a running task's frame instead, and
//    direct_decode_ms: the time the same 480 frames take to decode on the drawing thread
//    without it (four frame sources read in the draw order);
//  - peak_used_mb under a 50 MiB budget that forces eviction, with limit_mb: the budget plus
//    the frames that may be in flight (one per worker and one synchronous);
//  - fps_cache and fps_direct: frames per second of the whole tree with and without the cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

constexpr int kFrames = 120;
constexpr int kVideos = 4;
constexpr int kWarmFrames = 10;
constexpr int64_t kMiB = 1024 * 1024;

const std::vector<std::string>& clips() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (int i = 0; i < kVideos; ++i)
            p.push_back(
                writeClip("cache720p_" + std::to_string(i) + ".mp4", kFrames + 10, clipSettings()));
        return p;
    }();
    return paths;
}

class CurrentContext {
public:
    CurrentContext() : mContext(GLContextGet(0, 0, nullptr)) {
        if (mContext != nullptr && !GLContextMakeCurrent(mContext)) {
            GLContextDoneUse(mContext);
            mContext = nullptr;
        }
    }
    ~CurrentContext() {
        if (mContext != nullptr) GLContextDoneUse(mContext);
    }
    void* get() const { return mContext; }

private:
    void* mContext;
};

struct Run {
    double seconds = 0;
    SourceManagerCounters afterWarm;
    SourceManagerCounters total;
};

// Draws the 120 frames; with a budget of 0 the tree has no cache.
Run renderTree(void* context, int64_t budget) {
    Config config(kClipWidth, kClipHeight, kClipFps, kFrames, "main", TemplateTypeBlank);
    config.getSettings()->enableSourceCache(budget > 0);
    config.getSettings()->setSourceCacheSize(budget);
    RenderManager manager(&config, context, false, 0, -1);
    manager.createSourceManager();
    for (int i = 0; i < kVideos; ++i) {
        AVSource* source = manager.source(
            manager.createAVFileSource(clips()[i], "video" + std::to_string(i), 0, "", true));
        if (source != nullptr) manager.addAVLayer(source);
    }
    manager.startSourceManager();
    SourceManager* cache = manager.sourceManager();
    Run run;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kFrames; ++k) {
        if (k == kWarmFrames && cache != nullptr) run.afterWarm = cache->counters();
        manager.setCurrentCompTime(TimeUnit(static_cast<int64_t>(k), manager.frameRate()));
        manager.draw();
    }
    Driver::GL()->glFinish();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cache != nullptr) {
        run.total = cache->counters();
        cache->waitForTasks();
    }
    return run;
}

// The drawing thread's decoding without the cache: four frame sources read in draw order.
double directDecodeSeconds() {
    std::vector<std::unique_ptr<VideoSourceProvider>> providers;
    for (const std::string& path : clips())
        providers.push_back(std::make_unique<VideoSourceProvider>(path, nullptr));
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kFrames; ++k) {
        for (auto& provider : providers) {
            provider->readFrame(nullptr, TimeUnit(static_cast<int64_t>(k), double(kClipFps)));
            uint8_t* copy = provider->getCurrentFrameData();
            benchmark::DoNotOptimize(copy);
            std::free(copy);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeCacheFourVideos(benchmark::State& state) {
    CurrentContext context;
    if (context.get() == nullptr || clips().size() != kVideos || clips().back().empty()) {
        state.SkipWithError("no GL context or no clips");
        return;
    }
    for (auto _ : state) {
        const Run cached = renderTree(context.get(), 300 * kMiB);
        const Run direct = renderTree(context.get(), 0);
        const Run pressed = renderTree(context.get(), 50 * kMiB);
        const double direct_decode = directDecodeSeconds();

        const double ready = double(cached.total.servedReady - cached.afterWarm.servedReady);
        const double waited =
            double(cached.total.waitedForWorker - cached.afterWarm.waitedForWorker);
        const double asked =
            ready + waited +
            double(cached.total.decodedOnRequest - cached.afterWarm.decodedOnRequest);
        state.counters["prefetched_share"] = asked > 0 ? ready / asked : 0.0;
        // Frames decoded by the workers, ready or waited for.
        state.counters["worker_share"] = asked > 0 ? (ready + waited) / asked : 0.0;
        state.counters["request_decode_ms"] = cached.total.requestNanoseconds / 1e6;
        state.counters["request_decode_ms_after_warm"] =
            (cached.total.requestNanoseconds - cached.afterWarm.requestNanoseconds) / 1e6;
        state.counters["request_wait_ms"] = cached.total.waitNanoseconds / 1e6;
        state.counters["decoded_on_request"] = double(cached.total.decodedOnRequest);
        state.counters["waited_for_worker"] = double(cached.total.waitedForWorker);
        state.counters["decoders_opened"] = double(cached.total.decodersOpened);
        state.counters["direct_decode_ms"] = direct_decode * 1e3;
        state.counters["peak_used_mb"] = double(pressed.total.peakUsedSize) / kMiB;
        const double frameBytes = double(kClipWidth) * kClipHeight * 4;
        state.counters["limit_mb"] = (50.0 * kMiB + 4 * frameBytes) / kMiB;
        state.counters["fps_cache"] = kFrames / cached.seconds;
        state.counters["fps_direct"] = kFrames / direct.seconds;
    }
}

BENCHMARK(BM_DecodeCacheFourVideos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
