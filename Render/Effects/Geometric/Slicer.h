// "ZE_Slicer": cuts the layer's picture into parallel slices across a direction, gives each a
// hashed thickness and shift along the slices, and lays another layer (the Custom Layer) over
// about half of them. All randomness is a fixed hash of the slice index and a seed, so the
// picture is the same on every frame and every run.
//
// The slice count is held within 1..kMaxSlices and the per-pixel walk to a slice is bounded; Edge
// Type outside 1..4 is clamped (each with one log line). One pass. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLShader;

class Slicer : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Slicer";
    // The most slices drawn; the program walks at most 1024 slices to a pixel.
    static constexpr int kMaxSlices = 512;
    enum Parameter {
        kSlices,
        kAngle,
        kSizeRandom,
        kSizeRandomSeed,
        kOffsetRandom,
        kOffsetRandomSeed,
        kOffsetBothDirection,
        kCustomLayer,
        kLayerOpacity,
        kLayerRandomSeed,
        kEdgeType,
    };
    static const ParameterTable<Slicer>& Parameters();

    // Sets the start point and the corner pair of the slices for the angle and the draw size.
    static void CalculateCorner(GLShader& shader, float degrees, float width, float height,
                                const char* startName, const char* cornerName);

    explicit Slicer(RenderLayer* layer);
    Slicer(const Slicer& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

private:
    int32_t mSlices = 30;
    float mAngle = 0.0f;
    float mSizeRandom = 0.0f;
    int32_t mSizeRandomSeed = 1;
    float mOffsetRandom = 0.0f;
    int32_t mOffsetRandomSeed = 0;
    bool mBothDirections = false;
    std::string mCustomLayer;
    float mLayerOpacity = 1.0f;
    int32_t mLayerRandomSeed = 0;
    int32_t mEdgeType = 0;
    EffectPass mPass;
    EffectWarning mSlicesWarning;
    EffectWarning mEdgeWarning;
};

}  // namespace Tolvane::Core
