/*
 * Draws text whose characters are painted once per loaded style, as stacked fills and strokes with
 * their own offset and blur. buildVertexBuffer creates the shapes, places them for the current
 * animation and works out the screen rectangle each character may touch.
 * updateTextureWithCurrentFrameData then renders the shapes one by one into a scratch texture,
 * blurs them where needed and blends them inside that rectangle. The two steps share the shapes
 * kept on the provider's layout records and mScreenRects, so building has to come before drawing.
 */
#include "Render/Effects/TextStyle/TextSourceRenderStyle.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Shape/PLFillBrush.h"
#include "Render/Shape/PLGradientPattern.h"
#include "Render/Shape/PLImagePattern.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Shape/PLStrokeBrush.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

std::unique_ptr<TextSourceRender> createStyled(TextSourceProvider* provider,
                                               const std::string& stylePath) {
    return std::make_unique<TextSourceRenderStyle>(provider, stylePath);
}

// The global's constructor runs during static initialisation and registers createStyled, so
// TextSourceRender can create this class without naming it.
struct StyledFactoryRegistrar {
    StyledFactoryRegistrar() { TextSourceRender::SetStyledFactory(&createStyled); }
} gStyledFactoryRegistrar;

// AffineT takes its values row by row, with the translation third in each row.
AffineT<double> toDouble(const AffineT<float>& m) {
    return AffineT<double>(m.a, m.b, m.tx, m.c, m.d, m.ty);
}

// The colour of the character's slot: its own, the last one past the end, white without any.
ColorT<float> slotColor(const std::vector<ColorT<float>>& colors, size_t n) {
    if (colors.empty()) return ColorT<float>(1, 1, 1, 1);
    return n < colors.size() ? colors[n] : colors.back();
}

RectT<double> unite(const RectT<double>& a, const RectT<double>& b) {
    const double x0 = std::min(a.x, b.x);
    const double y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width);
    const double y1 = std::max(a.y + a.height, b.y + b.height);
    return RectT<double>(x0, y0, x1 - x0, y1 - y0);
}

// Recognises the all-zero start value of a running union. Passing that value to unite would
// stretch the result to the origin.
bool emptyRect(const RectT<double>& r) {
    return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0;
}

}  // namespace

TextSourceRenderStyle::TextSourceRenderStyle(TextSourceProvider* provider,
                                             const std::string& stylePath)
    : TextSourceRender(provider) {
    TextStyleFile::LoadStyleJson(stylePath, mStyles);
}

// Textures that createShapeFromStyle cached on the styles are deleted here, after the blur effect
// is gone.
TextSourceRenderStyle::~TextSourceRenderStyle() {
    mBlurEffect.reset();
    for (CustomTextStyleData& style : mStyles) {
        if (style.imageTexture) DeleteTexture(*style.imageTexture);
    }
}

// Builds one style's shape for the character at index. The brush is a copy, so colours and
// gradient points set for one character do not leak into the style or into other characters. The
// style itself changes in one respect: a loaded image texture is kept on it for later characters.
TextSourceRenderStyle::StyleEntry TextSourceRenderStyle::createShapeFromStyle(
    CustomTextStyleData& y, const AnimationData& a, size_t index) {
    const TextBuilder& b = *mProvider->getTextBuilder();
    const float f = b.fontSize;
    // Style lengths are given for a font size of 100; at size 50 an offset of 10 becomes 5.
    const float u = f / 100.0f;
    auto shape = std::make_shared<PLShape>(mProvider->layer());
    std::shared_ptr<PLBrush> brush = y.brush->copy();
    // Characters repeat the style's look every m places: with a cycle of 3, the character at index
    // 4 takes slot 1. The minimum of 1 keeps the modulo from dividing by zero.
    const size_t m = std::max<size_t>(1, y.cycleLength);
    const size_t n = index % m;
    if (brush->brushType() == kPLBrushFill) {
        static_cast<PLFillBrush*>(brush.get())->setFillRule(kPLFillRuleNonZero);
        if (auto* solid = dynamic_cast<PLSolidFillBrush*>(brush.get())) {
            const ColorT<float> color = slotColor(y.colors, n);
            solid->setColor(color.r, color.g, color.b);
        } else if (auto* gradient = dynamic_cast<PLGradientPattern*>(brush.get())) {
            const double fm = static_cast<double>(f);
            const double dn = static_cast<double>(n);
            const double dm = static_cast<double>(m);
            if (gradient->gradientType() == kPLGradientRadial) {
                // Both points move left by one font size per slot, so characters about that far
                // apart seem to share one gradient. At size 100 with a cycle of 2, slot 0 runs
                // from x = 100 to 0 and slot 1 from 0 to -100.
                gradient->setStartPoint(Vec2T<double>(fm * dm * 0.5 - fm * dn, -0.3 * fm));
                gradient->setEndPoint(Vec2T<double>(-fm * dn, -0.3 * fm));
            } else if (gradient->gradientType() == kPLGradientLinear) {
                if (y.gradientDirection == 0) {
                    // The gradient spans the whole cycle, shifted back by the slot: at size 100,
                    // cycle 3 and slot 1 it runs from x = -100 to 200, and the character shows its
                    // middle third.
                    gradient->setStartPoint(Vec2T<double>(-fm * dn, 0));
                    gradient->setEndPoint(Vec2T<double>(fm * (dm - dn), 0));
                } else if (y.gradientDirection == 1) {
                    // The same idea going down, from 0.8 of the font size above the baseline: at
                    // size 100 with a cycle of 1 it runs from y = -80 to 20.
                    gradient->setStartPoint(Vec2T<double>(0, -(dn + 0.8) * fm));
                    gradient->setEndPoint(Vec2T<double>(0, (dm + 0.2 - 1 - dn) * fm));
                } else {
                    gradient->setStartPoint(Vec2T<double>(0, 0));
                    gradient->setEndPoint(Vec2T<double>(0, 0));
                }
            }
        } else if (auto* image = dynamic_cast<PLImagePattern*>(brush.get())) {
            // The file is loaded once per style. A failed load leaves imageTexture empty, so the
            // next character tries again.
            if (!y.imageTexture && !y.imagePath.empty()) {
                std::shared_ptr<GLTexture> loaded;
                if (UpdateImageTexture(y.imagePath, loaded, false) && loaded && loaded->id != 0) {
                    y.imageTexture = loaded;
                }
            }
            if (y.imageTexture) {
                const float tw = static_cast<float>(y.imageTexture->width);
                const float th = static_cast<float>(y.imageTexture->height);
                // The image is treated as a strip, from which each slot takes a square window as
                // wide as the image is high. For a 500 x 100 image and a cycle of 3 the step is
                // 200, so the windows centre on x = 50, 250 and 450. A cycle of 1 has no step and
                // would otherwise divide by zero.
                const float step = m >= 2 ? (tw - th) / static_cast<float>(m - 1) : 0.0f;
                image->setTexture(y.imageTexture);
                image->edgeMode = kPLImageEdgeMirrorRepeat;
                // Brings the window's centre to the origin, scales the image height to the font
                // size, then moves the centre to half a font size right of the character's origin
                // and 0.3 above it.
                AffineT<float> t(1, 0, -(th / 2 + step * static_cast<float>(n)), 0, 1, -th / 2);
                t.multiply(AffineT<float>(f / th, 0, 0, 0, f / th, 0));
                t.multiply(AffineT<float>(1, 0, f / 2, 0, 1, -0.3f * f));
                image->setTransform(t);
            }
        }
    } else {
        auto* stroke = static_cast<PLStrokeBrush*>(brush.get());
        stroke->setMiterLimit(2.0f);
        // The style's join numbers start one lower than those of PLLineJoinStyle.
        stroke->setLineJoinStyle(static_cast<PLLineJoinStyle>(y.lineJoin + 1));
        // Only the style's width scales with the font; the animation's is added as it is. At size
        // 50 a style width of 4 and an animated 1 give 3, and a negative sum is held at 0.
        stroke->setWidth(static_cast<float>(
            std::max(0.0, a.strokeWidth + static_cast<double>(u) * y.strokeWidth)));
        if (auto* solid = dynamic_cast<PLSolidStrokeBrush*>(brush.get())) {
            const ColorT<float> color = slotColor(y.colors, n);
            solid->setColor(color.r, color.g, color.b);
        }
    }
    const Character& c = mProvider->getLayoutData()[index].character;
    // buildVertexBuffer prepares the paths itself, at the scale it chooses.
    shape->setPreparePathInside(false);
    shape->setBrush(brush);
    shape->addPaths(c.paths);
    // The offset is polar, a length and an angle in radians, and is applied before the character's
    // own transform.
    const Vec2T<float> offset(u * y.offset * std::cos(y.angle), u * y.offset * std::sin(y.angle));
    return StyleEntry(shape, offset, u * static_cast<float>(y.blur));
}

// Shapes are created only while a record has none; later calls renew just their transform and
// opacity. Characters beyond the shorter of the two lists are not touched.
void TextSourceRenderStyle::buildVertexBuffer(const std::vector<AnimationData>& animations) {
    if (mStyles.empty()) return;
    std::vector<TextBuilder::LayoutData3>& records = mProvider->getLayoutData();
    const TextBuilder& b = *mProvider->getTextBuilder();
    const size_t count = std::min(animations.size(), records.size());
    BuildFrame frame = beginBuild(count);
    for (size_t i = 0; i < count; ++i) {
        TextBuilder::LayoutData3& record = records[i];
        const AnimationData& a = animations[i];
        Character& c = record.character;
        if (record.styleShapes.empty()) {
            if (c.isBitmap) {
                std::shared_ptr<PLShape> image = createImageShape(record);
                // A bitmap character without an image shape is skipped, and because its list stays
                // empty the next build tries again.
                if (!image) continue;
                record.styleShapes.emplace_back(image, Vec2T<float>(0, 0), 0.0f);
            } else {
                for (CustomTextStyleData& style : mStyles) {
                    record.styleShapes.push_back(createShapeFromStyle(style, a, i));
                }
            }
        }
        const AffineT<float> f = CharacterTransform(b, record, a);
        for (StyleEntry& entry : record.styleShapes) {
            const Vec2T<float>& offset = std::get<1>(entry);
            AffineT<float> moved(1, 0, offset.x, 0, 1, offset.y);
            moved.multiply(f);
            std::get<0>(entry)->setTransform(toDouble(moved));
            // The animation's opacity is a fraction and the shape takes a percentage, so 0.5
            // becomes 50.
            std::get<0>(entry)->setOpacity(a.opacity * 100.0f);
        }
        addCharacterRect(frame, record, f, Vec2T<float>(c.glyphBox.x, c.glyphBox.y),
                         Vec2T<float>(c.glyphBox.width, c.glyphBox.height));
        // The list cannot be empty here: mStyles was checked at the top, and a bitmap character
        // without a shape has already been skipped.
        const PLShape& first = *std::get<0>(record.styleShapes.front());
        const double s = c.isBitmap ? 1.0 : flatteningScale(frame, record, first);
        RectT<double> box(0, 0, 0, 0);
        // Paths are evaluated at a fixed time of 0, and they must be prepared before their
        // bounding box is read.
        const TimeUnit still(static_cast<int64_t>(0), 15.0);
        for (const std::shared_ptr<PLPath>& path : c.paths) {
            path->prepareForTime(still, static_cast<float>(s));
            const RectT<double> pathBox = path->boundingBox();
            box = emptyRect(box) ? pathBox : unite(box, pathBox);
        }
        // A character without an area, such as a space, gets no screen rectangle from this pass.
        if (c.paths.empty() || !(box.width > 0 && box.height > 0)) continue;
        RectT<double> grown = box;
        for (const StyleEntry& entry : record.styleShapes) {
            const std::shared_ptr<PLBrush>& brush = std::get<0>(entry)->brush();
            // Room for the blur to spread plus the full stroke width, since a miter limit of 2
            // lets a sharp join reach that far from the path. With blur 3 and stroke 4, e is 10: a
            // 100-wide box at x = 0 with offset 5 then covers -5 to 115.
            double e = 2.0 * std::get<2>(entry);
            if (brush && brush->brushType() == kPLBrushStroke) {
                e += static_cast<const PLStrokeBrush*>(brush.get())->strokeWidth();
            }
            const Vec2T<float>& offset = std::get<1>(entry);
            grown = unite(grown, RectT<double>(box.x + offset.x - e, box.y + offset.y - e,
                                               box.width + 2 * e, box.height + 2 * e));
        }
        // The offsets and blurs are in the union already; the matrix is the character's own.
        mScreenRects[i] = screenRect(frame, grown, frame.pad0, PLAffineToMat4(toDouble(f)));
    }
    finishBuild(frame);
}

// Returns true when nothing was drawn, with out empty for empty text and otherwise the texture
// held so far; returns false after a fresh drawing.
bool TextSourceRenderStyle::updateTextureWithCurrentFrameData(RenderManager*,
                                                              std::shared_ptr<GLTexture>& out) {
    const TextBuilder& b = *mProvider->getTextBuilder();
    if (b.content.empty()) {
        out.reset();
        return true;
    }
    if (mProvider->changeFlags() == 0) {
        out = mTexture;
        return true;
    }
    std::shared_ptr<GLTexture> scratch;
    if (!beginDraw(scratch)) {
        out = mTexture;
        return true;
    }
    std::vector<TextBuilder::LayoutData3>& records = mProvider->getLayoutData();
    const size_t count =
        std::min(records.size(), static_cast<size_t>(std::max(0, mProvider->characterCount)));
    struct Item {
        // Points into the records' styleShapes, so those vectors must not grow or shrink while the
        // list is in use.
        StyleEntry* entry;
        size_t character;
    };
    std::vector<Item> list;
    // Later entries are blended over earlier ones. For characters A and B with two styles, this
    // branch gives A0 B0 A1 B1, so a wide stroke of B in style 0 cannot cover A's style 1; the
    // other branch gives A0 A1 B0 B1, where B as a whole lies over A.
    if (!b.strokeStyleAll) {
        size_t layers = 0;
        for (size_t j = 0; j < count; ++j) layers = std::max(layers, records[j].styleShapes.size());
        for (size_t k = 0; k < layers; ++k) {
            for (size_t j = 0; j < count; ++j) {
                if (k < records[j].styleShapes.size())
                    list.push_back({&records[j].styleShapes[k], j});
            }
        }
    } else {
        for (size_t j = 0; j < count; ++j) {
            for (StyleEntry& entry : records[j].styleShapes) list.push_back({&entry, j});
        }
    }
    RenderLayer* layer = mProvider->layer();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    std::shared_ptr<GLTexture> other;
    for (const Item& item : list) {
        // Characters that received no screen rectangle have no area to blend into.
        if (item.character >= mScreenRects.size() || !mScreenRects[item.character].second) continue;
        PLShape* shape = std::get<0>(*item.entry).get();
        if (shape == nullptr) continue;
        const RectT<float>& rect = mScreenRects[item.character].first;
        renderShape(*shape, scratch);
        const float blur = std::get<2>(*item.entry);
        // Blurs that round to 0, those below 0.5, are skipped; a blur that is applied keeps its
        // unrounded value.
        if (std::lround(blur) > 0) {
            if (!mBlurEffect) mBlurEffect = std::make_unique<GaussianBlurEffect>(layer);
            // The blur reads scratch and must write elsewhere, so a second texture of the same
            // size is made for the first blurred shape and reused for the rest. If it cannot be
            // made, the shape is blended unblurred.
            if (!other) other = layer->generateTexture(scratch->width, scratch->height);
            if (other) {
                destination->setTexture(other);
                destination->setDepthBufferEnable(false);
                destinations->useCurrentDestination(true);
                mBlurEffect->setBlurScale(blur);
                mBlurEffect->setRect(rect);
                mBlurEffect->draw(scratch, TimeUnit(static_cast<int64_t>(0), 1.0));
                // After the swap scratch holds the blurred shape, so the blend below reads the
                // same variable either way, and the old scratch becomes the next blur target.
                std::swap(scratch, other);
            }
        }
        blendInto(scratch, rect);
    }
    endDraw(scratch, out);
    return false;
}

}  // namespace Tolvane::Core
