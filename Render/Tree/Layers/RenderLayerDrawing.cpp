// The layer's effect chain: the layer's picture enters the first enabled, supported effect and
// every effect draws into a fresh pooled texture that becomes the next effect's input.
//
// Effects that draw outside the layer (blurs, corner pin, motion tile...) grow the layer's
// LayerSizeExtendData from their prepareForFrame; the chain allocates each output at the grown
// size and accumulates the origin shift in mExtendShift, which the compositor applies through
// getCurrentWorldAETransformWithLocal. Collapsed and adjustment layers run their effects at the
// composition's size instead.
//
// Sizes in the record are unscaled layer pixels; only the textures are scaled by the tree's
// resolution ratio. Textures of effects that drew nothing go back to the pool when released, so
// the chain holds at most the input, the current result and one new texture.
#include <cmath>

#include "Render/GPU/DrawingScope.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

namespace {

// A step offset smaller than this moves nothing.
constexpr float kOffsetEpsilon = 1e-6f;

bool hasStep(const LayerSizeExtendData& data) {
    return data.inputSize != data.size || std::fabs(data.stepOffset.x) > kOffsetEpsilon ||
           std::fabs(data.stepOffset.y) > kOffsetEpsilon;
}

void resetToBase(LayerSizeExtendData& data) {
    data.size = data.baseSize;
    data.inputSize = data.baseSize;
    data.offset = Vec2T<float>(0.0f, 0.0f);
    data.stepOffset = Vec2T<float>(0.0f, 0.0f);
}

}  // namespace

void RenderLayer::prepareForFrame(const TimeUnit& time) {
    RenderPass::prepareForFrame(time);
    mExtendShift = Vec2T<float>(0.0f, 0.0f);
    resetToBase(mSizeExtendData);
    setSize(mSizeExtendData.baseSize.x, mSizeExtendData.baseSize.y);
}

bool RenderLayer::draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    // Pictures the GL driver refuses while it draws (for its effects, styles, masks or matte)
    // are named after it; the compositions it shows name their own.
    const DrawingScope scope(DrawingScope::Kind::kLayer, mLayerID);
    return RenderPass::draw(input, time);
}

void RenderLayer::unprepare() {
    for (RenderEffect* effect : mEffects) effect->unprepare();
    RenderPass::unprepare();
}

bool RenderLayer::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (numValidEffects() == 0) return false;
    std::shared_ptr<GLFrameBufferManager> frameBuffers = frameBufferManager();
    std::shared_ptr<RenderSettings> settings = renderSettings();
    std::shared_ptr<GLRenderDestination> destination =
        frameBuffers ? frameBuffers->currentDestination() : nullptr;
    if (!destination || !settings) {
        ZELogError("Layer %s: effects need a render destination of the tree", mLayerID.c_str());
        return false;
    }

    const TimeUnit local = parentTimeToLocalTime(time);
    const bool compositionSize = isCollapse() || isAdjustmentLayer();
    int savedWidth = 0;
    int savedHeight = 0;
    if (compositionSize) {
        savedWidth = width(false);
        savedHeight = height(false);
        const int compW = mParentComp != nullptr ? mParentComp->width(false) : savedWidth;
        const int compH = mParentComp != nullptr ? mParentComp->height(false) : savedHeight;
        setSize(compW, compH);
        mSizeExtendData.reset(Vec2i(compW, compH));
    } else {
        // The offset left by the previous draw (zero when prepareForFrame ran since).
        mLayerLocalTransform.translate(mSizeExtendData.offset.x, mSizeExtendData.offset.y, 0.0f);
        resetToBase(mSizeExtendData);
        setSize(mSizeExtendData.baseSize.x, mSizeExtendData.baseSize.y);
    }

    std::shared_ptr<GLTexture> current = input;
    bool drew = false;
    for (RenderEffect* effect : mEffects) {
        if (!effect->streamGroup()->enabled() || !effect->supported()) continue;
        if (!compositionSize) mSizeExtendData.stepOffset = Vec2T<float>(0.0f, 0.0f);
        effect->prepareForFrame(local);
        const Vec2i textureSize(convertByResolutionRatio(mSizeExtendData.size.x),
                                convertByResolutionRatio(mSizeExtendData.size.y));
        std::shared_ptr<GLTexture> output = generateTexture(textureSize.x, textureSize.y);
        if (!output) {
            ZELogError("Layer %s: no %d x %d texture for effect %s", mLayerID.c_str(),
                       textureSize.x, textureSize.y, effect->matchName().c_str());
            continue;
        }
        destination->setTexture(output);
        if (effect->drawSelf(current, local)) {
            std::shared_ptr<GLTexture> drawn = destination->texture();
            current = drawn ? drawn : output;
            drew = true;
        }
        if (!compositionSize && hasStep(mSizeExtendData)) {
            mExtendShift.x -= mSizeExtendData.stepOffset.x;
            mExtendShift.y -= mSizeExtendData.stepOffset.y;
            mSizeExtendData.inputSize = mSizeExtendData.size;
        }
    }

    // The destination keeps the result, not the unused output of an effect that drew nothing.
    if (drew) destination->setTexture(current);
    if (compositionSize) {
        setSize(savedWidth, savedHeight);
        mSizeExtendData.reset(Vec2i(savedWidth, savedHeight));
    } else {
        setSize(mSizeExtendData.size.x, mSizeExtendData.size.y);
    }
    return drew;
}

LayerSizeExtendData RenderLayer::calculateFinalSize(const TimeUnit& parentTime,
                                                    Mat4T<float>& matrix) {
    LayerSizeExtendData record = mSizeExtendData;
    resetToBase(record);
    const TimeUnit local = parentTimeToLocalTime(parentTime);
    for (RenderEffect* effect : mEffects) {
        effect->willExtendLayerSize(record, local);
        if (hasStep(record)) record.inputSize = record.size;
    }
    matrix.translate(-record.offset.x, -record.offset.y, 0.0f);
    return record;
}

}  // namespace Tolvane::Core
