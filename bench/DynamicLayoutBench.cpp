// Laying a dynamic template out for 10 and 100 user files: the template is read, its parts built
// and the segments copied, one per placement, into a render context without GL.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/ImageLoader.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Tolvane::Core;

void BM_DynamicLayout(benchmark::State& state) {
    TolvaneTest::ScratchFolder scratch("tolvane-layout-bench");
    const std::string folder = scratch.path() + "/tpl";
    std::filesystem::create_directories(folder + "/assets");
    std::ofstream(folder + "/ze.json")
        << TolvaneTest::DynamicLayout::layoutDescription({1, {2, 1, 3}, 1});
    const std::string picture = folder + "/assets/user.png";
    const std::vector<unsigned char> pixels(16 * 8 * 4, 200);
    ImageLoader::instance()->saveToImage(pixels.data(), 16, 8, 16 * 4, picture, false);
    const std::vector<std::string> files(static_cast<size_t>(state.range(0)), picture);
    for (auto _ : state) {
        Config config = TemplateOpener::OpenConfig(folder);
        config.setReplaceableFilePaths(files, false);
        RenderContext context(&config, false, 0u, -1);
        benchmark::DoNotOptimize(context.durationFrame());
    }
}
BENCHMARK(BM_DynamicLayout)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
