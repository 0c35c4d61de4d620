// What the textured box and the cylinder share: their perspective camera and their program.
//
// The camera is the composition's active camera when it has one (its focal length and world
// transform at the frame's parent time), else a default camera of the effect's own that looks at
// the composition's centre from the focal length w * 0.5 / 0.36002216 in front (a 39.6 degree
// horizontal view of the working width w). The film is the working size. The mesh lives in a
// space centred on the composition with y up and z toward the viewer; cameraWorldMatrix turns
// the camera's After Effects world matrix (y down, z into the picture, origin at the top left)
// into that space.
//
// The program draws textured triangles: attributes `position` (vec3, location 0) and `input_uv`
// (vec2, location 1); uniforms `mvp`, `videoTexture`, `uvScale`, `uvOffset` and `flip` (1 for a
// texture stored upside down). The picture repeats beyond the texture coordinates 0..1.
//
// Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderCameraLayer;
class RenderEffect;
class RenderLayer;
class RenderPassOwner;

class SimpleMeshCamera {
public:
    // The default camera's focal length is the working width times this.
    static constexpr float kDefaultFocalFactor = 0.5f / 0.36002216f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 200000.0f;

    // A camera of the layer's composition (none when the layer is null).
    explicit SimpleMeshCamera(RenderLayer* layer);
    SimpleMeshCamera(const SimpleMeshCamera& other);
    ~SimpleMeshCamera();
    SimpleMeshCamera& operator=(const SimpleMeshCamera&) = delete;

    // The camera's After Effects world matrix w in the mesh space of a composition of cw x ch.
    static Mat4T<float> cameraWorldMatrix(const Mat4T<float>& w, int cw, int ch);
    // T(position) . Rx Ry Rz(degrees) . S(scale).
    static Mat4T<float> modelMatrix(const Vec3T<float>& position, const Vec3T<float>& degrees,
                                    const Vec3T<float>& scale);

    // projection . view for the layer's composition at the parent time, with a film of
    // filmWidth x filmHeight and the default focal length of workWidth. Identity without a
    // camera of our own.
    Mat4T<float> viewProjection(const RenderLayer& layer, const TimeUnit& parentTime, int workWidth,
                                int filmWidth, int filmHeight);
    // The camera's placement in the mesh space (cameraWorldMatrix of its world matrix) for the
    // same arguments; focalLength receives the focal length it was given. Identity (and the
    // default focal length) without a camera of our own.
    Mat4T<float> placement(const RenderLayer& layer, const TimeUnit& parentTime, int workWidth,
                           int filmWidth, int filmHeight, float& focalLength);

    // Registers the mesh program under the key in the owner's shader manager.
    static void RegisterProgram(const RenderPassOwner* owner, const std::string& key);

private:
    RenderCameraLayer* mCamera = nullptr;
};

// The working size of an effect's mesh: the layer's current texture size, or its own size when
// that is zero; an inner pass uses its own size.
void SimpleMeshWorkingSize(const RenderEffect& effect, RenderLayer& layer, int& width, int& height);

// A handle on the tree's 10 x 10 transparent texture (the handle never deletes it); null when the
// owner has no tree.
std::shared_ptr<GLTexture> SimpleMeshTransparent(const RenderPassOwner& owner);

}  // namespace Tolvane::Core
