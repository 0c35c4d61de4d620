#include "Render/Geometry/UnionBudget.h"

#include <limits>

#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

namespace {

thread_local bool tCounting = false;
thread_local double tFrameWork = 0.0;

}  // namespace

void UnionBudget::startFrame() {
    tCounting = true;
    tFrameWork = 0.0;
}

void UnionBudget::endFrame() { tCounting = false; }

bool UnionBudget::take(double work) {
    if (!tCounting) return true;
    if (!(work >= 0.0)) return false;
    if (work > static_cast<double>(WorkLimits::kMaxFrameUnionWork) - tFrameWork) return false;
    tFrameWork += work;
    return true;
}

double UnionBudget::frameWork() { return tFrameWork; }

double UnionBudget::left() {
    if (!tCounting) return std::numeric_limits<double>::infinity();
    return static_cast<double>(WorkLimits::kMaxFrameUnionWork) - tFrameWork;
}

}  // namespace Tolvane::Core
