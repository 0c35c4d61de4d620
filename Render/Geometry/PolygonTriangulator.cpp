#include "Render/Geometry/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Tolvane::Core {

namespace {

// Twice the signed area of a ring: positive when it runs counter-clockwise in a y-up frame.
double ringArea(const PolygonTriangulator::Ring& ring) {
    double sum = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    }
    return sum;
}

int sign(double v) { return (v > 0) - (v < 0); }

}  // namespace

std::vector<uint32_t> PolygonTriangulator::Triangulate(const std::vector<Ring>& rings) {
    std::vector<uint32_t> out;
    PolygonTriangulator().triangulate(rings, out);
    return out;
}

bool PolygonTriangulator::triangulate(const std::vector<Ring>& rings, std::vector<uint32_t>& out) {
    out.clear();
    mNodes.clear();
    mWork = 0;
    mSplits = 0;
    mRingGridded = false;
    mSeen.clear();
    mSeenMark = 0;
    mGaveUp = false;
    if (rings.empty() || rings[0].size() < 3) return false;
    size_t total = 0;
    for (const Ring& ring : rings) {
        total += ring.size();
        for (const auto& p : ring) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        }
    }
    if (total > kMaxPoints) return false;
    mNodes.reserve(total + 2 * rings.size() + 16);
    mOut = &out;

    int32_t outer = linkedList(rings[0], 0, true);
    if (outer < 0 || n(outer).next == n(outer).prev) return false;
    if (rings.size() > 1) outer = eliminateHoles(rings, outer);

    mHashing = total > kHashThreshold;
    if (mHashing) {
        double minX = n(outer).x, minY = n(outer).y, maxX = minX, maxY = minY;
        for (const Ring& ring : rings) {
            for (const auto& p : ring) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        }
        const double size = std::max(maxX - minX, maxY - minY);
        mMinX = minX;
        mMinY = minY;
        // z-order coordinates span 0..32767.
        mInvSize = size > 0 ? 32767.0 / size : 0.0;
    }
    if (!spent()) earcutLinked(outer);
    mOut = nullptr;
    if (spent()) {
        mGaveUp = true;
        out.clear();
        return false;
    }
    return !out.empty();
}

int32_t PolygonTriangulator::insertNode(uint32_t index, double x, double y, int32_t last) {
    Node node;
    node.index = index;
    node.x = x;
    node.y = y;
    const int32_t p = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(node);
    if (last < 0) {
        n(p).prev = p;
        n(p).next = p;
    } else {
        n(p).next = n(last).next;
        n(p).prev = last;
        n(n(last).next).prev = p;
        n(last).next = p;
    }
    return p;
}

void PolygonTriangulator::removeNode(int32_t p) {
    Node& node = n(p);
    if (mOuterGridded) {
        // The edge before p now runs on to p's next point: p lay on it (a repeated or collinear
        // point), so the cells of p's own edge hold the rest of it.
        const Node& next = n(node.next);
        mGrid.add(static_cast<uint32_t>(node.prev), node.x, node.y, next.x, next.y);
    }
    if (mRingGridded) {
        // The edge before p now runs to p's next point (across the ear cut off, or along it).
        const Node& prev = n(node.prev);
        const Node& next = n(node.next);
        mGrid.add(static_cast<uint32_t>(node.prev), prev.x, prev.y, next.x, next.y);
    }
    n(node.next).prev = node.prev;
    n(node.prev).next = node.next;
    if (node.prevZ >= 0) n(node.prevZ).nextZ = node.nextZ;
    if (node.nextZ >= 0) n(node.nextZ).prevZ = node.prevZ;
}

int32_t PolygonTriangulator::linkedList(const Ring& ring, uint32_t base, bool outline) {
    if (ring.empty()) return -1;
    // The outline runs counter-clockwise, holes clockwise (y-up sense): then a convex corner of
    // the joined ring always has a positive cross product.
    const bool forward = (ringArea(ring) > 0) == outline;
    int32_t last = -1;
    const uint32_t count = static_cast<uint32_t>(ring.size());
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = forward ? k : count - 1 - k;
        last = insertNode(base + i, ring[i].x, ring[i].y, last);
    }
    mWork += count;
    if (last >= 0 && equals(last, n(last).next)) {
        const int32_t next = n(last).next;
        removeNode(last);
        last = next;
    }
    return last;
}

void PolygonTriangulator::emit(int32_t a, int32_t b, int32_t c) {
    mOut->push_back(n(a).index);
    mOut->push_back(n(b).index);
    mOut->push_back(n(c).index);
}

int32_t PolygonTriangulator::filterPoints(int32_t start, int32_t end) {
    if (start < 0) return start;
    if (end < 0) end = start;
    int32_t p = start;
    bool again;
    do {
        ++mWork;
        again = false;
        if (!n(p).steiner && (equals(p, n(p).next) || cross(n(p).prev, p, n(p).next) == 0)) {
            removeNode(p);
            p = end = n(p).prev;
            if (p == n(p).next) break;
            again = true;
        } else {
            p = n(p).next;
        }
    } while (again || p != end);
    return end;
}

void PolygonTriangulator::earcutLinked(int32_t start) {
    struct Job {
        int32_t ear;
        int pass;
        // The piece's z-order index was parted from its ring's when the ring was split.
        bool indexed;
    };
    // The ring is piece 1; nodes of holes that were not joined to it stay in piece 0.
    mNextPiece = 2;
    int32_t p = start;
    do {
        n(p).piece = 1;
        p = n(p).next;
    } while (p != start);
    std::vector<Job> jobs{{start, 0, false}};
    while (!jobs.empty()) {
        Job job = jobs.back();
        jobs.pop_back();
        int32_t ear = job.ear;
        if (ear < 0) continue;
        if (job.pass == 0 && mHashing && !job.indexed) indexCurve(ear);
        int32_t stop = ear;
        while (n(ear).prev != n(ear).next) {
            ++mWork;
            if (spent()) return;
            const int32_t prev = n(ear).prev;
            const int32_t next = n(ear).next;
            if (earAt(ear)) {
                emit(prev, ear, next);
                removeNode(ear);
                // Skipping the next vertex gives fewer sliver triangles.
                ear = n(next).next;
                stop = ear;
                continue;
            }
            ear = next;
            if (ear == stop) {
                if (job.pass == 0) {
                    jobs.push_back({filterPoints(ear, -1), 1, true});
                } else if (job.pass == 1) {
                    jobs.push_back({cureLocalIntersections(filterPoints(ear, -1)), 2, true});
                } else {
                    int32_t a = -1, b = -1;
                    // No valid diagonal: the rest of this piece stays uncovered.
                    if (splitEarcut(ear, a, b)) {
                        jobs.push_back({a, 0, true});
                        jobs.push_back({b, 0, true});
                    }
                }
                break;
            }
        }
    }
}

bool PolygonTriangulator::earAt(int32_t ear) {
    // A blocking point stays inside the ear while the ear's neighbours are the same, and stays
    // blocking (reflex or flat) while its own are; it is still looked at while it is linked in
    // the same piece (in the ring, and in the piece's z-order index).
    {
        const Node& e = n(ear);
        if (e.blocker >= 0 && e.blockPrev == e.prev && e.blockNext == e.next) {
            const Node& b = n(e.blocker);
            if (b.piece == e.piece && live(e.blocker) && b.prev == e.blockerPrev &&
                b.next == e.blockerNext) {
                ++mWork;
                return false;
            }
        }
    }
    int32_t blocker = -1;
    const bool cut = mHashing ? isEarHashed(ear, blocker) : isEar(ear, blocker);
    Node& e = n(ear);
    e.blocker = blocker;
    if (blocker >= 0) {
        e.blockPrev = e.prev;
        e.blockNext = e.next;
        e.blockerPrev = n(blocker).prev;
        e.blockerNext = n(blocker).next;
    }
    return cut;
}

bool PolygonTriangulator::isEar(int32_t ear, int32_t& blocker) const {
    const int32_t a = n(ear).prev;
    const int32_t c = n(ear).next;
    if (cross(a, ear, c) <= 0) return false;  // reflex
    const Node& na = n(a);
    const Node& nb = n(ear);
    const Node& nc = n(c);
    const double x0 = std::min({na.x, nb.x, nc.x}), x1 = std::max({na.x, nb.x, nc.x});
    const double y0 = std::min({na.y, nb.y, nc.y}), y1 = std::max({na.y, nb.y, nc.y});
    for (int32_t p = nc.next; p != a; p = n(p).next) {
        ++mWork;
        const Node& np = n(p);
        if (np.x < x0 || np.x > x1 || np.y < y0 || np.y > y1) continue;
        if (cross(a, ear, p) >= 0 && cross(ear, c, p) >= 0 && cross(c, a, p) >= 0 &&
            cross(np.prev, p, np.next) <= 0) {
            blocker = p;
            return false;
        }
    }
    return true;
}

bool PolygonTriangulator::isEarHashed(int32_t ear, int32_t& blocker) const {
    const int32_t a = n(ear).prev;
    const int32_t c = n(ear).next;
    if (cross(a, ear, c) <= 0) return false;
    const Node& na = n(a);
    const Node& nb = n(ear);
    const Node& nc = n(c);
    const double x0 = std::min({na.x, nb.x, nc.x}), x1 = std::max({na.x, nb.x, nc.x});
    const double y0 = std::min({na.y, nb.y, nc.y}), y1 = std::max({na.y, nb.y, nc.y});
    const uint32_t minZ = zOrder(x0, y0);
    const uint32_t maxZ = zOrder(x1, y1);
    auto blocks = [&](int32_t p) {
        if (p == a || p == c) return false;
        const Node& np = n(p);
        return np.x >= x0 && np.x <= x1 && np.y >= y0 && np.y <= y1 && cross(a, ear, p) >= 0 &&
               cross(ear, c, p) >= 0 && cross(c, a, p) >= 0 && cross(np.prev, p, np.next) <= 0;
    };
    int32_t p = nb.prevZ;
    while (p >= 0 && n(p).z >= minZ) {
        ++mWork;
        if (blocks(p)) {
            blocker = p;
            return false;
        }
        p = n(p).prevZ;
    }
    p = nb.nextZ;
    while (p >= 0 && n(p).z <= maxZ) {
        ++mWork;
        if (blocks(p)) {
            blocker = p;
            return false;
        }
        p = n(p).nextZ;
    }
    return true;
}

int32_t PolygonTriangulator::cureLocalIntersections(int32_t start) {
    if (start < 0) return start;
    int32_t p = start;
    do {
        ++mWork;
        const int32_t a = n(p).prev;
        const int32_t b = n(n(p).next).next;
        if (!equals(a, b) && segmentsIntersect(a, p, n(p).next, b) && locallyInside(a, b) &&
            locallyInside(b, a)) {
            emit(a, p, b);
            removeNode(n(p).next);
            removeNode(p);
            p = start = b;
        }
        p = n(p).next;
    } while (p != start && n(p).next != p);
    return filterPoints(p, -1);
}

bool PolygonTriangulator::splitEarcut(int32_t start, int32_t& first, int32_t& second) {
    if (++mSplits > mSplitLimit) return false;
    // Every candidate diagonal is tested against the whole ring: on a large ring the tests look
    // only at the edges near the diagonal, through a grid of the ring's edges. The first split
    // is of the whole ring that is left, so one grid, kept up to date, serves every piece.
    if (!mRingGridded) mRingGridded = indexRing(start);
    int32_t a = start;
    do {
        int32_t b = n(n(a).next).next;
        while (b != n(a).prev) {
            ++mWork;
            if (spent()) return false;
            if (n(a).index != n(b).index && isValidDiagonal(a, b)) {
                const int32_t c = splitPolygon(a, b);
                partPieces(a, b, n(c).next, c);
                first = filterPoints(a, n(a).next);
                second = filterPoints(c, n(c).next);
                return true;
            }
            b = n(b).next;
        }
        a = n(a).next;
    } while (a != start);
    return false;
}

void PolygonTriangulator::partPieces(int32_t a, int32_t b, int32_t aCopy, int32_t bCopy) {
    // The smaller piece, found by walking both at once, gets the new number.
    const int32_t c = bCopy;
    int32_t small = a;
    for (int32_t p = a, q = c;;) {
        p = n(p).next;
        q = n(q).next;
        ++mWork;
        if (p == a) break;
        if (q == c) {
            small = c;
            break;
        }
    }
    const uint32_t parent = n(a).piece;
    const uint32_t piece = mNextPiece++;
    int32_t p = small;
    do {
        n(p).piece = piece;
        ++mWork;
        p = n(p).next;
    } while (p != small);
    if (!mHashing) return;
    // The ring's z-order list, parted in order into the two pieces' lists; each copy goes next
    // to its original (the same z).
    int32_t head = a;
    while (n(head).prevZ >= 0) head = n(head).prevZ;
    int32_t tails[2] = {-1, -1};
    auto append = [&](int32_t q) {
        int32_t& tail = tails[n(q).piece == parent ? 0 : 1];
        n(q).prevZ = tail;
        n(q).nextZ = -1;
        if (tail >= 0) n(tail).nextZ = q;
        tail = q;
    };
    for (int32_t q = head; q >= 0;) {
        ++mWork;
        const int32_t next = n(q).nextZ;
        append(q);
        if (q == a) append(aCopy);
        if (q == b) append(bCopy);
        q = next;
    }
}

bool PolygonTriangulator::indexRing(int32_t start) {
    size_t count = 0;
    PointBox box;
    int32_t p = start;
    do {
        box.add(n(p).x, n(p).y);
        ++count;
        p = n(p).next;
    } while (p != start);
    if (count <= mGridFrom) return false;
    mGrid.reset(box, count);
    fileEdges(start, start);
    return true;
}

bool PolygonTriangulator::firstSight(uint32_t node) const {
    if (node >= mSeen.size()) mSeen.resize(std::max(mNodes.size(), mSeen.size() * 2), 0);
    if (mSeen[node] == mSeenMark) return false;
    mSeen[node] = mSeenMark;
    return true;
}

void PolygonTriangulator::nextSighting() const {
    if (++mSeenMark == 0) {
        std::fill(mSeen.begin(), mSeen.end(), 0);
        mSeenMark = 1;
    }
}

int32_t PolygonTriangulator::eliminateHoles(const std::vector<Ring>& rings, int32_t outer) {
    std::vector<int32_t> queue;
    uint32_t base = static_cast<uint32_t>(rings[0].size());
    for (size_t r = 1; r < rings.size(); ++r) {
        const int32_t list = linkedList(rings[r], base, false);
        base += static_cast<uint32_t>(rings[r].size());
        if (list < 0) continue;
        if (list == n(list).next) n(list).steiner = true;
        queue.push_back(getLeftmost(list));
    }
    std::sort(queue.begin(), queue.end(), [this](int32_t a, int32_t b) {
        ++mWork;
        return n(a).x < n(b).x || (n(a).x == n(b).x && n(a).y < n(b).y);
    });
    // Each bridge is found among the outline's edges near the hole, through a grid of the
    // outline's edges that takes in every hole as it is joined.
    mOuterGridded = indexOutline(rings, outer);
    for (int32_t hole : queue) {
        if (spent()) break;
        outer = eliminateHole(hole, outer);
    }
    mOuterGridded = false;
    return outer;
}

bool PolygonTriangulator::indexOutline(const std::vector<Ring>& rings, int32_t outer) {
    size_t total = 0;
    PointBox box;
    for (const Ring& ring : rings) {
        total += ring.size();
        for (const auto& p : ring) box.add(p.x, p.y);
    }
    mWork += total;
    if (total <= mGridFrom) return false;
    mGrid.reset(box, total);
    fileEdges(outer, outer);
    return true;
}

void PolygonTriangulator::fileEdges(int32_t from, int32_t to) {
    int32_t p = from;
    do {
        ++mWork;
        const Node& a = n(p);
        const Node& b = n(a.next);
        mGrid.add(static_cast<uint32_t>(p), a.x, a.y, b.x, b.y);
        p = a.next;
    } while (p != to);
}

int32_t PolygonTriangulator::eliminateHole(int32_t hole, int32_t outer) {
    const int32_t bridge = findHoleBridge(hole, outer);
    if (bridge < 0) return outer;
    const int32_t bridgeReverse = splitPolygon(bridge, hole);
    // The outline now runs bridge -> hole ... -> copy of hole -> copy of bridge -> on.
    if (mOuterGridded) fileEdges(bridge, n(n(bridgeReverse).next).next);
    if (equals(bridge, hole)) {
        // A bridge of no length leaves two points doubled; dropping them touches nothing else,
        // so the ring is cleaned there only (a pass round it per hole would cost the square of
        // the holes on outlines that thousands of holes touch).
        filterNear(bridgeReverse);
        return filterNear(bridge);
    }
    filterPoints(bridgeReverse, n(bridgeReverse).next);
    return filterPoints(bridge, n(bridge).next);
}

int32_t PolygonTriangulator::filterNear(int32_t p) {
    // Checks p and the point after it; a removal steps back to check the point before again.
    int checks = 2;
    while (checks > 0 && n(p).next != p) {
        ++mWork;
        const int32_t next = n(p).next;
        if (!n(p).steiner && (equals(p, next) || cross(n(p).prev, p, next) == 0)) {
            const int32_t prev = n(p).prev;
            removeNode(p);
            p = prev;
            checks = 2;
        } else {
            p = next;
            --checks;
        }
    }
    return p;
}

int32_t PolygonTriangulator::findHoleBridge(int32_t hole, int32_t outer) const {
    const double hx = n(hole).x;
    const double hy = n(hole).y;
    double qx = -std::numeric_limits<double>::infinity();
    int32_t m = -1;
    // The nearest outline edge to the left of the hole's leftmost point, on a horizontal ray;
    // only edges running downwards (y-up sense) face the hole from the inside. Of edges met at
    // the same x, the first from outer along the outline.
    auto rayHit = [&](int32_t p, double& x) {
        const Node& a = n(p);
        const Node& b = n(a.next);
        if (!(hy <= a.y && hy >= b.y && b.y != a.y)) return false;
        x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
        return x <= hx;
    };
    int32_t hit = -1;
    if (mOuterGridded) {
        std::vector<int32_t>& tied = mScratch;
        tied.clear();
        nextSighting();
        const double margin = mGrid.marginX();
        mGrid.visitLeftward(
            hx, hy, hy,
            [&](double right) {
                ++mWork;
                return hit < 0 || !(qx > right + margin);
            },
            [&](uint32_t id) {
                ++mWork;
                const int32_t p = static_cast<int32_t>(id);
                double x;
                if (!live(p) || !firstSight(id) || !rayHit(p, x) || x < qx) return;
                if (x > qx) tied.clear();
                qx = x;
                hit = p;
                tied.push_back(p);
            });
        if (tied.size() > 1) {
            sortAlong(tied, outer);
            // Cut short by the bound of work.
            if (tied.empty()) return -1;
            hit = tied.front();
        }
    } else {
        int32_t p = outer;
        do {
            ++mWork;
            double x;
            if (rayHit(p, x) && x > qx) {
                qx = x;
                hit = p;
                if (x == hx) break;
            }
            p = n(p).next;
        } while (p != outer);
    }
    if (hit < 0) return -1;
    m = n(hit).x < n(n(hit).next).x ? hit : n(hit).next;
    if (qx == hx) {
        // The hole touches the outline at its leftmost point: joined there by a bridge of no
        // length. A bridge along the edge through the point instead would run over that edge.
        const int32_t touch = touchingNode(hole, outer);
        return touch >= 0 ? touch : m;
    }

    // Outline points inside the triangle (hole point, ray hit, m) would block the bridge; the
    // one making the smallest angle with the ray is then the bridge end instead.
    const int32_t stop = m;
    const double mx = n(m).x;
    const double my = n(m).y;
    double tanMin = std::numeric_limits<double>::infinity();
    auto inTriangle = [](double ax, double ay, double bx, double by, double cx, double cy,
                         double px, double py) {
        const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
        const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    auto candidate = [&](int32_t p) {
        const Node& np = n(p);
        return hx >= np.x && np.x >= mx && hx != np.x &&
               inTriangle(hx, hy, qx, hy, mx, my, np.x, np.y) && locallyInside(p, hole);
    };
    auto consider = [&](int32_t p) {
        const Node& np = n(p);
        const double tan = std::fabs(hy - np.y) / (hx - np.x);
        if (tan < tanMin ||
            (tan == tanMin && (np.x > n(m).x || (np.x == n(m).x && sectorContainsSector(m, p))))) {
            m = p;
            tanMin = tan;
        }
    };
    if (mOuterGridded) {
        // The blocking points near the triangle. Walking from m, the first point of the least
        // angle takes over, and of the others only those at the same angle can: they are taken
        // in the walk's order.
        std::vector<int32_t>& found = mScratch;
        found.clear();
        nextSighting();
        mGrid.visitBox(mx, std::min(hy, my), hx, std::max(hy, my), [&](uint32_t id) {
            ++mWork;
            const int32_t p = static_cast<int32_t>(id);
            if (live(p) && firstSight(id) && candidate(p)) found.push_back(p);
        });
        double least = std::numeric_limits<double>::infinity();
        for (int32_t p : found) least = std::min(least, std::fabs(hy - n(p).y) / (hx - n(p).x));
        found.erase(std::remove_if(
                        found.begin(), found.end(),
                        [&](int32_t p) { return std::fabs(hy - n(p).y) / (hx - n(p).x) != least; }),
                    found.end());
        if (found.size() > 1) sortAlong(found, stop);
        for (int32_t p : found) consider(p);
        return m;
    }
    int32_t p = m;
    do {
        ++mWork;
        if (candidate(p)) consider(p);
        p = n(p).next;
    } while (p != stop);
    return m;
}

int32_t PolygonTriangulator::touchingNode(int32_t hole, int32_t outer) const {
    // The outline may pass through the point more than once (where it touches itself, or where
    // holes joined before touch it); the corners there do not overlap, and the hole lies in one
    // of them: the one that holds both of the hole's neighbours. Of several (edges in line), the
    // first node made, whichever way the nodes were found.
    int32_t best = -1;
    auto consider = [&](int32_t p) {
        if (!equals(p, hole) || (best >= 0 && best <= p)) return;
        if (cornersApart(p, hole)) best = p;
    };
    if (mOuterGridded) {
        nextSighting();
        mGrid.visitBox(n(hole).x, n(hole).y, n(hole).x, n(hole).y, [&](uint32_t id) {
            ++mWork;
            const int32_t p = static_cast<int32_t>(id);
            if (!live(p) || !firstSight(id)) return;
            consider(p);
            consider(n(p).next);
        });
        return best;
    }
    int32_t p = outer;
    do {
        ++mWork;
        consider(p);
        p = n(p).next;
    } while (p != outer);
    return best;
}

bool PolygonTriangulator::live(int32_t p) const { return n(n(p).prev).next == p; }

void PolygonTriangulator::sortAlong(std::vector<int32_t>& nodes, int32_t from) const {
    const size_t count = nodes.size();
    if (mSeen.size() < mNodes.size()) mSeen.resize(mNodes.size(), 0);
    nextSighting();
    mWork += 2 * count;
    for (int32_t p : nodes) firstSight(static_cast<uint32_t>(p));
    auto marked = [&](int32_t p) { return mSeen[static_cast<size_t>(p)] == mSeenMark; };
    // Most ties are nodes one after another along the ring (a ray through a point meets the
    // edges before and after it): their order then needs no walk.
    int32_t head = -1;
    size_t heads = 0;
    for (int32_t p : nodes) {
        if (!marked(n(p).prev)) {
            head = p;
            ++heads;
        }
    }
    if (heads == 1) {
        size_t length = 0;
        for (int32_t p = head; length < count && marked(p); p = n(p).next) ++length;
        if (length == count) {
            // A walk from `from` inside the chain meets the chain's head last.
            int32_t p = marked(from) ? from : head;
            nodes.clear();
            while (nodes.size() < count) {
                ++mWork;
                nodes.push_back(p);
                p = n(p).next;
                if (!marked(p)) p = head;
            }
            return;
        }
    }
    // One walk along the ring from `from`, taking the marked nodes as it meets them.
    nodes.clear();
    int32_t p = from;
    do {
        ++mWork;
        if (marked(p)) nodes.push_back(p);
        p = n(p).next;
    } while (p != from && nodes.size() < count && !spent());
}

int32_t PolygonTriangulator::getLeftmost(int32_t start) const {
    int32_t p = start;
    int32_t leftmost = start;
    do {
        ++mWork;
        if (n(p).x < n(leftmost).x || (n(p).x == n(leftmost).x && n(p).y < n(leftmost).y))
            leftmost = p;
        p = n(p).next;
    } while (p != start);
    return leftmost;
}

bool PolygonTriangulator::sectorContainsSector(int32_t m, int32_t p) const {
    return cross(n(m).prev, m, n(p).prev) > 0 && cross(n(p).next, m, n(m).next) > 0;
}

bool PolygonTriangulator::isValidDiagonal(int32_t a, int32_t b) const {
    const Node& na = n(a);
    const Node& nb = n(b);
    if (n(na.next).index == nb.index || n(na.prev).index == nb.index) return false;
    // The tests that look at a and b alone first: the two that walk the ring decide only the
    // diagonals these leave standing.
    // Two nodes at one point (where the ring touches itself) are joined only where the two
    // corners the split makes keep apart; a test of direction means nothing there.
    const bool same = equals(a, b);
    const bool bothInside = !same && locallyInside(a, b) && locallyInside(b, a);
    const bool zeroLength = same && cross(na.prev, a, na.next) < 0 &&
                            cross(nb.prev, b, nb.next) < 0 && cornersApart(a, b);
    if (!bothInside && !zeroLength) return false;
    if (intersectsPolygon(a, b)) return false;
    const bool visible = bothInside && middleInside(a, b) &&
                         (cross(na.prev, a, nb.prev) != 0 || cross(a, nb.prev, b) != 0);
    return visible || zeroLength;
}

bool PolygonTriangulator::segmentsIntersect(int32_t p1, int32_t q1, int32_t p2, int32_t q2) const {
    auto onSegment = [this](int32_t p, int32_t q, int32_t r) {
        return n(q).x <= std::max(n(p).x, n(r).x) && n(q).x >= std::min(n(p).x, n(r).x) &&
               n(q).y <= std::max(n(p).y, n(r).y) && n(q).y >= std::min(n(p).y, n(r).y);
    };
    const int o1 = sign(cross(p1, q1, p2));
    const int o2 = sign(cross(p1, q1, q2));
    const int o3 = sign(cross(p2, q2, p1));
    const int o4 = sign(cross(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && onSegment(p1, p2, q1)) return true;
    if (o2 == 0 && onSegment(p1, q2, q1)) return true;
    if (o3 == 0 && onSegment(p2, p1, q2)) return true;
    if (o4 == 0 && onSegment(p2, q1, q2)) return true;
    return false;
}

bool PolygonTriangulator::intersectsPolygon(int32_t a, int32_t b) const {
    const uint32_t ia = n(a).index;
    const uint32_t ib = n(b).index;
    auto crosses = [&](int32_t p) {
        const int32_t q = n(p).next;
        return n(p).index != ia && n(q).index != ia && n(p).index != ib && n(q).index != ib &&
               segmentsIntersect(p, q, a, b);
    };
    if (mRingGridded) {
        // The grid holds every piece's edges, and edges since taken out.
        const uint32_t piece = n(a).piece;
        nextSighting();
        return mGrid.findOnSegment(n(a).x, n(a).y, n(b).x, n(b).y, [&](uint32_t id) {
            ++mWork;
            const int32_t p = static_cast<int32_t>(id);
            return firstSight(id) && n(p).piece == piece && live(p) && crosses(p);
        });
    }
    int32_t p = a;
    do {
        ++mWork;
        if (crosses(p)) return true;
        p = n(p).next;
    } while (p != a);
    return false;
}

bool PolygonTriangulator::strictlyInCorner(int32_t prev, int32_t at, int32_t next,
                                           int32_t q) const {
    const double before = cross(at, prev, q);
    const double after = cross(at, q, next);
    if (cross(prev, at, next) >= 0) return before < 0 && after < 0;
    return before < 0 || after < 0;
}

bool PolygonTriangulator::cornersApart(int32_t a, int32_t b) const {
    // Joined at the point they share, the ring turns there from a's previous point to b's next
    // one, and from b's previous point to a's next one: neither corner may reach into the other.
    const int32_t ap = n(a).prev, an = n(a).next, bp = n(b).prev, bn = n(b).next;
    return !strictlyInCorner(ap, a, bn, an) && !strictlyInCorner(ap, a, bn, bp) &&
           !strictlyInCorner(bp, b, an, ap) && !strictlyInCorner(bp, b, an, bn);
}

bool PolygonTriangulator::locallyInside(int32_t a, int32_t b) const {
    const Node& na = n(a);
    if (cross(na.prev, a, na.next) > 0) {
        return cross(a, b, na.next) <= 0 && cross(a, na.prev, b) <= 0;
    }
    return cross(a, b, na.prev) > 0 || cross(a, na.next, b) > 0;
}

bool PolygonTriangulator::middleInside(int32_t a, int32_t b) const {
    const double px = (n(a).x + n(b).x) / 2;
    const double py = (n(a).y + n(b).y) / 2;
    // A ray from the middle towards +x crosses the ring an odd number of times from inside.
    auto crosses = [&](int32_t p) {
        const Node& np = n(p);
        const Node& nq = n(np.next);
        return ((np.y > py) != (nq.y > py)) && nq.y != np.y &&
               (px < (nq.x - np.x) * (py - np.y) / (nq.y - np.y) + np.x);
    };
    bool inside = false;
    if (mRingGridded) {
        // An edge the ray crosses is filed under the cell of the crossing, on the ray's row at
        // or right of the middle's column.
        const uint32_t piece = n(a).piece;
        nextSighting();
        mGrid.visitRow(py, px, std::numeric_limits<double>::max(), [&](uint32_t id) {
            ++mWork;
            const int32_t p = static_cast<int32_t>(id);
            if (firstSight(id) && n(p).piece == piece && live(p) && crosses(p)) inside = !inside;
        });
        return inside;
    }
    int32_t p = a;
    do {
        ++mWork;
        if (crosses(p)) inside = !inside;
        p = n(p).next;
    } while (p != a);
    return inside;
}

int32_t PolygonTriangulator::splitPolygon(int32_t a, int32_t b) {
    // Two copies close the ring a..b and b..a separately; a and b keep the first part.
    Node copyA = n(a);
    Node copyB = n(b);
    const int32_t a2 = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(copyA);
    const int32_t b2 = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(copyB);
    const int32_t an = n(a).next;
    const int32_t bp = n(b).prev;
    n(a2).prevZ = n(a2).nextZ = -1;
    n(b2).prevZ = n(b2).nextZ = -1;
    n(a2).steiner = n(b2).steiner = false;
    n(a2).blocker = n(b2).blocker = -1;
    n(a).next = b;
    n(b).prev = a;
    n(a2).next = an;
    n(an).prev = a2;
    n(b2).next = a2;
    n(a2).prev = b2;
    n(bp).next = b2;
    n(b2).prev = bp;
    if (mRingGridded) {
        // The diagonal both ways, and the copy of a on a's old edge.
        for (int32_t p : {a, b2, a2}) {
            const Node& from = n(p);
            const Node& to = n(from.next);
            mGrid.add(static_cast<uint32_t>(p), from.x, from.y, to.x, to.y);
        }
    }
    return b2;
}

uint32_t PolygonTriangulator::zOrder(double xd, double yd) const {
    uint32_t x = static_cast<uint32_t>(std::clamp((xd - mMinX) * mInvSize, 0.0, 32767.0));
    uint32_t y = static_cast<uint32_t>(std::clamp((yd - mMinY) * mInvSize, 0.0, 32767.0));
    // Interleave the bits of x and y.
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    y = (y | (y << 8)) & 0x00FF00FFu;
    y = (y | (y << 4)) & 0x0F0F0F0Fu;
    y = (y | (y << 2)) & 0x33333333u;
    y = (y | (y << 1)) & 0x55555555u;
    return x | (y << 1);
}

void PolygonTriangulator::indexCurve(int32_t start) {
    int32_t p = start;
    do {
        ++mWork;
        Node& node = n(p);
        node.z = zOrder(node.x, node.y);
        node.prevZ = node.prev;
        node.nextZ = node.next;
        p = node.next;
    } while (p != start);
    n(n(p).prevZ).nextZ = -1;
    n(p).prevZ = -1;
    sortLinked(p);
}

void PolygonTriangulator::sortLinked(int32_t list) {
    // Bottom-up merge sort of the z list by z.
    int32_t inSize = 1;
    int numMerges;
    do {
        int32_t p = list;
        list = -1;
        int32_t tail = -1;
        numMerges = 0;
        while (p >= 0) {
            ++numMerges;
            int32_t q = p;
            int32_t pSize = 0;
            for (int32_t i = 0; i < inSize && q >= 0; ++i) {
                ++pSize;
                q = n(q).nextZ;
            }
            int32_t qSize = inSize;
            while (pSize > 0 || (qSize > 0 && q >= 0)) {
                ++mWork;
                int32_t e;
                if (pSize != 0 && (qSize == 0 || q < 0 || n(p).z <= n(q).z)) {
                    e = p;
                    p = n(p).nextZ;
                    --pSize;
                } else {
                    e = q;
                    q = n(q).nextZ;
                    --qSize;
                }
                if (tail >= 0) {
                    n(tail).nextZ = e;
                } else {
                    list = e;
                }
                n(e).prevZ = tail;
                tail = e;
            }
            p = q;
        }
        n(tail).nextZ = -1;
        inSize *= 2;
    } while (numMerges > 1);
}

}  // namespace Tolvane::Core
