/*
 * Builds and copies the parts of a dynamic template: RenderComp takes the name, size and nesting,
 * and this class adds the role, entrance duration and stacking style, which both kinds of copy
 * carry over.
 */
#include "Render/Tree/Dynamic/DynamicComp.h"

namespace Tolvane::Core {

DynamicComp::DynamicComp(RenderComp* parent, const std::string& name, DynamicElementType element)
    : RenderComp(parent, name), mDynamicElement(element) {}

// A negative frame count becomes 0 before the cast; -1 turned into unsigned long would be an
// enormous length.
DynamicComp::DynamicComp(RenderComp* parent, int width, int height, int frames,
                         const std::string& name, DynamicElementType element)
    : RenderComp(parent, width, height, static_cast<unsigned long>(frames < 0 ? 0 : frames), name),
      mDynamicElement(element) {}

DynamicComp::DynamicComp(const DynamicComp& other)
    : RenderComp(other),
      mEntranceDuration(other.mEntranceDuration),
      mDynamicStyle(other.mDynamicStyle),
      mDynamicElement(other.mDynamicElement) {}

DynamicComp::DynamicComp(DynamicComp* other, std::map<std::string, std::string>& sourceIds)
    : RenderComp(other, sourceIds),
      mEntranceDuration(other->mEntranceDuration),
      mDynamicStyle(other->mDynamicStyle),
      mDynamicElement(other->mDynamicElement) {}

RenderComp* DynamicComp::duplicateWithSources(std::map<std::string, std::string>& sourceIds) {
    return new DynamicComp(this, sourceIds);
}

}  // namespace Tolvane::Core
