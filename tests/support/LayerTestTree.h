// A render tree for layer tests: a render manager (the main composition) of a given size, rate
// and length over a blank canvas. GPU tests call beginFrame, which prepares the tree's GL
// state and pushes a render destination for effect chains to draw into.
#pragma once

#include <memory>

#include "Render/GPU/GLRenderDestination.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace TolvaneTest {

class LayerTestTree {
public:
    LayerTestTree(int width, int height, double fps = 30.0, double seconds = 10.0);
    ~LayerTestTree();

    LayerTestTree(const LayerTestTree&) = delete;
    LayerTestTree& operator=(const LayerTestTree&) = delete;

    Tolvane::Core::RenderManager& root() { return *mRoot; }
    Tolvane::Core::RenderManager* operator->() { return mRoot.get(); }

    // Adds the layer to the top of the content band; the tree owns it.
    template <typename Layer>
    Layer* add(Layer* layer) {
        mRoot->addLayer(layer, false, Tolvane::Core::GroupContent);
        return layer;
    }

    // updateBeforeDraw, then a destination of the composition size on the framebuffer stack.
    void beginFrame();

private:
    // A blank canvas of the tree's size, rate and length: the tree is valid and owns what
    // registers with it.
    std::unique_ptr<Tolvane::Core::Config> mConfig;
    std::unique_ptr<Tolvane::Core::RenderManager> mRoot;
    std::shared_ptr<Tolvane::Core::GLRenderDestination> mDestination;
};

}  // namespace TolvaneTest
