/*
 * Sets up two face warps that share FaceWarpEffect and differ in their landmark layout, the face
 * sizes they accept and where their faces come from. The 468-point one refills its faces before
 * each frame when ReadLayerFaces succeeds, and otherwise keeps the faces it was given. The
 * 68-point one works only on faces handed to it.
 */
#include "Render/Effects/Face/FaceReshape.h"

#include "Render/Effects/Face/FaceLandmarkReader.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<FaceReshape> FaceReshapeHelper(FaceReshape::kMatchName);
RenderEffectRegistrar<FaceReshapeEffect> FaceReshapeEffectHelper(FaceReshapeEffect::kMatchName);

constexpr FaceWarpLayout kLayout468 = {
    kFacePoints,
    2,
    {{17, 152},  {152, 152}, {176, 176}, {400, 400}, {64, 64},   {294, 294}, {1, 1}, {93, 93},
     {323, 323}, {6, 6},     {136, 136}, {365, 365}, {4, 4},     {95, 95},   {2, 2}, {61, 61},
     {291, 291}, {0, 0},     {105, 105}, {334, 334}, {127, 127}, {356, 356}, {6, 6}, {17, 17}},
    {33, 133, 145, 159},
    {362, 263, 374, 386},
};

// The last two rows repeat their two points, where kLayout468 names four different ones.
constexpr FaceWarpLayout kLayout68 = {
    68,
    3,
    {{8, 57},  {8, 8},   {6, 6},   {10, 10}, {31, 31}, {35, 35}, {30, 33}, {2, 2},
     {14, 14}, {28, 28}, {5, 5},   {11, 11}, {30, 30}, {29, 29}, {33, 33}, {48, 48},
     {54, 54}, {51, 51}, {19, 19}, {24, 24}, {0, 0},   {16, 16}, {29, 29}, {57, 57}},
    {36, 39, 36, 39},
    {42, 45, 42, 45},
};

}  // namespace

const FaceWarpLayout& FaceReshape::Layout() { return kLayout468; }
const FaceWarpLayout& FaceReshapeEffect::Layout() { return kLayout68; }

FaceReshape::FaceReshape(RenderLayer* layer)
    : FaceWarpEffect(layer, kMatchName, kLayout468, 0.01f) {}

bool FaceReshape::acceptsCount(int count) const { return count == 2 * kFacePoints; }

void FaceReshape::prepareForFrame(const TimeUnit& time) {
    if (ReadLayerFaces(*this, mRead)) {
        // Clearing happens only after a successful read, so a graph that saw no face leaves none
        // to warp, while a layer without a graph keeps those from addFace.
        clearFaces();
        for (const std::vector<float>& face : mRead) {
            addFace(face.data(), static_cast<int>(face.size()));
        }
    }
    RenderEffect::prepareForFrame(time);
}

FaceReshapeEffect::FaceReshapeEffect(RenderLayer* layer)
    : FaceWarpEffect(layer, kMatchName, kLayout68, 0.0f) {}

bool FaceReshapeEffect::acceptsCount(int count) const { return count > 0; }

}  // namespace Tolvane::Core
