// The main composition of a filter template built into a host tree. Its only difference from a
// composition is its clock: the host time wraps round the filter's own length, so a filter loops
// for as long as it is shown.
#pragma once

#include <string>

#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

class FilterMainComp : public RenderComp {
public:
    // Registered with the tree under the name, as every composition is.
    FilterMainComp(RenderComp* parent, const std::string& name);
    ~FilterMainComp() override;

    // The time modulo the composition's length becomes the current time; always true.
    bool setCurrentCompTime(const TimeUnit& time) override;
};

}  // namespace Tolvane::Core
