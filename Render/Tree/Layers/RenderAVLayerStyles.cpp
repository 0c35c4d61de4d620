// Layer styles of RenderAVLayer: the ordered style map, its parameter group, and the wrapping
// of the layer's composite.
//
// With a valid style, the composite pass does not draw the layer into the composition: the
// layer is composited alone (without its opacity) into a cleared texture (startToDrawStyle);
// the styles then run in ascending order, each on the previous one's result, the first on a
// copy of the layer picture; the styled picture is finally blended normally over what lies
// below with the layer's opacity, into the target the composition had set (endOfDrawStyle).
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/AEBlendPass2.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"

namespace Tolvane::Core {

void RenderAVLayer::addLayerStyle(const std::shared_ptr<RenderLayerStyle>& style) {
    if (!style) return;
    // A style of the same order is replaced; a group of the same name takes the same key.
    mLayerStyles[static_cast<int32_t>(style->styleOrder())] = style;
    mLayerStyleGroup->addStream(style->streamGroup());
}

void RenderAVLayer::removeLayerStyle(const std::string& name) {
    mLayerStyleGroup->removeStream(name);
    for (auto it = mLayerStyles.begin(); it != mLayerStyles.end(); ++it) {
        if (it->second && it->second->passName() == name) {
            mLayerStyles.erase(it);
            return;
        }
    }
}

int RenderAVLayer::numValidLayerStyle() const {
    if (!mLayerStyleGroup->enabled()) return 0;
    int count = 0;
    for (const auto& entry : mLayerStyles) {
        if (entry.second && entry.second->streamGroup()->enabled()) ++count;
    }
    return count;
}

std::shared_ptr<RenderLayerStyle> RenderAVLayer::lastValidLayerStyle() const {
    if ((mLayerFlags & kFlagEffects) == 0) return nullptr;
    for (auto it = mLayerStyles.rbegin(); it != mLayerStyles.rend(); ++it) {
        if (it->second && it->second->streamGroup()->enabled()) return it->second;
    }
    return nullptr;
}

void RenderAVLayer::cloneLayerStyles(const RenderAVLayer& model) {
    for (const auto& entry : model.mLayerStyles) {
        RenderLayerStyle* copy = RenderLayerStyleManager::cloneLayerStyle(entry.second.get(), this);
        if (copy == nullptr) {
            ZELogWarn("Layer %s: layer style %s has no registered copy; the copy goes without it",
                      mLayerID.c_str(), entry.second ? entry.second->passName().c_str() : "(null)");
            continue;
        }
        addLayerStyle(std::shared_ptr<RenderLayerStyle>(copy));
    }
}

void RenderAVLayer::releaseStyles() {
    for (const auto& entry : mLayerStyles) {
        if (entry.second) entry.second->unprepare();
    }
    delete mStyleBlendPass;
    mStyleBlendPass = nullptr;
    delete mStyleCopyPass;
    mStyleCopyPass = nullptr;
}

void RenderAVLayer::startToDrawStyle(const TimeUnit&) {
    mCompositePass->setDrawAsFinal(false);
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    if (!destination) return;
    std::shared_ptr<GLTexture> texture =
        generateTexture(destination->width(), destination->height());
    destination->save();
    destination->setTexture(texture);
    destinations->useCurrentDestination(true);
}

void RenderAVLayer::endOfDrawStyle(const std::shared_ptr<GLTexture>& background,
                                   const TimeUnit& localTime) {
    std::shared_ptr<GLFrameBufferManager> destinations = frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    if (!destination) return;
    // The passes exist once a frame with a valid style was prepared; a style that became valid
    // after its layer was prepared still draws.
    if (mStyleBlendPass == nullptr) mStyleBlendPass = new AEBlendPass(this);
    if (mStyleCopyPass == nullptr) mStyleCopyPass = new AEBlendPass2(this);

    std::shared_ptr<GLTexture> layerPicture = destination->texture();
    const int w = layerPicture ? layerPicture->width : destination->width();
    const int h = layerPicture ? layerPicture->height : destination->height();
    std::shared_ptr<GLTexture> running;
    bool first = true;
    for (const auto& entry : mLayerStyles) {
        RenderLayerStyle* style = entry.second.get();
        if (style == nullptr || !style->streamGroup()->enabled()) continue;
        std::shared_ptr<GLTexture> output = generateTexture(w, h);
        destination->setTexture(output);
        style->setLayerTexture(layerPicture, background);
        if (first) {
            // The first style works on a copy, so the layer picture stays for the others.
            mStyleCopyPass->setBlendMode(kBlendNormal);
            if (layerPicture) mStyleCopyPass->draw(layerPicture, localTime);
            running = output;
            output = generateTexture(w, h);
            destination->setTexture(output);
        }
        if (style->draw(running, localTime)) running = output;
        style->setLayerTexture(nullptr, nullptr);
        first = false;
    }
    layerPicture.reset();
    destination->restore();

    if (!running) return;
    mStyleBlendPass->setAlpha(getCurrentAlpha());
    mStyleBlendPass->setBlendMode(kBlendNormal);
    mStyleBlendPass->setPreviousTexture(background);
    mStyleBlendPass->draw(running, localTime);
    mStyleBlendPass->setPreviousTexture(nullptr);
}

}  // namespace Tolvane::Core
