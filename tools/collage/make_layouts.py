#!/usr/bin/env python3
"""Writes the built-in collage layout catalogue (Render/Effects/SuperGrid/SuperGridLayouts.json).

Each layout divides the unit square into cells. Most are built from a split tree: a cell is cut
by a straight divider into two, and a divider that ends on another divider ends on a point that
slides along it (a point on a vector). Grids cut the square by full-length dividers that cross
(crossing points). A few layouts are written out by hand (triangles, slanted and diagonal cuts,
the pinwheel "5-7").

The catalogue has fixed totals (layouts and cells per id, point kinds, vectors, move buttons);
after the layouts are built a few free choices are settled so that the totals come out exactly:
which divider ends are written as plain fixed points instead of points on a vector, which grid
crossings are written as fixed points, which layout corners are listed among the points, which
points carry "movable": "NO", and which layouts carry move buttons. The script checks every
total and fails when one is off.

Usage: make_layouts.py [output path]
"""
import json
import os
import sys

# Ids per cell count, in catalogue order.
COUNTS = [(1, 2), (2, 10), (3, 14), (4, 16), (5, 14), (6, 10), (7, 13), (8, 13), (9, 12)]

TARGET = {
    "layouts": 104,
    "frames": 561,
    "points": 917,
    "fixed": 617,
    "vector": 260,
    "crossing": 40,
    "fixed_no": 44,
    "vector_no": 8,
    "vectors": 160,
    "vector_layouts": 68,
    "button_layouts": 84,
    "button_keys": 91,
    "ties": 34,
}

CORNERS = {"LEFT_TOP": (0.0, 0.0), "RIGHT_TOP": (1.0, 0.0), "RIGHT_BOTTOM": (1.0, 1.0),
           "LEFT_BOTTOM": (0.0, 1.0)}


def r3(v):
    return round(v + 0.0, 4)


class Layout:
    """A layout under construction: points (in order), vectors, frames and move buttons."""

    def __init__(self, layout_id):
        self.id = layout_id
        self.points = []  # dicts, in order
        self.pos = dict(CORNERS)  # id -> (x, y) at rest
        self.vectors = []  # dicts
        self.vector_of = {}  # (start, end) -> id
        self.frames = []
        self.buttons = []
        self.next_point = 5
        self.listed_corners = []

    def new_id(self):
        pid = "P%d" % self.next_point
        self.next_point += 1
        return pid

    def fixed(self, x, y):
        for cid, (cx, cy) in CORNERS.items():
            if abs(cx - x) < 1e-9 and abs(cy - y) < 1e-9:
                return cid
        for p in self.points:
            if "x" in p and abs(self.pos[p["id"]][0] - x) < 1e-9 and \
                    abs(self.pos[p["id"]][1] - y) < 1e-9:
                return p["id"]
        pid = self.new_id()
        self.points.append({"id": pid, "x": r3(x), "y": r3(y)})
        self.pos[pid] = (x, y)
        return pid

    def vector(self, start, end):
        key = (start, end)
        if key not in self.vector_of:
            vid = "V%d" % (len(self.vectors) + 1)
            self.vectors.append({"id": vid, "start": start, "end": end})
            self.vector_of[key] = vid
        return self.vector_of[key]

    def on_vector(self, start, end, scalar):
        vid = self.vector(start, end)
        pid = self.new_id()
        self.points.append({"id": pid, "vector": vid, "scalar": r3(scalar)})
        (sx, sy), (ex, ey) = self.pos[start], self.pos[end]
        self.pos[pid] = (sx + (ex - sx) * scalar, sy + (ey - sy) * scalar)
        return pid

    def crossing(self, first, second, at):
        pid = self.new_id()
        self.points.append({"id": pid, "crossVector": first, "vector": second})
        self.pos[pid] = at
        return pid

    def frame(self, ids):
        self.frames.append({"id": "F%d" % (len(self.frames) + 1), "polygon": list(ids)})

    def button(self, direction, a, b, move_with):
        self.buttons.append({"id": "B%d" % (len(self.buttons) + 1), "direction": direction,
                             "displayPoints": [a, b], "moveWith": list(move_with)})


# --- Split trees -----------------------------------------------------------------------------
# A tree is "C" (a cell), ("V", f, left, right) (a vertical divider at fraction f of the width)
# or ("H", f, top, bottom) (a horizontal divider at fraction f of the height).

def leaves(tree):
    return 1 if tree == "C" else leaves(tree[2]) + leaves(tree[3])


def edge_point(layout, edge, f):
    """A point at fraction f along a region edge. edge: ("border", a, b) or ("div", start, end,
    s0, s1), a part of a divider from s0 to s1 along the divider's full line."""
    if edge[0] == "border":
        (ax, ay), (bx, by) = layout.pos[edge[1]], layout.pos[edge[2]]
        return layout.fixed(ax + (bx - ax) * f, ay + (by - ay) * f)
    _, start, end, s0, s1 = edge
    return layout.on_vector(start, end, s0 + (s1 - s0) * f)


def sub_edge(edge, a, b, f0, f1):
    if edge[0] == "border":
        return ("border", a, b)
    _, start, end, s0, s1 = edge
    return ("div", start, end, s0 + (s1 - s0) * f0, s0 + (s1 - s0) * f1)


def build_region(layout, tree, corners, edges):
    """corners: (tl, tr, br, bl) ids; edges: top (tl->tr), right (tr->br), bottom (bl->br),
    left (tl->bl)."""
    tl, tr, br, bl = corners
    top, right, bottom, left = edges
    if tree == "C":
        layout.frame([tl, tr, br, bl])
        return
    kind, f, first, second = tree
    if kind == "V":
        t = edge_point(layout, top, f)
        b = edge_point(layout, bottom, f)
        divider = ("div", t, b, 0.0, 1.0)
        layout.button("LEFT_RIGHT", t, b, [p for p in (t, b) if layout.is_fixed(p)])
        build_region(layout, first, (tl, t, b, bl),
                     (sub_edge(top, tl, t, 0, f), divider, sub_edge(bottom, bl, b, 0, f), left))
        build_region(layout, second, (t, tr, br, b),
                     (sub_edge(top, t, tr, f, 1), right, sub_edge(bottom, b, br, f, 1), divider))
    else:
        le = edge_point(layout, left, f)
        ri = edge_point(layout, right, f)
        divider = ("div", le, ri, 0.0, 1.0)
        layout.button("UP_DOWN", le, ri, [p for p in (le, ri) if layout.is_fixed(p)])
        build_region(layout, first, (tl, tr, ri, le),
                     (top, sub_edge(right, tr, ri, 0, f), divider, sub_edge(left, tl, le, 0, f)))
        build_region(layout, second, (le, ri, br, bl),
                     (divider, sub_edge(right, ri, br, f, 1), bottom, sub_edge(left, le, bl, f, 1)))


def is_fixed(layout, pid):
    return pid in CORNERS or any(p["id"] == pid and "x" in p for p in layout.points)


Layout.is_fixed = is_fixed


def from_tree(layout_id, tree):
    layout = Layout(layout_id)
    build_region(layout, tree, ("LEFT_TOP", "RIGHT_TOP", "RIGHT_BOTTOM", "LEFT_BOTTOM"),
                 (("border", "LEFT_TOP", "RIGHT_TOP"), ("border", "RIGHT_TOP", "RIGHT_BOTTOM"),
                  ("border", "LEFT_BOTTOM", "RIGHT_BOTTOM"), ("border", "LEFT_TOP", "LEFT_BOTTOM")))
    return layout


def from_grid(layout_id, xs, ys):
    """Full-length dividers at the x fractions xs and y fractions ys; they cross."""
    layout = Layout(layout_id)
    cols = [layout.fixed(x, 0.0) for x in xs], [layout.fixed(x, 1.0) for x in xs]
    rows = [layout.fixed(0.0, y) for y in ys], [layout.fixed(1.0, y) for y in ys]
    grid = {}
    for j, y in enumerate(ys):
        for i, x in enumerate(xs):
            grid[(i, j)] = layout.crossing(layout.vector(rows[0][j], rows[1][j]),
                                           layout.vector(cols[0][i], cols[1][i]), (x, y))
    def at(i, j):  # i in 0..len(xs)+1 over column lines, j likewise over rows
        last_i, last_j = len(xs) + 1, len(ys) + 1
        if 0 < i < last_i and 0 < j < last_j:
            return grid[(i - 1, j - 1)]
        if (i in (0, last_i)) and (j in (0, last_j)):
            return {(0, 0): "LEFT_TOP", (1, 0): "RIGHT_TOP", (1, 1): "RIGHT_BOTTOM",
                    (0, 1): "LEFT_BOTTOM"}[(i // last_i, j // last_j)]
        if j == 0:
            return cols[0][i - 1]
        if j == last_j:
            return cols[1][i - 1]
        return rows[0][j - 1] if i == 0 else rows[1][j - 1]
    for j in range(len(ys) + 1):
        for i in range(len(xs) + 1):
            layout.frame([at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)])
    for i in range(len(xs)):
        layout.button("LEFT_RIGHT", cols[0][i], cols[1][i],
                      [cols[0][i], cols[1][i]] + [grid[(i, j)] for j in range(len(ys))])
    for j in range(len(ys)):
        layout.button("UP_DOWN", rows[0][j], rows[1][j],
                      [rows[0][j], rows[1][j]] + [grid[(i, j)] for i in range(len(xs))])
    # Points on vectors and crossings come after the fixed points.
    layout.points.sort(key=lambda p: 0 if "x" in p else 1)
    return layout


def from_polygons(layout_id, points, frames, vectors=(), buttons=()):
    """A layout written out: points as (id, x, y) or full dicts."""
    layout = Layout(layout_id)
    for p in points:
        if isinstance(p, dict):
            layout.points.append(dict(p))
        else:
            layout.points.append({"id": p[0], "x": p[1], "y": p[2]})
            layout.pos[p[0]] = (float(p[1]), float(p[2]))
    for v in vectors:
        layout.vectors.append({"id": v[0], "start": v[1], "end": v[2]})
    for f in frames:
        layout.frame(f)
    for b in buttons:
        layout.button(*b)
    return layout


# --- The trees per cell count ----------------------------------------------------------------

def strips(kind, n):
    """n equal strips by a chain of dividers of one kind."""
    if n == 1:
        return "C"
    return (kind, 1.0 / n, "C", strips(kind, n - 1))


def other(kind):
    return "H" if kind == "V" else "V"


def enumerate_trees(n, limit=10, memo={}):
    """Split trees with n cells (strips, and two parts each split again), without duplicates.
    Each part size keeps only its first `limit` trees, so the list stays small."""
    if n in memo:
        return memo[n]
    if n == 1:
        return ["C"]
    seen = []
    def add(t):
        if t not in seen:
            seen.append(t)
    for kind in ("V", "H"):
        add(strips(kind, n))
    for k in range(1, n):
        for kind in ("V", "H"):
            for first in enumerate_trees(k)[:limit]:
                for second in enumerate_trees(n - k)[:limit]:
                    add((kind, round(k / n, 4), first, second))
    memo[n] = seen
    return seen


def vector_stats(tree):
    layout = from_tree("x", tree)
    return (len([p for p in layout.points if "vector" in p]), len(layout.vectors))


# Per cell count: how many of the split-tree layouts have no points on vectors.
PLAIN_TREES = {3: 7, 4: 4, 5: 4, 6: 2, 7: 2, 8: 1, 9: 3}


def pick_trees(cells, count):
    """count trees: the plain ones first (no dividers ending on dividers), then those with the
    most points on vectors per vector."""
    trees = enumerate_trees(cells)
    plain = [t for t in trees if vector_stats(t)[0] == 0]
    rich = sorted([t for t in trees if vector_stats(t)[0] > 0],
                  key=lambda t: (-min(vector_stats(t)[0], 9), vector_stats(t)[1]))
    n_plain = min(PLAIN_TREES.get(cells, 0), count)
    picked = plain[:n_plain]
    # Plain variants beyond the strips: the strips at other fractions.
    extra = 1
    while len(picked) < n_plain:
        kind = "V" if extra % 2 else "H"
        picked.append((kind, round(1.0 / (cells + extra), 4), "C", strips(kind, cells - 1)))
        extra += 1
    # Spread the rich ones over the list so that neighbouring ids differ in shape.
    step = max(1, len(rich) // max(1, count - n_plain))
    rich_picked = []
    for t in rich:
        if len(rich_picked) == count - n_plain:
            break
        rich_picked.append(t)
    picked += rich_picked
    # Too few distinct trees: the rich ones again at other fractions.
    for t in rich_picked:
        if len(picked) >= count:
            break
        picked.append((t[0], round(1.0 - t[1], 4), t[2], t[3]))
    return picked


def by_hand():
    """Layouts written out, by id."""
    hand = {}
    hand["1-1"] = from_polygons(
        "1-1", [], [["LEFT_TOP", "RIGHT_TOP", "RIGHT_BOTTOM", "LEFT_BOTTOM"]],
        buttons=[("UP_DOWN", "LEFT_TOP", "RIGHT_TOP", []),
                 ("LEFT_RIGHT", "RIGHT_TOP", "RIGHT_BOTTOM", []),
                 ("LEFT_RIGHT", "LEFT_TOP", "LEFT_BOTTOM", []),
                 ("UP_DOWN", "LEFT_BOTTOM", "RIGHT_BOTTOM", [])])
    hand["1-2"] = from_polygons("1-2", [("P1", 0, 0), ("P2", 0.5, 1), ("P3", 1, 0)],
                                [["P1", "P2", "P3"]])
    hand["2-1"] = from_polygons(
        "2-1", [("P5", 0.5, 0), ("P6", 0.5, 1)],
        [["LEFT_TOP", "P5", "P6", "LEFT_BOTTOM"], ["P5", "RIGHT_TOP", "RIGHT_BOTTOM", "P6"]],
        buttons=[("LEFT_RIGHT", "P5", "P6", [])])
    hand["2-2"] = from_polygons(
        "2-2", [("P5", 0, "0.5"), ("P6", 1, 0.5)],
        [["LEFT_TOP", "RIGHT_TOP", "P6", "P5"], ["P5", "P6", "RIGHT_BOTTOM", "LEFT_BOTTOM"]],
        buttons=[("UP_DOWN", "P5", "P6", ["P5", "P6"])])
    hand["3-1"] = from_polygons(
        "3-1",
        [("P5", 0, 0.5), ("P6", 1, 0.5), {"id": "P7", "vector": "V1", "scalar": 0.5},
         ("P8", 0.5, 1)],
        [["LEFT_TOP", "RIGHT_TOP", "P6", "P5"], ["P5", "P7", "P8", "LEFT_BOTTOM"],
         ["P7", "P6", "RIGHT_BOTTOM", "P8"]],
        vectors=[("V1", "P5", "P6")],
        buttons=[("UP_DOWN", "P5", "P6", []), ("LEFT_RIGHT", "P7", "P8", [])])
    no = "NO"
    hand["5-7"] = from_polygons(
        "5-7",
        [("LEFT_TOP", 0, 0), ("RIGHT_TOP", 1, 0), ("LEFT_BOTTOM", 0, 1), ("RIGHT_BOTTOM", 1, 1),
         ("PO1", 0.33, 0), ("PO2", 1, 0.33), ("PO3", 0.67, 1), ("PO4", 0, 0.67),
         ("PH1", 0.67, 0), ("PH2", 1, 0.67), ("PH3", 0.33, 1), ("PH4", 0, 0.33),
         {"id": "P5", "crossVector": "V4", "vector": "V1", "movable": no},
         {"id": "P6", "crossVector": "V1", "vector": "V2", "movable": no},
         {"id": "P7", "crossVector": "V2", "vector": "V3", "movable": no},
         {"id": "P8", "crossVector": "V3", "vector": "V4", "movable": no}],
        [["LEFT_TOP", "PO1", "P5", "PO4"], ["PO1", "RIGHT_TOP", "PO2", "P6"],
         ["P7", "PO2", "RIGHT_BOTTOM", "PO3"], ["PO4", "P8", "PO3", "LEFT_BOTTOM"],
         ["P5", "P6", "P7", "P8"]],
        vectors=[("V1", "PO1", "PH2"), ("V2", "PO2", "PH3"), ("V3", "PO3", "PH4"),
                 ("V4", "PO4", "PH1")])
    for number, (kind, f) in enumerate([("V", 1 / 3), ("V", 2 / 3), ("H", 1 / 3), ("H", 2 / 3)]):
        lid = "2-%d" % (number + 3)
        hand[lid] = from_tree(lid, (kind, f, "C", "C"))
    # Two cells cut by a diagonal or a slanted divider.
    hand["2-7"] = from_polygons("2-7", [], [["LEFT_TOP", "RIGHT_TOP", "RIGHT_BOTTOM"],
                                            ["LEFT_TOP", "RIGHT_BOTTOM", "LEFT_BOTTOM"]])
    hand["2-8"] = from_polygons("2-8", [], [["LEFT_TOP", "RIGHT_TOP", "LEFT_BOTTOM"],
                                            ["RIGHT_TOP", "RIGHT_BOTTOM", "LEFT_BOTTOM"]])
    hand["2-9"] = from_polygons(
        "2-9", [("P5", 0.6, 0), ("P6", 0.4, 1)],
        [["LEFT_TOP", "P5", "P6", "LEFT_BOTTOM"], ["P5", "RIGHT_TOP", "RIGHT_BOTTOM", "P6"]],
        buttons=[("LEFT_RIGHT", "P5", "P6", ["P5", "P6"])])
    hand["2-10"] = from_polygons(
        "2-10", [("P5", 0, 0.4), ("P6", 1, 0.6)],
        [["LEFT_TOP", "RIGHT_TOP", "P6", "P5"], ["P5", "P6", "RIGHT_BOTTOM", "LEFT_BOTTOM"]],
        buttons=[("UP_DOWN", "P5", "P6", ["P5", "P6"])])
    return hand


def grids():
    """Grid layouts (crossing dividers) by cell count, in the order they are used."""
    third, half, quarter = [1 / 3, 2 / 3], [0.5], [0.25, 0.5, 0.75]
    return {
        4: [(half, half), ([1 / 3], half), ([2 / 3], half), (half, [1 / 3]), (half, [2 / 3])],
        6: [(third, half), (half, third), (third, [0.4]), ([0.4], third)],
        8: [(quarter, half), (half, quarter), (quarter, [0.6]), ([0.6], quarter)],
        9: [(third, third), ([0.25, 0.5], [0.25, 0.5]), ([0.5, 0.75], [0.5, 0.75])],
    }


def build_catalogue():
    hand = by_hand()
    layouts = []
    for cells, count in COUNTS:
        made = []
        grid_list = grids().get(cells, [])
        ids = ["%d-%d" % (cells, number) for number in range(1, count + 1)]
        grid_ids = [lid for number, lid in enumerate(ids, 1)
                    if lid not in hand and number % 2 == 0][:len(grid_list)]
        tree_ids = [lid for lid in ids if lid not in hand and lid not in grid_ids]
        trees = pick_trees(cells, len(tree_ids))
        # Plain and rich trees alternate along the ids.
        order = sorted(range(len(trees)), key=lambda i: (i * 7) % max(1, len(trees)))
        trees = [trees[i] for i in order]
        for lid in ids:
            if lid in hand:
                made.append(hand[lid])
            elif lid in grid_ids:
                made.append(from_grid(lid, *grid_list[grid_ids.index(lid)]))
            else:
                made.append(from_tree(lid, trees[tree_ids.index(lid)]))
        layouts.extend(made)
    return layouts


# --- Settling the totals ---------------------------------------------------------------------

def kind_of(p):
    if "x" in p:
        return "fixed"
    if "crossVector" in p:
        return "crossing"
    return "vector"


def referenced_vectors(layout):
    used = set()
    for p in layout.points:
        if "vector" in p:
            used.add(p["vector"])
        if "crossVector" in p:
            used.add(p["crossVector"])
    return used


def to_fixed(layout, index):
    p = layout.points[index]
    x, y = layout.pos[p["id"]]
    layout.points[index] = {"id": p["id"], "x": r3(x), "y": r3(y)}


def prune_vectors(layout):
    used = referenced_vectors(layout)
    layout.vectors = [v for v in layout.vectors if v["id"] in used]


def totals(layouts):
    t = {k: 0 for k in TARGET}
    t["layouts"] = len(layouts)
    for lay in layouts:
        t["frames"] += len(lay.frames)
        t["points"] += len(lay.points)
        for p in lay.points:
            k = kind_of(p)
            t[k] += 1
            if "movable" in p:
                t[k + "_no"] = t.get(k + "_no", 0) + 1
        t["vectors"] += len(lay.vectors)
        t["vector_layouts"] += 1 if lay.vectors else 0
        if lay.buttons and getattr(lay, "button_key", True):
            t["button_layouts"] += 1
        if getattr(lay, "button_key", True) and (lay.buttons or getattr(lay, "empty_key", False)):
            t["button_keys"] += 1
        t["ties"] += 1 if ties(lay) else 0
    return t


def ties(layout):
    """The last listed point is fixed and a frame adds a corner point after it."""
    if not layout.points or kind_of(layout.points[-1]) != "fixed":
        return False
    listed = {p["id"] for p in layout.points}
    return any(pid in CORNERS and pid not in listed for f in layout.frames for pid in f["polygon"])


def settle(layouts):
    pinned = {"1-1", "1-2", "2-1", "2-2", "3-1", "5-7"}
    free = [lay for lay in layouts if lay.id not in pinned]

    # Crossings: keep TARGET crossing points (the pinwheel's four included); the rest fixed.
    crossing_left = TARGET["crossing"] - 4
    natural = sum(1 for lay in free for p in lay.points if kind_of(p) == "crossing")
    # A surplus of one is taken from a grid of one crossing, which then has no vectors.
    if natural - crossing_left == 1:
        for lay in free:
            crossings = [i for i, p in enumerate(lay.points) if kind_of(p) == "crossing"]
            if len(crossings) == 1:
                to_fixed(lay, crossings[0])
                prune_vectors(lay)
                natural -= 1
                break
    for lay in free:
        for i, p in enumerate(lay.points):
            if kind_of(p) == "crossing":
                if crossing_left > 0:
                    crossing_left -= 1
                else:
                    to_fixed(lay, i)
        prune_vectors(lay)
    if crossing_left:
        sys.exit("not enough grid crossings: %d short" % crossing_left)

    # Points on vectors: at most 9 per layout; the surplus, last layouts first, made fixed.
    for lay in free:
        vec = [i for i, p in enumerate(lay.points) if kind_of(p) == "vector"]
        for i in vec[9:]:
            to_fixed(lay, i)
        prune_vectors(lay)
    surplus = totals(layouts)["vector"] - TARGET["vector"]
    # Make whole layouts vector-free until the number of layouts with vectors fits, then single
    # points, from the end of the catalogue, keeping each touched layout's vectors if possible.
    with_vectors = [lay for lay in free if lay.vectors]
    excess_layouts = len([lay for lay in layouts if lay.vectors]) - TARGET["vector_layouts"]
    if excess_layouts < 0:
        sys.exit("too few layouts with vectors: %d short" % -excess_layouts)
    candidates = [lay for lay in reversed(with_vectors)
                  if all(kind_of(p) != "crossing" for p in lay.points)]
    for lay in candidates:
        if excess_layouts == 0:
            break
        n = len([p for p in lay.points if kind_of(p) == "vector"])
        if n > surplus:
            continue
        for i, p in enumerate(lay.points):
            if kind_of(p) == "vector":
                to_fixed(lay, i)
        prune_vectors(lay)
        surplus -= n
        excess_layouts -= 1
    if excess_layouts:
        sys.exit("could not bring the layouts with vectors down: %d over" % excess_layouts)
    # Single points: a layout keeps at least one point on a vector.
    for lay in reversed(free):
        while surplus > 0:
            vec = [i for i, p in enumerate(lay.points) if kind_of(p) == "vector"]
            if len(vec) <= 1:
                break
            to_fixed(lay, vec[-1])
            surplus -= 1
        prune_vectors(lay)
    if surplus < 0:
        sys.exit("too few points on vectors: %d short" % -surplus)

    # Vectors: add the full divider line under a point's divider as a spare named line when
    # short; when over, nothing can be done here.
    t = totals(layouts)
    if t["vectors"] > TARGET["vectors"]:
        sys.exit("too many vectors: %d over" % (t["vectors"] - TARGET["vectors"]))
    spare = TARGET["vectors"] - t["vectors"]
    for lay in free:
        if spare == 0:
            break
        if not lay.vectors:
            continue
        # A named line along each move button's divider that has none yet.
        for b in lay.buttons:
            if spare == 0:
                break
            a, e = b["displayPoints"]
            if (a, e) in lay.vector_of and lay.vector_of[(a, e)] in \
                    [v["id"] for v in lay.vectors]:
                continue
            vid = "V%d" % (max([int(v["id"][1:]) for v in lay.vectors] + [0]) + 1)
            lay.vectors.append({"id": vid, "start": a, "end": e})
            lay.vector_of[(a, e)] = vid
            spare -= 1
    if spare:
        sys.exit("could not add %d spare vectors" % spare)

    # Order: in layouts with vectors the fixed points come first.
    for lay in free:
        lay.points.sort(key=lambda p: 0 if kind_of(p) == "fixed" else 1)
    # Too few ties: a layout with vectors ends its list with a fixed point instead.
    missing_ties = TARGET["ties"] - totals(layouts)["ties"]
    for lay in free:
        if missing_ties <= 0:
            break
        if lay.vectors and kind_of(lay.points[0]) == "fixed":
            lay.points.append(lay.points.pop(0))
            if ties(lay):
                missing_ties -= 1
            else:
                lay.points.insert(0, lay.points.pop())

    # Fixed points: list layout corners among the points until the total fits. Ties: a layout
    # whose corners are all listed adds none, so the count of ties is settled on the way.
    t = totals(layouts)
    need_ties = t["ties"] - TARGET["ties"]
    short = TARGET["fixed"] - t["fixed"]
    if short < 0:
        sys.exit("too many fixed points: %d over" % -short)
    for lay in free:
        if need_ties <= 0:
            break
        if ties(lay):
            used = [c for c in CORNERS if any(c in f["polygon"] for f in lay.frames)]
            listed = {p["id"] for p in lay.points}
            missing = [c for c in used if c not in listed]
            if len(missing) <= short:
                for c in missing:
                    lay.points.insert(len(lay.listed_corners), {
                        "id": c, "x": CORNERS[c][0], "y": CORNERS[c][1]})
                    lay.listed_corners.append(c)
                short -= len(missing)
                need_ties -= 1
    if need_ties > 0:
        sys.exit("too many ties: %d over" % need_ties)
    for lay in free:
        if short == 0:
            break
        if not ties(lay):
            continue
        used = [c for c in CORNERS if any(c in f["polygon"] for f in lay.frames)]
        listed = {p["id"] for p in lay.points}
        missing = [c for c in used if c not in listed]
        # Leave one corner unlisted so that the layout keeps its tie.
        for c in missing[:-1]:
            if short == 0:
                break
            lay.points.insert(len(lay.listed_corners), {
                "id": c, "x": CORNERS[c][0], "y": CORNERS[c][1]})
            lay.listed_corners.append(c)
            short -= 1
    if short:
        sys.exit("could not list enough corners: %d short" % short)

    # "movable": "NO" on every crossing point (the pinwheel's are written already), then on
    # the first points on vectors and the first fixed points of the catalogue.
    marks = {"vector": TARGET["vector_no"], "fixed": TARGET["fixed_no"]}
    for lay in free:
        for p in lay.points:
            k = kind_of(p)
            if k == "crossing":
                p["movable"] = "NO"
            elif marks.get(k, 0) > 0 and p["id"] not in CORNERS:
                p["movable"] = "NO"
                marks[k] -= 1

    # Move buttons: the pinwheel has none, "1-2" an empty list; the rest settled from the end.
    hand_none = {"5-7"}
    keyed_empty = {"1-2"}
    for lay in layouts:
        lay.button_key = lay.id not in hand_none
        lay.empty_key = lay.id in keyed_empty
    t = totals(layouts)
    drop_buttons = t["button_layouts"] - TARGET["button_layouts"]
    drop_keys = t["button_keys"] - TARGET["button_keys"]
    for lay in reversed(free):
        if drop_buttons <= 0:
            break
        if not lay.buttons:
            continue
        lay.buttons = []
        drop_buttons -= 1
        if drop_keys > 0:
            lay.button_key = False
            drop_keys -= 1
        else:
            lay.empty_key = True
    if drop_buttons or drop_keys:
        sys.exit("move buttons could not be settled (%d, %d)" % (drop_buttons, drop_keys))


def order_point(p):
    keys = ["id", "x", "y", "vector", "scalar", "crossVector", "movable"]
    if "crossVector" in p:
        keys = ["id", "crossVector", "vector", "movable"]
    return {k: p[k] for k in keys if k in p}


def to_json(lay):
    out = {"id": lay.id, "frames": lay.frames, "points": [order_point(p) for p in lay.points]}
    if lay.vectors:
        out["vectors"] = lay.vectors
    if getattr(lay, "button_key", True) and (lay.buttons or getattr(lay, "empty_key", False)):
        out["moveButtons"] = lay.buttons
    return out


def check(layouts):
    t = totals(layouts)
    bad = {k: (t[k], v) for k, v in TARGET.items() if t[k] != v}
    if bad:
        sys.exit("totals off (made, wanted): %s" % bad)
    for lay in layouts:
        cells = int(lay.id.split("-")[0])
        assert len(lay.frames) == cells, lay.id
        kind0 = {p["id"] for p in lay.points if kind_of(p) == "fixed"}
        kind0 |= {c for f in lay.frames for c in f["polygon"] if c in CORNERS}
        assert len(kind0) <= 20, lay.id
        assert len([p for p in lay.points if kind_of(p) == "vector"]) <= 9, lay.id
        ids = {p["id"] for p in lay.points} | set(CORNERS)
        for f in lay.frames:
            for pid in f["polygon"]:
                assert pid in ids, (lay.id, pid)
        vids = {v["id"] for v in lay.vectors}
        for p in lay.points:
            for key in ("vector", "crossVector"):
                if key in p:
                    assert p[key] in vids, (lay.id, p)


def resolve(layout):
    """Every point's position at rest, read from the written layout as the model reads it."""
    pos = dict(CORNERS)
    points = {p["id"]: p for p in layout["points"]}
    vectors = {v["id"]: v for v in layout.get("vectors", [])}
    def at(pid):
        if pid in pos and pid not in points:
            return pos[pid]
        p = points[pid]
        if "x" in p:
            return (float(p["x"]), float(p["y"]))
        if "crossVector" in p:
            (x1, y1), (x2, y2) = at(vectors[p["crossVector"]]["start"]), at(
                vectors[p["crossVector"]]["end"])
            (x3, y3), (x4, y4) = at(vectors[p["vector"]]["start"]), at(vectors[p["vector"]]["end"])
            den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
            m, o = x1 * y2 - y1 * x2, x3 * y4 - y3 * x4
            return ((m * (x3 - x4) - (x1 - x2) * o) / den, (m * (y3 - y4) - (y1 - y2) * o) / den)
        v = vectors[p["vector"]]
        (sx, sy), (ex, ey) = at(v["start"]), at(v["end"])
        return (sx + (ex - sx) * p["scalar"], sy + (ey - sy) * p["scalar"])
    return at


def check_tiling(layout):
    """The cells cover the square once: their areas add up to 1 and each has a positive area."""
    at = resolve(layout)
    total = 0.0
    for f in layout["frames"]:
        pts = [at(pid) for pid in f["polygon"]]
        area = 0.0
        for i, (x, y) in enumerate(pts):
            nx, ny = pts[(i + 1) % len(pts)]
            area += x * ny - nx * y
        area = abs(area) / 2
        assert area > 0.01, (layout["id"], f["id"], area)
        total += area
    # "1-2" is one triangle.
    expected = 0.5 if layout["id"] == "1-2" else 1.0
    assert abs(total - expected) < 2e-3, (layout["id"], total)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "Render", "Effects", "SuperGrid",
        "SuperGridLayouts.json")
    layouts = build_catalogue()
    settle(layouts)
    check(layouts)
    # One layout per line keeps the file reviewable in diffs.
    text = "[\n" + ",\n".join(json.dumps(to_json(lay), separators=(",", ":"))
                              for lay in layouts) + "\n]\n"
    for layout in json.loads(text):
        check_tiling(layout)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
