// The vertex lists of the super frame, worked out on the CPU: a nine-slice frame (four corners
// at the frame picture's own scale, edges and middle stretched or repeated) and the quad of the
// content fitted into the frame's inner area.
//
// A vertex is six floats (x, y, 1, u, v, 1): x and y in layer pixels with the origin at the top
// left and y downward, u and v the texture coordinates with v = 1 at the top of the picture.
// Every list is one triangle strip: each piece is four vertices (top left, bottom left, top
// right, bottom right) and consecutive pieces are joined by repeating the last vertex of one and
// the first of the next (two triangles of no area), so a piece never shares a texture edge with
// its neighbour and a partial tile shows only its own part of the picture.
#pragma once

#include <vector>

#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class SuperFrameGeometry {
public:
    static constexpr int kFloatsPerVertex = 6;
    // Repeated tiles of the frame's middle, and per side, at most: a frame whose middle would
    // repeat more often is stretched instead (one log line), which bounds the vertex list.
    static constexpr int kMaxRepeatTiles = 4096;

    // Four sides of a frame, in template pixels.
    struct Insets {
        int top = 0;
        int bottom = 0;
        int left = 0;
        int right = 0;
    };
    struct Rect {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };
    // How the content fills its area.
    enum ContentScale { kCover = 1, kContain = 2, kStretch = 3 };

    // The rectangle the frame is drawn in: the whole layer (0, 0, layer), or with kContain the
    // contained content plus both inset sets, centred on the layer.
    static Rect FrameRect(int contentScale, const Vec2i& layer, const Insets& margins,
                          const Insets& insets, const Vec2i& content);

    // The nine-slice strip of the frame picture (frameSize, at least 1 x 1) over the rectangle.
    // repeat tiles the edges and middle at the picture's own scale. Answers false when the
    // tiles would exceed kMaxRepeatTiles: the strip is then the stretched one.
    static bool FrameVertices(const Rect& rect, const Vec2i& frameSize, const Insets& margins,
                              bool repeat, std::vector<float>& out);

    // The content quad in the layer's content area (inside the margins and the insets): covered,
    // contained or stretched; empty for another scale type, a content smaller than a pixel or
    // an area of no size.
    static void ContentVertices(int contentScale, const Vec2i& layer, const Insets& margins,
                                const Insets& insets, const Vec2i& content,
                                std::vector<float>& out);

    // The tile lines along one side: the inner length, the pitch of the repeated middle (0 or
    // less: one stretched tile), the first line; the lines go to lines, and the share of the
    // middle the last tile shows to lastShare (1 for a whole tile). Answers false (no lines)
    // beyond kMaxRepeatTiles.
    static bool TileLines(float start, float end, float pitch, std::vector<float>& lines,
                          float& lastShare);
};

}  // namespace Tolvane::Core
