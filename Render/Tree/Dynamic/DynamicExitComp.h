// The exit of a dynamic template: a segment that closes the assembled video (role
// kDynamicElementExit).
#pragma once

#include "Render/Tree/Dynamic/DynamicSegmentComp.h"

namespace Tolvane::Core {

class DynamicExitComp : public DynamicSegmentComp {
public:
    DynamicExitComp(RenderComp* parent, const std::string& name);
    DynamicExitComp(const DynamicExitComp& other);
    DynamicExitComp(DynamicExitComp* other, std::map<std::string, std::string>& sourceIds);

    // Duplicates keep the class, so that they find and fill their source compositions too.
    RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds) override;
};

}  // namespace Tolvane::Core
