// Draws one cache of a DrawableShape with one brush: a fill through the stencil buffer (mode 0,
// several paths or a concave one, even-odd by inverting stencil bits; mode 1, a single convex
// path), or a stroke as plain triangle strips (mode 2). Anti-aliased fills draw their fringe only
// where the fill is not; inverted fills paint everything outside the shape with a full-size quad.
//
// Leaves blending, depth and the bound program as it finds them (apart from its own program);
// the caller sets the blend state. Drawing thread only, with the tree's GL context current.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/Range.h"
#include "Render/GPU/RenderPass.h"
#include "Render/Geometry/BrushShader.h"
#include "Render/Geometry/FlattenShape.h"

namespace Tolvane::Core {

class Brush;
class DrawableShape;

class ShapePainter : public RenderPass {
public:
    enum DrawMode : int32_t { kStencilFill = 0, kConvexFill = 1, kStroke = 2 };

    ShapePainter(Brush* brush, DrawableShape* drawing, bool isFill);
    ~ShapePainter() override;

    // Takes the cache's paths and ranges again after a rebuild.
    void updateData(bool isFill);
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

    Brush* brush() const { return mBrush; }
    int32_t drawMode() const { return mDrawMode; }
    bool empty() const { return mEmpty; }
    float strokeMult() const { return mStrokeMult; }

private:
    void drawFill();
    void drawConvexFill();
    void drawStroke();
    void submitShaderData(GLShader& program);
    void drawStencilAndCover(bool convex);
    void drawInvertedQuad();

    DrawableShape* mDrawableShape;
    std::vector<PathCache>* mPaths = nullptr;
    int32_t mCoverFirst = 0;
    int32_t mCoverCount = 0;
    const Range* mRangeFirst = nullptr;
    int32_t mDrawMode = kStencilFill;
    bool mEmpty = true;
    bool mAntiAlias;
    float mStrokeMult = 1.0f;
    Brush* mBrush;
    std::unique_ptr<BrushShader> mBrushProgram;
    std::unique_ptr<BrushShader> mStencilProgram;
    std::vector<float> mColorData;
    std::vector<float> mFragData;
    GLuint mQuadBuffer = 0;
};

}  // namespace Tolvane::Core
