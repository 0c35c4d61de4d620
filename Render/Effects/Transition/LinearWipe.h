// "ZE_Linear_Wipe": the engine's own linear wipe. A straight edge travels across the layer at an
// angle (0 from the left edge toward the right, counterclockwise); behind it a feather band
// dissolves the picture smoothly (kind 0) or in stripes (1), squares (2) or discs (3) of Shape
// Size pixels. Only alpha changes. Each kind is its own program.
//
// Feather Type is a 1-based menu whose stored default (-1) names no kind: kinds outside 0..3
// draw the smooth ramp, and so do the pattern kinds while Shape Size is 0 or less (their cells
// would have no size); each with one log line. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class LinearWipe : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Linear_Wipe";
    enum Parameter { kProgress, kAngle, kFeather, kFeatherType, kShapeSize };
    enum FeatherKind { kSmooth = 0, kStripes = 1, kSquares = 2, kDiscs = 3 };
    static const ParameterTable<LinearWipe>& Parameters();

    explicit LinearWipe(RenderLayer* layer);
    LinearWipe(const LinearWipe& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    // The kind drawn for a loaded Feather Type and Shape Size.
    static int DrawnKind(int loadedKind, int shapeSize);

private:
    float mCompletion = 0.0f;
    float mAngle = 0.0f;
    int32_t mFeather = 200;
    int32_t mFeatherKind = -1;
    int32_t mShapeSize = 0;
    EffectPass mPasses[4];
    EffectWarning mKindWarning;
};

}  // namespace Tolvane::Core
