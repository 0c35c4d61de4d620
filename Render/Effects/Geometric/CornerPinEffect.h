// "ADBE Corner Pin" (also made for "CC Power Pin" and "ZE_Corner_Pin"): pins the layer's picture
// onto the quadrilateral of four corner points. A convex quadrilateral is mapped projectively
// (UpdateQuadPack: the picture foreshortens like a plane in perspective), any other one as two
// linearly mapped triangles. The edges get an anti-aliased fringe about one output pixel wide,
// and the layer's texture becomes the quadrilateral's bounding box, so corners may leave the
// layer.
//
// Corners are in the layer's own pixels (top-left origin, y down), converted by the tree's
// resolution ratio only for the GPU. Whatever name made it, the effect's match name is
// "ADBE Corner Pin"; the "CC Power Pin-0002".."-0005" keys reach the same four streams.
//
// The quad, its texture coordinates and the vertex buffer are rebuilt only after a corner or the
// layer's size record changed; a static corner pin is one draw of 14 vertices per frame.
// Drawing thread only.
#pragma once

#include <memory>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Effects/Geometric/PixelProjection.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class CornerPinEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE Corner Pin";
    enum Parameter { kUpperLeft, kUpperRight, kLowerLeft, kLowerRight };
    static const ParameterTable<CornerPinEffect>& Parameters();

    // One pinned quadrilateral: positions and projective texture coordinates (s, t, q), both in
    // the order top left, top right, bottom right, bottom left (y down).
    class CornerPinData {
    public:
        // The pairs in the order bottom left, bottom right, top right, top left; the texture
        // coordinates are made projective for the quad (UpdateQuadPack).
        CornerPinData(const Vec2T<float>& bl, const Vec3T<float>& tbl, const Vec2T<float>& br,
                      const Vec3T<float>& tbr, const Vec2T<float>& tr, const Vec3T<float>& ttr,
                      const Vec2T<float>& tl, const Vec3T<float>& ttl);

        const Vec2T<float>& tl() const { return positions[0]; }
        const Vec2T<float>& tr() const { return positions[1]; }
        const Vec2T<float>& br() const { return positions[2]; }
        const Vec2T<float>& bl() const { return positions[3]; }
        const Vec3T<float>& ttl() const { return coords[0]; }
        const Vec3T<float>& ttr() const { return coords[1]; }
        const Vec3T<float>& tbr() const { return coords[2]; }
        const Vec3T<float>& tbl() const { return coords[3]; }

        std::vector<Vec2T<float>> positions;
        std::vector<Vec3T<float>> coords;
    };

    // Projective texture coordinates of the quadrilateral p0..p3 (in order around it): with the
    // diagonals p0-p2 and p1-p3 crossing strictly inside both, at u along p1 -> p3 and v along
    // p0 -> p2, q = 1/(1-v), 1/(1-u), 1/v, 1/u and out = (t.x q, t.y q, q). Otherwise (parallel
    // diagonals, a concave or crossed quad) the outputs are left as they are. The outputs may be
    // the inputs.
    static void UpdateQuadPack(Vec2T<float> p0, Vec2T<float> p1, Vec2T<float> p2, Vec2T<float> p3,
                               Vec3T<float> t0, Vec3T<float> t1, Vec3T<float> t2, Vec3T<float> t3,
                               Vec3T<float>& out0, Vec3T<float>& out1, Vec3T<float>& out2,
                               Vec3T<float>& out3);

    explicit CornerPinEffect(RenderLayer* layer);
    // Copies the streams; the quad, buffer and program are made anew.
    CornerPinEffect(const CornerPinEffect& other);
    ~CornerPinEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    // Loads the corners, rebuilds the quad and grows the record to the quad's bounding box (the
    // offset is replaced, not added to); collapsed and adjustment layers do not grow.
    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;

    // The quad of the last rebuild (null before the first, or while the record has no size).
    const CornerPinData* quad() const { return mQuad.get(); }
    // The floats uploaded for the draw: six per vertex (x, y, s, t, q, alpha).
    const std::vector<float>& vertexData() const { return mVertexData; }

private:
    void addMatchNameForStream();
    void computeVertex(const LayerSizeExtendData& data, const Vec2T<float>& offsetBefore);
    bool buildVertexData();

    Vec2T<float> mUpperLeft;
    Vec2T<float> mUpperRight;
    Vec2T<float> mLowerLeft;
    Vec2T<float> mLowerRight;
    // A corner or the record changed since the vertex data were built.
    bool mChanged = true;
    // The record the quad was built from: input size, layer size and offset before this effect.
    Vec2i mBuiltInput;
    Vec2i mBuiltLayer;
    Vec2T<float> mBuiltOffset;
    std::unique_ptr<CornerPinData> mQuad;
    std::vector<float> mVertexData;
    GLuint mBuffer = 0;
    EffectPass mPass;
    PixelProjection mProjection;
    LayerGrowth mGrowth;
};

}  // namespace Tolvane::Core
