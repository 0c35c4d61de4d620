// The host with a dynamic template: the user files come from --replace, `tolvane info` and the
// exported file agree with the built length, a frame shows the file of its slot, and a template
// whose layout fails is refused with the reason.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;
namespace Layout = TolvaneTest::DynamicLayout;

namespace {

// RGBA colours of the three user files and of the template's own picture.
const std::vector<std::vector<uint8_t>> kColours = {
    {255, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
// Each user colour has a channel at least 127 away from this grey, so a slot that still showed the
// template's own picture would fail the comparison, which allows a difference of 1.
const std::vector<uint8_t> kGrey = {128, 128, 128, 255};

// A failed ASSERT leaves only this helper, which must return void for it to compile; the caller
// runs on, with the test already marked as failed.
void writeSolidPng(const std::string& path, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> pixels;
    // 128 pixels of 4 bytes make 512 bytes, the 8 rows of 64 bytes that the save call is told to
    // read.
    for (int i = 0; i < 16 * 8; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    ASSERT_TRUE(Tolvane::Core::ImageLoader::instance()->saveToImage(pixels.data(), 16, 8, 16 * 4,
                                                                    path, false));
}

// The template in tpl/ and a replacement description naming three user files.
void writeTemplate(const CodecScratch& files, const std::string& description) {
    std::filesystem::create_directories(files.path("tpl/assets"));
    files.write("tpl/ze.json", description);
    writeSolidPng(files.path("tpl/assets/user.png"), kGrey);
    // The entries follow the order of kColours, so a colour's index is also its file's place in
    // the list. The paths are pasted in unescaped and so must hold no quote or backslash.
    std::string replace = "[";
    for (size_t i = 0; i < kColours.size(); ++i) {
        const std::string path = files.path("file" + std::to_string(i) + ".png");
        writeSolidPng(path, kColours[i]);
        replace += std::string(i == 0 ? "" : ", ") + "{\"main_file\": \"" + path + "\"}";
    }
    files.write("replace.json", replace + "]");
}

// The pixel (x, y), top row first, of a PNG as R, G, B, A.
std::vector<uint8_t> pngPixel(const std::string& path, int x, int y) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // An empty result stands for a picture that could not be decoded; callers check the size
    // before they index it.
    if (!image) return {};
    // Read before the pixels are taken, so that it does not depend on what that call leaves in the
    // image.
    const int width = image->width;
    uint8_t* bgra = Tolvane::Core::TakeStraightBGRA(*image);
    if (bgra == nullptr) return {};
    // Rows are taken as packed without padding, 4 bytes a pixel: in a picture 64 wide, (4, 4)
    // starts at byte (4 * 64 + 4) * 4 = 1040. Both x and y must lie inside the picture.
    const uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
    // Blue and red change places to match kColours. The bytes are copied out before the buffer,
    // which is this function's to free, is released.
    std::vector<uint8_t> rgba = {p[2], p[1], p[0], p[3]};
    std::free(bgra);
    return rgba;
}

}  // namespace

TEST(HostDynamicTemplate, InfoRenderAndFrameFollowTheUserFiles) {
    CodecScratch files;
    writeTemplate(files, Layout::description());
    const std::string tpl = quoted(files.path("tpl"));
    const std::string replace = quoted(files.path("replace.json"));

    // Three files: the entrance shows file 0, B file 1 and the exit file 2, 30 frames each.
    ASSERT_EQ(runHost("info " + tpl + " --replace " + replace, files), 0) << files.read("stderr");
    Tolvane::Core::JsonDocument info;
    info.Parse(files.read("stdout").c_str());
    // Text that does not parse leaves no object here, and indexing anything else by name would
    // trip RapidJSON's own assertion, so the test stops first and shows the output.
    ASSERT_TRUE(info.IsObject()) << files.read("stdout");
    EXPECT_EQ(info["frameCount"].GetInt64(), 90);

    ASSERT_EQ(
        runHost("render " + tpl + " --replace " + replace + " -o " + quoted(files.path("out.mp4")),
                files),
        0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["frames"].GetInt(), 90);
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(files.path("out.mp4"), probe));
    // Without this flag a file with no video stream would pass, because the loop would skip
    // everything and compare nothing.
    bool sawVideo = false;
    for (const auto& stream : probe["streams"].GetArray()) {
        if (std::string(stream["codec_type"].GetString()) != "video") continue;
        sawVideo = true;
        // ffprobe writes this count as a string, hence the comparison with text. It comes from
        // reading the stream, so it checks the file itself and not the host's summary.
        EXPECT_EQ(std::string(stream["nb_read_frames"].GetString()), "90");
    }
    EXPECT_TRUE(sawVideo);

    // The first and last frame of each 30-frame slot: a boundary off by one frame in either
    // direction shows the neighbouring file's colour in one of these rows.
    const struct {
        int frame;
        size_t file;
    } frames[] = {{0, 0}, {29, 0}, {30, 1}, {59, 1}, {60, 2}, {89, 2}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        // All six runs write to the same path, so a failed run has to end the test; otherwise the
        // picture of the frame before could be read in its place.
        const std::string out = files.path("frame.png");
        ASSERT_EQ(runHost("frame " + tpl + " --replace " + replace + " --adapt --frame " +
                              std::to_string(f.frame) + " -o " + quoted(out),
                          files),
                  0)
            << files.read("stderr");
        const std::vector<uint8_t> pixel = pngPixel(out, 4, 4);
        ASSERT_EQ(pixel.size(), 4u);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], kColours[f.file][c], 1) << c;
    }
}

TEST(HostDynamicTemplate, AFailedLayoutIsRefusedWithItsReason) {
    CodecScratch files;
    // This layout leaves no place for a user file, although three are supplied, so the refusal
    // comes from the template and not from a missing --replace.
    writeTemplate(files, Layout::layoutDescription({-1, {0, 0}, -1}));
    const std::string tpl = quoted(files.path("tpl"));
    const std::string replace = quoted(files.path("replace.json"));
    EXPECT_EQ(
        runHost("render " + tpl + " --replace " + replace + " -o " + quoted(files.path("out.mp4")),
                files),
        1);
    EXPECT_NE(files.read("stderr").find("no segment takes a user file"), std::string::npos)
        << files.read("stderr");
    EXPECT_FALSE(files.exists("out.mp4"));
    // A single frame is refused as the export is, with exit code 1. The runs below leave out
    // --replace and get 2, the code for a command line that is wrong in itself.
    EXPECT_EQ(runHost("frame " + tpl + " --replace " + replace + " --frame 0 -o " +
                          quoted(files.path("f.png")),
                      files),
              1);
    // --adapt takes its files from --replace.
    EXPECT_EQ(
        runHost("frame " + tpl + " --adapt --frame 0 -o " + quoted(files.path("f.png")), files), 2);
    EXPECT_EQ(runHost("render " + tpl + " --adapt -o " + quoted(files.path("out.mp4")), files), 2);
}
