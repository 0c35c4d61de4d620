// The decode cache never changes a picture of a template: a ZE2 folder with three videos (one
// turned a quarter by its display matrix, one with a half-size "_ze50" variant, one at 29.97
// fps), a GIF, an image sequence and a still image is drawn through the frame writer the host
// uses, once with a cache budget and once without, and every PNG must be the same file, byte for
// byte: every frame in order, then 30, 0 and 15, then times exactly on the starts of the 29.97
// fps video's frames. The videos' coded frame numbers are checked against the times as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GifFixtures.h"
#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using namespace TolvaneTest;

namespace {

constexpr int kFrames = 45;  // 1.5 s at 30 fps
constexpr int kTurnedFirst = 5;
constexpr int kVariantFirst = 10;
constexpr int kSequenceFiles = 10;

// One layer from the first frame to the end, its anchor at (ax, ay) placed at (x, y).
std::string layer(int index, const char* source, int ax, int ay, int x, int y) {
    return R"({"l": 0, "f": 1, "a": )" + std::to_string(index) + R"(, "s": ")" + source +
           R"(", "t": [0, 0, 0], "r": [0, 0, 1.5],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [)" +
           std::to_string(ax) + ", " + std::to_string(ay) + R"(, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(, 0]}]}]}})";
}

// 192 x 128 at 30 fps on black. Top row: the 29.97 fps video centred at (32, 24), the video
// with a variant at (96, 24), the turned video (48 x 64 upright) at (160, 32). Bottom row: the
// GIF at (32, 100), the image sequence at (96, 100), the still at (160, 100).
std::string templateText() {
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 45,
    "size": [192, 128], "bg": "#FF000000",
    "assets": [
        {"key": "ntsc", "type": 1, "name": "ntsc.mp4", "size": [64, 48]},
        {"key": "clip", "type": 1, "name": "clip.mp4", "size": [64, 48]},
        {"key": "turned", "type": 1, "name": "turned.mp4", "size": [48, 64]},
        {"key": "anim", "type": 1, "name": "anim.gif", "size": [16, 16]},
        {"key": "seq", "type": 1, "name": "seq.png", "size": [32, 24], "fps": 10, "num": 10},
        {"key": "still", "type": 1, "name": "still.png", "size": [32, 24]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 45, "size": [192, 128],
        "layers": [)" +
           layer(1, "ntsc", 32, 24, 32, 24) + ",\n" + layer(2, "clip", 32, 24, 96, 24) + ",\n" +
           layer(3, "turned", 24, 32, 160, 32) + ",\n" + layer(4, "anim", 8, 8, 32, 100) + ",\n" +
           layer(5, "seq", 16, 12, 96, 100) + ",\n" + layer(6, "still", 16, 12, 160, 100) + "]}]}";
}

void writeMovie(const std::string& path, int width, int height, int frames, int firstFrame,
                double rotation, int timescale, int frameTicks) {
    MediaTest::MovieOptions options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.firstFrame = firstFrame;
    options.rotation = rotation;
    options.audio = false;
    options.timescale = timescale;
    options.frameTicks = frameTicks;
    MediaTest::writeTestMovie(path, options);
}

void writePng(const std::string& path, int width, int height, const uint8_t rgba[4]) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(rgba, rgba + 4, pixels.begin() + i);
    ASSERT_TRUE(Tolvane::Core::ImageLoader::instance()->saveToImage(pixels.data(), width, height,
                                                                    width * 4, path, false))
        << path;
}

// Image i of the sequence: R 20 i, G 200 - 15 i, B 90.
void sequenceColour(int i, uint8_t rgba[4]) {
    rgba[0] = static_cast<uint8_t>(20 * i);
    rgba[1] = static_cast<uint8_t>(200 - 15 * i);
    rgba[2] = 90;
    rgba[3] = 255;
}
const uint8_t kTeal[4] = {0, 128, 128, 255};

void writeMedia(const TemplateFolder& folder) {
    const std::string assets = folder.path("assets/");
    std::filesystem::create_directories(assets);
    writeMovie(assets + "ntsc.mp4", 64, 48, 48, 0, 0, 30000, 1001);
    writeMovie(assets + "clip.mp4", 64, 48, 48, 0, 0, 30, 1);
    writeMovie(assets + "clip_ze50.mp4", 32, 24, 48, kVariantFirst, 0, 30, 1);
    writeMovie(assets + "turned.mp4", 64, 48, 48, kTurnedFirst, 90, 30, 1);
    GifFixture::Gif gif;
    gif.width = 16;
    gif.height = 16;
    gif.frames.push_back(GifFixture::solid(0, 0, 16, 16, GifFixture::Red, 1, 20));
    gif.frames.push_back(GifFixture::solid(0, 0, 16, 16, GifFixture::Green, 1, 20));
    gif.frames.push_back(GifFixture::solid(0, 0, 16, 8, GifFixture::Blue, 1, 20));
    ASSERT_TRUE(GifFixture::write(assets + "anim.gif", gif));
    for (int i = 0; i < kSequenceFiles; ++i) {
        uint8_t rgba[4];
        sequenceColour(i, rgba);
        writePng(assets + "seq_" + std::to_string(i) + ".png", 32, 24, rgba);
    }
    writePng(assets + "still.png", 32, 24, kTeal);
}

// A PNG as straight B, G, R, A, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
    const uint8_t* at(int x, int y) const {
        return bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

bool decodePng(const std::string& bytes, Picture& picture) {
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return false;
    picture.width = image->width;
    picture.height = image->height;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return false;
    picture.bgra.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
    std::free(pixels);
    return true;
}

bool near(const uint8_t* bgra, const uint8_t rgba[4], int tolerance) {
    return std::abs(bgra[0] - rgba[2]) <= tolerance && std::abs(bgra[1] - rgba[1]) <= tolerance &&
           std::abs(bgra[2] - rgba[0]) <= tolerance && bgra[3] == rgba[3];
}

struct Time {
    double seconds;
    // The frame each video starts at or before the time: the 30 fps ones and the 29.97 fps one.
    int frame30;
    int frame2997;
};

// Every frame k / 30 in order, then 30, 0 and 15, then the starts k x 1001 / 30000 of frames of
// the 29.97 fps video. At k / 30 that video shows frame k - 1 (k x 1000 / 1001 rounded down,
// k >= 1); at its own frame starts the 30 fps videos still show frame k (k x 1001 / 1000).
std::vector<Time> times() {
    std::vector<Time> list;
    for (int k = 0; k < kFrames; ++k) list.push_back({k / 30.0, k, k == 0 ? 0 : k - 1});
    for (int k : {30, 0, 15}) list.push_back({k / 30.0, k, k == 0 ? 0 : k - 1});
    for (int k : {1, 2, 3, 10, 29, 30, 31, 44}) list.push_back({k * 1001.0 / 30000.0, k, k});
    return list;
}

// Draws every time of the list into a PNG file of the folder's scratch and returns the files'
// bytes; with cacheMb 0 frames are decoded on demand only.
std::vector<std::string> drawAll(const std::string& folder, float ratio, int cacheMb,
                                 const std::vector<Time>& list, const CodecScratch& out) {
    std::vector<std::string> files;
    std::shared_ptr<TLTemplate> handle = TLTemplate::create(folder, TLTemplate::kTypeRender);
    EXPECT_TRUE(handle && handle->isVaild());
    if (!handle || !handle->isVaild()) return files;
    if (ratio != 1.0f) handle->setResolutionRatioFree(ratio);
    handle->setNeedSourcePrepare(cacheMb > 0);
    if (cacheMb > 0) handle->setPrepareCacheSize(int64_t{cacheMb} << 20);
    std::shared_ptr<TLTemplateFrame> drawer = TLTemplateFrame::create(handle);
    EXPECT_TRUE(handle->commit()) << drawer->error();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name = "frame" + std::to_string(i) + ".png";
        EXPECT_TRUE(drawer->writePng(list[i].seconds, out.path(name))) << drawer->error();
        files.push_back(out.read(name));
    }
    return files;
}

}  // namespace

TEST(DecodeCacheTemplate, FramesWithTheCacheAreTheFramesWithoutIt) {
    TemplateFolder folder;
    folder.write("ze.json", templateText());
    writeMedia(folder);
    if (HasFatalFailure()) return;
    const std::vector<Time> list = times();
    struct Case {
        float ratio;
        // The variant drawn: the full clip codes frame k, its half-size variant k + 10.
        int clipFirst;
    };
    for (const Case& c : {Case{1.0f, 0}, Case{0.5f, kVariantFirst}}) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio));
        CodecScratch cachedFiles, directFiles;
        const std::vector<std::string> cached =
            drawAll(folder.folder(), c.ratio, 64, list, cachedFiles);
        const std::vector<std::string> direct =
            drawAll(folder.folder(), c.ratio, 0, list, directFiles);
        ASSERT_EQ(cached.size(), list.size());
        ASSERT_EQ(direct.size(), list.size());
        auto at = [&](int x, int y) {
            return std::make_pair(static_cast<int>(std::lround(x * c.ratio)),
                                  static_cast<int>(std::lround(y * c.ratio)));
        };
        for (size_t i = 0; i < list.size(); ++i) {
            const Time& t = list[i];
            SCOPED_TRACE("time " + std::to_string(t.seconds) + " (draw " + std::to_string(i) + ")");
            ASSERT_FALSE(direct[i].empty());
            EXPECT_TRUE(cached[i] == direct[i]) << "the PNG files differ";
            Picture picture;
            ASSERT_TRUE(decodePng(direct[i], picture));
            ASSERT_EQ(picture.width, std::lround(192 * c.ratio));
            ASSERT_EQ(picture.height, std::lround(128 * c.ratio));
            const auto ntsc = at(32, 24);
            const auto clip = at(96, 24);
            const auto turned = at(160, 32);
            const auto still = at(160, 100);
            EXPECT_EQ(MediaTest::frameNumberOf(picture.at(ntsc.first, ntsc.second)), t.frame2997);
            EXPECT_EQ(MediaTest::frameNumberOf(picture.at(clip.first, clip.second)),
                      t.frame30 + c.clipFirst);
            EXPECT_EQ(MediaTest::frameNumberOf(picture.at(turned.first, turned.second)),
                      t.frame30 + kTurnedFirst);
            EXPECT_TRUE(near(picture.at(still.first, still.second), kTeal, 1));
        }
        // The first frame shows the GIF's first picture and the sequence's first image.
        Picture first;
        ASSERT_TRUE(decodePng(direct[0], first));
        const uint8_t red[4] = {255, 0, 0, 255};
        uint8_t image0[4];
        sequenceColour(0, image0);
        const auto gif = at(32, 100);
        const auto sequence = at(96, 100);
        EXPECT_TRUE(near(first.at(gif.first, gif.second), red, 1));
        EXPECT_TRUE(near(first.at(sequence.first, sequence.second), image0, 1));
    }
}
