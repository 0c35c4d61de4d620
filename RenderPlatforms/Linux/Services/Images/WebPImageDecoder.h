// The libwebp calls behind the WebP methods of ImageIOSRead: a demuxer that owns nothing but its
// index of the data, and decoding of a still bitstream or of an animation's first frame straight
// into a caller's B, G, R, A block.
#pragma once

#include <cstddef>
#include <cstdint>

#include <webp/demux.h>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class WebPDemuxHandle {
public:
    // Parses a complete container (or a bare VP8/VP8L stream); valid() is false when libwebp's
    // demuxer refuses the data. The data must outlive the handle.
    WebPDemuxHandle(const uint8_t* data, size_t length);
    ~WebPDemuxHandle();
    WebPDemuxHandle(const WebPDemuxHandle&) = delete;
    WebPDemuxHandle& operator=(const WebPDemuxHandle&) = delete;

    bool valid() const { return mDemuxer != nullptr; }
    const WebPDemuxer* get() const { return mDemuxer; }
    uint32_t flags() const;
    ImageSize canvasSize() const;
    bool animated() const;
    bool hasFirstFrame() const;

private:
    WebPDemuxer* mDemuxer = nullptr;
};

class WebPImageDecoder {
public:
    // Decodes a still bitstream (a whole file or one frame's fragment) into `out`, scaled to
    // width x height when that differs from the stream's own size; premultiplied or straight
    // alpha. `out` holds height rows of `stride` bytes.
    static bool decodeStill(const uint8_t* data, size_t length, int width, int height,
                            bool premultiplied, uint8_t* out, size_t stride);

    // The first frame of a (possibly animated) file as it shows on the canvas: drawn at its offset
    // over transparent black, scaled to width x height. Null on failure.
    static PixelBlock decodeFirstFrame(const WebPDemuxHandle& demux, int width, int height,
                                       bool premultiplied);
};

}  // namespace Tolvane::Core
