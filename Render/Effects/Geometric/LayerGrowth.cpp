/*
 * Writes an effect's growth into the layer's size record and recognises that result when asked
 * again. A call is begin() followed by grow() or none(): the first compares the record with the
 * remembered values, the second replaces or drops them.
 */
#include "Render/Effects/Geometric/LayerGrowth.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Exact comparison is enough, as the remembered floats are plain copies of those written to the
// record.
bool sameOffset(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// With maxSide 8192 and 32 Mpx, 10000 x 10000 is first cut to 8192 x 8192, then scaled by the root
// of 0.5 to 5792 x 5792.
Vec2i LayerGrowth::Clamp(const Vec2i& size, int maxSide, double maxPixels) {
    if (size.x <= 0 || size.y <= 0) return size;
    Vec2i out(std::min(size.x, maxSide), std::min(size.y, maxSide));
    // Multiplied as double because the product of two large sides can overflow an int.
    const double pixels = static_cast<double>(out.x) * out.y;
    if (pixels > maxPixels) {
        const double scale = std::sqrt(maxPixels / pixels);
        out.x = std::max(1, static_cast<int>(out.x * scale));
        out.y = std::max(1, static_cast<int>(out.y * scale));
    }
    return out;
}

int LayerGrowth::MaxSide(float resolutionRatio) {
    const int side = EffectMaxTextureSide();
    // Written as a negation so that NaN also takes the plain limit. A ratio of 2 halves a side of
    // 8192 to 4096.
    if (!(resolutionRatio > 1.0f)) return side;
    return static_cast<int>(static_cast<float>(side) / resolutionRatio);
}

Vec2T<float> LayerGrowth::begin(const LayerSizeExtendData& data) {
    mSkipped = false;
    const bool repeated = mRemembered && data.inputSize == mInputSize && data.size == mSize &&
                          sameOffset(data.offset, mOffset) &&
                          sameOffset(data.stepOffset, mStepOffset);
    // If the effect moved the offset from 0 to 50, the second call finds 50 but gets 0 back, and
    // so arrives at 50 again, not 100.
    return repeated ? mBefore : data.offset;
}

bool LayerGrowth::none() {
    mRemembered = false;
    return false;
}

bool LayerGrowth::grow(LayerSizeExtendData& data, Vec2i size, const Vec2T<float>& offset,
                       const Vec2T<float>& before, float resolutionRatio,
                       const std::string& effectName) {
    mRemembered = false;
    if (size.x <= 0 || size.y <= 0) {
        if (!mEmptyLogged) {
            ZELogWarn("%s: the layer would grow to %d x %d pixels; the effect is skipped",
                      effectName.c_str(), size.x, size.y);
            mEmptyLogged = true;
        }
        mSkipped = true;
        return false;
    }
    const Vec2i clamped = Clamp(size, MaxSide(resolutionRatio), kMaxGrownLayerPixels);
    if (clamped != size && !mClampLogged) {
        ZELogWarn("%s: the layer would grow to %d x %d pixels; it is cut to %d x %d",
                  effectName.c_str(), size.x, size.y, clamped.x, clamped.y);
        mClampLogged = true;
    }
    data.stepOffset = Vec2T<float>(offset.x - before.x, offset.y - before.y);
    data.offset = offset;
    data.size = clamped;
    mRemembered = true;
    mInputSize = data.inputSize;
    // The clamped size is remembered, since that is what begin() will find in the record.
    mSize = clamped;
    mOffset = offset;
    mStepOffset = data.stepOffset;
    mBefore = before;
    return true;
}

}  // namespace Tolvane::Core
