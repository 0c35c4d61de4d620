/*
 * Sets up a render manager over a blank configuration, puts pictures with effects into it and
 * returns what was drawn as top-down pixels. draw() renders the whole composition, while
 * runChain() runs a single layer on a given input into a destination of its own. Both read
 * textures bottom row first and flip them, so tests can index from the top left. Effect values
 * have to be set before the draw that should show them.
 */
#include "support/EffectScene.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

namespace {

constexpr double kSceneFps = 30.0;
// At 30 fps this makes the scene two seconds long.
constexpr unsigned long kSceneFrames = 60;

}  // namespace

EffectScene::EffectScene(int width, int height)
    : mWidth(width),
      mHeight(height),
      mConfig(std::make_unique<Config>(width, height, kSceneFps, kSceneFrames, "main",
                                       TemplateTypeBlank)) {
    mConfig->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    mRoot = std::make_unique<RenderManager>(mConfig.get(), false, 0u, -1);
}

EffectScene::~EffectScene() {
    // The manager was built on a raw pointer to the configuration, so it has to go first.
    mRoot.reset();
    mConfig.reset();
}

RenderAVLayer* EffectScene::addPicture(int width, int height,
                                       const std::function<Rgba8(int, int)>& pixel) {
    const std::string id = mRoot->createTextureSource(
        MakePicture(width, height, pixel), ColorFormatRGBA, width, height, Unique::GenerateID());
    return mRoot->addAVLayer(mRoot->source(id));
}

// An effect that could not be created leaves the layer as it was and comes back as null, which the
// caller has to check.
RenderEffect* EffectScene::addEffect(RenderAVLayer* layer, const std::string& matchName) {
    RenderEffect* effect = RenderEffectManager::createEffect(matchName, layer);
    if (effect != nullptr) layer->addEffect(effect);
    return effect;
}

DrawnPicture EffectScene::draw(double seconds) {
    DrawnPicture picture;
    picture.width = mWidth;
    picture.height = mHeight;
    picture.drawn = mRoot->draw(nullptr, TimeUnit(seconds, kSceneFps));
    std::shared_ptr<GLTexture> output = mRoot->getOutputTexture();
    // Without an output the pixels are left unfilled, though drawn still holds what the draw
    // returned.
    if (!output) return picture;
    const std::vector<Rgba8> bottomUp = ReadTexture(*output);
    picture.pixels.resize(bottomUp.size());
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            // At height 4, row 0 of the result comes from row 3 of the texture. The loops use the
            // scene's size, so the output has to be at least that large.
            picture.pixels[static_cast<size_t>(y) * mWidth + x] =
                bottomUp[static_cast<size_t>(mHeight - 1 - y) * mWidth + x];
        }
    }
    return picture;
}

DrawnPicture EffectScene::runChain(RenderAVLayer* layer, const std::shared_ptr<GLTexture>& input,
                                   double seconds) {
    DrawnPicture picture;
    const TimeUnit time(seconds, kSceneFps);
    mRoot->glGlobalSettings()->updateBeforeDraw(time);
    auto destination = std::make_shared<GLRenderDestination>(mWidth, mHeight);
    mRoot->frameBufferManager()->pushDestination(destination);
    layer->prepareForFrame(time);
    // The qualified call runs RenderLayer's own drawSelf even if the layer's class overrides it,
    // with the given input passed straight in.
    picture.drawn = layer->RenderLayer::drawSelf(input, time);
    // The result is fetched while the destination is still pushed, and the shared pointer keeps it
    // for the read-back. The pop comes before the early return, so the stack is balanced on
    // failure too.
    std::shared_ptr<GLTexture> result = destination->wantedTexture();
    mRoot->frameBufferManager()->popDestination();
    if (!picture.drawn || !result) return picture;
    // The size is taken from the result, as it need not be that of the scene.
    picture.width = result->width;
    picture.height = result->height;
    const std::vector<Rgba8> bottomUp = ReadTexture(*result);
    picture.pixels.resize(bottomUp.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                bottomUp[static_cast<size_t>(picture.height - 1 - y) * picture.width + x];
        }
    }
    return picture;
}

// A failed assertion records the key and ends only this function; the calling test runs on.
void SetEffectValue(RenderEffect& effect, const std::string& key, const PropertyValue& value) {
    std::shared_ptr<KeyframeStream> stream =
        effect.streamGroup()->getKeyframeStreamByMatchName(key);
    ASSERT_TRUE(stream) << key;
    // Keyframes are removed first, so that the default value is all the stream has left to give.
    stream->clearKeyframes();
    ASSERT_TRUE(stream->setDefaultValue(value)) << key;
}

void SetEffectValue(RenderEffect& effect, const std::string& key, double value) {
    SetEffectValue(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

}  // namespace TolvaneTest
