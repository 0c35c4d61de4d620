#include "Render/Effects/Blur/GaussianBlurEffect.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GaussianBlurEffect> GaussianBlurEffectHelper(GaussianBlurEffect::kMatchName);
RenderEffectRegistrar<GaussianBlurEffect> FastBlurEffect("ADBE Fast Blur");
RenderEffectRegistrar<GaussianBlurEffect> BoxBlurEffect("ADBE Box Blur2");
RenderEffectRegistrar<GaussianBlurEffect> GaussianBlur2Effect("ADBE Gaussian Blur 2");
RenderEffectRegistrar<GaussianBlurEffect> GaussianBlurLegacyEffect("ADBE Gaussian Blur");

// The first parameter of each blur the effect stands in for.
const char* const kAliasKeys[] = {"ADBE Box Blur2-0001", "ADBE Gaussian Blur 2-0001",
                                  "ADBE Gaussian Blur-0001", "ADBE Fast Blur-0001"};

// Numbers in the generated shaders: four significant digits.
constexpr int kDigits = 4;

std::string lit(float value) { return GaussianBlurKernel::literal(value, kDigits); }

}  // namespace

const ParameterTable<GaussianBlurEffect>& GaussianBlurEffect::Parameters() {
    using Row = ParameterTable<GaussianBlurEffect>::Row;
    static const ParameterTable<GaussianBlurEffect> table({
        Row::Number(1, "Blur Scale", &GaussianBlurEffect::mBlurScale, 0.0),
    });
    return table;
}

GaussianBlurEffect::GaussianBlurEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mColor(-1.0f, -1.0f, -1.0f, -1.0f) {
    Parameters().create(*mStreamGroup, mParameters);
    addMatchNameForStream();
}

GaussianBlurEffect::GaussianBlurEffect(const GaussianBlurEffect& other)
    : RenderEffect(other),
      mColor(other.mColor),
      mKernel(other.mKernel),
      mUseOwnSize(other.mUseOwnSize),
      mBlurScale(other.mBlurScale) {
    addMatchNameForStream();
}

GaussianBlurEffect::~GaussianBlurEffect() { deleteGLObjects(); }

void GaussianBlurEffect::addMatchNameForStream() {
    const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(kBlurScale);
    if (!stream) return;
    for (const char* key : kAliasKeys) mStreamGroup->addMatchNameForStream(key, stream);
}

void GaussianBlurEffect::setBlurScale(float px) {
    mParameters.setConstant(kBlurScale,
                            PropertyValue(static_cast<double>(px), PropertyValue::kNumber));
}

float GaussianBlurEffect::calculateSampleRadiusAndSigmaFromPixel(float px) {
    return mKernel.setFromPixel(px);
}

bool GaussianBlurEffect::colorMode() const {
    return mColor.r >= 0.0f && mColor.g >= 0.0f && mColor.b >= 0.0f && mColor.a >= 0.0f;
}

void GaussianBlurEffect::setColor(const ColorT<float>& color) {
    if (mColor.equal(color)) return;
    mColor = color;
    mDirty = true;
}

void GaussianBlurEffect::setRect(const RectT<float>& rect) {
    if (mRect == rect) return;
    mRect = rect;
    mRectDirty = true;
}

std::string GaussianBlurEffect::getVertexFunction() const {
    std::ostringstream s;
    s << "attribute vec2 position;\n"
         "uniform vec2 texelOffset;\n"
         "uniform vec2 viewSize;\n"
         "uniform lowp float flip;\n"
         "varying vec2 textureCoords;\n";
    const int varyingPairs = mKernel.sampleRadius > 0 ? mKernel.varyingPairCount() : 0;
    if (mKernel.sampleRadius > 0) {
        s << "varying vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n";
    }
    s << "void main() {\n"
         "    gl_Position = vec4(2.0 * position.x - 1.0, 1.0 - 2.0 * position.y, 0.0, 1.0);\n"
         "    vec2 coords = vec2(position.x, (1.0 - position.y) * sign(flip) + step(flip, 0.0));\n"
         "    textureCoords = coords;\n";
    if (mKernel.sampleRadius > 0) {
        std::vector<float> pairWeights;
        std::vector<float> pairOffsets;
        GaussianBlurKernel::mergePairs(mKernel.weights(), pairWeights, pairOffsets);
        s << "    vec2 singleStepOffset = texelOffset / viewSize;\n"
             "    blurCoordinates[0] = coords;\n";
        for (int k = 0; k < varyingPairs; ++k) {
            s << "    blurCoordinates[" << 2 * k + 1 << "] = coords + singleStepOffset * "
              << lit(pairOffsets[k]) << ";\n"
              << "    blurCoordinates[" << 2 * k + 2 << "] = coords - singleStepOffset * "
              << lit(pairOffsets[k]) << ";\n";
        }
    }
    s << "}\n";
    return s.str();
}

std::string GaussianBlurEffect::getFragmentFunction() const {
    std::ostringstream s;
    s << "varying highp vec2 textureCoords;\n"
         "uniform sampler2D texture_q1k;\n"
         "uniform highp vec2 texelOffset;\n"
         "uniform highp vec2 viewSize;\n"
         "uniform vec4 color;\n";
    if (mKernel.sampleRadius <= 0) {
        s << "void main() {\n"
             "    vec4 texel = texture2D(texture_q1k, textureCoords);\n";
        s << (colorMode() ? "    gl_FragColor = vec4(color.rgb, texel.a);\n"
                          : "    gl_FragColor = texel;\n");
        s << "}\n";
        return s.str();
    }
    const std::vector<float> weights = mKernel.weights();
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(weights, pairWeights, pairOffsets);
    const int pairs = mKernel.pairCount();
    const int varyingPairs = mKernel.varyingPairCount();
    s << "varying highp vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n"
      << "void main() {\n"
      << "    lowp vec4 sum = texture2D(texture_q1k, blurCoordinates[0]) * " << lit(weights[0])
      << ";\n";
    for (int k = 0; k < varyingPairs; ++k) {
        s << "    sum += (texture2D(texture_q1k, blurCoordinates[" << 2 * k + 1
          << "]) + texture2D(texture_q1k, blurCoordinates[" << 2 * k + 2 << "])) * "
          << lit(pairWeights[k]) << ";\n";
    }
    if (pairs > varyingPairs) {
        s << "    highp vec2 singlStepOffset = texelOffset / viewSize;\n";
        for (int k = varyingPairs; k < pairs; ++k) {
            s << "    sum += (texture2D(texture_q1k, blurCoordinates[0] + singlStepOffset * "
              << lit(pairOffsets[k])
              << ") + texture2D(texture_q1k, blurCoordinates[0] - singlStepOffset * "
              << lit(pairOffsets[k]) << ")) * " << lit(pairWeights[k]) << ";\n";
        }
    }
    if (colorMode()) {
        s << "    gl_FragColor = vec4(color.rgb, sum.a);\n";
    } else {
        s << "    if (texelOffset.x == 1.0 && sum.a != 0.0) {\n"
             "        gl_FragColor = vec4(sum.rgb / sum.a, sum.a);\n"
             "    } else {\n"
             "        gl_FragColor = sum;\n"
             "    }\n";
    }
    s << "}\n";
    return s.str();
}

void GaussianBlurEffect::prepareForFrame(const TimeUnit& time) {
    RenderPass::prepareForFrame(time);
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const float ratio = mParent != nullptr ? mParent->resolutionRatio() : 1.0f;
    const float scaled = mBlurScale * ratio;
    if (GaussianBlurKernel::roundSize(scaled) != mKernel.sigma) {
        mKernel.setFromPixel(scaled);
        mDirty = true;
    }
    if (mRectBuffer == 0) Driver::GL()->glGenBuffers(1, &mRectBuffer);
}

Vec2i GaussianBlurEffect::effectSize() const {
    if (mUseOwnSize) return Vec2i(width(false), height(false));
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        const Vec2i& extended = layer->layerSizeExtendData().size;
        if (extended.x != 0 && extended.y != 0) return extended;
    }
    return Vec2i(width(false), height(false));
}

void GaussianBlurEffect::buildProgram() {
    mProgram = std::make_unique<GLShader>(getVertexFunction(), getFragmentFunction(), false);
    mProgram->addAttributeBinding("position", 0);
    mProgram->addAttributeBinding("inCoords", 1);
    mDirty = false;
}

void GaussianBlurEffect::uploadRect(const Vec2i& size) {
    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mRectBuffer);
    if (!mRectDirty) return;
    if (mRect.width <= 0.0f || mRect.height <= 0.0f) {
        mRect.set(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y));
    }
    const float w = size.x > 0 ? static_cast<float>(size.x) : 1.0f;
    const float h = size.y > 0 ? static_cast<float>(size.y) : 1.0f;
    const float left = mRect.x / w;
    const float right = (mRect.x + mRect.width) / w;
    const float top = mRect.y / h;
    const float bottom = (mRect.y + mRect.height) / h;
    const float corners[8] = {right, top, right, bottom, left, bottom, left, top};
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_DYNAMIC_DRAW);
    mRectDirty = false;
}

bool GaussianBlurEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = mParent->frameBufferManager();
    if (!settings || !destinations) return false;
    if (mRectBuffer == 0) Driver::GL()->glGenBuffers(1, &mRectBuffer);
    if (!mProgram || mDirty) buildProgram();
    GLShader& shader = *mProgram;
    const Vec2i size = effectSize();
    OpenGLSuite* gl = Driver::GL();
    uploadRect(size);
    const float flip = input->upsideDown ? -1.0f : 1.0f;
    auto pointPosition = [gl]() {
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    };
    auto finish = [gl]() {
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    };

    if (mKernel.sampleRadius <= 0) {
        destinations->useCurrentDestination(true);
        shader.useProgram();
        gl->glBindBuffer(GL_ARRAY_BUFFER, mRectBuffer);
        pointPosition();
        shader.setUniform4f("color", mColor);
        shader.setUniform1f("flip", flip);
        shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
        gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        finish();
        return true;
    }

    const Vec2i scaled(mParent->convertByResolutionRatio(size.x),
                       mParent->convertByResolutionRatio(size.y));
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    std::shared_ptr<GLTexture> temp =
        settings->mTextureManager ? settings->mTextureManager->generateTexture(scaled.x, scaled.y)
                                  : nullptr;
    if (!destination || !temp) {
        ZELogError("Gaussian blur: no %d x %d texture for its first pass", scaled.x, scaled.y);
        return false;
    }
    destination->save();
    destination->setTexture(temp);
    destinations->useCurrentDestination(true);
    shader.useProgram();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mRectBuffer);
    pointPosition();
    shader.setUniform2f("viewSize", static_cast<float>(scaled.x), static_cast<float>(scaled.y));
    shader.setUniform2f("texelOffset", 0.0f, 1.0f);
    if (colorMode()) shader.setUniform4f("color", mColor);
    shader.setUniform1f("flip", flip);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    destination->restore();
    destinations->useCurrentDestination(true);
    shader.useProgram();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mRectBuffer);
    pointPosition();
    shader.setUniform2f("texelOffset", 1.0f, 0.0f);
    if (colorMode()) shader.setUniform4f("color", mColor);
    shader.setUniform1f("flip", 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, temp->id, 0);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    finish();
    return true;
}

void GaussianBlurEffect::deleteGLObjects() {
    mProgram.reset();
    mDirty = true;
    if (mRectBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mRectBuffer);
    mRectBuffer = 0;
    mRectDirty = true;
}

void GaussianBlurEffect::unprepare() {
    deleteGLObjects();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
