/*
 * Builds the compositions of a dynamic template, one category after another, into a render
 * context. For each element the caller's callback receives a small factory; the callback reads the
 * name and fills the composition, while the factory picks the class and records the pointer here.
 * Entrance durations and styles are applied last, because they find their compositions by name and
 * so need all categories built.
 */
#include "Render/Import/DynamicCompCategories.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"

namespace Tolvane::Core {

bool DynamicCompCategories::build(RenderManager* manager, const Config& config,
                                  const JsonValue& root, uint32_t fillType,
                                  const BuildComp& buildComp) {
    // The cast also gives null for a null manager, so both cases end here before anything is
    // built.
    auto* context = dynamic_cast<RenderContext*>(manager);
    if (context == nullptr) {
        ZELogError("A dynamic template is built only into a render context; nothing built");
        return false;
    }
    // The size is set before any composition is made, and only when both sides are positive;
    // otherwise the context keeps the size it has.
    if (config.mainCompWidth() > 0 && config.mainCompHeight() > 0) {
        context->setCompSize(config.mainCompWidth(), config.mainCompHeight());
    }
    // An unknown fill type covers the frame; said once for the template, not per composition.
    if (fillType > DynamicSourceComp::kFillSuperFrame) {
        ZELogWarn("Fill type %u is unknown; sources cover the frame", fillType);
        fillType = DynamicSourceComp::kFillCover;
    }
    buildCategory(root, "sources", buildComp, [&](const std::string& name) -> RenderComp* {
        auto* comp = new DynamicSourceComp(context, name);
        comp->setFillType(fillType);
        mDynamicSourceComps.push_back(comp);
        return comp;
    });
    // These get the plain composition class and are not recorded in any list here; later code
    // reaches them through the manager.
    buildCategory(root, "others", buildComp, [&](const std::string& name) -> RenderComp* {
        return new RenderComp(context, name);
    });
    // If the category holds an array, each element is built but the pointer is overwritten each
    // time, so the last one made is kept. The exit, foreground and background below work the same
    // way.
    buildCategory(root, "entrance", buildComp, [&](const std::string& name) -> RenderComp* {
        mEntranceComp = new DynamicEntranceComp(context, name);
        return mEntranceComp;
    });
    buildCategory(root, "exit", buildComp, [&](const std::string& name) -> RenderComp* {
        mExitComp = new DynamicExitComp(context, name);
        return mExitComp;
    });
    buildCategory(root, "foreground", buildComp, [&](const std::string& name) -> RenderComp* {
        mForegroundComp = new DynamicComp(context, name, kDynamicElementForeground);
        return mForegroundComp;
    });
    buildCategory(root, "background", buildComp, [&](const std::string& name) -> RenderComp* {
        mBackgroundComp = new DynamicComp(context, name, kDynamicElementBackground);
        return mBackgroundComp;
    });
    // Segments are collected in the order of the description.
    buildCategory(root, "segments", buildComp, [&](const std::string& name) -> RenderComp* {
        auto* comp = new DynamicSegmentComp(context, name);
        mSegmentComps.push_back(comp);
        return comp;
    });
    if (const JsonValue* offsets = JsonReader::GetObject(root, "offsets")) {
        applyOffsets(manager, *offsets);
    }
    return true;
}

void DynamicCompCategories::buildCategory(const JsonValue& root, const char* key,
                                          const BuildComp& buildComp, const MakeComp& make) {
    // A missing key builds nothing, a single object is treated like an array of one, and elements
    // that are not objects are skipped.
    const JsonValue* value = JsonReader::Find(root, key);
    if (value == nullptr) return;
    if (value->IsArray()) {
        for (const JsonValue& element : value->GetArray()) {
            if (element.IsObject()) buildComp(element, make);
        }
    } else if (value->IsObject()) {
        buildComp(*value, make);
    }
}

void DynamicCompCategories::applyOffsets(RenderManager* manager, const JsonValue& offsets) {
    for (const auto& member : offsets.GetObject()) {
        RenderComp* comp = manager->comp(JsonReader::Name(member));
        // The isDynamic check guards the static_cast below: names that are unknown, or that belong
        // to plain compositions such as those in "others", are passed over.
        if (comp == nullptr || !comp->isDynamic()) continue;
        auto* dynamic = static_cast<DynamicComp*>(comp);
        int32_t frames = 0;
        // A member is either an object or a bare integer: both {"time": 12} and 12 set an entrance
        // duration of 12 frames, but only the object form can also set a style. Each key is
        // optional and leaves its setting alone when absent.
        if (member.value.IsObject()) {
            int32_t style = 0;
            if (JsonReader::GetInt32(member.value, "time", frames)) {
                dynamic->setEntranceDuration(frames);
            }
            if (JsonReader::GetInt32(member.value, "style", style)) {
                dynamic->setDynamicStyle(static_cast<DynamicStyle>(style));
            }
        } else if (JsonReader::IsInteger(member.value) &&
                   JsonReader::ToInt32(member.value, frames)) {
            dynamic->setEntranceDuration(frames);
        }
    }
}

}  // namespace Tolvane::Core
