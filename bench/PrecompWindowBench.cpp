// Precompositions declared far larger than what shows of them, each drawn by one `tolvane frame`
// in a child process held to 4 GiB of address space and kSeconds of wall time:
//
// - BM_DeclaredSize/<size>/<levels>/<nulls>: a 360 x 360 output showing, centre on centre, a
//   precomposition of size x size that holds a red 60 x 60 square and a green ring of radius
//   100 stroked 8 wide about its centre, `levels` deep (support/WindowedPrecompTemplate); with
//   nulls 1, each layer hangs from a rig of null layers.
// - BM_BandOfALargePrecomposition: a 1024 x 256 output showing one 16384 x 4096 precomposition
//   at full scale, shifted 0.5 px and turned 1 degree (support/NestedPicturesTemplate).
//
// Counters: seconds (the whole command: reading, building, one frame, the PNG), peak_mib (the
// child's largest resident set) and exit_code; the label says how it ended. Each level's
// pictures hold the part of it the output shows, so the memory follows the output's size, not
// the size the precompositions are declared at.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "BenchHost.h"
#include "support/NestedPicturesTemplate.h"
#include "support/ScratchFolder.h"
#include "support/WindowedPrecompTemplate.h"

namespace {

constexpr int kSeconds = 120;
constexpr int64_t kAddressSpace = int64_t{4} << 30;

void drawFrame(benchmark::State& state, const std::string& json) {
    TolvaneTest::ScratchFolder scratch("precomp-window");
    const std::string folder = scratch.path();
    std::ofstream(folder + "/data.json") << json;
    TolvaneBench::HostRun run;
    bool ran = false;
    for (auto _ : state) {
        ran = TolvaneBench::RunHost(folder,
                                    {"frame", folder, "--frame", "0", "-o", folder + "/frame.png"},
                                    "", kAddressSpace, kSeconds, run);
    }
    if (!ran) return state.SkipWithError("the host could not be started");
    state.counters["seconds"] = run.seconds;
    state.counters["peak_mib"] = run.peakMiB;
    state.counters["exit_code"] = run.exitCode;
    state.SetLabel(TolvaneBench::Outcome(run, kSeconds));
}

void BM_DeclaredSize(benchmark::State& state) {
    TolvaneTest::WindowedPrecomp file;
    file.mainWidth = 360;
    file.mainHeight = 360;
    file.x = 180;
    file.y = 180;
    file.turn = 0;
    file.size = static_cast<int>(state.range(0));
    file.levels = static_cast<int>(state.range(1));
    file.nulls = state.range(2) != 0;
    drawFrame(state, TolvaneTest::WindowedPrecompJson(file));
}
BENCHMARK(BM_DeclaredSize)
    ->Args({360, 1, 0})
    ->Args({4000, 1, 0})
    ->Args({16384, 1, 0})
    ->Args({20000, 1, 0})
    ->Args({20000, 2, 0})
    ->Args({30000, 3, 0})
    ->Args({4000, 1, 1})
    ->Args({20000, 1, 1})
    ->Args({20000, 2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BandOfALargePrecomposition(benchmark::State& state) {
    TolvaneTest::NestedPictures file;
    file.levels = 1;
    file.mainWidth = 1024;
    file.mainHeight = 256;
    drawFrame(state, TolvaneTest::NestedPicturesJson(file));
}
BENCHMARK(BM_BandOfALargePrecomposition)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
