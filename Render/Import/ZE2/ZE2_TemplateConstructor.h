// Builds a ZE2 template (ze.json, read into a Config) into a render manager: one composition per
// "comps" element with its layers (a dynamic template: one per object of its categories, kept in
// the category lists, with their "offsets"), one source per asset through the manager's source
// registry, order-independent transparency where the template asks for it, and the animation
// overlay "datas/animation.json". A text asset becomes the text source of the first text layer
// whose "s" names it, over that layer's provider, with the asset's box options ("ui") on every
// Source Text document. The compositions, layers and sources it makes belong to the
// manager; the object keeps only working maps and the dynamic category lists.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/DynamicCompCategories.h"

namespace Tolvane::Core {

class AVSource;
class Config;
class DynamicComp;
class DynamicEntranceComp;
class DynamicExitComp;
class DynamicSegmentComp;
class DynamicSourceComp;
class RenderComp;
class RenderManager;
class RenderTextLayer;
class TemplateAssetLoader;
struct TemplateAsset;

class ZE2_TemplateConstructor {
public:
    // Supplies the composition that the template's main composition is built into.
    using MainCompCallback = std::function<RenderComp*(RenderManager*, const std::string&)>;

    // Builds everything; ok() tells whether a tree was built.
    ZE2_TemplateConstructor(RenderManager* manager, Config* config,
                            MainCompCallback callback = MainCompCallback());

    bool ok() const { return mOk; }
    const std::map<std::string, RenderComp*>& comps() const { return mComps; }
    const std::map<std::string, AVSource*>& sources() const { return mSources; }
    const std::map<int64_t, std::string>& compIdNames() const { return mCompIdNames; }

    // The compositions of a dynamic template by category (empty or null for a normal one):
    // "sources" and "segments" in creation order, the last of each single category.
    const std::vector<DynamicSourceComp*>& dynamicSourceComps() const {
        return mDynamic.dynamicSourceComps();
    }
    const std::vector<DynamicSegmentComp*>& segmentComps() const { return mDynamic.segmentComps(); }
    DynamicEntranceComp* entranceComp() const { return mDynamic.entranceComp(); }
    DynamicExitComp* exitComp() const { return mDynamic.exitComp(); }
    DynamicComp* foregroundComp() const { return mDynamic.foregroundComp(); }
    DynamicComp* backgroundComp() const { return mDynamic.backgroundComp(); }

    // Text layers by the source id they name ("s"); the first layer keeps an id.
    using TextLayers = std::map<std::string, RenderTextLayer*>;

    // Fills one composition from its object: "fps", "duration" (frames), "size" (two integers)
    // and "layers" (bottom to top). Text layers are entered in textLayers when it is given.
    static void ConstructComp(RenderComp* comp, const JsonValue& json,
                              TextLayers* textLayers = nullptr);

private:
    bool constructComps(const JsonValue& root, const MainCompCallback& callback);
    bool constructDynamicComps(const JsonValue& root);
    void constructDynamicComp(const JsonValue& element,
                              const std::function<RenderComp*(const std::string&)>& make);
    // True when a composition of this name was already built or registered (warns).
    bool isDuplicate(const std::string& name) const;
    void recordId(const JsonValue& element, const std::string& name);
    void constructAssets();
    // The text source of a text asset over the provider of the layer that shows it; empty when
    // no layer shows it.
    std::string constructText(const TemplateAsset& asset, TemplateAssetLoader& loader);
    void applyAnimationOverlay();

    Config* mConfig;
    RenderManager* mManager;
    bool mOk = false;
    std::map<std::string, RenderComp*> mComps;
    std::map<std::string, AVSource*> mSources;
    std::map<int64_t, std::string> mCompIdNames;
    TextLayers mTextLayers;
    DynamicCompCategories mDynamic;
};

}  // namespace Tolvane::Core
