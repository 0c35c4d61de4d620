// Frames per second of a 1280 x 720 composition of ten image layers, each moved by keyframes,
// rotated, scaled and half transparent, drawn by the render manager on the machine's OpenGL ES
// (llvmpipe in CI). Each frame ends with glFinish, so the rate counts finished pictures.
//
// In the same run:
// - BM_CompositionFrameFreshTextures: the scene with every layer drawn into a fresh texture over
//   a full copy of the picture (the composition's in-place drawing off).
// - BM_RawSingleTarget: a raw program drawing the same scene into one target with GL blending,
//   the bound for any engine.
// - BM_EngineAgainstRaw: the engine, the raw single-target program and the engine's own passes
//   replayed raw, one frame of each in turn (each with its own context, each finished), so that
//   the three rates share the machine's moments; rates and ratios come from the median frame
//   times. Counters:
//   * engine_share: the engine's rate over the raw single-target program's.
//   * pass_efficiency: the engine's rate over the rate of a raw program issuing, into one target
//     and back to back, the passes the engine issues for one frame, recorded through the
//     driver's entry table from an engine frame at the middle of the animation: every clear
//     (same scissor box and colour), every draw (the same vertices placed on screen, the same
//     primitive, GL blending on or off as the engine had it, the same scissor box and opacity,
//     one texture read per fragment) and every copy of pixels from one picture into another
//     (same box), which the engine draws through the tree's plain copy program (TextureBoxCopy
//     for a box, a full-screen pass for a whole picture): replayed as a draw of the box into a
//     second texture through a framebuffer of its own, reading the target unfiltered. Nothing
//     else: no other framebuffer switches, texture storage (re)allocation, uploads, queries or
//     program changes between them. 1.0 means the engine loses nothing between its passes
//     (nor in its programs beyond one texture read).
//   * clears, draws, copies: the engine's passes per frame.
// BM_CompositionFrame and BM_CompositionFrameFreshTextures also report the engine's GL calls per
// frame by entry point (counters named after it), so what the engine does beyond its passes is
// visible, and its passes (clears, draws, copies) as recorded for the replay.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLEntryPoints.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 10;
constexpr double kFps = 30.0;
constexpr unsigned long kFrames = 300;

std::vector<unsigned char> layerPixels();

// The tree, its image and a private scratch folder for the image file.
struct Scene {
    Scene() {
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        char folderTemplate[] = "/tmp/tolvane-bench-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) return;
        folder = folderTemplate;
        imagePath = folder + "/layer.png";
        // A 320 x 180 picture with a gradient, written once.
        const std::vector<unsigned char> pixels = layerPixels();
        if (!ImageLoader::instance()->saveToImage(pixels.data(), 320, 180, 320 * 4, imagePath,
                                                  false))
            return;

        config =
            std::make_unique<Config>(kWidth, kHeight, kFps, kFrames, "bench", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 1});
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        manager->addSolid({0.2f, 0.2f, 0.2f, 1}, "background", kWidth, kHeight);
        const std::string id = manager->createAVFileSource(imagePath, "layer", 0.0, "", true);
        for (int i = 0; i < kLayers; ++i) {
            RenderAVLayer* layer = manager->addAVLayer(manager->source(id));
            const float x = 100.0f + 110.0f * i;
            std::shared_ptr<KeyframeStream> position = layer->transformManager()->positionStream();
            position->addKeyframe(0, PropertyValue(Vec3T<float>(x, 100, 0), true), 1);
            position->addKeyframe(10000, PropertyValue(Vec3T<float>(x, 620, 0), true), 1);
            layer->setRotation(Vec3T<float>(0, 0, 9.0f * i));
            layer->setScale(Vec3T<float>(0.8f + 0.05f * i, 0.8f + 0.05f * i, 1));
            layer->setAlpha(0.5f);
        }
        manager->commit();
    }
    ~Scene() {
        manager.reset();
        config.reset();
        if (!imagePath.empty()) unlink(imagePath.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
        if (context != nullptr) GLContextDoneUse(context);
    }

    void* context = nullptr;
    std::string folder;
    std::string imagePath;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
};

// The gradient picture of the layers.
std::vector<unsigned char> layerPixels() {
    std::vector<unsigned char> pixels(320 * 180 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(i / 4 % 320 * 255 / 319);
        pixels[i + 1] = static_cast<unsigned char>(i / 4 / 320 * 255 / 179);
        pixels[i + 2] = 128;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// ---- Recording the GL calls of one engine frame through the driver's entry table ----

enum GLEntry : int {
#define TL_BENCH_ENTRY_INDEX(kind, name) kEntry_##name,
    TL_GL_ENTRY_POINTS(TL_BENCH_ENTRY_INDEX)
#undef TL_BENCH_ENTRY_INDEX
        kEntryCount
};

const char* const kEntryNames[] = {
#define TL_BENCH_ENTRY_NAME(kind, name) #name,
    TL_GL_ENTRY_POINTS(TL_BENCH_ENTRY_NAME)
#undef TL_BENCH_ENTRY_NAME
};

// One pass of the engine's frame as the replay issues it.
struct RecordedPass {
    enum Kind { kClear, kDraw, kCopy };
    Kind kind = kClear;
    bool scissor = false;
    GLint box[4] = {0, 0, 0, 0};
    bool blend = false;
    GLfloat colour[4] = {0, 0, 0, 0};
    GLbitfield mask = 0;
    GLenum mode = GL_TRIANGLES;
    std::vector<float> clip;  // x, y, z, w per vertex
    std::vector<float> uv;    // u, v per vertex
    float alpha = 1.0f;
};

struct Recording {
    bool active = false;
    // The tree's plain copy program, through which the engine draws its picture copies.
    GLuint copyProgram = 0;
    std::array<int64_t, kEntryCount> calls{};
    std::vector<RecordedPass> passes;
    // The contents of array buffers, by name, as last uploaded.
    std::map<GLuint, std::vector<unsigned char>> buffers;
};

Recording gRecording;

template <int Index, typename Function>
struct Counted;

template <int Index, typename R, typename... A>
struct Counted<Index, R (*)(A...)> {
    static inline R (*original)(A...) = nullptr;
    static R call(A... args);
};

#define TL_ORIGINAL(name) (Counted<kEntry_##name, decltype(&::name)>::original)

void fillScissorAndBlend(RecordedPass& pass) {
    pass.scissor = TL_ORIGINAL(glIsEnabled)(GL_SCISSOR_TEST) == GL_TRUE;
    TL_ORIGINAL(glGetIntegerv)(GL_SCISSOR_BOX, pass.box);
    pass.blend = TL_ORIGINAL(glIsEnabled)(GL_BLEND) == GL_TRUE;
}

void recordClear(GLbitfield mask) {
    RecordedPass pass;
    pass.kind = RecordedPass::kClear;
    pass.mask = mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    fillScissorAndBlend(pass);
    TL_ORIGINAL(glGetFloatv)(GL_COLOR_CLEAR_VALUE, pass.colour);
    gRecording.passes.push_back(std::move(pass));
}

void recordBufferData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    if (target != GL_ARRAY_BUFFER) return;
    GLint name = 0;
    TL_ORIGINAL(glGetIntegerv)(GL_ARRAY_BUFFER_BINDING, &name);
    std::vector<unsigned char>& bytes = gRecording.buffers[static_cast<GLuint>(name)];
    if (offset < 0 || size < 0) return;
    if (bytes.size() < static_cast<size_t>(offset + size)) bytes.resize(offset + size);
    if (data != nullptr) std::memcpy(bytes.data() + offset, data, static_cast<size_t>(size));
}

// The floats of attribute `index` of vertex `vertex`; false when the array is off or unreadable.
bool attributeValues(GLuint index, GLint vertex, float* values, GLint& size) {
    GLint enabled = 0, buffer = 0, stride = 0;
    TL_ORIGINAL(glGetVertexAttribiv)(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (enabled == 0) return false;
    TL_ORIGINAL(glGetVertexAttribiv)(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    TL_ORIGINAL(glGetVertexAttribiv)(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    TL_ORIGINAL(glGetVertexAttribiv)(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    void* pointer = nullptr;
    TL_ORIGINAL(glGetVertexAttribPointerv)(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    const size_t step = stride != 0 ? static_cast<size_t>(stride) : size * sizeof(float);
    const size_t at = reinterpret_cast<size_t>(pointer) + step * static_cast<size_t>(vertex);
    const unsigned char* base = nullptr;
    if (buffer != 0) {
        const std::vector<unsigned char>& bytes = gRecording.buffers[static_cast<GLuint>(buffer)];
        if (at + size * sizeof(float) > bytes.size()) return false;
        base = bytes.data() + at;
    } else {
        if (pointer == nullptr) return false;
        base = reinterpret_cast<const unsigned char*>(at);
    }
    std::memcpy(values, base, size * sizeof(float));
    return true;
}

// Column-major product a * b of 4 x 4 matrices.
void multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

void recordDraw(GLenum mode, GLint first, GLsizei count) {
    RecordedPass pass;
    pass.kind = RecordedPass::kDraw;
    pass.mode = mode;
    fillScissorAndBlend(pass);
    GLint program = 0;
    TL_ORIGINAL(glGetIntegerv)(GL_CURRENT_PROGRAM, &program);
    const GLuint name = static_cast<GLuint>(program);
    if (gRecording.copyProgram != 0 && name == gRecording.copyProgram) {
        // A copy of one picture into another: the engine copies by drawing the source through
        // the tree's plain copy program (TextureBoxCopy for a box, scissored; a full-screen
        // pass for a whole picture). Its box is the scissor box, else the viewport.
        pass.kind = RecordedPass::kCopy;
        if (!pass.scissor) TL_ORIGINAL(glGetIntegerv)(GL_VIEWPORT, pass.box);
        gRecording.passes.push_back(std::move(pass));
        return;
    }
    // The layer compositor places layer pixels with projection * camera * transform and flips y;
    // other programs take clip positions.
    const GLint transform = TL_ORIGINAL(glGetUniformLocation)(name, "transform");
    const GLint camera = TL_ORIGINAL(glGetUniformLocation)(name, "camera");
    const GLint projection = TL_ORIGINAL(glGetUniformLocation)(name, "projection");
    const bool placed = transform >= 0 && camera >= 0 && projection >= 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (placed) {
        float t[16], c[16], p[16], pc[16];
        TL_ORIGINAL(glGetUniformfv)(name, transform, t);
        TL_ORIGINAL(glGetUniformfv)(name, camera, c);
        TL_ORIGINAL(glGetUniformfv)(name, projection, p);
        multiply(p, c, pc);
        multiply(pc, t, matrix);
    }
    const GLint alpha = TL_ORIGINAL(glGetUniformLocation)(name, "alpha");
    if (alpha >= 0) TL_ORIGINAL(glGetUniformfv)(name, alpha, &pass.alpha);
    for (GLint v = first; v < first + count; ++v) {
        float position[4] = {0, 0, 0, 1};
        GLint size = 0;
        if (!attributeValues(0, v, position, size)) return;
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = matrix[r] * position[0] + matrix[4 + r] * position[1] +
                      matrix[8 + r] * position[2] + matrix[12 + r] * position[3];
        if (placed) clip[1] = -clip[1];
        pass.clip.insert(pass.clip.end(), clip, clip + 4);
        float coords[4] = {0, 0, 0, 0};
        if (!attributeValues(1, v, coords, size)) {
            coords[0] = clip[0] * 0.5f + 0.5f;
            coords[1] = clip[1] * 0.5f + 0.5f;
        }
        pass.uv.push_back(coords[0]);
        pass.uv.push_back(coords[1]);
    }
    gRecording.passes.push_back(std::move(pass));
}

template <int Index, typename R, typename... A>
R Counted<Index, R (*)(A...)>::call(A... args) {
    if (gRecording.active) {
        ++gRecording.calls[Index];
        if constexpr (Index == kEntry_glClear) recordClear(args...);
        if constexpr (Index == kEntry_glDrawArrays) recordDraw(args...);
        if constexpr (Index == kEntry_glBufferData) {
            const auto upload = [](GLenum target, GLsizeiptr size, const void* data, GLenum) {
                recordBufferData(target, 0, size, data);
            };
            upload(args...);
        }
        if constexpr (Index == kEntry_glBufferSubData) recordBufferData(args...);
    }
    return original(args...);
}

// Routes every entry of the table through its counter (once; the counters record only while a
// recording is active).
void installCounters(OpenGLSuite* gl) {
#define TL_BENCH_INSTALL(kind, name)                                 \
    if (gl->name != nullptr && TL_ORIGINAL(name) == nullptr) {       \
        TL_ORIGINAL(name) = gl->name;                                \
        gl->name = &Counted<kEntry_##name, decltype(&::name)>::call; \
    }
    TL_GL_ENTRY_POINTS(TL_BENCH_INSTALL)
#undef TL_BENCH_INSTALL
}

void uninstallCounters(OpenGLSuite* gl) {
#define TL_BENCH_UNINSTALL(kind, name)  \
    if (TL_ORIGINAL(name) != nullptr) { \
        gl->name = TL_ORIGINAL(name);   \
        TL_ORIGINAL(name) = nullptr;    \
    }
    TL_GL_ENTRY_POINTS(TL_BENCH_UNINSTALL)
#undef TL_BENCH_UNINSTALL
}

// Records the GL calls and passes of the engine's frame at the middle of the animation (after
// frames that build the programs and fill the texture pool).
void recordEngineFrame(RenderManager& manager) {
    OpenGLSuite* gl = Driver::GL();
    for (int64_t frame = 0; frame < 3; ++frame) {
        manager.setCurrentCompTime(TimeUnit(frame, kFps));
        manager.draw();
    }
    gl->glFinish();
    gRecording = Recording();
    if (std::shared_ptr<GLGlobalSettings> settings = manager.glGlobalSettings()) {
        if (std::shared_ptr<GLShader> copy =
                FullScreenRenderPass::CopyProgram(*settings->mShaderManager))
            gRecording.copyProgram = copy->program();
    }
    installCounters(gl);
    gRecording.active = true;
    manager.setCurrentCompTime(TimeUnit(static_cast<int64_t>(kFrames / 2), kFps));
    manager.draw();
    gRecording.active = false;
    uninstallCounters(gl);
    gl->glFinish();
}

// The counters clears, draws and copies: the recorded passes of each kind.
void countPasses(benchmark::State& state, const std::vector<RecordedPass>& passes) {
    int clears = 0, draws = 0, copies = 0;
    for (const RecordedPass& pass : passes) {
        clears += pass.kind == RecordedPass::kClear;
        draws += pass.kind == RecordedPass::kDraw;
        copies += pass.kind == RecordedPass::kCopy;
    }
    state.counters["clears"] = clears;
    state.counters["draws"] = draws;
    state.counters["copies"] = copies;
}

void runEngine(benchmark::State& state, bool inPlace) {
    Scene scene;
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context or scratch folder");
        return;
    }
    RenderManager& manager = *scene.manager;
    manager.setCompositeInPlace(inPlace);
    recordEngineFrame(manager);
    int64_t frames = 0;
    for (auto _ : state) {
        manager.setCurrentCompTime(TimeUnit(frames % static_cast<int64_t>(kFrames), kFps));
        manager.draw();
        Driver::GL()->glFinish();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // The engine's GL calls per frame, by entry point.
    for (int i = 0; i < kEntryCount; ++i) {
        if (gRecording.calls[i] != 0)
            state.counters[kEntryNames[i]] = static_cast<double>(gRecording.calls[i]);
    }
    countPasses(state, gRecording.passes);
}

void BM_CompositionFrame(benchmark::State& state) { runEngine(state, true); }
void BM_CompositionFrameFreshTextures(benchmark::State& state) { runEngine(state, false); }

GLuint compileShader(OpenGLSuite* gl, GLenum kind, const char* text) {
    const GLuint shader = gl->glCreateShader(kind);
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    return shader;
}

// One 1280 x 720 target (with a depth and stencil buffer) bound, the layer picture bound, and a
// program drawing it with an opacity: the raw programs' setup.
struct RawTarget {
    RawTarget() {
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) {
            context = nullptr;
            return;
        }
        gl = Driver::GL();
        gl->glGenTextures(3, textures);
        const std::vector<unsigned char> pixels = layerPixels();
        gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 320, 180, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The target, read unfiltered by the copies as TextureBoxCopy reads its source.
        gl->glBindTexture(GL_TEXTURE_2D, textures[1]);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The texture copies of target pixels go to, drawn through a framebuffer of their own.
        gl->glBindTexture(GL_TEXTURE_2D, textures[2]);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        gl->glGenFramebuffers(1, &copyFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[2],
                                   0);
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1],
                                   0);
        gl->glGenRenderbuffers(1, &depthStencil);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, 0x88F0 /* DEPTH24_STENCIL8 */, kWidth, kHeight);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      depthStencil);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depthStencil);
        program = gl->glCreateProgram();
        vs = compileShader(gl, GL_VERTEX_SHADER,
                           "attribute vec4 position; attribute vec2 uv; varying vec2 v;"
                           "void main() { v = uv; gl_Position = position; }");
        fs = compileShader(gl, GL_FRAGMENT_SHADER,
                           "precision mediump float; varying vec2 v;"
                           "uniform sampler2D picture; uniform float alpha;"
                           "void main() { vec4 c = texture2D(picture, v);"
                           " gl_FragColor = vec4(c.rgb, c.a * alpha); }");
        gl->glAttachShader(program, vs);
        gl->glAttachShader(program, fs);
        gl->glBindAttribLocation(program, 0, "position");
        gl->glBindAttribLocation(program, 1, "uv");
        gl->glLinkProgram(program);
        gl->glUseProgram(program);
        gl->glUniform1i(gl->glGetUniformLocation(program, "picture"), 0);
        alphaLocation = gl->glGetUniformLocation(program, "alpha");
        gl->glUniform1f(alphaLocation, 0.5f);
        gl->glViewport(0, 0, kWidth, kHeight);
        gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
        gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        gl->glEnableVertexAttribArray(0);
        gl->glEnableVertexAttribArray(1);
    }
    ~RawTarget() {
        if (context == nullptr) return;
        gl->glDisable(GL_BLEND);
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
        gl->glUseProgram(0);
        gl->glDeleteProgram(program);
        gl->glDeleteShader(vs);
        gl->glDeleteShader(fs);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &framebuffer);
        gl->glDeleteFramebuffers(1, &copyFramebuffer);
        gl->glDeleteRenderbuffers(1, &depthStencil);
        gl->glDeleteTextures(3, textures);
        GLContextDoneUse(context);
    }

    void* context = nullptr;
    OpenGLSuite* gl = nullptr;
    GLuint textures[3] = {0, 0, 0};
    GLuint framebuffer = 0;
    GLuint copyFramebuffer = 0;
    GLuint depthStencil = 0;
    GLuint program = 0;
    GLuint vs = 0;
    GLuint fs = 0;
    GLint alphaLocation = -1;
};

// The same scene drawn by plain GL into one target: the solid as a clear, each layer as one
// textured quad blended by GL (the layer picture is opaque, so straight-alpha blending over the
// opaque background is exact). The target's program and texture are in use.
void drawRawScene(const RawTarget& target, int64_t frame) {
    static const float kUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    OpenGLSuite* gl = target.gl;
    gl->glUniform1f(target.alphaLocation, 0.5f);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glEnable(GL_BLEND);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kUv);
    const double seconds = static_cast<double>(frame % static_cast<int64_t>(kFrames)) / kFps;
    gl->glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    float corners[kLayers][8];
    for (int i = 0; i < kLayers; ++i) {
        const float x = 100.0f + 110.0f * i;
        const float y = 100.0f + 520.0f * static_cast<float>(std::min(seconds / 10.0, 1.0));
        const float angle = 9.0f * i * static_cast<float>(M_PI) / 180.0f;
        const float scale = 0.8f + 0.05f * i;
        const float c = std::cos(angle) * scale;
        const float s = std::sin(angle) * scale;
        static const float kCorner[4][2] = {{-160, -90}, {160, -90}, {-160, 90}, {160, 90}};
        for (int k = 0; k < 4; ++k) {
            const float px = x + c * kCorner[k][0] - s * kCorner[k][1];
            const float py = y + s * kCorner[k][0] + c * kCorner[k][1];
            corners[i][2 * k] = 2.0f * px / kWidth - 1.0f;
            corners[i][2 * k + 1] = 1.0f - 2.0f * py / kHeight;
        }
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners[i]);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    gl->glFinish();
}

// The recorded passes issued back to back into the target, finished.
void drawPasses(const RawTarget& target, const std::vector<RecordedPass>& passes) {
    static const float kWholeQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const float kWholeUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    OpenGLSuite* gl = target.gl;
    for (const RecordedPass& pass : passes) {
        if (pass.scissor) {
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(pass.box[0], pass.box[1], pass.box[2], pass.box[3]);
        } else {
            gl->glDisable(GL_SCISSOR_TEST);
        }
        switch (pass.kind) {
            case RecordedPass::kClear:
                gl->glClearColor(pass.colour[0], pass.colour[1], pass.colour[2], pass.colour[3]);
                gl->glClear(pass.mask);
                break;
            case RecordedPass::kDraw:
                if (pass.blend) {
                    gl->glEnable(GL_BLEND);
                } else {
                    gl->glDisable(GL_BLEND);
                }
                gl->glUniform1f(target.alphaLocation, pass.alpha);
                gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, pass.clip.data());
                gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, pass.uv.data());
                gl->glDrawArrays(pass.mode, 0, static_cast<GLsizei>(pass.clip.size() / 4));
                break;
            case RecordedPass::kCopy:
                // As TextureBoxCopy copies: the target drawn over the whole viewport into the
                // second texture, scissored to the box, blending off.
                gl->glBindFramebuffer(GL_FRAMEBUFFER, target.copyFramebuffer);
                gl->glDisable(GL_BLEND);
                gl->glUniform1f(target.alphaLocation, 1.0f);
                gl->glBindTexture(GL_TEXTURE_2D, target.textures[1]);
                gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kWholeQuad);
                gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kWholeUv);
                gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                gl->glBindTexture(GL_TEXTURE_2D, target.textures[0]);
                gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
                break;
        }
    }
    gl->glFinish();
}

void BM_RawSingleTarget(benchmark::State& state) {
    RawTarget target;
    if (target.context == nullptr) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // The first frame compiles the program's code.
    drawRawScene(target, 0);
    int64_t frames = 0;
    for (auto _ : state) drawRawScene(target, frames++);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_EngineAgainstRaw(benchmark::State& state) {
    Scene scene;
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context or scratch folder");
        return;
    }
    RenderManager& manager = *scene.manager;
    recordEngineFrame(manager);
    const std::vector<RecordedPass> passes = gRecording.passes;
    RawTarget target;
    if (target.context == nullptr) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // The first frames compile the programs' code.
    drawRawScene(target, 0);
    drawPasses(target, passes);
    using Clock = std::chrono::steady_clock;
    std::vector<double> engineTimes, rawTimes, passTimes;
    int64_t frames = 0;
    for (auto _ : state) {
        GLContextMakeCurrent(scene.context);
        const Clock::time_point engineStart = Clock::now();
        manager.setCurrentCompTime(TimeUnit(frames % static_cast<int64_t>(kFrames), kFps));
        manager.draw();
        Driver::GL()->glFinish();
        const Clock::time_point engineEnd = Clock::now();
        GLContextMakeCurrent(target.context);
        const Clock::time_point rawStart = Clock::now();
        drawRawScene(target, frames);
        const Clock::time_point rawEnd = Clock::now();
        drawPasses(target, passes);
        const Clock::time_point passEnd = Clock::now();
        engineTimes.push_back(std::chrono::duration<double>(engineEnd - engineStart).count());
        rawTimes.push_back(std::chrono::duration<double>(rawEnd - rawStart).count());
        passTimes.push_back(std::chrono::duration<double>(passEnd - rawEnd).count());
        ++frames;
    }
    GLContextMakeCurrent(scene.context);
    const double engine = median(engineTimes);
    const double raw = median(rawTimes);
    const double replay = median(passTimes);
    if (engine <= 0.0) return;
    state.counters["engine_fps"] = 1.0 / engine;
    state.counters["raw_fps"] = 1.0 / raw;
    state.counters["passes_fps"] = 1.0 / replay;
    state.counters["engine_share"] = raw / engine;
    state.counters["pass_efficiency"] = replay / engine;
    countPasses(state, passes);
}

}  // namespace

BENCHMARK(BM_CompositionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositionFrameFreshTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSingleTarget)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineAgainstRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
