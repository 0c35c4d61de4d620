/*
 * Derives a perspective projection from the film size, a field of view and the clip distances.
 * prepareForFrame takes the size and the zoom at the layer's local time and hands them to the
 * setters, which change the optics and, when asked, rebuild mProjection. Focal length and field of
 * view are two forms of one quantity, so setting either rewrites the other. After a setter called
 * with update false, the matrix stays as it was until updateProjectionMatrix runs.
 */
#include "Render/Tree/Layers/RenderCameraLayer.h"

#include <cmath>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/TransformManager.h"

namespace Tolvane::Core {

namespace {

constexpr float kFocalEpsilon = 1e-6f;
// Twice 180 / pi: the full angle in degrees from the half angle's arc tangent.
constexpr double kHalfAngleToFullDegrees = 114.592;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

RenderCameraLayer::RenderCameraLayer(RenderComp* comp) : RenderLayer(comp, kKindCamera) {
    mOptionsGroup = std::make_shared<NamedGroupStream>("ADBE Camera Options Group", "");
    mZoomStream =
        std::make_shared<KeyframeStream>("ADBE Camera Zoom", "Zoom", PropertyValue::kNumber);
    attachOptions();
    addLayerFlags(kFlagEnabled | kFlag3D | kFlagAimAtAnchor);
    if (comp != nullptr) {
        mFilmWidth = comp->compWidth(false);
        mFilmHeight = comp->compHeight(false);
        // A composition of height 0 would make the division infinite, so the default aspect stays.
        if (mFilmHeight != 0) {
            mAspect = static_cast<float>(static_cast<double>(mFilmWidth) / mFilmHeight);
        }
    }
    updateProjectionMatrix();
}

RenderCameraLayer::RenderCameraLayer(const RenderCameraLayer& other)
    : RenderLayer(other),
      mFov(other.mFov),
      mNear(other.mNear),
      mFar(other.mFar),
      mAspect(other.mAspect),
      mFilmWidth(other.mFilmWidth),
      mFilmHeight(other.mFilmHeight) {
    // The groups and the zoom keyframes are copied, not shared, so that editing one camera leaves
    // the other alone.
    mOptionsGroup = std::make_shared<NamedGroupStream>(*other.mOptionsGroup);
    mZoomStream = std::make_shared<KeyframeStream>(*other.mZoomStream);
    attachOptions();
    updateProjectionMatrix();
}

void RenderCameraLayer::attachOptions() {
    mStreamGroup->addStream(mOptionsGroup);
    mOptionsGroup->addStream(mZoomStream);
}

bool RenderCameraLayer::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) {
    return false;
}

bool RenderCameraLayer::draw(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

void RenderCameraLayer::prepareForFrame(const TimeUnit& time) {
    const int w = width(false);
    const int h = height(false);
    // The film size goes before the zoom, since setFocalLength works out the field of view from
    // mFilmHeight.
    if (w != mFilmWidth || h != mFilmHeight) setFilmSize(w, h, true);
    const TimeUnit local = parentTimeToLocalTime(time);
    float zoom = 0.0f;
    std::shared_ptr<PropertyValue> value = mZoomStream->progress(ZeSeconds2Milli(local.seconds()));
    if (value && value->type() == PropertyValue::kNumber)
        zoom = static_cast<float>(value->number());
    setFocalLength(zoom, true);
}

Mat4T<float> RenderCameraLayer::getWorldTransform3d(const TimeUnit&) {
    const Mat4T<float> own = getAETransform(true);
    Vec3T<float> position;
    QuaternionT<float> rotation;
    Vec3T<float> scale;
    own.decompose(position, rotation, scale);
    Mat4T<float> rebuilt;
    // The projection looks down negative z, so the z axis is turned round here, once position and
    // rotation have been separated from the scale.
    rebuilt.compose(position, rotation, Vec3T<float>(scale.x, scale.y, -scale.z));
    return centredWorldTransform(rebuilt);
}

void RenderCameraLayer::setFilmSize(int width, int height, bool update) {
    mFilmWidth = width;
    mFilmHeight = height;
    if (height != 0) mAspect = static_cast<float>(static_cast<double>(width) / height);
    if (update) updateProjectionMatrix();
}

void RenderCameraLayer::setFocalLength(float focalLength, bool update) {
    // A zoom of 0 on a new camera ends here as well, because mFocalLength starts at 0: the default
    // field of view of 45 degrees then stays.
    if (std::fabs(focalLength - mFocalLength) <= kFocalEpsilon) return;
    mFocalLength = focalLength;
    // With a film height of 1080 and a focal length of 1080 this is atan(0.5), about 0.4636, times
    // 114.592: some 53.13 degrees.
    mFov = static_cast<float>(std::atan(mFilmHeight / 2.0 / focalLength) * kHalfAngleToFullDegrees);
    if (update) updateProjectionMatrix();
}

void RenderCameraLayer::setFov(float fov, bool update) {
    if (fov == mFov) return;
    mFov = fov;
    mFocalLength = static_cast<float>(mFilmWidth * 0.5 / std::tan(fov * kPi / 360.0));
    if (update) updateProjectionMatrix();
}

void RenderCameraLayer::setAspect(float aspect, bool update) {
    if (aspect == mAspect) return;
    mAspect = aspect;
    if (update) updateProjectionMatrix();
}

void RenderCameraLayer::setNearFar(float nearClip, float farClip, bool update) {
    if (nearClip == mNear && farClip == mFar) return;
    mNear = nearClip;
    mFar = farClip;
    if (update) updateProjectionMatrix();
}

void RenderCameraLayer::updateProjectionMatrix() {
    const double n = mNear;
    const double f = mFar;
    // Half the height of the view at the near distance. For 53.13 degrees and a near distance of
    // 1, top is 0.5 and h is 1; an aspect of 16/9 gives w = 1.778, hence e[5] = 2 and e[0] =
    // 1.125.
    const double top = n * std::tan(mFov * kPi / 360.0);
    const double h = 2.0 * top;
    const double w = mAspect * h;
    const double left = -w / 2.0;
    const double right = w / 2.0;
    const double bottom = -top;
    Mat4T<float> p;
    float* e = p.elements;
    for (int i = 0; i < 16; ++i) e[i] = 0.0f;
    e[0] = static_cast<float>(2.0 * n / (right - left));
    e[5] = static_cast<float>(2.0 * n / (top - bottom));
    e[8] = static_cast<float>((right + left) / (right - left));
    e[9] = static_cast<float>((top + bottom) / (top - bottom));
    e[10] = static_cast<float>(-(f + n) / (f - n));
    // Clip w becomes minus z, which is what makes distant things smaller; with e[10] and e[14] the
    // near distance lands on -1 and the far one on 1.
    e[11] = -1.0f;
    e[14] = static_cast<float>(-2.0 * f * n / (f - n));
    mProjection = p;
}

}  // namespace Tolvane::Core
