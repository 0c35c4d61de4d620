// An FFmpeg demuxer opened safely on a local media file. Media paths come from downloaded
// templates, so the input may only use the "file" protocol, and only demuxers of single media
// files are allowed: playlist and manifest formats (HLS, DASH, concat, SDP...) could otherwise
// make FFmpeg read other files or network addresses named inside the file.
//
// Internal to the media layer; its header exposes FFmpeg types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Render/Common/WorkLimits.h"
#include "Render/Sources/MediaInfo.h"
#include "RenderPlatforms/Linux/Services/Media/DecoderFeed.h"
#include "RenderPlatforms/Linux/Services/Media/MediaByteSource.h"

namespace Tolvane::Core {

class MediaInput {
public:
    // Demuxers a media path may be read with (FFmpeg names; "mov" covers mp4, m4a, m4v, 3gp).
    static const char* const kFormatWhitelist;
    // Decoders refuse pictures of more pixels (the pictures' row of WorkLimits, 8192 x 8192; 8K
    // video has half as many): a damaged picture header can claim tens of thousands of pixels
    // each way, which would make every such picture gigabytes to allocate, clear and convert.
    static constexpr int64_t kMaxVideoPixels = WorkLimits::kPictureLimit.maxPixels;

    MediaInput() = default;
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Opens the file and reads its stream information. False, with a log line, when the file is
    // missing, not a media file of an allowed format, or unreadable.
    bool open(const std::string& path);
    // Opens size bytes at data as a media file, as open does with a file's bytes; name (shown in
    // log lines, its extension a format hint) need not exist. data must stay valid and unchanged
    // until close.
    bool openMemory(const uint8_t* data, size_t size, const std::string& name);
    void close();

    AVFormatContext* context() const { return mContext; }
    const std::string& path() const { return mPath; }
    // Index of the first stream of the type (attached cover pictures do not count), or -1.
    int firstStream(AVMediaType type) const { return nthStream(type, 0); }
    // Index of the stream of the type that comes n-th (from 0) in the file, or -1.
    int nthStream(AVMediaType type, int n) const;
    // How many streams of the type the file holds (attached cover pictures do not count).
    int streamCount(AVMediaType type) const;
    // Fills info from the container's stream descriptions.
    void describe(MediaInfo& info) const;

    // Picks the n-th stream of the type (as nthStream) to decode and makes the demuxer drop the
    // packets of all others. -1, with a log line, when there is none.
    int selectStream(AVMediaType type, int n = 0);
    // A decoder opened for the stream, on its time base; threadCount 0 lets the decoder choose,
    // within the threads the process may start (CodecThreadFit). Null, with a log line, when
    // refused; why, when given, then takes the reason, with what ran short where it can be known
    // ("cannot open the video decoder: Resource temporarily unavailable; this process may start
    // no more threads (ulimit -u 8)").
    // Null, with a log line, when there is no decoder for the codec or it cannot be opened.
    AVCodecContext* openDecoder(int stream, int threadCount, std::string* why = nullptr) const;
    // The stream's time of the file's start (containers such as MPEG-TS start their clock
    // anywhere); 0 when the container names none.
    int64_t originTicks(int stream) const;

    // Reads the next packet of the stream and sends it to the decoder. At the end of the file
    // (or where a truncated or damaged file stops) the decoder is told to drain, and what was
    // decoded so far stays usable. False only when too many packets in a row were undecodable.
    bool feedDecoder(AVCodecContext* decoder, AVPacket* packet, int stream,
                     DecoderFeed& feed) const;

    // Text of an FFmpeg error code.
    static std::string errorText(int error);
    // Clockwise rotation in degrees in (-180, 180] of a display matrix (FFmpeg measures it
    // counter-clockwise); 0 for a null or degenerate matrix.
    static double clockwiseRotation(const int32_t* displayMatrix);
    // A path given to FFmpeg, forced onto the file protocol whatever characters it holds.
    static std::string fileUrl(const std::string& path);

private:
    // Opens the demuxer on mSource; url names the input.
    bool openSource(const std::string& url);

    MediaByteSource mSource;  // declared before mContext: the demuxer reads through it
    AVFormatContext* mContext = nullptr;
    std::string mPath;
};

}  // namespace Tolvane::Core
