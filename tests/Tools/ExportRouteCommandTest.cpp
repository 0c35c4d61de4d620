// `tolvane render` writes the pictures `tolvane frame` draws on a file where meshes fail their
// area check (support/ShapeCostTemplates' BudgetDecidedFillsJson): nine layers of even-odd fills
// whose unions are built and refused, then 24 fills meshed until the frame's union budget runs
// out, the rest painted from their coverage, and 4 more such fills in frame 0 alone. The export
// draws frames 0 to 3 one after another in one tree, each `frame` run draws one in a fresh tree,
// and each written frame is the fresh one within the codec's noise: at 12 Mbit/s the luma of the
// written frames is 45.9 dB from the drawn ones, so at least 43 dB is asked. Fills lost or
// painted quite otherwise than in the fresh frame fall well below it (a few of the diamonds
// missing: 24 dB); the few levels by which a meshed fill's edges differ from a painted one's stay
// within the codec's noise and are left to FrameAloneRouteTest, which compares the pixels
// themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"

using namespace TolvaneTest;

namespace {

// PSNR in dB of the luma (Rec. 601 weights) of a decoded frame against a drawn picture (both B,
// G, R, A rows from the top): the encoder's 4:2:0 chroma smears coloured edges by tens of levels
// at any rate, its luma keeps within a few. 0 when the sizes differ, 99 when equal.
double lumaPsnr(const Tolvane::Core::PixelBuffer& decoded, const PngPicture& drawn) {
    if (decoded.width() != drawn.width || decoded.height() != drawn.height) return 0.0;
    auto luma = [](const uint8_t* bgr) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; };
    double sum = 0.0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const double d = luma(decoded.row(y) + x * 4) - luma(drawn.at(x, y));
            sum += d * d;
        }
    }
    const double mse = sum / (static_cast<double>(drawn.width) * drawn.height);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(HostExportRoute, WrittenFramesAreTheFreshFramesWhereMeshesFailTheirCheck) {
    CodecScratch files;
    const std::string folder = files.path("budget");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    files.write("budget/data.json", BudgetDecidedFillsJson());
    // 16 bits a pixel: more leaves the written frames where they are.
    ASSERT_EQ(runHost("render " + quoted(folder) + " --bitrate 12000000 -o " +
                          quoted(files.path("out.mp4")),
                      files),
              0)
        << files.read("stderr");
    EXPECT_NE(files.read("stderr").find("(its triangles do not cover its outlines exactly)"),
              std::string::npos)
        << files.read("stderr");
    const std::vector<Tolvane::Core::PixelBuffer> written =
        MediaTest::readVideoFrames(files.path("out.mp4"));
    ASSERT_EQ(written.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const std::string png = files.path("frame" + std::to_string(k) + ".png");
        ASSERT_EQ(runHost("frame " + quoted(folder) + " --frame " + std::to_string(k) + " -o " +
                              quoted(png),
                          files),
                  0)
            << files.read("stderr");
        PngPicture drawn;
        ASSERT_TRUE(drawn.read(png));
        const double db = lumaPsnr(written[static_cast<size_t>(k)], drawn);
        RecordProperty("Psnr" + std::to_string(k), std::to_string(db));
        EXPECT_GE(db, 43.0) << "frame " << k;
    }
}
