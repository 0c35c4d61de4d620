// Bodymovin image assets embedded as "data:image/...;base64," URIs are decoded from memory. A
// 40 x 20 composition (black) shows a 20 x 20 green PNG at x 0..20 and a 20 x 20 blue JPEG at
// x 20..40, each an image layer at its own position; an embedded image that cannot be used
// leaves its layer empty and is listed among the missing media, and the tree is still built.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Packs/Base64.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/ImageSamples.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

std::string base64(const std::string& bytes) {
    std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
    const size_t n = base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), text.data());
    return std::string(text.data(), n);
}

std::string uniform(bool png, ImageSamples::Rgba colour) {
    const ImageSamples::Picture picture(20 * 20, colour);
    return png ? ImageSamples::palettePng(picture, 20, 20) : ImageSamples::jpeg(picture, 20, 20, 0);
}

// Assets "left" and "right" with the given "p", shown at x 0 and x 20.
std::string file(const std::string& left, const std::string& right) {
    auto asset = [](const char* id, const std::string& p) {
        return std::string(R"({"id": ")") + id + R"(", "w": 20, "h": 20, "u": "", "p": ")" + p +
               R"(", "e": 1})";
    };
    auto layer = [](int ind, const char* id, int x) {
        return R"({"ind": )" + std::to_string(ind) + R"(, "ty": 2, "refId": ")" + id +
               R"(", "ip": 0, "op": 20, "ks": {"a": {"k": [0, 0, 0]}, "p": {"k": [)" +
               std::to_string(x) + R"(, 0, 0]}}})";
    };
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 40, "h": 20, "assets": [)" +
           asset("left", left) + ", " + asset("right", right) + R"(], "layers": [)" +
           layer(1, "left", 0) + ", " + layer(2, "right", 20) + "]}";
}

class BodymovinEmbeddedImage : public GLTest {
protected:
    // The pixels at (10, 10) and (30, 10) and the media the build could not use.
    void draw(const std::string& json, Rgba8& left, Rgba8& right,
              std::vector<std::string>& missing) {
        mFolder.write("data.json", json);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        missing = context.missingMedia();
        context.draw(nullptr, TimeUnit(0.0, 10.0));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 800u);
        left = pixels[9 * 40 + 10];  // rows from the bottom: row 9 is y 10
        right = pixels[9 * 40 + 30];
    }

    TemplateFolder mFolder;
};

const Rgba8 kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255}, kBlack = {0, 0, 0, 255};

TEST_F(BodymovinEmbeddedImage, PngAndJpegAreDecodedFromMemory) {
    const std::string png = "data:image/png;base64," + base64(uniform(true, {0, 255, 0, 255}));
    const std::string jpeg = "data:image/jpeg;base64," + base64(uniform(false, {0, 0, 255, 255}));
    Rgba8 left{}, right{};
    std::vector<std::string> missing;
    draw(file(png, jpeg), left, right, missing);
    EXPECT_TRUE(PixelNear(left, kGreen, 2));
    EXPECT_TRUE(PixelNear(right, kBlue, 3));  // JPEG at quality 100, no subsampling
    EXPECT_TRUE(missing.empty());
}

TEST_F(BodymovinEmbeddedImage, UnusableUrisLeaveTheLayerEmptyAndAreListed) {
    const std::string png = "data:image/png;base64," + base64(uniform(true, {0, 255, 0, 255}));
    const std::string pngData = base64(uniform(true, {0, 0, 255, 255}));
    // Each is listed by the asset's id, an address by itself.
    const struct {
        const char* name;
        std::string uri;
        std::string listed;
    } cases[] = {
        {"malformed base64", "data:image/png;base64,iVBO*w0KGgo=", "right"},
        {"not an image type", "data:text/plain;base64," + pngData, "right"},
        {"not base64", "data:image/png,photo.png", "right"},
        {"bytes that are no image", "data:image/png;base64,AAAAAAAA", "right"},
        {"a file address", "file:///etc/hostname", "file:///etc/hostname"},
        {"a remote address", "https://example.com/a.png", "https://example.com/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rgba8 left{}, right{};
        std::vector<std::string> missing;
        draw(file(png, c.uri), left, right, missing);
        EXPECT_TRUE(PixelNear(left, kGreen, 2));
        EXPECT_TRUE(PixelNear(right, kBlack, 1));
        EXPECT_EQ(missing, std::vector<std::string>{c.listed});
    }
}

}  // namespace
