/*
 * Decodes the input in order, draws pictures into the output size and appends them with times
 * counted from the range's start. Reader, transformer and writer are set up in that order, so an
 * unreadable input or unusable size is found before the output is opened. The loop holds back the
 * latest frame at or before the start and writes it at time 0 once a later frame or the end of the
 * track shows that no better one follows. Failures after the writer is open cancel it.
 */
#include "RenderPlatforms/Linux/Services/Compositor/ReencodeWriter.h"

#include <algorithm>

#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifVideoWriter.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {

bool ReencodeWriter::write(const CompositorSettings& settings, const std::string& outputPath,
                           const std::atomic<bool>* cancel) {
    VideoReader reader;
    if (!reader.open(settings.input)) {
        TLCommon::printLog(reader.info().hasVideo || !reader.info().hasAudio
                               ? "TLVideoCompositor: read error " + settings.input
                               : std::string("TLVideoCompositor: read error no track"),
                           5);
        return false;
    }
    // Clearing the lowest bit rounds down to an even size, 721 to 720, as video with halved chroma
    // planes needs. The transformer and the writer must get the same rounded size.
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
    PixelBuffer held;  // the last frame starting at or before the range's start, shown from 0
    bool haveHeld = false;
    int64_t written = 0;
    bool ok = true;
    // Fills a buffer separate from the decoded sample, so a held picture survives the next read
    // into sample.
    const auto place = [&](const PixelBuffer& picture, PixelBuffer& into) {
        return transformer.passesUnchanged(picture.width(), picture.height())
                   ? into.copyFrom(picture)
                   : transformer.draw(picture, into);
    };
    const auto append = [&](const PixelBuffer& picture, MediaTime pts) {
        if (writer.appendVideoFrame(picture, pts)) {
            ++written;
            return true;
        }
        TLCommon::printLog("TLVideoCompositor: writer error " + writer.errorMessage(), 5);
        return false;
    };
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            writer.cancel();
            return false;
        }
        // A false return means either the end of the track or a decoding failure; only isValid()
        // tells them apart, and a failure must not pass for a short video.
        if (!reader.readNextFrame(sample)) {
            if (!reader.isValid()) {
                writer.cancel();
                TLCommon::printLog("TLVideoCompositor: read error " + settings.input, 5);
                return false;
            }
            break;  // the end of the track
        }
        // Each such frame replaces the one held before. With a start of 1.02 s and frames at 0.96,
        // 1.00 and 1.04, the frame at 1.00 is shown from 0 and the one at 1.04 comes at 0.02.
        if (sample.pts <= start) {
            if (!(ok = place(sample.pixels, held))) break;
            haveHeld = true;
            continue;
        }
        // The held frame goes out before the later one to keep the times ascending, and before the
        // duration check, so a range shorter than one frame interval still gets its picture.
        if (haveHeld) {
            if (!(ok = append(held, MediaTime(0, 1)))) break;
            haveHeld = false;
        }
        const MediaTime pts = subtractMediaTimes(sample.pts, start);
        if (pts >= duration) break;
        if (!(ok = place(sample.pixels, drawn) && append(drawn, pts))) break;
    }
    // The track ended with no frame after the start, so the held one is the whole video.
    if (ok && haveHeld) ok = append(held, MediaTime(0, 1));
    // The order matters: finish() is called only when no step failed and at least one frame was
    // written. A range without frames counts as a failure.
    if (!ok || written == 0 || !writer.finish(duration)) {
        TLCommon::printLog("TLVideoCompositor: writer error " + writer.errorMessage(), 5);
        writer.cancel();
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
