/*
 * Bakes evaluated gradient stops into one row of RGBA bytes and keeps that row in a GL texture.
 * update compares the pattern's arrays with the ones it kept from the last build and returns early
 * when they match; otherwise it caps the lists, has Build compute the texels and uploads them.
 * Build makes no GL call and touches no member, while update and release talk to the driver and
 * need a current context once there is a texture to make or delete.
 */
#include "Render/Shape/PLGradientRamp.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLGradientPattern.h"

namespace Tolvane::Core {

namespace {

// Shared by all ramps of the process; exchange returns the old value, so just one caller gets to
// log even when several threads update ramps at once.
std::atomic<bool> gLoggedStops{false};

// The weight of stop b between stop positions a and b; a zero-width step is a hard edge.
float stopWeight(float t, float a, float b) {
    // Stops at 0.2 and 0.6 give t = 0.3 a weight of 0.25. At a hard edge the position itself
    // already belongs to the later stop.
    const float w = b - a;
    if (w <= 0.0f) return t >= b ? 1.0f : 0.0f;
    return std::clamp((t - a) / w, 0.0f, 1.0f);
}

float mix(float a, float b, float w) { return a + (b - a) * w; }

uint8_t toByte(float v) {
    // Clamping comes before the cast, since a value outside 0..255 would wrap. 0.5 gives 127.5,
    // which lround takes to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// At most kMaxStops entries: the first kMaxStops - 1 and the last.
template <typename T>
void capped(const std::vector<T>& in, std::vector<T>& out) {
    // Of 300 entries, 0 to 254 stay and entry 255 becomes the old entry 299. Colours and positions
    // are capped separately by the same rule, so lists of equal length still match by index.
    out = in;
    if (out.size() <= PLGradientRamp::kMaxStops) return;
    out[PLGradientRamp::kMaxStops - 1] = in.back();
    out.resize(PLGradientRamp::kMaxStops);
}

bool sameColors(const std::vector<ColorT<float>>& a, const std::vector<ColorT<float>>& b) {
    // The form of equal with four iterators also returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ColorT<float>& x, const ColorT<float>& y) {
                          return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
                      });
}

}  // namespace

PLGradientRamp::~PLGradientRamp() { release(); }

void PLGradientRamp::release() {
    // A ramp that never made a texture does not touch the driver here, which also holds for the
    // destructor.
    if (mTexture != 0) Driver::GL()->glDeleteTextures(1, &mTexture);
    mTexture = 0;
    mUploaded = false;
}

std::vector<uint8_t> PLGradientRamp::Build(const std::vector<ColorT<float>>& colors,
                                           const std::vector<float>& colorPositions,
                                           const std::vector<float>& opacities,
                                           const std::vector<float>& opacityPositions, float& scale,
                                           float& offset) {
    // Entries without a partner in the other list are ignored.
    const size_t nc = std::min(colors.size(), colorPositions.size());
    const size_t no = std::min(opacities.size(), opacityPositions.size());
    // The range starts at [0, 1] and only grows, so span is at least 1 and the divisions below
    // cannot meet zero. Looking at the first and last position is enough because positions ascend:
    // stops from -0.5 to 1 give a span of 1.5.
    float tMin = 0.0f, tMax = 1.0f;
    if (nc > 0) {
        tMin = std::min(tMin, colorPositions.front());
        tMax = std::max(tMax, colorPositions[nc - 1]);
    }
    if (no > 0) {
        tMin = std::min(tMin, opacityPositions.front());
        tMax = std::max(tMax, opacityPositions[no - 1]);
    }
    const float span = tMax - tMin;
    const float n = static_cast<float>(kWidth);
    // Parameter tMin lands on the centre of texel 0, tMax on that of the last.
    scale = (n - 1.0f) / (n * span);
    // For the range [0, 1], scale is 1023/1024 and offset 0.5/1024, so t = 0 reads at 0.5/1024 and
    // t = 1 at 1023.5/1024.
    offset = 0.5f / n - tMin * scale;

    std::vector<uint8_t> texels(static_cast<size_t>(kWidth) * 4);
    for (int i = 0; i < kWidth; ++i) {
        const float t = tMin + span * static_cast<float>(i) / (n - 1.0f);
        ColorT<float> c = nc > 0 ? colors[0] : ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f);
        // Stops still ahead of t have weight 0 and leave c alone, while stops already passed have
        // weight 1 and replace it, so only the pair around t blends. With stops at 0, 0.5 and 1
        // and t = 0.75, the first step gives stop 1 and the second its even mix with stop 2.
        for (size_t k = 1; k < nc; ++k) {
            const float w = stopWeight(t, colorPositions[k - 1], colorPositions[k]);
            c = ColorT<float>(mix(c.r, colors[k].r, w), mix(c.g, colors[k].g, w),
                              mix(c.b, colors[k].b, w), mix(c.a, colors[k].a, w));
        }
        float a = no > 0 ? opacities[0] : 1.0f;
        for (size_t k = 1; k < no; ++k)
            a = mix(a, opacities[k], stopWeight(t, opacityPositions[k - 1], opacityPositions[k]));
        uint8_t* p = &texels[static_cast<size_t>(i) * 4];
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        // The colour bytes are not multiplied by the alpha, so the texels hold straight alpha.
        p[3] = toByte(c.a * a);
    }
    return texels;
}

bool PLGradientRamp::update(const PLGradientPattern& pattern) {
    const bool same = mUploaded && mTexture != 0 && sameColors(pattern.colors(), mColors) &&
                      pattern.colorPositions() == mColorPositions &&
                      pattern.opacities() == mOpacities &&
                      pattern.opacityPositions() == mOpacityPositions;
    if (same) return true;
    // The uncapped lists are kept, because the next call compares them with the pattern's full
    // lists; capped copies would never match a gradient above the limit.
    mColors = pattern.colors();
    mColorPositions = pattern.colorPositions();
    mOpacities = pattern.opacities();
    mOpacityPositions = pattern.opacityPositions();
    if ((mColors.size() > kMaxStops || mOpacities.size() > kMaxStops) &&
        !gLoggedStops.exchange(true)) {
        ZELogWarn("Gradient with more than %zu stops: the first %zu and the last are painted",
                  kMaxStops, kMaxStops - 1);
    }
    std::vector<ColorT<float>> colors;
    std::vector<float> colorPositions, opacities, opacityPositions;
    capped(mColors, colors);
    capped(mColorPositions, colorPositions);
    capped(mOpacities, opacities);
    capped(mOpacityPositions, opacityPositions);
    const std::vector<uint8_t> texels =
        Build(colors, colorPositions, opacities, opacityPositions, mScale, mOffset);

    auto* gl = Driver::GL();
    if (mTexture == 0) gl->glGenTextures(1, &mTexture);
    // mUploaded is still false on this path, so the next update tries again although the stops
    // were already stored.
    if (mTexture == 0) return false;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    // The texture has a single level. GL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Clamping makes a parameter outside the range read the end texels.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    mUploaded = true;
    return true;
}

}  // namespace Tolvane::Core
