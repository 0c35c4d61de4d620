// "ZE_Face_Touch": a one-pass skin touch-up. Pixels whose hue lies near the skin hue get a
// bilateral blur (a square kernel of "Skin Blur" pixels, truncated to an odd side), then the
// whole picture is whitened, reddened and pinked by the amounts set. The kernel is walked by one
// loop whose end is a uniform, so the program is the same for every kernel and compiles as
// quickly at Skin Blur 30 as at 3. The program is generated from which colour blocks are on
// (each at 1 % or more) and made again only when those change; the kernel and the strengths are
// uniforms.
//
// "Skin Blur" is held to 0..kMaxBlur and the other four to 0..100, as set and as keyframed.
// Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class FaceTouch : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_Touch";
    // The largest kernel: 29 x 29 = 841 reads a pixel, in a loop of the program.
    static constexpr float kMaxBlur = 30.0f;
    enum Parameter { kBlur, kRange, kWhiten, kRedden, kPinking };
    // Bits of the colour blocks a program holds.
    enum Block { kWhitenBlock = 1, kReddenBlock = 2, kPinkingBlock = 4 };
    static const ParameterTable<FaceTouch>& Parameters();

    explicit FaceTouch(RenderLayer* layer);
    FaceTouch(const FaceTouch& other);

    void setBlurAmount(float value);
    void setSkinColorRange(float value);
    void setWhiten(float value);
    void setRedden(float value);
    void setPinking(float value);
    // 0..1.
    void setSkinHue(float hue);
    // The values set (the parameters' defaults), not those read for a frame.
    float getBlurAmount() const;
    float getSkinColorRange() const;
    float getWhiten() const;
    float getRedden() const;
    float getPinking() const;

    // Half the side of the square kernel of a blur amount: (truncated amount - 1) / 2, so that
    // an even kernel reads as the odd one below; -1 (no blur) below 1.
    static int KernelHalf(float blurAmount);
    // The fragment program for a block mask.
    static std::string FragmentSource(int blocks);
    // The key of the program drawn last (empty before the first draw).
    const std::string& programKey() const { return mPass.key(); }
    // The blur amount read for the current frame.
    float blurAmount() const { return mBlur; }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void setDefault(Parameter parameter, float value);
    float defaultOf(Parameter parameter) const;

    float mBlur = 9.0f;
    float mRange = 10.0f;
    float mWhiten = 30.0f;
    float mRedden = 0.0f;
    float mPinking = 0.0f;
    float mSkinHue = 0.05f;
    // The blocks of the current program; -1 before the first.
    int mProgramBlocks = -1;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
