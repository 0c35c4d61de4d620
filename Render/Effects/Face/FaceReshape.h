// The two face reshape effects (warp in FaceWarpEffect.h):
//  - "ZE_Face_ReShape_Mediapipe" (FaceReshape): faces of 468 landmarks, at most 2. The faces of
//    each frame come from the landmark graph of the layer's media source (the camera); a layer
//    without a graph draws the faces handed in with addFace (exactly 936 values each). The
//    camera-template settings set its strengths; an eye strength of 0 is drawn as 0.01.
//  - "ZE_Face_ReShape" (FaceReshapeEffect): faces of the 68-point layout handed in with addFace
//    (any count but 0; only a full face of 136 values has eye centres), at most 3 warped.
#pragma once

#include <vector>

#include "Render/Effects/Face/FaceWarpEffect.h"

namespace Tolvane::Core {

class FaceReshape : public FaceWarpEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_ReShape_Mediapipe";
    static const FaceWarpLayout& Layout();

    explicit FaceReshape(RenderLayer* layer);
    FaceReshape(const FaceReshape& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

protected:
    bool acceptsCount(int count) const override;

private:
    std::vector<std::vector<float>> mRead;
};

class FaceReshapeEffect : public FaceWarpEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_ReShape";
    static const FaceWarpLayout& Layout();

    explicit FaceReshapeEffect(RenderLayer* layer);
    FaceReshapeEffect(const FaceReshapeEffect& other) = default;

protected:
    bool acceptsCount(int count) const override;
};

}  // namespace Tolvane::Core
