// "dropShadow/enabled", the drop-shadow layer style (order 8, after the colour overlay, before
// the stroke): the layer's own picture (not the overlaid one) shifted by Distance composition
// pixels away from the light at Angle (120 and 5: 2.5 right, 4.33 down), blurred by Size / 3
// pixels, filled with the shadow colour and faded by Opacity, drawn under the running picture.
// The colour's own alpha takes no part. Its blur (a Gaussian blur effect in colour mode at the
// style's own size) and its blend pass belong to the style and follow it to another layer
// (setParent). Needs the layer's picture (RenderLayerStyle::layerTexture): without it nothing is
// drawn. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"

namespace Tolvane::Core {

class DropShadowLayerStyle : public RenderLayerStyle {
public:
    static constexpr const char* kName = "dropShadow/enabled";
    static constexpr uint32_t kOrder = 8;
    enum Parameter { kBlendMode, kColor, kOpacity, kAngle, kDistance, kSize };
    static const ParameterTable<DropShadowLayerStyle>& Parameters();

    explicit DropShadowLayerStyle(RenderAVLayer* layer);
    // Copies the streams; the blur and the blend pass are the copy's own.
    DropShadowLayerStyle(const DropShadowLayerStyle& other);
    ~DropShadowLayerStyle() override;

    // The shift of the layer picture, composition pixels, y downwards (after prepareForFrame).
    const AffineT<float>& offsetTransform() const { return mOffset; }
    // The blur size handed to the shadow's blur: Size / 3.
    float blurSize() const { return mSize / 3.0f; }
    // The passes the style owns.
    const GaussianBlurEffect& shadowBlur() const { return *mShadowBlur; }
    const AEBlendPass& blendPass() const { return *mBlendPass; }

    void setParent(RenderPassOwner* parent) override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void makePasses();

    AffineT<float> mOffset;
    int32_t mBlendMode = 0;
    ColorT<float> mColor = ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f);
    float mOpacity = 0.75f;
    float mAngle = 120.0f;
    float mDistance = 5.0f;
    float mSize = 0.0f;
    bool mModeLogged = false;
    std::unique_ptr<GaussianBlurEffect> mShadowBlur;
    std::unique_ptr<AEBlendPass> mBlendPass;
};

}  // namespace Tolvane::Core
