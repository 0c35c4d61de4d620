/*
 * Answers an editor's questions about a render tree by turning text keys into objects and back. A
 * layer key or stream path is parsed, its composition id gets the key prefix put in front, and
 * compForId and the composition's layer lookup lead to the layer. The overloads that take a key do
 * this through getLayerWithKey and hand the result to those that take a layer, which answer false
 * for null. The hit and visibility queries go the other way, from layers the manager reports to
 * records and keys. The manager pointer is the sole state, so nothing found is kept between calls.
 */
#include "Render/Sources/CatchEditable.h"

#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Model/Config.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "Render/Sources/TemplateStreamPathData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"

namespace Tolvane::Core {

// Without a configuration that has its utils the prefix is empty, and composition ids then serve
// as names unchanged.
std::string CatchEditable::keyPrefix() const {
    Config* config = mManager != nullptr ? mManager->config() : nullptr;
    return config != nullptr && config->configUtils() != nullptr ? config->prefix() : std::string();
}

// With a prefix of "3&" the id "main" is looked up as "3&main". The manager is itself a
// composition, so its own name is tried before the lookup.
RenderComp* CatchEditable::compForId(const std::string& compId) const {
    if (mManager == nullptr) return nullptr;
    const std::string name = keyPrefix() + compId;
    if (mManager->name() == name) return mManager;
    return mManager->comp(name);
}

void CatchEditable::hitPointAVLayer(float x, float y, std::vector<CatchLayerProperty>& out) {
    if (mManager == nullptr) return;
    std::vector<RenderAVLayer*> parents;
    std::vector<RenderAVLayer*> hits;
    std::vector<std::vector<Vec2T<float>>> quads;
    std::vector<float> alphas;
    std::vector<std::vector<RenderAVLayer*>> chains;
    // The output lists run in parallel: index i describes the same hit in each. Removing an entry
    // from hits alone would pair later layers with the wrong quads, so the loop skips by index.
    mManager->hitPoint(parents, x, y, hits, quads, alphas, chains);
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i]->isAdjustmentLayer()) continue;
        out.emplace_back(hits[i], quads[i], alphas[i],
                         CatchLayerProperty::CatchLayerParentPath(chains[i]));
    }
}

std::vector<CatchLayerProperty> CatchEditable::hitPointReplaceableLayer(float, float) { return {}; }

void CatchEditable::getCurrentAVLayerProperty(std::vector<CatchLayerProperty>& out) {
    if (mManager == nullptr) return;
    std::vector<RenderAVLayer*> visible;
    mManager->visibleAtCurrentTimeLayers(visible);
    for (RenderAVLayer* layer : visible) {
        if (layer->isAdjustmentLayer()) continue;
        // The empty polygon makes the record work out each way the layer is seen; the alpha and
        // path passed with it go unused.
        out.emplace_back(layer, std::vector<Vec2T<float>>(), 1.0f, std::string());
    }
}

std::map<std::string, std::vector<std::string>> CatchEditable::searchStreamPathForHitPoint(
    float x, float y) {
    std::map<std::string, std::vector<std::string>> result;
    if (mManager == nullptr) return result;
    std::vector<RenderAVLayer*> hits;
    mManager->hitPoint(x, y, hits);
    Config* config = mManager->config();
    if (config == nullptr || config->configUtils() == nullptr) return result;
    const auto members = config->configUtils()->getEditablePropertys();
    const std::string prefix = config->prefix();
    for (RenderAVLayer* layer : hits) {
        if (layer->parentComp() == nullptr) continue;
        const std::string& compName = layer->parentComp()->name();
        std::vector<std::shared_ptr<TemplateEditableProp>> matches;
        for (const auto& member : members) {
            // A group adds its own matching properties, a single property is tested here. The
            // order of the members therefore sets the order of the paths.
            if (auto group = TemplateEditableMember::AsGroup(member)) {
                group->getMatchLayerProps(compName, layer->layerID(), matches, prefix);
            } else if (auto prop = TemplateEditableMember::AsProp(member)) {
                if (prop->matchLayer(compName, layer->layerID(), prefix)) matches.push_back(prop);
            }
        }
        if (matches.empty()) continue;
        std::vector<std::string> paths;
        paths.reserve(matches.size());
        for (const auto& prop : matches) paths.push_back(prop->streamPath());
        // emplace keeps the entry already there, so a layer hit twice under one key appears once.
        result.emplace(CatchLayerGenerateLayerKey(layer), std::move(paths));
    }
    return result;
}

RenderAVLayer* CatchEditable::getLayerWithKey(const std::string& key) {
    auto data = TemplateStreamPathData::CreateStreamPathData(key);
    if (!data) return nullptr;
    RenderComp* comp = compForId(data->compId());
    if (comp == nullptr) return nullptr;
    // A key that names a layer of another kind gives null, just as one that names no layer does.
    return dynamic_cast<RenderAVLayer*>(comp->layer(data->layerId()));
}

bool CatchEditable::getLayerProperty(const std::string& key, CatchLayerProperty& out) {
    RenderAVLayer* layer = getLayerWithKey(key);
    if (layer == nullptr) return false;
    // Layer paths are appended to those out already holds, so out has to be a fresh record.
    out.initWithLayer(layer, std::vector<Vec2T<float>>(), 1.0f, std::string());
    return true;
}

bool CatchEditable::setLayerEnabled(const std::string& key, bool enabled) {
    return setLayerEnabled(getLayerWithKey(key), enabled);
}

bool CatchEditable::setLayerEnabled(RenderLayer* layer, bool enabled) {
    if (layer == nullptr) return false;
    layer->setEnabled(enabled);
    return true;
}

bool CatchEditable::getLayerEditableStream(const std::string& key, std::vector<std::string>& out) {
    return getLayerEditableStream(getLayerWithKey(key), out);
}

bool CatchEditable::getLayerEditableStream(RenderLayer* layer, std::vector<std::string>& out) {
    if (layer == nullptr) return false;
    // The result tells only whether there is a layer: it is true even when no opacity path is
    // found and out stays as it was.
    const std::string path = getStreamPath(layer, {"ADBE Transform Group", "ADBE Opacity"});
    if (!path.empty()) out.push_back(path);
    return true;
}

// The path is cut at each single "|" and empty pieces are dropped, which makes "||" work as the
// separator: "a||b" gives "a", an empty piece, then "b". An empty path gives an empty chain, so
// only the layer's own level is computed.
bool CatchEditable::getLayerMatrices(const std::string& key, const std::string& layerPath,
                                     std::vector<CatchLayerMatrix>& out, RectT<float>& rect) {
    std::vector<RenderAVLayer*> chain;
    size_t start = 0;
    while (start <= layerPath.size()) {
        const size_t cut = layerPath.find('|', start);
        const size_t end = cut == std::string::npos ? layerPath.size() : cut;
        if (end > start) {
            if (RenderAVLayer* link = getLayerWithKey(layerPath.substr(start, end - start))) {
                chain.push_back(link);
            }
        }
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return getLayerMatrices(getLayerWithKey(key), chain, out, rect);
}

// The chain must run from the outermost layer inwards, because each link turns the time of the
// level above into its own source time. For a chain {A, B} the times are main, A's source and B's
// source: the layer is evaluated at times[2], B at times[1] and A at times[0], and the records
// come out as layer, B, A.
bool CatchEditable::getLayerMatrices(RenderAVLayer* layer, const std::vector<RenderAVLayer*>& chain,
                                     std::vector<CatchLayerMatrix>& out, RectT<float>& rect) {
    if (layer == nullptr || mManager == nullptr) return false;
    rect = layer->layerRect();
    // Times: the main composition's, then each chain layer's source time in turn.
    std::vector<TimeUnit> times{mManager->currentLocalTime()};
    for (RenderAVLayer* link : chain) times.push_back(link->parentTimeToSourceTime(times.back()));
    // Adds nothing for a layer without a composition, so out can grow by fewer records than there
    // are levels.
    auto level = [&out](RenderLayer* at, const TimeUnit& time) {
        RenderComp* comp = at->parentComp();
        if (comp == nullptr) return;
        CatchLayerMatrix record;
        const Mat4T<float> world = at->getWorldAETransformNoCollapse(time, true);
        // The camera counts for 3D layers only; a 2D layer, or a 3D one in a composition without a
        // camera, takes the orthographic projection below.
        RenderCameraLayer* camera = at->is3D() ? comp->cameraLayer() : nullptr;
        if (camera != nullptr) {
            Mat4T<float> view;
            // The view is the inverse of the camera's own transform at the same time. When that
            // cannot be inverted, the identity stands in, so the product never uses what a failed
            // inversion left behind.
            if (!camera->getWorldAETransformNoCollapse(time, true).getInverse(view)) {
                view = Mat4T<float>();
            }
            record.matrix = camera->getProjectionMatrix() * view * world;
            record.is3D = true;
        } else {
            record.matrix = comp->compOrthoProjectionMatrix() * world;
        }
        record.compSize = Vec2T<float>(static_cast<float>(comp->compWidth(false)),
                                       static_cast<float>(comp->compHeight(false)));
        out.push_back(record);
    };
    level(layer, times.back());
    // The test reads k before the decrement, so the body sees chain.size() - 1 down to 0 and an
    // empty chain is skipped.
    for (size_t k = chain.size(); k-- > 0;) level(chain[k], times[k]);
    return true;
}

std::string CatchEditable::getStreamPath(RenderLayer* layer,
                                         const std::vector<std::string>& names) {
    if (mManager == nullptr) return std::string();
    return mManager->getStreamPath(keyPrefix(), layer, names);
}

std::shared_ptr<KeyframeStream> CatchEditable::searchKeyframeStreamForPath(
    const std::string& path) {
    auto data = TemplateStreamPathData::CreateStreamPathData(path);
    if (!data) return nullptr;
    RenderComp* comp = compForId(data->compId());
    RenderLayer* layer = comp != nullptr ? comp->layer(data->layerId()) : nullptr;
    if (layer == nullptr) return nullptr;
    std::shared_ptr<BaseStream> current = layer->streamGroup();
    // Each step carries an index and a name; the kind of the current group decides which is used.
    // Reaching a keyframe stream ends the walk, and steps left over are ignored.
    for (const auto& step : data->steps()) {
        if (!current) return nullptr;
        const int32_t kind = current->streamType();
        if (kind == BaseStream::kKeyframeStream) break;
        if (kind == BaseStream::kNamedGroup) {
            current = std::static_pointer_cast<NamedGroupStream>(current)->stream(step.second);
        } else if (kind == BaseStream::kIndexedGroup) {
            // A negative index must not reach the cast, which would turn it into a huge unsigned
            // one.
            current = step.first < 0
                          ? nullptr
                          : std::static_pointer_cast<IndexedGroupStream>(current)->stream(
                                static_cast<unsigned>(step.first));
        }
    }
    // The walk can also end on a group, when the path is too short, or on null, when its last step
    // found nothing.
    if (!current || current->streamType() != BaseStream::kKeyframeStream) return nullptr;
    return std::dynamic_pointer_cast<KeyframeStream>(current);
}

}  // namespace Tolvane::Core
