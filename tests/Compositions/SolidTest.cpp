/*
 * Draws one opaque red solid on an empty 16 x 12 composition and checks each pixel of the frame at
 * time 0, inside the solid's box and outside it.
 */
#include <gtest/gtest.h>

#include "CompositionFixture.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/RenderAVLayer.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class SolidTest : public CompositionTest {};

}  // namespace

TEST_F(SolidTest, SolidCoversItsExactPixelBox) {
    makeTree(16, 12, 30.0, 30);
    // A 6 x 4 red solid centred by addSolid, then moved so that its top left corner is at (3, 5).
    RenderAVLayer* layer = mManager->addSolid({1, 0, 0, 1}, "red", 6, 4);
    ASSERT_NE(layer, nullptr);
    // The position places the solid's centre, so half its size is added to the wanted corner: 3 +
    // 6 / 2 = 6 and 5 + 4 / 2 = 7.
    layer->setPosition(Vec3T<float>(3 + 3, 5 + 2, 0));
    const std::vector<Rgba8> out = drawAt(0.0);
    ASSERT_EQ(out.size(), 16u * 12u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Half-open bounds: columns 3 to 8 and rows 5 to 8, 24 pixels.
            const bool inside = x >= 3 && x < 9 && y >= 5 && y < 9;
            const Rgba8 expected = inside ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 0};
            EXPECT_TRUE(PixelNear(at(out, x, y), expected, 0)) << x << "," << y;
        }
    }
}
