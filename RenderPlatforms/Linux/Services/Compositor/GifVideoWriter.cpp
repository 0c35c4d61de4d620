/*
 * Draws the GIF's images in order onto one lasting canvas, flattens each result over black and
 * passes it to the movie writer with its start time. GifTimeline supplies the delays and
 * GifDecoder the pictures, both by the same image index. A running sum of delays provides the
 * frame times and the end of the file. Once the writer is open, the run ends in finish(), or in
 * cancel() when it is cancelled or no frame was written, or returns early on a writer error.
 */
#include "RenderPlatforms/Linux/Services/Compositor/GifVideoWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "RenderPlatforms/Linux/Services/Compositor/ExportPreset.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifTimeline.h"
#include "RenderPlatforms/Linux/Services/Images/GifDecoder.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {
namespace {

// Milliseconds of a running time kept, like the delays, in 32-bit float seconds.
int64_t millisecondsOf(float seconds) {
    // Truncated, not rounded: 0.0337 s gives 33.
    return static_cast<int64_t>(std::trunc(seconds * 1000.0f));
}

}  // namespace

// 100 x 100 gives 37500 bit/s; 50 x 50 would give 9375 and is raised to the minimum of 20000.
int64_t GifVideoWriter::bitRate(int width, int height) {
    return std::max<int64_t>(static_cast<int64_t>(double(width) * height * 15 * 0.25),
                             kMinimumVideoBitRate);
}

bool GifVideoWriter::write(const std::string& gifPath, const std::string& outputPath,
                           const std::atomic<bool>* cancel, std::string* why) {
    const auto fail = [why](const std::string& reason) {
        TLCommon::printLog("TLVideoCompositor: " + reason, 5);
        if (why != nullptr) *why = reason;
        return false;
    };
    GifTimeline timeline;
    // One frame per image, as the timeline counts them: an image without a control extension is
    // a frame of its own.
    GifDecoder decoder(gifPath.c_str(), true, true);
    if (!timeline.read(gifPath) || !decoder.isValid()) return fail("cannot read GIF " + gifPath);
    const int width = decoder.width();
    const int height = decoder.height();
    // The smaller count keeps the index valid for both sources; a decoder count of 0 or less is
    // ignored in favour of the timeline's.
    const int count =
        std::min(timeline.frameCount(),
                 decoder.frameCount() > 0 ? decoder.frameCount() : timeline.frameCount());

    MovieWriterSettings settings;
    settings.container = MovieContainer::M4V;
    settings.width = width;
    settings.height = height;
    settings.frameRate = 30;
    settings.videoBitRate = bitRate(width, height);
    settings.inputFormat = PixelFormat::RGBA;
    MovieWriter writer;
    if (!writer.open(outputPath, settings)) return fail(writer.errorMessage());

    std::vector<uint32_t> canvas(size_t(width) * height, 0);
    // Kept apart from the canvas because later images are drawn onto that one: flattening in place
    // would destroy the alpha it holds.
    std::vector<uint32_t> opaque(canvas.size(), 0);
    int shown = -1;
    float time = 0.0f;
    bool wroteAny = false;
    for (int index = 0; index < count; ++index) {
        if (cancel != nullptr && cancel->load()) {
            writer.cancel();
            return false;
        }
        const int64_t pts = millisecondsOf(time);
        const int drawn = decoder.drawFrame(index, canvas.data(), shown);
        // shown also stays as it was, so the next call is told which image the canvas really
        // holds.
        if (drawn != index) continue;  // undecodable: no picture, no delay
        shown = drawn;
        const float delay = timeline.delay(index);
        // The last frame is always written: the file's end time makes it last to the end.
        const bool hidden = index + 1 < count && millisecondsOf(time + delay) == pts;
        // Delays are whole hundredths of a second, so in practice a delay of 0 is what hides a
        // frame. It has still been drawn, since later images may build on it.
        if (!hidden) {
            // R, G, B, A words: pixels that are not opaque are shown over black.
            const uint8_t* in = reinterpret_cast<const uint8_t*>(canvas.data());
            uint8_t* out = reinterpret_cast<uint8_t*>(opaque.data());
            for (size_t i = 0; i < canvas.size(); ++i, in += 4, out += 4) {
                // Colour is scaled by alpha: 200 at alpha 128 becomes 100, and alpha 0 becomes
                // black.
                const int a = in[3];
                out[0] = uint8_t(in[0] * a / 255);
                out[1] = uint8_t(in[1] * a / 255);
                out[2] = uint8_t(in[2] * a / 255);
                out[3] = 255;
            }
            // A refused frame ends the export only if the writer has also left the Writing state;
            // otherwise the loop goes on.
            if (!writer.appendVideoFrame(reinterpret_cast<const uint8_t*>(opaque.data()), width * 4,
                                         MediaTime(pts, 1000)) &&
                writer.status() != MovieWriterStatus::Writing)
                return fail(writer.errorMessage());
            wroteAny = true;
        }
        time += delay;
    }
    if (!wroteAny) {
        writer.cancel();
        return fail("no frame of " + gifPath + " could be decoded");
    }
    // The end time is kept in microseconds, finer than the millisecond frame times: 0.25 s gives
    // 250000.
    const MediaTime end(static_cast<int64_t>(std::trunc(time * 1000000.0f)), 1000000);
    if (!writer.finish(end)) return fail(writer.errorMessage());
    return true;
}

}  // namespace Tolvane::Core
