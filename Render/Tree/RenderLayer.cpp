/*
 * Gives layers their default link to the tree's GPU services. The service accessors and
 * generateTexture all go through the virtual glGlobalSettings(), so a subclass that overrides this
 * one method makes them all work. Nothing is cached here: each call asks for the settings again.
 */
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

RenderLayer::RenderLayer(RenderComp* comp, int kind)
    : RenderPass(nullptr, "ADBE AV Layer", 0, 0), mParentComp(comp), mLayerKind(kind) {}

RenderLayer::~RenderLayer() = default;

RenderManager* RenderLayer::manager() const { return nullptr; }

// During a constructor or destructor of this base the call resolves to this version, so the
// services are empty there whatever a subclass overrides.
std::shared_ptr<GLGlobalSettings> RenderLayer::glGlobalSettings() const { return nullptr; }

std::shared_ptr<GLFrameBufferManager> RenderLayer::frameBufferManager() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mFrameBufferManager : nullptr;
}

std::shared_ptr<GLTextureManager> RenderLayer::textureManager() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mTextureManager : nullptr;
}

std::shared_ptr<GLShaderManager> RenderLayer::shaderManager() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mShaderManager : nullptr;
}

std::shared_ptr<RenderSettings> RenderLayer::renderSettings() const {
    std::shared_ptr<GLGlobalSettings> settings = glGlobalSettings();
    return settings ? settings->mRenderSettings : nullptr;
}

// Callers must check for an empty result, which is what a layer without a texture manager gets.
std::shared_ptr<GLTexture> RenderLayer::generateTexture(int width, int height) {
    std::shared_ptr<GLTextureManager> manager = textureManager();
    return manager ? manager->generateTexture(width, height) : nullptr;
}

}  // namespace Core
}  // namespace Tolvane
