// Copies the part of a view-sized texture that lies inside a rectangle to the same rectangle of
// the target (the text renderers redraw only the changed part of a view). Not a render pass: it
// draws into whatever framebuffer is bound, with the current blend state, and does not touch the
// destination stack.
#pragma once

#include <memory>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class LocalBlendPass {
public:
    static constexpr const char* kShaderKey = "ZE_Local_Blend";

    explicit LocalBlendPass(RenderPassOwner* layer);
    // Copies layer, view size and rectangle; starts without buffer and program.
    LocalBlendPass(const LocalBlendPass& other);
    LocalBlendPass& operator=(const LocalBlendPass&) = delete;
    ~LocalBlendPass();

    // Both mark the vertices for an update only when the value changes.
    void setViewSize(int width, int height);
    // In view pixels, y downwards.
    void setRect(const RectT<float>& rect);

    void prepare();
    void draw(const std::shared_ptr<GLTexture>& texture);
    void unprepare();

private:
    RenderPassOwner* mLayer;
    GLuint mVertexBuffer = 0;
    Vec2i mViewSize;
    RectT<float> mRect;
    bool mDirty = true;
    std::shared_ptr<GLShader> mShader;
};

}  // namespace Tolvane::Core
