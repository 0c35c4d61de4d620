// The template handle's watermarks and layer access on the bound render context.
#include <rapidjson/document.h>

#include "Render/Foundation/Unique.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTextCanvasInside.h"

using Tolvane::Core::DrawLockHold;
using Tolvane::Core::RenderAVLayer;
using Tolvane::Core::RenderManager;
using Tolvane::Core::Vec2T;

namespace {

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

void TLTemplate::replaceTextLayer(LayerHandle layer, const std::string& content, bool isImage) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) return;
    std::string path = content;
    if (!isImage) {
        TLTextCanvasInside canvas(av->layerSource()->getConfigJson());
        canvas.setContent(content);
        canvas.adjustSize();
        std::string folder = TLCommon::getTempPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        path = folder + Tolvane::Core::Unique::GenerateID() + ".png";
        if (!canvas.saveToPath(path)) {
            ZELogWarn("replaceTextLayer: the text could not be painted to %s", path.c_str());
            return;
        }
    }
    DrawLockHold hold(mRenderContext);
    const std::string id = mRenderContext->createAVFileSource(
        path, Tolvane::Core::Unique::GenerateID(), 0.0, std::string(), true);
    if (!id.empty()) av->setSourceID(id, true);
}

bool TLTemplate::setDynamicText(const std::string& entries, bool isImage) {
    if (mRenderContext == nullptr) return false;
    rapidjson::Document doc;
    doc.Parse(entries.c_str(), entries.size());
    if (doc.HasParseError() || !doc.IsArray()) {
        ZELogWarn("setDynamicText: the entries are not a JSON array");
        return false;
    }
    const char* listKey = isImage ? "d_img_paths" : "d_texts";
    for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
        const rapidjson::Value& entry = doc[i];
        if (!entry.IsObject()) {
            ZELogWarn("setDynamicText: entry %u is not an object; skipped", i);
            continue;
        }
        auto list = entry.FindMember(listKey);
        auto prefix = entry.FindMember("d_key_prefix");
        if (list == entry.MemberEnd() || !list->value.IsArray() || list->value.Empty() ||
            !list->value[0].IsString()) {
            ZELogWarn("setDynamicText: entry %u has no \"%s\" list of texts; skipped", i, listKey);
            continue;
        }
        if (prefix == entry.MemberEnd() || !prefix->value.IsString()) {
            ZELogWarn("setDynamicText: entry %u has no \"d_key_prefix\" text; skipped", i);
            continue;
        }
        auto file = entry.FindMember("img_path");
        if (file != entry.MemberEnd() &&
            !(file->value.IsString() && file->value.GetStringLength() == 0)) {
            ZELogWarn(
                "setDynamicText: entry %u names a user file; slots of user files need a "
                "template assembled from segments; skipped",
                i);
            continue;
        }
        std::vector<Tolvane::Core::RenderLayer*> layers;
        {
            DrawLockHold hold(mRenderContext);
            mRenderContext->digLayersByUIKey(prefix->value.GetString(), layers);
        }
        const std::string first = list->value[0].GetString();
        for (Tolvane::Core::RenderLayer* layer : layers) {
            if (dynamic_cast<RenderAVLayer*>(layer) != nullptr) {
                replaceTextLayer(layer, first, isImage);
            }
        }
    }
    return true;
}
