// A composition for effect tests that need the real layer path: effects that read another layer
// of their composition, or grow their layer's texture. The scene is a render manager of a given
// size (transparent background, 30 fps, 2 s) to which pictures are added as layers centred in
// it; draw() renders a frame through the composition and reads the result back top row first.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/EffectTestSupport.h"

namespace TolvaneTest {

class EffectScene {
public:
    EffectScene(int width, int height);
    ~EffectScene();

    EffectScene(const EffectScene&) = delete;
    EffectScene& operator=(const EffectScene&) = delete;

    Tolvane::Core::RenderManager& root() { return *mRoot; }

    // A layer on top of the others showing a w x h picture (pixel(x, y), y from the top),
    // centred in the composition.
    Tolvane::Core::RenderAVLayer* addPicture(int width, int height,
                                             const std::function<Rgba8(int, int)>& pixel);
    // The effect of that match name from the registry, added to the layer's chain.
    Tolvane::Core::RenderEffect* addEffect(Tolvane::Core::RenderAVLayer* layer,
                                           const std::string& matchName);
    // The composition's picture at the time.
    DrawnPicture draw(double seconds = 0.0);
    // The layer's effect chain alone on input at the time (the layer's per-frame reset, then its
    // effects, as the layer runs them): the result texture at its grown size, top row first;
    // drawn is false when no effect drew.
    DrawnPicture runChain(Tolvane::Core::RenderAVLayer* layer,
                          const std::shared_ptr<Tolvane::Core::GLTexture>& input,
                          double seconds = 0.0);

private:
    int mWidth;
    int mHeight;
    std::unique_ptr<Tolvane::Core::Config> mConfig;
    std::unique_ptr<Tolvane::Core::RenderManager> mRoot;
};

// Makes value the constant of the effect's stream of that key (keyframes removed).
void SetEffectValue(Tolvane::Core::RenderEffect& effect, const std::string& key,
                    const Tolvane::Core::PropertyValue& value);
void SetEffectValue(Tolvane::Core::RenderEffect& effect, const std::string& key, double value);

}  // namespace TolvaneTest
