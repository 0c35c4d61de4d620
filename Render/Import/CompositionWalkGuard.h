// Keeps the readers' walks over nested compositions finite on hostile templates: the
// compositions on the current path (a composition that contains itself, directly or through
// others, is not entered again), the nesting depth, and a budget of steps for walks whose work
// could otherwise grow exponentially with the nesting. Each kind of refusal is logged once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tolvane::Core {

class CompositionWalkGuard {
public:
    // Deepest nesting of compositions a walk follows; real templates nest a few levels.
    static constexpr size_t kMaxCompositionDepth = 64;

    // budget: how many steps `take` grants in all.
    explicit CompositionWalkGuard(size_t budget = static_cast<size_t>(-1)) : mBudget(budget) {}

    // Enters comp (any stable address identifying it); false when it is already on the path or
    // the walk is too deep. Every successful enter is matched by one leave.
    bool enter(const void* comp, const std::string& name);
    void leave() { mPath.pop_back(); }

    // Takes one step of the budget; false once it is used up.
    bool take();

private:
    std::vector<const void*> mPath;
    size_t mBudget;
    bool mWarnedCycle = false;
    bool mWarnedDepth = false;
    bool mWarnedBudget = false;
};

}  // namespace Tolvane::Core
