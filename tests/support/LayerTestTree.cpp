#include "support/LayerTestTree.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

LayerTestTree::LayerTestTree(int width, int height, double fps, double seconds)
    : mRoot(std::make_unique<RenderManager>(nullptr, false, 0u, -1)) {
    mRoot->setCompSize(width, height);
    mRoot->setFrameRate(fps);
    mRoot->setCompDuration(TimeUnit(seconds, fps), false);
}

LayerTestTree::~LayerTestTree() {
    if (mDestination) mRoot->frameBufferManager()->popDestination();
    mDestination.reset();
    mRoot.reset();
}

void LayerTestTree::beginFrame() {
    mRoot->glGlobalSettings()->updateBeforeDraw(TimeUnit());
    if (!mDestination) {
        mDestination = std::make_shared<GLRenderDestination>(mRoot->compWidth(true),
                                                             mRoot->compHeight(true));
        mRoot->frameBufferManager()->pushDestination(mDestination);
    }
}

}  // namespace TolvaneTest
