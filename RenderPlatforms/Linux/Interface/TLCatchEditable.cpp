#include "tolvane/TLCatchEditable.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/CatchEditable.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

using Tolvane::Core::CatchEditable;
using Tolvane::Core::DrawLockHold;
using Tolvane::Core::KeyframeStream;
using Tolvane::Core::PropertyValue;
using Tolvane::Core::RenderManager;
using Tolvane::Core::TemplateEditableMember;

namespace {

const std::vector<std::string> kTransformNames{"ADBE Scale", "ADBE Position", "ADBE Rotate Z"};

void addTransformPaths(CatchEditable& editable, Tolvane::Core::RenderLayer* layer,
                       std::vector<std::string>& out) {
    for (const std::string& name : kTransformNames) {
        std::string path = editable.getStreamPath(layer, {"ADBE Transform Group", name});
        if (!path.empty()) out.push_back(std::move(path));
    }
}

// The value converted to the stream's type; false, with a log line, when it does not fit.
bool convertForStream(const KeyframeStream& stream, const TLValue& value, const char* call,
                      const std::string& path, PropertyValue& out) {
    out = TLStreamData::convertOCToPropertyValue(value, static_cast<unsigned>(stream.valueType()));
    if (out.type() == PropertyValue::kNoData || out.type() != stream.valueType()) {
        ZELogWarn("%s: the value does not fit the type %d of the stream %s; nothing changed", call,
                  stream.valueType(), path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool TLCatchEditable::usable(const char* call) const {
    if (mManager != nullptr) return true;
    ZELogWarn("%s: no render manager; the template is not bound", call);
    return false;
}

std::vector<std::shared_ptr<TLEditableMember>> TLCatchEditable::getEditablePropertys() {
    std::vector<std::shared_ptr<TLEditableMember>> result;
    if (!usable("getEditablePropertys")) return result;
    Tolvane::Core::Config* config = mManager->config();
    if (config == nullptr || config->configUtils() == nullptr) return result;
    for (const auto& member : config->configUtils()->getEditablePropertys()) {
        if (auto group = TemplateEditableMember::AsGroup(member)) {
            result.push_back(std::make_shared<TLEditableGroup>(group));
        } else if (auto prop = TemplateEditableMember::AsProp(member)) {
            result.push_back(std::make_shared<TLEditableProp>(prop));
        }
    }
    return result;
}

std::vector<TLReplaceableStream> TLCatchEditable::getReplaceStreams() {
    std::vector<TLReplaceableStream> result;
    if (!usable("getReplaceStreams")) return result;
    auto* context = dynamic_cast<Tolvane::Core::RenderContext*>(mManager);
    if (context == nullptr) return result;
    DrawLockHold hold(mManager);
    CatchEditable editable(mManager);
    for (const auto& [key, source] : context->getReplaceSourceMap()) {
        if (source == nullptr) continue;
        TLReplaceableStream entry;
        entry.sourcePath = source->mainFile();
        entry.sourceJsonString = source->getConfigJson();
        for (Tolvane::Core::RenderAVLayer* layer : source->passesUseThisSource()) {
            addTransformPaths(editable, layer, entry.streamPaths);
        }
        if (!entry.streamPaths.empty()) result.push_back(std::move(entry));
    }
    return result;
}

std::vector<std::string> TLCatchEditable::getStreamsOfLayerWithUIKey(const std::string& uiKey) {
    std::vector<std::string> result;
    if (!usable("getStreamsOfLayerWithUIKey")) return result;
    DrawLockHold hold(mManager);
    std::vector<Tolvane::Core::RenderLayer*> layers;
    mManager->digLayersByUIKey(uiKey, layers);
    if (layers.empty()) return result;
    CatchEditable editable(mManager);
    addTransformPaths(editable, layers.front(), result);
    return result;
}

std::optional<TLStreamData> TLCatchEditable::getStreamDataWithPath(const std::string& path) {
    if (!usable("getStreamDataWithPath")) return std::nullopt;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    if (!stream) return std::nullopt;
    return TLStreamData(*stream);
}

bool TLCatchEditable::setStreamDefaulValue(const TLValue& value, const std::string& path) {
    if (!usable("setStreamDefaulValue")) return false;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    PropertyValue converted;
    if (!stream || !convertForStream(*stream, value, "setStreamDefaulValue", path, converted)) {
        return false;
    }
    return stream->setDefaultValue(converted);
}

bool TLCatchEditable::setKeyframesDifference(const std::string& path, const TLValue& value) {
    if (!usable("setKeyframesDifference")) return false;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    PropertyValue converted;
    if (!stream || !convertForStream(*stream, value, "setKeyframesDifference", path, converted)) {
        return false;
    }
    return stream->setKeyframesDifference(converted);
}

bool TLCatchEditable::addKeyframe(const std::string& path, int64_t time, const TLValue& value,
                                  unsigned options) {
    if (!usable("addKeyframe")) return false;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    PropertyValue converted;
    if (!stream || !convertForStream(*stream, value, "addKeyframe", path, converted)) return false;
    return stream->addKeyframe(time, converted, static_cast<int>(options));
}

bool TLCatchEditable::addKeyframe(const std::string& path, int64_t time, const TLValue& value,
                                  const TLPoint& inTangent, const TLPoint& outTangent) {
    if (!usable("addKeyframe")) return false;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    PropertyValue converted;
    if (!stream || !convertForStream(*stream, value, "addKeyframe", path, converted)) return false;
    return stream->addKeyframe(time, converted,
                               Tolvane::Core::Vec2T<float>(static_cast<float>(inTangent.x),
                                                           static_cast<float>(inTangent.y)),
                               Tolvane::Core::Vec2T<float>(static_cast<float>(outTangent.x),
                                                           static_cast<float>(outTangent.y)));
}

bool TLCatchEditable::setKeyframe(const std::string& path, int64_t time, const TLValue& value) {
    if (!usable("setKeyframe")) return false;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    PropertyValue converted;
    if (!stream || !convertForStream(*stream, value, "setKeyframe", path, converted)) return false;
    return stream->setKeyframeValue(time, converted);
}

std::optional<TLInterpolateRatio> TLCatchEditable::keyframeInterpolateRatio(const std::string& path,
                                                                            int64_t time) {
    if (!usable("keyframeInterpolateRatio")) return std::nullopt;
    DrawLockHold hold(mManager);
    auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path);
    if (!stream) return std::nullopt;
    std::shared_ptr<PropertyValue> from;
    std::shared_ptr<PropertyValue> to;
    TLInterpolateRatio result;
    result.ratio = stream->interpolatorRatio(time, from, to);
    result.a = TLStreamData::convertPropertyValueToOC(from);
    result.b = TLStreamData::convertPropertyValueToOC(to);
    if (result.a.isNil() || result.b.isNil()) return std::nullopt;
    return result;
}

void TLCatchEditable::removeKeyframe(const std::string& path, int64_t time) {
    if (!usable("removeKeyframe")) return;
    DrawLockHold hold(mManager);
    if (auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path)) {
        stream->removeKeyframe(time);
    }
}

void TLCatchEditable::clearKeyFrames(const std::string& path) {
    if (!usable("clearKeyFrames")) return;
    DrawLockHold hold(mManager);
    if (auto stream = CatchEditable(mManager).searchKeyframeStreamForPath(path)) {
        stream->clearKeyframes();
    }
}

std::map<std::string, std::vector<std::string>> TLCatchEditable::searchStreamPathForHitPoint(
    float x, float y) {
    if (!usable("searchStreamPathForHitPoint")) return {};
    DrawLockHold hold(mManager);
    return CatchEditable(mManager).searchStreamPathForHitPoint(x, y);
}

std::vector<TLCatchLayerProperty> TLCatchEditable::hitPointAVLayer(float x, float y) {
    std::vector<TLCatchLayerProperty> result;
    if (!usable("hitPointAVLayer")) return result;
    std::vector<Tolvane::Core::CatchLayerProperty> records;
    {
        DrawLockHold hold(mManager);
        CatchEditable(mManager).hitPointAVLayer(x, y, records);
    }
    result.reserve(records.size());
    for (const auto& record : records) result.emplace_back(record);
    return result;
}

std::vector<TLCatchLayerProperty> TLCatchEditable::getCurrentAVLayerProperty() {
    std::vector<TLCatchLayerProperty> result;
    if (!usable("getCurrentAVLayerProperty")) return result;
    std::vector<Tolvane::Core::CatchLayerProperty> records;
    {
        DrawLockHold hold(mManager);
        CatchEditable(mManager).getCurrentAVLayerProperty(records);
    }
    result.reserve(records.size());
    for (const auto& record : records) result.emplace_back(record);
    return result;
}

std::optional<TLCatchLayerProperty> TLCatchEditable::getLayerProperty(const std::string& key) {
    if (!usable("getLayerProperty")) return std::nullopt;
    Tolvane::Core::CatchLayerProperty record;
    {
        DrawLockHold hold(mManager);
        if (!CatchEditable(mManager).getLayerProperty(key, record)) return std::nullopt;
    }
    return TLCatchLayerProperty(record);
}

bool TLCatchEditable::setLayerEnabled(const std::string& key, bool enabled) {
    if (!usable("setLayerEnabled")) return false;
    DrawLockHold hold(mManager);
    return CatchEditable(mManager).setLayerEnabled(key, enabled);
}

bool TLCatchEditable::getLayerEditableStream(const std::string& key,
                                             std::vector<std::string>& streamPaths) {
    if (!usable("getLayerEditableStream")) return false;
    std::vector<std::string> paths;
    {
        DrawLockHold hold(mManager);
        if (!CatchEditable(mManager).getLayerEditableStream(key, paths)) return false;
    }
    streamPaths = std::move(paths);
    return true;
}

bool TLCatchEditable::getLayerMatrices(const std::string& key, const std::string& layerPath,
                                       std::vector<TLCatchLayerMatrix>& matrices, TLRect& rect) {
    if (!usable("getLayerMatrices")) return false;
    std::vector<Tolvane::Core::CatchLayerMatrix> records;
    Tolvane::Core::RectT<float> layerRect;
    {
        DrawLockHold hold(mManager);
        if (!CatchEditable(mManager).getLayerMatrices(key, layerPath, records, layerRect)) {
            return false;
        }
    }
    rect = TLRect{layerRect.x, layerRect.y, layerRect.width, layerRect.height};
    matrices.clear();
    for (const auto& record : records) matrices.emplace_back(record);
    return true;
}
