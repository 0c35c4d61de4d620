/*
 * Builds the effect's table of parameter descriptions and reads their streams by parameter number.
 * The Add functions append one block at a time, shifting the first block's numbers by an offset,
 * and MakeDescriptions joins the blocks. Rows() inverts that table, turning a number into its
 * position. A Reader call goes through Load, which finds the position with Row and hands it, with
 * the matching description, to the streams. The position indexes both, so the streams must be
 * registered in the order of Descriptions().
 */
#include "Render/Effects/ThreeD/Quick3DParameters.h"

#include <array>
#include <cstdio>

#include "Render/Foundation/Properties/ParameterStreams.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core::Quick3DParameter {

namespace {

constexpr const char* kGroup = "ZE_Quick3D";

// The face channel offers five choices, Model Blend six.
constexpr int kFaceChannelChoices = 5;
// A stored 6 reads as index 5, the highest case in blendExpression and the value of
// Quick3DSceneShader::kMaxBlend, so a new blend means changing these together.
constexpr int kModelBlendChoices = 6;
constexpr int kMaxAntiAliasStored = kMaxAntiAlias;

ParameterDescription Scalar(int n, std::string name, ParameterKind kind,
                            std::optional<double> min = {}, std::optional<double> max = {}) {
    return {n, std::move(name), kind, PropertyValue(0.0, PropertyValue::kNumber), min, max};
}
ParameterDescription Switch(int n, std::string name) {
    return {n, std::move(name), ParameterKind::kCheckbox, PropertyValue(false), {}, {}};
}
ParameterDescription Colour(int n, std::string name) {
    return {n,
            std::move(name),
            ParameterKind::kColor,
            PropertyValue(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
            {},
            {}};
}
ParameterDescription LayerRef(int n, std::string name) {
    return {n, std::move(name), ParameterKind::kLayer, PropertyValue(std::string()), {}, {}};
}

// The offset o is 0 for model 1 and kModelStride for model 2, where Rotate Z becomes 58 + 2 + 63 =
// 123. Both models get the same names, so a name alone does not identify a parameter; the number
// does.
void AddModel(std::vector<ParameterDescription>& out, int o) {
    using K = ParameterKind;
    out.push_back(Scalar(kMaterial + o, "Material", K::kMenu));
    out.push_back(Scalar(kModelType + o, "Model Type", K::kMenu));
    out.push_back(Scalar(kModelLayer + o, "Model Layer", K::kMenu));
    out.push_back(Scalar(kExtrudeDepth + o, "Extrude Depth", K::kNumber));
    out.push_back(Switch(kEnableHole + o, "Enable Hole"));
    out.push_back(Scalar(kHoleThickness + o, "Hole Thickness", K::kNumber));
    out.push_back(Scalar(kRadius + o, "Radius", K::kNumber));
    out.push_back(Scalar(kWidth + o, "Width", K::kNumber));
    out.push_back(Scalar(kHeight + o, "Height", K::kNumber));
    out.push_back(Scalar(kDepth + o, "Depth", K::kNumber));
    out.push_back(Scalar(kThickness + o, "Thickness", K::kNumber));
    out.push_back(Scalar(kFrontBevelType + o, "Front Bevel Type", K::kMenu));
    out.push_back(Scalar(kFrontBevelRadius + o, "Front Bevel Radius", K::kNumber));
    out.push_back(Scalar(kBackBevelType + o, "Back Bevel Type", K::kMenu));
    out.push_back(Scalar(kBackBevelRadius + o, "Back Bevel Radius", K::kNumber));
    out.push_back(Scalar(kFaceHeight + o, "Face Height", K::kNumber));
    out.push_back(Scalar(kFaceGamma + o, "Face Gamma", K::kNumber));
    out.push_back(Switch(kEnableBend + o, "Enable Bevel Twist"));
    out.push_back(Scalar(kBendAxis + o, "Bend Axis", K::kMenu));
    out.push_back(Scalar(kBendRadius + o, "Bend Radius", K::kNumber));
    out.push_back(Scalar(kBendRotation + o, "Bend Rotation", K::kNumber));
    out.push_back(Scalar(kTwistAngle + o, "Twist Angle", K::kNumber));
    out.push_back(Switch(kEnableDecay + o, "Enable Decay"));
    out.push_back(Scalar(kDecayLevel + o, "Decay Level", K::kMenu));
    out.push_back(Scalar(kDecayRange + o, "Decay Range", K::kNumber));
    out.push_back(Scalar(kDecayValue + o, "Decay Value", K::kNumber));
    out.push_back(Scalar(kDecaySeed + o, "Decay Seed", K::kInteger));
    const char* axes[3] = {"X", "Y", "Z"};
    // Only the X numbers have constants. Y and Z follow directly, as 55, 56 and 57 for Translate,
    // and Rotate starts at 58, so the three axes must stay consecutive.
    for (int a = 0; a < 3; ++a) {
        out.push_back(Scalar(kTranslateX + a + o, std::string("Translate ") + axes[a], K::kNumber));
    }
    for (int a = 0; a < 3; ++a) {
        out.push_back(Scalar(kRotateX + a + o, std::string("Rotate ") + axes[a], K::kNumber));
    }
    for (int a = 0; a < 3; ++a) {
        out.push_back(Scalar(kScaleX + a + o, std::string("Scale ") + axes[a], K::kPercent));
    }
}

void AddModelLayer(std::vector<ParameterDescription>& out, int o, const std::string& prefix) {
    using K = ParameterKind;
    out.push_back(LayerRef(kMLLayer + o, prefix + " Layer"));
    out.push_back(Scalar(kMLQuality + o, prefix + " Quality", K::kMenu));
    out.push_back(Scalar(kMLSmooth + o, prefix + " Smooth", K::kNumber));
    // The limits are in stored form, 1 to 5, not the 0-based index that menu() returns.
    out.push_back(Scalar(kMLFaceChannel + o, prefix + " Face Channel", K::kMenu, 1.0,
                         static_cast<double>(kFaceChannelChoices)));
    out.push_back(Scalar(kMLFaceEdgeMixWidth + o, prefix + " Face Edge Mix Width", K::kNumber));
    out.push_back(Scalar(kMLFaceSmooth + o, prefix + " Face Smooth", K::kNumber));
}

// Material 1 lies within 152..203 and material 2 within 207..258. The names Enable and Intensity
// each occur twice in a block, the second time for Fresnel, so these have to be told apart by
// number.
void AddMaterial(std::vector<ParameterDescription>& out, int o) {
    using K = ParameterKind;
    out.push_back(Scalar(kUVMapping + o, "UV Mapping", K::kMenu));
    out.push_back(Scalar(kMaterialType + o, "Material Type", K::kMenu));
    out.push_back(Scalar(kBaseColorType + o, "Base Color Type", K::kMenu));
    out.push_back(Colour(kBaseColor + o, "Base Color"));
    out.push_back(Scalar(kMetallicType + o, "Metallic Type", K::kMenu));
    out.push_back(Scalar(kMetallic + o, "Metallic", K::kPercent));
    out.push_back(Scalar(kRoughnessType + o, "Roughness Type", K::kMenu));
    out.push_back(Scalar(kRoughness + o, "Roughness", K::kPercent));
    out.push_back(Scalar(kAmbient + o, "Ambient", K::kPercent));
    out.push_back(Scalar(kShininess + o, "Shininess", K::kNumber));
    out.push_back(Switch(kDepthEnable + o, "Enable"));
    out.push_back(Scalar(kDepthType + o, "Depth Type", K::kMenu));
    out.push_back(Scalar(kGradientCoordsType + o, "Gradient Coords Type", K::kMenu));
    out.push_back({kCenter + o,
                   "Center",
                   ParameterKind::kPoint3D,
                   PropertyValue(Vec3T<float>(0.0f, 0.0f, 0.0f), true),
                   {},
                   {}});
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        out.push_back(Scalar(kDirectionX + a + o, std::string("Direction ") + axes[a], K::kNumber));
    }
    out.push_back(Scalar(kStartDistance + o, "Start Distance", K::kNumber));
    out.push_back(Scalar(kEndDistance + o, "End Distance", K::kNumber));
    out.push_back(Scalar(kColorCount + o, "Color Count", K::kInteger));
    // Colours and stops alternate, hence the step of 2: k = 7 gives 194 and 195, just below
    // kIntensity at 196. The eight pairs are registered whatever Color Count holds, and there is
    // no room for a ninth.
    for (int k = 0; k < kColorStops; ++k) {
        out.push_back(Colour(kColor1 + 2 * k + o, "Color" + std::to_string(k + 1)));
        out.push_back(
            Scalar(kColorStop1 + 2 * k + o, "Color Stop" + std::to_string(k + 1), K::kPercent));
    }
    out.push_back(Scalar(kIntensity + o, "Intensity", K::kPercent));
    out.push_back(Switch(kFresnelEnable + o, "Enable"));
    out.push_back(Colour(kFresnelColor + o, "Color"));
    out.push_back(Scalar(kFresnelScale + o, "Scale", K::kPercent));
    out.push_back(Scalar(kFresnelFactor + o, "Factor", K::kPercent));
    out.push_back(Scalar(kFresnelIntensity + o, "Intensity", K::kPercent));
}

// Takes the layer's index rather than an offset, because the name needs it too: i = 3 gives offset
// 24, numbers 288 to 293 and the prefix L4.
void AddMapLayer(std::vector<ParameterDescription>& out, int i) {
    using K = ParameterKind;
    const int o = kMapLayerStride * i;
    const std::string prefix = "L" + std::to_string(i + 1);
    out.push_back(LayerRef(kMapLayer + o, prefix));
    out.push_back(Scalar(kMapMode + o, prefix + " Mode", K::kMenu));
    out.push_back(Scalar(kMapScaleX + o, prefix + " Scale X", K::kPercent));
    out.push_back(Scalar(kMapScaleY + o, prefix + " Scale Y", K::kPercent));
    out.push_back(Scalar(kMapOffsetX + o, prefix + " Offset X", K::kPercent));
    out.push_back(Scalar(kMapOffsetY + o, prefix + " Offset Y", K::kPercent));
}

// The order of these calls fixes the rows, which do not follow the numbers. Each model adds 36
// descriptions, so Link Layer1, number 308, sits at row 72. Moving a call shifts the rows of
// others.
std::vector<ParameterDescription> MakeDescriptions() {
    std::vector<ParameterDescription> out;
    AddModel(out, 0);
    AddModel(out, kModelStride);
    out.push_back(LayerRef(kLinkLayer1, "Link Layer1"));
    out.push_back(LayerRef(kLinkLayer2, "Link Layer2"));
    AddModelLayer(out, 0, "ML1");
    AddModelLayer(out, kModelLayerStride, "ML2");
    AddMaterial(out, 0);
    AddMaterial(out, kMaterialStride);
    for (int i = 0; i < kMapLayerCount; ++i) AddMapLayer(out, i);
    out.push_back(Scalar(kAntiAlias, "Anti-Alias", ParameterKind::kInteger, 0.0,
                         static_cast<double>(kMaxAntiAliasStored)));
    out.push_back(Scalar(kRenderPrecision, "Render Precision", ParameterKind::kPercent));
    out.push_back(Scalar(kModelBlend, "Model Blend", ParameterKind::kMenu, 1.0,
                         static_cast<double>(kModelBlendChoices)));
    out.push_back(Scalar(kModelBlendFactor, "Model Blend Factor", ParameterKind::kPercent));
    return out;
}

// Filled once, in the initialiser of a local static. The numbers index the array directly, so they
// must lie in 0..kLastNumber; they must also be unique, as a later duplicate would replace the
// earlier row.
const std::array<int, kLastNumber + 1>& Rows() {
    static const std::array<int, kLastNumber + 1> rows = [] {
        std::array<int, kLastNumber + 1> r{};
        // Zero is a real row, model 1's Material, so gaps such as number 7 need -1 to be told
        // apart from it.
        r.fill(-1);
        const std::vector<ParameterDescription>& all = Descriptions();
        for (size_t i = 0; i < all.size(); ++i) r[all[i].key.number] = static_cast<int>(i);
        return r;
    }();
    return rows;
}

}  // namespace

// Built on the first call, so static initialisers elsewhere can use it whatever order they run in.
// The vector does not change afterwards.
const std::vector<ParameterDescription>& Descriptions() {
    static const std::vector<ParameterDescription> all = MakeDescriptions();
    return all;
}

int Row(int number) {
    // Tested before the cast, which would turn a negative number into a huge index. 310 stops
    // here, while 7 passes and gets its -1 from the table.
    if (number < 0 || number > kLastNumber) return -1;
    return Rows()[static_cast<size_t>(number)];
}

std::string Key(int number) { return ParameterKey(number).resolve(kGroup); }

namespace {

// The value comes in as the caller's fallback and is returned unchanged for a number without a
// row, with no access to the streams.
template <typename T>
T Load(const ParameterStreams& streams, int n, int64_t ms, T value) {
    const int row = Row(n);
    if (row < 0) return value;
    streams.load(static_cast<size_t>(row), Descriptions()[static_cast<size_t>(row)], ms, value);
    return value;
}

}  // namespace

float Reader::number(int n) const { return Load(mStreams, n, mMs, 0.0f); }
// The body is the same as that of number(), so both give the same result for the same n. Any
// scaling has to happen inside load, which is handed the description and its kind.
float Reader::percent(int n) const { return Load(mStreams, n, mMs, 0.0f); }
// The fallback is -1 because 0 is already the index of the first choice.
int32_t Reader::menu(int n) const { return Load<int32_t>(mStreams, n, mMs, -1); }
int32_t Reader::integer(int n) const { return Load<int32_t>(mStreams, n, mMs, 0); }
bool Reader::checkbox(int n) const { return Load(mStreams, n, mMs, false); }
ColorT<float> Reader::color(int n) const {
    return Load(mStreams, n, mMs, ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
}
Vec3T<float> Reader::point(int n) const {
    return Load(mStreams, n, mMs, Vec3T<float>(0.0f, 0.0f, 0.0f));
}
std::string Reader::layer(int n) const { return Load(mStreams, n, mMs, std::string()); }

}  // namespace Tolvane::Core::Quick3DParameter
