/*
 * Turns the composition's camera and an effect's position, rotation and scale into the matrices a
 * textured mesh is drawn with, and supplies the shader program, working size and transparent
 * texture that go with them. viewProjection asks placement for the camera's matrix; placement
 * picks the active or the default camera and passes its world matrix through cameraWorldMatrix,
 * and the inverse of the result becomes the view. The owned camera layer is altered along the way,
 * so its film size and focal length are those of the latest call.
 */
#include "Render/Effects/ThreeD/SimpleMeshCamera.h"

#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

extern const char Render_Effects_ThreeD_SimpleMeshVertex_glsl[];
extern const char Render_Effects_ThreeD_SimpleMeshFragment_glsl[];

namespace Tolvane::Core {

SimpleMeshCamera::SimpleMeshCamera(RenderLayer* layer) {
    // Without a layer mCamera stays null, and viewProjection and placement then answer with the
    // identity.
    if (layer == nullptr) return;
    mCamera = new RenderCameraLayer(layer->parentComp());
    mCamera->setNearFar(kNear, kFar, false);
}

SimpleMeshCamera::SimpleMeshCamera(const SimpleMeshCamera& other) {
    // Each object deletes its own camera layer, so a copy needs a separate one; a shared pointer
    // would be deleted twice.
    if (other.mCamera != nullptr) mCamera = new RenderCameraLayer(*other.mCamera);
}

SimpleMeshCamera::~SimpleMeshCamera() { delete mCamera; }

Mat4T<float> SimpleMeshCamera::cameraWorldMatrix(const Mat4T<float>& w, int cw, int ch) {
    const float halfW = static_cast<float>(cw) * 0.5f;
    const float halfH = static_cast<float>(ch) * 0.5f;
    Mat4T<float> c;
    c.at(1, 1) = -1.0f;
    c.at(2, 2) = -1.0f;
    c.at(0, 3) = -halfW;
    c.at(1, 3) = halfH;
    // c maps (x, y, z) to (x - halfW, halfH - y, -z). The steps after this product cancel c's
    // inverse down to a flip of the camera's local y, so the result equals c * w * diag(1, -1, 1).
    // For 1920 x 1080, a w that only translates by (960, 540, -2666.5) places the camera at (0, 0,
    // 2666.5).
    Mat4T<float> r = c * w * c.inverted();
    for (int row = 0; row < 3; ++row) r.at(row, 1) = -r.at(row, 1);
    r.translate(-halfW, -halfH, 0.0f);
    r.scale(1.0f, -1.0f, -1.0f);
    return r;
}

Mat4T<float> SimpleMeshCamera::modelMatrix(const Vec3T<float>& position,
                                           const Vec3T<float>& degrees, const Vec3T<float>& scale) {
    QuaternionT<float> rotation;
    rotation.setWithEuler(EulerT<float>(degrees.x * kDegreesToRadians,
                                        degrees.y * kDegreesToRadians,
                                        degrees.z * kDegreesToRadians));
    Mat4T<float> model;
    model.setWithQuaternion(rotation);
    model.scale(scale.x, scale.y, scale.z);
    // The position is written straight into the last column after scaling, so neither the scale
    // nor the rotation affects it.
    model.at(0, 3) = position.x;
    model.at(1, 3) = position.y;
    model.at(2, 3) = position.z;
    return model;
}

Mat4T<float> SimpleMeshCamera::viewProjection(const RenderLayer& layer, const TimeUnit& parentTime,
                                              int workWidth, int filmWidth, int filmHeight) {
    if (mCamera == nullptr) return Mat4T<float>();
    float focal = 0.0f;
    // This has to run before getProjectionMatrix, because placement sets the film size and focal
    // length the projection is made from.
    const Mat4T<float> camera =
        placement(layer, parentTime, workWidth, filmWidth, filmHeight, focal);
    return mCamera->getProjectionMatrix() * camera.inverted();
}

Mat4T<float> SimpleMeshCamera::placement(const RenderLayer& layer, const TimeUnit& parentTime,
                                         int workWidth, int filmWidth, int filmHeight,
                                         float& focalLength) {
    // Set before the null check so that the caller receives a focal length on every path. A
    // working width of 1920 gives about 2666.5.
    focalLength = static_cast<float>(workWidth) * kDefaultFocalFactor;
    if (mCamera == nullptr) return Mat4T<float>();
    RenderComp* comp = layer.parentComp();
    const int cw = comp != nullptr ? comp->compWidth(false) : filmWidth;
    const int ch = comp != nullptr ? comp->compHeight(false) : filmHeight;
    RenderCameraLayer* active = comp != nullptr ? comp->cameraLayerInternal(parentTime) : nullptr;
    Mat4T<float> world;
    mCamera->setFilmSize(filmWidth, filmHeight, true);
    // With an active camera, the owned one lends only its projection: it takes over the focal
    // length, while the world matrix comes from the active camera, prepared first for the same
    // time.
    if (active != nullptr) {
        active->prepareForFrame(parentTime);
        focalLength = active->getFocalLength();
        mCamera->setFocalLength(focalLength, true);
        world = active->getWorldAETransformNoCollapse(parentTime, true);
    } else {
        const float focal = focalLength;
        mCamera->setFocalLength(focal, true);
        const float halfW = static_cast<float>(cw) * 0.5f;
        const float halfH = static_cast<float>(ch) * 0.5f;
        mCamera->setTransform(Vec3T<float>(halfW, halfH, 0.0f), Vec3T<float>(halfW, halfH, -focal),
                              Vec3T<float>(0.0f, 0.0f, 0.0f), Vec3T<float>(1.0f, 1.0f, 1.0f));
        world = mCamera->getWorldAETransformNoCollapse(parentTime, true);
    }
    return cameraWorldMatrix(world, cw, ch);
}

void SimpleMeshCamera::RegisterProgram(const RenderPassOwner* owner, const std::string& key) {
    if (owner == nullptr) return;
    std::shared_ptr<GLShaderManager> shaders = owner->shaderManager();
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_Effects_ThreeD_SimpleMeshVertex_glsl;
    property.fragmentSource = Render_Effects_ThreeD_SimpleMeshFragment_glsl;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"input_uv", 1}};
    shaders->addShader(key, property);
}

void SimpleMeshWorkingSize(const RenderEffect& effect, RenderLayer& layer, int& width,
                           int& height) {
    if (effect.isSubEffect()) {
        width = effect.width(false);
        height = effect.height(false);
        return;
    }
    const Vec2i& size = layer.layerSizeExtendData().size;
    width = size.x;
    height = size.y;
    // One missing dimension replaces both, so a texture size of 1920 x 0 never mixes with the
    // layer's own height.
    if (width <= 0 || height <= 0) {
        width = layer.width(false);
        height = layer.height(false);
    }
}

std::shared_ptr<GLTexture> SimpleMeshTransparent(const RenderPassOwner& owner) {
    std::shared_ptr<GLGlobalSettings> settings = owner.glGlobalSettings();
    // Texture name 0 is no texture in OpenGL, so that case also gives null.
    if (!settings || settings->mTransparentTexture.id == 0) return nullptr;
    return std::make_shared<GLTexture>(settings->mTransparentTexture);
}

}  // namespace Tolvane::Core
