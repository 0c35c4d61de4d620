/*
 * Restyles a picture by first gathering animated values into per-frame state and then drawing one
 * pass with a fragment program assembled for that state. prepareForFrame has to run before
 * drawSelf: it fills the fill, stroke and shadow data and the composition, and looks up a program
 * already built for it. drawSelf then draws the distance field and any picture the fill needs,
 * compiles the program if the lookup missed, and sets its uniforms. The style streams are
 * addressed by row position, so the description list and the row constants have to change
 * together.
 */
#include "Render/Effects/DistanceField/StyleEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Effects/DistanceField/SDFRender.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_DistanceField_StyleProgram_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<StyleEffect> StyleEffectHelper(StyleEffect::kMatchName);

constexpr int kStops = FillRender::kMaxStops;
// Rows of the style streams: four stops of three, three strokes of five, two shadows of seven.
constexpr size_t kStopRows = 3;
constexpr size_t kStrokeRows = 5;
// With four stops and three strokes, the stroke rows start at 4 * 3 = 12, the drop shadow at 12 +
// 3 * 5 = 27 and the inner shadow at 27 + 7 = 34.
constexpr size_t kFirstStrokeRow = kStops * kStopRows;
constexpr size_t kDropRow = kFirstStrokeRow + StyleEffect::kStrokeCount * kStrokeRows;
constexpr size_t kInnerRow = kDropRow + 7;

const ColorT<float> kWhite(1.0f, 1.0f, 1.0f, 1.0f);

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_DistanceField_StyleProgram_glsl, name);
}

// Puts the index in place of STROKE_I, so the same piece can be added once per stroke to a single
// program under separate names.
std::string indexed(const char* name, int index) {
    std::string text = piece(name);
    EffectReplaceToken(text, "STROKE_I", std::to_string(index));
    return text;
}

// The limits stay empty unless given; the colour, angle and percent rows below pass none.
ParameterDescription row(int key, std::string name, ParameterKind kind, PropertyValue value,
                         std::optional<double> min = {}, std::optional<double> max = {}) {
    return {key, std::move(name), kind, std::move(value), min, max};
}

PropertyValue number(double value) { return PropertyValue(value, PropertyValue::kNumber); }

// Stop j: 5j + 10 colour, + 11 opacity, + 12 position. Stroke k: 7k + 29 size, angle, offset,
// colour, opacity. Shadows from 57 and 66: size, angle, offset, colour, spread, opacity, noise.
const std::vector<ParameterDescription>& styleDescriptions() {
    // Built once, on first use. The order of the push_back calls defines the row positions that
    // readStops, readStroke and readShadow compute, so a row inserted in the middle would shift
    // the ones after it. A key is not a position: stroke 1 starts at key 7 * 1 + 29 = 36 but at
    // row 12.
    static const std::vector<ParameterDescription> rows = [] {
        const double maxSize = StyleEffect::kMaxStyleSize;
        std::vector<ParameterDescription> made;
        for (int j = 1; j <= kStops; ++j) {
            const std::string n = std::to_string(j);
            made.push_back(
                row(5 * j + 10, "Color " + n, ParameterKind::kColor, PropertyValue(kWhite)));
            made.push_back(row(5 * j + 11, "Opacity " + n, ParameterKind::kPercent, number(100.0)));
            // The first stop defaults to the start of the gradient and the others to its end, so
            // stops 2 to 4 share a position until they are moved.
            made.push_back(row(5 * j + 12, "Stop " + n, ParameterKind::kPercent,
                               number(j == 1 ? 0.0 : 100.0)));
        }
        for (int k = 1; k <= StyleEffect::kStrokeCount; ++k) {
            const std::string n = "Stroke " + std::to_string(k);
            made.push_back(
                row(7 * k + 29, n + " Size", ParameterKind::kInteger, number(0.0), 0.0, maxSize));
            made.push_back(row(7 * k + 30, n + " Angle", ParameterKind::kNumber, number(0.0)));
            made.push_back(row(7 * k + 31, n + " Offset", ParameterKind::kInteger, number(0.0),
                               -maxSize, maxSize));
            made.push_back(
                row(7 * k + 32, n + " Color", ParameterKind::kColor, PropertyValue(kWhite)));
            made.push_back(row(7 * k + 33, n + " Opacity", ParameterKind::kPercent, number(100.0)));
        }
        // Both shadows get the same seven rows in the same order, which lets readShadow serve
        // either one from its first row.
        for (const auto& [first, prefix] :
             {std::pair<int, std::string>(57, "Drop"), std::pair<int, std::string>(66, "Inner")}) {
            made.push_back(
                row(first, prefix + " Size", ParameterKind::kInteger, number(0.0), 0.0, maxSize));
            made.push_back(row(first + 1, prefix + " Angle", ParameterKind::kNumber, number(0.0)));
            made.push_back(row(first + 2, prefix + " Offset", ParameterKind::kInteger, number(10.0),
                               -maxSize, maxSize));
            made.push_back(
                row(first + 3, prefix + " Color", ParameterKind::kColor, PropertyValue(kWhite)));
            made.push_back(
                row(first + 4, prefix + " Spread", ParameterKind::kPercent, number(0.0)));
            made.push_back(
                row(first + 5, prefix + " Opacity", ParameterKind::kPercent, number(100.0)));
            made.push_back(row(first + 6, prefix + " Noize", ParameterKind::kPercent, number(0.0)));
        }
        return made;
    }();
    return rows;
}

}  // namespace

// Packs the composition into one number: the kind in the high bits, then one bit each for strokes
// 0 to 2, the drop shadow and the inner shadow. Kind 1 with stroke 0 and the inner shadow gives 1
// * 32 + 16 + 1 = 49. Each switch has its own bit, so two different compositions never share a
// code, which the program cache relies on.
int StyleEffect::Composition::code() const {
    int bits = kind;
    for (int i = 0; i < kStrokeCount; ++i) bits = bits * 2 + (strokes[i] ? 1 : 0);
    bits = bits * 2 + (dropShadow ? 1 : 0);
    return bits * 2 + (innerShadow ? 1 : 0);
}

// One table serves all instances; its rows point at members, and load() fills those of the
// instance it is given. The menu rows count from 1 while the code uses their members from 0, so
// Fill Type 3 is compared as kTextureFill, which is 2.
const ParameterTable<StyleEffect>& StyleEffect::Parameters() {
    using Row = ParameterTable<StyleEffect>::Row;
    using S = StyleEffect;
    const Vec2T<float> origin(0.0f, 0.0f);
    static const ParameterTable<StyleEffect> table({
        Row::Menu(1, "Quality", &S::mQuality, 1, JumpFlood::kMaxDownsample),
        Row::Menu(3, "Fill Type", &S::mFillType, 1, kFillKinds),
        Row::Color(4, "Solid Color", &S::mSolidColor, kWhite),
        Row::Layer(5, "Texture Layer", &S::mTextureLayer),
        Row::Menu(6, "Layer Mode", &S::mLayerMode, 1, 3),
        Row::Point2D(7, "Gradient Start", &S::mGradientStart, origin),
        Row::Point2D(8, "Gradient End", &S::mGradientEnd, origin),
        Row::Number(9, "Radial Radius", &S::mRadialRadius, 0.0),
        Row::Point2D(10, "Radial Center", &S::mRadialCenter, origin),
        Row::Number(11, "Focal Offset Angle", &S::mFocalOffsetAngle, 0.0),
        Row::Percent(12, "Focal Offset Distance", &S::mFocalOffsetDistance, 0.0),
        Row::Integer(13, "Color Stops", &S::mColorStops, 0, 0.0, kStops - 1),
    });
    return table;
}

std::string StyleEffect::VertexSource() { return piece("vertex"); }

// A stroke or shadow that is switched on adds two pieces, one before fillOut and one after it, so
// the paired tests have to agree. The later pieces follow the stacking order, with stroke 0 ahead
// of stroke 2 and the drop shadow last. Kind 1 with stroke 0 alone gives gradient, styleHead,
// colorSolid, stroke 0, fillOut, layerStroke 0, finish.
std::string StyleEffect::FragmentSource(const Composition& c) {
    // Indexed by FillKind, so the order must match the enum. The last entry repeats colorTexture
    // because the per-character gradient is drawn into a texture beforehand and then sampled like
    // a picture.
    static const char* const kColorPieces[kFillKinds] = {
        "colorLayer", "colorSolid", "colorTexture", "colorLinear", "colorRadial", "colorTexture"};
    // Guards the table index; buildShader takes the empty text as a sign to compile nothing.
    if (c.kind < 0 || c.kind >= kFillKinds) return {};
    std::string text = piece("gradient") + piece("styleHead") + piece(kColorPieces[c.kind]);
    for (int i = 0; i < kStrokeCount; ++i) {
        if (c.strokes[i]) text += indexed("stroke", i);
    }
    if (c.dropShadow) text += piece("dropShadow");
    if (c.innerShadow) text += piece("innerShadow");
    text += piece("fillOut");
    if (c.innerShadow) text += piece("layerInner");
    for (int i = 0; i < kStrokeCount; ++i) {
        if (c.strokes[i]) text += indexed("layerStroke", i);
    }
    if (c.dropShadow) text += piece("layerDrop");
    return text + piece("finish");
}

// The angle is negated before use: an offset of 10 at 90 degrees gives about (0, -10).
Vec2T<float> StyleEffect::OffsetVector(float offset, float angleDegrees) {
    if (angleDegrees == 0.0f) return Vec2T<float>(offset, 0.0f);
    const float a = -angleDegrees * kDegreesToRadians;
    return Vec2T<float>(offset * std::cos(a), offset * std::sin(a));
}

// Both sets of streams live in the same group and use separate keys: 1 to 13 for the main rows, 15
// to 72 for the style rows.
StyleEffect::StyleEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    mStyleStreams.create(styleDescriptions(), *mStreamGroup);
}

// Only the streams come over; programs, field, fill, text bounds and map image start afresh.
StyleEffect::StyleEffect(const StyleEffect& other) : RenderEffect(other) {
    mStyleStreams.copyFrom(other.mStyleStreams, *mStreamGroup);
}

StyleEffect::~StyleEffect() { releaseResources(); }

void StyleEffect::setTextBounds(const std::vector<RectT<float>>& bounds) {
    // textBounds() hands out this very vector, so a caller that passes it back has nothing to
    // copy.
    if (&bounds != &mTextBounds) mTextBounds = bounds;
}

// Records the change without touching the texture; mapTexture() reloads it at the next draw that
// needs it, which keeps GL work out of the setter. Setting the same path again keeps the loaded
// texture.
void StyleEffect::setMapImage(const std::string& path) {
    if (path == mMapImage) return;
    mMapImage = path;
    mMapImageChanged = true;
}

// Gives the size that gradient points are scaled to. A collapsed layer counts as its parent
// composition, since it is measured in that space; otherwise the base size wins when both sides
// are positive, and the layer's own size is the fallback. Without a layer the effect's own size is
// used.
Vec2T<float> StyleEffect::targetSize() const {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) {
        return Vec2T<float>(static_cast<float>(width(false)), static_cast<float>(height(false)));
    }
    if (layer->isCollapse() && layer->parentComp() != nullptr) {
        return Vec2T<float>(static_cast<float>(layer->parentComp()->compWidth(false)),
                            static_cast<float>(layer->parentComp()->compHeight(false)));
    }
    const Vec2i& base = layer->layerSizeExtendData().baseSize;
    if (base.x > 0 && base.y > 0) {
        return Vec2T<float>(static_cast<float>(base.x), static_cast<float>(base.y));
    }
    return Vec2T<float>(static_cast<float>(layer->width(false)),
                        static_cast<float>(layer->height(false)));
}

void StyleEffect::readStops(int64_t ms) {
    const std::vector<ParameterDescription>& rows = styleDescriptions();
    // The parameter is one less than the number of stops: 0 reads one stop and 3 reads four. The
    // second bound keeps the row index inside the stop rows whatever the value.
    for (int j = 0; j <= mColorStops && j < kStops; ++j) {
        const size_t first = static_cast<size_t>(j) * kStopRows;
        ColorT<float> color = kWhite;
        float opacity = 1.0f;
        float position = 0.0f;
        mStyleStreams.load(first, rows[first], ms, color);
        mStyleStreams.load(first + 1, rows[first + 1], ms, opacity);
        mStyleStreams.load(first + 2, rows[first + 2], ms, position);
        // The opacity row replaces whatever alpha came with the colour.
        color.a = opacity;
        mFill.insertColorRecord(position, color);
    }
}

// Lets sizes grow with the text but not shrink: a size of 6 becomes 12 when the font goes from 20
// to 40, and stays 6 when it goes from 20 to 10. The font sizes start at -1, which leaves the
// scale at 1 until both are set. The cast saturates before the cap applies, so a huge product ends
// at kMaxStyleSize instead of overflowing.
int32_t StyleEffect::scaledSize(int32_t value) const {
    const float scale = mCurrentFontSize > 0.0f && mOriginFontSize > 0.0f
                            ? mCurrentFontSize / mOriginFontSize
                            : 1.0f;
    if (value <= 0 || scale <= 1.0f) return value;
    return std::min(SaturatingCast<int32_t>(scale * static_cast<float>(value)), kMaxStyleSize);
}

// Refreshes one stroke from its five rows, in the order styleDescriptions() lists them, together
// with its switch in the composition.
void StyleEffect::readStroke(int index, int64_t ms) {
    const std::vector<ParameterDescription>& rows = styleDescriptions();
    const size_t first = kFirstStrokeRow + static_cast<size_t>(index) * kStrokeRows;
    StrokeData& stroke = mStrokes[index];
    float opacity = 1.0f;
    mStyleStreams.load(first, rows[first], ms, stroke.size);
    stroke.size = scaledSize(stroke.size);
    mStyleStreams.load(first + 1, rows[first + 1], ms, stroke.angle);
    mStyleStreams.load(first + 2, rows[first + 2], ms, stroke.offset);
    stroke.offset = scaledSize(stroke.offset);
    mStyleStreams.load(first + 3, rows[first + 3], ms, stroke.color);
    mStyleStreams.load(first + 4, rows[first + 4], ms, opacity);
    stroke.color.a = opacity;
    // Selects the program as well as the look: going from size 0 to 1 changes the composition
    // code, while going from 1 to 50 keeps the same program.
    mComposition.strokes[index] = stroke.size > 0;
}

// The reference on is the shadow's switch in mComposition, so this has to run before the
// composition code is computed.
void StyleEffect::readShadow(size_t first, ShadowData& shadow, bool& on, int64_t ms) {
    const std::vector<ParameterDescription>& rows = styleDescriptions();
    float opacity = 1.0f;
    mStyleStreams.load(first, rows[first], ms, shadow.size);
    shadow.size = scaledSize(shadow.size);
    mStyleStreams.load(first + 1, rows[first + 1], ms, shadow.angle);
    mStyleStreams.load(first + 2, rows[first + 2], ms, shadow.offset);
    shadow.offset = scaledSize(shadow.offset);
    mStyleStreams.load(first + 3, rows[first + 3], ms, shadow.color);
    mStyleStreams.load(first + 4, rows[first + 4], ms, shadow.spread);
    mStyleStreams.load(first + 5, rows[first + 5], ms, opacity);
    mStyleStreams.load(first + 6, rows[first + 6], ms, shadow.noise);
    shadow.color.a = opacity;
    on = shadow.size > 0;
}

void StyleEffect::prepareForFrame(const TimeUnit& time) {
    // mFill lives on between frames, so without this the stops of the previous frame would mix
    // with the new ones.
    mFill.clearStops();
    const Vec2T<float> target = targetSize();
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    Parameters().load(mParameters, ms, *this);
    // A local copy, because a radial gradient that is too small is turned into a solid fill below
    // while mFillType keeps the chosen type.
    int kind = mFillType;
    // Gradient points are authored for the effect's authored size; without one they are taken
    // as layer pixels.
    const Vec2i& authored = originalDataRatio();
    // Each axis has its own factor: x = 540 authored for a width of 1080 lands at 540 * 720 / 1080
    // = 360 on a target 720 wide.
    const float sx = authored.x > 0 ? target.x / static_cast<float>(authored.x) : 1.0f;
    const float sy = authored.y > 0 ? target.y / static_cast<float>(authored.y) : 1.0f;
    switch (kind) {
        case kSolidColor:
            mFill.insertColorRecord(0.0f, mSolidColor);
            break;
        case kLinearGradient:
        case kRectGradient:
            // The start goes into secondPoint and the end into firstPoint. drawSelf passes them on
            // in that arrangement, so swapping them here would reverse the gradient.
            mFill.secondPoint = Vec2T<float>(mGradientStart.x * sx, mGradientStart.y * sy);
            mFill.firstPoint = Vec2T<float>(mGradientEnd.x * sx, mGradientEnd.y * sy);
            break;
        case kRadialGradient: {
            const Vec2T<float>& c = mRadialCenter;
            mFill.secondPoint = Vec2T<float>(c.x * sx, c.y * sy);
            mFill.radius = mRadialRadius;
            // A focal point on the circle would leave no length to it: one pixel inside.
            float f = mFocalOffsetDistance * mRadialRadius;
            if (f == mRadialRadius) f -= 1.0f;
            Vec2T<float> focal(c.x + f, c.y);
            if (mFocalOffsetAngle != 0.0f) {
                const float a = mFocalOffsetAngle * kDegreesToRadians;
                focal = Vec2T<float>(c.x + std::cos(a) * f, c.y + std::sin(a) * f);
            }
            mFill.firstPoint = focal;
            break;
        }
        default:
            break;
    }
    // Relies on the three gradient kinds being the highest values of FillKind; a kind added after
    // them would read stops too.
    if (kind >= kLinearGradient) readStops(ms);
    // Has to follow readStops, since it takes its colour from the stops just read. rbegin() finds
    // the stop with the largest position, whichever row it came from. Changing kind here also
    // makes the composition choose the solid colour piece.
    if (kind == kRadialGradient && mFill.radius < kMinRadialRadius) {
        // Too small a circle: the colour of the last stop, solid.
        const ColorT<float> last =
            mFill.stopIndex.empty() ? kWhite : mFill.colors[mFill.stopIndex.rbegin()->second];
        mFill.clearStops();
        mFill.insertColorRecord(0.0f, last);
        kind = kSolidColor;
    }
    // Both take the corrected kind and must agree: mFill.type decides which textures and uniforms
    // drawSelf prepares, mComposition.kind which program reads them.
    mFill.type = kind;
    mComposition.kind = kind;
    for (int k = 0; k < kStrokeCount; ++k) readStroke(k, ms);
    readShadow(kDropRow, mDropShadow, mComposition.dropShadow, ms);
    readShadow(kInnerRow, mInnerShadow, mComposition.innerShadow, ms);
    // Comes after the strokes and shadows because their switches are part of the code. A miss
    // leaves mProgram null, which makes buildShader compile one during the draw.
    auto found = mPrograms.find(mComposition.code());
    mProgram = found != mPrograms.end() ? found->second : nullptr;

    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // For a text layer with a provider, its current character boxes replace any given through
    // setTextBounds; other layers keep the given ones.
    if (kind == kRectGradient && layer != nullptr) {
        if (auto* text = dynamic_cast<RenderTextLayer*>(layer)) {
            if (text->provider()) mTextBounds = text->provider()->characterRects;
        }
    }
    RenderPass::prepareForFrame(time);
}

// Returns at once when prepareForFrame found a program, so compiling happens at the first draw of
// a combination. A fragment text that comes back empty leaves mProgram null and stores nothing in
// the cache.
void StyleEffect::buildShader() {
    if (mProgram) return;
    const std::string fragment = FragmentSource(mComposition);
    if (fragment.empty()) return;
    mProgram = std::make_shared<GLShader>(VertexSource(), fragment, false);
    // OpenGL applies attribute bindings when a program is linked, so they are set right after
    // construction, before the first use.
    mProgram->addAttributeBinding("position", 0);
    mProgram->addAttributeBinding("input_uv", 1);
    mPrograms[mComposition.code()] = mProgram;
}

// Reports the times at which the texture layer's source will be needed. It loads the main rows
// itself for the layer's local time, so the answer does not depend on the values an earlier
// prepareForFrame left behind; the members it overwrites are loaded again by the next
// prepareForFrame.
void StyleEffect::generateSourceTime(const TimeUnit& time,
                                     std::map<std::string, std::vector<double>>& sourceTimes,
                                     std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    // A map image takes the place of the layer's picture, so the layer's source is then not
    // needed.
    if (mFillType != kTextureFill || mTextureLayer.empty() || !mMapImage.empty()) return;
    RenderLayer* layer = getLayerFromParam(mTextureLayer, time);
    if (layer != nullptr && layer->hasContent()) {
        EffectLayerSourceTime(*this, layer, time, sourceTimes, visited);
    }
}

// Loads after a path change and tries again at each call while there is no texture, so a file that
// appears later is still picked up. The old texture goes before the new one is tried: a failed
// change returns null, and drawSelf binds the transparent placeholder instead of the previous
// image. A missing file is passed over silently, one that does not decode is logged.
std::shared_ptr<GLTexture> StyleEffect::mapTexture() {
    if (mMapImageChanged || !mMapTexture) {
        mMapImageChanged = false;
        if (mMapTexture) {
            DeleteTexture(*mMapTexture);
            mMapTexture.reset();
        }
        if (FileManager::exist(mMapImage)) {
            std::shared_ptr<GLTexture> texture;
            // Id 0 names no texture in OpenGL, so it counts as a failure even when the update
            // reports success.
            if (UpdateImageTexture(mMapImage, texture, false) && texture && texture->id != 0) {
                mMapTexture = texture;
            } else {
                ZELogError("%s: map image '%s' does not decode", kMatchName, mMapImage.c_str());
            }
        }
    }
    return mMapTexture;
}

// Draws the gradient for each character box into a temporary texture and hands it back through the
// last argument, so that the final pass can sample it as it would a picture. That argument is null
// when the texture cannot be had.
bool StyleEffect::drawRectFill(const Vec2i& size, const Vec2i& scaled,
                               std::shared_ptr<GLTexture>& texture) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!mFillRender) mFillRender = std::make_unique<FillRender>(mParent);
    // The character boxes in the layer's pixels: each box's corners through the layer's
    // compositing matrix, bounded again.
    std::vector<RectT<float>>& rectangles = mFillRectangles;
    rectangles.clear();
    // Without a layer a default matrix is used.
    const Mat4T<float> m =
        layer != nullptr ? layer->getCurrentWorldAETransformWithLocal() : Mat4T<float>();
    for (const RectT<float>& r : mTextBounds) {
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        // The two low bits of corner pick the sides: corner 3 is x + width, y + height. All four
        // are needed because a rotation can bring any of them to the edge: a box of 10 by 20
        // turned by 90 degrees is bounded by 20 by 10. Corner 0 sets the bounds outright; starting
        // from the zeros would stretch every box to the origin.
        for (int corner = 0; corner < 4; ++corner) {
            const float x = r.x + ((corner & 1) != 0 ? r.width : 0.0f);
            const float y = r.y + ((corner & 2) != 0 ? r.height : 0.0f);
            const Vec4T<float> p = m.mult(Vec4T<float>(x, y, 0.0f, 1.0f));
            minX = corner == 0 ? p.x : std::min(minX, p.x);
            minY = corner == 0 ? p.y : std::min(minY, p.y);
            maxX = corner == 0 ? p.x : std::max(maxX, p.x);
            maxY = corner == 0 ? p.y : std::max(maxY, p.y);
        }
        rectangles.emplace_back(minX, minY, maxX - minX, maxY - minY);
    }
    // The texture has the scaled size, while the fill is given the unscaled size that the points
    // and boxes are measured in.
    texture = EffectTempTexture(mParent, scaled.x, scaled.y);
    if (!texture) return false;
    return WithTempTarget(mParent, texture,
                          [&] { return mFillRender->draw(mFill, size, rectangles); });
}

// Each return of false comes before the final pass draws, so the caller can take it to mean that
// no styled picture was made.
bool StyleEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    if (!JumpFlood::Available(mParent)) {
        // One line per effect instance rather than one per frame; unprepare() does not reset the
        // flag.
        if (!mUnsupportedLogged) {
            ZELogError("%s needs half-float textures OpenGL ES 3 draws into; the layer passes",
                       kMatchName);
        }
        mUnsupportedLogged = true;
        return false;
    }
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    // Points, uniforms and the field are given this size; the scaled one serves the texture of the
    // per-character gradient.
    const Vec2i size = EffectWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    const Vec2i scaled = EffectScaledSize(*this, size);
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);

    // The texture fill: the transparent placeholder unless a picture is found.
    std::shared_ptr<GLTexture> custom;
    Vec2T<float> customSize(0.0f, 0.0f);
    if (mFill.type == kTextureFill && !mTextureLayer.empty()) {
        custom = mMapImage.empty() ? EffectLayerPicture(*this, mTextureLayer, time, input)
                                   : mapTexture();
        if (custom) {
            // A layer's picture is measured back to full pixels: 540 wide at a ratio of 0.5 counts
            // as 1080. An image file has no such ratio and keeps its own pixel size.
            const float ratio = mMapImage.empty() ? mParent->resolutionRatio() : 1.0f;
            customSize = Vec2T<float>(static_cast<float>(custom->width) / ratio,
                                      static_cast<float>(custom->height) / ratio);
        }
    }

    if (!mField) mField = std::make_unique<SDFRender>(mParent);
    // One distance normalises the field for all strokes and shadows: sizes of 5, 30 and 12 give
    // 30, and sizes that are all below 16 give 16. The program receives the same number as maxSize
    // further down, and the two must match because the field holds distances divided by it.
    int maxSize = kMinFieldDistance;
    for (const StrokeData& stroke : mStrokes) maxSize = std::max(maxSize, stroke.size);
    maxSize = std::max({maxSize, mDropShadow.size, mInnerShadow.size});
    // mQuality counts from 0 and the downsample factor from 1. A smooth size of 1.0 is the
    // smallest that still runs the blur in SDFRender::draw.
    if (!mField->draw(input, Vec2T<float>(w, h), mQuality + 1, static_cast<float>(maxSize), 1.0f)) {
        return false;
    }

    // This fill and the field both render into targets of their own, so they have to be finished
    // before mPass.begin sets up the final pass.
    if (mFill.type == kRectGradient) {
        if (!drawRectFill(size, scaled, custom)) return false;
        customSize = Vec2T<float>(w, h);
    }

    // Compiles if needed, and only then is the program handed to the pass, since mProgram may
    // still be null up to here.
    buildShader();
    mPass.setOwnedProgram(mProgram, kMatchName);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "sourceTexture");
    if (shader == nullptr) return false;
    mPass.bindTexture("distTexture", mField->readTexture()->id, 1);
    mPass.bindTexture("customTexture", custom ? custom->id : settings->mTransparentTexture.id, 2);
    shader->setUniform1f("source_flip", input->upsideDown ? -1.0f : 1.0f);
    shader->setUniform1f("custom_flip", custom && custom->upsideDown ? -1.0f : 1.0f);

    const int kind = mFill.type;
    // The layer's own colour comes from the source texture, so it needs none of the fill uniforms.
    if (kind != kLayerColor) {
        // Four floats per stop, in one flat array; both arrays hold the most stops the fill can
        // have.
        float colors[kStops * 4];
        float positions[kStops];
        const int stops = mFill.sortedStops(colors, positions);
        // A texture fill adds no stops, so there is nothing to upload, and the count goes out as 0
        // in ufrag.
        if (stops > 0) {
            shader->setUniform4fv("ucolors", colors, stops);
            shader->setUniform1fv("ucolorStops", positions, stops);
        }
        // Points turned over for the program, whose y axis points up.
        const float ufrag[9] = {mFill.firstPoint.x,
                                h - mFill.firstPoint.y,
                                1.0f,
                                0.0f,
                                mFill.secondPoint.x,
                                h - mFill.secondPoint.y,
                                mFill.radius,
                                static_cast<float>(stops),
                                1.0f};
        shader->setUniform3fv("ufrag", ufrag, 3);
        // The per-character gradient already covers the layer exactly, so it takes the first mode;
        // Layer Mode applies to the other fills.
        shader->setUniform1i("customLayerMode", kind == kRectGradient ? 0 : mLayerMode);
        shader->setUniform2f("customLayerSize", customSize);
    }
    const char* const edgeNames[kStrokeCount] = {"edgeSize0", "edgeSize1", "edgeSize2"};
    const char* const colorNames[kStrokeCount] = {"strokeColor0", "strokeColor1", "strokeColor2"};
    const char* const offsetNames[kStrokeCount] = {"strokeOffset0", "strokeOffset1",
                                                   "strokeOffset2"};
    // Set for each stroke, including those at size 0 whose pieces the program lacks; OpenGL
    // ignores a uniform whose location is -1.
    for (int i = 0; i < kStrokeCount; ++i) {
        const StrokeData& stroke = mStrokes[i];
        shader->setUniform1f(edgeNames[i], static_cast<float>(stroke.size));
        shader->setUniform4f(colorNames[i], stroke.color);
        shader->setUniform2f(offsetNames[i],
                             OffsetVector(static_cast<float>(stroke.offset), stroke.angle));
    }
    // The shadow values are likewise set whether or not the program holds the shadow pieces.
    shader->setUniform1f("shadowSize", static_cast<float>(mDropShadow.size));
    shader->setUniform1f("shadowSpread", mDropShadow.spread);
    shader->setUniform1f("shadowNoise", mDropShadow.noise);
    shader->setUniform4f("shadowColor", mDropShadow.color);
    shader->setUniform2f("shadowOffset",
                         OffsetVector(static_cast<float>(mDropShadow.offset), mDropShadow.angle));
    shader->setUniform1f("innerShadowSize", static_cast<float>(mInnerShadow.size));
    shader->setUniform1f("innerShadowSpread", mInnerShadow.spread);
    shader->setUniform1f("innerShadowNoise", mInnerShadow.noise);
    shader->setUniform4f("innerShadowColor", mInnerShadow.color);
    shader->setUniform2f("innerShadowOffset",
                         OffsetVector(static_cast<float>(mInnerShadow.offset), mInnerShadow.angle));
    shader->setUniform1f("maxSize", static_cast<float>(maxSize));
    shader->setUniform2f("viewSize", w, h);
    mPass.draw();
    return true;
}

// The effect's own GL objects go first, while the base class is still prepared.
void StyleEffect::unprepare() {
    releaseResources();
    RenderEffect::unprepare();
}

// Shared by unprepare() and the destructor, so it may run twice; pointers are tested or reset,
// which makes the second run find nothing to delete. The path in mMapImage stays, and with
// mMapTexture null the image is loaded again at the next draw that needs it. The field, the fill
// and the programs are likewise created again on demand.
void StyleEffect::releaseResources() {
    if (mMapTexture) {
        DeleteTexture(*mMapTexture);
        mMapTexture.reset();
    }
    mField.reset();
    mFillRender.reset();
    // The pass lets go of the program too; otherwise it could keep the last one alive after the
    // cache is cleared.
    mPass.setOwnedProgram(nullptr, kMatchName);
    mProgram.reset();
    mPrograms.clear();
}

}  // namespace Tolvane::Core
