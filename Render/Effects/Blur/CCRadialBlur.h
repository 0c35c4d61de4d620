// "CC Radial Blur": zoom blurs that smear every pixel along the line to a centre, and spin blurs
// that smear it along the circle around it. "type" picks the variant: 1 zoom, 2 zoom fading,
// 3 zoom both ways, 5 spin, 6 spin both ways, 7 spin fading; any other type draws nothing (the
// layer passes, one log line). "amount" sets the smear's length, "quality" (1..100; lower values
// work as 1) the spacing of its samples, at most 128 each way. The centre, in layer pixels,
// stays on the same content when an earlier effect grew the layer. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/PremultipliedInput.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class CCRadialBlur : public RenderEffect {
public:
    static constexpr const char* kMatchName = "CC Radial Blur";
    enum BlurType : int32_t {
        kZoom = 1,
        kZoomFading = 2,
        kZoomBothWays = 3,
        kSpin = 5,
        kSpinBothWays = 6,
        kSpinFading = 7,
    };
    // The lowest "quality": 1 samples every 1000 pixels.
    static constexpr float kMinQuality = 1.0f;
    enum Parameter { kType, kAmount, kQuality, kCenter };
    static const ParameterTable<CCRadialBlur>& Parameters();

    explicit CCRadialBlur(RenderLayer* layer);
    CCRadialBlur(const CCRadialBlur& other);

    static bool KnownType(int type);
    // The fragment program of a known type, premultiplying the input's texels itself or reading
    // a premultiplied copy (PremultipliedInput).
    static std::string FragmentSource(int type, bool premultiplyInShader);
    int32_t blurType() const { return static_cast<int32_t>(mType); }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mType = 6.0f;
    float mAmount = 0.0f;
    float mQuality = 10.0f;
    Vec2T<float> mCenter;
    // The type the pass's program was made for, negative for the variant that premultiplies in
    // the program; 0 before the first draw.
    int32_t mProgramType = 0;
    bool mTypeLogged = false;
    EffectPass mPass;
    PremultipliedInput mPremultiply;
};

}  // namespace Tolvane::Core
