/*
 * Decides, holder by holder, whether geometry may stay in memory until the next frame, using a
 * running byte count per thread. The count has two parts: frame bytes, which the outermost
 * startFrame zeroes, and contributor bytes, which outlast frames. keep tests their sum against a
 * bound shared by all threads, and a holder it refuses must call letGo so that its earlier count
 * leaves the total.
 */
#include "Render/Common/KeptGeometry.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "Render/Common/NumericSetting.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
// 2^30 MiB is 2^50 bytes, so multiplying an accepted setting by kMiB cannot overflow int64_t.
constexpr int64_t kMaxMiB = int64_t{1} << 30;

// -1: not set by setBound.
std::atomic<int64_t> gSetBound{-1};

// Frames begun and not yet ended: a tree drawn within another's frame (a picture drawn by a tree
// of its own) counts in that frame.
thread_local int tFrameDepth = 0;
// 0 is no frame: a fresh holding never matches.
thread_local uint64_t tFrame = 0;
thread_local int64_t tFrameBytes = 0;
thread_local int64_t tHeldBytes = 0;
thread_local std::vector<std::pair<const void*, int64_t>> tContributors;
thread_local bool tLetGoLogged = false;

// The bound in whole MiB the environment sets; an unusable value is named in a warning line and
// the table's bound stands.
const NumericSetting& boundSetting() {
    static const NumericSetting setting(KeptGeometry::kBoundVariable,
                                        NumericSetting::Kind::kWholeNumber,
                                        static_cast<double>(kMaxMiB), "MiB");
    return setting;
}

int64_t environmentBound() {
    static const int64_t bound = [] {
        const double tableMiB = static_cast<double>(WorkLimits::kMaxKeptGeometryBytes / kMiB);
        return static_cast<int64_t>(boundSetting().read(tableMiB)) * kMiB;
    }();
    return bound;
}

}  // namespace

void KeptGeometry::startFrame() {
    if (tFrameDepth++ > 0) return;
    ++tFrame;
    tFrameBytes = 0;
}

void KeptGeometry::endFrame() {
    if (tFrameDepth > 0) --tFrameDepth;
}

bool KeptGeometry::keep(Holding& holding, int64_t bytes) {
    if (tFrameDepth == 0) return true;
    // A count from an earlier frame left tFrameBytes when startFrame zeroed it, so it must not be
    // subtracted again.
    if (holding.frame != tFrame) holding = Holding{tFrame, 0};
    const int64_t others = tFrameBytes - holding.bytes + tHeldBytes;
    // Subtracting on the bound's side keeps a huge bytes from overflowing a sum. With a bound of
    // 100, 60 counted in the frame (20 of them this holding's) and 30 held, others is 70: 30 fits,
    // 31 does not.
    if (bytes < 0 || bytes > bound() - others) {
        if (!tLetGoLogged) {
            tLetGoLogged = true;
            ZELogInfo(
                "Kept geometry passes %lld MiB: shape layers drawn past it let go of theirs and "
                "build it again when next drawn",
                static_cast<long long>(bound() / kMiB));
        }
        return false;
    }
    tFrameBytes += bytes - holding.bytes;
    holding.bytes = bytes;
    return true;
}

void KeptGeometry::letGo(Holding& holding) {
    // Bytes counted in an older frame are no longer in the total; taking them off would push it
    // too low.
    if (holding.frame == tFrame) tFrameBytes -= holding.bytes;
    holding.bytes = 0;
}

void KeptGeometry::hold(const void* contributor, int64_t bytes) {
    if (bytes < 0) bytes = 0;
    for (auto it = tContributors.begin(); it != tContributors.end(); ++it) {
        if (it->first != contributor) continue;
        // Only the difference is added: going from 10 to 4 adds -6.
        tHeldBytes += bytes - it->second;
        if (bytes == 0) {
            tContributors.erase(it);
        } else {
            it->second = bytes;
        }
        return;
    }
    if (bytes == 0) return;
    tContributors.emplace_back(contributor, bytes);
    tHeldBytes += bytes;
}

int64_t KeptGeometry::total() { return tFrameBytes + tHeldBytes; }

int64_t KeptGeometry::room() { return bound() - total(); }

int64_t KeptGeometry::bound() {
    // Relaxed order is enough, as no other data is published through this value.
    const int64_t set = gSetBound.load(std::memory_order_relaxed);
    return set >= 0 ? set : environmentBound();
}

void KeptGeometry::setBound(int64_t bytes) {
    // Zero is a real bound; every negative becomes the -1 that means unset.
    gSetBound.store(bytes < 0 ? -1 : bytes, std::memory_order_relaxed);
}

int64_t KeptGeometry::ParseMiB(const char* text) {
    const std::optional<double> mib = boundSetting().parse(text);
    return mib ? static_cast<int64_t>(*mib) * kMiB : -1;
}

}  // namespace Tolvane::Core
