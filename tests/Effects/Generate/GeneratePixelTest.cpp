// Pixels of the generators against values worked out from their formulas: a solid fill over a
// half-transparent layer, and a circle cut out by the shape echo with its one-pixel soft edge;
// values that name no program keep the input; a driver with too few fragment uniform vectors
// for the echoes keeps it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "Render/Effects/Generate/ShapeEcho.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class GeneratePixelTest : public GLTest {
protected:
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<RenderEffect> make(const char* name, int w, int h) {
        mTree = std::make_unique<GLTestTree>(w, h);
        return std::unique_ptr<RenderEffect>(RenderEffectManager::createEffect(name, mTree.get()));
    }
    static void set(RenderEffect& effect, const std::string& key, const PropertyValue& value) {
        std::shared_ptr<KeyframeStream> stream =
            effect.streamGroup()->getKeyframeStreamByMatchName(key);
        ASSERT_NE(stream, nullptr) << key;
        stream->setDefaultValue(value);
    }
    static PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }
    std::unique_ptr<GLTestTree> mTree;
};

// A shape echo on a driver that offers the given number of fragment uniform vectors.
class LimitedShapeEcho : public ShapeEcho {
public:
    LimitedShapeEcho(RenderLayer* layer, int vectors) : ShapeEcho(layer), mVectors(vectors) {}

protected:
    int fragmentUniformVectors() const override { return mVectors; }

private:
    int mVectors;
};

size_t occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

TEST_F(GeneratePixelTest, SolidFillOverAHalfTransparentLayer) {
    // Fill F opaque, normal blend, layer L at alpha 0.5: the fill's coverage is the layer's
    // alpha, so alpha 0.5 + 0.5 x 0.5 = 0.75 and colour L / 3 + 2 F / 3.
    auto effect = make("ZE_Fill", 8, 4);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Fill-0001", number(1));
    set(*effect, "ZE_Fill-0002", PropertyValue(ColorT<float>(1.0f, 0.0f, 0.6f, 1.0f)));
    set(*effect, "ZE_Fill-0010", number(1));
    DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(8, 4, {0, 255, 0, 128}), 8, 4);
    ASSERT_TRUE(out.drawn);
    const double la = 128.0 / 255.0;
    const double alpha = la + la * (1.0 - la);
    const double k = la / alpha;
    const Rgba8 expected = ToRgba8(k, (1.0 - k), k * 0.6, alpha);
    for (const Rgba8& p : out.pixels) EXPECT_TRUE(PixelNear(p, expected, 1)) << ToString(p);
}

TEST_F(GeneratePixelTest, ShapeEchoCircleHasAOnePixelSoftEdge) {
    // Circle of radius 30 around (50, 50), one instance, no background: opaque to 28.5, half at
    // 29.5, clear from 30.5; alpha smoothstep(0, 1, 30 - r) at each pixel centre.
    auto effect = make("ZE_Shape_Echo", 100, 100);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Shape_Echo-0001", number(1));
    set(*effect, "ZE_Shape_Echo-0002", number(30));
    set(*effect, "ZE_Shape_Echo-0004", PropertyValue(Vec2T<float>(50.0f, 50.0f), true));
    set(*effect, "ZE_Shape_Echo-0007", number(1));
    set(*effect, "ZE_Shape_Echo-0018", number(1));
    DrawnPicture out =
        RunEffect(*mTree, *effect, MakePatch(100, 100, {255, 255, 255, 255}), 100, 100);
    ASSERT_TRUE(out.drawn);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const double r = std::hypot(x + 0.5 - 50.0, y + 0.5 - 50.0);
            const double t = std::min(std::max(30.0 - r, 0.0), 1.0);
            const double alpha = t * t * (3.0 - 2.0 * t);
            EXPECT_NEAR(out.at(x, y)[3], alpha * 255.0, 1.5) << x << "," << y;
            if (alpha == 1.0) {
                EXPECT_TRUE(PixelNear(out.at(x, y), {255, 255, 255, 255}, 1));
            }
        }
    }
}

TEST_F(GeneratePixelTest, ShapeEchoDrawsTheFirstEchoOnTop) {
    // Three circles of a horizontal ramp: echo i at (60 - 20 i, 50) with radius 10 + 3 i, no
    // scaling, no background. Each reaches its own radius, and where echoes 0 and 1 overlap the
    // first shows its own part of the picture (x as it is), not the second's (x + 20).
    auto effect = make("ZE_Shape_Echo", 100, 100);
    ASSERT_NE(effect, nullptr);
    set(*effect, "ZE_Shape_Echo-0001", number(1));
    set(*effect, "ZE_Shape_Echo-0002", number(10));
    set(*effect, "ZE_Shape_Echo-0004", PropertyValue(Vec2T<float>(60.0f, 50.0f), true));
    set(*effect, "ZE_Shape_Echo-0007", number(1));
    set(*effect, "ZE_Shape_Echo-0018", number(3));
    set(*effect, "ZE_Shape_Echo-0021", number(3));
    set(*effect, "ZE_Shape_Echo-1021", number(20));
    set(*effect, "ZE_Shape_Echo-0023", number(0));
    set(*effect, "ZE_Shape_Echo-0024", number(0));
    const auto ramp = [](int x, int) { return Rgba8{static_cast<uint8_t>(x * 2), 0, 0, 255}; };
    DrawnPicture out = RunEffect(*mTree, *effect, MakePicture(100, 100, ramp), 100, 100);
    ASSERT_TRUE(out.drawn);
    const struct {
        int x, y;
        int alpha;  // 255 or 0
    } edges[] = {{60, 41, 255}, {60, 39, 0}, {40, 38, 255}, {40, 35, 0}, {5, 50, 255}, {3, 50, 0}};
    for (const auto& e : edges) {
        EXPECT_EQ(out.at(e.x, e.y)[3], e.alpha) << e.x << "," << e.y;
    }
    EXPECT_TRUE(PixelNear(out.at(51, 50), ramp(51, 50), 2)) << ToString(out.at(51, 50));
}

TEST_F(GeneratePixelTest, ValuesThatNameNoProgramKeepTheInput) {
    const struct {
        const char* name;
        const char* key;
        double value;
    } cases[] = {
        {"ZE_Shape_Echo", "ZE_Shape_Echo-0001", 0},
        {"ZE_Shape_Echo", "ZE_Shape_Echo-0001", 10},
        {"ZE_Fill", "ZE_Fill-0001", 0},
        {"ZE_Fill", "ZE_Fill-0001", 5},
        {"ZE_Fill", "ZE_Fill-0010", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        auto effect = make(c.name, 8, 8);
        ASSERT_NE(effect, nullptr);
        set(*effect, c.key, number(c.value));
        DrawnPicture out = RunEffect(*mTree, *effect, MakePatch(8, 8, {255, 0, 0, 255}), 8, 8);
        EXPECT_FALSE(out.drawn);
        EXPECT_TRUE(PixelNear(out.at(3, 3), {0, 0, 0, 0}, 0));
    }
}

TEST_F(GeneratePixelTest, ShapeEchoNeedsItsFragmentUniformVectors) {
    // The echo program declares 78 vectors; OpenGL ES 2 promises only 16. With fewer the effect
    // answers false (input kept) and logs once however often it is drawn.
    const struct {
        int vectors;
        bool drawn;
    } cases[] = {{16, false}, {77, false}, {78, true}, {224, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vectors);
        mTree = std::make_unique<GLTestTree>(8, 8);
        LimitedShapeEcho effect(mTree.get(), c.vectors);
        set(effect, "ZE_Shape_Echo-0001", number(1));
        testing::internal::CaptureStdout();
        DrawnPicture out = RunEffect(*mTree, effect, MakePatch(8, 8, {255, 0, 0, 255}), 8, 8);
        RunEffect(*mTree, effect, MakePatch(8, 8, {255, 0, 0, 255}), 8, 8);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.drawn, c.drawn);
        EXPECT_EQ(occurrences(log, "fragment uniform vectors"), c.drawn ? 0u : 1u) << log;
        if (!c.drawn) {
            EXPECT_TRUE(PixelNear(out.at(3, 3), {0, 0, 0, 0}, 0));
        }
    }
}

// GLSL ES 1.00 promises a fragment stage only uniform-array indexes built from loop indices and
// constants; a strict driver refuses any other. Every shape's program indexes its transforms so.
TEST(ShapeEchoProgram, IndexesItsTransformsByLoopIndicesAndConstants) {
    const std::regex loop(R"(for\s*\(\s*int\s+(\w+))");
    const std::regex use(R"(transforms\s*\[([^\]]*)\])");
    const std::regex token(R"(\s*([A-Za-z_]\w*|\d+|[-+*()])\s*)");
    for (int type = 1; type <= 9; ++type) {
        SCOPED_TRACE(type);
        const std::string text = ShapeEcho::fragmentSource(type);
        ASSERT_FALSE(text.empty());
        std::set<std::string> loopIndices;
        for (std::sregex_iterator it(text.begin(), text.end(), loop), end; it != end; ++it) {
            loopIndices.insert((*it)[1]);
        }
        int indexed = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
            const std::string index = (*it)[1];
            if (index == "20") continue;  // the declaration
            ++indexed;
            for (std::sregex_iterator t(index.begin(), index.end(), token), tend; t != tend; ++t) {
                const std::string name = (*t)[1];
                if (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') {
                    EXPECT_EQ(loopIndices.count(name), 1u) << "index " << index;
                }
            }
        }
        EXPECT_GT(indexed, 0);
    }
}
