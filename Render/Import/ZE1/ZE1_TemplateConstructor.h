// Builds a ZE1 template (config.json, read into a Config by the ZE1 reader) into a render
// manager: one composition per "comps" element with its layers bottom to top (a dynamic
// template: one per object of its categories, kept in the category lists, with their
// "offsets"), then one source per asset through the manager's source registry (a text asset:
// its layer's text from the asset's "text_anim" data file, then a text source on that layer's
// provider), order-independent
// transparency where the template asks for it, and for templates older than 1.4 the collapse
// rule: layers showing a media file drop their collapse-transformations flag.
//
// Two compositions of one name: the first is built, the second skipped with a warning. The main
// composition is built into what the callback gives (the manager itself without a callback); a
// callback that gives nothing leaves the main composition out with a log line. The compositions,
// layers and sources it makes belong to the manager; the object keeps only working maps and the
// dynamic category lists.
#pragma once

#include <rapidjson/document.h>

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
struct TemplateAsset;

class ZE1_TemplateConstructor {
public:
    // Supplies the composition that the template's main composition is built into.
    using MainCompCallback = std::function<RenderComp*(RenderManager*, const std::string&)>;

    // Builds everything; ok() tells whether the description was read and built.
    ZE1_TemplateConstructor(RenderManager* manager, Config* config,
                            MainCompCallback callback = MainCompCallback());

    bool ok() const { return mOk; }
    const std::map<std::string, RenderComp*>& comps() const { return mComps; }
    const std::map<std::string, AVSource*>& sources() const { return mSources; }

    // The compositions of a dynamic template by category (empty or null for a normal one).
    const std::vector<DynamicSourceComp*>& dynamicSourceComps() const {
        return mDynamic.dynamicSourceComps();
    }
    const std::vector<DynamicSegmentComp*>& segmentComps() const { return mDynamic.segmentComps(); }
    DynamicEntranceComp* entranceComp() const { return mDynamic.entranceComp(); }
    DynamicExitComp* exitComp() const { return mDynamic.exitComp(); }
    DynamicComp* foregroundComp() const { return mDynamic.foregroundComp(); }
    DynamicComp* backgroundComp() const { return mDynamic.backgroundComp(); }

    // Fills one composition from its object: "fps" (absent: the manager's rate), "duration"
    // (frames), "size" (two integers) and "layers" (bottom to top); enters it in comps().
    void constructComp(RenderComp* comp, const JsonValue& object);

private:
    void constructTemplate(const MainCompCallback& callback);
    void constructComps(const JsonValue& root, const MainCompCallback& callback);
    bool constructDynamicComps(const JsonValue& root);
    // True (with a warning) when a composition of this name was already built or registered.
    bool isDuplicate(const std::string& name) const;
    void constructAssets();
    // The text steps of a text asset shown by a text layer; the source id, or empty.
    std::string constructText(const TemplateAsset& asset, RenderTextLayer* layer);
    void applyCollapseRule(RenderComp* comp) const;

    RenderManager* mManager;
    Config* mConfig;
    bool mOk = false;
    std::map<std::string, AVSource*> mSources;
    std::map<std::string, RenderComp*> mComps;
    // Text layers by the asset key they show; a later layer of the same key replaces the entry.
    std::map<std::string, RenderTextLayer*> mTextLayers;
    DynamicCompCategories mDynamic;
};

}  // namespace Tolvane::Core
