/*
 * Takes one track from encoder to muxer in a fixed order: make the context, let the caller
 * configure it, open it and describe the stream from it, then drain packets and finally finish.
 * Packets leave the encoder on the codec's time base and are converted to the stream's before the
 * sink sees them. Failures are returned with their reason in error, and the caller keeps ownership
 * of the context and the packet throughout.
 */
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"

namespace Tolvane::Core {

namespace {

// What making an encoder's context may map: FFmpeg (5.1) sets the encoder's own defaults there
// (libx264's, the AAC encoder's) through allocations whose failure is an assertion that ends
// the process, so the context is not made with less room than this beside what is mapped.
constexpr int64_t kEncoderContextMiB = 4;

}  // namespace

AVCodecContext* makeTrackEncoderContext(const AVCodec* encoder, const char* encoderName,
                                        std::string& error) {
    const std::string room = ResourceShortage::roomShortOf(kEncoderContextMiB);
    if (!room.empty()) {
        error = std::string("cannot open the ") + encoderName + " encoder: " + room;
        return nullptr;
    }
    AVCodecContext* codec = ffmpeg().avcodec_alloc_context3(encoder);
    if (codec == nullptr) error = "out of memory";
    return codec;
}

bool openTrackEncoder(AVCodecContext* codec, const AVCodec* encoder, AVFormatContext* muxer,
                      AVStream* stream, const char* encoderName, const char* track, int threads,
                      std::string& error) {
    // Must be set before the open: the encoder then puts its headers in extradata, which the
    // parameter copy below hands to the stream.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = ffmpeg().avcodec_open2(codec, encoder, nullptr);
    if (r < 0) {
        error = std::string("cannot open the ") + encoderName +
                " encoder: " + ResourceShortage::codecFailure(r, threads);
        return false;
    }
    r = ffmpeg().avcodec_parameters_from_context(stream->codecpar, codec);
    if (r < 0) {
        error = std::string("cannot describe the ") + track + " track: " + MediaInput::errorText(r);
        return false;
    }
    // The muxer may replace this time base when it writes the file header, so draining reads both
    // bases again for each packet.
    stream->time_base = codec->time_base;
    return true;
}

bool drainTrackEncoder(AVCodecContext* codec, AVPacket* packet, AVStream* stream, const char* track,
                       const std::function<void(AVPacket*)>& stamp, const EncodedPacketSink& sink,
                       std::string& error) {
    for (;;) {
        const int r = ffmpeg().avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants another frame, EOF that it is fully flushed; both end the
        // loop as success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            error =
                std::string(track) + " encoding failed: " + ResourceShortage::codecFailure(r, 0);
            return false;
        }
        if (stamp) stamp(packet);
        packet->stream_index = stream->index;
        // For example, time 3 on a 1/30 base becomes 9000 on 1/90000. stamp has to run before
        // this, while times are still in encoder ticks.
        ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        const bool ok = sink(packet);
        // Released even when the sink refused it, so a sink that keeps the data needs its own
        // reference.
        ffmpeg().av_packet_unref(packet);
        if (!ok) {
            error = std::string("cannot write the ") + track + " track";
            return false;
        }
    }
}

bool finishTrackEncoder(AVCodecContext* codec, AVPacket* packet, AVStream* stream,
                        const char* track, const std::function<void(AVPacket*)>& stamp,
                        const EncodedPacketSink& sink, std::string& error) {
    // A null frame starts draining. EOF here means draining had already begun, so it is not
    // treated as a failure.
    const int r = ffmpeg().avcodec_send_frame(codec, nullptr);
    if (r < 0 && r != AVERROR_EOF) {
        error = std::string(track) + " encoding failed: " + ResourceShortage::codecFailure(r, 0);
        return false;
    }
    return drainTrackEncoder(codec, packet, stream, track, stamp, sink, error);
}

}  // namespace Tolvane::Core
