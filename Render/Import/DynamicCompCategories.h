// The compositions of a dynamic template by category, as both description formats give them:
// "sources", "others", "entrance", "exit", "foreground", "background" and "segments" (each an
// array of composition objects or a single one), then "offsets" with the entrance durations and
// styles of dynamic compositions. The format's constructor reads and fills each composition
// object; this class makes the composition of the category's class and keeps the lists.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class Config;
class DynamicComp;
class DynamicEntranceComp;
class DynamicExitComp;
class DynamicSegmentComp;
class DynamicSourceComp;
class RenderComp;
class RenderManager;

class DynamicCompCategories {
public:
    // Makes the composition of a name in the category's class (registered with the manager).
    using MakeComp = std::function<RenderComp*(const std::string&)>;
    // Builds one composition object of a category: reads its name, makes it, fills it.
    using BuildComp = std::function<void(const JsonValue& element, const MakeComp& make)>;

    // Builds every category of root into manager, which must be a render context (false with a
    // log line otherwise); the main composition takes the Config's size.
    bool build(RenderManager* manager, const Config& config, const JsonValue& root,
               uint32_t fillType, const BuildComp& buildComp);

    // "sources" and "segments" in creation order, the last of each single category.
    const std::vector<DynamicSourceComp*>& dynamicSourceComps() const {
        return mDynamicSourceComps;
    }
    const std::vector<DynamicSegmentComp*>& segmentComps() const { return mSegmentComps; }
    DynamicEntranceComp* entranceComp() const { return mEntranceComp; }
    DynamicExitComp* exitComp() const { return mExitComp; }
    DynamicComp* foregroundComp() const { return mForegroundComp; }
    DynamicComp* backgroundComp() const { return mBackgroundComp; }

private:
    static void buildCategory(const JsonValue& root, const char* key, const BuildComp& buildComp,
                              const MakeComp& make);
    static void applyOffsets(RenderManager* manager, const JsonValue& offsets);

    std::vector<DynamicSourceComp*> mDynamicSourceComps;
    std::vector<DynamicSegmentComp*> mSegmentComps;
    DynamicEntranceComp* mEntranceComp = nullptr;
    DynamicExitComp* mExitComp = nullptr;
    DynamicComp* mForegroundComp = nullptr;
    DynamicComp* mBackgroundComp = nullptr;
};

}  // namespace Tolvane::Core
