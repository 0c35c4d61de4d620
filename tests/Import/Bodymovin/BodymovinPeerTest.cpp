// The engine against a public player of the format (rlottie, used only through its public API
// to compare): each file of tests/fixtures/bodymovin-peer is drawn by both at its own size,
// composited over black, and the two pictures must agree to a PSNR of at least 30 dB at several
// frames, eased in-between frames included. Built only when the player's library is installed.
#include <gtest/gtest.h>

#ifdef TOLVANE_HAVE_RLOTTIE

#include <rlottie.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_FIXTURES_DIR) + "/bodymovin-peer/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Red, green, blue per pixel, top row first.
using Picture = std::vector<uint8_t>;

double psnr(const Picture& a, const Picture& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    if (mse == 0.0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

class BodymovinPeer : public GLTest {
protected:
    // The player's frame over black: its premultiplied colour is the composite.
    Picture peerFrame(rlottie::Animation& animation, size_t frame, size_t width, size_t height) {
        std::vector<uint32_t> buffer(width * height, 0u);
        rlottie::Surface surface(buffer.data(), width, height, width * 4);
        animation.renderSync(frame, surface);
        Picture picture;
        picture.reserve(width * height * 3);
        for (uint32_t argb : buffer) {
            picture.push_back(static_cast<uint8_t>((argb >> 16) & 0xff));
            picture.push_back(static_cast<uint8_t>((argb >> 8) & 0xff));
            picture.push_back(static_cast<uint8_t>(argb & 0xff));
        }
        return picture;
    }

    // The engine's frame; its background is opaque black.
    Picture engineFrame(RenderContext& context, int64_t frame, double fps, int width, int height) {
        context.draw(nullptr, TimeUnit(frame, fps));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        if (!output) return {};
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        if (pixels.size() != static_cast<size_t>(width) * height) return {};
        Picture picture;
        picture.reserve(pixels.size() * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgba8& p = pixels[static_cast<size_t>(height - 1 - y) * width + x];
                picture.insert(picture.end(), {p[0], p[1], p[2]});
            }
        }
        return picture;
    }
};

TEST_F(BodymovinPeer, PicturesAgreeWithThePublicPlayer) {
    for (const char* name : {"shapes.json", "gradient.json", "layers.json"}) {
        SCOPED_TRACE(name);
        const std::string text = readFixture(name);
        ASSERT_FALSE(text.empty());
        std::unique_ptr<rlottie::Animation> peer =
            rlottie::Animation::loadFromData(text, name, "", false);
        ASSERT_TRUE(peer);
        size_t width = 0;
        size_t height = 0;
        peer->size(width, height);

        TemplateFolder folder;
        folder.write("data.json", text);
        OpenedTemplate opened = TemplateOpener::Open(folder.folder() + "/", ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.folder() + "/", opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        ASSERT_EQ(context.compWidth(true), static_cast<int>(width));

        for (int64_t frame : {0, 3, 7, 10, 14, 19}) {
            SCOPED_TRACE(frame);
            const Picture ours = engineFrame(context, frame, peer->frameRate(),
                                             static_cast<int>(width), static_cast<int>(height));
            const Picture theirs = peerFrame(*peer, static_cast<size_t>(frame), width, height);
            const double db = psnr(ours, theirs);
            RecordProperty(std::string(name) + "@" + std::to_string(frame), std::to_string(db));
            EXPECT_GE(db, 30.0);
        }
    }
}

}  // namespace

#endif  // TOLVANE_HAVE_RLOTTIE
