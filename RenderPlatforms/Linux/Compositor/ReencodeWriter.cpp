/*
 * Re-encodes a time range of a video into a new file, one frame at a time. The reader, transformer
 * and writer are set up in that order, and a failure in any of them ends the call with false. Each
 * frame is then read, shifted so the range starts at zero, transformed if needed and appended,
 * until the range or the track ends. Finishing the writer with the requested duration decides the
 * result.
 */
#include "RenderPlatforms/Linux/Compositor/ReencodeWriter.h"

#include <algorithm>

#include "RenderPlatforms/Linux/Compositor/FrameTransformer.h"
#include "RenderPlatforms/Linux/Compositor/GifVideoWriter.h"
#include "RenderPlatforms/Linux/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Media/VideoReader.h"
#include "RenderPlatforms/Linux/TLCommon.h"

namespace Tolvane::Core {

bool ReencodeWriter::write(const CompositorSettings& settings, const std::string& outputPath,
                           const std::atomic<bool>* cancel) {
    VideoReader reader;
    if (!reader.open(settings.input)) {
        // The "no track" text is kept for an input that has sound but no video; other failures to
        // open name the input.
        TLCommon::printLog(reader.info().hasVideo || !reader.info().hasAudio
                               ? "TLVideoCompositor: read error " + settings.input
                               : std::string("TLVideoCompositor: read error no track"),
                           5);
        return false;
    }
    // Clearing the lowest bit rounds down to an even size: 721 becomes 720, and 1 becomes 0.
    const int width = int(settings.renderWidth) & ~1;
    const int height = int(settings.renderHeight) & ~1;
    FrameTransformer transformer;
    if (!transformer.configure(settings.renderTransform, width, height)) {
        TLCommon::printLog("TLVideoCompositor: unusable output size or transform", 5);
        return false;
    }
    MovieWriterSettings out;
    out.container = MovieContainer::M4V;
    out.width = width;
    out.height = height;
    out.frameRate = settings.frameRate > 0 ? settings.frameRate : 30;
    out.videoBitRate = GifVideoWriter::bitRate(width, height);
    MovieWriter writer;
    if (!writer.open(outputPath, out)) {
        TLCommon::printLog("TLVideoCompositor: fail to add asset writer input", 2);
        return false;
    }

    const MediaTime start = settings.timeRange.start;
    const MediaTime duration = settings.timeRange.duration;
    if (!reader.seek(std::max(0.0, start.seconds()))) {
        TLCommon::printLog("TLVideoCompositor: read error " + settings.input, 5);
        return false;
    }
    SampleBuffer sample;
    PixelBuffer drawn;
    int64_t written = 0;
    for (;;) {
        // The flag is polled once per frame, so a cancel takes effect between frames, not in the
        // middle of one.
        if (cancel != nullptr && cancel->load()) {
            writer.cancel();
            return false;
        }
        if (!reader.readNextFrame(sample)) {
            if (!reader.isValid()) {
                writer.cancel();
                TLCommon::printLog("TLVideoCompositor: read error " + settings.input, 5);
                return false;
            }
            break;  // the end of the track
        }
        // With a start of 2 s and a duration of 3 s, a frame at 2.5 s is written at 0.5 s, and one
        // at 5 s ends the loop because the range excludes its end.
        MediaTime pts = subtractMediaTimes(sample.pts, start);
        if (pts >= duration) break;
        if (pts < MediaTime(0, 1)) pts = MediaTime(0, 1);  // the frame shown at the start
        const PixelBuffer* frame = &sample.pixels;
        // A frame that needs no change is passed on straight from the sample, without being drawn
        // into the second buffer.
        if (!transformer.passesUnchanged(sample.pixels.width(), sample.pixels.height())) {
            if (!transformer.draw(sample.pixels, drawn)) {
                writer.cancel();
                return false;
            }
            frame = &drawn;
        }
        // A refused frame ends the job only if the writer has also left the Writing state.
        if (!writer.appendVideoFrame(*frame, pts) && writer.status() != MovieWriterStatus::Writing) {
            TLCommon::printLog("TLVideoCompositor: writer error " + writer.errorMessage(), 5);
            return false;
        }
        ++written;
    }
    if (written == 0 || !writer.finish(duration)) {
        TLCommon::printLog("TLVideoCompositor: writer error " + writer.errorMessage(), 5);
        writer.cancel();
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
