// Turns premultiplied colour into straight colour: (rgb / a, a), a fully transparent pixel
// unchanged. Used by the text renderers, whose glyph pictures come premultiplied.
#pragma once

#include <memory>

#include "Render/GPU/GLShader.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class DivideAlphaPass : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_DivideAlphaPass";

    explicit DivideAlphaPass(RenderPassOwner* layer);
    // Copies the pass part; the copy fetches its program again.
    DivideAlphaPass(const DivideAlphaPass& other);
    ~DivideAlphaPass() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    std::shared_ptr<GLShader> mShader;
};

}  // namespace Tolvane::Core
