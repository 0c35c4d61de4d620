// Builds a normal ZE2 template (ze.json, read into a Config) into a render manager: one
// composition per "comps" element with its layers, one source per asset through the manager's
// source registry, order-independent transparency where the template asks for it, and the
// animation overlay "datas/animation.json". The compositions, layers and sources it makes belong
// to the manager; the object keeps only working maps.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Tolvane::Core {

class AVSource;
class Config;
class RenderComp;
class RenderManager;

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

    // Fills one composition from its object: "fps", "duration" (frames), "size" (two integers)
    // and "layers" (bottom to top).
    static void ConstructComp(RenderComp* comp, const rapidjson::Value& json);

private:
    bool constructComps(const rapidjson::Value& root, const MainCompCallback& callback);
    void constructAssets();
    void applyAnimationOverlay();

    Config* mConfig;
    RenderManager* mManager;
    bool mOk = false;
    std::map<std::string, RenderComp*> mComps;
    std::map<std::string, AVSource*> mSources;
    std::map<int64_t, std::string> mCompIdNames;
};

}  // namespace Tolvane::Core
