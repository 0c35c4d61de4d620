// The shape layers that cost most per item and the files of costly shapes
// (tests/support/ShapeCostTemplates), made here at run time, each drawn at 320 x 240:
//
// - BM_ShapeCostFile/<file>: one `tolvane frame` of each file of the table (CoverageTableFiles)
//   in a child process held to 4 GiB of address space and kShapeCostSeconds of wall time, so
//   that the bench ends whatever the file does. Counters: seconds (the whole command: reading,
//   building, one frame, the PNG), peak_mib (the child's largest resident set), exit_code (the
//   host's, -1 when it was killed for time, minus the signal when a signal ended it),
//   coverage_lines (fills, strokes and mask groups on the coverage route, one log line each),
//   left_out_lines (log lines saying that something is not drawn or drawn in part), bytes (the
//   file's size); for Bodymovin files rlottie_first_frame_ms, rlottie's first frame of the file
//   on one core (the public player of the format, Debian's librlottie, used only as a
//   yardstick), where it reads the file within kShapeCostSeconds. The label names the file and
//   how it ended, with the host's error line when it failed.
//   Files, in order: 3333 triangles spread over the layer, each group a path and its own fill,
//   and a fill at the top over every path (10000 items); the same triangles stacked at one
//   place; the same at 2200 items; a closed path of 10000 points, every second one a spike,
//   filled and stroked; two nested ZE2 repeaters of 1000 copies (refused: a million copies);
//   ZE2 stars of 3e9 and 1e6 points; a Bodymovin star keyed from 3 to 5 points whose ease
//   overshoots (drawn at frame 3); frame by frame, 240 one-frame shape layers of 45 groups
//   (drawn at frame 120); the files whose unions pass their measures' bounds or the frame's
//   budget (CoverageRouteFiles: copies at one place, an even-odd fill over 1000 circles, a
//   random self-crossing path, 100 difference masks, 10 strokes of 800 circles, a stroked ring
//   shown 10 times, 24 fills over 99000 circles); then CoverageCostFiles: 256, 512 and 768
//   identical squares under one non-zero fill, 512 ZE2 rectangles at one place under fill rule
//   1, 1000 circles filled non-zero, paths of 60000 and 600000 points 10000 px outside the
//   picture, 2000 such points shown 1000 times, a 2000 px square copied 99000 times under 4
//   fills, 36, 60 and 80 layers of the 99000-circle grid, a zigzag of 60000 points stroked 300,
//   800 and 2000 px wide, a ZE2 cross-hatch of two families of 49000 rectangles 1 x 1000 px
//   turned +20 and -20 degrees, copied 0.006 px apart by nested repeaters, under 1, 4 and 10
//   fills (one coverage for all), a closed path of 20000 points alternating between y = -5 and
//   y = 245 at random x shown once and 100 times (starts 0.37 frame apart), static (one
//   coverage for all) and keyed to move 40 px over 1000 frames (a coverage each: shown 100
//   times, the frame passes its bound of drawing work and fails); then ToAndFroFiles: the
//   to-and-fro paths (edges within 10 px of one another all along, whose unions Clipper never
//   ends, stopped by the work they count) of 200, 300, 500, 1000, 2000 and 4000 points 10000 px
//   out and 100 px out, and 2000 points far out in a precomposition shown 20 and 1000 times.
// - BM_KeptGeometryExport/<layers>/<bound>: `tolvane render` of the 10 frames of 36, 60 and 80
//   layers of the 99000-circle grid, with the bound of kept geometry (KeptGeometry) at its
//   default (-1), at a TiB (no bound in effect: every layer keeps its copies and meshes) and at 0
//   (every layer lets go of them once drawn). Counters: seconds, peak_mib, exit_code.
// - BM_SpreadFrameVsRlottie: the spread triangles drawn in this process (the first frame,
//   which builds every mesh, then kSteadyFrames frames over the file's length, which reuse
//   them: the file does not move), and by rlottie in a child process held to one core, on the
//   same frames. Counters: engine_first_frame_ms, engine_frame_ms, rlottie_first_frame_ms,
//   rlottie_frame_ms, first_frame_vs_rlottie and frame_vs_rlottie (rlottie's time over the
//   engine's: at least 1 means the engine is no slower).
// - BM_UnionMeasures/<shape>: the outlines of those classes made in this process: measure_ms,
//   the measuring of one union (UnionWork), estimate_ms (its work at 0.42 ns a unit) and
//   union_ms (Clipper's union or offset with its strictly simple rings, their nesting and
//   triangulation, as the mesher runs them), run only where the estimate is under 10 s.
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
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchHost.h"
#include "OneCorePeer.h"
#include "RasterizerThreads.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Geometry/ContourNesting.h"
#include "Render/Geometry/PolygonTriangulator.h"
#include "Render/Geometry/UnionWork.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"
#include "support/ScratchFolder.h"
#include "support/ShapeCostTemplates.h"

using namespace Tolvane::Core;
using TolvaneBench::Clock;
using TolvaneBench::HostRun;
using TolvaneBench::Outcome;
using TolvaneBench::ReadText;
using TolvaneBench::RunHost;
using TolvaneBench::SecondsSince;

namespace {

const int kProcessThreads = TolvaneHost::RasterizerThreads::choose(320, 240);
constexpr int kShapeCostSeconds = 60;
constexpr int64_t kShapeCostBytes = int64_t{4} << 30;
constexpr int kSteadyFrames = 20;

// The folder holding the file.
std::string writeFile(const TolvaneTest::ScratchFolder& scratch,
                      const TolvaneTest::ShapeCostFile& file) {
    std::ofstream(scratch.path() + "/" + file.fileName) << file.text;
    return scratch.path();
}

// `tolvane frame folder --frame n` in a child held to the bounds above.
bool runFrame(const std::string& folder, int frame, HostRun& run) {
    return RunHost(folder,
                   {"frame", folder, "--frame", std::to_string(frame), "-o", folder + "/frame.png"},
                   "", kShapeCostBytes, kShapeCostSeconds, run);
}

const std::vector<TolvaneTest::ShapeCostFile>& files() {
    static const std::vector<TolvaneTest::ShapeCostFile> kFiles = TolvaneTest::CoverageTableFiles();
    return kFiles;
}

// rlottie's first frame of the text on one core, in seconds; -1 where it does not read it or
// takes more than kShapeCostSeconds.
double rlottieFirstFrame(const std::string& text);

int countLines(const std::string& log, const char* words) {
    int lines = 0;
    for (size_t at = log.find(words); at != std::string::npos; at = log.find(words, at + 1))
        ++lines;
    return lines;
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
    state.counters["bytes"] = static_cast<double>(file.bytes());
    const std::string log = ReadText(folder + "/stderr.txt");
    state.counters["coverage_lines"] = countLines(log, "takes the coverage route");
    state.counters["left_out_lines"] = static_cast<double>(TolvaneTest::LeftOutLines(log).size());
    if (file.fileName == "data.json") {
        const double peer = rlottieFirstFrame(file.text);
        if (peer >= 0.0) state.counters["rlottie_first_frame_ms"] = peer * 1000.0;
    }
    const std::string outcome = Outcome(run, kShapeCostSeconds);
    state.SetLabel(file.name + ": " + outcome);
}
BENCHMARK(BM_ShapeCostFile)
    ->DenseRange(0, static_cast<int>(files().size()) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- Kept geometry over an export ---

constexpr int kExportSeconds = 300;

// `tolvane render` of the 10 frames of `layers` layers of the 99000-circle grid, with the bound
// of kept geometry at its default (range 1: -1), unbounded in effect (a TiB), or the MiB given.
void BM_KeptGeometryExport(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    const int64_t boundMiB = state.range(1);
    TolvaneTest::ScratchFolder scratch("kept-geometry");
    const std::string folder = scratch.path();
    std::ofstream(folder + "/ze.json") << TolvaneTest::CircleGridLayersJson(layers);
    const std::string environment =
        boundMiB < 0 ? "" : std::string("TOLVANE_KEPT_GEOMETRY_MIB=") + std::to_string(boundMiB);
    HostRun run;
    bool ran = false;
    for (auto _ : state)
        ran = RunHost(folder, {"render", folder, "-o", folder + "/out.mp4"}, environment,
                      kShapeCostBytes, kExportSeconds, run);
    if (!ran) return state.SkipWithError("the host could not be started");
    state.counters["seconds"] = run.seconds;
    state.counters["peak_mib"] = run.peakMiB;
    state.counters["exit_code"] = run.exitCode;
    const std::string bound = boundMiB < 0            ? "the default bound"
                              : boundMiB >= (1 << 20) ? "no bound"
                                                      : std::to_string(boundMiB) + " MiB";
    state.SetLabel(std::to_string(layers) + " grid layers, " + bound +
                   (run.exitCode == 0 ? "" : ": exit " + std::to_string(run.exitCode)));
}
BENCHMARK(BM_KeptGeometryExport)
    ->ArgsProduct({{36, 60, 80}, {-1, 1 << 20, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- The measures beside the unions they stand for ---

struct UnionShape {
    const char* name;
    ClipperLib::Paths outlines;
    bool evenOdd = false;
    double strokeWidth = 0.0;  // a stroke of this width, round joins, when above 0
};

ClipperLib::Path fixedCircle(double cx, double cy, double r, int points) {
    ClipperLib::Path path;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.141592653589793 * i / points;
        path.push_back({static_cast<ClipperLib::cInt>((cx + r * std::cos(a)) * 1000),
                        static_cast<ClipperLib::cInt>((cy + r * std::sin(a)) * 1000)});
    }
    return path;
}

std::vector<UnionShape> unionShapes() {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto fixed = [](double v) { return static_cast<ClipperLib::cInt>(v * 1000); };
    std::vector<UnionShape> shapes;
    for (int copies : {200, 400}) {
        UnionShape s{copies == 200 ? "200 squares a rounding apart"
                                   : "400 squares a rounding apart"};
        for (int i = 0; i < copies; ++i) {
            const ClipperLib::cInt e = i % 3 - 1;
            s.outlines.push_back({{140000 + e, 100000},
                                  {180000, 100000 + e},
                                  {180000, 140000},
                                  {140000 - e, 140000}});
        }
        shapes.push_back(s);
    }
    for (int circles : {100, 200, 1000}) {
        UnionShape s{circles == 100   ? "even-odd over 100 circles"
                     : circles == 200 ? "even-odd over 200 circles"
                                      : "even-odd over 1000 circles"};
        s.evenOdd = true;
        for (int i = 0; i < circles; ++i) {
            const double r = 60 + unit(random) * 50;
            s.outlines.push_back(
                fixedCircle(100 + unit(random) * 120, 70 + unit(random) * 100, r, 58));
        }
        shapes.push_back(s);
    }
    for (int points : {600, 1000, 2000}) {
        UnionShape s{points == 600    ? "random path of 600 points"
                     : points == 1000 ? "random path of 1000 points"
                                      : "random path of 2000 points"};
        s.outlines.emplace_back();
        for (int i = 0; i < points; ++i)
            s.outlines.back().push_back(
                {fixed(10 + unit(random) * 300), fixed(10 + unit(random) * 220)});
        shapes.push_back(s);
    }
    {
        UnionShape s{"3333 triangles spread"};
        for (int i = 0; i < 3333; ++i) {
            const double x = unit(random) * 305, y = unit(random) * 225;
            s.outlines.emplace_back();
            for (int k = 0; k < 3; ++k)
                s.outlines.back().push_back(
                    {fixed(x + unit(random) * 15), fixed(y + unit(random) * 15)});
        }
        shapes.push_back(s);
    }
    {
        UnionShape s{"800 circles 0.25 px apart"};
        for (int i = 0; i < 800; ++i) s.outlines.push_back(fixedCircle(60 + i * 0.25, 120, 30, 32));
        shapes.push_back(s);
    }
    for (double width : {2.0, 10.0, 30.0}) {
        UnionShape s{width == 2.0    ? "wavering ring stroked 2 wide"
                     : width == 10.0 ? "wavering ring stroked 10 wide"
                                     : "wavering ring stroked 30 wide"};
        s.strokeWidth = width;
        s.outlines.emplace_back();
        for (int i = 0; i < 6000; ++i) {
            const double a = 2 * 3.141592653589793 * i / 6000, r = 100 + (unit(random) - 0.5) * 4;
            s.outlines.back().push_back(
                {fixed(160 + r * std::cos(a)), fixed(120 + r * std::sin(a))});
        }
        shapes.push_back(s);
    }
    return shapes;
}

const std::vector<UnionShape>& shapes() {
    static const std::vector<UnionShape> kShapes = unionShapes();
    return kShapes;
}

// Triangles of every outline with its holes under node, as the mesher walks a result tree.
size_t triangulateTree(const ClipperLib::PolyNode& node, PolygonTriangulator& triangulator) {
    size_t triangles = 0;
    if (!node.IsHole() && !node.Contour.empty()) {
        std::vector<PolygonTriangulator::Ring> rings;
        auto add = [&](const ClipperLib::Path& contour) {
            rings.emplace_back();
            for (const ClipperLib::IntPoint& p : contour)
                rings.back().emplace_back(static_cast<double>(p.X) / 1000,
                                          static_cast<double>(p.Y) / 1000);
        };
        add(node.Contour);
        for (const ClipperLib::PolyNode* child : node.Childs) add(child->Contour);
        std::vector<uint32_t> indices;
        triangulator.triangulate(rings, indices);
        triangles += indices.size() / 3;
    }
    for (const ClipperLib::PolyNode* child : node.Childs)
        triangles += triangulateTree(*child, triangulator);
    return triangles;
}

void BM_UnionMeasures(benchmark::State& state) {
    const UnionShape& shape = shapes()[static_cast<size_t>(state.range(0))];
    const double delta = shape.strokeWidth * 500.0;
    UnionWork work;
    double measured = 0.0, unionSeconds = -1.0;
    UnionWork::Measures m;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        work.begin();
        for (const ClipperLib::Path& outline : shape.outlines) {
            if (delta > 0.0) {
                work.addBand(outline, true, delta);
            } else {
                work.addOutline(outline);
            }
        }
        m = work.finish(delta > 0.0     ? UnionWork::Rule::kBand
                        : shape.evenOdd ? UnionWork::Rule::kEveryCrossing
                                        : UnionWork::Rule::kNonZero);
        measured = SecondsSince(start);
        const double estimate = std::isfinite(m.work) ? m.work * 0.42e-9 : 1e9;
        if (estimate > 10.0) continue;
        const Clock::time_point unite = Clock::now();
        PolygonTriangulator triangulator;
        if (delta > 0.0) {
            ClipperLib::ClipperOffset offsetter(4.0, 250.0);
            offsetter.AddPaths(shape.outlines, ClipperLib::jtRound, ClipperLib::etClosedLine);
            ClipperLib::PolyTree tree;
            offsetter.Execute(tree, delta);
            triangulateTree(tree, triangulator);
        } else {
            const ClipperLib::PolyFillType fill =
                shape.evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
            ClipperLib::Clipper clipper;
            clipper.StrictlySimple(true);
            clipper.AddPaths(shape.outlines, ClipperLib::ptSubject, true);
            ClipperLib::Paths rings;
            clipper.Execute(ClipperLib::ctUnion, rings, fill, fill);
            ContourNesting nesting;
            nesting.nest(rings);
            triangulateTree(nesting.root(), triangulator);
        }
        unionSeconds = SecondsSince(unite);
    }
    state.counters["measure_ms"] = measured * 1000.0;
    state.counters["estimate_ms"] = std::isfinite(m.work) ? m.work * 0.42e-6 : -1.0;
    state.counters["union_ms"] = unionSeconds >= 0.0 ? unionSeconds * 1000.0 : -1.0;
    state.counters["crossings"] = static_cast<double>(m.crossings);
    state.counters["overlaps"] = static_cast<double>(m.overlaps);
    state.SetLabel(std::string(shape.name) +
                   (m.passed == UnionWork::Passed::kNone
                        ? ""
                        : std::string(": past the bound of ") + UnionWork::Name(m.passed)));
}
BENCHMARK(BM_UnionMeasures)
    ->DenseRange(0, static_cast<int>(unionShapes().size()) - 1)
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
                first = SecondsSince(start);
                start = Clock::now();
                for (int k = 0; k < kSteadyFrames; ++k) {
                    context.setCurrentCompTime(TimeUnit((k * frames) / kSteadyFrames, fps));
                    context.draw();
                    reader.readFrame(picture);
                }
                steady = SecondsSince(start) / kSteadyFrames;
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

double rlottieFirstFrame(const std::string& text) {
#ifdef TOLVANE_HAVE_RLOTTIE
    OneCorePeer peer;
    double loaded = -1.0, seconds = -1.0;
    const int64_t frame = 0;
    const bool peered = peer.start([&text](int socket) { return drawPeerFrames(text, socket); }) &&
                        peer.receive(&loaded, sizeof loaded) && loaded == 0.0 &&
                        peer.send(&frame, sizeof frame) &&
                        peer.receiveWithin(&seconds, sizeof seconds, kShapeCostSeconds * 1000);
    return peer.stop() && peered ? seconds : -1.0;
#else
    (void)text;
    return -1.0;
#endif
}

}  // namespace
