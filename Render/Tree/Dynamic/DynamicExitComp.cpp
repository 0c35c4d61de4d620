/*
 * Builds and copies exit segments, relying on DynamicSegmentComp for the source compositions and
 * setting only the role itself.
 */
#include "Render/Tree/Dynamic/DynamicExitComp.h"

namespace Tolvane::Core {

DynamicExitComp::DynamicExitComp(RenderComp* parent, const std::string& name)
    : DynamicSegmentComp(parent, name) {
    // Must come after the base constructor, which passes kDynamicElementSegment down; without this
    // line a new exit would count as an ordinary segment.
    setDynamicElement(kDynamicElementExit);
}

DynamicExitComp::DynamicExitComp(const DynamicExitComp& other) : DynamicSegmentComp(other) {
    setDynamicElement(kDynamicElementExit);
}

DynamicExitComp::DynamicExitComp(DynamicExitComp* other,
                                 std::map<std::string, std::string>& sourceIds)
    : DynamicSegmentComp(other, sourceIds) {
    setDynamicElement(kDynamicElementExit);
}

RenderComp* DynamicExitComp::duplicateWithSources(std::map<std::string, std::string>& sourceIds) {
    return new DynamicExitComp(this, sourceIds);
}

}  // namespace Tolvane::Core
