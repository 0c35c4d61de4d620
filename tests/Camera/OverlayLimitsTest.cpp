// Overlays keep to the table of limits as the template shown does: a sticker or filter template
// past the table's size or rate builds nothing, and one that would make a frame of the tree draw
// more than WorkLimits::kMaxLayerInstances layers is taken out again, leaving the tree as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Camera/FilterManager.h"
#include "Camera/StickerManager.h"
#include "OverlayTemplates.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "support/FanOutTemplate.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::FanOutLayerInstances;
using TolvaneTest::FanOutTemplateJson;
using TolvaneTest::TemplateFolder;

namespace {

// A 720 x 1280 host without GL: nothing is drawn.
struct Host : OverlayHost {
    Host() : OverlayHost(720, 1280) {}
};

// The json with the main composition's rate changed.
std::string withRate(std::string json, const std::string& rate) {
    json.replace(json.find(R"("fps": 10)"), 9, R"("fps": )" + rate);
    return json;
}

using Add = std::function<std::string(RenderContext&, const std::shared_ptr<Config>&)>;

struct Kind {
    const char* name;
    int type;
    Add add;
};

const Kind kKinds[] = {
    {"sticker", 128,
     [](RenderContext& c, const std::shared_ptr<Config>& config) {
         return c.stickerManager()->add(config, 0, false);
     }},
    {"filter", 4,
     [](RenderContext& c, const std::shared_ptr<Config>& config) {
         return c.filterManager()->addFilter(config, 0, 0);
     }},
};

}  // namespace

TEST(OverlayLimits, TemplatesPastTheTableBuildNothing) {
    for (const Kind& kind : kKinds) {
        const std::string plain = SolidTemplateJson(kind.type, "big", 20, 20, "#FFFF0000", "");
        const struct {
            const char* label;
            std::string json;
        } cases[] = {
            // Each side within the table, 8192 x 8192 pixels in all past it.
            {"too many pixels", SolidTemplateJson(kind.type, "big", 16384, 16384, "#FFFF0000", "")},
            {"a side past the table",
             SolidTemplateJson(kind.type, "big", 16385, 10, "#FFFF0000", "")},
            {"a rate past the table", withRate(plain, "5000")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.label);
            Host host;
            Overlay overlay(c.json);
            ASSERT_TRUE(overlay.config->isValid());
            const size_t layers = host.context.layerCount();
            const size_t sources = host.context.allSources().size();
            EXPECT_EQ(kind.add(host.context, overlay.config), "");
            EXPECT_EQ(host.context.layerCount(), layers);
            EXPECT_EQ(host.context.allSources().size(), sources);
            EXPECT_EQ(host.context.comp(overlay.config->mainCompName()), nullptr);
        }
        // The same template within the table is shown.
        Host host;
        Overlay overlay(plain);
        EXPECT_EQ(kind.add(host.context, overlay.config), "big") << kind.name;
    }
}

TEST(OverlayLimits, AnOverlayPastTheLayerBoundIsTakenOutAgain) {
    constexpr int64_t kCap = WorkLimits::kMaxLayerInstances;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Host host;
        // Each overlay draws 1821 layers and its own: two fit under 4096, a third does not.
        ASSERT_EQ(FanOutLayerInstances(7), 1821);
        Overlay first(FanOutTemplateJson(kind.type, "one", 7));
        Overlay second(FanOutTemplateJson(kind.type, "two", 7));
        Overlay third(FanOutTemplateJson(kind.type, "three", 7));
        EXPECT_EQ(kind.add(host.context, first.config), "one");
        EXPECT_EQ(kind.add(host.context, second.config), "two");
        const int64_t shown = host.context.layerInstances(kCap);
        EXPECT_EQ(shown, 2 * 1822);
        const size_t layers = host.context.layerCount();
        const size_t sources = host.context.allSources().size();
        EXPECT_EQ(kind.add(host.context, third.config), "");
        EXPECT_EQ(host.context.layerInstances(kCap), shown);
        EXPECT_EQ(host.context.layerCount(), layers);
        EXPECT_EQ(host.context.allSources().size(), sources);
        EXPECT_EQ(host.context.comp(third.config->mainCompName()), nullptr);
        // One overlay past the bound on its own (8 levels draw 5466 layers) is refused too.
        ASSERT_GT(FanOutLayerInstances(8), kCap);
        Host empty;
        Overlay crowd(FanOutTemplateJson(kind.type, "crowd", 8));
        const size_t before = empty.context.layerCount();
        EXPECT_EQ(kind.add(empty.context, crowd.config), "");
        EXPECT_EQ(empty.context.layerCount(), before);
        EXPECT_EQ(empty.context.comp(crowd.config->mainCompName()), nullptr);
    }
}
