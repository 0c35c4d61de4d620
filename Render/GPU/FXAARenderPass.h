// Fast approximate anti-aliasing of a picture into the current destination. Its program belongs
// to the pass (not registered in the tree's shader manager).
#pragma once

#include <memory>

#include "Render/GPU/GLShader.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class FXAARenderPass : public RenderPass {
public:
    static constexpr const char* kPassName = "FXAARenderPass";

    explicit FXAARenderPass(RenderPassOwner* layer);
    // A new pass on the same parent, without a program.
    FXAARenderPass(const FXAARenderPass& other);
    ~FXAARenderPass() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    std::unique_ptr<GLShader> mShader;
};

}  // namespace Tolvane::Core
