// The 198 parameters of "ZE_Quick3D" and the per-frame reads of them by number. The streams are
// filed in the effect's group under "ZE_Quick3D-" and the number in four digits; model 2 repeats
// model 1's block at +63, material 2 material 1's at +55, model layer 2 model layer 1's at +8 and
// map layers 2 to 4 map layer 1's at +8 each. The effect gives no defaults: an absent number or
// switch reads 0, a colour transparent black, a point the origin, a layer reference empty.
//
// Reads follow each parameter's stored form: menu() is a 1-based popup read as its 0-based
// index (an absent one reads -1), percent() divides by 100. Two menus are kept inside their
// choices because a value outside them would leave the scene program without a branch: Model
// Blend (0..5) and a model layer's Face Channel (0..4).
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ParameterDescription.h"

namespace Tolvane::Core {

class ParameterStreams;

namespace Quick3DParameter {

// Block strides.
constexpr int kModelStride = 63;
constexpr int kMaterialStride = 55;
constexpr int kModelLayerStride = 8;
constexpr int kMapLayerStride = 8;
constexpr int kMapLayerCount = 4;
constexpr int kColorStops = 8;
// The highest parameter number.
constexpr int kLastNumber = 309;

// Model block (model 1's numbers).
constexpr int kMaterial = 4, kModelType = 5, kModelLayer = 6, kExtrudeDepth = 8, kEnableHole = 9,
              kHoleThickness = 10, kRadius = 12, kWidth = 13, kHeight = 14, kDepth = 15,
              kThickness = 16, kFrontBevelType = 18, kFrontBevelRadius = 19, kBackBevelType = 20,
              kBackBevelRadius = 21, kFaceHeight = 22, kFaceGamma = 23, kEnableBend = 26,
              kBendAxis = 27, kBendRadius = 28, kBendRotation = 29, kTwistAngle = 30,
              kEnableDecay = 33, kDecayLevel = 34, kDecayRange = 35, kDecayValue = 36,
              kDecaySeed = 37, kTranslateX = 55, kRotateX = 58, kScaleX = 61;
// Scene.
constexpr int kModelBlend = 129, kModelBlendFactor = 130, kAntiAlias = 297, kRenderPrecision = 298,
              kLinkLayer1 = 308, kLinkLayer2 = 309;
// Model layer block (model layer 1's numbers).
constexpr int kMLLayer = 134, kMLQuality = 135, kMLSmooth = 136, kMLFaceChannel = 137,
              kMLFaceEdgeMixWidth = 138, kMLFaceSmooth = 139;
// Map layer block (map layer 1's numbers).
constexpr int kMapLayer = 264, kMapMode = 265, kMapScaleX = 266, kMapScaleY = 267,
              kMapOffsetX = 268, kMapOffsetY = 269;
// Material block (material 1's numbers).
constexpr int kUVMapping = 152, kMaterialType = 154, kBaseColorType = 155, kBaseColor = 156,
              kMetallicType = 157, kMetallic = 158, kRoughnessType = 159, kRoughness = 160,
              kAmbient = 161, kShininess = 162, kDepthEnable = 170, kDepthType = 171,
              kGradientCoordsType = 172, kCenter = 173, kDirectionX = 174, kStartDistance = 177,
              kEndDistance = 178, kColorCount = 179, kColor1 = 180, kColorStop1 = 181,
              kIntensity = 196, kFresnelEnable = 199, kFresnelColor = 200, kFresnelScale = 201,
              kFresnelFactor = 202, kFresnelIntensity = 203;
// The highest anti-alias level (8 samples per axis).
constexpr int kMaxAntiAlias = 4;

// Every parameter in registration order.
const std::vector<ParameterDescription>& Descriptions();
// The row of a number in Descriptions(), or -1 for a number that is no parameter.
int Row(int number);
// The stream key of a number: "ZE_Quick3D-0004".
std::string Key(int number);

// Reads the effect's streams at one time; a number that is no parameter reads as absent.
class Reader {
public:
    Reader(const ParameterStreams& streams, int64_t ms) : mStreams(streams), mMs(ms) {}

    int64_t ms() const { return mMs; }
    float number(int n) const;
    float percent(int n) const;
    int32_t menu(int n) const;
    int32_t integer(int n) const;
    bool checkbox(int n) const;
    ColorT<float> color(int n) const;
    Vec3T<float> point(int n) const;
    std::string layer(int n) const;

private:
    const ParameterStreams& mStreams;
    int64_t mMs;
};

}  // namespace Quick3DParameter

}  // namespace Tolvane::Core
