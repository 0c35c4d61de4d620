// Templates built to make the readers' walks endless or exponential must still be read, quickly.
#include <gtest/gtest.h>

#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/Import/DynamicFileDistribution.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

namespace {

using namespace Tolvane::Core;
using Part = DynamicFileDistribution::Part;
using TolvaneTest::TemplateFolder;

// A ZE2 template whose composition c(k) shows c(k + 1) `copies` times, `levels` compositions
// deep, the last showing one solid: no composition shows itself, yet paths multiply.
std::string fanOut(int levels, int copies) {
    std::string comps, assets;
    for (int i = 0; i < levels; ++i) {
        const std::string next = i + 1 < levels ? "k" + std::to_string(i + 1) : "solid";
        std::string layers;
        for (int c = 0; c < (i + 1 < levels ? copies : 1); ++c)
            layers += std::string(c ? ", " : "") + R"({"l": 0, "f": 1, "a": )" +
                      std::to_string(c + 1) + R"(, "s": ")" + next + R"(", "r": [0, 0, 1]})";
        comps += std::string(i ? ", " : "") + R"({"name": "c)" + std::to_string(i) +
                 R"(", "duration": 10, "size": [8, 8], "layers": [)" + layers + "]}";
        if (i + 1 < levels)
            assets += R"({"key": "k)" + std::to_string(i + 1) + R"(", "type": 3, "name": "c)" +
                      std::to_string(i + 1) + R"("}, )";
    }
    assets += R"({"key": "solid", "type": 4, "name": "#FF0000", "size": [8, 8]})";
    return R"({"type": 1, "main": "c0", "fps": 10, "size": [8, 8], "comps": [)" + comps +
           R"(], "assets": [)" + assets + "]}";
}

TEST(WalkLimits, CompositionsUsingEachOtherTwiceDoNotExplode) {
    // c0 shows c1 twice, c1 shows c2 twice, ... : 2^40 paths down to the image.
    std::string comps;
    std::string assets;
    for (int i = 0; i < 40; ++i) {
        const std::string next = "k" + std::to_string(i + 1);
        comps += R"({"name": "c)" + std::to_string(i) +
                 R"(", "duration": 100, "layers": [{"s": ")" + next +
                 R"(", "r": [0, 0, 10]}, {"s": ")" + next + R"(", "r": [0, 0, 10]}]}, )";
        assets += R"({"key": ")" + next + R"(", "type": 3, "name": "c)" + std::to_string(i + 1) +
                  R"("}, )";
    }
    comps += R"({"name": "c40", "duration": 100, "layers": [{"s": "img", "r": [0, 0, 10]}]})";
    assets += R"({"key": "img", "type": 1, "ui": {"type": 1}})";
    auto reader = ZE2_ConfigUtils::CreateConfigUtils(
        R"({"main": "c0", "fps": 10, "comps": [)" + comps + R"(], "assets": [)" + assets + "]}",
        ReaderOptions());
    auto ranges = reader->getReplaceableAssetTimeRange();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].timeRanges.size(), 1u);  // every path sees it from 0 s to 10 s
}

TEST(WalkLimits, DistributionEndsOnHostileLayouts) {
    std::vector<ZeReplaceableAssetInfo> files(50);
    for (auto& file : files) file.path = "clip.mp4";
    auto longVideo = [](const ZeReplaceableAssetInfo&) { return 1e9; };

    // Thousands of segments that take nothing around one that takes a file.
    std::vector<Part> segments(5000);
    segments[2500].sourceCount = 1;
    segments[2500].duration = 10;
    auto result =
        DynamicFileDistribution::Distribute(nullptr, segments, nullptr, files, false, longVideo);
    EXPECT_EQ(result.slots.size(), files.size());

    // Tiny pieces of a very long video, on one candidate among many segments.
    segments[2500].spreadCandidate = true;
    segments[2500].pieceSeconds = 1e-6;
    segments[2500].fps = 30;
    result =
        DynamicFileDistribution::Distribute(nullptr, segments, nullptr, files, true, longVideo);
    EXPECT_EQ(result.slots.size(), files.size());

    // Pieces of negative length never advance the video.
    std::vector<Part> single(1);
    single[0].sourceCount = 1;
    single[0].spreadCandidate = true;
    single[0].pieceSeconds = -2;
    single[0].duration = 10;
    result = DynamicFileDistribution::Distribute(nullptr, single, nullptr, files, true, longVideo);
    EXPECT_EQ(result.slots.size(), files.size());
    EXPECT_EQ(result.frameCount, 10 * static_cast<int64_t>(files.size()));

    // Lengths near the integer limit saturate instead of overflowing.
    single[0].spreadCandidate = false;
    single[0].duration = INT64_MAX;
    result = DynamicFileDistribution::Distribute(nullptr, single, nullptr, files, false, longVideo);
    EXPECT_EQ(result.frameCount, INT64_MAX);
}

// Every walk over a tree (drawing, time ranges, source times, bounds, sound) follows each path
// through the compositions: a tree whose frames would draw more layer instances than the limit
// is refused when it is built, at once, however many paths it holds.
TEST(WalkLimits, TreesDrawingTooManyLayerInstancesAreRefused) {
    // 7 levels of three copies draw 1821 layers, 8 levels 5466, 9 levels 16401; 22 levels hold
    // 3^21 paths.
    for (const int levels : {1, 3, 7, 8, 9, 22}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        // c(last) draws its solid; c(k) draws three layers, each with what c(k + 1) draws.
        int64_t expected = 1;
        for (int level = 1; level < levels; ++level) expected = 3 * (1 + expected);
        TemplateFolder folder;
        folder.write("ze.json", fanOut(levels, 3));
        Config config = TemplateOpener::OpenConfig(folder.folder());
        ASSERT_TRUE(config.isValid());
        RenderContext context(&config, false, 0, -1);
        const bool fits = expected <= WorkLimits::kMaxLayerInstances;
        EXPECT_EQ(context.valid(), fits);
        if (fits) {
            EXPECT_EQ(context.layerInstances(WorkLimits::kMaxLayerInstances), expected);
        }
    }
}

class WalkLimitsGL : public TolvaneTest::GLTest {};

// With a GL context the decode cache is made before the tree is built and weighs the sources
// of the first frames once the tree stands; a refused tree must not be weighed (the weighing
// walks every path of it).
TEST_F(WalkLimitsGL, RefusedTreesAreNotWeighedByTheDecodeCache) {
    for (const int levels : {8, 22}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        TemplateFolder folder;
        folder.write("ze.json", fanOut(levels, 3));
        Config config = TemplateOpener::OpenConfig(folder.folder());
        ASSERT_TRUE(config.isValid());
        config.getSettings()->enableSourceCache(true);
        RenderContext context(&config, mGL->context(), false, 0, -1);
        EXPECT_FALSE(context.valid());
        EXPECT_EQ(context.sourceManager(), nullptr);
    }
}

}  // namespace
