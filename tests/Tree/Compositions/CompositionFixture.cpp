/*
 * Builds a render tree, draws its main composition and hands the pixels back for lookup by
 * coordinate. makeTree has to run first: drawing, read-back and new sources go through mManager,
 * and the lookup uses the size stored there. The manager keeps working on a raw pointer to
 * mConfig, so the config must outlive it.
 */
#include "CompositionFixture.h"

#include <vector>

#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/Compositions/RenderSettings.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

void CompositionTest::TearDown() {
    // Manager first, then the config it was given, and both before the base class's own teardown.
    mManager.reset();
    mConfig.reset();
    GLTest::TearDown();
}

void CompositionTest::makeTree(int width, int height, double fps, unsigned long frames,
                               ColorT<float> background, float resolutionRatio) {
    mWidth = width;
    mHeight = height;
    mFps = fps;
    // On a second call the old manager has to go while its config still exists, as the next line
    // destroys that config.
    mManager.reset();
    mConfig = std::make_unique<Config>(width, height, fps, frames, "main", TemplateTypeBlank);
    mConfig->setBackgroundColor(background);
    mConfig->getSettings()->setResolutionRatio(resolutionRatio);
    mManager = std::make_unique<RenderManager>(mConfig.get(), mGL ? mGL->context() : nullptr, false,
                                               0, -1);
}

std::vector<Rgba8> CompositionTest::readOutput() {
    std::shared_ptr<GLTexture> output = mManager->getOutputTexture();
    if (!output) return {};
    return ReadTexture(*output);
}

std::vector<Rgba8> CompositionTest::drawAt(double seconds) {
    mManager->draw(nullptr, TimeUnit(seconds, mFps));
    return readOutput();
}

std::vector<Rgba8> CompositionTest::drawCurrent() {
    mManager->draw();
    return readOutput();
}

Rgba8 CompositionTest::at(const std::vector<Rgba8>& pixels, int x, int y) const {
    // Rows are stored bottom first: in a 100 x 100 picture (30, 50) is at (99 - 50) x 100 + 30 =
    // 4930. An index past the end, as after an empty read-back, gives transparent black.
    const size_t index = static_cast<size_t>(mHeight - 1 - y) * mWidth + x;
    return index < pixels.size() ? pixels[index] : Rgba8{0, 0, 0, 0};
}

AVSource* CompositionTest::solid(ColorT<float> color, int width, int height) {
    const std::string id =
        mManager->createSolidSource(color, width, height, Unique::GenerateID(), "");
    return mManager->source(id);
}

std::string WritePng(const std::string& path, int width, int height,
                     const std::vector<Rgba8>& topFirst) {
    ImageLoader::instance()->saveToImage(reinterpret_cast<const unsigned char*>(topFirst.data()),
                                         width, height, width * 4, path, false);
    return path;
}

std::string WriteSolidPng(const std::string& path, int width, int height, Rgba8 colour) {
    return WritePng(path, width, height,
                    std::vector<Rgba8>(static_cast<size_t>(width) * height, colour));
}

}  // namespace TolvaneTest
