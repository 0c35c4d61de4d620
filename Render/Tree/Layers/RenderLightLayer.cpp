/*
 * Implements a light as a layer that draws nothing and only carries settings. One static table
 * ties each setting to a stream and to a plain field. The constructor creates the streams in the
 * light options group, and prepareForFrame() loads their values at the frame's time into the
 * fields. The setters write field and stream together, so both agree until the next load.
 */
#include "Render/Tree/Layers/RenderLightLayer.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

const ParameterTable<RenderLightLayer>& RenderLightLayer::Parameters() {
    using Row = ParameterTable<RenderLightLayer>::Row;
    // Built once and shared by all lights. The setters address streams by the Parameter enum, so
    // the rows must keep the order of its values.
    static const ParameterTable<RenderLightLayer> table({
        Row::Number("ADBE Light Intensity", "Intensity", &RenderLightLayer::mIntensity, 100.0),
        Row::Color("ADBE Light Color", "Color", &RenderLightLayer::mColor,
                   ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Number("ADBE Light Cone Angle", "Cone Angle", &RenderLightLayer::mConeAngle, 90.0),
        Row::Number("ADBE Light Cone Feather 2", "Cone Feather", &RenderLightLayer::mConeFeather,
                    50.0),
        // The importer's falloff number, stored as it is (not a 1-based menu choice).
        Row::Integer("ADBE Light Falloff Type", "Falloff", &RenderLightLayer::mFalloff, 1),
        Row::Number("ADBE Light Falloff Start", "Radius", &RenderLightLayer::mRadius, 500.0),
        Row::Number("ADBE Light Falloff Distance", "Falloff Distance",
                    &RenderLightLayer::mFalloffDistance, 500.0),
        Row::Checkbox("ADBE Casts Shadows", "Casts Shadows", &RenderLightLayer::mCastsShadows,
                      false),
        Row::Number("ADBE Light Shadow Darkness", "Shadow Darkness",
                    &RenderLightLayer::mShadowDarkness, 100.0),
        Row::Number("ADBE Light Shadow Diffusion", "Shadow Diffusion",
                    &RenderLightLayer::mShadowDiffusion, 0.0),
    });
    return table;
}

RenderLightLayer::RenderLightLayer(RenderComp* comp, int32_t lightType)
    : RenderLayer(comp, kKindLight), mLightType(lightType) {
    addLayerFlags(kFlag3D | kFlagAimAtAnchor);
    mLightOptionsGroup =
        std::make_shared<NamedGroupStream>("ADBE Light Options Group", "Light Options");
    Parameters().create(*mLightOptionsGroup, mParameters);
    mStreamGroup->addStream(mLightOptionsGroup);
}

RenderLightLayer::RenderLightLayer(const RenderLightLayer& other)
    : RenderLayer(other), mLightType(other.mLightType) {
    // The copy gets a group object of its own, which the copied parameter streams then join.
    // Sharing the source's pointer would tie the two lights' options together.
    mLightOptionsGroup = std::make_shared<NamedGroupStream>(*other.mLightOptionsGroup);
    mParameters.copyFrom(other.mParameters, *mLightOptionsGroup);
    mStreamGroup->addStream(mLightOptionsGroup);
}

// The answer false tells the caller that nothing was drawn; the destination is not touched.
bool RenderLightLayer::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) {
    return false;
}

bool RenderLightLayer::draw(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

void RenderLightLayer::prepareForFrame(const TimeUnit& time) {
    RenderLayer::prepareForFrame(time);
    // The time arrives on the composition's clock, so it is converted to local time before the
    // streams are read, at whole milliseconds. The load overwrites the fields.
    Parameters().load(mParameters, ZeSeconds2Milli(parentTimeToLocalTime(time).seconds()), *this);
}

void RenderLightLayer::setNumber(Parameter row, double value) {
    mParameters.setConstant(row, PropertyValue(value, PropertyValue::kNumber));
}

// The field makes the new value readable at once. The stream needs it too, or the next
// prepareForFrame() would load the former value back over it.
void RenderLightLayer::setIntensity(float intensity) {
    mIntensity = intensity;
    setNumber(kIntensity, intensity);
}

void RenderLightLayer::setColor(const ColorT<float>& color) {
    mColor = color;
    // A colour is not a number, so it bypasses setNumber() and goes to the stream as a colour
    // value.
    mParameters.setConstant(kColor, PropertyValue(color));
}

void RenderLightLayer::setConeAngle(float degrees) {
    mConeAngle = degrees;
    setNumber(kConeAngle, degrees);
}

void RenderLightLayer::setConeFeather(float percent) {
    mConeFeather = percent;
    setNumber(kConeFeather, percent);
}

void RenderLightLayer::setFalloff(int falloff) {
    mFalloff = falloff;
    // The integer travels as a double, like the other numbers; the table's Integer row turns it
    // back when loading.
    setNumber(kFalloff, falloff);
}

void RenderLightLayer::setRadius(float radius) {
    mRadius = radius;
    setNumber(kRadius, radius);
}

void RenderLightLayer::setFalloffDistance(float distance) {
    mFalloffDistance = distance;
    setNumber(kFalloffDistance, distance);
}

void RenderLightLayer::setCastsShadow(bool casts) {
    mCastsShadows = casts;
    // Stored as a boolean value to suit the table's Checkbox row, hence not through setNumber().
    mParameters.setConstant(kCastsShadows, PropertyValue(casts));
}

void RenderLightLayer::setShadowDarkness(float percent) {
    mShadowDarkness = percent;
    setNumber(kShadowDarkness, percent);
}

void RenderLightLayer::setShadowDiffusion(float diffusion) {
    mShadowDiffusion = diffusion;
    setNumber(kShadowDiffusion, diffusion);
}

}  // namespace Tolvane::Core
