/*
 * Builds and edits brushes whose style is set by the factory that makes them. Colours and
 * positions sit in two parallel lists in the order they were added, and mStopIndex maps a position
 * to its place in both. Lookups by position go through the map, while lookups by index read the
 * lists directly. The style-specific setters test the style first and leave a brush of another
 * style unchanged.
 */
#include "Render/Geometry/Brush.h"

#include <algorithm>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

namespace {

// Exact comparison, alpha included, so colours that differ only in opacity still make a gradient.
bool sameColor(const ColorT<float>& a, const ColorT<float>& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Leaves mStyle for the caller to set; the simple gradient accessors look up these same positions,
// 0 and 1.
std::unique_ptr<Brush> twoStops(const ColorT<float>& first, const ColorT<float>& second) {
    auto brush = std::make_unique<Brush>();
    brush->insertColorRecord(0.0f, first);
    brush->insertColorRecord(1.0f, second);
    return brush;
}

}  // namespace

Brush::Brush() {
    mColors.reserve(kMaxStops);
    mStops.reserve(kMaxStops);
}

Brush::~Brush() = default;

std::unique_ptr<Brush> Brush::solidColor(const ColorT<float>& color) {
    auto brush = std::make_unique<Brush>();
    brush->mStyle = kBrushSolid;
    brush->insertColorRecord(0.0f, color);
    return brush;
}

std::unique_ptr<Brush> Brush::linearGradient(float sx, float sy, float ex, float ey,
                                             const ColorT<float>& start, const ColorT<float>& end) {
    // Equal colours give a solid brush: the geometry is dropped and getSolidColor returns the
    // colour.
    if (sameColor(start, end)) return solidColor(start);
    auto brush = twoStops(start, end);
    brush->mStyle = kBrushLinearGradient;
    brush->mComplexPoint.set(sx, sy);
    // mExtent holds the end point here, but (fx, fy) for a complex radial gradient and the pattern
    // size for an image.
    brush->mExtent.set(ex, ey);
    return brush;
}

std::unique_ptr<Brush> Brush::radialGradient(float cx, float cy, float radius,
                                             const ColorT<float>& inner,
                                             const ColorT<float>& outer) {
    if (sameColor(inner, outer)) return solidColor(inner);
    auto brush = twoStops(inner, outer);
    brush->mStyle = kBrushRadialGradient;
    brush->mComplexPoint.set(cx, cy);
    brush->mRadius = radius;
    return brush;
}

std::unique_ptr<Brush> Brush::sweepGradient(float cx, float cy, const ColorT<float>& start,
                                            const ColorT<float>& end) {
    if (sameColor(start, end)) return solidColor(start);
    auto brush = twoStops(start, end);
    brush->mStyle = kBrushSweepGradient;
    brush->mComplexPoint.set(cx, cy);
    return brush;
}

std::unique_ptr<Brush> Brush::complexLinearGradient(float sx, float sy, float ex, float ey) {
    auto brush = std::make_unique<Brush>();
    brush->mStyle = kBrushComplexLinearGradient;
    brush->mComplexPoint.set(sx, sy);
    brush->mExtent.set(ex, ey);
    return brush;
}

std::unique_ptr<Brush> Brush::complexRadialGradient(float cx, float cy, float fx, float fy,
                                                    float radius) {
    auto brush = std::make_unique<Brush>();
    brush->mStyle = kBrushComplexRadialGradient;
    brush->mComplexPoint.set(cx, cy);
    brush->mExtent.set(fx, fy);
    brush->mRadius = radius;
    return brush;
}

std::unique_ptr<Brush> Brush::complexSweepGradient(float cx, float cy) {
    auto brush = std::make_unique<Brush>();
    brush->mStyle = kBrushComplexSweepGradient;
    brush->mComplexPoint.set(cx, cy);
    return brush;
}

std::unique_ptr<Brush> Brush::imagePattern(std::shared_ptr<GLTexture> texture,
                                           const Vec2T<float>& size, const RectT<float>& rect,
                                           float degrees, float alpha) {
    auto brush = std::make_unique<Brush>();
    brush->mStyle = kBrushImagePattern;
    // mStyle must be set before this call, because setImagePattern returns early for any other
    // style.
    brush->setImagePattern(std::move(texture), size, rect, degrees, alpha);
    return brush;
}

// A position already present only gets a new colour, so existing indices stay put. Adding 0, 1,
// then 0.5 gives indices 0, 1, 2: insertion order, not position order.
void Brush::insertColorRecord(float position, const ColorT<float>& color) {
    auto it = mStopIndex.find(position);
    if (it != mStopIndex.end()) {
        mColors[it->second] = color;
        return;
    }
    // Must come before the push_back calls: the current size is the index the new entry will get.
    mStopIndex.emplace(position, static_cast<uint16_t>(mColors.size()));
    mColors.push_back(color);
    mStops.push_back(position);
}

int Brush::complexGradientAddColorStop(const ColorT<float>& color, float position) {
    // At the limit, recolouring an existing position is refused too. The result is 0 whether or
    // not the stop was taken.
    if (!isComplexGradient() || mStopIndex.size() >= kMaxStops) return 0;
    // Clamping happens before the lookup, so 1.5 becomes 1 and replaces the colour of a stop
    // already at 1.
    insertColorRecord(std::clamp(position, 0.0f, 1.0f), color);
    return 0;
}

void Brush::complexGradientTransform(const Mat4T<float>& transform) {
    if (isComplexGradient()) mXform = transform;
}

void Brush::setImagePattern(std::shared_ptr<GLTexture> texture, const Vec2T<float>& size,
                            const RectT<float>& rect, float degrees, float alpha) {
    if (mStyle != kBrushImagePattern) return;
    mTexture = std::move(texture);
    Vec2T<float> origin;
    // A rect without area selects the full size. With size 64 x 32, rect (8, 4, 16, 16) gives
    // extent 16 x 16, while a zero width gives 64 x 32.
    if (rect.width <= 0 || rect.height <= 0) {
        mExtent = size;
    } else {
        origin.set(rect.x, rect.y);
        mExtent.set(rect.width, rect.height);
    }
    // Rotation about the pattern origin, then the move to it.
    Mat4T<float> xform;
    xform.translate(origin.x, origin.y, 0.0f);
    xform.rotateZ(degrees * kDegreesToRadians);
    mXform = xform;
    mAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

// Swaps the image only; extent, transform and alpha stay as set earlier.
void Brush::setImagePattern(std::shared_ptr<GLTexture> texture) {
    if (mStyle == kBrushImagePattern) mTexture = std::move(texture);
}

std::shared_ptr<GLTexture> Brush::getImagePattern() const {
    return mStyle == kBrushImagePattern ? mTexture : nullptr;
}

void Brush::setAlpha(float alpha) { mAlpha = std::clamp(alpha, 0.0f, 1.0f); }

// Matches exact stop positions and does not blend: with stops at 0 and 1, asking for 0.5 returns
// false and leaves color untouched.
bool Brush::colorAtPosition(float position, ColorT<float>& color) const {
    auto it = mStopIndex.find(position);
    if (it == mStopIndex.end()) return false;
    color = mColors[it->second];
    return true;
}

bool Brush::getSolidColor(ColorT<float>& color) const {
    return mStyle == kBrushSolid && colorAtPosition(0.0f, color);
}

bool Brush::setSolidColor(const ColorT<float>& color) {
    if (mStyle != kBrushSolid) return false;
    insertColorRecord(0.0f, color);
    return true;
}

bool Brush::getSimpleGradientStartColor(ColorT<float>& color) const {
    return isSimpleGradient() && colorAtPosition(0.0f, color);
}

bool Brush::setSimpleGradientStartColor(const ColorT<float>& color) {
    if (!isSimpleGradient()) return false;
    insertColorRecord(0.0f, color);
    return true;
}

bool Brush::getSimpleGradientEndColor(ColorT<float>& color) const {
    return isSimpleGradient() && colorAtPosition(1.0f, color);
}

bool Brush::setSimpleGradientEndColor(const ColorT<float>& color) {
    if (!isSimpleGradient()) return false;
    insertColorRecord(1.0f, color);
    return true;
}

bool Brush::getStopForComplexGradientAtIndex(size_t index, float& position) const {
    if (!isComplexGradient() || index >= mStopIndex.size()) return false;
    position = mStops[index];
    return true;
}

bool Brush::setStopForComplexGradientAtIndex(size_t index, float position) {
    if (!isComplexGradient() || index >= mStopIndex.size()) return false;
    setColorStopAtIndex(index, position);
    return true;
}

bool Brush::getColorForComplexGradientAtIndex(size_t index, ColorT<float>& color) const {
    if (!isComplexGradient() || index >= mStopIndex.size()) return false;
    color = mColors[index];
    return true;
}

bool Brush::setColorForComplexGradientAtIndex(size_t index, const ColorT<float>& color) {
    if (!isComplexGradient() || index >= mStopIndex.size()) return false;
    setColorAtIndex(index, color);
    return true;
}

// The map is keyed by position, so the entry for this index is found by walking it. It must go
// before the new key is added, or the old position would still lead to this stop. The callers
// check the index.
void Brush::setColorStopAtIndex(size_t index, float position) {
    for (auto it = mStopIndex.begin(); it != mStopIndex.end(); ++it) {
        if (it->second == index) {
            mStopIndex.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            break;
        }
    }
    mStops[index] = position;
    mStopIndex[position] = static_cast<uint16_t>(index);
}

void Brush::setColorAtIndex(size_t index, const ColorT<float>& color) { mColors[index] = color; }

}  // namespace Tolvane::Core
