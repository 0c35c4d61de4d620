// One flattened contour of a shape-layer path: the polyline in the path's coordinates (a closed
// ring does not repeat its first point), whether it is closed, and the path it was made from.
// Held by shared pointer; a path hands every frame a fresh copy so that effectors may edit it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class PLPath;

struct PLPathCache {
    PLPath* sourcePath = nullptr;  // not owned
    AffineT<double> transform;
    bool closed = false;
    std::vector<Vec2T<double>> points;
};

// The heap bytes a list of caches holds: the list at its capacity, and for each cache its block
// (made with its shared pointer's counts) and its points at their capacity, each allocation with
// the 16 bytes the allocator adds. A cache listed twice is counted twice.
inline int64_t PLPathCacheBytes(const std::vector<std::shared_ptr<PLPathCache>>& caches) {
    constexpr size_t kAllocation = 16;
    constexpr size_t kCounts = 16;
    size_t bytes = caches.capacity() * sizeof(std::shared_ptr<PLPathCache>);
    for (const auto& cache : caches) {
        if (!cache) continue;
        bytes += kCounts + sizeof(PLPathCache) + kAllocation;
        if (cache->points.capacity() > 0)
            bytes += cache->points.capacity() * sizeof(Vec2T<double>) + kAllocation;
    }
    return static_cast<int64_t>(bytes);
}

}  // namespace Tolvane::Core
