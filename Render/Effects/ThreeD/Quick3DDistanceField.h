// The height map of an extruded "ZE_Quick3D" model: a jump-flood signed distance field of a
// window of another layer's picture. Output texel: r = the distance to the picture's outline
// over `distance` (so 1 stands for `distance` source pixels), negative inside; g = the face value
// that shapes the front relief; b = a = 1. The field's texels follow GL's orientation (top row
// last), as the scene program samples it with y up.
//
// Seeds: an opaque pixel (alpha 0.1 or more) with a transparent 4-neighbour, a neighbour outside
// the source picture counting as transparent (an opaque border pixel is an outline pixel). The
// flood runs levels 0..n with n = max(pass-count rule, kMinIterations) on the window reduced by
// the downsample factor (1..4). A window without seeds gives a large positive distance
// everywhere (kNoSeed, kept finite so that the blurs never meet infinities).
//
// Face value by face channel (InnerDistanceType), with the edge mix m = smoothstep(0, mixWidth,
// distance in flood pixels) (a step for mixWidth 0): none m, luminance (Rec. 709 weights) x m,
// red, green or blue x m. A channel outside 0..4 is taken as the nearest valid one, so the output
// program is always complete. Smoothing (smooth >= 1) blurs every channel with Face Smooth on
// (Quick3DGaussianBlurRender) and the distance alone with it off (Quick3DGaussianBlur2Render).
//
// Needs half-float targets (draw answers false otherwise). Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class Quick3DGaussianBlurRender;
class Quick3DGaussianBlur2Render;

enum class InnerDistanceType { kNone = 0, kLuminance, kRed, kGreen, kBlue };

class Quick3DDistanceField {
public:
    static constexpr int kMinIterations = 3;
    // The distance a pixel without any seed reports, in flood pixels.
    static constexpr float kNoSeed = 60000.0f;

    explicit Quick3DDistanceField(RenderPassOwner* layer);
    ~Quick3DDistanceField();
    Quick3DDistanceField(const Quick3DDistanceField&) = delete;
    Quick3DDistanceField& operator=(const Quick3DDistanceField&) = delete;

    static int CalculateJFAIteration(int distance, int downsample);
    // The face channel kept inside 0..4.
    static InnerDistanceType ClampType(int channel);
    // The output program's fragment text for a type.
    static std::string OutputFragment(InnerDistanceType type);

    // window: in source pixels; the downsample is kept in 1..4, the source size divided by it
    // and rounded, the window snapped outward to whole flood pixels.
    void setBounds(const RectT<float>& window, const Vec2T<float>& sourceSize, int downsample);
    bool draw(const std::shared_ptr<GLTexture>& input, float distance, float smooth,
              bool faceSmooth, int type, float mixWidth);

    const std::shared_ptr<GLTexture>& readTexture() const { return mPair.readTexture(); }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mPair.writeTexture(); }
    const Vec2i& getViewSize() const { return mViewSize; }
    int downsample() const { return mDownsample; }
    // The window in flood pixels.
    const RectT<float>& window() const { return mWindow; }
    const Vec2T<float>& sourceSize() const { return mSourceSize; }
    int iterations() const { return mIterations; }
    InnerDistanceType outputType() const { return mOutputType; }

private:
    RenderPassOwner* mLayer;
    EffectPass mSeed;
    EffectPass mFlood;
    EffectPass mOutput;
    InnerDistanceType mOutputType = InnerDistanceType::kNone;
    bool mOutputSet = false;
    std::unique_ptr<Quick3DGaussianBlurRender> mBlur;
    std::unique_ptr<Quick3DGaussianBlur2Render> mBlur2;
    JumpFloodPair mPair;
    int mIterations = kMinIterations;
    int mDownsample = 1;
    Vec2i mViewSize;
    Vec2T<float> mSourceSize;
    Vec2T<float> mOrigin;
    RectT<float> mWindow;
};

}  // namespace Tolvane::Core
