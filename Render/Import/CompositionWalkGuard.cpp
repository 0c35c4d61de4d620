/*
 * Bounds a recursive walk with a path of entered compositions and two countdown budgets. A refused
 * enter pushes nothing, so leave must be called only after an enter that returned true.
 */
#include "Render/Import/CompositionWalkGuard.h"

#include <algorithm>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

bool CompositionWalkGuard::enter(const void* comp, const std::string& name) {
    // Only the current path is searched, so a composition may be entered again once it has been
    // left, for instance by two sibling layers.
    if (std::find(mPath.begin(), mPath.end(), comp) != mPath.end()) {
        if (!mWarnedCycle)
            ZELogWarn("Composition %s contains itself; not entered again", name.c_str());
        mWarnedCycle = true;
        return false;
    }
    if (mPath.size() >= kMaxCompositionDepth) {
        if (!mWarnedDepth)
            ZELogWarn("Compositions nested deeper than %zu; %s not entered", kMaxCompositionDepth,
                      name.c_str());
        mWarnedDepth = true;
        return false;
    }
    mPath.push_back(comp);
    return true;
}

bool CompositionWalkGuard::takeStep() { return take(mSteps); }
bool CompositionWalkGuard::takeResult() { return take(mResults); }

bool CompositionWalkGuard::take(size_t& budget) {
    if (budget == 0) {
        // Steps and results share this flag, so when both budgets run out only the first is
        // logged.
        if (!mWarnedBudget) ZELogWarn("Template walk too large; the rest of it is skipped");
        mWarnedBudget = true;
        return false;
    }
    // The unlimited value is never counted down and so never reaches zero.
    if (budget != kUnlimited) --budget;
    return true;
}

}  // namespace Tolvane::Core
