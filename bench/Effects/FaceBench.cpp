// Rows of the face effects. The beauty chain's row compares with the bilateral blur's
// ("ZE_Bilateral_Blur" at window 10, BlurBench.cpp) on the same 1280 x 720 picture. The reshape
// rows warp one face that fills the picture's height; the tessellation reads faces from a
// landmark graph only, which the benchmark's picture has not, so it has no row.
#include <cmath>
#include <vector>

#include "EffectBench.h"
#include "Render/Effects/Face/FaceBeauty.h"
#include "Render/Effects/Face/FaceLandmarkDisplay.h"
#include "Render/Effects/Face/FaceReshape.h"
#include "Render/Effects/Face/FaceTouch.h"

using Tolvane::Core::RenderEffect;
using namespace TolvaneBench;

namespace {

// Landmarks on an ellipse round the picture's centre (x, y per point), count points.
std::vector<float> ringFace(int count) {
    std::vector<float> points;
    for (int i = 0; i < count; ++i) {
        const double a = 6.2831853 * i / count;
        points.push_back(static_cast<float>(640 + 200 * std::cos(a)));
        points.push_back(static_cast<float>(360 + 300 * std::sin(a)));
    }
    return points;
}

}  // namespace

TL_EFFECT_BENCH(FaceBeauty, "ZE_Face_Beauty", [](RenderEffect& e) {
    auto& beauty = dynamic_cast<Tolvane::Core::FaceBeauty&>(e);
    beauty.setComplexionIntensity(50);
    beauty.setAdjustIntensity(50);
});
TL_EFFECT_BENCH(FaceTouch, "ZE_Face_Touch", [](RenderEffect& e) {
    auto& touch = dynamic_cast<Tolvane::Core::FaceTouch&>(e);
    touch.setRedden(40);
    touch.setPinking(40);
});
TL_EFFECT_BENCH(FaceReshape, "ZE_Face_ReShape_Mediapipe", [](RenderEffect& e) {
    auto& reshape = dynamic_cast<Tolvane::Core::FaceReshape&>(e);
    const std::vector<float> face = ringFace(468);
    reshape.addFace(face.data(), static_cast<int>(face.size()));
    reshape.updateEyeEnlargeStrength(0.5f);
    reshape.updateFaceSlimStrength(0.5f);
    reshape.updateMouthAdjustStrength(0.5f);
});
TL_EFFECT_BENCH(FaceReshape68, "ZE_Face_ReShape", [](RenderEffect& e) {
    auto& reshape = dynamic_cast<Tolvane::Core::FaceReshapeEffect&>(e);
    const std::vector<float> face = ringFace(68);
    reshape.addFace(face.data(), static_cast<int>(face.size()));
    reshape.updateEyeEnlargeStrength(0.5f);
});
TL_EFFECT_BENCH(FaceLandmarkDisplay, "ZE_Face_Landmark_Display", [](RenderEffect& e) {
    const std::vector<float> face = ringFace(68);
    dynamic_cast<Tolvane::Core::FaceLandmarkDisplay&>(e).updateLandmark(
        face.data(), static_cast<int>(face.size()));
});
