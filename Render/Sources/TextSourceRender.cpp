/*
 * Draws a text source in two phases that share the layout records. The build phase gives each
 * record its shapes, transform, colours and flattened paths, and leaves one screen rectangle with
 * a visibility flag per character in mScreenRects. The draw phase reads those rectangles, draws
 * the shapes one by one through a scratch texture into mTexture, and finally swaps the two
 * textures. Drawing therefore needs a build over the same records first, and the provider's change
 * flags decide whether it happens at all. Bitmap glyphs go the same way, with textures cached per
 * face and glyph.
 */
#include "Render/Sources/TextSourceRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Render/GPU/CompositeRenderPass.h"
#include "Render/GPU/DivideAlphaPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/LocalBlendPass.h"
#include "Render/GPU/OpenGLSuite.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// The single-precision cosine of 90 degrees, kept so that vertical text lands where it always
// did.
constexpr float kCos90 = -4.371139e-8f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kPixelModeLcd = 5;
constexpr int32_t kPixelModeLcdV = 6;

// p . q: q applies first.
AffineT<float> mul(const AffineT<float>& p, const AffineT<float>& q) {
    // multiply puts its argument on the left, so starting from q gives p . q. The matrix chains
    // below read right to left because of this.
    AffineT<float> r = q;
    r.multiply(p);
    return r;
}

AffineT<float> translation(float x, float y) { return AffineT<float>(1, 0, x, 0, 1, y); }

AffineT<float> setTransform(const Vec2T<float>& anchor, const Vec2T<float>& position,
                            const Vec2T<float>& scale, float degrees) {
    AffineT<float> m;
    m.set(anchor, position, scale, degrees);
    return m;
}

// K^-1 . Sh . K with the shear (x, y) -> (x + t y, y), t = tan(-skew).
AffineT<float> skewMatrix(const Vec2T<float>& anchor, float axisDegrees, float skewDegrees) {
    // The shear runs in a frame whose origin is the anchor and whose axes are turned by
    // axisDegrees, so the anchor itself does not move. With an axis of 0 and a skew of 45 degrees
    // t is -1, and a point at offset (0, 10) from the anchor goes to (-10, 10). A skew of 0 leaves
    // the identity, up to rounding.
    const AffineT<float> k =
        setTransform(anchor, Vec2T<float>(0, 0), Vec2T<float>(1, 1), axisDegrees);
    const float t = std::tan(-skewDegrees * kDegreesToRadians);
    const AffineT<float> shear(1, t, 0, 0, 1, 0);
    return mul(k.getInverse(), mul(shear, k));
}

// Rotation by +90 degrees with the single-precision cosine.
const AffineT<float> kQuarterTurn(kCos90, -1, 0, 1, kCos90, 0);

AffineT<double> toDouble(const AffineT<float>& m) {
    return AffineT<double>(m.a, m.b, m.tx, m.c, m.d, m.ty);
}

// Alpha sits in the top byte, then red, green and blue: 0x80FF0000 becomes red 1.0 with alpha
// 128/255, about 0.5.
ColorT<float> unpack(uint32_t packed) {
    return ColorT<float>(static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(packed & 0xFF) / 255.0f,
                         static_cast<float>((packed >> 24) & 0xFF) / 255.0f);
}

}  // namespace

// The provider is kept as a plain pointer and used without a null check, so it must outlive every
// build and draw call made on this object.
TextSourceRender::TextSourceRender(TextSourceProvider* provider) : mProvider(provider) {}

TextSourceRender::~TextSourceRender() {
    mBlendPass.reset();
    mDivideAlphaPass.reset();
    mTexture.reset();
    // A virtual call from a destructor runs this class's version, so a derived class that
    // overrides clearEmoji must release its own textures in its own destructor.
    clearEmoji();
}

// Image shapes built earlier share these texture objects through their brushes, so they must not
// be drawn after this call. Their records have also given up their bitmaps, so only a new layout
// can supply the pixels again.
void TextSourceRender::clearEmoji() {
    for (auto& entry : mEmojiTextures) {
        if (entry.second) DeleteTexture(*entry.second);
    }
    mEmojiTextures.clear();
}

std::shared_ptr<GLTexture> TextSourceRender::getTexture(const EmojiKey& key) const {
    auto found = mEmojiTextures.find(key);
    return found != mEmojiTextures.end() ? found->second : nullptr;
}

void TextSourceRender::insertTexture(const EmojiKey& key, std::shared_ptr<GLTexture> texture) {
    auto found = mEmojiTextures.find(key);
    // A different texture under the same key is deleted before it is replaced. Inserting the same
    // texture again must not delete it, hence the pointer comparison.
    if (found != mEmojiTextures.end() && found->second && found->second != texture) {
        DeleteTexture(*found->second);
    }
    mEmojiTextures[key] = std::move(texture);
}

std::shared_ptr<GLTexture> TextSourceRender::CreateEmojiTexture(int32_t width, int32_t height,
                                                                int32_t pixelMode,
                                                                const uint8_t* pixels) {
    if (pixelMode == kPixelModeLcd || pixelMode == kPixelModeLcdV) return nullptr;
    if (width <= 0 || height <= 0 || pixels == nullptr) return nullptr;
    GLTexture texture;
    OpenGLSuite* gl = Driver::GL();
    // Rows are handed over without padding. The alignment goes back to 4, GL's default, before the
    // result is tested, so a failed upload does not leave the changed setting behind for later
    // uploads.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool filled = FillTexturePixels(texture, width, height, GL_BGRA_EXT, pixels);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!filled) {
        // Its text cannot be drawn whole: the frame fails.
        PictureFailure::refused(width, height,
                                PictureFailure::Why(PictureFailure::Kind::kTexture, width, height));
        return nullptr;
    }
    return std::make_shared<GLTexture>(texture.id, width, height, false, ColorFormatRGBA);
}

AffineT<float> TextSourceRender::PlacementTransform(const TextBuilder& builder,
                                                    const TextBuilder::LayoutData3& record) {
    const Character& c = record.character;
    // Moves the glyph box's origin onto the laid-out position. With position (100, 50) and a box
    // starting at (2, -20) the shift is (98, 70), which takes (2, -20) to (100, 50).
    const AffineT<float> pen =
        translation(record.position.x - c.glyphBox.x, record.position.y - c.glyphBox.y);
    if (builder.textDirection == kTextDirectionHorizontal) return mul(builder.transform, pen);
    AffineT<float> m;
    // Vertical text is laid out along a horizontal line and then turned by the quarter turn below.
    // A rotating character is first turned by -90 degrees, which counters that turn and keeps it
    // upright; the others turn with the line. Bitmap glyphs pivot on their centre offset, outlines
    // on the glyph origin.
    if (c.isRotating) {
        const Vec2T<float> pivot = c.isBitmap ? c.centerOffset : Vec2T<float>(0, 0);
        m = mul(setTransform(pivot, pivot, Vec2T<float>(1, 1), -90.0f), c.transform);
    }
    m = mul(pen, m);
    m = mul(kQuarterTurn, m);
    return mul(builder.transform, m);
}

// Applies, from first to last, skew, the animated scale, rotation and move, the pen shift and the
// builder's transform. With a neutral record (zero offsets, angles and skew, scale 1) this reduces
// to PlacementTransform, so the two must be changed together.
AffineT<float> TextSourceRender::CharacterTransform(const TextBuilder& builder,
                                                    const TextBuilder::LayoutData3& record,
                                                    const AnimationData& a) {
    const Character& ch = record.character;
    const Vec2T<float> c = ch.centerOffset;
    const AffineT<float> pen =
        translation(record.position.x - ch.glyphBox.x, record.position.y - ch.glyphBox.y);
    if (builder.textDirection == kTextDirectionHorizontal) {
        // Anchor and position are both offsets from the character's centre, so equal values cancel
        // and the character turns and scales in place. In the skew pair, x is the amount and y the
        // direction of its axis.
        const AffineT<float> m =
            setTransform(Vec2T<float>(c.x + a.anchor.x, c.y + a.anchor.y),
                         Vec2T<float>(c.x + a.position.x, c.y + a.position.y), a.scale, a.rotation);
        const AffineT<float> s =
            skewMatrix(Vec2T<float>(c.x + a.anchor.x, c.y + a.anchor.y), a.skew.y, a.skew.x);
        return mul(builder.transform, mul(pen, mul(m, s)));
    }
    // The quarter turn at the end maps (x, y) to (-y, x), so offsets given in layout space are
    // turned back beforehand as (y, -x). A move of (10, 0) enters as (0, -10) and comes out of the
    // turn as (10, 0) again. For the same reason the scale components are swapped and the skew
    // axis gains 90 degrees.
    const Vec2T<float> anchor(c.x + a.anchor.y, c.y - a.anchor.x);
    AffineT<float> m = setTransform(anchor, Vec2T<float>(c.x + a.position.y, c.y - a.position.x),
                                    Vec2T<float>(a.scale.y, a.scale.x), a.rotation);
    const AffineT<float> s = skewMatrix(anchor, a.skew.y + 90.0f, a.skew.x);
    m = mul(m, s);
    if (ch.isRotating) {
        const Vec2T<float> pivot = ch.isBitmap ? c : Vec2T<float>(0, 0);
        // The upright turn is the rightmost factor and so acts first: animation is applied to the
        // character already standing upright, not to its sideways form.
        m = mul(m, mul(setTransform(pivot, pivot, Vec2T<float>(1, 1), -90.0f), ch.transform));
    }
    return mul(builder.transform, mul(kQuarterTurn, mul(pen, m)));
}

TextSourceRender::BuildFrame TextSourceRender::beginBuild(size_t count) {
    mProvider->characterCount = static_cast<int32_t>(count);
    mProvider->characterRects.clear();
    // Entries start as an empty rectangle marked visible. A character without any outline area,
    // such as a space, keeps that entry, and its shapes are then drawn inside an empty scissor.
    mScreenRects.assign(count, std::make_pair(RectT<float>(0, 0, 0, 0), true));
    BuildFrame frame;
    RenderLayer* layer = mProvider->layer();
    frame.width = layer != nullptr ? layer->width(false) : 0;
    frame.height = layer != nullptr ? layer->height(false) : 0;
    frame.ratio = layer != nullptr ? layer->resolutionRatio() : 1.0f;
    // Written as a negated comparison so that NaN is caught along with zero and negative ratios;
    // the division below relies on a positive value.
    if (!(frame.ratio > 0.0f)) frame.ratio = 1.0f;
    // Rounds one pixel at reduced resolution up to whole nominal units: a ratio of 1 gives 1, a
    // ratio of 0.5 gives 2, a ratio of 0.4 gives 3.
    frame.pad0 = static_cast<int32_t>(std::ceil(1.0f / frame.ratio));
    // The bounds start inverted at plus and minus 2^31, so the first character rectangle replaces
    // all four values.
    frame.minX = frame.minY = 2147483648.0f;
    frame.maxX = frame.maxY = -2147483648.0f;
    return frame;
}

std::shared_ptr<PLShape> TextSourceRender::createImageShape(TextBuilder::LayoutData3& record) {
    Character& c = record.character;
    if (!c.bitmapBuffer) return nullptr;
    // Repeated glyphs of one face share a texture: the first record uploads its bitmap and later
    // ones find it in the cache. A failed upload returns before the bitmap is dropped, so the next
    // build tries again.
    const EmojiKey key(c.face, c.glyphIndex);
    std::shared_ptr<GLTexture> texture = getTexture(key);
    if (!texture) {
        const Character::BitmapBuffer& bitmap = *c.bitmapBuffer;
        texture = CreateEmojiTexture(static_cast<int32_t>(bitmap.width),
                                     static_cast<int32_t>(bitmap.height), c.pixelMode, bitmap.data);
        if (!texture) return nullptr;
        texture->upsideDown = true;
        insertTexture(key, texture);
    }
    // From here the pixels live in the texture alone. A second call for this record would return
    // null, so the caller has to keep the shape it gets.
    c.bitmapBuffer.reset();
    auto brush = std::make_shared<PLImageFillBrush>(texture);
    brush->edgeMode = kPLImageEdgeNone;
    const float tw = static_cast<float>(texture->width);
    const float th = static_cast<float>(texture->height);
    // Centres the texture on the origin, scales it to the character's size and moves it to the
    // centre of the glyph box. A 128-pixel-wide texture for a size of 32 is scaled by 0.25 and
    // reaches 16 units to either side of the box centre.
    const AffineT<float> toBox =
        mul(translation(c.glyphBox.x + c.glyphBox.width / 2, c.glyphBox.y + c.glyphBox.height / 2),
            mul(AffineT<float>(static_cast<float>(c.size.x) / tw, 0, 0, 0,
                               static_cast<float>(c.size.y) / th, 0),
                translation(-tw / 2, -th / 2)));
    brush->setTransform(toBox);
    auto shape = std::make_shared<PLShape>(mProvider->layer());
    shape->setPreparePathInside(false);
    shape->setBrush(brush);
    shape->addPaths(c.paths);
    return shape;
}

void TextSourceRender::addCharacterRect(BuildFrame& frame, const TextBuilder::LayoutData3&,
                                        const AffineT<float>& f, const Vec2T<float>& origin,
                                        const Vec2T<float>& size) {
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    // All four corners are needed because a rotation or skew can make any of them the extreme one:
    // a 10 by 10 box turned by 45 degrees has bounds about 14.14 wide.
    for (int u = 0; u < 2; ++u) {
        for (int v = 0; v < 2; ++v) {
            const Vec2T<float> p =
                f.transformPoint(Vec2T<float>(origin.x + size.x * u, origin.y + size.y * v));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    mProvider->characterRects.emplace_back(minX, minY, maxX - minX, maxY - minY);
    frame.minX = std::min(frame.minX, minX);
    frame.minY = std::min(frame.minY, minY);
    frame.maxX = std::max(frame.maxX, maxX);
    frame.maxY = std::max(frame.maxY, maxY);
}

// Compares the diagonal of the character's layout box on screen with its length in layout units. A
// 30 by 40 box (length 50) that projects to 60 by 80 pixels gives 2, and a ratio of 0.5 brings
// that to 1. It reads the shape's matrix, so the transform must be set first.
double TextSourceRender::flatteningScale(const BuildFrame& frame,
                                         const TextBuilder::LayoutData3& record,
                                         const PLShape& shape) const {
    RenderLayer* layer = mProvider->layer();
    const Mat4T<float> v =
        (layer != nullptr ? layer->mvpMatrix() : Mat4T<float>()) * shape.matrix();
    const Vec4T<float> p1 = v * Vec4T<float>(record.position.x, record.position.y, 0, 1);
    const Vec4T<float> p2 = v * Vec4T<float>(record.position.x + record.size.x,
                                             record.position.y + record.size.y, 0, 1);
    if (p1.w == 0.0f || p2.w == 0.0f) return frame.ratio;
    // Clip space spans the part of the composition its picture holds: all of it, or a window.
    const Vec2T<float> share = layer != nullptr ? layer->containerViewShare() : Vec2T<float>(1, 1);
    const double dx = (p1.x / p1.w - p2.x / p2.w) * frame.width / 2.0 * share.x;
    const double dy = (p1.y / p1.w - p2.y / p2.w) * frame.height / 2.0 * share.y;
    const double length = static_cast<double>(record.size.x) * record.size.x +
                          static_cast<double>(record.size.y) * record.size.y;
    if (!(length > 0.0)) return frame.ratio;
    const double s = frame.ratio * std::sqrt((dx * dx + dy * dy) / length);
    // A character seen edge-on projects to no length, and extreme projections can overflow. Both
    // fall back to the plain resolution ratio, so the paths are always prepared with a usable
    // scale.
    return std::isfinite(s) && s > 0.0 ? s : frame.ratio;
}

std::pair<RectT<float>, bool> TextSourceRender::screenRect(const BuildFrame& frame,
                                                           const RectT<double>& box, double pad,
                                                           const Mat4T<float>& matrix) const {
    RenderLayer* layer = mProvider->layer();
    const Mat4T<float> v = (layer != nullptr ? layer->mvpMatrix() : Mat4T<float>()) * matrix;
    // The box is widened in the character's own frame, before projection, so the padding scales
    // and turns with the glyph.
    const double x0 = std::floor(box.x - pad);
    const double y0 = std::floor(box.y - pad);
    const double x1 = std::ceil(box.x + box.width + pad);
    const double y1 = std::ceil(box.y + box.height + pad);
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    const double xs[2] = {x0, x1};
    const double ys[2] = {y0, y1};
    for (double x : xs) {
        for (double y : ys) {
            const Vec4T<float> p =
                v * Vec4T<float>(static_cast<float>(x), static_cast<float>(y), 0, 1);
            const float w = p.w != 0.0f ? p.w : 1.0f;
            // Clip coordinates from -1 to 1 become 0 to the layer's nominal size, not its texture
            // size; drawShape does the conversion to texels. With a width of 200, x from -1.5 to
            // -1 becomes -50 to 0.
            const float sx = (p.x / w + 1.0f) * static_cast<float>(frame.width) / 2.0f;
            const float sy = (p.y / w + 1.0f) * static_cast<float>(frame.height) / 2.0f;
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
            minY = std::min(minY, sy);
            maxY = std::max(maxY, sy);
        }
    }
    const RectT<float> rect(minX, minY, maxX - minX, maxY - minY);
    // The comparisons are strict: a rectangle that only touches the layer's edge, such as one
    // ending exactly at 0, covers no pixel and is skipped.
    const bool visible = minX < static_cast<float>(frame.width) &&
                         minY < static_cast<float>(frame.height) && maxX > 0.0f && maxY > 0.0f;
    return std::make_pair(rect, visible);
}

void TextSourceRender::finishBuild(const BuildFrame& frame) {
    mProvider->textRect =
        RectT<float>(frame.minX, frame.minY, frame.maxX - frame.minX, frame.maxY - frame.minY);
}

void TextSourceRender::buildVertexBuffer(const std::vector<AnimationData>& animations) {
    std::vector<TextBuilder::LayoutData3>& records = mProvider->getLayoutData();
    const TextBuilder& b = *mProvider->getTextBuilder();
    // Either list may be the longer one; only characters that have both a record and an animation
    // are built.
    const size_t count = std::min(animations.size(), records.size());
    BuildFrame frame = beginBuild(count);
    const uint32_t animated = mProvider->animatedTypes();
    for (size_t i = 0; i < count; ++i) {
        TextBuilder::LayoutData3& record = records[i];
        const AnimationData& a = animations[i];
        Character& c = record.character;
        // Shapes stay in the record between builds, so a later build only updates transform,
        // opacity, colours and width. The white brushes are placeholders that get their colours
        // further down.
        if (!record.fillShape) {
            if (c.isBitmap) {
                record.fillShape = createImageShape(record);
                if (!record.fillShape) continue;
            } else {
                auto fillBrush = std::make_shared<PLSolidFillBrush>(1.0f, 1.0f, 1.0f);
                fillBrush->setFillRule(kPLFillRuleNonZero);
                auto strokeBrush = std::make_shared<PLSolidStrokeBrush>(1.0f, 1.0f, 1.0f);
                strokeBrush->setMiterLimit(2.0f);
                record.fillShape = std::make_shared<PLShape>(mProvider->layer());
                // The fill and stroke shapes share the character's paths, and the loop below
                // prepares those paths once, at this character's own scale, for both of them.
                record.fillShape->setPreparePathInside(false);
                record.fillShape->setBrush(fillBrush);
                record.fillShape->addPaths(c.paths);
                record.strokeShape = std::make_shared<PLShape>(mProvider->layer());
                record.strokeShape->setPreparePathInside(false);
                record.strokeShape->setBrush(strokeBrush);
                record.strokeShape->addPaths(c.paths);
            }
        }
        const AffineT<float> f = CharacterTransform(b, record, a);
        // This has to come before flatteningScale and screenRect, which both read the shape's
        // matrix.
        record.fillShape->setTransform(toDouble(f));
        if (record.strokeShape) record.strokeShape->setTransform(toDouble(f));
        addCharacterRect(frame, record, f, Vec2T<float>(c.glyphBox.x, c.glyphBox.y),
                         Vec2T<float>(c.glyphBox.width, c.glyphBox.height));
        // Animation opacity runs from 0 to 1 while shapes and brushes take percent, so 0.5 becomes
        // 50.
        record.fillShape->setOpacity(a.opacity * 100.0f);
        if (record.strokeShape) record.strokeShape->setOpacity(a.opacity * 100.0f);

        const double s = c.isBitmap ? 1.0 : flatteningScale(frame, record, *record.fillShape);
        RectT<double> box(0, 0, 0, 0);
        bool any = false;
        const TimeUnit still(static_cast<int64_t>(0), 15.0);
        for (const std::shared_ptr<PLPath>& path : c.paths) {
            path->prepareForTime(still, static_cast<float>(s));
            const RectT<double> pathBox = path->boundingBox();
            // An all-zero box stands for a path without an outline and must not enter the union.
            // If the first path is empty and the second has its box at (50, 60) with size 10 by
            // 10, the result is that second box, not one stretched from the origin to (60, 70).
            if (!any) {
                box = pathBox;
                any = true;
            } else if (box.width == 0 && box.height == 0 && box.x == 0 && box.y == 0) {
                box = pathBox;
            } else if (!(pathBox.width == 0 && pathBox.height == 0)) {
                const double x0 = std::min(box.x, pathBox.x);
                const double y0 = std::min(box.y, pathBox.y);
                const double x1 = std::max(box.x + box.width, pathBox.x + pathBox.width);
                const double y1 = std::max(box.y + box.height, pathBox.y + pathBox.height);
                box = RectT<double>(x0, y0, x1 - x0, y1 - y0);
            }
        }
        if (any && box.width > 0 && box.height > 0) {
            // The animated stroke width is added to the builder's and may be negative, so the sum
            // is stopped at 0. Widths of 3 and 0.5 with a pad0 of 1 give 5. Too small a pad would
            // cut off strokes and soft edges, since nothing is blended outside this rectangle.
            const double pad = std::ceil(std::max(0.0, a.strokeWidth + b.strokeWidth) + frame.pad0);
            mScreenRects[i] = screenRect(frame, box, pad, record.fillShape->matrix());
        }
        // Bitmap glyphs carry their own colours and an image brush, so they must leave before the
        // casts to solid brushes below.
        if (c.isBitmap) continue;
        if (b.applyFill) {
            // Bit 128 of the animated types selects the per-character fill colour, and bit 256
            // below does so for the stroke. Without the bit the builder's colour applies to all
            // characters.
            const ColorT<float> color = (animated & 128) != 0 ? a.fillColor : unpack(b.fontColor);
            auto* brush = static_cast<PLSolidFillBrush*>(record.fillShape->brush().get());
            brush->setColor(color.r, color.g, color.b);
            brush->setOpacity(color.a * 100.0f);
        }
        // Tests the builder's width alone, as the draw phase does: an animation can widen or thin
        // an existing stroke but cannot switch one on. Both thresholds must stay equal, or strokes
        // would be drawn with an outdated brush.
        if (b.strokeWidth > 0.1f && record.strokeShape) {
            const ColorT<float> color =
                (animated & 256) != 0 ? a.strokeColor : unpack(b.strokeColor);
            auto* brush = static_cast<PLSolidStrokeBrush*>(record.strokeShape->brush().get());
            brush->setColor(color.r, color.g, color.b);
            brush->setOpacity(color.a * 100.0f);
            brush->setWidth(static_cast<float>(std::max(0.0, a.strokeWidth + b.strokeWidth)));
        }
    }
    finishBuild(frame);
}

// Makes its checks and gets both textures before it saves the destination, so a false return
// leaves no GL state to undo. After true, endDraw must follow to restore the destination and the
// depth function.
bool TextSourceRender::beginDraw(std::shared_ptr<GLTexture>& scratch) {
    RenderLayer* layer = mProvider->layer();
    if (layer == nullptr) return false;
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    if (!destination) return false;
    const int w = layer->width(true);
    const int h = layer->height(true);
    if (w <= 0 || h <= 0) return false;
    if (!mTexture || mTexture->width != w || mTexture->height != h) {
        mTexture = layer->generateTexture(w, h);
    }
    scratch = layer->generateTexture(w, h);
    if (!mTexture || !scratch) return false;
    destination->save();
    destination->setTexture(mTexture);
    destinations->useCurrentDestination(false);
    OpenGLSuite* gl = Driver::GL();
    // Transparent black: the source-alpha blend then accumulates premultiplied colour, which
    // endDraw divides by alpha once.
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // Shapes of one layer share a plane, so a depth comparison could reject a later glyph where it
    // overlaps an earlier one. With GL_ALWAYS the drawing order decides.
    if (layer->is3D()) gl->glDepthFunc(GL_ALWAYS);
    if (!mBlendPass) {
        mBlendPass = std::make_unique<LocalBlendPass>(layer);
        mDivideAlphaPass = std::make_unique<DivideAlphaPass>(layer);
    }
    mBlendPass->setViewSize(layer->width(false), layer->height(false));
    return true;
}

// Works only between beginDraw and endDraw, which guarantee the layer, the destination and the
// blend pass used here unchecked.
void TextSourceRender::blendInto(const std::shared_ptr<GLTexture>& picture,
                                 const RectT<float>& rect) {
    RenderLayer* layer = mProvider->layer();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    OpenGLSuite* gl = Driver::GL();
    destination->setTexture(mTexture);
    destination->setDepthBufferEnable(false);
    destinations->useCurrentDestination(false);
    // The local blend composites with the source-alpha function whatever was current before.
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    // Half-transparent red (1, 0, 0, 0.5) over the cleared texture leaves (0.5, 0, 0, 0.5), and
    // the final division turns it back into (1, 0, 0, 0.5). Alpha has its own factor of one
    // because multiplying it by itself would store 0.25.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mBlendPass->setRect(rect);
    mBlendPass->draw(picture);
    gl->glDisable(GL_BLEND);
}

void TextSourceRender::renderShape(PLShape& shape, const std::shared_ptr<GLTexture>& scratch) {
    RenderLayer* layer = mProvider->layer();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    shape.prepareForTime(TimeUnit(static_cast<int64_t>(0), 15.0));
    destination->setTexture(scratch);
    // A 3D layer's glyphs write their depth into the batch's depth buffer, except while the
    // batch is depth-peeled: the depth then attached is the peel's own, which only the
    // compositor writes.
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    const bool peeled = av != nullptr && av->compositeRenderPass() != nullptr &&
                        av->compositeRenderPass()->oitLastDepthTexture() != 0;
    destination->setDepthBufferEnable(layer->is3D() && !peeled);
    // Passing true also clears the destination. drawShape has set the scissor by now, so the clear
    // is limited to the glyph's rectangle.
    destinations->useCurrentDestination(true);
    shape.draw();
    shape.handleChanged();
}

void TextSourceRender::drawShape(PLShape& shape, const std::shared_ptr<GLTexture>& scratch,
                                 const RectT<float>& rect) {
    // Only the rectangle of the scratch texture is blended, so only its pixels (in window
    // coordinates, as the blend addresses them) are cleared and drawn: a full-size clear per
    // shape would cost far more than the glyph.
    RenderLayer* layer = mProvider->layer();
    const float viewWidth = static_cast<float>(layer->width(false));
    const float viewHeight = static_cast<float>(layer->height(false));
    OpenGLSuite* gl = Driver::GL();
    const bool scissor = viewWidth > 0.0f && viewHeight > 0.0f && scratch;
    if (scissor) {
        // The rectangle is in nominal units measured from the top, while the scissor counts texels
        // from the bottom. With a view height of 100, a texture height of 50 and a rectangle at y
        // 10 with height 20, the rows run from 35 to 45. Rounding goes outward so that partly
        // covered texels are kept, and clamping holds the box within the texture.
        const float sx = static_cast<float>(scratch->width) / viewWidth;
        const float sy = static_cast<float>(scratch->height) / viewHeight;
        const float x0 = std::clamp(std::floor(rect.x * sx), 0.0f, float(scratch->width));
        const float x1 =
            std::clamp(std::ceil((rect.x + rect.width) * sx), 0.0f, float(scratch->width));
        const float y0 = std::clamp(std::floor((viewHeight - rect.y - rect.height) * sy), 0.0f,
                                    float(scratch->height));
        const float y1 =
            std::clamp(std::ceil((viewHeight - rect.y) * sy), 0.0f, float(scratch->height));
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
    }
    renderShape(shape, scratch);
    // The scissor must be off before blendInto, which limits itself through the blend pass's
    // rectangle.
    if (scissor) gl->glDisable(GL_SCISSOR_TEST);
    blendInto(scratch, rect);
}

void TextSourceRender::endDraw(std::shared_ptr<GLTexture>& scratch,
                               std::shared_ptr<GLTexture>& out) {
    RenderLayer* layer = mProvider->layer();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    for (TextBuilder::LayoutData3& record : mProvider->getLayoutData()) {
        // Paths are marked as handled only now because the fill and stroke shapes share them, and
        // with strokeStyleAll the two are drawn in separate passes.
        for (const std::shared_ptr<PLPath>& path : record.character.paths) path->handleChanged();
    }
    if (layer->is3D()) Driver::GL()->glDepthFunc(GL_LEQUAL);
    destination->setTexture(scratch);
    destination->setDepthBufferEnable(false);
    mDivideAlphaPass->draw(mTexture, TimeUnit(static_cast<int64_t>(0), 15.0));
    // The texture handed out here becomes the accumulation texture of the next redraw if the size
    // still fits, so a caller should fetch it anew each frame instead of keeping it.
    mTexture = scratch;
    out = mTexture;
    destination->restore();
    // With the flags at zero, the next call returns the finished texture without drawing.
    mProvider->setChangeFlags(0);
    mProvider->userTextData().reset();
}

bool TextSourceRender::updateTextureWithCurrentFrameData(RenderManager*,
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
    std::vector<TextBuilder::LayoutData3>& records = mProvider->getLayoutData();
    std::shared_ptr<GLTexture> scratch;
    // When drawing cannot begin, the last texture is handed out and the change flags stay set, so
    // the next frame tries again.
    if (!beginDraw(scratch)) {
        out = mTexture;
        return true;
    }
    const size_t count =
        std::min(records.size(), static_cast<size_t>(std::max(0, mProvider->characterCount)));
    // Any style other than stroke over fill puts the stroke underneath. Bitmap glyphs have no
    // stroke shape, so they are drawn at the fill's turn and only while applyFill is on.
    const bool strokeFirst = b.strokeStyle != kTextStrokeOverFill;
    const bool withStroke = b.strokeWidth > 0.1f;
    const bool withFill = b.applyFill;
    auto firstOf = [&](TextBuilder::LayoutData3& r) {
        return strokeFirst ? (withStroke ? r.strokeShape.get() : nullptr)
                           : (withFill ? r.fillShape.get() : nullptr);
    };
    auto secondOf = [&](TextBuilder::LayoutData3& r) {
        return strokeFirst ? (withFill ? r.fillShape.get() : nullptr)
                           : (withStroke ? r.strokeShape.get() : nullptr);
    };
    auto drawEntry = [&](PLShape* shape, size_t i) {
        if (shape != nullptr && i < mScreenRects.size() && mScreenRects[i].second) {
            drawShape(*shape, scratch, mScreenRects[i].first);
        }
    };
    // For two characters A and B with the stroke first, this draws both strokes and then both
    // fills, so no stroke covers a neighbour's fill. The other branch finishes A before it starts
    // B, and B's stroke may overlap A's fill.
    if (b.strokeStyleAll) {
        for (size_t i = 0; i < count; ++i) drawEntry(firstOf(records[i]), i);
        for (size_t i = 0; i < count; ++i) drawEntry(secondOf(records[i]), i);
    } else {
        for (size_t i = 0; i < count; ++i) {
            drawEntry(firstOf(records[i]), i);
            drawEntry(secondOf(records[i]), i);
        }
    }
    endDraw(scratch, out);
    return false;
}

namespace {

// A constant initialiser is applied before any dynamic initialisation, so a factory installed
// while another source file's globals are being set up is not overwritten.
TextSourceRender::StyledFactory gStyledFactory = nullptr;

}  // namespace

// Replaces any earlier factory; passing null brings back the plain renderer for later CreateStyled
// calls.
void TextSourceRender::SetStyledFactory(StyledFactory factory) { gStyledFactory = factory; }

std::unique_ptr<TextSourceRender> TextSourceRender::CreateStyled(TextSourceProvider* provider,
                                                                 const std::string& stylePath) {
    // The factory's result is returned as it is, even when null; the plain renderer stands in only
    // when no factory is installed.
    if (gStyledFactory != nullptr) return gStyledFactory(provider, stylePath);
    ZELogWarn("Styled text is drawn without its style");
    return std::make_unique<TextSourceRender>(provider);
}

}  // namespace Tolvane::Core
