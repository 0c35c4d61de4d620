// "ZE_3D_Bevel": the layer's picture as a lit relief. The distance of every pixel from the
// nearest transparent pixel becomes a height map (BevelDistanceField: Bevel Start to Bevel End,
// Gamma, Smooth, Edge Clip and Feather); its slopes give normals that two lights (point or
// directional, with colour, height and intensity) and an ambient term shade with a physically
// based model (Metallic, Roughness). The surface colour comes from the Map Type: a solid colour,
// another layer's picture (Map Layer) or one of three liquid patterns (Map Size, Map Evolution).
// Transparent parts of the layer stay transparent.
//
// Limits: Map Type 1..5, Gamma at least kMinGamma, the end distance at least kMinEndDistance,
// Bevel Start, Bevel End and Smooth within +-kMaxEffectSize (one log line).
// The height map needs half-float targets: without them the effect draws nothing (one log line)
// and the layer passes. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class BevelDistanceField;

class BevelEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_3D_Bevel";
    // Colour maps, 1-based as templates give them.
    enum MapType { kSolid = 1, kLayer = 2, kWarmLiquid = 3, kVioletLiquid = 4, kRainbowLiquid = 5 };
    static constexpr int kMapTypes = 5;
    // The smallest Gamma (its inverse is the height's exponent).
    static constexpr float kMinGamma = 0.01f;
    // The smallest end distance, in layer pixels (the unit of the heights).
    static constexpr float kMinEndDistance = 1.0f;
    static const ParameterTable<BevelEffect>& Parameters();

    explicit BevelEffect(RenderLayer* layer);
    BevelEffect(const BevelEffect& other);
    ~BevelEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // A point in layer pixels in the pixel frame of the grown layer texture.
    Vec2T<float> transitionPosition(const Vec2T<float>& p) const;

private:
    bool drawBevel(const std::shared_ptr<GLTexture>& heightMap, GLuint colorMap,
                   bool colorMapFlipped, const Vec2T<float>& viewSize);

    float mBevelStart = 0.0f;
    float mBevelEnd = 100.0f;
    float mBevelHeight = 1.0f;
    float mGamma = 2.2f;
    float mSmooth = 0.0f;
    float mEdgeClip = 0.0f;
    float mEdgeFeather = 0.0f;
    int32_t mMapType = kSolid;
    ColorT<float> mColor = ColorT<float>(155.0f, 155.0f, 155.0f, 1.0f);
    std::string mMapLayer;
    float mMapSize = 0.0f;
    float mMapEvolution = 0.0f;
    float mMetallic = 1.0f;
    float mRoughness = 0.45f;
    float mAmbient = 0.55f;
    int32_t mQuality = 0;
    int32_t mLightType1 = 0;
    Vec2T<float> mLightPosition1 = Vec2T<float>(10.0f, 0.0f);
    Vec2T<float> mLightTarget1 = Vec2T<float>(50.0f, 50.0f);
    float mLightHeight1 = 0.36f;
    ColorT<float> mLightColor1 = ColorT<float>(83.0f, 66.0f, 49.0f, 1.0f);
    float mLightIntensity1 = 1.0f;
    int32_t mLightType2 = 0;
    Vec2T<float> mLightPosition2 = Vec2T<float>(90.0f, 100.0f);
    Vec2T<float> mLightTarget2 = Vec2T<float>(50.0f, 50.0f);
    float mLightHeight2 = 0.8f;
    ColorT<float> mLightColor2 = ColorT<float>(10.0f, 30.0f, 80.0f, 1.0f);
    float mLightIntensity2 = 1.0f;

    // One lighting program per map type, registered under the match name, "_" and the type.
    EffectPass mPasses[kMapTypes];
    std::unique_ptr<BevelDistanceField> mField;
    bool mUnsupportedLogged = false;
    // A size beyond kMaxEffectSize (EffectSizeLimit).
    EffectWarning mSizeWarning;
};

}  // namespace Tolvane::Core
