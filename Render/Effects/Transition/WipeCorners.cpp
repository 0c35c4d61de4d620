/*
 * Turns a direction angle and a draw size into a wipe's start point and corner pairs, and hands
 * them to a shader program. Compute folds the angle, picks a quadrant and marks the result valid;
 * apply sends nothing for a result left unmarked.
 */
#include "Render/Effects/Transition/WipeCorners.h"

#include <cmath>

#include "Render/GPU/GLShader.h"

namespace Tolvane::Core {

float WipeCorners::FoldAngle(double degrees) {
    // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 on the next line.
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0) a += 360.0;
    // A tiny negative angle plus 360 rounds to 360 itself: that is the direction of 0.
    if (a >= 360.0) a = 0.0;
    return static_cast<float>(a);
}

WipeCorners WipeCorners::Compute(WipeCornerTable table, double degrees, float w, float h) {
    WipeCorners out;
    if (std::isnan(degrees) || std::isinf(degrees)) return out;
    const float a = FoldAngle(degrees);
    const int quadrant = a < 90.0f ? 0 : a < 180.0f ? 1 : a < 270.0f ? 2 : 3;
    static const float kLinearStart[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const float kAdobeStart[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // kBlinds reads the linear table too. There, 100 degrees on a 200 by 100 draw is quadrant 1:
    // start (200, 100), corner (0, 0, 200, 100).
    const float(*start)[2] = table == WipeCornerTable::kAdobeWipe ? kAdobeStart : kLinearStart;
    out.start = Vec2T<float>(start[quadrant][0] * w, start[quadrant][1] * h);
    const Vec4T<float> across(w, 0.0f, 0.0f, h);
    const Vec4T<float> diagonal(0.0f, 0.0f, w, h);
    const bool even = quadrant % 2 == 0;
    out.corner = even ? across : diagonal;
    out.corner2 = even ? diagonal : across;
    out.valid = true;
    return out;
}

void WipeCorners::apply(GLShader& shader, const char* startName, const char* cornerName,
                        const char* corner2Name) const {
    if (!valid) return;
    shader.setUniform2f(startName, start);
    shader.setUniform4f(cornerName, corner);
    if (corner2Name != nullptr) shader.setUniform4f(corner2Name, corner2);
}

}  // namespace Tolvane::Core
