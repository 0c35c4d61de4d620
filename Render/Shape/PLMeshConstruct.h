// Turns flattened outlines into GPU-ready geometry: a triangle mesh covering exactly the painted
// area and, when anti-aliased, one triangle strip (the fringe) along every edge of that area
// whose vertices carry a coverage coordinate (u across the band: 0 and 1 at its edges, 0.5 on
// the outline at round joins; v 1 except on the far edge of a butt cap).
//
// Polygon clipping and offsetting run in Clipper on fixed point (1/1000 unit); the rings of the
// result trees are triangulated by PolygonTriangulator. Shapes call construct with their path
// caches and brush attributes (a fill unites the polygons, a stroke offsets the polylines by half
// the width); the mask mesher derives from this class, feeds the clipper itself and shares the
// tree walk and the fringe.
//
// Outlines whose boxes do not meet cannot interact: a stroke is offset cluster by cluster of
// outlines with meeting boxes (BoxClusters; boxes grown by the band's reach), one result tree
// each, walked in the order of the clusters' first outlines, and so is a fill whose outlines
// cross one another often (more than kOneUnionCrossings times in a cluster) or that holds a
// contour of more than kStrictSimpleVertices points. Other fills are united in one union into
// Clipper's own tree, as ever: the clusters' trees would walk the same rings in another order
// and from other starts, and where the anti-alias bands of rings overlap, the band drawn first
// decides those pixels.
//
// Unions ask for Clipper's strictly simple output (no ring touches itself) into its poly-tree
// while the outlines are small. Clipper builds that tree by re-checking every ring it has made
// whenever a ring splits, which costs the square of the result's rings (thousands of touching
// holes: minutes): larger unions take the strictly simple rings as a list and nest them with
// ContourNesting. Clipper's strictly simple pass itself costs about the square of a long contour
// with many turns (a 4000-point star: 1 s, 10000 points: 40 s): a contour longer than
// kStrictSimpleContour is united without it, and its rings may touch themselves at a point,
// which the triangulator takes as it takes holes touching their outline.
//
// The union route (Clipper's union or offsetter, the nesting of its rings, the triangulation)
// counts its work as it runs, in steps of Clipper's step counter (ThirdParty/clipper: every pass
// of its loops; PolygonTriangulator's and ContourNesting's steps go on the same count), each
// weighing UnionWork::kPerStep. A counted run is allowed what is left of the shape's bound
// (WorkLimits::kMaxUnionWork) and of the frame's budget (UnionBudget); past it Clipper throws
// and the fill, stroke or mask group takes the coverage route (route() kCoverage), in that frame,
// on every run and machine alike. The frame's budget takes, in drawing order, the work each run
// counted, or all it was allowed when it went past. Before any union, the outlines are measured
// (UnionWork: points, crossings, edges lying on one another, the result's rings, the sweep;
// cluster by cluster, summed): a cheap sieve that sends a shape whose measures pass their bounds,
// or whose measured work passes what is left of the frame's budget, to the coverage route before
// any union; no shape relies on it to end. Outlines it sent there for a bound of their own are
// remembered on the thread by their digest (PLRouteVerdicts): made again (a layer back in its
// time, geometry the bound of kept geometry let go), they take that route without being
// measured. On the coverage route there is no union and no triangulation, only the outlines'
// bounds and a cover quad over them; the painter works out how
// much of each pixel its outlines cover (CoverageRasterizer, at a cost of their edges and the
// rows they cross) and paints through that (CoverageCanvas), with one log line per mesher naming
// the shape kind, its outlines and why. A result kept for a later frame takes its counted work
// from that frame's budget again (keepForFrame), a stopped one what a fresh construct would
// count before it is stopped again. Every polygon's triangles are checked against its rings
// (MeshAreaCheck: their areas must agree within rounding, a test that catches misnested holes
// and wrong triangulations, though not every wrong one); a polygon whose triangulation fails that
// check or passes its own bound of steps sends the whole fill or stroke to the coverage route
// too. Before its union, an even-odd fill whose outlines cross one another often is sent there at
// once (WorkLimits::kMaxEvenOddCrossings): such unions come out with holes touching holes, which
// the check most often refuses after the work is done. Outlines with coordinates out of Clipper's
// range or not finite are left out (logged once per mesher); any other throw from Clipper leaves
// an empty mesh and a log line, never an exception. Used on the thread that draws the render tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/GPU/CoverageCache.h"
#include "Render/Geometry/BoxClusters.h"
#include "Render/Geometry/ContourNesting.h"
#include "Render/Geometry/MeshAreaCheck.h"
#include "Render/Geometry/PolygonTriangulator.h"
#include "Render/Geometry/UnionWork.h"
#include "Render/Shape/PLPathCache.h"
#include "Render/Shape/PLPathFlattenPoint.h"
#include "Render/Shape/PLVertex.h"

namespace Tolvane::Core {

// The brush attributes a mesh was built with; -1 in every field is unset.
struct PLShapeBrushAttr {
    int32_t type = -1;
    int32_t cap = -1;
    int32_t join = -1;
    int32_t fillRule = -1;
    float width = -1.0f;
    float miterLimit = -1.0f;
    void reset() { *this = PLShapeBrushAttr(); }
};

// How the result of the last construct is drawn.
enum class PLMeshRoute {
    // The triangles and the fringe of the united outlines.
    kMesh,
    // The outlines themselves, through their coverage worked out on the CPU: uniting or
    // triangulating them would cost more than the measures allow, or the mesh failed its check.
    kCoverage,
};

class PLMeshConstruct : public ChangeMarker {
public:
    PLMeshConstruct();
    ~PLMeshConstruct() override;

    // Rebuilds every vector from the caches: attr.type 1 fills, anything else strokes. The
    // fringe's half-width is the fringe width times inverseScale (screen pixels to path units).
    void construct(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                   const PLShapeBrushAttr& attr, bool antiAlias, double inverseScale);
    void clipFill(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                  const PLShapeBrushAttr& attr);
    void clipStroke(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                    const PLShapeBrushAttr& attr);

    bool changed() const { return stateChanged(kChangedBit); }
    // Clears the change mark and drops the CPU copies of vertices and indices (uploaded by
    // then); draw commands and fringe stay.
    void handleChanged() override;
    // Clears the change mark and keeps the CPU copies, for a painter that reads them again
    // (PLPaintBatch).
    void markUploaded() { ChangeMarker::handleChanged(); }
    // Lets go of every vector's memory and empties the bounds: nothing is left to draw until
    // the next construct.
    void release();

    void setFringeWidth(float width) { mFringeWidth = width; }
    void setFringeJoinStyle(int32_t join) { mFringeJoin = join; }
    float fringeWidth() const { return mFringeWidth; }

    const std::vector<PLDrawCommand>& drawCommands() const { return mDrawCommands; }
    const std::vector<PLVertex>& vertices() const { return mVertices; }
    const std::vector<uint32_t>& indices() const { return mIndices; }
    const std::vector<PLVertexAnti>& fringeVertices() const { return mFringeVertices; }
    // How the last construct's result is drawn.
    PLMeshRoute route() const { return mRoute; }
    // Every later construct takes the coverage route, whatever its work: for tests, which draw a
    // shape both ways (no template or host setting reaches it).
    void setCoverageRouteForced(bool forced) { mCoverageForced = forced; }

    // The coverage route's geometry is the cover quad alone: vertices holds the four corners of
    // bounds, indices its two triangles, one draw command runs them. bounds holds every point of
    // a fill's outlines, and of a stroke's reach (its half-width, a mitre up to its limit times
    // that, a square join or cap up to 1.5 times that) about its polylines. The painter works
    // out the coverage from the shape's path caches themselves.
    //
    // Where a cache's points lie in the shape's coordinates: the source path's placement (set by
    // the group that collected it) when that is not the identity, else the cache's own.
    static const AffineT<double>& Placement(const PLPathCache& cache);
    // Whether an affine is the identity within 1e-6 in every number.
    static bool IsIdentity(const AffineT<double>& m);
    // Adds a cache's points as they are placed (its Placement when not the identity, then its
    // points) to a digest of outlines.
    static void DigestPlacedPoints(const PLPathCache& cache, CoverageCache::Digest& digest);
    // For a mesh whose GL buffers pass what the frame's draw budget has left (DrawBudget): drops
    // the mesh and takes the coverage route for this frame, with a cover quad over the mesh's
    // bounds (which hold its fringe); the next frame builds it again. False, changing nothing,
    // when the result is on the coverage route already or empty.
    bool takeCoverageRouteForDrawBudget();
    // For a frame that draws the last construct's result again: a kept mesh takes its measured
    // work from the frame's budget. True when construct must run again: the mesh no longer fits
    // what is left of the budget, or the result took the coverage route for an earlier frame's
    // budget and this frame may mesh it. A result that took the coverage route after its union
    // ran (its triangulation's work, its area check) takes that union's work again, as a fresh
    // construct of the frame would, so that the frame alone decides every later shape's route.
    bool keepForFrame();
    // The union work the last construct took from the frame's budget (UnionWork's units, counted
    // as it ran; 0 when no union ran).
    double unionWork() const { return mWork; }
    // Whether the last construct's union route went past the work it was allowed and stopped.
    bool unionStopped() const { return mStopped; }
    // The measured work (UnionWork's estimate) of the last counted run begun; 0 when none ran.
    double measuredWork() const { return mMeasured; }
    // How many times construct rebuilt the mesh.
    uint64_t constructCount() const { return mConstructCount; }
    // The weight of the union's measures taken since the last call (UnionWork::kPerMeasureStep
    // a step), which takes them: the caller weighs them in the frame's drawing work.
    double takeMeasureWork() {
        return static_cast<double>(mUnionWork.takeMeasureSteps()) * UnionWork::kPerMeasureStep;
    }
    // The box of every vertex of the mesh and its fringe, in the mesh's coordinates, as of the
    // last construct (it outlives the CPU copies); empty (all zero) for an empty mesh.
    const RectT<float>& bounds() const { return mBounds; }
    // The outline of the last construct as x, y pairs in the mesh's coordinates when it came out
    // as one ring of at most kMaxOutlinePoints points without holes (a rectangle, a polygon);
    // false, with xy empty, for anything else.
    bool singleOutline(std::vector<float>& xy) const;
    static constexpr size_t kMaxOutlinePoints = 64;

    // Triangulates the simple polygon of count vertices from first; appends indices (offset by
    // first) and returns false for fewer than 3 vertices or a polygon it cannot cut.
    static bool Triangulate(const std::vector<PLVertex>& vertices, uint32_t first, uint32_t count,
                            std::vector<uint32_t>& out);

    // The band of one closed ring of fixed-point points, half-width w, join style 2 (round) or
    // another (mitred, bevelled where the corner is too sharp).
    void expandStroke(const ClipperLib::Path& ring, float w, int join);
    // Divisions of a half circle for half-width w and a tolerance of 0.25.
    static int capDivisions(float w);

    // The cache's points (through its transform when that is not the identity) in fixed point;
    // false (and empty) when a coordinate is not finite or out of range.
    static bool toFixed(const PLPathCache& cache, ClipperLib::Path& out);

    static constexpr double kFixedScale = 1000.0;
    static constexpr double kArcTolerance = 250.0;
    // Clusters of up to this many points, whose edges cross up to kStrictSimpleCrossings times,
    // are clipped into Clipper's own tree (a few milliseconds at worst).
    static constexpr size_t kStrictSimpleVertices = 1024;
    static constexpr int64_t kStrictSimpleCrossings = 1024;
    // The longest contour Clipper's strictly simple pass is asked for.
    static constexpr size_t kStrictSimpleContour = 4096;
    // A fill whose clusters' edges cross at most this often is united in one union.
    static constexpr int64_t kOneUnionCrossings = 16384;

protected:
    void clearMesh();
    // The work of one clip: the points of its outlines, the longest outline, their crossings.
    struct ClipWork {
        size_t vertices = 0;
        size_t longest = 0;
        int64_t crossings = 0;
    };
    // Runs the clipper's operation into the next result tree, in the form its work allows (see
    // above); the tree's root.
    // ownTree asks for Clipper's strictly simple poly-tree whatever the work.
    const ClipperLib::PolyNode& clipInto(ClipperLib::Clipper& clipper, ClipperLib::ClipType op,
                                         ClipperLib::PolyFillType fill, const ClipWork& work,
                                         bool ownTree = false);
    // The offsetter's result in the next result tree; its root.
    const ClipperLib::PolyNode& offsetInto(ClipperLib::ClipperOffset& offsetter, double delta);
    // Forgets the result trees.
    void clearTrees();
    // Lets go of the scratch of a construct over many outlines (outlines, clusters, result
    // trees); a small construct's scratch is kept for the next.
    void releaseScratch();
    // Triangulates every tree handed out since clearTrees and builds the fringes; false when a
    // polygon's triangulation passed its bound of work or its triangles failed the area check
    // (mWalkFailure says which).
    bool walkTrees();
    // Clears the mesh and draws the outlines from their coverage instead; logs why once per
    // mesher.
    void takeCoverageRoute(const char* why);
    // The coverage route for a reason found after the union (the triangulation's work, the area
    // check): the log names the kind and its outlines.
    void coverageRouteFor(const char* kind, size_t outlines, const char* reason);
    // Whether a union of this measured work (summed over its clusters, the bound of one shape
    // applied to the sum) may start: within its bounds and within what is left of the frame's
    // budget. Then starts its counted run (beginCounted); otherwise takes the coverage route,
    // naming the kind ("fill"), its outlines and the measure that passed; false.
    bool admitWork(const char* kind, size_t outlines, const UnionWork::Measures& work);
    // Starts counting the steps of the union route (Clipper's loops, the nesting of its rings,
    // the triangulation) on this thread, up to what is left of the shape's bound
    // (WorkLimits::kMaxUnionWork less the work its earlier runs counted) and of the frame's
    // budget; estimate is the measured work of the run.
    void beginCounted(double estimate);
    // Ends the counted run (nothing when none is open): the frame's budget takes the work it
    // counted, or all it was allowed when it went past that. False when it went past: the
    // shape then takes the coverage route.
    bool endCounted();
    // Steps the open run may still count; the largest count outside a run.
    uint64_t stepsLeft() const;
    // Runs part of the union route as one counted run (begun by admitWork): true when it ended
    // within what it was allowed; false, on the coverage route, when it went past (Clipper's
    // exception for that is taken here; any other passes on, the run ended).
    template <class Run>
    bool countedRun(Run&& run) {
        try {
            run();
        } catch (const ClipperLib::clipperException&) {
            if (!ClipperLib::StepLimitPassed()) {
                endCounted();
                throw;
            }
        }
        return endCounted();
    }
    // Forgets the last construct's counted work (ending any open run).
    void resetCounted();
    // Whether the shape's outlines (those of minPoints points or more) outweigh what one union or
    // what is left of the frame's budget may take before any is collected: every outline weighs
    // UnionWork::kPerOutline at least. When they do, takes the coverage route as admitWork does
    // (a grid of 99000 circles under many fills costs no clustering per fill); true.
    bool outweighs(const char* kind, const std::vector<std::shared_ptr<PLPathCache>>& caches,
                   size_t minPoints);
    // Adds a cluster's measures to a shape's.
    static void addMeasures(UnionWork::Measures& total, const UnionWork::Measures& cluster);
    // Builds the coverage route's bounds and cover quad from the caches (see Placement).
    void buildCoverage(const std::vector<std::shared_ptr<PLPathCache>>& caches,
                       const PLShapeBrushAttr& attr);
    // Appends the cover quad over bounds and its draw command.
    void appendCoverQuad();
    // The point record of ring[i] with its direction and distance to the next point (wrapping).
    static PLPathFlattenPoint RingPoint(const ClipperLib::Path& ring, size_t i);
    // Sets p1's extrusion vector (the mitre direction, 1 / |dm| half-widths long, capped) and
    // its flags (kLeft for a left turn, kInnerBevel when the segments are too short, at 1 / iw
    // half-widths, for a mitred inner edge) for the corner from p0; returns |dm|^2.
    static float ExtrudeCorner(const PLPathFlattenPoint& p0, PLPathFlattenPoint& p1, float iw);
    // Sets bounds from the vertices and the fringe just built.
    void computeBounds();
    // Triangulates the clipper's result tree and builds the fringe of every ring.
    void recursive(const ClipperLib::PolyNode& node);
    void appendDrawCommand();
    // One log line per mesher for outlines left out of range.
    void reportRange(bool rangeError);
    // Unites the outlines `members` into the next result tree.
    void uniteCluster(const std::vector<uint32_t>& members, const ClipWork& work,
                      ClipperLib::PolyFillType fill);
    // Offsets the polylines `members` into the next result tree.
    void offsetCluster(const std::vector<uint32_t>& members, double delta,
                       const PLShapeBrushAttr& attr);
    // The outlines in fixed point (their boxes in mBoxes); false when none is left.
    bool collectOutlines(const std::vector<std::shared_ptr<PLPathCache>>& caches, size_t minPoints,
                         int64_t reach, bool& rangeError);
    // Cluster k of the outlines: their indices in order into members; false past the last.
    bool clusterMembers(uint32_t k, std::vector<uint32_t>& members) const;
    void vertexSet(double x, double y, float u, float v);
    void bevelJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1, float lw, float rw,
                   float lu, float ru);
    void roundJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1, float lw, float rw,
                   float lu, float ru, int ncap);

    PLMeshRoute mRoute = PLMeshRoute::kMesh;
    bool mCoverageForced = false;
    const char* mWalkFailure = "";
    MeshAreaCheck mAreaCheck;
    // The coverage route was taken for the frame's budget (not for a bound of the shape's own).
    bool mCoverageForBudget = false;
    // The work measured (as far as measuring went) when the budget sent it there.
    double mBudgetWork = 0.0;
    bool mRouteLogged = false;
    // The work the last construct's counted runs took from the frame's budget, what it was
    // ("fill") and its outlines, for the frames that keep its result.
    double mWork = 0.0;
    // The least of the frame's budget left under which a fresh construct takes the same route
    // and counts the same work: every run's work before it plus its measure and its count.
    double mKeepNeed = 0.0;
    double mMeasured = 0.0;
    // The open counted run: its steps allowed, the work allowed and the work counted before it.
    bool mCounting = false;
    uint64_t mStepLimit = UINT64_MAX;
    double mRunAllowed = 0.0;
    double mRunPrior = 0.0;
    // The last construct's run went past what it was allowed (mStopAllowed; mStopPrior counted
    // before it), and whether that was what was left of the frame's budget.
    bool mStopped = false;
    bool mStopForBudget = false;
    double mStopAllowed = 0.0;
    double mStopPrior = 0.0;
    const char* mKind = "fill";
    size_t mKindOutlines = 0;
    UnionWork mUnionWork;
    std::string mWhy;
    bool mAntiAlias = true;
    // Half-width of the ring fringes in path units, used by recursive.
    float mRingHalfWidth = 0.5f;
    // The area a polygon's triangles may differ from its rings' by beyond rounding (a 256th of
    // a pixel's area in path units; masks are in pixels).
    double mAreaSlack = 1.0 / 256.0;
    float mFringeWidth = 0.5f;
    int32_t mFringeJoin = 3;
    bool mStripStart = false;
    uint64_t mConstructCount = 0;
    bool mRangeLogged = false;
    // The last construct left outlines out of range.
    bool mRangeError = false;
    // The last construct's sieve found a measure past a bound of the shape's own (not of the
    // frame's budget): the verdict is the outlines' alone (PLRouteVerdicts).
    bool mOwnBoundPassed = false;
    // Set by recursive when a polygon's triangulation passed its bound or failed the check.
    bool mGaveUp = false;
    // Result trees in the order they are walked, and the pools they come from.
    std::vector<const ClipperLib::PolyNode*> mRoots;
    std::vector<std::unique_ptr<ClipperLib::PolyTree>> mTrees;
    size_t mTreeCount = 0;
    std::vector<std::unique_ptr<ContourNesting>> mNestings;
    size_t mNestingCount = 0;
    ClipperLib::Paths mClipRings;
    std::vector<ClipperLib::Path> mOutlines;
    std::vector<bool> mOutlineClosed;
    std::vector<BoxClusters::Box> mBoxes;
    std::vector<uint32_t> mClusterOf;
    std::vector<uint32_t> mClusterStart;
    std::vector<uint32_t> mClustered;
    std::vector<PLDrawCommand> mDrawCommands;
    std::vector<PLVertex> mVertices;
    std::vector<uint32_t> mIndices;
    std::vector<PLVertexAnti> mFringeVertices;
    RectT<float> mBounds{0.0f, 0.0f, 0.0f, 0.0f};
    PolygonTriangulator mTriangulator;
    std::vector<PolygonTriangulator::Ring> mRings;
    std::vector<uint32_t> mScratchIndices;
};

}  // namespace Tolvane::Core
