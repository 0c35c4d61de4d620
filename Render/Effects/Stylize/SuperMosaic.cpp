/*
 * Draws the input picture as mosaic cells with one generated shader program, chosen by shape,
 * transition and whether there is feathering. A frame runs in two steps: prepareForFrame loads the
 * animated values and derives the program key from them, then drawSelf fetches that program, turns
 * the values into uniforms and draws. drawSelf relies on the members and key left by the last
 * prepareForFrame, so it must not run first. Lengths given in layer pixels go through the parent's
 * resolution ratio before they reach the program.
 */
#include "Render/Effects/Stylize/SuperMosaic.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SuperMosaic> SuperMosaicHelper(SuperMosaic::kMatchName);

}  // namespace

void CalculateLineTransitionCorner(GLShader* shader, float angle, const Vec2i& size,
                                   const char* startName, const char* cornerName) {
    if (shader == nullptr || std::isnan(angle)) return;
    // fmod keeps the sign of its argument, so negative angles are shifted up by a full turn before
    // the quadrant is picked: -30 becomes 330 and takes the last branch, starting at (0, h).
    float a = std::fmod(angle, 360.0f);
    if (a < 0.0f) a += 360.0f;
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    if (a < 90.0f) {
        shader->setUniform2f(startName, 0.0f, 0.0f);
        // Opposite quadrants measure against the same diagonal and differ just in the start
        // corner: 45 and 225 degrees both send (0, 0, w, h), but start at (0, 0) and (w, h).
        shader->setUniform4f(cornerName, 0.0f, 0.0f, w, h);
    } else if (a < 180.0f) {
        shader->setUniform2f(startName, w, 0.0f);
        shader->setUniform4f(cornerName, w, 0.0f, 0.0f, h);
    } else if (a < 270.0f) {
        shader->setUniform2f(startName, w, h);
        shader->setUniform4f(cornerName, 0.0f, 0.0f, w, h);
    } else {
        shader->setUniform2f(startName, 0.0f, h);
        shader->setUniform4f(cornerName, w, 0.0f, 0.0f, h);
    }
}

const ParameterTable<SuperMosaic>& SuperMosaic::Parameters() {
    using Row = ParameterTable<SuperMosaic>::Row;
    // Rows must stay in the order of the Parameter enum, which addresses them by position from 0.
    // The number inside a row is a separate key: Feather is position 10 but has key 1010.
    static const ParameterTable<SuperMosaic> table({
        Row::Integer(1, "Shape Type", &SuperMosaic::mShapeType, 1),
        Row::Integer(2, "Size", &SuperMosaic::mSize, 10),
        Row::Number(3, "Ratio", &SuperMosaic::mRatio, 1.0),
        Row::Percent(4, "Size Random", &SuperMosaic::mSizeRandom, 0.0),
        Row::Integer(5, "Size Level", &SuperMosaic::mSizeLevel, 1),
        Row::Integer(6, "Size Random Seed", &SuperMosaic::mSizeRandomSeed, 0),
        Row::Percent(7, "Dissolve", &SuperMosaic::mDissolve, 0.0),
        Row::Integer(8, "Dissolve Random Seed", &SuperMosaic::mDissolveRandomSeed, 0),
        Row::Integer(9, "Transition Type", &SuperMosaic::mTransitionType, 1),
        Row::Percent(10, "Transition Progress", &SuperMosaic::mTransitionProgress, 0.0),
        Row::Integer(1010, "Feather", &SuperMosaic::mFeather, 0),
        Row::Number(12, "Direction", &SuperMosaic::mDirection, 0.0),
        Row::Integer(15, "Use Alpha", &SuperMosaic::mUseAlpha, 1),
    });
    return table;
}

SuperMosaic::SuperMosaic(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    // Choices, not amounts: between two keys the earlier choice holds.
    for (Parameter hold : {kShapeType, kTransitionType, kUseAlpha}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
}

// The clone builds its own programs.
SuperMosaic::SuperMosaic(const SuperMosaic& other) : RenderEffect(other), mKey(other.mKey) {}

SuperMosaic::~SuperMosaic() = default;

void SuperMosaic::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // Built after the load because it depends on three loaded values. An animated Feather that
    // rises from 0 to 1 therefore switches to another program at that frame.
    mKey = MosaicRenderParam{mShapeType, mTransitionType, mFeather > 0};
    RenderPass::prepareForFrame(time);
}

bool SuperMosaic::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    mPass.setOwnedProgram(mPrograms.getShader(mKey), kMatchName);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;

    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    const Vec2i canvas = EffectCanvasSize(*this);
    // The size sent as texSize comes from the layer's input when there is a layer. If either side
    // is not positive, the whole size falls back to the canvas rather than mixing the two.
    Vec2i in = layer != nullptr ? EffectConvertSize(*this, layer->layerSizeExtendData().inputSize)
                                : canvas;
    if (in.x <= 0 || in.y <= 0) in = canvas;

    // Cells narrower than a pixel would divide by zero in the program.
    const float s = static_cast<float>(mParent->convertByResolutionRatio(mSize));
    const float cellWidth = mRatio * s;
    // Written as a negated test so that a NaN width, which fails every comparison, also lands in
    // the logging branch.
    if (!(s >= 1.0f && cellWidth >= 1.0f)) {
        mSizeLog.once(*this, mSize, "Size %d (times Ratio) is below one pixel; cells of 1");
    } else {
        mSizeLog.clear();
    }
    const float height = std::max(s, 1.0f);
    // std::max(NaN, 1.0f) would return the NaN, hence the separate test. With a converted size of
    // 10 and Ratio 0.05 the raw width is 0.5, so the cell becomes 1 wide and stays 10 high.
    const float width = std::isnan(cellWidth) ? 1.0f : std::max(cellWidth, 1.0f);
    const int level = std::min(std::max(mSizeLevel, 0), kMaxSizeLevel);
    // The factor is 2 to the power of level: level 3 gives 8, so a normal cell 10 high has a
    // largest cell 80 high. Both sides take the same factor, which keeps the cell's proportions.
    const float grow = static_cast<float>(std::ldexp(1.0, level));

    // A Dissolve within a millionth of zero is sent as -0.1, below any non-negative share, instead
    // of as 0.
    shader->setUniform1f("fadePercent", std::fabs(mDissolve) <= 0.000001f ? -0.1f : mDissolve);
    shader->setUniform1f("sizeRandomSeed", static_cast<float>(mSizeRandomSeed));
    shader->setUniform1f("dissolveRandomSeed", static_cast<float>(mDissolveRandomSeed));
    shader->setUniform1f("dissolveTransitionPercent", mTransitionProgress);
    // Direction is negated here in radians and again in degrees for the corner helper. The two
    // signs must change together, or the sweep would start from a corner that does not match its
    // angle.
    shader->setUniform1f("linearTransitionAngle", mDirection * -kDegreesToRadians);
    CalculateLineTransitionCorner(shader, -mDirection, canvas, "linearTransitionStartPoint",
                                  "linearTransitionCorner");
    const float halfX = static_cast<float>(canvas.x) * 0.5f;
    const float halfY = static_cast<float>(canvas.y) * 0.5f;
    // Half the canvas diagonal, the radius at which a disc around the centre reaches the corners:
    // about 1101.5 for 1920 by 1080.
    shader->setUniform1f("maxSideLength", std::sqrt(halfX * halfX + halfY * halfY));
    shader->setUniform1f("sizeLevel", static_cast<float>(level));
    shader->setUniform1f("sizeRandomLimit", mSizeRandom);
    shader->setUniform1f("dissolveFeather",
                         static_cast<float>(mParent->convertByResolutionRatio(mFeather)));
    shader->setUniform1f("useAlpha", mUseAlpha != 0 ? 1.0f : 0.0f);
    shader->setUniform2f("normalBlockSize", width, height);
    shader->setUniform2f("maxBlockSize", width * grow, height * grow);
    shader->setUniform2f("texSize", static_cast<float>(in.x), static_cast<float>(in.y));
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
