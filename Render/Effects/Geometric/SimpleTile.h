// "ZE_Simple_Tile": fills the layer with an endless pattern of another layer's picture (the
// Custom Layer), placed with an anchor, position, scale and rotation and repeated as plain
// copies or mirrored on every other tile. The result replaces the layer's picture; without a
// custom layer picture the effect draws nothing and the layer keeps its picture.
//
// Scale factors are held at least 1 % away from 0 (negative ones mirror); Tile Mode outside
// 1..2 is clamped with one log line. One pass. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SimpleTile : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Simple_Tile";
    enum Parameter {
        kCustomLayer,
        kAnchor,
        kPosition,
        kConstrainScale,
        kScale,
        kScaleX,
        kScaleY,
        kRotation,
        kTileMode,
    };
    static const ParameterTable<SimpleTile>& Parameters();

    // The placement of the tiled picture in the layer's pixels: position + R S (p - anchor),
    // the scale factors held at least 0.01 away from 0.
    static AffineT<float> Placement(const Vec2T<float>& anchor, const Vec2T<float>& position,
                                    Vec2T<float> scale, float degrees);

    explicit SimpleTile(RenderLayer* layer);
    SimpleTile(const SimpleTile& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

private:
    std::string mCustomLayer;
    Vec2T<float> mAnchor;
    Vec2T<float> mPosition;
    bool mConstrainScale = true;
    float mScale = 1.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotation = 0.0f;
    int32_t mTileMode = 0;
    EffectPass mPass;
    EffectWarning mTileModeWarning;
};

}  // namespace Tolvane::Core
