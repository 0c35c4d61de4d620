/*
 * Keeps a running total of work per thread and admits a request only if it fits the frame's
 * remaining budget, between startFrame and endFrame.
 */
#include "Render/Geometry/UnionBudget.h"

#include <limits>

#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

namespace {

thread_local bool tCounting = false;
thread_local double tFrameWork = 0.0;
thread_local double tBudget = static_cast<double>(WorkLimits::kMaxFrameUnionWork);

}  // namespace

void UnionBudget::startFrame() { startFrame(static_cast<double>(WorkLimits::kMaxFrameUnionWork)); }

void UnionBudget::startFrame(double budget) {
    tCounting = true;
    tFrameWork = 0.0;
    // A negative or NaN budget fails the comparison and becomes 0.
    tBudget = budget >= 0.0 ? budget : 0.0;
}

// The total stays readable through frameWork until the next startFrame.
void UnionBudget::endFrame() { tCounting = false; }

bool UnionBudget::take(double work) {
    if (!tCounting) return true;
    // Written negated so that NaN is refused along with negative work.
    if (!(work >= 0.0)) return false;
    if (work > tBudget - tFrameWork) return false;
    tFrameWork += work;
    return true;
}

double UnionBudget::frameWork() { return tFrameWork; }

double UnionBudget::left() {
    if (!tCounting) return std::numeric_limits<double>::infinity();
    return tBudget - tFrameWork;
}

}  // namespace Tolvane::Core
