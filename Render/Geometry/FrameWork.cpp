#include "Render/Geometry/FrameWork.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Render/Common/NumericSetting.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/UnionBudget.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kBoundVariable = "TOLVANE_MAX_FRAME_WORK";

thread_local bool tCounting = false;
thread_local double tCoverageWork = 0.0;
thread_local double tBound = static_cast<double>(WorkLimits::kMaxFrameWork);
thread_local std::string tFailure;

}  // namespace

double FrameWork::BoundFor(const char* value) {
    // A value set but unusable ("abc", "0", "nan", "1e400", empty) is named in a warning line
    // once, and the stated bound stands.
    static const NumericSetting setting(kBoundVariable, NumericSetting::Kind::kPositive,
                                        std::numeric_limits<double>::infinity(), "work units");
    return setting.valueOf(value, static_cast<double>(WorkLimits::kMaxFrameWork));
}

void FrameWork::startFrame() {
    tCounting = true;
    tCoverageWork = 0.0;
    tFailure.clear();
    tBound = BoundFor(std::getenv(kBoundVariable));
}

void FrameWork::endFrame() { tCounting = false; }

bool FrameWork::takeCoverage(double estimate, const std::string& drawing) {
    if (!tCounting) return true;
    if (!tFailure.empty()) return false;
    const double work = estimate * WorkLimits::kCoverageWorkScale;
    if (work >= 0.0 && tCoverageWork + work + UnionBudget::frameWork() <= tBound) {
        tCoverageWork += work;
        return true;
    }
    char bound[32];
    std::snprintf(bound, sizeof bound, "%.4g", tBound);
    tFailure = std::string("one frame would take more drawing work than ") + bound +
               " units (its " + drawing + " passes the bound; " + kBoundVariable + " sets another)";
    return false;
}

bool FrameWork::failed() { return tCounting && !tFailure.empty(); }

const std::string& FrameWork::failure() { return tFailure; }

double FrameWork::frameWork() { return tCoverageWork + UnionBudget::frameWork(); }

double FrameWork::bound() { return tBound; }

}  // namespace Tolvane::Core
