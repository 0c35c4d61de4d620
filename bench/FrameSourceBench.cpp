// Frame-source speed at 1280x720, in frames per second (items_per_second):
//  - decoding an H.264 clip through the video frame source into its GL texture (upload
//    finished with glFinish, so the texture is really filled);
//  - reading 720p frames back from a texture with glReadPixels and encoding them to H.264.
// GL runs on whatever EGL offers (llvmpipe on machines without a GPU). The clip is written by
// the bench itself with the project's writer.
#include <benchmark/benchmark.h>

#include "BenchClip.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

constexpr int kWidth = kClipWidth;
constexpr int kHeight = kClipHeight;
constexpr int kFps = kClipFps;
constexpr int kClipFrames = 90;

MovieWriterSettings settings720p() {
    MovieWriterSettings s = clipSettings();
    s.videoBitRate = 4000000;
    return s;
}

const std::string& clip() {
    static const std::string path = writeClip("framesource720p.mp4", kClipFrames, settings720p());
    return path;
}

// A pooled GL context current on the benchmark's thread for the scope.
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

void BM_VideoSourceDecodeToTexture720p(benchmark::State& state) {
    CurrentContext gl;
    if (gl.get() == nullptr || clip().empty()) {
        state.SkipWithError("no GL context or no clip");
        return;
    }
    int64_t frames = 0;
    {
        VideoSourceProvider provider(clip(), gl.get());
        std::shared_ptr<GLTexture> texture;
        for (auto _ : state) {
            if (!provider.readNextFrame(nullptr) &&
                !provider.readFrame(nullptr, TimeUnit(0.0, double(kFps)))) {
                state.SkipWithError("decoding failed");
                break;
            }
            if (!provider.updateTextureWithCurrentFrameData(nullptr, texture)) {
                state.SkipWithError("texture update failed");
                break;
            }
            Driver::GL()->glFinish();
            ++frames;
        }
    }  // the provider deletes its texture while the context is current
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_VideoSourceDecodeToTexture720p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextureReadbackEncode720p(benchmark::State& state) {
    CurrentContext gl;
    if (gl.get() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    OpenGLSuite* g = Driver::GL();
    PixelBuffer source;
    source.allocate(kWidth, kHeight, PixelFormat::RGBA);
    paintClipFrame(source, 0);
    const GLTexture texture = CreateTexture(kWidth, kHeight, true, source.data());
    GLuint framebuffer = 0;
    g->glGenFramebuffers(1, &framebuffer);
    g->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);

    MovieWriterSettings s = settings720p();
    s.inputFormat = PixelFormat::RGBA;
    MovieWriter writer;
    PixelBuffer frame;
    frame.allocate(kWidth, kHeight, PixelFormat::RGBA);  // 1280 x 4 bytes: rows are packed
    int64_t k = 0;
    if (!writer.open(TempDirectory::filePath("framesource-encode.mp4"), s)) {
        state.SkipWithError("cannot open the writer");
    } else {
        g->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (auto _ : state) {
            g->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            if (!writer.appendVideoFrame(frame, MediaTime(k, kFps))) {
                state.SkipWithError("encoding failed");
                break;
            }
            ++k;
        }
        if (!writer.finish()) state.SkipWithError("finishing failed");
    }
    g->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g->glDeleteFramebuffers(1, &framebuffer);
    DeleteTexture(texture);
    state.SetItemsProcessed(k);
}
BENCHMARK(BM_TextureReadbackEncode720p)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
