/*
 * Writes small test media to temporary files, builds render trees that show them and reads drawn
 * frames back as pixels. The media writers return paths, which a test's fill callback turns into
 * sources and layers while makeTree assembles the tree. drawFrame then works on the finished tree,
 * one composition frame at a time.
 */
#include "DecodeCacheFixture.h"

#include <gtest/gtest.h>

#include "GifFixtures.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;

namespace DecodeCacheTest {

std::string solidPng(const std::string& name, int width, int height, const uint8_t rgba[4]) {
    const std::string path = MediaTest::tempFile(name);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(rgba, rgba + 4, pixels.begin() + i);
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result; after a failed write the path is still returned.
    EXPECT_TRUE(
        ImageLoader::instance()->saveToImage(pixels.data(), width, height, width * 4, path, false))
        << path;
    return path;
}

std::string movie(const std::string& name, int width, int height, int frames, int firstFrame,
                  double rotation, int timescale, int frameTicks) {
    const std::string path = MediaTest::tempFile(name);
    MediaTest::MovieOptions options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.firstFrame = firstFrame;
    options.rotation = rotation;
    options.audio = false;
    // The frame rate is timescale / frameTicks: 30000 and 1001 give 29.97 fps, with frame k
    // starting at k x 1001 / 30000 s.
    options.timescale = timescale;
    options.frameTicks = frameTicks;
    MediaTest::writeTestMovie(path, options);
    return path;
}

std::string gif(const std::string& name) {
    GifFixture::Gif picture;
    picture.width = 8;
    picture.height = 8;
    picture.frames.push_back(GifFixture::solid(0, 0, 8, 8, GifFixture::Red, 1, 20));
    picture.frames.push_back(GifFixture::solid(0, 0, 8, 8, GifFixture::Green, 1, 20));
    picture.frames.push_back(GifFixture::solid(0, 0, 8, 4, GifFixture::Blue, 1, 20));
    const std::string path = MediaTest::tempFile(name);
    EXPECT_TRUE(GifFixture::write(path, picture));
    return path;
}

CachedTree makeTree(void* glContext, int width, int height, double fps, unsigned long frames,
                    bool cache, float ratio, int64_t budget,
                    const std::function<void(RenderManager&)>& fill) {
    CachedTree tree;
    // The manager gets a raw pointer to this configuration, so it must outlive the manager;
    // CachedTree declares config first and therefore destroys it last.
    tree.config = std::make_unique<Config>(width, height, fps, frames, "main", TemplateTypeBlank);
    tree.config->setBackgroundColor({0, 0, 0, 0});
    RenderOptions* options = tree.config->getSettings();
    options->enableSourceCache(cache);
    options->setSourceCacheSize(budget);
    options->setResolutionRatio(ratio);
    tree.manager = std::make_unique<RenderManager>(tree.config.get(), glContext, false, 0, -1);
    // As the template context does: the cache exists before the sources are built.
    tree.manager->createSourceManager();
    // A fatal assertion inside fill leaves only fill, so the tree is still started and returned.
    fill(*tree.manager);
    tree.manager->startSourceManager();
    return tree;
}

std::vector<TolvaneTest::Rgba8> drawFrame(RenderManager& manager, int64_t k) {
    // An integer k counts frames, so 15 at 30 fps is 0.5 s; a double in its place would be taken
    // as seconds.
    manager.setCurrentCompTime(TimeUnit(k, manager.frameRate()));
    manager.draw();
    std::shared_ptr<GLTexture> output = manager.getOutputTexture();
    // No output gives an empty vector; two of these compare equal, so callers must check for
    // emptiness separately.
    return output ? TolvaneTest::ReadTexture(*output) : std::vector<TolvaneTest::Rgba8>();
}

}  // namespace DecodeCacheTest
