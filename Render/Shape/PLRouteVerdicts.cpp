/*
 * Turns outlines and a brush into a two-word key and stores verdicts under it in a per-thread
 * vector whose order is the recency of use. KeyOf comes first, and its key is good for Find or
 * Keep only when it returned true, since a false return leaves the key as it was. Find and Keep
 * both leave the entry they touch at the back, so the front one is next to go.
 */
#include "Render/Shape/PLRouteVerdicts.h"

#include <algorithm>
#include <utility>

#include "Render/GPU/CoverageCache.h"
#include "Render/Shape/PLMeshConstruct.h"

namespace Tolvane::Core {

namespace {

struct Entry {
    PLRouteVerdicts::Key key;
    PLRouteVerdicts::Verdict verdict;
};

// Most recently used last; a linear search over a few dozen keys costs nothing beside a digest.
thread_local std::vector<Entry> tVerdicts;

}  // namespace

bool PLRouteVerdicts::KeyOf(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                            const PLShapeBrushAttr& attr, Key& key) {
    size_t points = 0;
    for (const auto& cache : caches) {
        if (cache) points += cache->points.size();
    }
    if (points < kLeastPoints) return false;
    CoverageCache::Digest digest;
    // Every attribute, whichever of them the sieve of a fill or a stroke reads.
    for (int32_t value : {attr.type, attr.cap, attr.join, attr.fillRule})
        digest.add(static_cast<int64_t>(value));
    digest.add(attr.width);
    digest.add(attr.miterLimit);
    for (const auto& cache : caches) {
        if (!cache) {
            // No point count can be -1, so a null cache among the outlines changes the digest.
            digest.add(int64_t{-1});
            continue;
        }
        // The count marks where one outline ends: 600 + 600 points digest differently from 500 +
        // 700, even over the same coordinates.
        digest.add(static_cast<int64_t>(cache->points.size()));
        digest.add(cache->closed);
        // The points as the mesher places them (PLMeshConstruct::toFixed).
        PLMeshConstruct::DigestPlacedPoints(*cache, digest);
    }
    const CoverageCache::Key made = digest.key(PixelBox{});
    key.digest[0] = made.digest[0];
    key.digest[1] = made.digest[1];
    return true;
}

const PLRouteVerdicts::Verdict* PLRouteVerdicts::Find(const Key& key) {
    auto found = std::find_if(tVerdicts.begin(), tVerdicts.end(),
                              [&](const Entry& entry) { return entry.key == key; });
    if (found == tVerdicts.end()) return nullptr;
    // Moves the entry to the back and shifts the later ones forward by one.
    std::rotate(found, found + 1, tVerdicts.end());
    return &tVerdicts.back().verdict;
}

void PLRouteVerdicts::Keep(const Key& key, Verdict verdict) {
    auto found = std::find_if(tVerdicts.begin(), tVerdicts.end(),
                              [&](const Entry& entry) { return entry.key == key; });
    if (found != tVerdicts.end()) {
        // Replacing keeps one entry per key and needs no eviction, even at kMaxVerdicts.
        tVerdicts.erase(found);
    } else if (tVerdicts.size() >= kMaxVerdicts) {
        tVerdicts.erase(tVerdicts.begin());
    }
    tVerdicts.push_back({key, std::move(verdict)});
}

// The swap frees the storage too, which clear() would keep.
void PLRouteVerdicts::Clear() { std::vector<Entry>().swap(tVerdicts); }

size_t PLRouteVerdicts::Count() { return tVerdicts.size(); }

}  // namespace Tolvane::Core
