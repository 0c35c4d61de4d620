/*
 * Turns a template description into compositions, layers and sources held by a render manager, all
 * during construction. The JSON is parsed, the compositions are built from "comps" or from the
 * dynamic categories, the assets become sources, and a last pass finishes each composition. The
 * order matters: constructComp fills mComps and mTextLayers, the asset step needs mTextLayers to
 * find the layer of a text asset, and the last pass inspects the sources that layers show. The
 * success flag is set at the very end, so an early return leaves ok() false.
 */
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"

#include <cmath>
#include <cstdint>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/VersionManager.h"
#include "Render/Import/CompositionHeader.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateAssetLoader.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"
#include "Render/Import/ZE1/ZE1_TextConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/AVSourceType.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/LayerGroupType.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

namespace {

// The attribute-settings bit that switches order-independent transparency on.
constexpr int kAttrOrderIndependentTransparency = 0x1;
// Frame rates above this are not frame rates.
constexpr double kMaxFrameRate = 1e6;

}  // namespace

ZE1_TemplateConstructor::ZE1_TemplateConstructor(RenderManager* manager, Config* config,
                                                 MainCompCallback callback)
    : mManager(manager), mConfig(config) {
    // A null manager or config returns without a log line and with ok() false.
    if (manager == nullptr || config == nullptr) return;
    if (!manager->valid()) {
        // An invalid manager registers no composition: whatever was built would be unowned.
        ZELogError("Error ze1 template constructor: the render manager is invalid");
        return;
    }
    constructTemplate(callback);
}

void ZE1_TemplateConstructor::constructTemplate(const MainCompCallback& callback) {
    JsonDocument doc;
    if (!JsonReader::Parse(mConfig->configContent(), doc) || !doc.IsObject()) {
        ZELogError("Error ze1 template constructor: the description does not parse");
        return;
    }
    mComps.clear();
    // The type is a set of bits, so the dynamic flag is tested by mask and may be combined with
    // others.
    if ((mConfig->templateType() & TemplateTypeDynamic) != 0) {
        // A failed dynamic build stops here, before any asset is loaded. constructComps reports no
        // failure, so a description without "comps" still goes on to the assets and ends with ok()
        // true.
        if (!constructDynamicComps(doc)) return;
    } else {
        constructComps(doc, callback);
    }
    constructAssets();
    // Negative means lower than 1.4.0: a 1.3.9 template gets the collapse rule, a 1.4.0 template
    // does not.
    const bool older = VersionManager::compareVersion(mConfig->version(), "1.4.0", false) < 0;
    const bool oit = (mConfig->attrSettings() & kAttrOrderIndependentTransparency) != 0;
    for (const auto& entry : mComps) {
        entry.second->setOITBlend(oit);
        entry.second->contentLoaded();
        if (older) applyCollapseRule(entry.second);
    }
    mOk = true;
}

// Drops the collapse flag from layers whose source is a file. Layers without content, adjustment
// layers and layers that are not RenderAVLayer keep theirs, as do layers with no source, which is
// why this runs after the assets are in place.
void ZE1_TemplateConstructor::applyCollapseRule(RenderComp* comp) const {
    for (RenderLayer* layer : comp->layers()) {
        if (layer == nullptr || !layer->isCollapse() || !layer->hasContent() ||
            layer->isAdjustmentLayer()) {
            continue;
        }
        auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
        AVSource* source = avLayer != nullptr ? avLayer->layerSource() : nullptr;
        if (source != nullptr && source->sourceType() == kAVSourceTypeFile) {
            layer->removeLayerFlags(RenderLayer::kFlagCollapse);
        }
    }
}

bool ZE1_TemplateConstructor::isDuplicate(const std::string& name) const {
    // Both places are checked because the manager may hold compositions that this build did not
    // make, and mComps alone would miss them.
    if (mComps.count(name) == 0 && mManager->comp(name) == nullptr) return false;
    ZELogWarn("Composition '%s' is described twice; the second is skipped", name.c_str());
    return true;
}

void ZE1_TemplateConstructor::constructComps(const JsonValue& root,
                                             const MainCompCallback& callback) {
    const JsonValue* comps = JsonReader::GetArray(root, "comps");
    if (comps == nullptr) return;
    const std::string mainName = mConfig->mainCompName();
    for (const JsonValue& element : comps->GetArray()) {
        std::string name;
        if (!element.IsObject() || !JsonReader::GetString(element, "name", name)) continue;
        RenderComp* comp = nullptr;
        if (name == mainName) {
            // Only mComps is checked for the main composition. Its target may be registered under
            // this name already, and isDuplicate would then refuse the very composition it is to
            // be built into.
            if (mComps.count(name) != 0) {
                ZELogWarn("Composition '%s' is described twice; the second is skipped",
                          name.c_str());
                continue;
            }
            comp = callback ? callback(mManager, name) : mManager;
            if (comp == nullptr) {
                ZELogError("No composition to build the main composition '%s' into; skipped",
                           name.c_str());
                continue;
            }
        } else {
            if (isDuplicate(name)) continue;
            comp = new RenderComp(mManager, name);
            // Looking the name up again shows whether the manager really took this object. If it
            // did not, nothing else owns the composition, so it is deleted here.
            if (mManager->comp(name) != comp) {
                ZELogWarn("Composition '%s' could not be registered; skipped", name.c_str());
                delete comp;
                continue;
            }
        }
        constructComp(comp, element);
    }
}

bool ZE1_TemplateConstructor::constructDynamicComps(const JsonValue& root) {
    // A missing reader or a negative fill type becomes 0. Casting -1 directly would give
    // 4294967295.
    const auto* reader = dynamic_cast<const ZE1_ConfigUtils*>(mConfig->configUtils());
    const uint32_t fillType =
        reader != nullptr && reader->fillType() > 0 ? static_cast<uint32_t>(reader->fillType()) : 0;
    // make is called after the name checks, so a nameless or repeated element creates no
    // composition.
    return mDynamic.build(
        mManager, *mConfig, root, fillType,
        [this](const JsonValue& element, const DynamicCompCategories::MakeComp& make) {
            std::string name;
            if (!JsonReader::GetString(element, "name", name)) return;
            if (isDuplicate(name)) return;
            constructComp(make(name), element);
        });
}

void ZE1_TemplateConstructor::constructComp(RenderComp* comp, const JsonValue& object) {
    if (comp == nullptr || !object.IsObject()) return;
    double fps = 0.0;
    const JsonValue* fpsValue = JsonReader::Find(object, "fps");
    // A missing "fps" and an unusable one differ: the first takes the manager's rate, the second
    // leaves the composition's own rate alone. So 30 is applied, while 0 or 2000000 changes
    // nothing. The manager can itself be the composition being filled, in which case there is no
    // rate to copy.
    if (fpsValue == nullptr) {
        const RenderManager* manager = comp->manager();
        if (manager != nullptr && manager != comp && manager->frameRate() > 0.0) {
            comp->setFrameRate(manager->frameRate());
        }
    } else if (JsonReader::ToDouble(*fpsValue, fps) && std::isfinite(fps) && fps > 0.0 &&
               fps < kMaxFrameRate) {
        comp->setFrameRate(fps);
    }
    ApplyCompositionDurationAndSize(*comp, object);
    if (const JsonValue* layers = JsonReader::GetArray(object, "layers")) {
        for (const JsonValue& element : layers->GetArray()) {
            RenderLayer* layer = ZE1_LayerConstructor::ConstructLayer(comp, mConfig, element);
            if (layer == nullptr) continue;
            if (auto* text = dynamic_cast<RenderTextLayer*>(layer)) {
                // Recorded while sourceID() still holds the key that constructAssets searches by;
                // constructText later binds the layer to another source id.
                mTextLayers[text->sourceID()] = text;
            }
            comp->addLayer(layer, false, GroupContent);
        }
    }
    // Entered under the composition's own name, which may differ from the described one when the
    // callback supplied the target.
    mComps[comp->name()] = comp;
}

void ZE1_TemplateConstructor::constructAssets() {
    mSources.clear();
    const auto* reader = dynamic_cast<const ZE1_ConfigUtils*>(mConfig->configUtils());
    if (reader == nullptr) return;
    // A dynamic template places its user files itself (over its source compositions); pairing
    // them with its replaceable assets would show the user's first file in its placeholder.
    const bool dynamic = (mConfig->templateType() & TemplateTypeDynamic) != 0;
    TemplateAssetLoader loader(mManager, mConfig,
                               dynamic ? TemplateAssetLoader::UserFiles::ByKeyOnly
                                       : TemplateAssetLoader::UserFiles::ByPosition);
    for (const auto& entry : reader->assets()) {
        if (entry.second == nullptr) continue;
        std::string id;
        if (entry.second->sourceType == TemplateAssetLoader::kAssetText) {
            // A text asset that no text layer shows has nothing to draw it with.
            const auto shown = mTextLayers.find(entry.second->key);
            if (shown == mTextLayers.end()) continue;
            id = constructText(*entry.second, shown->second);
        } else {
            id = loader.load(*entry.second);
        }
        // Results are keyed by source id, not by asset key. An empty id, or one the manager does
        // not know, adds no entry.
        AVSource* source = id.empty() ? nullptr : mManager->source(id);
        if (source != nullptr) mSources[id] = source;
    }
}

std::string ZE1_TemplateConstructor::constructText(const TemplateAsset& asset,
                                                   RenderTextLayer* layer) {
    if (layer == nullptr || !layer->provider()) return std::string();
    JsonDocument description;
    if (!asset.textAnim.empty() && ZE1_FrameData::Load(mConfig, asset.textAnim, description) &&
        description.IsObject()) {
        ZE1_TextConstructor::ConstructText(layer, mConfig, description);
    } else {
        ZELogWarn("Text '%s': no text description in \"%s\"; the text keeps its defaults",
                  asset.key.c_str(), asset.textAnim.c_str());
    }
    // The layer drew through a source of its own until now: the asset's source takes over the
    // same provider, and the one it leaves goes.
    AVSource* previous = layer->boundSource();
    // The id is kept as a string because the old source is looked up again by id once the layer
    // has been switched.
    const std::string previousId = previous != nullptr ? previous->key() : std::string();
    const std::string id =
        mManager->createTextSource(layer->provider(), asset.key, asset.assetJson);
    if (id.empty()) {
        // Without a new source the layer is bound to its previous one again, and the empty id
        // tells the caller to record nothing.
        if (!previousId.empty()) layer->setSourceID(previousId, true);
        return id;
    }
    AVSource* source = mManager->source(id);
    // One zero dimension is enough to replace both: a source of 0 by 200 with an asset of 300 by
    // 100 becomes 300 by 100.
    if (source != nullptr && (source->width(false) == 0 || source->height(false) == 0)) {
        source->setSize(Vec2i(asset.width, asset.height));
    }
    layer->setSourceID(id, true);
    // The layer must have moved to the new source before this test, or it would still count as a
    // user of the old one. Equal ids mean the source in use is the old one, and a source that
    // others share stays.
    if (!previousId.empty() && previousId != id) {
        AVSource* orphan = mManager->source(previousId);
        if (orphan != nullptr && orphan->noneUseThisSource())
            mManager->removeSource(previousId, true);
    }
    // Has to follow ConstructText, which rewrites the documents from the style and would undo
    // these marks.
    if (!asset.replaceable) ZE1_TextConstructor::MarkFixedText(layer);
    return id;
}

}  // namespace Tolvane::Core
