// What the mesher's sieve found of outlines it sent to the coverage route for a bound of the
// shape's own (its union's points, crossings, close pairs of edges... past their bounds), kept
// on the drawing thread by a digest of what the sieve reads: the outlines (their points,
// placements and whether they are closed) and the brush's attributes.
//
// Those verdicts follow from the outlines alone, never from the frame's budget, so a shape made
// again over the same outlines (a layer back in its time after its shapes went whole, a
// precomposition's layer shown in and out of time in one frame, a layer whose geometry the bound
// of kept geometry let go) takes the coverage route at once instead of measuring again: the
// measures of 20,000 points crossing one another cost about half a second each time, where the
// digest costs a walk over the points. Verdicts that depend on the frame (what is left of its
// budget) and results of a union that ran are not kept: those shapes are measured, and their
// unions counted, afresh. Only outlines of kLeastPoints points or more are digested; smaller
// ones are measured in less time than their digest would save.
//
// Holds at most kMaxVerdicts verdicts, the least recently used going first: a few kilobytes,
// no geometry. Each drawing thread holds its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Shape/PLPathCache.h"

namespace Tolvane::Core {

struct PLShapeBrushAttr;

class PLRouteVerdicts {
public:
    PLRouteVerdicts() = delete;

    struct Key {
        uint64_t digest[2] = {0, 0};
        bool operator==(const Key& other) const {
            return digest[0] == other.digest[0] && digest[1] == other.digest[1];
        }
    };
    // Why the sieve sent the outlines to the coverage route (the mesher's log line), and whether
    // some of them were left out of its range.
    struct Verdict {
        std::string why;
        bool rangeError = false;
    };

    // The key of the caches under attr; false, with no key, for outlines of fewer than
    // kLeastPoints points in all.
    static bool KeyOf(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                      const PLShapeBrushAttr& attr, Key& key);
    // The verdict kept under key, now the most recently used; null when none is. Valid until the
    // next keep on this thread.
    static const Verdict* Find(const Key& key);
    static void Keep(const Key& key, Verdict verdict);
    // Forgets every verdict of this thread (tests).
    static void Clear();
    // Verdicts kept on this thread now.
    static size_t Count();

    static constexpr size_t kLeastPoints = 1024;
    static constexpr size_t kMaxVerdicts = 64;
};

}  // namespace Tolvane::Core
