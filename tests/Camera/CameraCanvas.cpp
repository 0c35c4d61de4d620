/*
 * Draws camera frames and lets tests inspect their pixels. Each draw renders, copies the output
 * texture into mPixels and then advances the clock, so at() answers from that copy until the next
 * draw. SyntheticCamera supplies an already started provider, and BlockNumber decodes a pixel that
 * at() returned.
 */
#include "CameraCanvas.h"

#include "Camera/CameraTemplateManager.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/TemplateType.h"

using namespace Tolvane::Core;
using TolvaneTest::Rgba8;

namespace CameraTest {

CameraCanvas::CameraCanvas(void* glContext, int width, int height,
                           std::shared_ptr<CameraSourceProvider> provider)
    : mWidth(width), mHeight(height), mProvider(std::move(provider)) {
    mConfig = std::make_unique<Config>(width, height, 10.0, 1000ul, "camera", TemplateTypeBlank);
    // Transparent, so that a frame without a picture shows as such.
    mConfig->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    mContext = std::make_unique<RenderContext>(mConfig.get(), glContext, false, 0u, -1);
    mContext->cameraTemplateManager()->setProvider(mProvider);
}

CameraCanvas::~CameraCanvas() {
    // The context holds a raw pointer to the config, so it goes first.
    mContext.reset();
    mConfig.reset();
}

void CameraCanvas::draw() {
    mContext->draw();
    std::shared_ptr<GLTexture> output = mContext->getOutputTexture();
    mPixels = output ? TolvaneTest::ReadTexture(*output) : std::vector<Rgba8>();
    mContext->stepForward();
}

Rgba8 CameraCanvas::at(int x, int y) const {
    // Before the first draw, or after one without an output texture, mPixels is empty and reads as
    // transparent black.
    if (mPixels.size() != static_cast<size_t>(mWidth) * mHeight) return Rgba8{{0, 0, 0, 0}};
    // The texture holds the picture the GL way up: its first row is the picture's bottom row.
    return mPixels[static_cast<size_t>(mHeight - 1 - y) * mWidth + x];
}

std::shared_ptr<CameraSourceProvider> SyntheticCamera(const std::string& colour, int frameRate,
                                                      bool onRequest) {
    CameraSourceOptions options;
    options.device = "synthetic:480x640:" + colour;
    options.captureOnRequest = onRequest;
    auto provider = std::make_shared<CameraSourceProvider>(nullptr, frameRate, 0, false, options);
    provider->start();
    return provider;
}

int BlockNumber(const Rgba8& pixel) {
    // Plain 00FF00 has blue 0 and gives -1; red 44 with green 1 gives 44 + 256 = 300.
    if (pixel[2] != 255 || pixel[3] != 255) return -1;
    return pixel[0] + 256 * pixel[1];
}

}  // namespace CameraTest
