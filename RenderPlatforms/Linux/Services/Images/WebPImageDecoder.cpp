/*
 * Wraps libwebp's demuxer and decoder. WebPDemuxHandle indexes a file and answers questions about
 * its canvas and frames. decodeFirstFrame takes frame 1 from that index and passes its fragment to
 * decodeStill, which decodes and scales into memory the caller provides. A frame covering the
 * whole canvas goes straight into the result; a smaller one is decoded separately and copied into
 * place.
 */
#include "RenderPlatforms/Linux/Services/Images/WebPImageDecoder.h"

#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// Holds the first frame for one scope; libwebp counts frames from 1. The iterator points into the
// demuxer's data, so it must not outlive the demuxer, and it is released only if the lookup
// succeeded.
class FrameIterator {
public:
    explicit FrameIterator(const WebPDemuxer* demuxer) {
        mValid = WebPDemuxGetFrame(demuxer, 1, &mIterator) != 0;
    }
    ~FrameIterator() {
        if (mValid) WebPDemuxReleaseIterator(&mIterator);
    }
    FrameIterator(const FrameIterator&) = delete;
    FrameIterator& operator=(const FrameIterator&) = delete;
    bool valid() const { return mValid; }
    const WebPIterator& get() const { return mIterator; }

private:
    WebPIterator mIterator{};
    bool mValid = false;
};

// Rounds to the nearest pixel: 50 on a canvas of 400 scaled to 200 gives 25. The product is formed
// in double, where it cannot overflow an int. `from` must not be 0, which decodeFirstFrame checks
// beforehand.
int scaled(int value, int to, int from) {
    return static_cast<int>(std::lround(static_cast<double>(value) * to / from));
}

}  // namespace

WebPDemuxHandle::WebPDemuxHandle(const uint8_t* data, size_t length) {
    // Missing data leaves mDemuxer null; the accessors then report no flags, an empty size and no
    // frame.
    if (!data || length == 0) return;
    WebPData input{data, length};
    mDemuxer = WebPDemux(&input);
}

WebPDemuxHandle::~WebPDemuxHandle() {
    if (mDemuxer) WebPDemuxDelete(mDemuxer);
}

uint32_t WebPDemuxHandle::flags() const {
    return mDemuxer ? WebPDemuxGetI(mDemuxer, WEBP_FF_FORMAT_FLAGS) : 0;
}

ImageSize WebPDemuxHandle::canvasSize() const {
    if (!mDemuxer) return {};
    return {static_cast<int>(WebPDemuxGetI(mDemuxer, WEBP_FF_CANVAS_WIDTH)),
            static_cast<int>(WebPDemuxGetI(mDemuxer, WEBP_FF_CANVAS_HEIGHT))};
}

bool WebPDemuxHandle::animated() const { return (flags() & ANIMATION_FLAG) != 0; }

bool WebPDemuxHandle::hasFirstFrame() const { return mDemuxer && FrameIterator(mDemuxer).valid(); }

bool WebPImageDecoder::decodeStill(const uint8_t* data, size_t length, int width, int height,
                                   bool premultiplied, uint8_t* out, size_t stride) {
    WebPDecoderConfig config;
    if (!data || !out || !WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) {
        ZELogWarn("WebP bitstream cannot be read");
        return false;
    }
    if (config.input.has_animation) return false;  // only single frames decode here
    config.options.use_threads = 1;
    if (width != config.input.width || height != config.input.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    // The lower-case colour letters in MODE_bgrA mean they are multiplied by alpha; MODE_BGRA
    // leaves them straight.
    config.output.colorspace = premultiplied ? MODE_bgrA : MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // Tells libwebp how much it may write: a stride of 400 and 50 rows give 20000 bytes.
    config.output.u.RGBA.size = stride * static_cast<size_t>(height);
    const VP8StatusCode status = WebPDecode(data, length, &config);
    WebPFreeDecBuffer(&config.output);  // external memory: only resets the buffer record
    if (status != VP8_STATUS_OK) {
        ZELogWarn("WebP decoding failed with status %d", static_cast<int>(status));
        return false;
    }
    return true;
}

PixelBlock WebPImageDecoder::decodeFirstFrame(const WebPDemuxHandle& demux, int width, int height,
                                              bool premultiplied) {
    const ImageSize canvas = demux.canvasSize();
    FrameIterator frame(demux.get());
    if (!frame.valid() || canvas.width <= 0 || canvas.height <= 0 ||
        !ImageSizeAllowed(width, height, "WebP")) {
        return nullptr;
    }
    const WebPIterator& it = frame.get();
    const size_t stride = static_cast<size_t>(width) * 4;
    // A frame that fills the canvas decodes straight into the result.
    if (it.x_offset == 0 && it.y_offset == 0 && it.width == canvas.width &&
        it.height == canvas.height) {
        PixelBlock pixels = AllocatePixels(width, height, false);
        if (!pixels || !decodeStill(it.fragment.bytes, it.fragment.size, width, height,
                                    premultiplied, pixels.get(), stride)) {
            return nullptr;
        }
        return pixels;
    }
    // A smaller frame is placed on a transparent canvas, both scaled alike.
    const int left = scaled(it.x_offset, width, canvas.width);
    const int top = scaled(it.y_offset, height, canvas.height);
    // Offset and size are rounded separately, so their sum can pass the edge. On a canvas 4 wide
    // scaled to 3, offset 2 and width 2 both become 2; the limit cuts the width to 1, which keeps
    // the row copies below inside the block.
    const int frameWidth = std::min(scaled(it.width, width, canvas.width), width - left);
    const int frameHeight = std::min(scaled(it.height, height, canvas.height), height - top);
    PixelBlock pixels = AllocatePixels(width, height, true);
    if (!pixels) return nullptr;
    // Scaling can shrink a tiny frame to nothing: 1 pixel of a 100-wide canvas scaled to 10 rounds
    // to 0. The result is then the empty canvas, not a failure.
    if (frameWidth <= 0 || frameHeight <= 0) return pixels;
    PixelBlock part = AllocatePixels(frameWidth, frameHeight, false);
    const size_t partStride = static_cast<size_t>(frameWidth) * 4;
    if (!part || !decodeStill(it.fragment.bytes, it.fragment.size, frameWidth, frameHeight,
                              premultiplied, part.get(), partStride)) {
        return nullptr;
    }
    // Each row is copied by itself because the two blocks have different strides. With a width of
    // 100, left 10 and top 2, the first row starts at byte 2 * 400 + 40 = 840.
    for (int y = 0; y < frameHeight; ++y) {
        std::memcpy(
            pixels.get() + static_cast<size_t>(top + y) * stride + static_cast<size_t>(left) * 4,
            part.get() + static_cast<size_t>(y) * partStride, partStride);
    }
    return pixels;
}

}  // namespace Tolvane::Core
