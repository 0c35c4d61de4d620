// The engine on the Bodymovin scenes written for the project (bench/scenes/, made by
// bench/scenes/make-scenes). Four at 1920 x 1080: "gradients" (39 shape layers with gradient fills
// and strokes over a gradient background), "masks" (12 shape layers under animated masks),
// "mattes" (alpha and luma track mattes, a 1080 x 1920 precomposition shown at 30 %) and "image"
// (a 2880 x 1620 picture panned and zoomed under six shapes). Four of the kinds of small file:
// "icon" (100 x 100, four shape layers), "window" (300 x 300 showing a 1080 x 1920
// precomposition), "strokes" (1080 x 1080: stroked layers with trim paths, two masked
// precompositions of masked stroked layers, expression controls) and "rig" (800 x 600: chains of
// parented shape layers). One with 3D layers: "depth" (1080 x 1080: two precompositions shown
// whole, each holding 3D shape layers with strokes and masks). Beside it, in the same run, rlottie
// (the public player of the format, Debian's librlottie, used only as a yardstick) on the same
// files:
//
// - BM_SceneDraw/<scene>: frames per second drawing 50 frames into memory, in rounds until the
//   engine has drawn for a second (the engine as the exporter draws and reads them back; rlottie
//   with renderSync in a child process held to one core, each frame right after the engine's), and
//   draw_speed_vs_rlottie = engine fps / rlottie fps. Beside them the rasterizer's floor for the
//   scene's size, with no engine code: pass_floor_fps, the rate of clearing a picture of that
//   size, blending one flat quad over all of it and reading it back (the least a frame costs that
//   lays anything over its whole picture once), and pass_floor_vs_rlottie = that rate / rlottie's.
//   Below 1/3, no frame that paints over its whole picture can be drawn within three times of
//   rlottie's time, whatever the engine does. Beside it composite_floor_fps and
//   composite_floor_vs_rlottie: the same for one quad over the whole picture drawn by the
//   compositor's arithmetic (a picture over the background picture, straight colour, both read
//   unfiltered, then read back), the least a frame costs that composites a picture over its
//   whole picture with the pixels the engine gives.
// - BM_SceneExport/<scene>: five interleaved rounds of the whole export (TLTemplateRender, as
//   `tolvane render` runs it) and of rlottie's frames piped into the same encoder settings
//   (MovieWriter: H.264 veryfast at the same bit rate, AAC of silence; rlottie drawing in a child
//   process held to one core, this one encoding, as a pipe into an encoder runs them). The
//   medians of the seconds per round and
//   export_speed_vs_rlottie = rlottie's median / the engine's median: at least 1 means the engine
//   exports no slower.
//
// The rasterizer threads are chosen per scene as `tolvane render` chooses them (half the cores;
// none, the render thread rasterizing, below four cores and for frames of at most 256 x 256
// pixels) unless LP_NUM_THREADS is set; the counter lp_threads names them. Without rlottie only
// the engine's figures are given.
#include <benchmark/benchmark.h>

#ifdef TOLVANE_HAVE_RLOTTIE
#include <rlottie.h>
#endif

#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeapRetention.h"
#include "OneCorePeer.h"
#include "RasterizerThreads.h"
#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRender.h"

using namespace Tolvane::Core;

namespace {

// The rasterizer threads are chosen as `tolvane render` chooses them for each scene's frame size
// (RasterizerThreads). llvmpipe takes its count once per process, when the display opens: this
// process opens it with the count for large frames, and a row whose scene wants another count
// runs in a child process of the bench given that count (its counters reported here). A count
// in the environment holds for every row.
const bool kThreadsGiven = std::getenv("LP_NUM_THREADS") != nullptr;
const int kProcessThreads = TolvaneHost::RasterizerThreads::choose(1920, 1080);
// The heap keeps what the rasterizer frees, as in `tolvane`.
[[maybe_unused]] const bool kHeapKept = TolvaneHost::HeapRetention::keep();

const char* const kScenes[] = {"gradients", "masks",   "mattes", "image", "icon",
                               "window",    "strokes", "rig",    "depth"};
constexpr int kSceneCount = static_cast<int>(std::size(kScenes));
constexpr int kDrawnFrames = 50;
constexpr double kDrawnSeconds = 1.0;
constexpr int kExportRounds = 5;

// The export's default bit rate for a picture: 0.25 bits per pixel at the scene's frame rate.
int bitRate(int width, int height, double fps) {
    return static_cast<int>(std::lround(0.25 * width * height * fps));
}

std::string sceneFolder(int index) {
    return std::string(TOLVANE_BENCH_SCENES_DIR) + "/" + kScenes[index] + "/";
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The scene's frame size and rate, from its data.json; false when it does not read.
bool sceneFormat(const std::string& folder, int& w, int& h, double& fps) {
    JsonDocument doc;
    return JsonReader::ParseObject(readText(folder + "data.json"), doc) &&
           JsonReader::GetInt32(doc, "w", w) && JsonReader::GetInt32(doc, "h", h) &&
           JsonReader::GetDouble(doc, "fr", fps);
}

// The bit rate the export of the scene is given (both sides the same): from its size and frame
// rate.
int sceneBitRate(const std::string& folder) {
    int w = 0, h = 0;
    double fps = 0.0;
    return sceneFormat(folder, w, h, fps) ? bitRate(w, h, fps) : 0;
}

// Runs the row `benchmark`/`scene` in a child process of the bench with LP_NUM_THREADS set to
// threads and takes over its counters and label; false when it could not be run or read.
bool runRowInChild(benchmark::State& state, const std::string& benchmark, int scene, int threads) {
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string filter =
        "--benchmark_filter=^" + benchmark + "/" + std::to_string(scene) + "/";
    const std::string count = std::to_string(threads);
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("LP_NUM_THREADS", count.c_str(), 1);
        execl("/proc/self/exe", "bench_SceneExportBench", filter.c_str(), "--benchmark_format=json",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    JsonDocument doc;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !JsonReader::ParseObject(text, doc) ||
        !doc.HasMember("benchmarks") || !doc["benchmarks"].IsArray() || doc["benchmarks"].Empty() ||
        !doc["benchmarks"][0].IsObject()) {
        return false;
    }
    const auto& row = doc["benchmarks"][0];
    if (row.HasMember("error_message") && row["error_message"].IsString()) {
        state.SkipWithError(row["error_message"].GetString());
        return true;
    }
    for (const char* name :
         {"engine_fps", "rlottie_fps", "draw_speed_vs_rlottie", "lp_threads", "pass_floor_fps",
          "pass_floor_vs_rlottie", "composite_floor_fps", "composite_floor_vs_rlottie",
          "engine_export_s", "rlottie_export_s", "export_speed_vs_rlottie"}) {
        if (row.HasMember(name) && row[name].IsNumber())
            state.counters[name] = row[name].GetDouble();
    }
    if (row.HasMember("label") && row["label"].IsString()) state.SetLabel(row["label"].GetString());
    return true;
}

// Whether the row ran in a child process, as its scene wants another count of rasterizer threads
// than this process has (for small frames, none). Without a child the row runs here.
bool ranWithItsOwnThreads(benchmark::State& state, const std::string& benchmark, int scene) {
    int w = 0, h = 0;
    double fps = 0.0;
    if (kThreadsGiven || !sceneFormat(sceneFolder(scene), w, h, fps)) return false;
    const int wanted =
        TolvaneHost::RasterizerThreads::forFrames(w, h, std::thread::hardware_concurrency());
    if (wanted == kProcessThreads) return false;
    bool ran = false;
    for (auto _ : state) ran = runRowInChild(state, benchmark, scene, wanted);
    if (!ran) state.SkipWithError("the row's child process failed");
    return true;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef TOLVANE_HAVE_RLOTTIE
std::unique_ptr<rlottie::Animation> loadPeer(const std::string& folder) {
    return rlottie::Animation::loadFromData(readText(folder + "data.json"), folder, folder);
}

// The drawing child: loads the scene and serves its frames.
int drawPeerFrames(const std::string& folder, int socket) {
    return OneCorePeer::ServeRlottieFrames(loadPeer(folder), socket);
}
#endif

// The two floors' programs: a flat colour blended by GL, and the layer compositor's own
// arithmetic (a picture over the background read at the fragment's place, straight colour, as
// the engine composites every layer, precomposition and 3D card whose pixels the blend of GL
// would not reproduce exactly).
const char* const kFloorVertex =
    "attribute vec2 avertex;\n"
    "void main() { gl_Position = vec4(avertex, 0.0, 1.0); }\n";
const char* const kFlatFragment =
    "precision mediump float;\n"
    "uniform vec4 ucolor;\n"
    "void main() { gl_FragColor = ucolor; }\n";
const char* const kCompositeFragment =
    "precision highp float;\n"
    "uniform sampler2D usource;\n"
    "uniform sampler2D ubackground;\n"
    "uniform vec2 upixel;\n"
    "void main() {\n"
    "    vec2 at = gl_FragCoord.xy * upixel;\n"
    "    vec4 s = texture2D(usource, at);\n"
    "    vec4 b = texture2D(ubackground, at);\n"
    "    float a = s.a + b.a * (1.0 - s.a);\n"
    "    if (a == 0.0) {\n"
    "        gl_FragColor = s;\n"
    "    } else {\n"
    "        float share = s.a / a;\n"
    "        vec3 mixed = (1.0 - b.a) * s.rgb + b.a * s.rgb;\n"
    "        gl_FragColor = vec4((1.0 - share) * b.rgb + share * mixed, a);\n"
    "    }\n"
    "}\n";

// An 8-bit picture of w x h holding a soft ramp of colour and alpha, read unfiltered.
GLTexture floorPicture(int w, int h, int seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 31) % 251);
    GLTexture picture = CreateTexture(w, h, true, pixels.data());
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, picture.id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return picture;
}

// Seconds a frame of `w` x `h` takes on this GL, with the rasterizer threads of the process, for
// the least a frame can do that lays one picture-sized quad: with `composite` false, clear a
// picture, blend one quad of a flat colour over all of it by GL and read the picture back; with
// it, draw one quad over all of it by the compositor's arithmetic (a picture over another, both
// read unfiltered, every pixel written, so nothing is cleared) and read it back. Plain GL and a
// bare program; 0 when GL fails.
double floorSeconds(int w, int h, int frames, bool composite) {
    OpenGLSuite* gl = Driver::GL();
    GLShader program(kFloorVertex, composite ? kCompositeFragment : kFlatFragment, false);
    program.addAttributeBinding("avertex", 0);
    program.buildShader();
    const GLuint quad = MakeGLQuadBuffer(GLGlobalSettings::kQuadVertices);
    GLTexture picture = CreateTexture(w, h, true, nullptr);
    GLTexture source, background;
    if (composite) {
        source = floorPicture(w, h, 1);
        background = floorPicture(w, h, 2);
    }
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.id, 0);
    double seconds = 0.0;
    if (program.linked() && quad != 0 && picture.id != 0 &&
        (!composite || (source.id != 0 && background.id != 0)) &&
        gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        gl->glViewport(0, 0, w, h);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        program.useProgram();
        if (composite) {
            program.setUniformTexture("usource", GL_TEXTURE_2D, source.id, 0);
            program.setUniformTexture("ubackground", GL_TEXTURE_2D, background.id, 1);
            program.setUniform2f("upixel", 1.0f / static_cast<float>(w),
                                 1.0f / static_cast<float>(h));
        } else {
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        auto frame = [&](int k) {
            if (!composite) {
                gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                gl->glClear(GL_COLOR_BUFFER_BIT);
                program.setUniform4f("ucolor", 0.2f, 0.4f + 0.001f * (k % 100), 0.6f, 0.8f);
            }
            DrawGLQuad(program, quad);
            gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        };
        frame(0);
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < frames; ++k) frame(k);
        seconds = secondsSince(start) / frames;
        program.unuseProgram();
        gl->glDisable(GL_BLEND);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    for (const GLTexture* texture : {&picture, &source, &background}) {
        if (texture->id != 0) DeleteTexture(*texture);
    }
    if (quad != 0) gl->glDeleteBuffers(1, &quad);
    return seconds;
}

void BM_SceneDraw(benchmark::State& state) {
    if (ranWithItsOwnThreads(state, "BM_SceneDraw", static_cast<int>(state.range(0)))) return;
    const std::string folder = sceneFolder(static_cast<int>(state.range(0)));
    void* gl = GLContextGet(1920, 1080, nullptr);
    if (gl == nullptr || !GLContextMakeCurrent(gl)) return state.SkipWithError("no GL context");
    {
        // The exporter's way: the composited picture read back into memory each frame.
        Config config = TemplateOpener::OpenConfig(folder);
        RenderContext context(&config, gl, CompositionFrameReader::kContextFlip,
                              CompositionFrameReader::kContextTexture,
                              CompositionFrameReader::kContextFramebuffer);
        CompositionFrameReader reader;
        const int w = context.compWidth(true), h = context.compHeight(true);
        if (!context.valid() || !reader.attach(&context, w, h)) {
            state.SkipWithError("the scene did not build");
        } else {
            const double fps = context.frameRate();
            const int64_t frames = context.durationFrame();
            PixelBuffer picture;
#ifdef TOLVANE_HAVE_RLOTTIE
            OneCorePeer peer;
            double loaded = -1.0;
            bool peered =
                peer.start([&folder](int socket) { return drawPeerFrames(folder, socket); }) &&
                peer.receive(&loaded, sizeof loaded) && loaded == 0.0;
#endif
            // The first frame builds programs and meshes: drawn once, untimed.
            context.setCurrentCompTime(TimeUnit(0, fps));
            context.draw();
            reader.readFrame(picture);
            double engine = 0.0, peerSeconds = 0.0;
            int64_t drawn = 0;
            for (auto _ : state) {
                // Rounds of the same frames until the engine has drawn for a second, so that a
                // small scene's rates are not a few milliseconds' worth.
                for (int k = 0; k < kDrawnFrames || engine < kDrawnSeconds; ++k) {
                    const int64_t frame = ((k % kDrawnFrames) * frames) / kDrawnFrames;
                    Clock::time_point start = Clock::now();
                    context.setCurrentCompTime(TimeUnit(frame, fps));
                    context.draw();
                    reader.readFrame(picture);
                    engine += secondsSince(start);
#ifdef TOLVANE_HAVE_RLOTTIE
                    double seconds = -1.0;
                    peered = peered && peer.send(&frame, sizeof frame) &&
                             peer.receive(&seconds, sizeof seconds) && seconds >= 0.0;
                    peerSeconds += peered ? seconds : 0.0;
#endif
                    ++drawn;
                }
            }
#ifdef TOLVANE_HAVE_RLOTTIE
            // A peer that failed on the way gives no figures.
            peered = peer.stop() && peered;
            if (!peered) peerSeconds = 0.0;
#endif
            state.counters["engine_fps"] = drawn / engine;
            state.counters["lp_threads"] = kProcessThreads;
            const double floor = floorSeconds(w, h, kDrawnFrames, false);
            const double compositeFloor = floorSeconds(w, h, kDrawnFrames, true);
            if (floor > 0.0) state.counters["pass_floor_fps"] = 1.0 / floor;
            if (compositeFloor > 0.0) state.counters["composite_floor_fps"] = 1.0 / compositeFloor;
            if (peerSeconds > 0.0) {
                state.counters["rlottie_fps"] = drawn / peerSeconds;
                state.counters["draw_speed_vs_rlottie"] = peerSeconds / engine;
                if (floor > 0.0)
                    state.counters["pass_floor_vs_rlottie"] = peerSeconds / drawn / floor;
                if (compositeFloor > 0.0) {
                    state.counters["composite_floor_vs_rlottie"] =
                        peerSeconds / drawn / compositeFloor;
                }
            }
            state.SetLabel(kScenes[state.range(0)]);
        }
        reader.release();
    }
    GLContextDoneUse(gl);
}
BENCHMARK(BM_SceneDraw)
    ->DenseRange(0, kSceneCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

class Quiet : public TLTemplateRenderDelegate {
public:
    void templateRenderStarted() override {}
    void templateRenderProgress(float) override {}
    void templateRenderFinished(const std::string&) override { finished = true; }
    void templateRenderFailed(const ZEError&) override {}
    void templateRenderCancelled() override {}
    bool finished = false;
};

// One export of the scene by the engine; its seconds, or a negative number when it failed.
double engineExport(const std::string& folder, const std::string& out, int bitRate) {
    const Clock::time_point start = Clock::now();
    auto tlTemplate = TLTemplate::create(folder, TLTemplate::kTypeRender);
    auto render = TLTemplateRender::create(tlTemplate, "");
    auto quiet = std::make_shared<Quiet>();
    if (!render) return -1.0;
    render->setDelegate(quiet);
    render->setOutputPath(out);
    render->setBitRate(bitRate);
    if (!render->commit() || !render->start()) return -1.0;
    render->waitUntilDone();
    MainQueue::shared().waitUntilIdle();
    return quiet->finished ? secondsSince(start) : -1.0;
}

#ifdef TOLVANE_HAVE_RLOTTIE
// rlottie's frames of the scene piped into the encoder: the one-core child draws them into a ring
// of frames shared with this process, which encodes each with a block of silence, as a pipe from
// a player into an encoder would run. One byte through the socket says a frame is drawn, one
// back that its slot is free.
double peerExport(const std::string& folder, const std::string& out, int bitRate) {
    int w = 0, h = 0;
    double fps = 0.0;
    if (!sceneFormat(folder, w, h, fps) || w <= 0 || h <= 0 || fps <= 0.0) return -1.0;
    constexpr int64_t kRing = 3;
    const size_t frameBytes = static_cast<size_t>(w) * h * 4;
    void* shared = mmap(nullptr, kRing * frameBytes, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return -1.0;
    auto* ring = static_cast<uint8_t*>(shared);
    const Clock::time_point start = Clock::now();
    OneCorePeer peer;
    const bool started = peer.start([&](int socket) {
        auto animation = loadPeer(folder);
        size_t width = 0, height = 0;
        if (animation) animation->size(width, height);
        // The frame count, or -1 when the scene did not load at the size of the ring's frames.
        const int64_t frames =
            animation && width == static_cast<size_t>(w) && height == static_cast<size_t>(h)
                ? static_cast<int64_t>(animation->totalFrame())
                : -1;
        if (!OneCorePeer::SendAll(socket, &frames, sizeof frames) || frames < 0) return 1;
        for (int64_t k = 0; k < frames; ++k) {
            char token = 0;
            if (k >= kRing && !OneCorePeer::ReceiveAll(socket, &token, 1)) return 1;
            auto* pixels = reinterpret_cast<uint32_t*>(ring + (k % kRing) * frameBytes);
            animation->renderSync(static_cast<size_t>(k),
                                  rlottie::Surface(pixels, width, height, width * 4));
            if (!OneCorePeer::SendAll(socket, &token, 1)) return 1;
        }
        return 0;
    });
    int64_t frames = -1;
    bool ok = started && peer.receive(&frames, sizeof frames) && frames >= 0;
    MovieWriterSettings settings;
    settings.width = w;
    settings.height = h;
    settings.frameRate = fps;
    settings.videoBitRate = bitRate;
    settings.inputFormat = PixelFormat::BGRA;  // rlottie's ARGB32 in memory
    settings.audio = true;
    MovieWriter writer;
    ok = ok && writer.open(out, settings);
    const int block = static_cast<int>(44100 / fps);
    const std::vector<float> silence(static_cast<size_t>(block) * 2, 0.0f);
    const auto timescale = static_cast<int32_t>(std::llround(fps * 1000.0));
    for (int64_t k = 0; ok && k < frames; ++k) {
        char token = 0;
        ok = peer.receive(&token, 1) &&
             writer.appendVideoFrame(ring + (k % kRing) * frameBytes, w * 4,
                                     MediaTime(k * 1000, timescale)) &&
             writer.appendAudio(silence.data(), block, MediaTime(k * block, 44100)) &&
             (k + kRing >= frames || peer.send(&token, 1));
    }
    ok = ok && writer.finish(MediaTime(frames * 1000, timescale));
    ok = peer.stop() && ok;
    const double seconds = secondsSince(start);
    munmap(shared, kRing * frameBytes);
    return ok ? seconds : -1.0;
}
#endif

void BM_SceneExport(benchmark::State& state) {
    if (ranWithItsOwnThreads(state, "BM_SceneExport", static_cast<int>(state.range(0)))) return;
    const std::string folder = sceneFolder(static_cast<int>(state.range(0)));
    const std::string out = TempDirectory::filePath("scene-export-bench.mp4");
    const int rate = sceneBitRate(folder);
    if (rate <= 0) return state.SkipWithError("the scene's data.json did not read");
    std::vector<double> engine, peer;
    for (auto _ : state) {
        for (int round = 0; round < kExportRounds; ++round) {
            const double mine = engineExport(folder, out, rate);
            if (mine < 0.0) return state.SkipWithError("the export failed");
            engine.push_back(mine);
#ifdef TOLVANE_HAVE_RLOTTIE
            const double theirs = peerExport(folder, out, rate);
            if (theirs < 0.0) return state.SkipWithError("rlottie's export failed");
            peer.push_back(theirs);
#endif
        }
    }
    state.counters["engine_export_s"] = median(engine);
    state.counters["lp_threads"] = kProcessThreads;
    if (!peer.empty()) {
        state.counters["rlottie_export_s"] = median(peer);
        state.counters["export_speed_vs_rlottie"] = median(peer) / median(engine);
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_SceneExport)
    ->DenseRange(0, kSceneCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
