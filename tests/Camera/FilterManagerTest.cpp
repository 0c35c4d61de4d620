// Filters over a host picture: a filter is stretched over the output and placed by offset or
// slide fraction; it is visible while any part of it is on the output; a removal frees it at the
// next housekeeping unless it is added again first; a filter that cannot be built gets no layer
// and no id; and the pixels of a half-transparent filter over the camera picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Camera/FilterManager.h"
#include "CameraCanvas.h"
#include "OverlayTemplates.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::Rgba8;
using TolvaneTest::TemplateFolder;

namespace {

// A 1080 x 1920 host without GL: nothing is drawn, the housekeeping runs by hand.
struct Host : OverlayHost {
    Host() : OverlayHost(1080, 1920) {}
    FilterManager& filters() { return *context.filterManager(); }
};

}  // namespace

TEST(FilterManager, PlacementCoversTheOutput) {
    struct Case {
        std::string label;
        bool slide;
        FilterTranslateDirection direction;
        float a;
        float b;
        float x;
        float y;
        bool visible;
    };
    // A 720 x 1280 filter on 1080 x 1920: scale 1.5; the centre at (540, 960) plus the offset,
    // or at (f + 0.5) of the output along the slide axis.
    const Case cases[] = {
        {"offset 0", false, FilterTranslateHorizontal, 0, 0, 540, 960, true},
        {"offset (10, -20)", false, FilterTranslateHorizontal, 10, -20, 550, 940, true},
        {"slide -0.25", true, FilterTranslateHorizontal, -0.25f, 0, 270, 960, true},
        {"slide down 0.5", true, FilterTranslateVertical, 0.5f, 0, 540, 1920, true},
        {"one output to the left", true, FilterTranslateHorizontal, -1, 0, -540, 960, true},
        {"one output to the right", true, FilterTranslateHorizontal, 1, 0, 1620, 960, false},
        {"one output below", true, FilterTranslateVertical, 1, 0, 540, 2880, false},
    };
    for (const Case& c : cases) {
        Host host;
        Overlay wash(FilterJson("wash", 720, 1280, "#80FF0000"));
        ASSERT_EQ(host.filters().addFilter(wash.config, 0, 0), "wash");
        RenderAVLayer* layer = host.filters().filterLayer("wash");
        ASSERT_NE(layer, nullptr);
        if (c.slide) {
            host.filters().translateFilter("wash", c.direction, c.a);
        } else {
            host.filters().translateFilter("wash", c.a, c.b);
        }
        EXPECT_FLOAT_EQ(layer->scale().x, 1.5f) << c.label;
        EXPECT_FLOAT_EQ(layer->scale().y, 1.5f) << c.label;
        EXPECT_FLOAT_EQ(layer->scale().z, 1.0f) << c.label;
        EXPECT_FLOAT_EQ(layer->anchor().x, 360.0f) << c.label;
        EXPECT_FLOAT_EQ(layer->position().x, c.x) << c.label;
        EXPECT_FLOAT_EQ(layer->position().y, c.y) << c.label;
        EXPECT_EQ(host.filters().hasVisibleFilter(), c.visible) << c.label;
        host.filters().setFilterEnable("wash", false);
        EXPECT_FALSE(host.filters().hasVisibleFilter()) << c.label << ": disabled";
    }
}

TEST(FilterManager, QueueAndRemovalRules) {
    struct Case {
        std::string label;
        int removals;
        bool addAgain;
        bool heldAfterHousekeeping;
    };
    const Case cases[] = {
        {"added", 0, false, true},
        {"removed", 1, false, false},
        {"removed twice", 2, false, false},
        {"removed, then added again before the next frame", 1, true, true},
    };
    for (const Case& c : cases) {
        Host host;
        Overlay wash(FilterJson("wash", 720, 1280, "#80FF0000"));
        ASSERT_EQ(host.filters().addFilter(wash.config, 0, 0), "wash");
        RenderAVLayer* layer = host.filters().filterLayer("wash");
        host.filters().setFilterAlpha("wash", 0.25f);
        // The caller may let go of its description: the manager keeps its own share.
        const std::shared_ptr<Config> kept = wash.config;
        std::weak_ptr<Config> description = kept;
        wash.config.reset();
        for (int i = 0; i < c.removals; ++i) host.filters().removeFilter("wash");
        if (c.addAgain) {
            EXPECT_EQ(host.filters().addFilter(kept, 0, 0), "wash");
            EXPECT_EQ(host.filters().filterLayer("wash"), layer) << c.label << ": not rebuilt";
        }
        EXPECT_EQ(host.filters().filterLayer("wash"), layer) << c.label;
        host.filters().clearRemovedFilter(false);
        EXPECT_EQ(host.filters().filterLayer("wash") != nullptr, c.heldAfterHousekeeping)
            << c.label;
        EXPECT_FLOAT_EQ(host.filters().getFilterAlpha("wash"),
                        c.heldAfterHousekeeping ? 0.25f : 0.0f)
            << c.label;
        EXPECT_FALSE(description.expired());
    }
}

TEST(FilterManager, RefusedFiltersBuildNothing) {
    Host host;
    Overlay star(SolidTemplateJson(128, "star", 20, 20, "#FFFF0000", ""));
    // A filter whose main composition is not among its compositions cannot be built.
    std::string unbuildable = FilterJson("wash", 20, 20, "#FFFF0000");
    unbuildable.replace(unbuildable.find(R"("main": "wash")"), 14, R"("main": "gone")");
    Overlay broken(unbuildable);
    ASSERT_TRUE(broken.config->isValid());
    const size_t sources = host.context.allSources().size();
    const size_t layers = host.context.layerCount();
    EXPECT_EQ(host.filters().addFilter(nullptr, 0, 0), "");
    EXPECT_EQ(host.filters().addFilter(star.config, 0, 0), "");
    EXPECT_EQ(host.filters().addFilter(broken.config, 0, 0), "");
    EXPECT_EQ(host.context.layerCount(), layers);
    EXPECT_EQ(host.context.allSources().size(), sources);
    EXPECT_EQ(host.filters().filterLayer("gone"), nullptr);
    EXPECT_FALSE(host.filters().hasVisibleFilter());
}

TEST(FilterManager, ASecondFilterGoesOnTopAndARepeatedOneToTheBottom) {
    Host host;
    Overlay a(FilterJson("a", 720, 1280, "#80FF0000"));
    Overlay b(FilterJson("b", 720, 1280, "#800000FF"));
    ASSERT_EQ(host.filters().addFilter(a.config, 0, 0), "a");
    ASSERT_EQ(host.filters().addFilter(b.config, 0, 0), "b");
    const auto band = host.context.groupRange(GroupFilter);
    ASSERT_EQ(band.second - band.first, 2);
    EXPECT_EQ(host.context.layers()[static_cast<size_t>(band.second - 1)],
              host.filters().filterLayer("b"));
    ASSERT_EQ(host.filters().addFilter(a.config, 0, 0), "a");
    EXPECT_EQ(host.context.layers()[static_cast<size_t>(band.first)],
              host.filters().filterLayer("a"));
}

namespace {

class FilterPixelTest : public TolvaneTest::GLTest {};

}  // namespace

TEST_F(FilterPixelTest, AHalfTransparentFilterOverTheCamera) {
    // Red at alpha 128/255 over green: red 128, green 255 x 127/255 = 127.
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    Overlay wash(FilterJson("wash", 30, 40, "#80FF0000"));
    FilterManager& filters = *canvas.context().filterManager();
    {
        DrawLockHold hold(&canvas.context());
        ASSERT_EQ(filters.addFilter(wash.config, 0, 0), "wash");
    }
    canvas.draw();
    canvas.draw();
    const Rgba8 washed{{128, 127, 0, 255}};
    for (const auto& p : {std::pair<int, int>{2, 2}, {30, 40}, {57, 77}}) {
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(p.first, p.second), washed, 2))
            << p.first << ", " << p.second;
    }
    // Half its opacity: red 64, green 191.
    {
        DrawLockHold hold(&canvas.context());
        filters.setFilterAlpha("wash", 0.5f);
    }
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), Rgba8{{64, 191, 0, 255}}, 3));
    {
        DrawLockHold hold(&canvas.context());
        filters.removeFilter("wash");
    }
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), Rgba8{{0, 255, 0, 255}}, 2));
}
