// The screen-space helpers that bound drawing: which pixels a projected outline covers.
#include <gtest/gtest.h>

#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/PixelBox.h"

using namespace Tolvane::Core;

namespace {

// Composition pixels (y down) to clip space for a width x height target, with y left for the
// flip the painters apply: x' = 2x/w - 1, y' = 1 - 2y/h before the flip, i.e. 2y/h - 1 after.
Mat4T<float> pixelsToClip(float w, float h) {
    Mat4T<float> m;
    m.at(0, 0) = 2.0f / w;
    m.at(0, 3) = -1.0f;
    m.at(1, 1) = -2.0f / h;
    m.at(1, 3) = 1.0f;
    return m;
}

}  // namespace

// A convex outline covers the target when its four corners lie inside it or on its edges.
TEST(PixelBoxTest, ProjectedPolygonCoversTheTargetOnlyWhenItHoldsEveryCorner) {
    struct Case {
        const char* name;
        std::vector<float> xy;
        bool covers;
    };
    const Case cases[] = {
        {"the target exactly", {0, 0, 80, 0, 80, 60, 0, 60}, true},
        {"the target exactly, turning the other way", {0, 0, 0, 60, 80, 60, 80, 0}, true},
        {"larger on every side", {-5, -5, 85, -5, 85, 65, -5, 65}, true},
        {"half a pixel short on the right", {0, 0, 79.5f, 0, 79.5f, 60, 0, 60}, false},
        // A square turned by 45 degrees about the centre, its corners far enough out.
        {"turned square holding the corners", {40, -60, 140, 30, 40, 120, -60, 30}, true},
        {"turned square cutting the corners", {40, -20, 100, 30, 40, 80, -20, 30}, false},
        {"concave outline round the target", {-10, -10, 90, -10, 90, 70, 40, 30, -10, 70}, false},
        {"two points", {0, 0, 80, 60}, false},
        {"a line", {0, 0, 40, 30, 80, 60}, false},
    };
    const Mat4T<float> mvp = pixelsToClip(80, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectedPolygonCovers(mvp, c.xy.data(), c.xy.size() / 2, true, 80, 60),
                  c.covers);
    }
    // A point behind the eye covers nothing.
    Mat4T<float> behind = mvp;
    behind.at(3, 3) = -1.0f;
    const float target[] = {0, 0, 80, 0, 80, 60, 0, 60};
    EXPECT_FALSE(ProjectedPolygonCovers(behind, target, 4, true, 80, 60));
}
