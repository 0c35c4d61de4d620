/*
 * Turns the animated fill parameters into one fragment program and a small set of uniforms, then
 * draws the layer's picture through it. Each frame, prepareForFrame must run before drawSelf: it
 * loads the values, drops a program whose kind or blend no longer fits, and reduces the active
 * fill to two points, a radius and a sorted stop list. A solid fill travels the same path as a
 * single stop. drawSelf then checks both choices, assembles the program from text pieces if none
 * is held, and uploads that state; returning false means nothing was drawn.
 */
#include "Render/Effects/Generate/ZEFill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Generate_ZEFillProgram_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ZEFill> ZEFillHelper(ZEFill::kMatchName);

// Stop k (1-based) has its colour, opacity and position under "ZE_Fill-00" and 5(k - 1) + 13,
// + 14 and + 15.
const std::vector<ParameterDescription>& stopDescriptions() {
    // Built once, on first use, so the returned reference stays valid. The order of each triple
    // (colour, opacity, position) matters: readStops finds stop k, counted from 0, at rows 3k to
    // 3k + 2.
    static const std::vector<ParameterDescription> rows = [] {
        std::vector<ParameterDescription> made;
        for (int k = 1; k <= ZEFill::kMaxStops; ++k) {
            // Numbers advance by five although a stop uses three: stop 2 gets 18, 19 and 20, stop
            // 11 gets 63, 64 and 65.
            const int first = 5 * (k - 1) + 13;
            const std::string n = std::to_string(k);
            made.push_back({first,
                            "Color " + n,
                            ParameterKind::kColor,
                            PropertyValue(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
                            {},
                            {}});
            made.push_back({first + 1,
                            "Opacity " + n,
                            ParameterKind::kPercent,
                            PropertyValue(100.0, PropertyValue::kNumber),
                            {},
                            {}});
            made.push_back({first + 2,
                            "Stop " + n,
                            ParameterKind::kPercent,
                            PropertyValue(0.0, PropertyValue::kNumber),
                            {},
                            {}});
        }
        return made;
    }();
    return rows;
}

// Indexed by Kind and Blend, so the entries must keep the order of those enums. Replace has no
// blend piece of its own and reuses blendNormal; fragmentSource makes the difference with the
// composite piece.
const char* const kKindPieces[] = {"solid", "linear", "radial", "sweep"};
const char* const kBlendPieces[] = {"blendNormal", "blendMultiply", "blendAdd",
                                    "blendScreen", "blendOverlay",  "blendNormal"};

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_Generate_ZEFillProgram_glsl, name);
}

}  // namespace

const ParameterTable<ZEFill>& ZEFill::Parameters() {
    using Row = ParameterTable<ZEFill>::Row;
    // The rows stand in the order of the Parameter enum, whose enumerators the constructor uses to
    // ask for streams. The default stop amount of -1 yields zero stops.
    static const ParameterTable<ZEFill> table({
        Row::Integer(1, "Fill Type", &ZEFill::mFillTypeValue, 1),
        Row::Color(2, "Solid Color", &ZEFill::mSolidColor, ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
        Row::Point2D(3, "Gradient Start", &ZEFill::mGradientStart, Vec2T<float>(0.0f, 0.0f)),
        Row::Point2D(4, "Gradient End", &ZEFill::mGradientEnd, Vec2T<float>(0.0f, 0.0f)),
        Row::Number(5, "Radial Radius", &ZEFill::mRadialRadius, 0.0),
        Row::Point2D(6, "Radial Center", &ZEFill::mRadialCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Number(7, "Focal Offset Angle", &ZEFill::mFocalOffsetAngle, 0.0),
        Row::Percent(8, "Focal Offset Distance", &ZEFill::mFocalOffsetDistance, 0.0),
        Row::Point2D(9, "Sweep Center", &ZEFill::mSweepCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Integer(10, "Blend Mode", &ZEFill::mBlendModeValue, 1),
        Row::Number(11, "Color Stop Amount", &ZEFill::mColorStopAmount, -1.0),
    });
    return table;
}

std::string ZEFill::fragmentSource(int kind, int blend) {
    // This check also guards the array lookups below. Kind 1 with blend 5, for example, joins
    // head, linear, blendNormal, compositeReplace and main; head comes first and main last because
    // GLSL needs declarations before use.
    if (kind < kSolid || kind > kSweep || blend < kNormal || blend > kReplace) return {};
    return piece("head") + piece(kKindPieces[kind]) + piece(kBlendPieces[blend]) +
           piece(blend == kReplace ? "compositeReplace" : "compositeOver") + piece("main");
}

ZEFill::ZEFill(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    // These values select or count something, so blending between keyframes makes no sense: a Fill
    // Type easing from 1 to 3 would pass through 2 and show another fill on the way.
    for (Parameter hold : {kFillType, kBlendMode, kColorStopAmount}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
    mStopStreams.create(stopDescriptions(), *mStreamGroup);
}

// Only the streams come over; the program, the stops and the geometry start afresh.
ZEFill::ZEFill(const ZEFill& other) : RenderEffect(other) {
    mStopStreams.copyFrom(other.mStopStreams, *mStreamGroup);
}

ZEFill::~ZEFill() = default;

// The index must lie in 0..mStopCount - 1. Clearing resets only the count, so later slots may
// still hold colours of an earlier frame.
ColorT<float> ZEFill::stopColor(int i) const {
    const float* c = &mStopColors[static_cast<size_t>(4 * i)];
    return ColorT<float>(c[0], c[1], c[2], c[3]);
}

void ZEFill::insertColorRecord(float position, const ColorT<float>& color) {
    // Finds the first stop not below the new position, which keeps the list sorted. With stops at
    // 0, 0.5 and 1, inserting 0.25 gives index 1 and moves two entries up, while inserting 0.5
    // gives index 1 and only overwrites the colour.
    int at = 0;
    while (at < mStopCount && mStopPositions[static_cast<size_t>(at)] < position) ++at;
    const bool same = at < mStopCount && mStopPositions[static_cast<size_t>(at)] == position;
    if (!same) {
        // A full list drops a new position before anything moves, so the shift cannot run past the
        // arrays; an equal position still replaces its colour.
        if (mStopCount == kMaxStops) return;
        // Runs from the back so that each entry is copied before its slot is overwritten.
        for (int i = mStopCount; i > at; --i) {
            mStopPositions[static_cast<size_t>(i)] = mStopPositions[static_cast<size_t>(i - 1)];
            std::copy_n(&mStopColors[static_cast<size_t>(4 * (i - 1))], 4,
                        &mStopColors[static_cast<size_t>(4 * i)]);
        }
        ++mStopCount;
        mStopPositions[static_cast<size_t>(at)] = position;
    }
    float* c = &mStopColors[static_cast<size_t>(4 * at)];
    c[0] = color.r;
    c[1] = color.g;
    c[2] = color.b;
    c[3] = color.a;
}

void ZEFill::readStops(int64_t ms) {
    // A fractional amount rounds up: 2 asks for 3 stops, 2.3 for 4, and -1 or less for none.
    const float wanted = std::ceil(mColorStopAmount + 1.0f);
    // Written as a negation so that NaN enters too. fmin returns its other argument for NaN, which
    // keeps the integer conversion in range.
    if (!(wanted <= kMaxStops)) {
        mStopLog.once(*this, static_cast<int>(std::fmin(wanted, 1e9f)),
                      "%d colour stops asked for; the first 11 are read");
    }
    // NaN fails the comparison and reads no stops.
    const int stops = wanted > 0.0f ? static_cast<int>(std::fmin(wanted, kMaxStops)) : 0;
    const std::vector<ParameterDescription>& rows = stopDescriptions();
    for (int k = 0; k < stops; ++k) {
        const size_t row = static_cast<size_t>(3 * k);
        ColorT<float> color(1.0f, 1.0f, 1.0f, 1.0f);
        float opacity = 1.0f;
        float position = 0.0f;
        mStopStreams.load(row, rows[row], ms, color);
        mStopStreams.load(row + 1, rows[row + 1], ms, opacity);
        mStopStreams.load(row + 2, rows[row + 2], ms, position);
        // The separate opacity stream decides the alpha; any alpha loaded with the colour is
        // discarded.
        color.a = opacity;
        insertColorRecord(position, color);
    }
}

void ZEFill::prepareForFrame(const TimeUnit& time) {
    // Insertion adds to the stops already held, so last frame's must go first.
    clearColorRecords();
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    Parameters().load(mParameters, ms, *this);
    if (mFillTypeValue - 1 != mKind || mBlendModeValue - 1 != mBlend) {
        mKind = mFillTypeValue - 1;
        mBlend = mBlendModeValue - 1;
        // The pass is given the program as well, so both references are dropped together;
        // buildShader makes a new one when it finds mProgram null.
        mProgram.reset();
        mPass.setOwnedProgram(nullptr, kMatchName);
    }
    switch (mKind) {
        case kSolid:
            insertColorRecord(0.0f, mSolidColor);
            break;
        case kLinear:
            // The two shared points change meaning with the kind: start and end for linear, centre
            // and focal point for radial, and for sweep only mComplexPoint is set, to the centre.
            mComplexPoint = mGradientStart;
            mExtent = mGradientEnd;
            break;
        case kRadial: {
            mComplexPoint = mRadialCenter;
            mRadius = mRadialRadius;
            // A focal point on the circle would leave no length to the circle: one pixel in.
            float h = mFocalOffsetDistance * mRadialRadius;
            // With a radius of 200 and a distance factor of 1, h becomes 199.
            if (h == mRadialRadius) h = mRadialRadius - 1.0f;
            mExtent = mRadialCenter;
            if (mFocalOffsetAngle == 0.0f) {
                mExtent.x += h;
            } else {
                const float a = mFocalOffsetAngle * kDegreesToRadians;
                mExtent.x += h * std::cos(a);
                // The sine is subtracted, so 90 degrees with h = 50 lowers y by 50 and leaves x
                // practically unchanged.
                mExtent.y -= h * std::sin(a);
            }
            break;
        }
        case kSweep:
            mComplexPoint = mSweepCenter;
            break;
        default:
            break;
    }
    // The solid colour already occupies the list as its only stop, and reading gradient stops
    // would add to it.
    if (mKind != kSolid) readStops(ms);
    RenderPass::prepareForFrame(time);
}

void ZEFill::buildShader() {
    if (mProgram) return;
    const std::string fragment = fragmentSource(mKind, mBlend);
    if (fragment.empty()) return;
    mProgram = std::make_shared<GLShader>(piece("vertex"), fragment, false);
    mProgram->addAttributeBinding("avertex", 0);
    mProgram->addAttributeBinding("atcoord", 1);
    mPass.setOwnedProgram(mProgram, kMatchName);
}

void ZEFill::setUniforms(GLShader& shader, const Vec2i& canvas) {
    shader.setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    // With no stops the arrays keep their previous contents, but the count in ufrag still arrives
    // as 0.
    if (mStopCount > 0) {
        shader.setUniform4fv("ucolors", mStopColors.data(), mStopCount);
        shader.setUniform1fv("ucolorStops", mStopPositions.data(), mStopCount);
    }
    const float ratio = EffectRatio(*this);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    const Vec2T<float> offset =
        layer != nullptr ? layer->layerSizeExtendData().offset : Vec2T<float>(0.0f, 0.0f);
    // Uploaded as three vec3: (extent x, extent y, 1), (0, point x, point y) and (radius, stop
    // count, 1). The offset is added before scaling: x = 100 with offset 20 and ratio 0.5 gives
    // 60. The radius is a length, so it is scaled but not shifted.
    const float ufrag[9] = {(mExtent.x + offset.x) * ratio,
                            (mExtent.y + offset.y) * ratio,
                            1.0f,
                            0.0f,
                            (mComplexPoint.x + offset.x) * ratio,
                            (mComplexPoint.y + offset.y) * ratio,
                            mRadius * ratio,
                            static_cast<float>(mStopCount),
                            1.0f};
    shader.setUniform3fv("ufrag", ufrag, 3);
}

bool ZEFill::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    if (mKind < kSolid || mKind > kSweep) {
        mKindLog.once(*this, mFillTypeValue, "Fill Type %d names no fill; the layer is kept");
        return false;
    }
    if (mBlend < kNormal || mBlend > kReplace) {
        mBlendLog.once(*this, mBlendModeValue,
                       "Blend Mode %d names no blend mode; the layer is kept");
        return false;
    }
    mKindLog.clear();
    mBlendLog.clear();
    // Runs only after both range checks, so fragmentSource has a program to return for this pair.
    buildShader();
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    // Uniforms follow begin because it supplies the shader they are set on.
    setUniforms(*shader, EffectCanvasSize(*this));
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
