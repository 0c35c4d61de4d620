/*
 * Opens a media file or memory block for demuxing, describes its first video and audio streams,
 * and feeds packets of one stream to a decoder. Both open calls end in openSource, which connects
 * the byte source to a format context, restricts formats and protocols, and probes the streams. A
 * reader then picks a stream with selectStream, opens its decoder with openDecoder and calls
 * feedDecoder repeatedly, taking decoded frames out in between. The methods share mContext, which
 * is null unless an open succeeded; openDecoder, originTicks and feedDecoder use it unchecked, so
 * they need an open input.
 */
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/Media/CodecThreadFit.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"

namespace Tolvane::Core {

// FFmpeg compares these with the demuxer's own name list, where one match is enough: "mov" also
// admits MP4, whose demuxer carries both names. Playlist demuxers such as hls and concat are not
// listed, so they are refused.
const char* const MediaInput::kFormatWhitelist =
    "mov,matroska,avi,flv,mpegts,mpeg,mp3,aac,wav,ogg,flac,gif,m4v,h264,hevc,asf,ivf,caf,aiff,amr,"
    "w64";

namespace {

bool validRational(AVRational r) { return r.num > 0 && r.den > 0; }

}  // namespace

MediaInput::~MediaInput() { close(); }

// The explicit scheme keeps a colon in a path from being read as a protocol: "a:b.mp4" becomes
// "file:a:b.mp4".
std::string MediaInput::fileUrl(const std::string& path) { return "file:" + path; }

std::string MediaInput::errorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(error, text, sizeof text);
    return text;
}

double MediaInput::clockwiseRotation(const int32_t* m) {
    if (!m) return 0;
    // FFmpeg measures the angle counter-clockwise; the engine, like the original transform's
    // atan2(b, a), measures it clockwise.
    const double ccw = ffmpeg().av_display_rotation_get(m);
    // FFmpeg answers NaN for a matrix with no usable scale; that counts as unrotated.
    if (std::isnan(ccw)) return 0;
    double cw = -ccw;
    // Fixed-point input leaves tiny errors, so an angle within a millionth of a degree of a whole
    // number is snapped to it, and comparisons with 90 or 180 can be exact.
    if (std::fabs(cw - std::round(cw)) < 1e-6) cw = std::round(cw);
    // The result lies above -180 and up to 180. A counter-clockwise 180 becomes -180 and then 180,
    // so a half turn has a single value.
    if (cw <= -180) cw += 360;
    if (cw > 180) cw -= 360;
    return cw == 0 ? 0 : cw;  // no negative zero
}

bool MediaInput::open(const std::string& path) {
    close();
    if (!FFmpegLibrary::load()) return false;
    // Set before the checks so that the log lines of a failed open can name the file.
    mPath = path;
    if (path.empty()) {
        ZELogError("Media: empty file path");
        return false;
    }
    // Only regular files are read, through a descriptor opened without blocking: a named pipe or
    // a device would make the open wait forever.
    if (!mSource.openFile(path)) {
        ZELogError("Media: %s is not a readable regular file", path.c_str());
        return false;
    }
    return openSource(fileUrl(path));
}

bool MediaInput::openMemory(const uint8_t* data, size_t size, const std::string& name) {
    close();
    if (!FFmpegLibrary::load()) return false;
    // The name serves the log lines and the format hint only; the bytes come from data.
    mPath = name;
    if (!mSource.openMemory(data, size)) return false;
    return openSource(fileUrl(name));
}

bool MediaInput::openSource(const std::string& url) {
    AVFormatContext* context = ffmpeg().avformat_alloc_context();
    if (context == nullptr) {
        ZELogError("Media: out of memory opening %s", mPath.c_str());
        mSource.close();
        return false;
    }
    // The demuxer reads through the source; the name only hints at the format, and files a
    // container refers to may still only be opened with the file protocol.
    context->pb = mSource.context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    ffmpeg().av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
    int r = ffmpeg().avformat_open_input(&context, url.c_str(), nullptr, &options);
    ffmpeg().av_dict_free(&options);
    if (r < 0) {
        // FFmpeg answers a format or protocol outside the whitelists with EINVAL.
        ZELogError("Media: cannot open %s: %s%s", mPath.c_str(), errorText(r).c_str(),
                   r == AVERROR(EINVAL) ? " (not a media file of an allowed format)" : "");
        // On failure avformat_open_input has already freed the context, though not the custom pb,
        // so only the source is left to close. mContext is still null here.
        mSource.close();
        return false;
    }
    mContext = context;
    // The probe decodes a few packets of each stream: one decoder thread each is enough, where
    // the default would start a thread per core for every stream of every file opened. Its
    // decoders refuse oversized pictures like the ones opened to decode.
    std::vector<AVDictionary*> streamOptions(mContext->nb_streams, nullptr);
    // FFmpeg expects one dictionary per stream that exists before the probe, in stream order.
    for (AVDictionary*& entry : streamOptions) {
        ffmpeg().av_dict_set(&entry, "threads", "1", 0);
        ffmpeg().av_dict_set_int(&entry, "max_pixels", kMaxVideoPixels, 0);
    }
    r = ffmpeg().avformat_find_stream_info(mContext,
                                           streamOptions.empty() ? nullptr : streamOptions.data());
    // The probe leaves the options it did not use in these dictionaries, so they are freed whether
    // it succeeded or not.
    for (AVDictionary*& entry : streamOptions) ffmpeg().av_dict_free(&entry);
    if (r < 0) {
        ZELogError("Media: cannot read the streams of %s: %s", mPath.c_str(), errorText(r).c_str());
        // From here mContext owns the format context, so the full close() is needed, not just the
        // source's.
        close();
        return false;
    }
    return true;
}

void MediaInput::close() {
    // The demuxer goes before the source, because its pb is the source's I/O context.
    if (mContext) ffmpeg().avformat_close_input(&mContext);
    mContext = nullptr;
    mSource.close();
}

namespace {

bool isStreamOf(const AVStream* st, AVMediaType type) {
    if (st->codecpar->codec_type != type) return false;
    // Cover art is stored as a video stream with the attached picture flag. Leaving it out keeps a
    // song with a cover from counting as a video.
    return type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

}  // namespace

int MediaInput::nthStream(AVMediaType type, int n) const {
    if (!mContext || n < 0) return -1;
    for (unsigned i = 0; i < mContext->nb_streams; ++i) {
        // n drops only on streams of the wanted type, since the type test comes first. With video,
        // audio, audio and n = 1, stream 1 lowers n to 0 and stream 2 is returned.
        if (isStreamOf(mContext->streams[i], type) && n-- == 0) return static_cast<int>(i);
    }
    return -1;
}

int MediaInput::streamCount(AVMediaType type) const {
    int count = 0;
    if (!mContext) return count;
    for (unsigned i = 0; i < mContext->nb_streams; ++i) {
        if (isStreamOf(mContext->streams[i], type)) ++count;
    }
    return count;
}

int MediaInput::selectStream(AVMediaType type, int n) {
    const int index = nthStream(type, n);
    if (index < 0) {
        ZELogError("Media: no %s track: %s", ffmpeg().av_get_media_type_string(type),
                   mPath.c_str());
        return -1;
    }
    for (unsigned i = 0; i < mContext->nb_streams; ++i) {
        // The demuxer may then skip the other streams' packets. The marks stay on the open
        // context, so this call changes what later reads deliver.
        if (static_cast<int>(i) != index) mContext->streams[i]->discard = AVDISCARD_ALL;
    }
    return index;
}

// The caller owns the returned context and must free it with avcodec_free_context. On null, why
// (when given) holds the reason without the file's path, which only the log line carries.
AVCodecContext* MediaInput::openDecoder(int stream, int threadCount, std::string* why) const {
    const AVStream* st = mContext->streams[stream];
    const char* kind = ffmpeg().av_get_media_type_string(st->codecpar->codec_type);
    const AVCodec* codec = ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        ZELogError("Media: no decoder for %s %s in %s",
                   ffmpeg().avcodec_get_name(st->codecpar->codec_id), kind, mPath.c_str());
        if (why != nullptr)
            *why = std::string("no decoder for ") +
                   ffmpeg().avcodec_get_name(st->codecpar->codec_id) + " " + kind;
        return nullptr;
    }
    AVCodecContext* decoder = ffmpeg().avcodec_alloc_context3(codec);
    if (!decoder || ffmpeg().avcodec_parameters_to_context(decoder, st->codecpar) < 0) {
        ZELogError("Media: cannot set up the %s decoder for %s", kind, mPath.c_str());
        if (why != nullptr) *why = std::string("cannot set up the ") + kind + " decoder";
        ffmpeg().avcodec_free_context(&decoder);
        return nullptr;
    }
    // Tells the decoder the unit of the packet timestamps, which are passed on in the stream's own
    // time base.
    decoder->pkt_timebase = st->time_base;
    // A decoder left to choose is fitted to the threads the process may still start.
    if (threadCount <= 0) threadCount = CodecThreadFit::forDecoder();
    decoder->thread_count = threadCount;
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    decoder->max_pixels = kMaxVideoPixels;
    const int r = ffmpeg().avcodec_open2(decoder, codec, nullptr);
    if (r < 0) {
        // A count still at 0 lets the codec choose, so the number of threads is then estimated
        // from the processor count. It lets the failure text take the attempted thread starts into
        // account.
        const int threads = CodecThreadFit::decoderThreadsStarted(
            threadCount > 0 ? threadCount
                            : CodecThreadFit::decoderChoice(DriverAddressSpace::processors()));
        const std::string reason = ResourceShortage::codecFailure(r, threads);
        ZELogError("Media: cannot open the %s decoder for %s: %s", kind, mPath.c_str(),
                   reason.c_str());
        if (why != nullptr) *why = std::string("cannot open the ") + kind + " decoder: " + reason;
        ffmpeg().avcodec_free_context(&decoder);
        return nullptr;
    }
    return decoder;
}

// Converts the container's start time from microseconds to the stream's ticks: 1400000 at a time
// base of 1/90000 gives 126000. An unknown, zero or negative start gives 0.
int64_t MediaInput::originTicks(int stream) const {
    return mContext->start_time != AV_NOPTS_VALUE && mContext->start_time > 0
               ? ffmpeg().av_rescale_q(mContext->start_time, AV_TIME_BASE_Q,
                                       mContext->streams[stream]->time_base)
               : 0;
}

void MediaInput::describe(MediaInfo& info) const {
    // The reset comes before the check, so a closed input yields the defaults and not values of an
    // earlier file.
    info = MediaInfo();
    if (!mContext) return;

    if (mContext->duration != AV_NOPTS_VALUE && mContext->duration > 0) {
        // The container's duration counts AV_TIME_BASE units, a million to the second: 12500000 is
        // 12.5 s.
        info.durationTime = MediaTime(mContext->duration, AV_TIME_BASE);
        info.duration = info.durationTime.seconds();
    }

    const int v = firstStream(AVMEDIA_TYPE_VIDEO);
    if (v >= 0) {
        const AVStream* st = mContext->streams[v];
        const AVCodecParameters* par = st->codecpar;
        info.hasVideo = true;
        info.width = par->width;
        info.height = par->height;
        info.videoCodec = ffmpeg().avcodec_get_name(par->codec_id);
        info.frameCount = st->nb_frames > 0 ? st->nb_frames : 0;
        // The average rate is preferred, then r_frame_rate, and last the frame count over the
        // duration: 300 frames in 10 s give 30. If none is usable, fps keeps its default.
        if (validRational(st->avg_frame_rate))
            info.fps = av_q2d(st->avg_frame_rate);
        else if (validRational(st->r_frame_rate))
            info.fps = av_q2d(st->r_frame_rate);
        if (info.fps <= 0 && info.frameCount > 0 && info.duration > 0)
            info.fps = info.frameCount / info.duration;
        info.bitRate = par->bit_rate;
        // The container's rate covers all streams together, so it stands in for the video's only
        // when there is no other stream.
        if (info.bitRate <= 0 && mContext->nb_streams == 1) info.bitRate = mContext->bit_rate;
        // The codec parameters' pixel aspect wins over the stream's; if neither is positive, the
        // default stays.
        AVRational sar = validRational(par->sample_aspect_ratio) ? par->sample_aspect_ratio
                                                                 : st->sample_aspect_ratio;
        if (validRational(sar)) info.pixelAspectRatio = static_cast<float>(av_q2d(sar));

        size_t size = 0;
        const uint8_t* side =
            ffmpeg().av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
        // The size test guards the copy of nine values, and memcpy avoids assuming that the side
        // data is aligned for int32_t.
        if (side && size >= 9 * sizeof(int32_t)) {
            int32_t m[9];
            std::memcpy(m, side, sizeof m);
            info.rotation = clockwiseRotation(m);
            // Matrix rows (a b u, c d v, x y w); a..d and x, y are 16.16 fixed point.
            const double one = 65536.0;
            // The u, v, w column (m[2], m[5], m[8]) is left out. With m[0] = 0, m[1] = 65536, m[3]
            // = -65536 and m[4] = 0, the first four values are 0, 1, -1, 0 and the rotation is 90.
            info.transform[0] = m[0] / one;
            info.transform[1] = m[1] / one;
            info.transform[2] = m[3] / one;
            info.transform[3] = m[4] / one;
            info.transform[4] = m[6] / one;
            info.transform[5] = m[7] / one;
        }
    }

    const int a = firstStream(AVMEDIA_TYPE_AUDIO);
    if (a >= 0) {
        // Rate, channels and codec are those of the first audio stream, even when audioTrackCount
        // is higher.
        const AVCodecParameters* par = mContext->streams[a]->codecpar;
        info.hasAudio = true;
        info.audioTrackCount = streamCount(AVMEDIA_TYPE_AUDIO);
        info.audioSampleRate = par->sample_rate;
        info.audioChannels = par->ch_layout.nb_channels;
        info.audioCodec = ffmpeg().avcodec_get_name(par->codec_id);
    }
}

// Reads one packet and passes it on if it belongs to stream. True means carry on, not that a frame
// is ready; false means too many packets were refused.
bool MediaInput::feedDecoder(AVCodecContext* decoder, AVPacket* packet, int stream,
                             DecoderFeed& feed) const {
    int r = ffmpeg().av_read_frame(mContext, packet);
    if (r < 0) {
        if (r != AVERROR_EOF)
            ZELogDebug("Media: reading %s stopped: %s", mPath.c_str(), errorText(r).c_str());
        // A read error ends the input just like a normal end. The null packet puts the decoder
        // into draining, so the caller can still receive the frames it holds back.
        feed.demuxerEnded = true;
        ffmpeg().avcodec_send_packet(decoder, nullptr);
        return true;
    }
    // A packet of another stream is dropped and the call succeeds, so the caller simply asks
    // again.
    if (packet->stream_index != stream) {
        ffmpeg().av_packet_unref(packet);
        return true;
    }
    r = ffmpeg().avcodec_send_packet(decoder, packet);
    // The packet is released even when the decoder answers EAGAIN, so callers must receive all
    // ready frames before the next call or that packet is lost.
    ffmpeg().av_packet_unref(packet);
    // EAGAIN is not counted, as it means a full decoder and not a damaged packet. The count is not
    // reset here, so refused packets add up even with good ones between them.
    if (r < 0 && r != AVERROR(EAGAIN)) return ++feed.badPackets <= DecoderFeed::kMaxBadPackets;
    return true;
}

}  // namespace Tolvane::Core
