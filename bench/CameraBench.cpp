// The headless camera preview's cost per frame: a 720 x 1280 canvas showing a 720 x 1280
// synthetic camera captured on request (as `tolvane preview --camera ... --headless` does: the
// picture painted, converted into the camera's texture, drawn and read back) next to the same
// canvas showing a still 720 x 1280 image, measured frame by frame in the same run. The counter
// "ratio" is camera / still; it should stay at or below 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraSourceProvider.h"
#include "Camera/CameraTemplateManager.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr double kRate = 30.0;

// One canvas drawn into its own frame target and read back, as the player's display thread does.
struct Canvas {
    explicit Canvas(void* glContext)
        : config(kWidth, kHeight, kRate, 100000ul, "camera", TemplateTypeBlank) {
        target.create(kWidth, kHeight);
        tree = std::make_unique<RenderContext>(
            &config, glContext, OffscreenFrameTarget::kContextFlip,
            OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
        tree->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f));
    }
    double frameMilliseconds() {
        const auto start = std::chrono::steady_clock::now();
        tree->draw();
        target.readPixels(picture);
        tree->stepForward();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    Config config;
    OffscreenFrameTarget target;
    std::unique_ptr<RenderContext> tree;
    PixelBuffer picture;
};

std::string writeStillImage() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const size_t pixel = i / 4;
        rgba[i] = static_cast<uint8_t>(pixel % kWidth);
        rgba[i + 1] = static_cast<uint8_t>(pixel / kWidth);
        rgba[i + 2] = 128;
        rgba[i + 3] = 255;
    }
    const std::string path = TempDirectory::filePath("camera-bench-still.png");
    PngImageWriter::writeFile(rgba.data(), kWidth, kHeight, static_cast<size_t>(kWidth) * 4, path);
    return path;
}

void BM_CameraToStillImage(benchmark::State& state) {
    void* glContext = GLContextGet(kWidth, kHeight, nullptr);
    if (glContext == nullptr || !GLContextMakeCurrent(glContext))
        return state.SkipWithError("no GL context");
    {
        Canvas camera(glContext);
        CameraSourceOptions options;
        options.device = "synthetic:720x1280:3080C0";
        options.captureOnRequest = true;
        auto provider = std::make_shared<CameraSourceProvider>(glContext, static_cast<int>(kRate),
                                                               1, true, options);
        provider->start();
        camera.tree->cameraTemplateManager()->setProvider(provider);

        Canvas still(glContext);
        const std::string id = still.tree->createAVFileSource(
            writeStillImage(), Unique::GenerateID(), 0.0, std::string(), false);
        still.tree->addAVLayer(still.tree->source(id));
        // Programs, textures and the first pictures are made before the timing.
        for (int k = 0; k < 3; ++k) {
            camera.frameMilliseconds();
            still.frameMilliseconds();
        }
        // Both canvases show what they should: the camera's colour, the image's blue of 128.
        const uint8_t* cameraPixel = camera.picture.row(kHeight / 2) + (kWidth / 2) * 4;
        const uint8_t* stillPixel = still.picture.row(kHeight / 2) + (kWidth / 2) * 4;
        if (cameraPixel[0] != 0x30 || cameraPixel[1] != 0x80 || cameraPixel[2] != 0xC0 ||
            stillPixel[2] != 128) {
            state.SkipWithError("a canvas does not show its picture");
        }
        double cameraTotal = 0;
        double stillTotal = 0;
        for (auto _ : state) {
            cameraTotal += camera.frameMilliseconds();
            stillTotal += still.frameMilliseconds();
        }
        const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
        state.counters["camera_ms"] = cameraTotal / frames;
        state.counters["still_ms"] = stillTotal / frames;
        state.counters["ratio"] = stillTotal > 0 ? cameraTotal / stillTotal : 0;
    }
    GLContextDoneUse(glContext);
}
BENCHMARK(BM_CameraToStillImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
