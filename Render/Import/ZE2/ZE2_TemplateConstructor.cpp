/*
 * Builds a template's render tree while the object is being constructed: compositions and their
 * layers first, then the sources of the assets, then the finishing call on each composition and
 * last the overlay animation. The order matters, because building compositions collects the text
 * layers that constructText searches by asset key and the ids that applyAnimationOverlay passes
 * on. Failures before or during the composition step end the constructor early, and mOk is set
 * only after all the steps have run.
 */
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"

#include <memory>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileTable.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Import/CompositionHeader.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateAssetLoader.h"
#include "Render/Import/ZE2/ZE2_AnimationConstructor.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils_Dynamic.h"
#include "Render/Import/ZE2/ZE2_LayerConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVFileType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

namespace {

// The attribute-settings bit that switches order-independent transparency on.
constexpr int kAttrOrderIndependentTransparency = 0x1;

}  // namespace

ZE2_TemplateConstructor::ZE2_TemplateConstructor(RenderManager* manager, Config* config,
                                                 MainCompCallback callback)
    : mConfig(config), mManager(manager) {
    if (manager == nullptr || config == nullptr) return;
    if (!manager->valid()) {
        // An invalid manager registers no composition: whatever was built would be unowned.
        ZELogError("Error ze2 template constructor: the render manager is invalid");
        return;
    }
    JsonDocument doc;
    if (!JsonReader::Parse(config->configContent(), doc) || !doc.IsObject()) {
        ZELogError("Error ze2 template constructor");
        return;
    }
    // The template type is a set of bits, so the dynamic route is taken whenever its bit is
    // present, whatever else is set. The callback for the main composition plays no part on that
    // route.
    const bool built = (config->templateType() & TemplateTypeDynamic) != 0
                           ? constructDynamicComps(doc)
                           : constructComps(doc, callback);
    if (!built) return;
    constructAssets();
    const bool oit = (config->attrSettings() & kAttrOrderIndependentTransparency) != 0;
    // Runs after constructAssets, so that contentLoaded is called once the sources have been made.
    for (const auto& entry : mComps) {
        entry.second->setOITBlend(oit);
        entry.second->contentLoaded();
    }
    applyAnimationOverlay();
    // Reached even when the overlay step found no file or could not use it, since that step
    // returns no result.
    mOk = true;
}

bool ZE2_TemplateConstructor::constructComps(const JsonValue& root,
                                             const MainCompCallback& callback) {
    const JsonValue* comps = JsonReader::GetArray(root, "comps");
    // A template without a "comps" array counts as built, and the constructor carries on with the
    // assets.
    if (comps == nullptr) return true;
    const std::string mainName = mConfig->mainCompName();
    for (const JsonValue& element : comps->GetArray()) {
        std::string name;
        if (!element.IsObject() || !JsonReader::GetString(element, "name", name)) continue;
        // The main name is not looked up in the manager, because its composition comes from the
        // callback or is the manager itself and may already be known there.
        if (mComps.count(name) != 0 || (name != mainName && isDuplicate(name))) {
            ZELogWarn("Composition '%s' is described twice; the second is skipped", name.c_str());
            continue;
        }
        RenderComp* comp = nullptr;
        if (name == mainName) {
            comp = callback ? callback(mManager, name) : mManager;
            if (comp == nullptr) {
                ZELogError("No composition to build the main composition '%s' into", name.c_str());
                // Ends the whole build, not just this element. Compositions made earlier in the
                // loop stay where they are, but assets and overlay are not processed.
                return false;
            }
        } else {
            comp = new RenderComp(mManager, name);
            // Asking the manager for the name shows whether the new composition was registered. If
            // something else or nothing comes back, the manager does not hold it, so it is deleted
            // here.
            if (mManager->comp(name) != comp) {
                ZELogWarn("Composition '%s' could not be registered; skipped", name.c_str());
                delete comp;
                continue;
            }
        }
        ConstructComp(comp, element, &mTextLayers);
        // The key is the composition's own name, which for a composition supplied by the callback
        // need not be the "name" in the JSON; recordId keeps the JSON name.
        mComps[comp->name()] = comp;
        recordId(element, name);
    }
    return true;
}

bool ZE2_TemplateConstructor::isDuplicate(const std::string& name) const {
    return mComps.count(name) != 0 || mManager->comp(name) != nullptr;
}

void ZE2_TemplateConstructor::recordId(const JsonValue& element, const std::string& name) {
    int64_t id = 0;
    const JsonValue* idValue = JsonReader::Find(element, "id");
    // Ids that are not integers are not recorded, so the overlay gets no name for them. If two
    // compositions carry the same id, the later name replaces the earlier.
    if (idValue != nullptr && JsonReader::IsInteger(*idValue) &&
        JsonReader::ToInt64(*idValue, id)) {
        mCompIdNames[id] = name;
    }
}

bool ZE2_TemplateConstructor::constructDynamicComps(const JsonValue& root) {
    const auto* reader = dynamic_cast<const ZE2_ConfigUtils_Dynamic*>(mConfig->configUtils());
    // A missing reader or a fill type of zero or less becomes 0; without the test, -1 would turn
    // into 4294967295 in the cast.
    const uint32_t fillType =
        reader != nullptr && reader->fillType() > 0 ? static_cast<uint32_t>(reader->fillType()) : 0;
    return mDynamic.build(
        mManager, *mConfig, root, fillType,
        [this](const JsonValue& element, const DynamicCompCategories::MakeComp& make) {
            constructDynamicComp(element, make);
        });
}

void ZE2_TemplateConstructor::constructDynamicComp(
    const JsonValue& element, const std::function<RenderComp*(const std::string&)>& make) {
    std::string name;
    if (!JsonReader::GetString(element, "name", name)) return;
    // A second composition of a name would be refused by the manager's registry and left
    // unowned: it is not made at all.
    if (isDuplicate(name)) {
        ZELogWarn("Composition '%s' is described twice; the second is skipped", name.c_str());
        return;
    }
    // Called only after the name has passed the duplicate check, so a skipped element creates
    // nothing.
    RenderComp* comp = make(name);
    ConstructComp(comp, element, &mTextLayers);
    mComps[comp->name()] = comp;
    recordId(element, name);
}

void ZE2_TemplateConstructor::ConstructComp(RenderComp* comp, const JsonValue& json,
                                            TextLayers* textLayers) {
    if (comp == nullptr || !json.IsObject()) return;
    double fps = 0.0;
    // Has to come before the layers, which convert their times with the parent's frame rate. The
    // limits are exclusive, and NaN fails both comparisons, so a bad value leaves the present rate
    // in place.
    if (JsonReader::GetDouble(json, "fps", fps) && fps > 0.0 && fps < 1e6) comp->setFrameRate(fps);
    ApplyCompositionDurationAndSize(*comp, json);
    const JsonValue* layers = JsonReader::GetArray(json, "layers");
    if (layers == nullptr) return;
    for (const JsonValue& element : layers->GetArray()) {
        RenderLayer* layer = ZE2_LayerConstructor::ConstructLayer(comp, element);
        if (layer == nullptr) continue;
        comp->addLayer(layer, false, GroupContent);
        auto* text = dynamic_cast<RenderTextLayer*>(layer);
        // Files the layer under the source id it has at this point, the value constructText later
        // compares with an asset's key. Callers that pass null for textLayers get the layers
        // without this record.
        if (textLayers != nullptr && text != nullptr) textLayers->emplace(text->sourceID(), text);
    }
}

void ZE2_TemplateConstructor::constructAssets() {
    mSources.clear();
    auto* reader = dynamic_cast<ZE2_ConfigUtils*>(mConfig->configUtils());
    if (reader == nullptr) return;
    TemplateAssetLoader loader(mManager, mConfig);
    // Text assets take their own route because their source is built on the provider of an
    // existing layer; the others need just the loader. An id enters mSources only if the manager
    // really finds a source for it.
    for (const auto& entry : reader->getAssets()) {
        if (!entry.second) continue;
        const TemplateAsset& asset = *entry.second;
        std::string id;
        if (asset.sourceType == TemplateAssetLoader::kAssetText) {
            id = constructText(asset, loader);
        } else {
            id = loader.load(asset);
        }
        AVSource* source = id.empty() ? nullptr : mManager->source(id);
        if (source != nullptr) mSources[id] = source;
    }
    // A text layer whose "s" names no source still holds its text: it keeps the text source
    // made with it rather than show nothing.
    for (const auto& entry : mTextLayers) {
        RenderTextLayer* layer = entry.second;
        AVSource* own = layer->boundSource();
        // Layers whose named source exists are left alone, as are those with no source of their
        // own to fall back on. This pass must follow the loop above, or text sources still to be
        // loaded would look missing.
        if (own == nullptr || mManager->source(entry.first) != nullptr) continue;
        ZELogWarn("Text layer '%s': no text asset '%s'; it shows its own text",
                  layer->layerID().c_str(), entry.first.c_str());
        layer->setSourceID(own->key(), true);
    }
}

std::string ZE2_TemplateConstructor::constructText(const TemplateAsset& asset,
                                                   TemplateAssetLoader& loader) {
    const auto shown = mTextLayers.find(asset.key);
    if (shown == mTextLayers.end() || !shown->second->provider()) {
        ZELogWarn("Text asset '%s' is shown by no text layer; no source", asset.key.c_str());
        return std::string();
    }
    RenderTextLayer* layer = shown->second;
    const std::shared_ptr<TextSourceProvider> provider = layer->provider();
    AVSource* own = layer->boundSource();
    // The key is copied now because the layer is bound to another source further down, and the old
    // one may then be removed.
    const std::string ownId = own != nullptr ? own->key() : std::string();
    const std::string id = loader.loadText(asset, provider);
    if (id.empty()) return id;

    JsonDocument description;
    const JsonValue* ui = nullptr;
    // A description that does not parse, or has no "ui" object, is no failure: the text stream
    // gets the defaults and the source is kept.
    if (JsonReader::Parse(asset.assetJson, description) && description.IsObject()) {
        ui = JsonReader::GetObject(description, "ui");
    }
    if (ui != nullptr) {
        ZE2_ValueLoader::loadTextUi(*ui, provider->sourceTextStream());
    } else {
        ZE2_ValueLoader::loadTextDefaults(provider->sourceTextStream());
    }
    // The layer drew through the source made with it until now: the asset's source takes over
    // the same provider, and the one it leaves goes.
    layer->setSourceID(id, true);
    // The old source is looked up again by its key and removed only if nobody uses it. The test
    // has to come after setSourceID, as the layer was itself a user until then. Comparing the ids
    // protects the new source when both carry the same key.
    AVSource* orphan = !ownId.empty() && ownId != id ? mManager->source(ownId) : nullptr;
    if (orphan != nullptr && orphan->noneUseThisSource()) mManager->removeSource(ownId, true);
    return id;
}

void ZE2_TemplateConstructor::applyAnimationOverlay() {
    std::unique_ptr<FileCodec> file = mConfig->loadDataFile(TemplateFileTable::kOverlayAnimation);
    if (!file) return;
    JsonDocument doc;
    JsonReader::Refusal refusal = JsonReader::Refusal::kNone;
    if (!JsonReader::ParseArray(file->data(), doc, &refusal)) {
        // Past the memory the engine gives a document (or than is left), the file refuses the
        // template as one past the size bound does; a text that is not a list is passed over.
        if (refusal == JsonReader::Refusal::kTooLarge ||
            refusal == JsonReader::Refusal::kOutOfMemory)
            mConfig->refuseDataFile(TemplateFileTable::kOverlayAnimation,
                                    JsonReader::Explain(refusal));
        return;
    }
    // Compositions are identified through the ids gathered by recordId, so this must run after
    // they have been built.
    ZE2_AnimationConstructor::ParseAnimation(mManager, doc, mCompIdNames, mConfig->holdKeyframes());
}

}  // namespace Tolvane::Core
