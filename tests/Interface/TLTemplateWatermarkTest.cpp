// Watermarks of a template handle in a real export: the image shows at its rectangle in the
// frames of its time range only, and a watermark removed before the export leaves no trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/CodecScratch.h"
#include "support/GLTestContext.h"
#include "support/PngPicture.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRender.h"

using namespace Tolvane::Core;
using TolvaneTest::CodecScratch;

namespace {

// 32 x 32 of dark grey (0x40) at 10 fps, three frames.
const char kTemplate[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 3,
    "size": [32, 32],
    "assets": [{"key": "grey", "type": 4, "name": "#FF404040", "size": [32, 32]}],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 3, "size": [32, 32], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "grey", "t": [0, 0, 0], "r": [0, 0, 0.3],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [16, 16, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [16, 16, 0]}]}]}}]}]})";

class Quiet : public TLTemplateRenderDelegate {
public:
    void templateRenderStarted() override {}
    void templateRenderProgress(float) override {}
    void templateRenderFinished(const std::string&) override { finished = true; }
    void templateRenderFailed(const ZEError&) override {}
    void templateRenderCancelled() override {}
    bool finished = false;
};

std::vector<PixelBuffer> decodeAll(const std::string& path) {
    std::vector<PixelBuffer> frames;
    VideoReader reader;
    if (!reader.open(path)) return frames;
    SampleBuffer sample;
    while (reader.readNextFrame(sample)) {
        frames.emplace_back();
        frames.back().copyFrom(sample.pixels);
    }
    return frames;
}

// The green of a decoded BGRA pixel: white against dark grey without chroma in the way.
int green(const PixelBuffer& frame, int x, int y) { return frame.row(y)[x * 4 + 1]; }

class TLTemplateWatermarkTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mFiles.write("ze.json", kTemplate);
        // An 8 x 8 white picture, drawn twice its size below.
        ASSERT_TRUE(TolvaneTest::writePngPicture(mFiles.path("mark.png"), 8, 8,
                                                 std::vector<uint8_t>(8 * 8 * 4, 255)));
    }

    // Exports the template; between binding and starting, edit runs on the handle.
    std::vector<PixelBuffer> exportWith(const std::function<void(TLTemplate&)>& edit) {
        auto handle = TLTemplate::create(mFiles.folder(), TLTemplate::kTypeRender);
        auto render = TLTemplateRender::create(handle, "");
        auto quiet = std::make_shared<Quiet>();
        render->setDelegate(quiet);
        const std::string out = mFiles.path("out.mp4");
        render->setOutputPath(out);
        render->setBitRate(2000000);
        if (!handle->commit()) return {};
        edit(*handle);
        if (!render->start()) return {};
        render->waitUntilDone();
        MainQueue::shared().waitUntilIdle();
        return quiet->finished ? decodeAll(out) : std::vector<PixelBuffer>();
    }

    CodecScratch mFiles;
};

}  // namespace

// The watermark's top-left corner at (8, 12), 16 x 16 (scale 2): it covers 8..24 across and
// 12..28 down, and shows from 0.1 s for 0.1 s: frame 1 only.
TEST_F(TLTemplateWatermarkTest, AppearsAtItsRectangleInItsFramesAndGoesWhenRemoved) {
    std::string id;
    const std::vector<PixelBuffer> frames = exportWith([&](TLTemplate& handle) {
        id = handle.addWaterMark(mFiles.path("mark.png"), TLPoint{8, 12}, TLPoint{2, 2}, 0.1, 0.1);
    });
    EXPECT_FALSE(id.empty());
    ASSERT_EQ(frames.size(), 3u);
    struct Point {
        int x, y;
        bool inside;
    };
    const std::vector<Point> points = {{10, 14, true},  {22, 26, true},  {16, 20, true},
                                       {5, 20, false},  {27, 20, false}, {16, 8, false},
                                       {16, 31, false}, {2, 2, false}};
    for (const Point& p : points) {
        EXPECT_NEAR(green(frames[1], p.x, p.y), p.inside ? 255 : 0x40, 12)
            << "frame 1 at " << p.x << ", " << p.y;
        EXPECT_NEAR(green(frames[0], p.x, p.y), 0x40, 12) << "frame 0 at " << p.x << ", " << p.y;
        EXPECT_NEAR(green(frames[2], p.x, p.y), 0x40, 12) << "frame 2 at " << p.x << ", " << p.y;
    }

    // Over the whole template when the duration is 0; removed again, nothing is left.
    const std::vector<PixelBuffer> whole = exportWith([&](TLTemplate& handle) {
        handle.addWaterMark(mFiles.path("mark.png"), TLPoint{8, 12}, TLPoint{2, 2}, -2, 0);
    });
    ASSERT_EQ(whole.size(), 3u);
    for (const PixelBuffer& frame : whole) EXPECT_NEAR(green(frame, 16, 20), 255, 12);
    const std::vector<PixelBuffer> removed = exportWith([&](TLTemplate& handle) {
        const std::string mark =
            handle.addWaterMark(mFiles.path("mark.png"), TLPoint{8, 12}, TLPoint{2, 2}, 0, 0);
        handle.removeWaterMark(mark);
    });
    ASSERT_EQ(removed.size(), 3u);
    for (const PixelBuffer& frame : removed) EXPECT_NEAR(green(frame, 16, 20), 0x40, 12);
}
