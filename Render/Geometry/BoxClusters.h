// Groups boxes into clusters such that boxes of different clusters never meet (closed boxes:
// touching counts as meeting). Outlines whose boxes do not meet cannot cross, touch or lie in
// one another, so a polygon operation over many outlines can run on each cluster apart and give
// the same result. A cluster may hold boxes that meet no other box of it directly, only through
// the growing box of the cluster: the grouping is coarser than the boxes' overlaps, never finer.
//
// A sweep over the boxes in order of their left side keeps the clusters whose box reaches the
// sweep; each box joins every such cluster it meets.
#pragma once

#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class BoxClusters {
public:
    struct Box {
        int64_t minX, minY, maxX, maxY;
    };

    // The cluster of every box, numbered 0.. in the order of each cluster's first box; the
    // number of clusters in count.
    static std::vector<uint32_t> Group(const std::vector<Box>& boxes, uint32_t& count);
};

}  // namespace Tolvane::Core
