/*
 * Builds input pictures, runs draws into a fresh transparent target and reads them back, and
 * compares template frames drawn with and without an addition. GL keeps the bottom row first while
 * the tests count rows from the top, so the rows are flipped on the way in and again on the way
 * out. The direct runs all end in runInto, which needs a target on the tree's stack of
 * destinations. The template checks write two folders to scratch space and run the host's frame
 * command on each, so they compare files and not textures.
 */
#include "support/EffectTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/RenderEffect.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

// With a height of 4, the picture's top row y = 0 is stored in row 3, or in row 0 when upsideDown
// is set. The pixel function gets the same coordinates in both cases; just the storage differs.
std::shared_ptr<GLTexture> MakePicture(int width, int height,
                                       const std::function<Rgba8(int, int)>& pixel, bool upsideDown,
                                       bool linear) {
    std::vector<Rgba8> rows(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // GL keeps the bottom row first; a picture stored upside down keeps the top row first.
        const int row = upsideDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) rows[static_cast<size_t>(row) * width + x] = pixel(x, y);
    }
    std::shared_ptr<GLTexture> texture = MakeSharedTexture(width, height, rows);
    // The flag must agree with the row order chosen above, or an effect that honours it would see
    // the picture mirrored.
    texture->upsideDown = upsideDown;
    // MakeSharedTexture has set nearest sampling, so only a linear picture needs its filters
    // changed.
    if (linear) {
        OpenGLSuite* gl = Driver::GL();
        gl->glBindTexture(GL_TEXTURE_2D, texture->id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    return texture;
}

// The texels are the same in either row order, so upsideDown changes nothing here but the flag.
// Sampling stays nearest.
std::shared_ptr<GLTexture> MakePatch(int width, int height, Rgba8 colour, bool upsideDown) {
    return MakePicture(
        width, height, [colour](int, int) { return colour; }, upsideDown);
}

namespace {

// Pushes a fresh transparent w x h target on the destinations, runs draw into it and reads it
// back top row first.
DrawnPicture runInto(GLFrameBufferManager& destinations, int width, int height,
                     const std::function<bool()>& draw, const std::function<void()>& beginFrame) {
    DrawnPicture picture;
    picture.width = width;
    picture.height = height;
    std::shared_ptr<GLTexture> target = MakeTargetTexture(width, height);
    auto destination = std::make_shared<GLRenderDestination>(target);
    // The target starts transparent whatever the effect does.
    destination->bind(true);
    // The target goes on the stack before beginFrame and draw run, so both find it as the current
    // destination.
    destinations.pushDestination(destination);
    beginFrame();
    picture.drawn = draw();
    // The pop comes before the read, which needs no destination: ReadTexture attaches the texture
    // to a framebuffer of its own.
    destinations.popDestination();
    const std::vector<Rgba8> bottomUp = ReadTexture(*target);
    picture.pixels.resize(bottomUp.size());
    // Undoes GL's row order: with a height of 4, row 0 of the result comes from row 3 of the
    // texture.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels[static_cast<size_t>(y) * width + x] =
                bottomUp[static_cast<size_t>(height - 1 - y) * width + x];
        }
    }
    return picture;
}

}  // namespace

// Passes the tree's beginFrame on to runInto, so the frame begins once the target is already
// pushed.
DrawnPicture RunDraw(GLTestTree& tree, int width, int height, const std::function<bool()>& draw) {
    return runInto(*tree.mSettings->mFrameBufferManager, width, height, draw,
                   [&] { tree.beginFrame(); });
}

DrawnPicture RunEffect(GLTestTree& tree, RenderEffect& effect,
                       const std::shared_ptr<GLTexture>& input, int width, int height,
                       double seconds) {
    return RunDraw(tree, width, height,
                   [&] { return effect.draw(input, TimeUnit(seconds, 25.0)); });
}

// Unlike the GLTestTree overload, this begins the frame before the target is pushed, and hands
// runInto an empty beginFrame so that it does not begin twice.
DrawnPicture RunEffect(LayerTestTree& tree, RenderEffect& effect,
                       const std::shared_ptr<GLTexture>& input, int width, int height,
                       double seconds) {
    tree.beginFrame();
    return runInto(
        *tree.root().frameBufferManager(), width, height,
        [&] { return effect.draw(input, TimeUnit(seconds, 25.0)); }, [] {});
}

// Each early return hands back the default picture: 0 x 0, no pixels and drawn false. A caller
// must check drawn before calling at().
DrawnPicture DrawTemplateFrame(const std::string& folder, void* glContext, double seconds) {
    DrawnPicture picture;
    OpenedTemplate opened = TemplateOpener::Open(folder + "/", ReaderOptions());
    if (!opened.reader) return picture;
    // The context keeps to this config by pointer, so config is declared first and destroyed after
    // it.
    Config config(folder + "/", opened.type, std::move(opened.reader));
    RenderContext context(&config, glContext, false, 0, -1);
    if (!context.valid()) return picture;
    context.draw(nullptr, TimeUnit(seconds, 25.0));
    std::shared_ptr<GLTexture> output = context.getOutputTexture();
    if (!output) return picture;
    picture.width = output->width;
    picture.height = output->height;
    const std::vector<Rgba8> bottomUp = ReadTexture(*output);
    // Appends whole rows from the last to the first, which turns GL's order into top row first:
    // for a height of 3, rows 2, 1, 0.
    for (int y = picture.height - 1; y >= 0; --y) {
        picture.pixels.insert(picture.pixels.end(), bottomUp.begin() + y * picture.width,
                              bottomUp.begin() + (y + 1) * picture.width);
    }
    picture.drawn = true;
    return picture;
}

namespace {

// The picture is smaller than the canvas, which leaves (64 - 48) / 2 = 8 pixels of background on
// each side for effects that reach past the layer's edge.
constexpr int kCanvas = 64;
constexpr int kPicture = 48;

// Four quadrants (red, green, blue, white) over a grey ramp, with a half-transparent band
// across the middle rows: something for colour, keying, blur and geometric effects to change.
std::vector<uint8_t> templatePicture() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPicture) * kPicture * 4);
    for (int y = 0; y < kPicture; ++y) {
        for (int x = 0; x < kPicture; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kPicture + x) * 4];
            // Runs from 0 at x = 0 to 255 at x = 47; the division by kPicture - 1 makes the last
            // column reach 255.
            const uint8_t ramp = static_cast<uint8_t>(x * 255 / (kPicture - 1));
            const bool left = x < kPicture / 2;
            const bool top = y < kPicture / 2;
            const uint8_t r = top ? (left ? 230 : 20) : (left ? 30 : 240);
            const uint8_t g = top ? (left ? 30 : 220) : (left ? 40 : 240);
            const uint8_t b = top ? (left ? 20 : 40) : (left ? 210 : 240);
            // The mean of quadrant colour and ramp stays within a byte. The top left pixel becomes
            // (115, 15, 10), the top right one (137, 237, 147).
            p[0] = static_cast<uint8_t>((r + ramp) / 2);
            p[1] = static_cast<uint8_t>((g + ramp) / 2);
            p[2] = static_cast<uint8_t>((b + ramp) / 2);
            // The band covers rows 20 to 27, on both sides of the quadrant border at row 24, so
            // each quadrant has opaque and half-transparent pixels.
            p[3] = (y >= 20 && y < 28) ? 128 : 255;
        }
    }
    return rgba;
}

// One layer showing the picture in the middle of the canvas; extra is appended to the layer's
// stream groups (an effect parade or layer styles).
std::string templateText(const std::string& extra) {
    // snprintf cuts text that does not fit, which would leave broken JSON, so a longer format
    // needs a larger buffer. The anchor (24, 24) lands on the position (32, 32), so the picture
    // covers 8 to 56 in both directions.
    char head[512];
    std::snprintf(head, sizeof head,
                  R"({"type":1,"main":"main","fps":25,"duration":25,"size":[%d,%d],)"
                  R"("bg":"#00000000","assets":[{"key":"pic","type":1,"name":"pic.png",)"
                  R"("size":[%d,%d]}],"comps":[{"name":"main","id":1,"fps":25,"duration":25,)"
                  R"("size":[%d,%d],"layers":[{"l":0,"f":5,"a":1,"r":[0,0,1],"s":"pic",)"
                  R"("ss":{"m":"ADBE AV Layer","g":1,"gs":[{"m":"ADBE Transform Group","g":1,)"
                  R"("gs":[{"m":"ADBE Anchor Point","g":0,"t":1,"v":[%d,%d,0]},)"
                  R"({"m":"ADBE Position","g":0,"t":1,"v":[%d,%d,0]}]})",
                  kCanvas, kCanvas, kPicture, kPicture, kCanvas, kCanvas, kPicture / 2,
                  kPicture / 2, kCanvas / 2, kCanvas / 2);
    // The head stops inside the layer's open "gs" array, just after the transform group. So extra
    // must be empty or start with a comma, and the tail closes that array and everything around
    // it.
    return std::string(head) + extra + "]}}]}]}";
}

::testing::AssertionResult changesFrame(const std::string& extra, const std::string& what) {
    // The two folders get the same picture and differ only in what extra adds to ze.json, so a
    // difference between the frames comes from extra.
    CodecScratch files;
    const std::string plain = files.path("plain");
    const std::string with = files.path("with");
    for (const std::string& folder : {plain, with}) {
        std::error_code error;
        // The error code is not looked at: without the folder, the picture cannot be written and
        // the check below reports it.
        std::filesystem::create_directories(folder + "/assets", error);
        if (!writePngPicture(folder + "/assets/pic.png", kPicture, kPicture, templatePicture())) {
            return ::testing::AssertionFailure() << "cannot write the template picture";
        }
    }
    files.write("plain/ze.json", templateText(""));
    files.write("with/ze.json", templateText(extra));
    PngPicture frames[2];
    const std::string folders[2] = {plain, with};
    for (int i = 0; i < 2; ++i) {
        const std::string png = files.path(i == 0 ? "plain.png" : "with.png");
        const int code = runHost("frame " + quoted(folders[i]) + " --frame 0 -o " + quoted(png),
                                 files.path("out.txt"), files.path("err.txt"));
        // Both runs write to the same err.txt, so a failure is reported before the next run
        // starts.
        if (code != 0) {
            return ::testing::AssertionFailure()
                   << what << ": tolvane frame exited " << code << ": " << files.read("err.txt");
        }
        if (!frames[i].read(png)) {
            return ::testing::AssertionFailure() << what << ": no PNG from tolvane frame";
        }
    }
    // The comparison is exact: one differing byte counts as a change, however faint the effect.
    if (frames[0].bgra == frames[1].bgra) {
        return ::testing::AssertionFailure() << what << " leaves the frame unchanged";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult EffectChangesTemplateFrame(const std::string& matchName,
                                                      const std::string& streamsJson) {
    // The leading comma continues the array that templateText leaves open. streamsJson is pasted
    // in as it is, so it must be a complete JSON array; an empty string becomes [].
    const std::string extra = R"(,{"m":"ADBE Effect Parade","g":2,"gs":[{"m":")" + matchName +
                              R"(","g":1,"i":0,"s":[64,64],"gs":)" +
                              (streamsJson.empty() ? "[]" : streamsJson) + "}]}";
    return changesFrame(extra, matchName);
}

::testing::AssertionResult LayerStyleChangesTemplateFrame(const std::string& styleName,
                                                          const std::string& streamsJson) {
    // Built like the effect parade, except that the style's group carries no "i" or "s" entry.
    const std::string extra = R"(,{"m":"ADBE Layer Styles","g":1,"gs":[{"m":")" + styleName +
                              R"(","g":1,"gs":)" + (streamsJson.empty() ? "[]" : streamsJson) +
                              "}]}";
    return changesFrame(extra, styleName);
}

// A wrong pixel is reported through EXPECT_TRUE and the loop goes on, so one call lists all of
// them. The returned count says nothing about failures; it lets a test check that there was a soft
// edge to look at.
int CheckFringeFree(const DrawnPicture& out, const Rgba8& colour) {
    int soft = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const Rgba8 p = out.at(x, y);
            if (p[3] < 64) continue;
            if (p[3] < 250) ++soft;
            // Alpha is replaced by 255 before comparing, and PixelNear compares all four channels,
            // so colour itself needs an alpha of 252 or more.
            EXPECT_TRUE(PixelNear(Rgba8{p[0], p[1], p[2], 255}, colour, 3))
                << x << "," << y << " got " << ToString(p);
        }
    }
    return soft;
}

}  // namespace TolvaneTest
