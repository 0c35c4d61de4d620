#include "Render/Geometry/FrameWork.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Render/Common/NumericSetting.h"
#include "Render/Common/WorkLimits.h"
#include "Render/GPU/CoverageSortWork.h"
#include "Render/Geometry/UnionBudget.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kBoundVariable = "TOLVANE_MAX_FRAME_WORK";

thread_local bool tCounting = false;
thread_local double tCoverageWork = 0.0;
// The work of the union's measures taken in the frame.
thread_local double tMeasureWork = 0.0;
thread_local double tBound = static_cast<double>(WorkLimits::kMaxFrameWork);
thread_local std::string tFailure;
// The drawing of the coverage taken last: the one whose resolve counts its sorting now.
thread_local std::string tDrawing;

// The frame's work so far: coverages, measures and unions.
double Spent() { return tCoverageWork + tMeasureWork + UnionBudget::frameWork(); }

std::string Refusal(const std::string& drawing) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%.4g", tBound);
    return std::string("one frame would take more drawing work than ") + bound + " units (its " +
           drawing + " passes the bound; " + kBoundVariable + " sets another)";
}

// Adds the sorting the last coverages counted as they were resolved to the frame's work (all
// that was allowed where it passed that: the frame then fails, naming that coverage's drawing),
// and allows the next ones what is left of the bound.
void FoldSortWork() {
    if (!tCounting) return;
    tCoverageWork += CoverageSortWork::taken() * WorkLimits::kCoverageWorkScale;
    if (CoverageSortWork::passed() && tFailure.empty()) tFailure = Refusal(tDrawing);
    const double left = tBound - Spent();
    CoverageSortWork::start(left / WorkLimits::kCoverageWorkScale);
}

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
    tMeasureWork = 0.0;
    tFailure.clear();
    tDrawing.clear();
    tBound = BoundFor(std::getenv(kBoundVariable));
    CoverageSortWork::start(std::numeric_limits<double>::infinity());
}

void FrameWork::endFrame() {
    FoldSortWork();
    tCounting = false;
    // Outside a frame nothing is bounded.
    CoverageSortWork::start(std::numeric_limits<double>::infinity());
}

bool FrameWork::takeCoverage(double estimate, const std::string& drawing) {
    if (!tCounting) return true;
    FoldSortWork();
    if (!tFailure.empty()) return false;
    const double work = estimate * WorkLimits::kCoverageWorkScale;
    if (work >= 0.0 && Spent() + work <= tBound) {
        tCoverageWork += work;
        // Its resolve may sort for what is left.
        tDrawing = drawing;
        FoldSortWork();
        return true;
    }
    tFailure = Refusal(drawing);
    return false;
}

bool FrameWork::takeMeasures(double work, const std::string& drawing) {
    if (!tCounting) return true;
    FoldSortWork();
    if (!tFailure.empty()) return false;
    // Already done: taken whole, and the frame fails where it passes the bound.
    tMeasureWork += work;
    if (Spent() <= tBound) return true;
    tFailure = Refusal(drawing);
    return false;
}

bool FrameWork::failed() {
    FoldSortWork();
    return tCounting && !tFailure.empty();
}

const std::string& FrameWork::failure() {
    FoldSortWork();
    return tFailure;
}

double FrameWork::frameWork() {
    FoldSortWork();
    return Spent();
}

double FrameWork::bound() { return tBound; }

}  // namespace Tolvane::Core
