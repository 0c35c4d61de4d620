/*
 * Keeps a per-thread running sum and a flag that latches once the sum exceeds the limit; the units
 * that cross it are still counted.
 */
#include "Render/GPU/CoverageSortWork.h"

#include <limits>

namespace Tolvane::Core {

namespace {

thread_local double tAllowed = std::numeric_limits<double>::infinity();
thread_local double tTaken = 0.0;
thread_local bool tPassed = false;

}  // namespace

void CoverageSortWork::start(double allowed) {
    // NaN fails this comparison and so allows 0, like a negative.
    tAllowed = allowed >= 0.0 ? allowed : 0.0;
    tTaken = 0.0;
    tPassed = false;
}

bool CoverageSortWork::take(double units) {
    tTaken += units;
    if (tTaken > tAllowed) tPassed = true;
    return !tPassed;
}

double CoverageSortWork::taken() { return tTaken; }

bool CoverageSortWork::passed() { return tPassed; }

}  // namespace Tolvane::Core
