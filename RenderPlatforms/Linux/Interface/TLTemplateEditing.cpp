// The template handle's watermarks and layer access on the bound render context.
#include "Render/Foundation/Unique.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::RenderAVLayer;
using Tolvane::Core::RenderManager;
using Tolvane::Core::Vec2T;

namespace {

class DrawLockHold {
public:
    explicit DrawLockHold(RenderManager* manager) : mManager(manager) {
        mManager->drawLock().wait();
    }
    ~DrawLockHold() { mManager->drawLock().signal(1); }
    DrawLockHold(const DrawLockHold&) = delete;
    DrawLockHold& operator=(const DrawLockHold&) = delete;

private:
    RenderManager* mManager;
};

Vec2T<float> pair(double a, double b) {
    return Vec2T<float>(static_cast<float>(a), static_cast<float>(b));
}

}  // namespace

std::string TLTemplate::addWaterMark(const std::string& path, const TLPoint& position,
                                     const TLPoint& scale, double startTime, double duration) {
    return addWaterMarks(std::vector<std::string>{path}, position, scale, startTime, duration);
}

std::string TLTemplate::addWaterMarks(const std::vector<std::string>& paths,
                                      const TLPoint& position, const TLPoint& scale,
                                      double startTime, double duration) {
    if (mRenderContext == nullptr) return std::string();
    DrawLockHold hold(mRenderContext);
    return mRenderContext->addWatermark(paths, pair(position.x, position.y),
                                        pair(startTime, duration), pair(scale.x, scale.y));
}

void TLTemplate::removeWaterMark(const std::string& id) {
    if (mRenderContext == nullptr) return;
    DrawLockHold hold(mRenderContext);
    mRenderContext->removeWatermark(id);
}

std::optional<std::vector<TLTemplate::CompHandle>> TLTemplate::getCompsForUIKey(
    const std::string& uiKey) const {
    if (mRenderContext == nullptr) return std::nullopt;
    std::vector<CompHandle> comps;
    mRenderContext->getCompForUIKey(uiKey, comps);
    return comps;
}

TLTemplate::LayerHandle TLTemplate::getLayerForUIKey(const std::string& uiKey,
                                                     CompHandle from) const {
    if (mRenderContext == nullptr || from == nullptr) return nullptr;
    return from->getLayerByUIKey(uiKey);
}

bool TLTemplate::isLayerEnable(LayerHandle layer) const {
    return mRenderContext != nullptr && layer != nullptr && layer->enabled();
}

void TLTemplate::setLayerEnabled(LayerHandle layer, bool enabled) {
    if (mRenderContext == nullptr || layer == nullptr) return;
    DrawLockHold hold(mRenderContext);
    layer->setEnabled(enabled);
}

TLPoint TLTemplate::getLayerSize(LayerHandle layer) const {
    if (mRenderContext == nullptr || layer == nullptr) return TLPoint{0, 0};
    return TLPoint{static_cast<double>(layer->width(false)),
                   static_cast<double>(layer->height(false))};
}

std::optional<std::string> TLTemplate::getLayerAssetJson(LayerHandle layer) const {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) {
        return std::nullopt;
    }
    return av->layerSource()->getConfigJson();
}

bool TLTemplate::setLayerAVSource(LayerHandle layer, const std::string& path) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) return false;
    DrawLockHold hold(mRenderContext);
    const std::string id = mRenderContext->createAVFileSource(
        path, Tolvane::Core::Unique::GenerateID(), 0.0, std::string(), true);
    if (!id.empty()) av->setSourceID(id, true);
    return false;
}
