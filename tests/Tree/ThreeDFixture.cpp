/*
 * Builds a render tree from a blank configuration, draws it and hands its pixels to the tests. The
 * drawing and the solids use mManager unchecked, so makeTree, or a subclass that fills the same
 * members itself, has to run first.
 */
#include "ThreeDFixture.h"

#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

// The manager was given a raw pointer to the configuration and the context of mGL, so it goes
// before both.
void TreeTest::TearDown() {
    mManager.reset();
    mConfig.reset();
    GLTest::TearDown();
}

void TreeTest::makeTree(int width, int height, double fps, unsigned long frames) {
    mWidth = width;
    mHeight = height;
    mFps = fps;
    mConfig = std::make_unique<Config>(width, height, fps, frames, "main", TemplateTypeBlank);
    mConfig->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    mManager = std::make_unique<RenderManager>(mConfig.get(), mGL ? mGL->context() : nullptr, false,
                                               0, -1);
}

std::vector<Rgba8> TreeTest::drawAt(double seconds) {
    mManager->draw(nullptr, TimeUnit(seconds, mFps));
    std::shared_ptr<GLTexture> output = mManager->getOutputTexture();
    return output ? ReadTexture(*output) : std::vector<Rgba8>();
}

// Rows are stored bottom first: at height 16, y 0 reads row 15. An index past the end, as with an
// empty picture, gives transparent black.
Rgba8 TreeTest::at(const std::vector<Rgba8>& pixels, int x, int y) const {
    const size_t index = static_cast<size_t>(mHeight - 1 - y) * mWidth + x;
    return index < pixels.size() ? pixels[index] : Rgba8{0, 0, 0, 0};
}

AVSource* TreeTest::solid(ColorT<float> color, int width, int height) {
    const std::string id =
        mManager->createSolidSource(color, width, height, Unique::GenerateID(), "");
    return mManager->source(id);
}

RenderAVLayer* TreeTest::addSolid(ColorT<float> color, int width, int height) {
    return mManager->addAVLayer(solid(color, width, height));
}

}  // namespace TolvaneTest
