// The per-character fill of the layer styler: every rectangle of a list (a text layer's
// character boxes, in layer pixels with the origin top left), grown by one pixel on every side,
// is drawn into the current render destination holding its own copy of the styler's linear
// gradient, from the same relative start to the same relative end inside each rectangle.
// Pixels outside every rectangle stay transparent; where rectangles overlap the later one wins.
// The colours are written straight (not premultiplied).
//
// FillType 0 draws the first stop's colour, 5 the gradient. One draw call for all rectangles,
// from a vertex buffer kept between frames. A plain object owned by the styler; drawing thread
// only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class GLShader;
class RenderPassOwner;

class FillRender {
public:
    enum FillType { kSolid = 0, kRectGradient = 5 };
    // The most colour stops of a gradient (the programs' arrays).
    static constexpr int kMaxStops = 4;
    // Floats per vertex: position (2, clip space), uv (2), the grown rectangle (4).
    static constexpr int kVertexFloats = 8;

    // The fill of one frame, written by the styler.
    struct FillInfo {
        // The fill kind (0..5) the styler's program was made for.
        int32_t type = 0;
        // The gradient's end point, or the radial focal point; layer pixels, origin top left.
        Vec2T<float> firstPoint;
        float radius = 0.0f;
        // The gradient's start point, or the radial centre.
        Vec2T<float> secondPoint;
        // Stop position -> index into colors; walked in ascending position order.
        std::map<float, size_t> stopIndex;
        std::vector<ColorT<float>> colors;
        std::vector<float> positions;

        // Adds a stop; a position already held takes the new colour.
        void insertColorRecord(float position, const ColorT<float>& color);
        void clearStops();
        // The stops in ascending position order: colours as 4 floats each, and positions.
        int sortedStops(float colors[kMaxStops * 4], float positions[kMaxStops]) const;
    };

    explicit FillRender(RenderPassOwner* layer);
    ~FillRender();
    FillRender(const FillRender&) = delete;
    FillRender& operator=(const FillRender&) = delete;

    // Appends the six vertices (two triangles) of every rectangle grown by one pixel, in list
    // order, for a layer of size (W, H).
    static void BuildVertexBuffer(const Vec2i& size, const std::vector<RectT<float>>& rectangles,
                                  std::vector<float>& vertices);

    // Clears the current destination and draws the rectangles of a layer of size (W, H) with
    // the fill; false (destination cleared) when the program does not build.
    bool draw(const FillInfo& fill, const Vec2i& size, const std::vector<RectT<float>>& rectangles);

private:
    RenderPassOwner* mLayer;
    GLuint mVertexBuffer = 0;
    std::shared_ptr<GLShader> mProgram;
    int mFillType = kSolid;
    std::vector<float> mVertices;
    bool mFailureLogged = false;
};

}  // namespace Tolvane::Core
