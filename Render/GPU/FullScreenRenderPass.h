// Copies a texture over the whole target: plainly ("_c" program) or laid over a background
// colour ("_b"), into the current destination or into an output of its own (a texture, or an
// external framebuffer). Compositions use it for their final output and background, the
// compositor for its copies.
//
// The two programs are registered in the tree's shader manager by buildShader (a composition
// calls it when its content is loaded); a pass that finds them missing registers them itself.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class FullScreenRenderPass : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_Full_Screen_Pass";

    // outputTexture: a GL texture (not owned) to draw into, 0 for none; outputFramebuffer: an
    // external framebuffer to draw into, -1 for none. upsideDown: the orientation wanted for
    // the output.
    FullScreenRenderPass(RenderPassOwner* layer, bool upsideDown, GLuint outputTexture,
                         int outputFramebuffer);
    ~FullScreenRenderPass() override;

    void buildShader();
    // Registers the pass's two programs in the manager (a key already taken keeps its program).
    static void RegisterPrograms(GLShaderManager& shaders);
    // The plain copy program ("_c") of the manager, registered first when missing.
    static std::shared_ptr<GLShader> CopyProgram(GLShaderManager& shaders);
    void setBackgroundColor(const ColorT<float>& color) { mBackgroundColor = color; }
    void setJustCopy(bool justCopy);
    bool justCopy() const { return mJustCopy; }
    // The orientation wanted for the output.
    bool upsideDown() const { return mUpsideDown; }
    bool shaderDirty() const { return mShaderDirty; }
    void setUseCurrentDestination(bool use) { mUseCurrentDestination = use; }
    void setCustomOutput(std::shared_ptr<GLTexture> texture);
    std::shared_ptr<GLTexture> getOutputTexture() const;
    std::shared_ptr<GLRenderDestination> getDestination() const;
    bool useCustomOutputDestination() const;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    ColorT<float> mBackgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::shared_ptr<GLShader> mShader;
    std::shared_ptr<GLRenderDestination> mOutputDestination;
    std::shared_ptr<GLTexture> mOutputTexture;
    int32_t mOutputFramebuffer;
    bool mUpsideDown;
    bool mUseCurrentDestination = false;
    bool mJustCopy = false;
    bool mShaderDirty = true;
};

}  // namespace Tolvane::Core
