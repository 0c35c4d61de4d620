// Colour filters through the template handle: only filter templates open; the current filter
// covers the picture; a preloaded filter slides in from its direction while the current one
// slides out (at progress 0.5 the picture is split in the middle), progress 1 completes the swap
// and parks the old filter on the opposite direction; the same filter set twice still shows; a
// filter object let go of right after it was taken off leaves nothing dangling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/RenderContext.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLFilter.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::RenderContext;
using TolvaneTest::Rgba8;
using TolvaneTest::TemplateFolder;

namespace {

constexpr int kW = 60;
constexpr int kH = 80;
const Rgba8 kRed{{255, 0, 0, 255}};
const Rgba8 kBlue{{0, 0, 255, 255}};

std::string filterJson(int type, const std::string& name, const std::string& colour) {
    return R"({"config_v": 3, "type": )" + std::to_string(type) +
           R"(, "version": "1.0.0", "description": "wash", "main": ")" + name +
           R"(", "fps": 10, "duration": 10, "size": [30, 40],
        "assets": [{"key": "paint", "type": 4, "name": ")" +
           colour + R"(", "size": [30, 40]}],
        "comps": [{"name": ")" +
           name + R"(", "id": 1, "fps": 10, "duration": 10, "size": [30, 40],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "paint", "r": [0, 0, 1]}]}]})";
}

struct FilterFolder {
    FilterFolder(const std::string& name, const std::string& colour, int type = 4) {
        folder.write("ze.json", filterJson(type, name, colour));
    }
    TemplateFolder folder;
};

// A bound 60 x 80 camera-less canvas drawn a frame at a time.
class BoundCanvas {
public:
    explicit BoundCanvas(void* glContext) {
        handle = TLTemplate::createWithSize(kW, kH, 10, nullptr);
        context =
            std::make_unique<RenderContext>(handle->getConfigObject(), glContext, false, 0u, -1);
        handle->setRenderContext(context.get());
    }
    ~BoundCanvas() { handle->clearRenderContext(); }
    void draw() {
        context->draw();
        std::shared_ptr<Tolvane::Core::GLTexture> output = context->getOutputTexture();
        pixels = output ? TolvaneTest::ReadTexture(*output) : std::vector<Rgba8>();
        context->stepForward();
    }
    Rgba8 at(int x, int y) const {
        if (pixels.size() != static_cast<size_t>(kW) * kH) return Rgba8{{0, 0, 0, 0}};
        return pixels[static_cast<size_t>(kH - 1 - y) * kW + x];
    }

    std::shared_ptr<TLTemplate> handle;
    std::unique_ptr<RenderContext> context;
    std::vector<Rgba8> pixels;
};

class TLFilterTest : public TolvaneTest::GLTest {};

}  // namespace

TEST(TLFilter, OnlyFilterTemplatesOpen) {
    FilterFolder filter("wash", "#FFFF0000");
    FilterFolder sticker("star", "#FFFF0000", 128);
    FilterFolder camera("cam", "#FFFF0000", 256);
    EXPECT_EQ(TLFilter::create(sticker.folder.folder()), nullptr);
    EXPECT_EQ(TLFilter::create(camera.folder.folder()), nullptr);
    EXPECT_EQ(TLFilter::create("/nonexistent-filter"), nullptr);
    auto opened = TLFilter::create(filter.folder.folder());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->name(), "wash");
    EXPECT_EQ(opened->version(), "1.0.0");
    EXPECT_FLOAT_EQ(opened->alpha(), 0.0f);
}

TEST(TLFilter, UnboundHandlesDoNothing) {
    FilterFolder red("red", "#FFFF0000");
    auto handle = TLTemplate::createWithSize(kW, kH, 10, nullptr);
    EXPECT_FALSE(handle->setFilter(TLFilter::create(red.folder.folder())));
    EXPECT_EQ(handle->getCurrentFilter(), nullptr);
    EXPECT_EQ(handle->stickerManager(), nullptr);
}

TEST_F(TLFilterTest, SlideFromOneFilterToTheNext) {
    FilterFolder redFolder("red", "#FFFF0000");
    FilterFolder blueFolder("blue", "#FF0000FF");
    BoundCanvas canvas(mGL->context());
    auto red = TLFilter::create(redFolder.folder.folder());
    auto blue = TLFilter::create(blueFolder.folder.folder());
    ASSERT_TRUE(canvas.handle->setFilter(red));
    EXPECT_EQ(canvas.handle->getCurrentFilter(), red);
    EXPECT_FALSE(canvas.handle->preloadFilter(blue, 0));
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(45, 40), kRed, 2));

    // Direction 0 at 0.5: red moved left by half the width, blue following on its right.
    canvas.handle->transitToFilter(0.5f, 0);
    canvas.draw();
    for (int x : {1, 15, 29}) EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(x, 40), kRed, 2)) << x;
    for (int x : {30, 45, 58}) {
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(x, 40), kBlue, 2)) << x;
    }

    // Done: blue is current and red waits on direction 1; sliding back half way splits again.
    canvas.handle->transitToFilter(1.7f, 0);
    EXPECT_EQ(canvas.handle->getCurrentFilter(), blue);
    canvas.draw();
    for (int x : {1, 30, 58}) EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(x, 40), kBlue, 2)) << x;
    canvas.handle->transitToFilter(0.5f, 1);
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(15, 40), kRed, 2));
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(45, 40), kBlue, 2));
}

TEST_F(TLFilterTest, TheSameFilterSetTwiceStillShows) {
    FilterFolder redFolder("red", "#FFFF0000");
    BoundCanvas canvas(mGL->context());
    auto red = TLFilter::create(redFolder.folder.folder());
    ASSERT_TRUE(canvas.handle->setFilter(red));
    canvas.draw();
    ASSERT_TRUE(canvas.handle->setFilter(red));
    canvas.draw();
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), kRed, 2));
    canvas.handle->setFilterAlpha(0.5f);
    EXPECT_FLOAT_EQ(red->alpha(), 0.5f);
}

TEST_F(TLFilterTest, AFilterLetGoOfAfterItWasTakenOff) {
    FilterFolder redFolder("red", "#FFFF0000");
    BoundCanvas canvas(mGL->context());
    auto red = TLFilter::create(redFolder.folder.folder());
    ASSERT_TRUE(canvas.handle->setFilter(red));
    canvas.draw();
    EXPECT_FALSE(canvas.handle->setFilter(nullptr));
    EXPECT_EQ(canvas.handle->getCurrentFilter(), nullptr);
    red.reset();
    canvas.draw();
    canvas.draw();
    EXPECT_FALSE(TolvaneTest::PixelNear(canvas.at(30, 40), kRed, 2));
}
