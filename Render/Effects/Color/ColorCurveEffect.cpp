/*
 * Samples five tone curves into a small lookup texture and draws with it. prepareForFrame reads
 * the curve stream, rebuilds the table through BuildTable when the curve differs from mBuiltCurve,
 * and loads the intensity; drawSelf then runs the pass if a texture exists. mCurveTexture and
 * mBuiltCurve belong together: the second describes the contents of the first and counts for
 * nothing while the first is 0. The texture is owned by this object and is released by unprepare
 * or the destructor.
 */
#include "Render/Effects/Color/ColorCurveEffect.h"

#include <cmath>
#include <vector>

#include "Render/Effects/Color/ArbitraryStream.h"
#include "Render/Effects/Color/ColorCurveSplineBuilder.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_ColorCurveFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ColorCurveEffect> ColorCurveEffectHelper(ColorCurveEffect::kMatchName);

const char kCurveKey[] = "ZE_Color_Curve-0003";
// The top output level of the table.
constexpr int kTopLevel = ColorCurveEffect::kTableWidth - 1;

// Exact comparison, point by point in the given order. Reordered anchors count as a change, which
// costs a rebuild but cannot leave a stale table.
bool sameCurve(const ColorCurveProperty::ArbData& a, const ColorCurveProperty::ArbData& b) {
    for (size_t i = 0; i < ColorCurveProperty::kSplineCount; ++i) {
        const auto& pa = a.splines[i].points;
        const auto& pb = b.splines[i].points;
        if (pa.size() != pb.size()) return false;
        for (size_t k = 0; k < pa.size(); ++k) {
            if (pa[k].x != pb[k].x || pa[k].y != pb[k].y) return false;
        }
    }
    return true;
}

}  // namespace

const ParameterTable<ColorCurveEffect>& ColorCurveEffect::Parameters() {
    using Row = ParameterTable<ColorCurveEffect>::Row;
    static const ParameterTable<ColorCurveEffect> table({
        Row::Percent(6, "Curve Intensity", &ColorCurveEffect::mIntensity, 100.0),
    });
    return table;
}

ColorCurveEffect::ColorCurveEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_ColorCurveFragment_glsl,
                                  EffectPassNaming::kB),
                       "source") {
    // The curve stream is filed by hand because the parameter table holds just the intensity.
    mCurveStream =
        AddArbitraryStream(*mStreamGroup, kCurveKey, "Curve Curve", ColorCurveProperty());
    Parameters().create(*mStreamGroup, mParameters);
}

// The texture handle is left at 0 on purpose: sharing it would let both destructors delete the
// same GL texture.
ColorCurveEffect::ColorCurveEffect(const ColorCurveEffect& other)
    : SinglePassEffect(other), mIntensity(other.mIntensity) {
    if (other.mCurveStream)
        mCurveStream = mStreamGroup->addKeyframeStreamByCopy(other.mCurveStream);
}

ColorCurveEffect::~ColorCurveEffect() { deleteTexture(); }

void ColorCurveEffect::setParam(const Param& param) {
    if (mCurveStream) {
        // Without keyframes ArbitraryValueAt answers the default, so the record's curve then holds
        // at every time.
        mCurveStream->clearKeyframes();
        mCurveStream->setDefaultValue(ColorCurveProperty(param.curve));
    }
    mParameters.setConstant(
        kIntensity, PropertyValue(static_cast<double>(param.intensity), PropertyValue::kNumber));
}

void ColorCurveEffect::BuildTable(const ColorCurveProperty::ArbData& curve, Table& table) {
    ColorCurveSplineBuilder builder;
    std::vector<Vec2T<float>> points;
    for (int row = 0; row < kTableRows; ++row) {
        builder.update(&curve.splines[static_cast<size_t>(row)], kTopLevel);
        builder.format(points);
        uint8_t* levels = &table[static_cast<size_t>(row) * kTableWidth];
        // Both next and chosen restart with the row. chosen points into points, which the next
        // row's format call refills.
        size_t next = 0;
        // The first point at k, else the last one below it: a level past the last point keeps
        // that point, so the curve holds its end values beyond its first and last anchors.
        const Vec2T<float>* chosen = nullptr;
        for (int k = 0; k < kTableWidth; ++k) {
            const float level = static_cast<float>(k);
            while (next < points.size() && points[next].x < level) chosen = &points[next++];
            // next stays on a matching point; the while loop steps over it, and over further
            // points at the same level, when k moves on. If two segments both sampled level 20,
            // the first of them is used.
            if (next < points.size() && points[next].x == level) chosen = &points[next];
            // Happens when the builder gave no points, since a non-empty list starts at level 0.
            if (chosen == nullptr) {
                levels[k] = static_cast<uint8_t>(k);
                continue;
            }
            // y counts downward from the top, so a sample at y 55 stores 200 and one at y 0 stores
            // 255.
            const long value = std::lround(static_cast<double>(kTopLevel) - chosen->y);
            levels[k] =
                static_cast<uint8_t>(value < 0 ? 0 : (value > kTopLevel ? kTopLevel : value));
        }
    }
}

void ColorCurveEffect::loadCurveTexture(int64_t ms) {
    std::shared_ptr<const ColorCurveProperty> curve =
        ArbitraryValueAt<ColorCurveProperty>(mCurveStream, ms);
    // With no curve value an existing texture is kept as it is.
    if (!curve) return;
    // The texture test comes first because after deleteTexture mBuiltCurve still holds the old
    // curve, and a match alone would leave the effect without a table.
    if (mCurveTexture != 0 && sameCurve(curve->value(), mBuiltCurve)) return;
    Table levels;
    BuildTable(curve->value(), levels);
    // The level goes into the red byte of an RGBA texel; the other three bytes stay 0.
    std::vector<uint8_t> texels(levels.size() * 4, 0);
    for (size_t i = 0; i < levels.size(); ++i) texels[i * 4] = levels[i];
    OpenGLSuite* gl = Driver::GL();
    if (mCurveTexture == 0) {
        gl->glGenTextures(1, &mCurveTexture);
        gl->glBindTexture(GL_TEXTURE_2D, mCurveTexture);
        // Nearest filtering keeps neighbouring rows, which are different curves, from blending.
        // The minifying filter must also not use mipmaps, as level 0 is the one uploaded.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTableWidth, kTableRows, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, texels.data());
    } else {
        gl->glBindTexture(GL_TEXTURE_2D, mCurveTexture);
        // The size is fixed at 256 x 5, so later curves overwrite the storage allocated the first
        // time.
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTableWidth, kTableRows, GL_RGBA,
                            GL_UNSIGNED_BYTE, texels.data());
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Recorded after the upload, so that it describes what the texture now holds.
    mBuiltCurve = curve->value();
}

void ColorCurveEffect::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    loadCurveTexture(ms);
    Parameters().load(mParameters, ms, *this);
    RenderEffect::prepareForFrame(time);
}

bool ColorCurveEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (mCurveTexture == 0) return false;
    return SinglePassEffect::drawSelf(input, time);
}

void ColorCurveEffect::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform1f("intensity", mIntensity);
    // Bound anew for the draw, since loadCurveTexture leaves no texture bound.
    mPass.bindTexture("curve", mCurveTexture, 1);
}

void ColorCurveEffect::deleteTexture() {
    if (mCurveTexture != 0) Driver::GL()->glDeleteTextures(1, &mCurveTexture);
    // Zeroing the handle makes a second call harmless, stops drawSelf, and makes the next
    // loadCurveTexture create a new texture.
    mCurveTexture = 0;
}

void ColorCurveEffect::unprepare() {
    deleteTexture();
    SinglePassEffect::unprepare();
}

}  // namespace Tolvane::Core
