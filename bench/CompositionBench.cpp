// Frames per second of a 1280 x 720 composition of ten image layers, each moved by keyframes,
// rotated, scaled and half transparent, drawn by the render manager on the machine's OpenGL ES
// (llvmpipe in CI). Each frame ends with glFinish, so the rate counts finished pictures.
//
// In the same run: the scene with every layer drawn into a fresh texture over a full copy of the
// picture (the composition's in-place drawing off), and a raw program drawing the same scene
// into one target with GL blending (the bound for the engine; engine fps / raw fps is its share).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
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

void runEngine(benchmark::State& state, bool inPlace) {
    Scene scene;
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context or scratch folder");
        return;
    }
    RenderManager& manager = *scene.manager;
    manager.setCompositeInPlace(inPlace);
    int64_t frames = 0;
    for (auto _ : state) {
        manager.setCurrentCompTime(TimeUnit(frames % static_cast<int64_t>(kFrames), kFps));
        manager.draw();
        Driver::GL()->glFinish();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_CompositionFrame(benchmark::State& state) { runEngine(state, true); }
void BM_CompositionFrameFreshTextures(benchmark::State& state) { runEngine(state, false); }

GLuint compileShader(OpenGLSuite* gl, GLenum kind, const char* text) {
    const GLuint shader = gl->glCreateShader(kind);
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    return shader;
}

// The same scene drawn by plain GL into one target: the solid as a clear, each layer as one
// textured quad blended by GL (the layer picture is opaque, so straight-alpha blending over the
// opaque background is exact).
void BM_RawSingleTarget(benchmark::State& state) {
    void* context = GLContextGet(kWidth, kHeight, nullptr);
    if (context == nullptr || !GLContextMakeCurrent(context)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    OpenGLSuite* gl = Driver::GL();
    GLuint textures[2];
    gl->glGenTextures(2, textures);
    const std::vector<unsigned char> pixels = layerPixels();
    gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 320, 180, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, textures[1]);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    const GLuint program = gl->glCreateProgram();
    const GLuint vs = compileShader(gl, GL_VERTEX_SHADER,
                                    "attribute vec2 position; attribute vec2 uv; varying vec2 v;"
                                    "void main() { v = uv; gl_Position = vec4(position, 0, 1); }");
    const GLuint fs = compileShader(gl, GL_FRAGMENT_SHADER,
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
    gl->glUniform1f(gl->glGetUniformLocation(program, "alpha"), 0.5f);
    gl->glViewport(0, 0, kWidth, kHeight);
    gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
    gl->glEnable(GL_BLEND);
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    static const float kUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kUv);
    float corners[8];
    int64_t frames = 0;
    for (auto _ : state) {
        const double seconds = static_cast<double>(frames % static_cast<int64_t>(kFrames)) / kFps;
        gl->glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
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
                corners[2 * k] = 2.0f * px / kWidth - 1.0f;
                corners[2 * k + 1] = 1.0f - 2.0f * py / kHeight;
            }
            gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl->glFinish();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    gl->glDisable(GL_BLEND);
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glUseProgram(0);
    gl->glDeleteProgram(program);
    gl->glDeleteShader(vs);
    gl->glDeleteShader(fs);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    gl->glDeleteTextures(2, textures);
    GLContextDoneUse(context);
}

}  // namespace

BENCHMARK(BM_CompositionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositionFrameFreshTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSingleTarget)->Unit(benchmark::kMillisecond)->UseRealTime();
