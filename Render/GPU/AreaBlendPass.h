// Blends a picture with a background within the pixels a mesh covers: the blend pass's fragment
// stage (BlendPassFragment, every blend mode) drawn over geometry the caller supplies instead of
// a full-screen quad. Picture and background have the destination's size and are read at the
// fragment's own place, so pixels outside the mesh keep what the destination holds and a pixel
// the mesh covers twice gets the same value twice. For a picture that is transparent outside
// the mesh (a shape's paint), where the blend would leave the background as it is anyway.
//
// Programs are keyed "ZE_Area_Blend_Pass_1_<mode>" and built on first use. Drawing thread only.
#pragma once

#include <functional>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/BlendPassPrograms.h"

namespace Tolvane::Core {

class GLTexture;
class RenderPassOwner;

class AreaBlendPass {
public:
    static constexpr const char* kPassName = "ZE_Area_Blend_Pass";

    explicit AreaBlendPass(RenderPassOwner* owner);
    AreaBlendPass(const AreaBlendPass&) = delete;
    AreaBlendPass& operator=(const AreaBlendPass&) = delete;

    void setOwner(RenderPassOwner* owner) { mOwner = owner; }
    // Into the bound destination, with blending and depth testing off: picture over background
    // by the mode, wherever drawGeometry's primitives land. mvp takes the mesh's coordinates
    // (attribute 0, two floats) to clip space; it must be affine (w stays 1). drawGeometry binds
    // attribute 0 and issues the draws.
    void draw(const GLTexture& picture, const GLTexture& background, BlendMode mode,
              const Mat4T<float>& mvp, const std::function<void()>& drawGeometry);
    // Drops the programs (their GL objects go with the context).
    void unprepare() { mPrograms.clear(); }

private:
    RenderPassOwner* mOwner;
    BlendPassPrograms mPrograms;
};

}  // namespace Tolvane::Core
