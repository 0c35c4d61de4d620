// The glow effect's last stage: lays the glow picture over the layer by one of the glow's five
// blend choices, into the current destination (bound and cleared to transparent black).
// Programs are keyed "Glow_BlendRender_<glow code>" in the tree's shader manager.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/GPU/BlendMode.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

// The glow's blend choice: 0 Multiply, 1 Add, 2 Lighten, 3 Screen, 4 Overlay; any other Add.
enum GlowBlendMode : int32_t {
    kGlowBlendMultiply = 0,
    kGlowBlendAdd = 1,
    kGlowBlendLighten = 2,
    kGlowBlendScreen = 3,
    kGlowBlendOverlay = 4,
};

class BlendRender {
public:
    // Registers the programs of the glow codes 0 to 5.
    explicit BlendRender(RenderPassOwner* layer);

    static BlendMode getBlendModeFromGlow(GlowBlendMode mode);
    // Registers the program of one glow code.
    void buildShader(GlowBlendMode mode);
    // The blend of the glow picture over the base picture; the amount takes no part.
    void draw(const std::shared_ptr<GLTexture>& base, const std::shared_ptr<GLTexture>& blend,
              GlowBlendMode mode, float amount);

private:
    std::shared_ptr<GLShader> mShader;
    int32_t mGlowBlendMode = kGlowBlendAdd;
    RenderPassOwner* mLayer;
};

}  // namespace Tolvane::Core
