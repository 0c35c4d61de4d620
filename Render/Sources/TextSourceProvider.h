// The frame source of a text layer. A text media source drives it like a video decoder: each
// frame it is told the time (readFrame), brings its TextBuilder up to date from the
// application's overrides and the Source Text keyframes, lays the text out again only when
// something that moves characters changed, and lets its render object rebuild and redraw only
// what its change flags ask for (updateTextureWithCurrentFrameData). It owns every keyframeable
// text parameter of the layer and files them under the "ADBE Text Properties" group, so that
// template readers find them by match name.
//
// Change flags (set when a change is seen, cleared by the render object after a redraw):
//   1 animation  an animator group changed                      -> animator pass
//   2 shape      glyphs or their placement in lines changed     -> re-layout and everything
//   4 layout     alignment, tracking or line-spacing animators  -> layout pass, shapes rebuilt
//   8 data       colours, stroke, fill switch, animator values  -> animator pass, shapes updated
//  16 transform  the layer's projection matrix changed          -> shapes updated
//
// Everything runs on the thread that draws the render tree; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Text/AnimationData.h"
#include "Render/Text/Animators/TextAnimatorPass.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Text/TextDocument.h"

namespace Tolvane::Core {

class AnimateDocument;
class KeyframeStream;
class RenderLayer;
class TextAnimatorGroup;
class TextMoreOptions;
class TextSourceRender;

class TextSourceProvider : public BaseVideoSourceProvider, public NamedStreamCollector {
public:
    enum ChangeFlag : uint32_t {
        kChangeAnimation = 1,
        kChangeShape = 2,
        kChangeLayout = 4,
        kChangeData = 8,
        kChangeTransform = 16,
    };

    // frameRate 0: the render manager's frame rate is used to step frames.
    TextSourceProvider(RenderLayer* layer, double frameRate);
    TextSourceProvider(RenderLayer* layer, std::shared_ptr<TextBuilder> builder, double frameRate);
    // Deep copies of the Source Text, the more options, the builder and the animator groups; no
    // render object; the layer pointer is the source's until the owner sets its own.
    TextSourceProvider(const TextSourceProvider& other);
    TextSourceProvider& operator=(const TextSourceProvider&) = delete;
    ~TextSourceProvider() override;

    // --- Frame source ---
    bool isValid() const override { return true; }
    std::string getFilePath() const override { return std::string(); }
    // One frame after the current one (the render manager's rate when the own rate is 0).
    bool readNextFrame(RenderManager* manager) override;
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    // The text drawn for the last read: the same texture while nothing changed, empty for empty
    // content. True when nothing was drawn.
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    bool ownTexture() const override { return true; }
    uint8_t* getCurrentFrameData() override { return nullptr; }
    ColorFormat outputColorFormat() const override { return ColorFormatRGBA; }

    // The per-frame work at t seconds; false when the text cannot be laid out or has no area.
    bool readNextFrame(double seconds);

    // --- Owner's operations ---
    void setLayer(RenderLayer* layer) { mLayer = layer; }
    RenderLayer* layer() const { return mLayer; }
    void setBuilder(std::shared_ptr<TextBuilder> builder);
    // The groups evaluated each frame (not filed in the parameter group).
    void setAnimators(std::vector<std::shared_ptr<TextAnimatorGroup>> groups);
    // The group created with the provider, filed under "ADBE Text Animators".
    const std::shared_ptr<TextAnimatorGroup>& defaultAnimatorGroup() const {
        return mDefaultAnimatorGroup;
    }
    const std::vector<std::shared_ptr<TextAnimatorGroup>>& animatorGroups() const {
        return mAnimatorGroups;
    }
    void markTextAnimChanged() { mChangeFlags |= kChangeAnimation; }
    void markTextShapeChanged() { mChangeFlags |= kChangeShape; }
    void markTextLayoutChanged() { mChangeFlags |= kChangeLayout; }
    void markTextDataChanged() { mChangeFlags |= kChangeData; }
    void markTransformChanged() { mChangeFlags |= kChangeTransform; }
    // A style folder holding "ze.json" selects the styled renderer (empty: the plain one).
    void changeRender(const std::string& folder);
    // Copies the overrides; they take effect at the next read. Null does nothing.
    void setUserTextData(const UserTextData* data);
    // Brings the builder up to date from the overrides and the Source Text at the time.
    void handleTextDocChanged(const TimeUnit& time);
    // Drops the render object and its textures (GL thread) and the laid-out characters.
    void unprepare();

    const std::shared_ptr<TextBuilder>& getTextBuilder() const { return mBuilder; }
    // The Source Text property and its stream ("ADBE Text Document"), whose keyframes are text
    // documents.
    const std::shared_ptr<AnimateDocument>& documentAnimator() const { return mSourceText; }
    const std::shared_ptr<KeyframeStream>& sourceTextStream() const;
    // Makes the document the Source Text's only value (keyframes removed).
    void setSourceTextDocument(const TextDocument& document);
    // The corner of the text box: the builder's once it has read the Source Text; before the
    // first frame, the box of the first Source Text document (the builder still holds its
    // defaults then). (0, 0) without either.
    Vec2T<float> textBoxCorner() const;
    const std::shared_ptr<TextMoreOptions>& moreOptions() const { return mMoreOptions; }
    std::vector<TextBuilder::LayoutData3>& getLayoutData() { return mLayoutData; }
    std::vector<AnimationData>& animationData() { return mAnimationData; }
    // The text's bounds of the last rebuild, whole pixels outward.
    RectT<float> getTextRect() const;
    // The bounds of the text laid out without animation; (0, 0, 0, 0) before a layout.
    RectT<float> getPureTextRectWithoutAnim() const;
    bool useTextAnimation() const;
    bool textChanged() const { return mChangeFlags != 0; }

    uint32_t changeFlags() const { return mChangeFlags; }
    void setChangeFlags(uint32_t flags) { mChangeFlags = flags; }
    uint32_t animatedTypes() const { return mAnimatedTypes; }
    uint32_t overriddenMask() const { return mOverriddenMask; }
    UserTextData& userTextData() { return mUserTextData; }
    double currentTime() const { return mCurrentTime; }
    float layoutFontSize() const { return mLayoutFontSize; }
    const Mat4T<float>& lastProjection() const { return mLastProjection; }
    TextSourceRender* render() const { return mRender.get(); }

    // Written by the render object at each rebuild.
    RectT<float> textRect;
    int32_t characterCount = 0;
    std::vector<RectT<float>> characterRects;

    // For an owner: called after every successful read with the laid-out font size; every read
    // uses fixedTime while fixedTimeEnabled is set.
    std::function<void(float)> fontSizeCallback;
    bool fixedTimeEnabled = false;
    double fixedTime = 0.0;

private:
    void createRender();

    RenderLayer* mLayer = nullptr;
    double mCurrentTime = 0.0;
    uint32_t mAnimatedTypes = 0;
    double mFrameRate = 0.0;
    uint32_t mChangeFlags = 0;
    UserTextData mUserTextData;
    uint32_t mOverriddenMask = 0;
    std::shared_ptr<TextMoreOptions> mMoreOptions;
    std::shared_ptr<AnimateDocument> mSourceText;
    std::shared_ptr<TextBuilder> mBuilder;
    std::shared_ptr<TextAnimatorGroup> mDefaultAnimatorGroup;
    std::vector<std::shared_ptr<TextAnimatorGroup>> mAnimatorGroups;
    TextAnimatorPass mAnimatorPass;
    std::vector<TextBuilder::LayoutData3> mLayoutData;
    std::vector<AnimationData> mAnimationData;
    Mat4T<float> mLastProjection;
    std::unique_ptr<TextSourceRender> mRender;
    std::string mStyleFolder;
    bool mRenderChanged = false;
    float mLayoutFontSize = 0.0f;
};

}  // namespace Tolvane::Core
