/*
 * Gives a parentless layer of the requested size a blank canvas as its GPU state and runs one
 * pre-draw update at once, so a test can draw straight after construction.
 */
#include "support/GLTestTree.h"

#include "Render/Import/Model/Config.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

GLTestTree::GLTestTree(int width, int height) : RenderLayer(nullptr, 0) {
    setSize(width, height);
    Config config(width, height, 30.0, 1, "test", TemplateTypeBlank);  // a blank canvas
    mSettings = std::make_shared<GLGlobalSettings>(&config);
    beginFrame();
}

GLTestTree::~GLTestTree() = default;

void GLTestTree::beginFrame() { mSettings->updateBeforeDraw(TimeUnit()); }

}  // namespace TolvaneTest
