/*
 * Keeps a text layer's builder, layout and vertex data current for a given time, doing as little
 * work as the change flags allow. A read first merges the application's overrides and the Source
 * Text document into the builder, then runs up to four stages: line layout, animator pass, layout
 * with animation, vertex rebuild. mChangeFlags links them: setters and comparisons add bits, and
 * each stage runs when its mask meets them. Bits are only added during a read, so an early return
 * leaves its work pending. The stages feed each other, so their order is fixed.
 */
#include "Render/Sources/TextSourceProvider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/TextSourceRender.h"
#include "Render/Text/Animators/AnimateDocument.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/TextMoreOptions.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kTextPropertiesMatchName = "ADBE Text Properties";
constexpr const char* kSourceTextMatchName = "ADBE Text Document";
// 1 | 2 | 8 = 11. Layout (4) can stay out because the shape bit is in the layout and rebuild masks
// too, so every stage still runs.
constexpr uint32_t kFlagsAfterCopy = TextSourceProvider::kChangeAnimation |
                                     TextSourceProvider::kChangeShape |
                                     TextSourceProvider::kChangeData;
constexpr uint32_t kAnimatorPassFlags = kFlagsAfterCopy;
// Shape or layout, 6 in all. An animation bit (1) alone does not start this pass; the animator
// pass has to add a bit for it.
constexpr uint32_t kLayoutPassFlags =
    TextSourceProvider::kChangeShape | TextSourceProvider::kChangeLayout;
// Everything except animation, 30 in all. Animator changes reach the vertex buffer only through
// the bits that the animator pass returns.
constexpr uint32_t kRebuildFlags =
    TextSourceProvider::kChangeShape | TextSourceProvider::kChangeLayout |
    TextSourceProvider::kChangeData | TextSourceProvider::kChangeTransform;

// UserTextData's override bits, by position.
enum OverrideBit : uint32_t {
    // These bits are tested against mOverriddenMask to keep a document field from replacing an
    // application override. Truncation has no entry because the document comparison does not touch
    // it.
    kOverrideContent = 1u << 0,
    kOverrideFontFile = 1u << 1,
    kOverrideFillColor = 1u << 2,
    kOverrideStrokeColor = 1u << 3,
    kOverrideFontSize = 1u << 4,
    kOverrideStrokeWidth = 1u << 5,
    kOverrideStrokeStyle = 1u << 6,
    // Guards two document fields, adaptive and upToMaxSize, since the override sets both.
    kOverrideAdapt = 1u << 7,
    // Guards style, family and name together, so that a document cannot mix its style or name with
    // an overridden family.
    kOverrideFontFamily = 1u << 8,
    kOverrideStandardLineSpace = 1u << 10,
    kOverrideLineSpace = 1u << 11,
};

// 0xAARRGGBB from channels 0..1, each truncated after scaling to 0..255.
uint32_t packColor(const ColorT<float>& color) {
    // The argument order matters for NaN: std::max(0.0f, NaN) yields its first argument, so such a
    // channel becomes 0 and the integer cast stays defined.
    auto channel = [](float v) {
        const float scaled = std::min(255.0f, std::max(0.0f, v * 255.0f));
        return static_cast<uint32_t>(scaled);
    };
    // Opaque orange (r 1, g 0.5, b 0, a 1) gives 0xFFFF7F00: 0.5 * 255 = 127.5 is cut to 127,
    // which is 0x7F.
    return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 |
           channel(color.b);
}

}  // namespace

TextSourceProvider::TextSourceProvider(RenderLayer* layer, double frameRate)
    : TextSourceProvider(layer, std::make_shared<TextBuilder>(), frameRate) {}

// A null builder is replaced by a fresh one. Together with setBuilder ignoring null, this keeps
// mBuilder non-null, which the per-frame code relies on when it dereferences it unchecked.
TextSourceProvider::TextSourceProvider(RenderLayer* layer, std::shared_ptr<TextBuilder> builder,
                                       double frameRate)
    : NamedStreamCollector(kTextPropertiesMatchName, "Text"),
      mLayer(layer),
      mFrameRate(frameRate),
      mMoreOptions(std::make_shared<TextMoreOptions>()),
      mSourceText(std::make_shared<AnimateDocument>()),
      mBuilder(builder ? std::move(builder) : std::make_shared<TextBuilder>()),
      mDefaultAnimatorGroup(std::make_shared<TextAnimatorGroup>()) {
    mStreamGroup->addStream(mDefaultAnimatorGroup->streamGroup());
    mStreamGroup->addStream(mMoreOptions->group);
    for (const auto& stream : mSourceText->streams()) mStreamGroup->addStream(stream);
    // The default group is both filed in the parameter group and evaluated each frame, until
    // setAnimators replaces the evaluated list.
    mAnimatorGroups.push_back(mDefaultAnimatorGroup);
    mChangeFlags = kChangeAnimation | kChangeShape | kChangeLayout | kChangeData;
}

TextSourceProvider::TextSourceProvider(const TextSourceProvider& other)
    : BaseVideoSourceProvider(other),
      NamedStreamCollector(other),
      fixedTimeEnabled(other.fixedTimeEnabled),
      fixedTime(other.fixedTime),
      mLayer(other.mLayer),
      mFrameRate(other.mFrameRate),
      mUserTextData(other.mUserTextData),
      mMoreOptions(std::make_shared<TextMoreOptions>(*other.mMoreOptions)),
      mSourceText(std::make_shared<AnimateDocument>(*other.mSourceText)),
      mBuilder(std::make_shared<TextBuilder>(*other.mBuilder)),
      mDefaultAnimatorGroup(std::make_shared<TextAnimatorGroup>(*other.mDefaultAnimatorGroup)) {
    for (const auto& stream : mSourceText->streams()) mStreamGroup->addStream(stream);
    mStreamGroup->addStream(mDefaultAnimatorGroup->streamGroup());
    // When the source evaluates just its default group, the copy must evaluate its own default
    // group as the same object, so that edits through defaultAnimatorGroup() take effect. Other
    // lists are copied group by group, dropping null entries.
    if (other.mAnimatorGroups.size() == 1 &&
        other.mAnimatorGroups.front() == other.mDefaultAnimatorGroup) {
        mAnimatorGroups.push_back(mDefaultAnimatorGroup);
    } else {
        for (const auto& group : other.mAnimatorGroups) {
            if (group) mAnimatorGroups.push_back(std::make_shared<TextAnimatorGroup>(*group));
        }
    }
    mChangeFlags = kFlagsAfterCopy;
}

// The render object was created with a pointer to this provider, so it goes first, while all
// members still exist.
TextSourceProvider::~TextSourceProvider() { mRender.reset(); }

void TextSourceProvider::setBuilder(std::shared_ptr<TextBuilder> builder) {
    if (!builder) return;
    mBuilder = std::move(builder);
    // The shape bit alone is enough: it is part of all three pass masks, so the new builder's text
    // goes through every stage.
    mChangeFlags |= kChangeShape;
}

// Only records the request. The switch happens at the next read, which keeps creating and
// destroying render objects inside the frame work; naming the current folder again costs nothing.
void TextSourceProvider::changeRender(const std::string& folder) {
    if (folder == mStyleFolder) return;
    mStyleFolder = folder;
    mRenderChanged = true;
}

void TextSourceProvider::setUserTextData(const UserTextData* data) {
    if (data != nullptr) mUserTextData = *data;
}

// Replaces the whole evaluated list, so the default group stops being evaluated unless the caller
// includes it. It stays filed in the parameter group either way.
void TextSourceProvider::setAnimators(std::vector<std::shared_ptr<TextAnimatorGroup>> groups) {
    mAnimatorGroups = std::move(groups);
    mChangeFlags |= kChangeAnimation | kChangeLayout | kChangeData;
}

// Sets no change flag: the next read compares the document with the builder and flags just the
// fields that differ.
void TextSourceProvider::setSourceTextDocument(const TextDocument& document) {
    mSourceText->setContent(document);
}

Vec2T<float> TextSourceProvider::textBoxCorner() const {
    // A non-empty layout is the sign that a read has already filled the builder.
    if (mBuilder && !mLayoutData.empty()) {
        return Vec2T<float>(static_cast<float>(mBuilder->boxX), static_cast<float>(mBuilder->boxY));
    }
    const std::shared_ptr<KeyframeStream>& stream = sourceTextStream();
    if (!stream) return Vec2T<float>(0.0f, 0.0f);
    std::shared_ptr<PropertyValue> value = stream->defaultValue();
    // The first keyframe wins over the default value, whatever the current time is; a null first
    // keyframe falls back to the default.
    if (stream->keyframeSize() != 0 && stream->keyframes().begin()->second) {
        value = stream->keyframes().begin()->second->value();
    }
    const TextDocument* document = value ? value->payload<TextDocument>() : nullptr;
    if (document == nullptr) return Vec2T<float>(0.0f, 0.0f);
    return Vec2T<float>(static_cast<float>(document->boxX), static_cast<float>(document->boxY));
}

const std::shared_ptr<KeyframeStream>& TextSourceProvider::sourceTextStream() const {
    return mSourceText->stream();
}

void TextSourceProvider::createRender() {
    // Releases the old render object before building its successor, so the two never exist side by
    // side.
    mRender.reset();
    if (mStyleFolder.empty()) {
        mRender = std::make_unique<TextSourceRender>(this);
    } else {
        mRender = TextSourceRender::CreateStyled(
            this, mStyleFolder + FileManager::getOsSeparator() + "ze.json");
    }
}

// The builder, overrides and animators are kept. With no render object left, the next read creates
// one and goes through all stages; until then textBoxCorner() falls back to the Source Text and
// the unanimated bounds are empty.
void TextSourceProvider::unprepare() {
    mRender.reset();
    mLayoutData.clear();
    mChangeFlags = kFlagsAfterCopy;
}

bool TextSourceProvider::readFrame(RenderManager*, const TimeUnit& time) {
    return readNextFrame(time.seconds());
}

bool TextSourceProvider::readNextFrame(RenderManager* manager) {
    double rate = mFrameRate;
    if (rate == 0.0 && manager != nullptr) rate = manager->frameRate();
    // Written as a negated comparison so that NaN is caught along with zero and negative rates; 30
    // then applies. At 25 frames per second a step from 1.0 s leads to 1.04 s.
    if (!(rate > 0.0)) rate = 30.0;
    return readNextFrame(mCurrentTime + 1.0 / rate);
}

bool TextSourceProvider::updateTextureWithCurrentFrameData(RenderManager* manager,
                                                           std::shared_ptr<GLTexture>& texture) {
    // Before the first read there is nothing to draw: the texture is left as it was and the call
    // still succeeds.
    if (!mRender) return true;
    return mRender->updateTextureWithCurrentFrameData(manager, texture);
}

// Overrides are applied first and their bits remembered, then the document fills in the fields
// that are not overridden. Needs mMoreOptions prepared for the same time, as its render order
// value is read at the end.
void TextSourceProvider::handleTextDocChanged(const TimeUnit& time) {
    TextBuilder& b = *mBuilder;
    const UserTextData& u = mUserTextData;
    const uint32_t overrides = u.changedFlags();
    // Bits accumulate and are not cleared here, so a field overridden once stays closed to the
    // Source Text in later frames too.
    mOverriddenMask |= overrides;
    if (u.fontFamilyChanged()) {
        b.setFontFromFile(std::string(), u.getFontFamily(), std::string());
        mChangeFlags |= kChangeShape;
    }
    // Comes after the family, so when both are overridden the font file is the last one handed to
    // the builder.
    if (u.fontFileChanged()) {
        b.setFontFromFile(u.getFontFile(), std::string(), std::string());
        mChangeFlags |= kChangeShape;
    }
    if (u.fontSizeChanged()) {
        b.setFontSize(static_cast<float>(u.getFontSize()));
        mChangeFlags |= kChangeShape;
    }
    // Colours and strokes do not move characters. The data bit runs the animator pass and the
    // vertex rebuild but spares the line layout.
    if (u.fillColorChanged()) {
        b.setFontColor(packColor(u.getFillColor()));
        mChangeFlags |= kChangeData;
    }
    if (u.strokeColorChanged()) {
        b.setStrokeColor(packColor(u.getStrokeColor()));
        mChangeFlags |= kChangeData;
    }
    // A negative value leaves the builder's mode alone. Otherwise growing to the maximum size is
    // switched off as well.
    if (u.adaptChanged() && u.adapt() >= 0) {
        b.setAdaptive(u.adapt() != 0);
        b.setUpToMaxSize(false);
        mChangeFlags |= kChangeShape;
    }
    if (u.lineSpaceChanged()) {
        const float space = u.lineSpace();
        // Casting an out-of-range float to an integer is undefined, so NaN, infinities and
        // magnitudes from 1e9 up become 0; 1e9 still fits in 32 bits. 12.7 becomes 12.
        b.setLineSpace(std::isfinite(space) && std::fabs(space) < 1e9f ? static_cast<int32_t>(space)
                                                                       : 0);
        mChangeFlags |= kChangeShape;
    }
    if (u.standardLineSpaceChanged()) {
        b.setStandardLineSpace(u.useStandardLineSpace());
        mChangeFlags |= kChangeShape;
    }
    if (u.truncateChanged()) {
        b.setTruncate(u.truncate() != 0);
        mChangeFlags |= kChangeShape;
    }
    if (u.strokeWidthChanged()) {
        b.setStrokeWidth(u.getStrokeWidth());
        mChangeFlags |= kChangeData;
    }
    if (u.strokeStyleChanged()) {
        b.setStrokeStyle(u.strokeOverFill() ? kTextStrokeOverFill : kTextFillOverStroke);
        mChangeFlags |= kChangeData;
    }
    if (u.contentChanged()) {
        b.setContent(u.getContent());
        mChangeFlags |= kChangeShape;
    }

    // The Source Text counts as changed every frame: its document is compared field by field.
    mSourceText->prepareForFrame(time);
    if (!mSourceText->changed()) return;
    const TextDocument& d = mSourceText->readValue();
    const uint32_t shielded = mOverriddenMask;
    auto open = [shielded](uint32_t bit) { return (shielded & bit) == 0; };
    // Each field is compared before it is written, so a document equal to the builder raises no
    // flag and an unchanged frame costs no layout.
    if (d.content != b.content && open(kOverrideContent)) {
        b.setContent(d.content);
        mChangeFlags |= kChangeShape;
    }
    if (static_cast<uint32_t>(d.boxText) != static_cast<uint32_t>(b.textType)) {
        b.setTextType(d.boxText != 0 ? kTextTypeBox : kTextTypePoint);
        mChangeFlags |= kChangeShape;
    }
    if (d.boxX != b.boxX || d.boxY != b.boxY || d.boxWidth != b.boxWidth ||
        d.boxHeight != b.boxHeight) {
        b.setTextBox(d.boxX, d.boxY, d.boxWidth, d.boxHeight);
        mChangeFlags |= kChangeShape;
    }
    if (d.characterSpace != b.characterSpace) {
        b.setCharacterSpace(d.characterSpace);
        mChangeFlags |= kChangeShape;
    }
    if (d.lineSpace != b.lineSpace && open(kOverrideLineSpace)) {
        b.setLineSpace(d.lineSpace);
        mChangeFlags |= kChangeShape;
    }
    if (d.fontSize != b.fontSize && open(kOverrideFontSize)) {
        b.setFontSize(d.fontSize);
        mChangeFlags |= kChangeShape;
    }
    if (d.maxCount != b.maxCount) {
        b.setMaxCount(d.maxCount);
        mChangeFlags |= kChangeShape;
    }
    if (d.fillColor != b.fontColor && open(kOverrideFillColor)) {
        b.setFontColor(d.fillColor);
        mChangeFlags |= kChangeData;
    }
    if (d.applyFill != b.applyFill) {
        b.setApplyFill(d.applyFill);
        mChangeFlags |= kChangeData;
    }
    if (d.direction != static_cast<uint32_t>(b.textDirection)) {
        b.setTextDirection(d.direction != 0 ? kTextDirectionVertical : kTextDirectionHorizontal);
        mChangeFlags |= kChangeShape;
    }
    if (d.alignment != static_cast<uint32_t>(b.alignment)) {
        // Values above 2 are clamped to 2 before the cast. The layout bit moves the existing
        // characters without laying out the lines again.
        b.setAlignment(static_cast<TextAlignmentType>(std::min<uint32_t>(d.alignment, 2)));
        mChangeFlags |= kChangeLayout;
    }
    if (d.strokeWidth != b.strokeWidth && open(kOverrideStrokeWidth)) {
        b.setStrokeWidth(d.strokeWidth);
        mChangeFlags |= kChangeData;
    }
    if (d.strokeColor != b.strokeColor && open(kOverrideStrokeColor)) {
        b.setStrokeColor(d.strokeColor);
        mChangeFlags |= kChangeData;
    }
    if (d.strokeStyle != static_cast<uint32_t>(b.strokeStyle) && open(kOverrideStrokeStyle)) {
        b.setStrokeStyle(d.strokeStyle != 0 ? kTextFillOverStroke : kTextStrokeOverFill);
        mChangeFlags |= kChangeData;
    }
    if ((d.fontStyle != b.fontStyle || d.fontFamily != b.fontFamily || d.fontName != b.fontName) &&
        open(kOverrideFontFamily)) {
        // The three names are replaced as a set, even if just one differs, so the builder never
        // holds a mixture of two fonts.
        b.fontStyle = d.fontStyle;
        b.fontFamily = d.fontFamily;
        b.fontName = d.fontName;
        mChangeFlags |= kChangeShape;
    }
    if (d.fontFile != b.fontFile && open(kOverrideFontFile)) {
        b.fontFile = d.fontFile;
        mChangeFlags |= kChangeShape;
    }
    if (d.adaptive != b.adaptive && open(kOverrideAdapt)) {
        b.setAdaptive(d.adaptive);
        mChangeFlags |= kChangeShape;
    }
    if (d.upToMaxSize != b.upToMaxSize && open(kOverrideAdapt)) {
        b.setUpToMaxSize(d.upToMaxSize);
        mChangeFlags |= kChangeShape;
    }
    if (d.standardLineSpace != b.standardLineSpace && open(kOverrideStandardLineSpace)) {
        b.setStandardLineSpace(d.standardLineSpace);
        mChangeFlags |= kChangeShape;
    }
    if (d.fauxBold != b.fauxBold) {
        b.fauxBold = d.fauxBold;
        mChangeFlags |= kChangeShape;
    }
    if (d.fauxItalic != b.fauxItalic) {
        b.fauxItalic = d.fauxItalic;
        mChangeFlags |= kChangeShape;
    }
    // Either source can switch this on: the document, or a non-zero render order value from the
    // more options.
    b.setStrokeStyleAll(d.strokeStyleAll || mMoreOptions->renderOrderValue != 0);
}

// Returning false early keeps the change flags, so the next read tries the same work again.
bool TextSourceProvider::readNextFrame(double seconds) {
    if (!mRender || mRenderChanged) {
        createRender();
        mRenderChanged = false;
        // A new render object has no vertex data yet, so the shape bit forces every stage to run
        // for it.
        mChangeFlags |= kChangeShape;
    }
    // Replaces the time before it is stored, so stepping with readNextFrame(manager) also stays at
    // fixedTime.
    if (fixedTimeEnabled) seconds = fixedTime;
    mCurrentTime = seconds;
    const TimeUnit time(seconds, 1.0);
    // Must precede handleTextDocChanged, which reads the render order value for this frame.
    mMoreOptions->prepareForFrame(time);
    handleTextDocChanged(time);
    if (mAnimatorPass.prepare(mAnimatorGroups, time, mAnimatedTypes)) {
        mChangeFlags |= kChangeAnimation;
    }

    if ((mChangeFlags & kChangeShape) != 0) {
        // Old records and emoji go before the new layout. If layout() fails, the shape bit is
        // still set and the layout is attempted again at the next read.
        mLayoutData.clear();
        mRender->clearEmoji();
        if (!mBuilder->layout(mLayoutData, mLayoutFontSize)) return false;
    }
    const Mat4T<float> projection = mLayer != nullptr ? mLayer->mvpMatrix() : Mat4T<float>();
    for (int i = 0; i < 16; ++i) {
        // The stored matrix is replaced only when a difference exceeds the tolerance, so slow
        // drift adds up and is noticed: at 4e-7 per frame, the third frame differs by about 1.2e-6
        // and triggers the rebuild.
        if (std::fabs(projection.elements[i] - mLastProjection.elements[i]) > 1e-6f) {
            mChangeFlags |= kChangeTransform;
            mLastProjection = projection;
            break;
        }
    }
    if ((mChangeFlags & kAnimatorPassFlags) != 0) {
        // The returned bits are merged before the next two tests, because they decide whether
        // animator changes also need the layout pass or just new vertex data.
        mChangeFlags |=
            mAnimatorPass.apply(mAnimatorGroups, mLayoutData, *mBuilder, mAnimationData);
    }
    if ((mChangeFlags & kLayoutPassFlags) != 0)
        mBuilder->layoutWithAnim(mLayoutData, mAnimationData);
    if ((mChangeFlags & kRebuildFlags) != 0) mRender->buildVertexBuffer(mAnimationData);
    // Checked after the rebuild because that is where the render object writes textRect. The
    // negated comparisons also reject NaN, and the font size callback is skipped for text without
    // area.
    if (!(textRect.width > 0.0f) || !(textRect.height > 0.0f)) return false;
    if (fontSizeCallback) fontSizeCallback(mLayoutFontSize);
    return true;
}

RectT<float> TextSourceProvider::getTextRect() const {
    const float x = std::floor(textRect.x);
    const float y = std::floor(textRect.y);
    return RectT<float>(x, y, std::ceil(textRect.width), std::ceil(textRect.height));
}

// Lays out a copy of the records with default animation data, one entry per record, so the
// animated placement in mLayoutData stays untouched.
RectT<float> TextSourceProvider::getPureTextRectWithoutAnim() const {
    if (!mBuilder || mLayoutData.empty()) return RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    std::vector<TextBuilder::LayoutData3> records = mLayoutData;
    const std::vector<AnimationData> still(records.size());
    mBuilder->layoutWithAnim(records, still);
    // Starts with an inverted range, so the first corner sets all four limits.
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (const TextBuilder::LayoutData3& r : records) {
        const AffineT<float> m = TextSourceRender::PlacementTransform(*mBuilder, r);
        const RectT<float>& box = r.character.glyphBox;
        for (int u = 0; u < 2; ++u) {
            for (int v = 0; v < 2; ++v) {
                // Each glyph box is widened by 2 on every side: x 10 with width 20 spans 8 to 32.
                // All four corners are transformed, since under a rotation any of them can be the
                // outermost.
                const Vec2T<float> p = m.transformPoint(Vec2T<float>(
                    box.x - 2.0f + (box.width + 4.0f) * u, box.y - 2.0f + (box.height + 4.0f) * v));
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
    }
    return RectT<float>(minX, minY, maxX - minX, maxY - minY);
}

// Source Text keyframes or one group with animations are enough; null groups, which setAnimators
// accepts, are skipped.
bool TextSourceProvider::useTextAnimation() const {
    if (mSourceText->hasAnimation()) return true;
    for (const auto& group : mAnimatorGroups) {
        if (group && group->animationSize() > 0) return true;
    }
    return false;
}

}  // namespace Tolvane::Core
