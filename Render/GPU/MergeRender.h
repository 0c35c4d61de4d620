// The glow effect's merge stage: the weighted sum of up to five pictures (one per level of the
// glow's blur pyramid) into the current destination, bound and cleared to transparent black.
// Inputs the caller does not give take part as texture 0 with weights (0, 0); inputs after the
// fifth take no part.
#pragma once

#include <memory>
#include <vector>

#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/MergeData.h"

namespace Tolvane::Core {

class RenderPassOwner;

class MergeRender {
public:
    static constexpr const char* kShaderKey = "Glow_MergeRender";
    static constexpr int kMaxInputs = 5;

    explicit MergeRender(RenderPassOwner* layer);

    // Two weights (multiplier, addend) per texture.
    void draw(const std::vector<std::shared_ptr<GLTexture>>& textures,
              const std::vector<float>& weights);

private:
    std::shared_ptr<GLShader> mShader;
    RenderPassOwner* mLayer;
    std::vector<GLuint> mNames;
    std::vector<MergeData> mData;
};

}  // namespace Tolvane::Core
