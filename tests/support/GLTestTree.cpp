#include "support/GLTestTree.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

GLTestTree::GLTestTree(int width, int height) : RenderLayer(nullptr, 0) {
    setSize(width, height);
    mSettings = std::make_shared<GLGlobalSettings>();
    mRenderSettings = std::make_shared<RenderSettings>();
    beginFrame();
}

GLTestTree::~GLTestTree() = default;

void GLTestTree::beginFrame() { mSettings->updateBeforeDraw(TimeUnit()); }

}  // namespace TolvaneTest
