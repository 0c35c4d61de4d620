// The CPU geometry of the floor reflection, in the layer's own pixels (origin top left, y down):
// the layer's four corners mirrored across the floor line (through the floor point at the floor
// angle) and sheared along it by the skew, the box that holds the layer and every sheared mirror
// corner (widened by the blur margin when the reflection is blurred), and how far the reflected
// part of the layer reaches from the line. The two quads carry positions converted by the
// resolution ratio and texture coordinates of the layer's rectangle inside the input texture
// (offset and size of the layer's size record), four vertices of (x, y, u, v) each, in the corner
// order (0, 0), (0, H), (W, H), (W, 0).
#pragma once

#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

struct ReflectGeometry {
    struct Input {
        Vec2T<float> floor;
        float angle = 0.0f;  // degrees, 0 = horizontal
        float skew = 0.0f;   // degrees
        float blurAmount = 0.0f;
        float blurFalloff = 0.0f;
        Vec2i layerSize;
        // The layer's rectangle inside the input texture.
        Vec2T<float> offset;
        Vec2i textureSize;
        float resolutionRatio = 1.0f;
    };

    // Blur passes run (and the box takes the blur margin) when the amount is above 0.01 and the
    // falloff below 0.99.
    static bool BlurOn(double amount, double falloff) { return amount > 0.01 && falloff < 0.99; }
    // The geometry; empty quads when the layer or the texture has no size.
    static ReflectGeometry Compute(const Input& input);

    float maxDistance = 0.0f;
    // x, y, width, height in layer pixels.
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> layerQuad;
    std::vector<float> reflectionQuad;
};

}  // namespace Tolvane::Core
