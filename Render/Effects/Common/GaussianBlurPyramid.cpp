/*
 * Builds a chain of blurred pictures in which each level after the first is drawn from the one
 * before it. LevelSizes fixes the length and the sizes, the constructor makes one renderer and one
 * texture per size, and createPyramid draws them in ascending order, each into its own texture.
 * The three vectors share one index, so entry i of each belongs to level i.
 */
#include "Render/Effects/Common/GaussianBlurPyramid.h"

#include <algorithm>
#include <cstdint>

#include "Render/Effects/Common/EffectTarget.h"

namespace Tolvane::Core {

namespace {

// The number of halvings until side reaches 1: the smallest e with 2^e >= side.
int halvings(int side) {
    // A side of 1920 gives 11, as 2^10 is 1024 and 2^11 is 2048. The shift is 64 bits wide because
    // 2^31 does not fit an int.
    int e = 0;
    while (e < 31 && (int64_t{1} << e) < side) ++e;
    return e;
}

}  // namespace

std::vector<Vec2i> GaussianBlurPyramid::LevelSizes(int width, int height, int maxLevel,
                                                   int numLayer) {
    std::vector<Vec2i> sizes;
    if (width <= 0 || height <= 0) return sizes;
    const int e = std::max(halvings(width), halvings(height));
    // At 100 x 60, e is 7, so a maxLevel of 10 becomes 6 before numLayer caps it. At 1 x 1 the e -
    // 1 branch gives -1 and the loop adds nothing.
    const int levels = std::min(maxLevel < e ? maxLevel : e - 1, numLayer);
    int w = width;
    int h = height;
    for (int i = 0; i < levels; ++i) {
        sizes.emplace_back(w, h);
        w = std::max((w + 1) / 2, 1);
        h = std::max((h + 1) / 2, 1);
    }
    return sizes;
}

GaussianBlurPyramid::GaussianBlurPyramid(RenderPassOwner* layer, int width, int height,
                                         int maxLevel, int numLayer)
    : mWidth(width), mHeight(height), mLayer(layer) {
    mSizes = LevelSizes(width, height, maxLevel, numLayer);
    for (size_t i = 0; i < mSizes.size(); ++i) {
        mRenders.push_back(std::make_unique<GaussianBlurRender>(i == 0));
        // A refused texture is stored as null, which keeps the indices aligned; createPyramid
        // looks for nulls before it draws any level.
        mTextures.push_back(EffectTempTexture(layer, mSizes[i].x, mSizes[i].y));
    }
}

GaussianBlurPyramid::~GaussianBlurPyramid() = default;

bool GaussianBlurPyramid::createPyramid(const std::shared_ptr<GLTexture>& input, int baseBlur,
                                        float threshold) {
    if (!input || mSizes.empty()) return false;
    for (const std::shared_ptr<GLTexture>& texture : mTextures) {
        if (!texture) return false;
    }
    for (size_t i = 0; i < mSizes.size(); ++i) {
        GaussianBlurRender& render = *mRenders[i];
        render.setBlurScale(static_cast<float>(baseBlur + 1 + static_cast<int>(i)));
        // Level 0 multiplies the input's straight colour by alpha before the luma test; the
        // levels after it read the level before as it is stored.
        render.setPremultiplied(i != 0);
        const std::shared_ptr<GLTexture>& source = i == 0 ? input : mTextures[i - 1];
        const bool drawn = WithTempTarget(mLayer, mTextures[i], [&] {
            return render.draw(mLayer, mSizes[i], source, threshold);
        });
        if (!drawn) return false;
    }
    return true;
}

}  // namespace Tolvane::Core
