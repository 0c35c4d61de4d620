// The face warp shared by the two reshape effects: mouth size, nose width and length, face lift
// and shave, chin, eye size and forehead, driven by landmarks of one of two layouts
// (FaceWarpLayout). Each warp step maps the sampling point of an output pixel: a pull moves the
// picture round a point towards another, fading to nothing at a radius; the eyes and the mouth
// are scaled about their centres. The first face gets the forehead lift, the others the forehead
// enlargement. Steps whose radius is 0, or whose ellipse has equal semi-axes, move nothing.
//
// The program reads only the kRoleCount points each face's warp uses (the layout's roles, means
// of pairs of landmarks, worked out per face on the CPU). Strengths are stored as set; positive
// and negative values both mean something (a negative eye strength shrinks the eyes).
// Drawing thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

// The points a warp step reads, each the mean of two landmarks (the same one twice for a single
// landmark), and the eye centres.
struct FaceWarpLayout {
    static constexpr int kRoleCount = 24;
    // Landmarks a face of this layout has.
    int points;
    // Faces warped at most.
    int maxFaces;
    // Role r is the mean of landmarks roles[r][0] and roles[r][1]: chin centre, chin point, two
    // shave points, two nose wings, nose centre, two upper lift points, their target, two lower
    // lift points, their target (also the chin's target and the nose-length point), the nose
    // radius centre, the second nose radius point, two mouth corners, the first lip point, two
    // brows, two face sides, the nose-length target, the second lip point.
    int roles[kRoleCount][2];
    // Eye centres: x the mean of the first two, y the mean of the last two.
    int leftEye[4];
    int rightEye[4];
};

class FaceWarpEffect : public RenderEffect {
public:
    void updateFaceShaveStrength(float strength) { mFaceShave = strength; }
    void updateEyeEnlargeStrength(float strength) { mEyeEnlarge = strength; }
    void updateChinChangeStrength(float strength) { mChinChange = strength; }
    void updateFaceSlimStrength(float strength) { mFaceSlim = strength; }
    void updateMouthAdjustStrength(float strength) { mMouthAdjust = strength; }
    void updateNoseAdjustStrength(float strength) { mNoseAdjust = strength; }
    void updateNoseWidthStrength(float strength) { mNoseWidth = strength; }
    void updateForeHeadStrength(float strength) { mForeHead = strength; }

    // Appends a face (x, y per landmark in layer pixels) when acceptsCount says so; false
    // otherwise. Eye centres and the eye distance are worked out only for a full layout; a face
    // without them moves nothing in the steps measured by the eye distance.
    bool addFace(const float* points, int count);
    void clearFaces() { mFaces.clear(); }
    size_t faceCount() const { return mFaces.size(); }

    bool hasAnimation() override { return false; }
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

protected:
    FaceWarpEffect(RenderLayer* layer, const std::string& matchName, const FaceWarpLayout& layout,
                   float eyeStrengthFloor);
    FaceWarpEffect(const FaceWarpEffect& other);

    virtual bool acceptsCount(int count) const = 0;

private:
    struct FaceInfo {
        std::vector<float> roles;  // x, y per role
        Vec2T<float> leftEye;
        Vec2T<float> rightEye;
        float eyeDistance = 0.0f;
    };

    const FaceWarpLayout& mLayout;
    // The eye strength sent for 0 (468-point warp: 0.01, so the eye step always runs).
    float mEyeStrengthFloor;
    float mFaceShave = 0.0f;
    float mEyeEnlarge = 0.0f;
    float mChinChange = 0.0f;
    float mFaceSlim = 0.0f;
    float mMouthAdjust = 0.0f;
    float mNoseAdjust = 0.0f;
    float mNoseWidth = 0.0f;
    float mForeHead = 0.0f;
    std::vector<FaceInfo> mFaces;
    EffectPass mWarp;
    EffectPass mCopy;
};

}  // namespace Tolvane::Core
