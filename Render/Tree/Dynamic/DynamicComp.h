// A composition of a dynamic template: a part (background, foreground, entrance, exit, segment
// or user-media source) from which the render context assembles the main composition around
// the user's files. It carries its role, the frames its placement moves the running time by
// (mEntranceDuration, at the template's rate, may be negative) and its stacking style. Built by
// the importers and registered with the render manager; the render context draws duplicates of
// it, never the part itself.
#pragma once

#include <map>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Dynamic/DynamicElementType.h"

namespace Tolvane::Core {

class DynamicComp : public RenderComp {
public:
    DynamicComp(RenderComp* parent, const std::string& name, DynamicElementType element);
    DynamicComp(RenderComp* parent, int width, int height, int frames, const std::string& name,
                DynamicElementType element);
    DynamicComp(const DynamicComp& other);
    // The copy whose nested sources are shared through sourceIds.
    DynamicComp(DynamicComp* other, std::map<std::string, std::string>& sourceIds);

    bool isDynamic() const override { return true; }
    // The part is described by the dynamic section of the template, not by its own JSON.
    void loadFromJson(const JsonValue&, Config*) override {}
    RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds) override;

    int entranceDuration() const { return mEntranceDuration; }
    void setEntranceDuration(int frames) { mEntranceDuration = frames; }
    DynamicStyle getDynamicStyle() const { return mDynamicStyle; }
    void setDynamicStyle(DynamicStyle style) { mDynamicStyle = style; }
    DynamicElementType dynamicElement() const { return mDynamicElement; }

protected:
    void setDynamicElement(DynamicElementType element) { mDynamicElement = element; }

private:
    int32_t mEntranceDuration = 0;
    DynamicStyle mDynamicStyle = kDynamicStyleOnTop;
    DynamicElementType mDynamicElement;
};

}  // namespace Tolvane::Core
