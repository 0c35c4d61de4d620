#include "RenderPlatforms/Linux/Services/Compositor/WatermarkOverlay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {
namespace {

// x / 255 rounded, exact for x in 0..65535.
inline int div255(int x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

}  // namespace

WatermarkTiming WatermarkTiming::make(const MediaTimeRange& range, const MediaTime& outputDuration,
                                      double frameRate) {
    WatermarkTiming timing;
    timing.frameRate = frameRate;
    if (range.start == MediaTime(0, 1) && range.duration == outputDuration) {
        timing.animated = false;
        timing.start = 0;
        timing.duration = outputDuration.seconds();
        return timing;
    }
    timing.animated = true;
    MediaTime duration = range.duration;
    if (range.end() > outputDuration) duration = subtractMediaTimes(outputDuration, range.start);
    timing.start = range.start.seconds();
    timing.duration = duration.seconds();
    return timing;
}

double WatermarkTiming::opacityAt(double t) const {
    if (!animated) return 1.0;
    const double fade = frameRate > 0 ? 1.0 / frameRate : 0.0;
    const double s = start;
    const double e = start + duration;
    if (t >= s && t <= e) return 1.0;
    if (t < s) return fade > 0 && t > s - fade ? (t - (s - fade)) / fade : 0.0;
    return fade > 0 && t < e + fade ? ((e + fade) - t) / fade : 0.0;
}

void WatermarkOverlay::blendPixel(const uint8_t* w, int opacity255, uint8_t* dst) {
    const int alpha = div255(w[3] * opacity255);
    const int keep = 255 - alpha;
    for (int ch = 0; ch < 4; ++ch)
        dst[ch] = uint8_t(div255(w[ch] * opacity255) + div255(dst[ch] * keep));
}

void WatermarkOverlay::prepare(const std::vector<Entry>& entries, int width, int height,
                               const MediaTime& outputDuration, double frameRate,
                               PixelFormat format) {
    mLayers.clear();
    for (const Entry& entry : entries) {
        int w = 0, h = 0;
        ColorFormat colorFormat{};
        bool flipped = false;
        unsigned char* pixels =
            ImageLoader::instance()->load(entry.path, w, h, colorFormat, flipped, false);
        if (pixels == nullptr || w < 1 || h < 1) {
            std::free(pixels);
            TLCommon::printLog("TLVideoCompositor: cannot read watermark " + entry.path, 4);
            continue;
        }
        // Premultiply (B, G, R, A straight in), swapping to R, G, B, A when the frames are RGBA.
        PixelBuffer premultiplied;
        if (!premultiplied.allocate(w, h, format)) {
            std::free(pixels);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = pixels + size_t(y) * w * 4;
            uint8_t* out = premultiplied.row(y);
            for (int x = 0; x < w; ++x, in += 4, out += 4) {
                const int a = in[3];
                const int c0 = div255(in[0] * a), c1 = div255(in[1] * a), c2 = div255(in[2] * a);
                out[0] = uint8_t(format == PixelFormat::BGRA ? c0 : c2);
                out[1] = uint8_t(c1);
                out[2] = uint8_t(format == PixelFormat::BGRA ? c2 : c0);
                out[3] = uint8_t(a);
            }
        }
        std::free(pixels);

        Layer layer;
        layer.timing = WatermarkTiming::make(entry.range, outputDuration, frameRate);
        if (w == width && h == height) {
            layer.pixels = std::move(premultiplied);
        } else {
            AffineTransform stretch;
            stretch.a = double(width) / w;
            stretch.d = double(height) / h;
            FrameTransformer scaler;
            if (!scaler.configure(stretch, width, height) ||
                !scaler.draw(premultiplied, layer.pixels)) {
                continue;
            }
        }
        mLayers.push_back(std::move(layer));
    }
}

bool WatermarkOverlay::visibleAt(double t) const {
    for (const Layer& layer : mLayers) {
        if (layer.timing.opacityAt(t) > 0) return true;
    }
    return false;
}

void WatermarkOverlay::blend(PixelBuffer& frame, double t) const {
    for (const Layer& layer : mLayers) {
        const int opacity = int(std::lround(layer.timing.opacityAt(t) * 255.0));
        if (opacity <= 0) continue;
        if (layer.pixels.width() != frame.width() || layer.pixels.height() != frame.height())
            continue;
        for (int y = 0; y < frame.height(); ++y) {
            const uint8_t* w = layer.pixels.row(y);
            uint8_t* d = frame.row(y);
            for (int x = 0; x < frame.width(); ++x, w += 4, d += 4) {
                if (w[3] == 0) continue;
                if (opacity == 255 && w[3] == 255) {
                    std::memcpy(d, w, 4);
                } else {
                    blendPixel(w, opacity, d);
                }
            }
        }
    }
}

}  // namespace Tolvane::Core
