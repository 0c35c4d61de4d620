// The entrance of a dynamic template: a segment that opens the assembled video (role
// kDynamicElementEntrance).
#pragma once

#include "Render/Tree/Dynamic/DynamicSegmentComp.h"

namespace Tolvane::Core {

class DynamicEntranceComp : public DynamicSegmentComp {
public:
    DynamicEntranceComp(RenderComp* parent, const std::string& name);
    DynamicEntranceComp(const DynamicEntranceComp& other);
    DynamicEntranceComp(DynamicEntranceComp* other, std::map<std::string, std::string>& sourceIds);

    // Duplicates keep the class, so that they find and fill their source compositions too.
    RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds) override;
};

}  // namespace Tolvane::Core
