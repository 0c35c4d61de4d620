// Keeps the readers' walks over nested compositions finite on hostile templates: the
// compositions on the current path (a composition that contains itself, directly or through
// others, is not entered again), the nesting depth, and budgets of steps and of results for walks
// whose work could otherwise grow exponentially with the nesting. Each kind of refusal is logged
// once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tolvane::Core {

class CompositionWalkGuard {
public:
    // Deepest nesting of compositions a walk follows; real templates nest a few levels.
    static constexpr size_t kMaxCompositionDepth = 64;

    static constexpr size_t kUnlimited = static_cast<size_t>(-1);

    // How many steps `takeStep` and how many results `takeResult` grant in all.
    explicit CompositionWalkGuard(size_t steps = kUnlimited, size_t results = kUnlimited)
        : mSteps(steps), mResults(results) {}

    // Enters comp (any stable address identifying it); false when it is already on the path or
    // the walk is too deep. Every successful enter is matched by one leave.
    bool enter(const void* comp, const std::string& name);
    void leave() { mPath.pop_back(); }

    // Takes one step (or one result) of its budget; false once that is used up.
    bool takeStep();
    bool takeResult();

private:
    bool take(size_t& budget);

    std::vector<const void*> mPath;
    size_t mSteps;
    size_t mResults;
    bool mWarnedCycle = false;
    bool mWarnedDepth = false;
    bool mWarnedBudget = false;
};

}  // namespace Tolvane::Core
