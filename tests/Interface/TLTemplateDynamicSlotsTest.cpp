// Slots and files of a bound template assembled from segments. The frame is 32 x 16; its one
// segment shows two source compositions (16 x 8, at x 0 and x 16 of the top half) through layers
// keyed "dimg10" and "dimg9", and white 4 x 4 slot layers in the bottom half: "t10.1" at x 8,
// "t10.2" at x 16 and "t9.1" at x 24. Both sources get the same user file, so the segment is
// listed twice for it: use 0 is the lower key (9), use 1 the higher (10).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/GLTestContext.h"
#include "support/PngPicture.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using namespace TolvaneTest::DynamicLayout;

namespace {

struct Rgb {
    uint8_t r, g, b;
};
const Rgb kGrey = {128, 128, 128};
const Rgb kWhite = {255, 255, 255};
const Rgb kRed = {255, 0, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kGreen = {0, 255, 0};

std::string description() {
    const std::string segment =
        comp("A", kWidth, kHeight,
             {layer("k_s_a1", 0, 0, "dimg10"), layer("k_s_a2", 16, 0, "dimg9"),
              layer("white", 8, 8, "t10.1"), layer("white", 16, 8, "t10.2"),
              layer("white", 24, 8, "t9.1")});
    return R"({"config_v": 3, "type": 2, "uuid": "dynamic-slots", "fps": 30, )"
           R"("size": [32, 16], "segments": [)" +
           segment + R"(], "sources": [)" + sourceComp("s_a1") + ", " + sourceComp("s_a2") +
           R"(], "assets": [{"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
           R"({"key": "white", "type": 4, "name": "#FFFFFF", "size": [4, 4]}, )"
           R"({"key": "k_s_a1", "type": 3, "name": "s_a1"}, )"
           R"({"key": "k_s_a2", "type": 3, "name": "s_a2"}]})";
}

class TLTemplateDynamicSlotsTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::filesystem::create_directories(mFiles.path("tpl/assets"));
        mFiles.write("tpl/ze.json", description());
        writeSolid("tpl/assets/user.png", kGrey, 16, 8);
        mUserFile = writeSolid("user.png", kGrey, 16, 8);
        mHandle = TLTemplate::create(mFiles.path("tpl"), TLTemplate::kTypeRender);
        mHandle->setReplaceableFilePaths({mUserFile, mUserFile});
        mFrame = TLTemplateFrame::create(mHandle);
        ASSERT_TRUE(mHandle->commit()) << mFrame->error();
    }

    std::string writeSolid(const std::string& name, Rgb c, int w, int h) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        const std::string path = mFiles.path(name);
        EXPECT_TRUE(TolvaneTest::writePngPicture(path, w, h, rgba)) << path;
        return path;
    }

    // The colours at the points of the frame at 0 s.
    void expectColours(const std::vector<std::pair<int, int>>& points,
                       const std::vector<Rgb>& colours) {
        const std::string path = mFiles.path("frame.png");
        TolvaneTest::PngPicture picture;
        ASSERT_TRUE(mFrame->writePng(0.0, path)) << mFrame->error();
        ASSERT_TRUE(TolvaneTest::readPngPicture(path, picture));
        for (size_t i = 0; i < points.size(); ++i) {
            const uint8_t* p = picture.at(points[i].first, points[i].second);
            SCOPED_TRACE(testing::Message() << points[i].first << "," << points[i].second);
            EXPECT_NEAR(p[2], colours[i].r, 2);
            EXPECT_NEAR(p[1], colours[i].g, 2);
            EXPECT_NEAR(p[0], colours[i].b, 2);
        }
    }

    TolvaneTest::CodecScratch mFiles;
    std::string mUserFile;
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLTemplateFrame> mFrame;
};

const std::vector<std::pair<int, int>> kSlots = {{9, 9}, {17, 9}, {25, 9}};

}  // namespace

TEST_F(TLTemplateDynamicSlotsTest, UsesOfAFileFillTheSlotsOfTheirNumberedLayer) {
    expectColours(kSlots, {kWhite, kWhite, kWhite});
    const std::string red = writeSolid("red.png", kRed, 4, 4);
    const std::string blue = writeSolid("blue.png", kBlue, 4, 4);
    const std::string file = R"("img_path": ")" + mUserFile + R"(", "d_key_prefix": "t", )";
    // Use 1 (key 10) gets three images: t10.3 is missing and passed over. Use 0 (key 9) gets
    // one; use 2 and a wrong-typed index are out of range and skipped.
    EXPECT_TRUE(mHandle->setDynamicSubFiles(
        "[{" + file + R"("index": 1, "d_img_paths": [")" + red + R"(", ")" + red + R"(", ")" + red +
        R"("]}, {)" + file + R"("d_img_paths": [")" + blue + R"("]}, {)" + file +
        R"("index": 2, "d_img_paths": [")" + red + R"("]}, {)" + file +
        R"("index": "0", "d_img_paths": [")" + red + R"("]}])"));
    expectColours(kSlots, {kRed, kRed, kBlue});
}

TEST_F(TLTemplateDynamicSlotsTest, AFileOfASegmentIsReplaced) {
    TLTemplate::SegmentHandle segment = mHandle->segmentThatUsesFile(mUserFile);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(mHandle->segmentThatUsesFile(mFiles.path("other.png")), nullptr);
    const std::string green = writeSolid("green.png", kGreen, 16, 8);
    EXPECT_FALSE(mHandle->replaceOldFile(mFiles.path("other.png"), green, segment));
    EXPECT_FALSE(mHandle->replaceOldFile(mUserFile, green, nullptr));
    // A missing file is refused and the slot keeps its picture.
    EXPECT_FALSE(mHandle->replaceOldFile(mUserFile, mFiles.path("missing.png"), segment));
    expectColours({{4, 4}, {20, 4}}, {kGrey, kGrey});
    // The first source composition showing the file takes the new one.
    EXPECT_TRUE(mHandle->replaceOldFile(mUserFile, green, segment));
    expectColours({{4, 4}, {20, 4}}, {kGreen, kGrey});
}
