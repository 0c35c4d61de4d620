// Abstract base of every layer of a composition (source layers, compositions, null, camera and
// light layers). A layer is a RenderPass whose parent pass is the composition that holds it;
// effects, layer styles, masks and passes reach the tree's GPU services (texture pool, shader
// registry, destination stack, render settings) only through the accessors of this class.
//
// glGlobalSettings() is answered by the root of the tree (the render manager overrides it); a
// layer that is not inside a tree answers empty, and so do the four service accessors.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/RenderPass.h"
#include "Render/Tree/RenderSettings.h"

namespace Tolvane {
namespace Core {

class RenderComp;
class RenderManager;

class RenderLayer : public RenderPass {
public:
    // Layer kinds: -1 composition, 0 source or null layer, 1 light, 2 camera, 3 text, 4 shape.
    RenderLayer(RenderComp* comp, int kind);
    ~RenderLayer() override;

    virtual bool hasContent() const = 0;
    // The root of the tree; null outside a tree.
    virtual RenderManager* manager() const;
    virtual std::shared_ptr<GLGlobalSettings> glGlobalSettings() const;

    std::shared_ptr<GLFrameBufferManager> frameBufferManager() const;
    std::shared_ptr<GLTextureManager> textureManager() const;
    std::shared_ptr<GLShaderManager> shaderManager() const;
    std::shared_ptr<RenderSettings> renderSettings() const;
    // A texture from the tree's pool; empty without a tree.
    std::shared_ptr<GLTexture> generateTexture(int width, int height);

    RenderComp* parentComp() const { return mParentComp; }
    int32_t layerKind() const { return mLayerKind; }

protected:
    RenderComp* mParentComp;
    int32_t mLayerKind;
};

}  // namespace Core
}  // namespace Tolvane
