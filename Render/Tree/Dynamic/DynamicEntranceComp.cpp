/*
 * Builds and copies entrance segments; DynamicSegmentComp finds and fills the source compositions,
 * and the constructors here add only the role.
 */
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"

namespace Tolvane::Core {

DynamicEntranceComp::DynamicEntranceComp(RenderComp* parent, const std::string& name)
    : DynamicSegmentComp(parent, name) {
    // The segment constructor has already set kDynamicElementSegment, so the entrance role has to
    // be assigned afterwards, in the body.
    setDynamicElement(kDynamicElementEntrance);
}

DynamicEntranceComp::DynamicEntranceComp(const DynamicEntranceComp& other)
    : DynamicSegmentComp(other) {
    setDynamicElement(kDynamicElementEntrance);
}

DynamicEntranceComp::DynamicEntranceComp(DynamicEntranceComp* other,
                                         std::map<std::string, std::string>& sourceIds)
    : DynamicSegmentComp(other, sourceIds) {
    setDynamicElement(kDynamicElementEntrance);
}

RenderComp* DynamicEntranceComp::duplicateWithSources(
    std::map<std::string, std::string>& sourceIds) {
    return new DynamicEntranceComp(this, sourceIds);
}

}  // namespace Tolvane::Core
