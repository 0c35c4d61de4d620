/*
 * Implements a light layer, which draws nothing itself and holds the light's animatable options.
 * Each option exists twice: as a keyframe stream in the light options group and as a plain field
 * with the value for the current frame. prepareForFrame refreshes the fields from the streams, so
 * they are valid for a given time only after that call. The setters write both sides and turn the
 * option into a constant.
 */
#include "Render/Tree/RenderLightLayer.h"

#include "Render/Foundation/KeyframeStream.h"
#include "Render/Foundation/NamedGroupStream.h"

namespace Tolvane {
namespace Core {

RenderLightLayer::RenderLightLayer(RenderComp* comp, int32_t lightType)
    : RenderLayer(comp, kKindLight), mLightType(lightType) {
    addLayerFlags(kFlag3D | kFlagAimAtAnchor);
    // Runs in the constructor body, when the plain fields already have their initial values, which
    // become the stream defaults.
    createStreams();
}

// Only the light type and the streams are taken over here; the plain option fields are not copied
// and get the source's values when prepareForFrame loads them from the copied streams.
RenderLightLayer::RenderLightLayer(const RenderLightLayer& other)
    : RenderLayer(other), mLightType(other.mLightType) {
    copyStreams(other);
}

void RenderLightLayer::createStreams() {
    mLightOptionsGroup = std::make_shared<NamedGroupStream>("ADBE Light Options Group", "Light Options");
    NamedGroupStream& group = *mLightOptionsGroup;
    // Adds a number stream whose default is the given field value, so an option without keyframes
    // starts from the same value as its field.
    auto number = [&group](const char* matchName, const char* name, double value) {
        std::shared_ptr<KeyframeStream> s = group.addKeyframeStream(matchName, name, PropertyValue::kNumber);
        s->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
        return s;
    };
    mIntensityStream = number("ADBE Light Intensity", "Intensity", mIntensity);
    mColorStream = group.addKeyframeStream("ADBE Light Color", "Color", PropertyValue::kColor);
    mColorStream->setDefaultValue(PropertyValue(mColor));
    mConeAngleStream = number("ADBE Light Cone Angle", "Cone Angle", mConeAngle);
    mConeFeatherStream = number("ADBE Light Cone Feather 2", "Cone Feather", mConeFeather);
    mFalloffStream = number("ADBE Light Falloff Type", "Falloff", mFalloff);
    mRadiusStream = number("ADBE Light Falloff Start", "Radius", mRadius);
    mFalloffDistanceStream = number("ADBE Light Falloff Distance", "Falloff Distance", mFalloffDistance);
    mCastsShadowsStream = group.addKeyframeStream("ADBE Casts Shadows", "Casts Shadows", PropertyValue::kNumber);
    mCastsShadowsStream->setDefaultValue(PropertyValue(mCastsShadows));
    mShadowDarknessStream = number("ADBE Light Shadow Darkness", "Shadow Darkness", mShadowDarkness);
    mShadowDiffusionStream = number("ADBE Light Shadow Diffusion", "Shadow Diffusion", mShadowDiffusion);
    // The root group and the member pointers share the same stream objects, so a change made
    // through the group is seen by the next prepareForFrame.
    mStreamGroup->addStream(mLightOptionsGroup);
}

// Each member pointer must be set to the stream newly added to this layer's group. Keeping the
// other layer's pointer would make an edit on one light change both.
void RenderLightLayer::copyStreams(const RenderLightLayer& other) {
    mLightOptionsGroup = std::make_shared<NamedGroupStream>(*other.mLightOptionsGroup);
    NamedGroupStream& group = *mLightOptionsGroup;
    mIntensityStream = group.addKeyframeStreamByCopy(other.mIntensityStream);
    mColorStream = group.addKeyframeStreamByCopy(other.mColorStream);
    mConeAngleStream = group.addKeyframeStreamByCopy(other.mConeAngleStream);
    mConeFeatherStream = group.addKeyframeStreamByCopy(other.mConeFeatherStream);
    mFalloffStream = group.addKeyframeStreamByCopy(other.mFalloffStream);
    mRadiusStream = group.addKeyframeStreamByCopy(other.mRadiusStream);
    mFalloffDistanceStream = group.addKeyframeStreamByCopy(other.mFalloffDistanceStream);
    mCastsShadowsStream = group.addKeyframeStreamByCopy(other.mCastsShadowsStream);
    mShadowDarknessStream = group.addKeyframeStreamByCopy(other.mShadowDarknessStream);
    mShadowDiffusionStream = group.addKeyframeStreamByCopy(other.mShadowDiffusionStream);
    mStreamGroup->addStream(mLightOptionsGroup);
}

// Both drawing methods answer false, as a light has no picture of its own.
bool RenderLightLayer::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

bool RenderLightLayer::draw(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

void RenderLightLayer::prepareForFrame(const TimeUnit& time) {
    RenderLayer::prepareForFrame(time);
    // The incoming time is the parent's, while the streams are read in the layer's local time in
    // milliseconds: a local time of 1.5 s reads them at 1500.
    const int64_t ms = ZeSeconds2Milli(parentTimeToLocalTime(time).seconds());
    KeyframeStream::LoadValueForTime(mIntensityStream, ms, mIntensity, false);
    KeyframeStream::LoadValueForTime(mColorStream, ms, mColor);
    KeyframeStream::LoadValueForTime(mConeAngleStream, ms, mConeAngle, false);
    KeyframeStream::LoadValueForTime(mConeFeatherStream, ms, mConeFeather, false);
    // Starts from the current value, so mFalloff stays as it was if the load leaves the variable
    // untouched.
    int falloff = mFalloff;
    KeyframeStream::LoadValueForTime(mFalloffStream, ms, falloff, false);
    mFalloff = falloff;
    KeyframeStream::LoadValueForTime(mRadiusStream, ms, mRadius, false);
    KeyframeStream::LoadValueForTime(mFalloffDistanceStream, ms, mFalloffDistance, false);
    KeyframeStream::LoadValueForTime(mCastsShadowsStream, ms, mCastsShadows);
    KeyframeStream::LoadValueForTime(mShadowDarknessStream, ms, mShadowDarkness, false);
    KeyframeStream::LoadValueForTime(mShadowDiffusionStream, ms, mShadowDiffusion, false);
}

// Makes the option constant: the keyframes go first, and the default then stands for the value at
// all times. Any animation on the stream is lost.
void RenderLightLayer::setNumber(const std::shared_ptr<KeyframeStream>& stream, double value) {
    stream->clearKeyframes();
    stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

// The field makes the new value readable at once; the stream makes it last, since the next
// prepareForFrame loads the field from there. Changing the field alone would hold only until that
// call. The other setters follow the same pattern.
void RenderLightLayer::setIntensity(float intensity) {
    mIntensity = intensity;
    setNumber(mIntensityStream, intensity);
}

// Does the work of setNumber by hand, because that helper stores plain numbers and this value is a
// colour.
void RenderLightLayer::setColor(const ColorT<float>& color) {
    mColor = color;
    mColorStream->clearKeyframes();
    mColorStream->setDefaultValue(PropertyValue(color));
}

void RenderLightLayer::setConeAngle(float degrees) {
    mConeAngle = degrees;
    setNumber(mConeAngleStream, degrees);
}

void RenderLightLayer::setConeFeather(float percent) {
    mConeFeather = percent;
    setNumber(mConeFeatherStream, percent);
}

void RenderLightLayer::setFalloff(int falloff) {
    mFalloff = falloff;
    setNumber(mFalloffStream, falloff);
}

void RenderLightLayer::setRadius(float radius) {
    mRadius = radius;
    setNumber(mRadiusStream, radius);
}

void RenderLightLayer::setFalloffDistance(float distance) {
    mFalloffDistance = distance;
    setNumber(mFalloffDistanceStream, distance);
}

// Also drops the stream's keyframes, so a switch animated over time becomes fixed to the given
// state.
void RenderLightLayer::setCastsShadow(bool casts) {
    mCastsShadows = casts;
    mCastsShadowsStream->clearKeyframes();
    mCastsShadowsStream->setDefaultValue(PropertyValue(casts));
}

void RenderLightLayer::setShadowDarkness(float percent) {
    mShadowDarkness = percent;
    setNumber(mShadowDarknessStream, percent);
}

void RenderLightLayer::setShadowDiffusion(float diffusion) {
    mShadowDiffusion = diffusion;
    setNumber(mShadowDiffusionStream, diffusion);
}

}  // namespace Core
}  // namespace Tolvane
