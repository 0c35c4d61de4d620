// Turns the masks of one layer into one triangle mesh of covered area plus a thin anti-aliasing
// band around every outline. The mask group feeds it one mask at a time with the mask's mode and
// expansion: each outline is flattened, optionally grown or shrunk, and combined with the
// coverage so far by polygon clipping (Clipper, on fixed-point coordinates of 1/1000 pixel); at
// the end the coverage is triangulated and its outlines are expanded into one triangle strip
// whose u coordinate runs across the band (0 and 1 at its edges, 0.5 on the outline).
//
// Calling order per rebuild: reset, addClipPath once per contributing mask (and once more for the
// group's inversion), construct. Clipper failures (it throws on coordinates out of its range)
// leave an empty coverage, never an exception. All geometry is in layer pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Geometry/PolygonTriangulator.h"
#include "Render/Shape/PLPathFlattenPoint.h"
#include "Render/Shape/PLVertex.h"

namespace Tolvane::Core {

class PLPath;

class MaskMeshConstructor : public ChangeMarker {
public:
    MaskMeshConstructor();
    ~MaskMeshConstructor() override;

    void reset();
    void clear();
    // paths is [mask] or [full rectangle, mask]; only the first and last entries are used.
    void addClipPath(const std::vector<std::shared_ptr<PLPath>>& paths, int mode, float expansion);
    void construct();
    // Inside (or on) an odd number of the coverage's outlines.
    bool isPointInPolygon(const Vec2T<float>& p) const;

    void setAntiAlias(bool antiAlias) { mAntiAlias = antiAlias; }
    bool antiAlias() const { return mAntiAlias; }
    // 1 selects non-zero filling, anything else even-odd.
    void setFillRule(int rule) { mFillRule = rule; }

    const std::vector<PLDrawCommand>& drawCommands() const { return mDrawCommands; }
    const std::vector<PLVertex>& fillVertices() const { return mFillVertices; }
    const std::vector<uint32_t>& fillIndices() const { return mFillIndices; }
    const std::vector<PLVertexAnti>& fringeVertices() const { return mFringeVertices; }
    int clipCount() const { return mClipCount; }

    // Fixed-point units per pixel.
    static constexpr double kFixedScale = 1000.0;
    // Expansions closer to 0 than this count as 0.
    static constexpr float kMinExpansion = 0.1f;
    // Largest expansion, in pixels, either way: a larger offset only burns time and memory
    // (round joins get more points the larger the radius).
    static constexpr float kMaxExpansion = 10000.0f;
    static constexpr double kMiterLimit = 4.0;
    static constexpr double kArcTolerance = 250.0;

private:
    void clipFill(const std::vector<std::shared_ptr<PLPath>>& paths, int mode, float expansion);
    // The flattened outline in fixed point; false (and empty) when a coordinate is out of range.
    static bool flattenPath(PLPath& path, ClipperLib::Path& out);
    // Union with the fill type, then a round-joined offset by expansion pixels.
    ClipperLib::Paths offset(const ClipperLib::Path& outline, ClipperLib::EndType endType,
                             float expansion) const;
    void recursive(const ClipperLib::PolyNode& node);
    void expandStroke(const ClipperLib::Path& outline, float w, int join, float miterLimit);
    void vertexSet(double x, double y, float u, float v);
    void bevelJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1, float lw, float rw,
                   float lu, float ru);
    void roundJoin(const PLPathFlattenPoint& p0, const PLPathFlattenPoint& p1, float lw, float rw,
                   float lu, float ru, int ncap);
    ClipperLib::PolyFillType fillType() const {
        return mFillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    }

    int mClipCount = 0;
    ClipperLib::Clipper mClipper;
    ClipperLib::PolyTree mResultTree;
    float mFringeScale = 1.0f;
    bool mStripStart = false;
    bool mAntiAlias = true;
    float mFringeWidth = 1.0f;
    int mFillRule = 2;
    std::vector<PLDrawCommand> mDrawCommands;
    std::vector<PLVertex> mFillVertices;
    std::vector<uint32_t> mFillIndices;
    std::vector<PLVertexAnti> mFringeVertices;
    PolygonTriangulator mTriangulator;
    std::vector<PolygonTriangulator::Ring> mRings;
    std::vector<uint32_t> mScratchIndices;
};

}  // namespace Tolvane::Core
