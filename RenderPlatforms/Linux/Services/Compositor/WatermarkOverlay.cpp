/*
 * Turns a list of watermarks into premultiplied layers of the output's size and blends them over
 * frames according to their opacity at a given time. View pictures must be taken into the list
 * before prepare(), which walks the list in order, loads the files and hands both kinds to
 * addLayer. After that, visibleAt() and blend() only read the layers, and both take the opacity
 * from WatermarkTiming.
 */
#include "RenderPlatforms/Linux/Services/Compositor/WatermarkOverlay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {
namespace {

// x / 255 rounded, exact for x in 0..65535.
inline int div255(int x) {
    // For 200 * 128 = 25600 the sum is 25728, and (25728 + 100) >> 8 gives 100, the rounded value
    // of 100.39.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

}  // namespace

WatermarkTiming WatermarkTiming::make(const MediaTimeRange& range, const MediaTime& outputDuration,
                                      double frameRate) {
    WatermarkTiming timing;
    timing.frameRate = frameRate;
    // Only an exact match counts as the whole output, and it has no fades. Any other range is
    // animated.
    if (range.start == MediaTime(0, 1) && range.duration == outputDuration) {
        timing.animated = false;
        timing.start = 0;
        timing.duration = outputDuration.seconds();
        return timing;
    }
    timing.animated = true;
    MediaTime duration = range.duration;
    // A range from 8 s lasting 5 s on a 10 s output is cut to 2 s.
    if (range.end() > outputDuration) duration = subtractMediaTimes(outputDuration, range.start);
    timing.start = range.start.seconds();
    timing.duration = duration.seconds();
    return timing;
}

double WatermarkTiming::opacityAt(double t) const {
    if (!animated) return 1.0;
    // Without a usable frame rate the fade has no length, and the opacity jumps between 0 and 1.
    const double fade = frameRate > 0 ? 1.0 / frameRate : 0.0;
    const double s = start;
    const double e = start + duration;
    if (t >= s && t <= e) return 1.0;
    // At 25 frames per second the fade lasts 0.04 s. For a range from 2 s to 5 s, t = 1.97 gives
    // 0.01 / 0.04 = 0.25, and t = 5.01 on the way out gives 0.75.
    if (t < s) return fade > 0 && t > s - fade ? (t - (s - fade)) / fade : 0.0;
    return fade > 0 && t < e + fade ? ((e + fade) - t) / fade : 0.0;
}

void WatermarkOverlay::blendPixel(const uint8_t* w, int opacity255, uint8_t* dst) {
    const int alpha = div255(w[3] * opacity255);
    const int keep = 255 - alpha;
    // Colours are already multiplied by their alpha, so only the opacity is applied to them. With
    // colour 100, alpha 128 and opacity 128 over 200, alpha becomes 64, keep 191, and the result
    // is 50 + 150 = 200. As long as no colour exceeds its alpha, the sum stays within 255 and the
    // cast cannot wrap.
    for (int ch = 0; ch < 4; ++ch)
        dst[ch] = uint8_t(div255(w[ch] * opacity255) + div255(dst[ch] * keep));
}

void WatermarkList::addFile(const std::string& path, const MediaTimeRange& range) {
    // types and ranges must grow together, while the path goes only to the files. For file, view,
    // file the third watermark takes files[1].
    types.push_back(Kind::ImageFile);
    files.push_back(path);
    ranges.push_back(range);
}

void WatermarkList::addView(PictureSource view, const MediaTimeRange& range) {
    // The view is only stored here. Until takeViewPictures() has run it has no picture, and
    // prepare() passes over it.
    types.push_back(Kind::View);
    views.push_back(std::move(view));
    ranges.push_back(range);
}

void WatermarkList::takeViewPictures() {
    viewPictures.clear();
    viewPictures.reserve(views.size());
    for (const PictureSource& view : views) {
        auto picture = std::make_shared<WatermarkPicture>();
        // An empty function is ruled out before the call, which would throw. The size is computed
        // as size_t so that large dimensions do not overflow int.
        const bool shows = view && view(*picture) && picture->width > 0 && picture->height > 0 &&
                           picture->rgba.size() >= size_t(picture->width) * picture->height * 4;
        // A null entry keeps the place of a view that showed nothing, so the pictures after it
        // still match their views.
        viewPictures.push_back(shows ? std::move(picture) : nullptr);
    }
}

bool WatermarkOverlay::prepare(const WatermarkList& list, int width, int height,
                               const MediaTime& outputDuration, double frameRate,
                               PixelFormat format) {
    mLayers.clear();
    size_t nextFile = 0, nextView = 0;
    for (size_t i = 0; i < list.types.size() && i < list.ranges.size(); ++i) {
        const WatermarkTiming timing =
            WatermarkTiming::make(list.ranges[i], outputDuration, frameRate);
        if (list.types[i] == WatermarkList::Kind::View) {
            // Counted before the check, so a skipped view still uses up its entry.
            const size_t view = nextView++;
            if (view >= list.viewPictures.size() || !list.viewPictures[view]) continue;
            const WatermarkPicture& picture = *list.viewPictures[view];
            addLayer(picture.rgba.data(), false, picture.width, picture.height, width, height,
                     format, timing);
            continue;
        }
        if (nextFile >= list.files.size()) continue;
        const std::string& path = list.files[nextFile++];
        int w = 0, h = 0;
        ColorFormat colorFormat{};
        bool flipped = false;
        unsigned char* pixels =
            ImageLoader::instance()->load(path, w, h, colorFormat, flipped, false);
        // One unreadable file discards the layers built so far, so a failed prepare() leaves no
        // partial set. Freeing a null pointer does nothing, which lets one branch serve both
        // cases.
        if (pixels == nullptr || w < 1 || h < 1) {
            std::free(pixels);
            TLCommon::printLog("TLVideoCompositor: cannot read the watermark " + path, 5);
            mLayers.clear();
            return false;
        }
        addLayer(pixels, true, w, h, width, height, format, timing);
        std::free(pixels);
    }
    return true;
}

// The source is only read, so the caller may free it afterwards. Premultiplying comes before
// stretching, so the hidden colour of transparent pixels carries no weight in the scaled picture.
void WatermarkOverlay::addLayer(const uint8_t* straight, bool bgra, int w, int h, int width,
                                int height, PixelFormat format, const WatermarkTiming& timing) {
    // Premultiply, swapping red and blue when the picture's order is not the frames'.
    const bool swap = bgra != (format == PixelFormat::BGRA);
    PixelBuffer premultiplied;
    if (!premultiplied.allocate(w, h, format)) return;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = straight + size_t(y) * w * 4;
        uint8_t* out = premultiplied.row(y);
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            const int a = in[3];
            const int c0 = div255(in[0] * a), c1 = div255(in[1] * a), c2 = div255(in[2] * a);
            out[0] = uint8_t(swap ? c2 : c0);
            out[1] = uint8_t(c1);
            out[2] = uint8_t(swap ? c0 : c2);
            out[3] = uint8_t(a);
        }
    }
    Layer layer;
    layer.timing = timing;
    if (w == width && h == height) {
        layer.pixels = std::move(premultiplied);
    } else {
        AffineTransform stretch;
        stretch.a = double(width) / w;
        stretch.d = double(height) / h;
        FrameTransformer scaler;
        if (!scaler.configure(stretch, width, height) || !scaler.draw(premultiplied, layer.pixels))
            return;
    }
    mLayers.push_back(std::move(layer));
}

bool WatermarkOverlay::visibleAt(double t) const {
    for (const Layer& layer : mLayers) {
        // An opacity below about 0.002 counts as visible here although blend() rounds it to 0 and
        // draws nothing.
        if (layer.timing.opacityAt(t) > 0) return true;
    }
    return false;
}

void WatermarkOverlay::blend(PixelBuffer& frame, double t) const {
    for (const Layer& layer : mLayers) {
        const int opacity = int(std::lround(layer.timing.opacityAt(t) * 255.0));
        if (opacity <= 0) continue;
        // The loops below run over the frame's size for both buffers, so a layer of another size
        // would be read out of bounds.
        if (layer.pixels.width() != frame.width() || layer.pixels.height() != frame.height())
            continue;
        for (int y = 0; y < frame.height(); ++y) {
            const uint8_t* w = layer.pixels.row(y);
            uint8_t* d = frame.row(y);
            for (int x = 0; x < frame.width(); ++x, w += 4, d += 4) {
                // Both shortcuts give what blendPixel would: alpha 0 leaves the frame's pixel as
                // it is, and a fully opaque pixel at full opacity replaces it.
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
