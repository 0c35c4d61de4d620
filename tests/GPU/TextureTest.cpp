#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PlaceholderImage.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Sources/TLPixelData.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class TextureTest : public GLTest {};

std::shared_ptr<TLPixelData> makePixels(int width, int height, ColorFormat format,
                                        const std::vector<uint8_t>& bytes, bool upright) {
    auto data = std::make_shared<TLPixelData>();
    data->pixels = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(data->pixels, bytes.data(), bytes.size());
    data->width = width;
    data->height = height;
    data->colorFormat = format;
    data->upright = upright;
    data->loaded = true;
    return data;
}

}  // namespace

TEST_F(TextureTest, PoolHandsOutDistinctTexturesAndReusesReturnedOnes) {
    GLTextureManager pool;
    auto a = pool.generateTexture(100, 50);
    auto b = pool.generateTexture(100, 50);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(pool.busyTextures["100_50"].size(), 2u);
    EXPECT_EQ(a->manager, &pool);

    // Someone switched the texture to mipmapped sampling; the pool resets it.
    const GLuint aName = a->id;
    Driver::GL()->glBindTexture(GL_TEXTURE_2D, aName);
    Driver::GL()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    a.reset();
    EXPECT_EQ(pool.busyTextures["100_50"].size(), 1u);
    EXPECT_EQ(pool.freeTextures["100_50"].size(), 1u);

    auto again = pool.generateTexture(100, 50);
    EXPECT_EQ(again->id, aName);
    EXPECT_EQ(TextureFilters(*again)[0], GL_LINEAR);

    // Transposed sizes are other keys.
    again.reset();
    auto transposed = pool.generateTexture(50, 100);
    EXPECT_NE(transposed->id, aName);
    EXPECT_EQ(pool.freeTextures["100_50"].size(), 1u);
}

TEST_F(TextureTest, IdleTexturesAgeOutOnTheSixthUpdate) {
    GLTextureManager pool;
    auto texture = pool.generateTexture(16, 16);
    const GLuint name = texture->id;
    texture.reset();
    for (int update = 1; update <= 5; ++update) pool.update(false);
    EXPECT_EQ(pool.freeTextures["16_16"].size(), 1u);
    EXPECT_TRUE(Driver::GL()->glIsTexture(name));
    pool.update(false);
    EXPECT_TRUE(pool.freeTextures["16_16"].empty());
    EXPECT_FALSE(Driver::GL()->glIsTexture(name));
}

TEST_F(TextureTest, ReuseKeepsTheOlderAgeList) {
    // A is given back and ages once (16); B is given back (32); a request takes A (the front of
    // the queue) but the newest age goes, so B carries 16 and dies by the fifth update.
    GLTextureManager pool;
    auto a = pool.generateTexture(8, 8);
    auto b = pool.generateTexture(8, 8);
    const GLuint aName = a->id;
    const GLuint bName = b->id;
    a.reset();
    pool.update(false);
    b.reset();
    auto taken = pool.generateTexture(8, 8);
    EXPECT_EQ(taken->id, aName);
    ASSERT_EQ(pool.freeAges["8_8"].size(), 1u);
    EXPECT_EQ(pool.freeAges["8_8"].front(), 16);
    for (int update = 1; update <= 4; ++update) pool.update(false);
    EXPECT_TRUE(Driver::GL()->glIsTexture(bName));
    pool.update(false);
    EXPECT_FALSE(Driver::GL()->glIsTexture(bName));
}

TEST_F(TextureTest, ForcedUpdateEmptiesIdleQueuesOnly) {
    GLTextureManager pool;
    auto busy = pool.generateTexture(4, 4);
    auto idle1 = pool.generateTexture(4, 4);
    auto idle2 = pool.generateTexture(2, 2);
    idle1.reset();
    idle2.reset();
    pool.update(true);
    EXPECT_TRUE(pool.freeTextures["4_4"].empty());
    EXPECT_TRUE(pool.freeTextures["2_2"].empty());
    EXPECT_EQ(pool.busyTextures["4_4"].size(), 1u);
    EXPECT_TRUE(Driver::GL()->glIsTexture(busy->id));
}

TEST_F(TextureTest, CopiesNeverReturnATextureTwice) {
    GLTextureManager pool;
    auto pooled = pool.generateTexture(4, 4);
    {
        GLTexture copy = *pooled;  // names the same texture, carries no link
        EXPECT_EQ(copy.id, pooled->id);
        EXPECT_EQ(copy.manager, nullptr);
    }
    EXPECT_TRUE(pool.freeTextures["4_4"].empty());
    const GLuint name = pooled->id;
    pooled.reset();
    ASSERT_EQ(pool.freeTextures["4_4"].size(), 1u);
    // Giving back a texture that is not lent any more changes nothing.
    auto stray = std::make_shared<GLTexture>();
    stray->id = name;
    stray->width = 4;
    stray->height = 4;
    pool.restoreTexture(stray);
    EXPECT_EQ(pool.freeTextures["4_4"].size(), 1u);
    auto a = pool.generateTexture(4, 4);
    auto b = pool.generateTexture(4, 4);
    EXPECT_NE(a->id, b->id);
}

// Unfiltered reads for a draw: each texture added is bound to its unit and read with the nearest
// filter until end() or the end of the scope, then has its own filters again (a mipmapped one
// too, and one added twice). A 0 id and a texture beyond the capacity are left alone; unit 0 is
// active afterwards.
TEST_F(TextureTest, UnfilteredReadsGiveTexturesBackTheirOwnFilters) {
    GLTexture linear = MakeTexture(2, 2, {}), mipmapped = MakeTexture(2, 2, {}),
              third = MakeTexture(2, 2, {}), beyond = MakeTexture(2, 2, {});
    for (const GLTexture* texture : {&linear, &third, &beyond})
        SetTextureFilters(*texture, GL_LINEAR, GL_LINEAR);
    SetTextureFilters(mipmapped, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST);
    OpenGLSuite* gl = Driver::GL();
    const auto boundTo = [gl](int unit) {
        GLint name = 0;
        gl->glActiveTexture(GL_TEXTURE0 + unit);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        gl->glActiveTexture(GL_TEXTURE0);
        return static_cast<GLuint>(name);
    };
    const std::array<int, 2> nearest = {GL_NEAREST, GL_NEAREST};
    const std::array<int, 2> bothLinear = {GL_LINEAR, GL_LINEAR};
    UnfilteredReads reads;
    reads.add(2, linear.id);
    reads.add(1, 0);
    reads.add(3, mipmapped.id);
    reads.add(4, third.id);
    reads.add(5, beyond.id);
    GLint active = 0;
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(boundTo(2), linear.id);
    EXPECT_EQ(boundTo(3), mipmapped.id);
    EXPECT_EQ(boundTo(5), 0u);
    for (const GLTexture* texture : {&linear, &mipmapped, &third})
        EXPECT_EQ(TextureFilters(*texture), nearest);
    EXPECT_EQ(TextureFilters(beyond), bothLinear);
    reads.end();
    EXPECT_EQ(TextureFilters(linear), bothLinear);
    EXPECT_EQ(TextureFilters(mipmapped), (std::array<int, 2>{GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST}));
    EXPECT_EQ(TextureFilters(third), bothLinear);
    {
        // Added twice (a picture read on two units), it still ends with its own filters.
        UnfilteredReads scoped;
        scoped.add(0, beyond.id);
        scoped.add(1, beyond.id);
        EXPECT_EQ(TextureFilters(beyond), nearest);
    }
    EXPECT_EQ(TextureFilters(beyond), bothLinear);
    for (const GLTexture* texture : {&linear, &mipmapped, &third, &beyond}) DeleteTexture(*texture);
}

TEST_F(TextureTest, CreateTextureRecordsFourChannelsAndFillsPixels) {
    const std::vector<Rgba8> pixels = {{255, 0, 0, 255}, {0, 255, 0, 128}};
    GLTexture texture = MakeTexture(2, 1, pixels);
    EXPECT_NE(texture.id, 0u);
    EXPECT_EQ(texture.format, ColorFormatRGBA);
    EXPECT_FALSE(texture.upsideDown);
    EXPECT_TRUE(PixelsNear(ReadTexture(texture), pixels, 0));
    DeleteTexture(texture);

    const uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GLTexture three = CreateTexture(3, 1, false, rgb);
    EXPECT_EQ(three.format, ColorFormatRGBA);  // recorded as 2 even with three channels
    EXPECT_TRUE(
        PixelsNear(ReadTexture(three), {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}, 0));
    DeleteTexture(three);
}

TEST_F(TextureTest, DecodedFramesUploadByFileType) {
    // A BGRA frame of a video: blue, green, red, alpha bytes.
    const std::vector<uint8_t> bgra = {255, 0, 0, 255, 0, 0, 255, 255};
    GLTexture video;
    ASSERT_TRUE(UpdatePixelDataTexture(video, makePixels(2, 1, ColorFormatRGBA, bgra, false),
                                       kAVFileTypeVideo));
    EXPECT_TRUE(video.upsideDown);
    EXPECT_EQ(video.width, 2);
    EXPECT_TRUE(PixelsNear(ReadTexture(video), {{0, 0, 255, 255}, {255, 0, 0, 255}}, 0));

    // The same bytes of a GIF are RGBA; a texture that exists keeps its GL name.
    const GLuint name = video.id;
    ASSERT_TRUE(UpdatePixelDataTexture(video, makePixels(2, 1, ColorFormatRGBA, bgra, true),
                                       kAVFileTypeGif));
    EXPECT_EQ(video.id, name);
    EXPECT_FALSE(video.upsideDown);
    EXPECT_TRUE(PixelsNear(ReadTexture(video), {{255, 0, 0, 255}, {0, 0, 255, 255}}, 0));
    DeleteTexture(video);
}

TEST_F(TextureTest, EmptyFramesChangeNothing) {
    std::shared_ptr<GLTexture> texture;
    auto empty = std::make_shared<TLPixelData>();
    EXPECT_FALSE(UpdatePixelDataTexture(texture, empty, kAVFileTypeImage));
    ASSERT_TRUE(texture);  // the pointer holds a fresh texture value whatever the result
    EXPECT_EQ(texture->id, 0u);
    EXPECT_FALSE(UpdatePixelDataTexture(texture, nullptr, kAVFileTypeImage));
}

TEST_F(TextureTest, EncodedImagesDecodeIntoNewTextures) {
    const std::vector<uint8_t> jpeg = DecodePlaceholderImage();
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    std::shared_ptr<GLTexture> texture;
    ASSERT_TRUE(UpdateImageTexture(jpeg.data(), static_cast<uint32_t>(jpeg.size()), texture));
    EXPECT_EQ(texture->width, 102);
    EXPECT_EQ(texture->height, 76);
    EXPECT_TRUE(texture->upsideDown);
    // The test card's first bar (top left) is light grey-white, opaque.
    const std::vector<Rgba8> pixels = ReadTexture(*texture);
    const Rgba8 topLeft = pixels[0];  // row 0 of the texture is the top row of the picture
    EXPECT_GT(topLeft[0], 150);
    EXPECT_GT(topLeft[1], 150);
    EXPECT_GT(topLeft[2], 150);
    EXPECT_EQ(topLeft[3], 255);

    const uint8_t garbage[16] = {0xFF, 0xD8, 0xFF, 1, 2, 3};
    auto keep = texture;
    EXPECT_FALSE(UpdateImageTexture(garbage, sizeof garbage, texture));
    EXPECT_EQ(texture, keep);
    DeleteTexture(*texture);
}
