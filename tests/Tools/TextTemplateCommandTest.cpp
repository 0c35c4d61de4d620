// `tolvane info` and `tolvane frame --replace` on a ZE2 template whose text layer shows a text
// asset: the asset is listed, and a power-text record changes the text's content, size and
// colour in the frame. DejaVu Sans at 60 pixels (2048 units to the em): "I" advances 17 (604
// units: 17.70, whole pixels toward zero) with ink from 5.89 to 11.81 right of the pen, "H" has
// ink from 5.89 to 39.23 (201 and 1339 units) and both rise 44 (1493 units: 43.74, hinted)
// above the baseline; the layer's pen starts at (10, 60). Pixels more than half covered count.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
    "size": [160, 80],
    "assets": [{"key": "title", "type": 6, "name": "title", "ui_key": "title_ui",
                "ui": {"type": 6}}],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [160, 80],
        "bg": "#000000", "layers": [
        {"l": 3, "f": 133, "a": 1, "s": "title", "r": [0, 0, 1],
         "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 60, 0]}]},
            {"m": "ADBE Text Properties", "g": 1, "gs": [
                {"m": "ADBE Text Document", "g": 0, "t": 12,
                 "v": {"c": "HI", "s": 40, "fm": "DejaVu Sans", "fi": "#FFFFFFFF"}}]}]}}]}]})";

}  // namespace

TEST(HostTextTemplate, InfoListsTheTextAssetAndPowerTextChangesTheFrame) {
    CodecScratch files;
    files.write("ze.json", kTemplate);
    ASSERT_EQ(runHost("info " + quoted(files.folder()), files), 0) << files.read("stderr");
    Tolvane::Core::JsonDocument info;
    info.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(info.IsObject()) << files.read("stdout");
    const auto& assets = info["replaceableAssets"];
    ASSERT_EQ(assets.Size(), 1u);
    EXPECT_STREQ(assets[0]["key"].GetString(), "title");
    EXPECT_EQ(assets[0]["type"].GetInt(), 6);

    files.write("replace.json",
                R"([{"power_text": {"text": "IH", "size": 60, "fill": "#FFFF0000"}}])");
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --time 0 -o " + quoted(out) +
                          " --replace " + quoted(files.path("replace.json")),
                      files),
              0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    ASSERT_EQ(summary["replace"]["applied"].Size(), 1u);
    EXPECT_EQ(summary["replace"]["skipped"].Size(), 0u);

    // Red "IH": I's ink from 15.89, H's pen at 27 and its ink to 66.23; rows 16 to 60.
    TolvaneTest::PngPicture picture;
    ASSERT_TRUE(TolvaneTest::readPngPicture(out, picture));
    ASSERT_EQ(picture.width, 160);
    int x0 = 160, y0 = 80, x1 = 0, y1 = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (std::max({p[0], p[1], p[2]}) <= 128) continue;
            EXPECT_LE(p[1], 64) << "red at " << x << ", " << y;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    EXPECT_NEAR(x0, 16, 1);
    EXPECT_NEAR(y0, 16, 1);
    EXPECT_NEAR(x1, 66, 1);
    EXPECT_NEAR(y1, 60, 1);
}
