// A camera: gives a composition a perspective projection and a view for its 3D layers. The
// composition picks the camera in force at a time; 3D layers are drawn with the camera's
// projection matrix and the inverse of its world matrix. The camera aims from its position at
// its anchor point (the point of interest), and its zoom stream is the focal length in pixels.
// Never composited.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

class KeyframeStream;
class NamedGroupStream;

class RenderCameraLayer : public RenderLayer {
public:
    static constexpr float kDefaultFov = 45.0f;
    static constexpr float kDefaultNear = 1.0f;
    static constexpr float kDefaultFar = 200000.0f;

    // The film takes the composition's size; a composition is required for that (without one
    // the film stays 1920 x 1080).
    explicit RenderCameraLayer(RenderComp* comp);
    // Copies the optics and streams; the focal length starts at 0 and the projection is rebuilt.
    RenderCameraLayer(const RenderCameraLayer& other);
    ~RenderCameraLayer() override = default;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Follows the composition size and loads the zoom at the local time as the focal length.
    void prepareForFrame(const TimeUnit& time) override;
    bool hasContent() const override { return false; }
    Mat4T<float> getWorldTransform3d(const TimeUnit& time) override;

    // Each recomputes the projection only when update is true.
    void setFilmSize(int width, int height, bool update);
    // Ignored within 1e-6 of the current value; sets the vertical field of view from the film
    // height: 2 atan(film height / 2 / f).
    void setFocalLength(float focalLength, bool update);
    // Ignored when equal; sets the focal length to film width / 2 / tan(fov / 2).
    void setFov(float fov, bool update);
    void setAspect(float aspect, bool update);
    void setNearFar(float nearClip, float farClip, bool update);

    int getFilmWidth() const { return mFilmWidth; }
    int getFilmHeight() const { return mFilmHeight; }
    float getFocalLength() const { return mFocalLength; }
    float getFov() const { return mFov; }
    float getAspect() const { return mAspect; }
    float getNear() const { return mNear; }
    float getFar() const { return mFar; }
    // Valid while the camera lives.
    const Mat4T<float>& getProjectionMatrix() const { return mProjection; }
    // The OpenGL perspective frustum of fov, aspect, near and far.
    void updateProjectionMatrix();

    const std::shared_ptr<KeyframeStream>& zoomStream() const { return mZoomStream; }

private:
    void attachOptions();

    Mat4T<float> mProjection;
    float mFov = kDefaultFov;
    float mNear = kDefaultNear;
    float mFar = kDefaultFar;
    float mAspect = 1920.0f / 1080.0f;
    int32_t mFilmWidth = 1920;
    int32_t mFilmHeight = 1080;
    std::shared_ptr<NamedGroupStream> mOptionsGroup;
    std::shared_ptr<KeyframeStream> mZoomStream;
    float mFocalLength = 0.0f;
};

}  // namespace Tolvane::Core
