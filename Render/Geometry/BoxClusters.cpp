#include "Render/Geometry/BoxClusters.h"

#include <algorithm>
#include <numeric>

namespace Tolvane::Core {

namespace {

bool meet(const BoxClusters::Box& a, const BoxClusters::Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

}  // namespace

std::vector<uint32_t> BoxClusters::Group(const std::vector<Box>& boxes, uint32_t& count) {
    const size_t n = boxes.size();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return boxes[a].minX < boxes[b].minX; });

    // Union-find over the boxes; every open cluster is its root with the box of its members.
    std::vector<uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    struct Open {
        uint32_t root;
        Box box;
    };
    std::vector<Open> open;
    for (uint32_t i : order) {
        Open joined{i, boxes[i]};
        // Clusters whose box no longer reaches the sweep stay closed.
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](const Open& o) { return o.box.maxX < joined.box.minX; }),
                   open.end());
        // Joining a cluster grows the box, which may then meet more: look again until none.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t k = 0; k < open.size();) {
                if (!meet(open[k].box, joined.box)) {
                    ++k;
                    continue;
                }
                parent[open[k].root] = joined.root;
                joined.box.minX = std::min(joined.box.minX, open[k].box.minX);
                joined.box.minY = std::min(joined.box.minY, open[k].box.minY);
                joined.box.maxX = std::max(joined.box.maxX, open[k].box.maxX);
                joined.box.maxY = std::max(joined.box.maxY, open[k].box.maxY);
                open[k] = open.back();
                open.pop_back();
                grew = true;
            }
        }
        open.push_back(joined);
    }

    // Number the clusters in the order of their first box.
    std::vector<uint32_t> number(n, UINT32_MAX);
    std::vector<uint32_t> cluster(n);
    count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r = root(i);
        if (number[r] == UINT32_MAX) number[r] = count++;
        cluster[i] = number[r];
    }
    return cluster;
}

}  // namespace Tolvane::Core
