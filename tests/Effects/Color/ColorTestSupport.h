// Shared by the colour and keying tests: a picture of blocks, one uniform 8 x 8 block per input
// colour from the top down, run through an effect stored upright and upside down; the centre of
// each block is compared with the colour the test's own formula expects for it (within one
// 8-bit step). Blocks keep neighbourhood samples inside one colour, and an output that came out
// upside down puts the blocks in the wrong order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Tree/RenderEffect.h"
#include "support/EffectTestSupport.h"

namespace TolvaneTest {

using PixelPairs = std::vector<std::pair<Rgba8, Rgba8>>;

// Side of a block.
constexpr int kBlock = 8;

// The effect's stream of that key made constant.
inline void SetStream(Tolvane::Core::RenderEffect& effect, const std::string& key,
                      const Tolvane::Core::PropertyValue& value) {
    std::shared_ptr<Tolvane::Core::KeyframeStream> stream =
        effect.streamGroup()->getKeyframeStreamByMatchName(key);
    ASSERT_NE(stream, nullptr) << key;
    stream->clearKeyframes();
    ASSERT_TRUE(stream->setDefaultValue(value)) << key;
}
inline void SetNumber(Tolvane::Core::RenderEffect& effect, const std::string& key, double value) {
    SetStream(effect, key,
              Tolvane::Core::PropertyValue(value, Tolvane::Core::PropertyValue::kNumber));
}

// Channel as 0..1.
inline double Unit(uint8_t v) { return v / 255.0; }
inline double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Each colour channel through f, alpha kept.
inline Rgba8 PerChannel(Rgba8 in, const std::function<double(double)>& f) {
    return ToRgba8(f(Unit(in[0])), f(Unit(in[1])), f(Unit(in[2])), Unit(in[3]));
}

// Runs the effect on the blocks of pairs' inputs, both orientations, and checks every block.
inline void ExpectBlocks(GLTestTree& tree, Tolvane::Core::RenderEffect& effect,
                         const PixelPairs& pairs, int tolerance = 1) {
    const int height = kBlock * static_cast<int>(pairs.size());
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown ? "upside down" : "upright");
        auto input = MakePicture(
            kBlock, height,
            [&](int, int y) { return pairs[static_cast<size_t>(y / kBlock)].first; }, upsideDown);
        DrawnPicture out = RunEffect(tree, effect, input, kBlock, height);
        ASSERT_TRUE(out.drawn);
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_TRUE(PixelNear(out.at(kBlock / 2, kBlock * static_cast<int>(i) + kBlock / 2),
                                  pairs[i].second, tolerance))
                << "block " << i << " from " << ToString(pairs[i].first);
        }
    }
}

}  // namespace TolvaneTest
