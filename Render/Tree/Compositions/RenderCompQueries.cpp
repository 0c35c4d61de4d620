// Questions a composition answers about its layers for the editing interface, asset
// replacement, the audio of videos and dynamic templates: UI keys, visibility, hit tests,
// stream paths, user-media compositions, source time ranges; and the resize that scales layer
// positions.
//
// Walks into nested compositions (an AV layer whose source shows a composition) go depth first
// in list order. Template data may show a composition inside itself; a composition already on
// the walk's path is not entered again (one warning per composition).
#include <algorithm>

#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

namespace Tolvane::Core {

namespace {

// A range this short or shorter is not reported: no sound worth placing.
constexpr double kMinRangeSeconds = 0.01;

// The composition an AV layer's source shows, or null.
RenderComp* shownComp(RenderLayer* layer) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    AVSource* source = av != nullptr ? av->layerSource() : nullptr;
    return source != nullptr && source->sourceType() == kAVSourceTypeComp ? source->sourceComp()
                                                                          : nullptr;
}

// Marks a query walk on a composition for the scope.
class QueryScope {
public:
    explicit QueryScope(RenderComp* comp)
        : mComp(comp), mEntered(comp->enterWalk(RenderComp::kWalkQuery)) {}
    ~QueryScope() {
        if (mEntered) mComp->leaveWalk(RenderComp::kWalkQuery);
    }
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;
    bool entered() const { return mEntered; }

private:
    RenderComp* mComp;
    bool mEntered;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The value scaled by (fx, fy) by its code: vectors x and y, numbers by fx; others as they are.
PropertyValue scaledValue(const PropertyValue& value, float fx, float fy) {
    switch (value.type()) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D: {
            const Vec3T<float> v = value.vec3();
            return PropertyValue(Vec3T<float>(v.x * fx, v.y * fy, v.z),
                                 value.type() == PropertyValue::kSpatial3D);
        }
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D: {
            const Vec2T<float> v = value.vec2();
            return PropertyValue(Vec2T<float>(v.x * fx, v.y * fy),
                                 value.type() == PropertyValue::kSpatial2D);
        }
        case PropertyValue::kNumber:
            return PropertyValue(value.number() * fx, PropertyValue::kNumber);
        default:
            return value;
    }
}

// Scales a stream's keyframes, or its default when it has none.
void scaleStream(const std::shared_ptr<KeyframeStream>& stream, float fx, float fy) {
    if (!stream) return;
    if (stream->keyframeSize() == 0) {
        if (const std::shared_ptr<PropertyValue>& value = stream->defaultValue()) {
            stream->setDefaultValue(scaledValue(*value, fx, fy));
        }
        return;
    }
    for (const auto& keyframe : stream->keyframes()) {
        if (keyframe.second && keyframe.second->value()) {
            stream->setKeyframeValue(keyframe.first,
                                     scaledValue(*keyframe.second->value(), fx, fy));
        }
    }
}

}  // namespace

// --- UI keys ---

void RenderComp::digLayersByUIKey(const std::string& uiKey, std::vector<RenderLayer*>& out) {
    if (uiKey.empty()) return;
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : layers()) {
        if (layer->uiKey() == uiKey) out.push_back(layer);
        if (RenderComp* nested = shownComp(layer)) nested->digLayersByUIKey(uiKey, out);
    }
}

void RenderComp::getLayersWithUIKeyStartWith(const std::string& prefix,
                                             std::vector<RenderLayer*>& out) const {
    if (prefix.empty()) return;
    for (RenderLayer* layer : mLayers) {
        if (startsWith(layer->uiKey(), prefix)) out.push_back(layer);
    }
}

void RenderComp::digLayersWithUIKeyStartWith(const std::string& prefix,
                                             std::vector<RenderLayer*>& out) {
    if (prefix.empty()) return;
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : layers()) {
        if (startsWith(layer->uiKey(), prefix)) out.push_back(layer);
        if (RenderComp* nested = shownComp(layer)) nested->digLayersWithUIKeyStartWith(prefix, out);
    }
}

// --- Visibility and hit tests ---

void RenderComp::visibleAtCurrentTimeLayers(std::vector<RenderAVLayer*>& out) {
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        // A switched-off layer is not drawn, so it is neither seen nor hit.
        if (av == nullptr || !av->hasContent() || !av->enabled() || !av->visibleAtCurrentTime())
            continue;
        out.push_back(av);
        if (RenderComp* nested = av->isCompositeLayer() ? shownComp(av) : nullptr) {
            nested->visibleAtCurrentTimeLayers(out);
        }
    }
}

void RenderComp::hitPoint(float x, float y, std::vector<RenderAVLayer*>& out) {
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        // A switched-off layer is not drawn, so it is neither seen nor hit.
        if (av == nullptr || !av->hasContent() || !av->enabled() || !av->visibleAtCurrentTime())
            continue;
        if (!av->isPointInLayerTightBoundingBox(Vec2T<float>(x, y), false)) continue;
        out.push_back(av);
        RenderComp* nested = av->isCompositeLayer() ? shownComp(av) : nullptr;
        if (nested == nullptr) continue;
        // The nested composition is hit where the point lies on the layer that shows it.
        const Vec2T<float> inner =
            av->compPointOnLayerPlane(Vec2T<float>(x, y), currentLocalTime());
        nested->hitPoint(inner.x, inner.y, out);
    }
}

void RenderComp::hitPoint(std::vector<RenderAVLayer*>& path, float x, float y,
                          std::vector<RenderAVLayer*>& hits,
                          std::vector<std::vector<Vec2T<float>>>& corners,
                          std::vector<float>& depths,
                          std::vector<std::vector<RenderAVLayer*>>& paths) {
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        // A switched-off layer is not drawn, so it is neither seen nor hit.
        if (av == nullptr || !av->hasContent() || !av->enabled() || !av->visibleAtCurrentTime())
            continue;
        std::vector<Vec2T<float>> polygon;
        float depth = 1.0f;
        if (!av->isPointInLayerTightBoundingBox(path, polygon, Vec2T<float>(x, y), depth, false))
            continue;
        hits.push_back(av);
        corners.push_back(polygon);
        depths.push_back(depth);
        paths.push_back(path);
        RenderComp* nested = av->isCompositeLayer() ? shownComp(av) : nullptr;
        if (nested == nullptr) continue;
        path.push_back(av);
        nested->hitPoint(path, x, y, hits, corners, depths, paths);
        path.pop_back();
    }
}

// --- Dynamic templates ---

void RenderComp::digCompForDynamicSources(std::vector<DynamicSourceComp*>& comps,
                                          std::vector<RenderAVLayer*>& layers) {
    QueryScope walk(this);
    if (!walk.entered()) return;
    for (RenderLayer* layer : this->layers()) {
        RenderComp* nested = shownComp(layer);
        if (nested == nullptr) continue;
        auto* dynamic = nested->isDynamic() ? dynamic_cast<DynamicComp*>(nested) : nullptr;
        if (dynamic == nullptr || dynamic->dynamicElement() != kDynamicElementSource) {
            nested->digCompForDynamicSources(comps, layers);
            continue;
        }
        auto* source = dynamic_cast<DynamicSourceComp*>(dynamic);
        if (source == nullptr) continue;
        const bool listed = std::any_of(comps.begin(), comps.end(), [source](DynamicSourceComp* c) {
            return c->name() == source->name();
        });
        if (listed) continue;
        comps.push_back(source);
        layers.push_back(static_cast<RenderAVLayer*>(layer));
    }
}

// --- Stream paths ---

std::string RenderComp::getStreamPath(const std::string& prefix, RenderLayer* layer,
                                      const std::vector<std::string>& names) const {
    if (layer == nullptr || layer->parentComp() == nullptr) return std::string();
    const std::string& compName = layer->parentComp()->name();
    std::string path =
        (prefix.size() < compName.size() ? compName.substr(prefix.size()) : std::string()) + ":" +
        layer->layerID();
    std::shared_ptr<BaseStream> current = layer->streamGroup();
    for (const std::string& name : names) {
        if (!current) return std::string();
        if (current->streamType() == BaseStream::kKeyframeStream) return path;
        if (current->streamType() == BaseStream::kNamedGroup) {
            current = std::static_pointer_cast<NamedGroupStream>(current)->stream(name);
            path += "$$0:" + name;
            continue;
        }
        auto group = std::static_pointer_cast<IndexedGroupStream>(current);
        const std::vector<std::shared_ptr<BaseStream>> members = group->streams();
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i] && members[i]->matchName() == name) {
                current = members[i];
                path += "$$" + std::to_string(i) + ":" + name;
                break;
            }
        }
    }
    return current ? path : std::string();
}

// --- Source time ranges ---

void RenderComp::sourceTimeRange(std::map<std::string, std::vector<TimeData>>& ranges,
                                 const TimeData& window, RenderLayer* parentLayer) {
    QueryScope walk(this);
    if (!walk.entered()) return;
    // Where this composition's time 0 lies in the window's clock.
    const double shift = window.start - window.sourceOffset;
    for (RenderLayer* layer : layers()) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        if (av == nullptr) continue;
        const double in = av->layerInPoint().seconds() + shift;
        const double out = in + av->layerDuration().seconds();
        const double rangeStart = std::max(in, window.start);
        const double rangeEnd = std::min(out, window.end);

        TimeData record;
        // The layer carrying the time extension: this one, else the layer showing this
        // composition.
        const RenderLayer* carrier = av->timeExtendData() ? av
                                     : parentLayer != nullptr && parentLayer->timeExtendData()
                                         ? parentLayer
                                         : nullptr;
        if (carrier != nullptr) {
            record.stretch = carrier->stretch();
            auto extend = std::make_shared<LayerTimeExtendData>(*carrier->timeExtendData());
            extend->headDuration *= record.stretch;
            extend->tailDuration *= record.stretch;
            record.timeExtend = extend;
            record.unextendedIn = record.stretch * carrier->unextendedLocalIn();
            record.unextendedDuration = record.stretch * carrier->unextendedLocalDuration();
            record.extendStartTime = carrier->layerStartTime().seconds();
        } else {
            record.stretch = av->stretch();
        }

        AVSource* source = av->layerSource();
        if (source == nullptr || rangeEnd - rangeStart <= kMinRangeSeconds) continue;
        const ZeReplaceableAssetInfo& extra = source->sourceExtraAttribute();
        record.start = rangeStart;
        record.end = rangeEnd;
        record.sourceOffset = rangeStart - (av->layerStartTime().seconds() + shift);
        record.clipStart = extra.clipStart;
        record.clipEnd = extra.clipEnd;
        record.loop = extra.loop == 1;
        // A time-remapped layer plays its sound at no fixed rate: it stays silent.
        record.volume = (av->layerFlags() & kFlagTimeRemap) != 0 ? 0.0f : extra.volume;
        ranges[source->key()].push_back(record);
        if (source->sourceType() == kAVSourceTypeComp && source->sourceComp() != nullptr) {
            source->sourceComp()->sourceTimeRange(ranges, record, av);
        }
    }
}

// --- Resizing ---

void RenderComp::resetCompSize(int width, int height) {
    const int oldWidth = compWidth(false);
    const int oldHeight = compHeight(false);
    unprepare();
    setCompSize(width, height);
    if (RenderManager* root = manager()) {
        for (const auto& entry : root->allSources()) {
            AVSource* source = entry.second;
            if (source == nullptr || source->sourceType() != kAVSourceTypeComp ||
                source->sourceComp() == nullptr || source->sourceComp()->name() != mCompName) {
                continue;
            }
            source->setSourceComp(this);
            for (RenderAVLayer* user : source->passesUseThisSource())
                user->setSourceID(source->key(), true);
            break;
        }
    }
    // A composition without a size gives nothing to scale from: the layers stay as they are.
    if (oldWidth <= 0 || oldHeight <= 0) return;
    const float sx = static_cast<float>(width) / static_cast<float>(oldWidth);
    const float sy = static_cast<float>(height) / static_cast<float>(oldHeight);
    for (RenderLayer* layer : layers()) {
        const std::shared_ptr<TransformManager>& transform = layer->transformManager();
        scaleStream(transform->positionStream(), sx, sy);
        scaleStream(transform->xPositionStream(), sx, sx);
        scaleStream(transform->yPositionStream(), sy, sy);
        scaleStream(transform->scaleStream(), sx, sx);
    }
}

RenderComp* RenderComp::duplicateWithSources(std::map<std::string, std::string>& sourceIds) {
    return new RenderComp(this, sourceIds);
}

}  // namespace Tolvane::Core
