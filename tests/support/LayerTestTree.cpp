/*
 * Builds a blank, transparent composition for tests and takes it down in reverse order. The render
 * manager is built on a raw pointer to the config, so the config is made first and released last.
 */
#include "support/LayerTestTree.h"

#include "Render/Import/Model/TemplateType.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

LayerTestTree::LayerTestTree(int width, int height, double fps, double seconds)
    : mConfig(std::make_unique<Config>(
          width, height, fps, static_cast<unsigned long>(TimeUnit(seconds, fps).frame(true)),
          "test", TemplateTypeBlank)) {
    mConfig->setBackgroundColor(ColorT<float>(0, 0, 0, 0));
    mRoot = std::make_unique<RenderManager>(mConfig.get(), false, 0u, -1);
    mRoot->setCompDuration(TimeUnit(seconds, fps), false);
}

LayerTestTree::~LayerTestTree() {
    if (mDestination) mRoot->frameBufferManager()->popDestination();
    mDestination.reset();
    mRoot.reset();
    mConfig.reset();
}

void LayerTestTree::beginFrame() {
    mRoot->glGlobalSettings()->updateBeforeDraw(TimeUnit());
    // Only the first call pushes a destination; later frames draw into the same one, which matches
    // the destructor's single pop.
    if (!mDestination) {
        mDestination =
            std::make_shared<GLRenderDestination>(mRoot->compWidth(true), mRoot->compHeight(true));
        mRoot->frameBufferManager()->pushDestination(mDestination);
    }
}

}  // namespace TolvaneTest
