// Where a wipe starts and how far it reaches: from the direction angle, a start point (the corner
// the travelling edge leaves from) and two corner pairs whose distances from a line through the
// origin along the edge add up to the draw's extent across the edge. Three tables, kept apart
// because each effect's program reads its own in its own frame:
//
//   table          | used by                      | frame         | start point, quadrant 0..3
//   kLinearWipe    | "ZE_Linear_Wipe"             | y up          | (0,H) (W,H) (W,0) (0,0)
//   kAdobeWipe     | "ADBE Linear Wipe"           | y down        | (0,H) (0,0) (W,0) (W,H)
//   kBlinds        | "ADBE Venetian Blinds" (y up), "ZE_Slicer" (y down): no second pair
//
// In every table quadrants 0 and 2 take the corner pair (W,0, 0,H) and 1 and 3 (0,0, W,H); the
// second pair is the other one. The angle (degrees) is folded into [0, 360); a value that folds
// to 360 itself (a tiny negative angle) counts as 0, and one that is not a number gives no
// corners.
#pragma once

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec4T.h"

namespace Tolvane::Core {

class GLShader;

enum class WipeCornerTable { kLinearWipe, kAdobeWipe, kBlinds };

struct WipeCorners {
    Vec2T<float> start;
    Vec4T<float> corner;
    Vec4T<float> corner2;
    bool valid = false;

    static float FoldAngle(double degrees);
    static WipeCorners Compute(WipeCornerTable table, double degrees, float width, float height);
    // Sets the start point and the corner pairs on the program (the second only when named);
    // nothing for invalid corners.
    void apply(GLShader& shader, const char* startName, const char* cornerName,
               const char* corner2Name = nullptr) const;
};

}  // namespace Tolvane::Core
