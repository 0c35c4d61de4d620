/*
 * Moves packets from a demuxer straight to a muxer in one pass, with no decoder or encoder between
 * them. A table from input stream index to output stream index, built while the output streams are
 * created, later routes packets and drops those of streams not picked. The order is fixed:
 * streams, header, packets, trailer, close, then the move into place. Early returns leave the
 * muxer to its owning struct.
 */
#include "RenderPlatforms/Linux/Services/Media/MovieRemuxer.h"

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

namespace Tolvane::Core {
namespace {

// Owns the muxer through every early return. The file handle goes first because
// avformat_free_context does not close pb; after a normal run pb is already null and just the
// context is freed.
struct OutputContext {
    AVFormatContext* context = nullptr;
    ~OutputContext() {
        if (context != nullptr) {
            if (context->pb != nullptr) ffmpeg().avio_closep(&context->pb);
            ffmpeg().avformat_free_context(context);
        }
    }
};

}  // namespace

bool MovieRemuxer::copy(const std::string& input, const std::string& output,
                        const std::string& description, std::string& error,
                        const std::atomic<bool>* cancel) {
    if (!FFmpegLibrary::load()) {
        error = FFmpegLibrary::failure();
        return false;
    }
    MediaInput in;
    if (!in.open(input)) {
        error = "cannot read " + input;
        return false;
    }
    StagedFile staged;
    if (!staged.begin(output)) {
        error = "cannot create the output file";
        return false;
    }
    const std::string url = MediaInput::fileUrl(staged.stagingPath());
    OutputContext out;
    int r = ffmpeg().avformat_alloc_output_context2(&out.context, nullptr, "mp4", url.c_str());
    if (r < 0 || out.context == nullptr) {
        error = "cannot set up the mp4 muxer";
        return false;
    }
    // Allocated with av_strdup because the context owns this string and frees it. The faststart
    // pass reopens the output through the context, so the limit given to avio_open2 below would
    // not cover it.
    out.context->protocol_whitelist = ffmpeg().av_strdup("file");

    AVFormatContext* source = in.context();
    // Indexed by input stream, holding the output stream or -1 for dropped. With audio, video,
    // subtitle, audio as input, picked is {1, 0, 3} and mapping becomes {1, 0, -1, 2}.
    std::vector<int> mapping(source->nb_streams, -1);
    // The first video track and every sound track.
    std::vector<int> picked{in.firstStream(AVMEDIA_TYPE_VIDEO)};
    for (int k = 0; k < in.streamCount(AVMEDIA_TYPE_AUDIO); ++k)
        picked.push_back(in.nthStream(AVMEDIA_TYPE_AUDIO, k));
    for (int index : picked) {
        // A missing video track is the -1 in picked[0]; it is skipped here and reported after the
        // loop.
        if (index < 0) continue;
        const AVStream* from = source->streams[index];
        AVStream* to = ffmpeg().avformat_new_stream(out.context, nullptr);
        if (to == nullptr || ffmpeg().avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) {
            error = "cannot copy a stream description";
            return false;
        }
        // A tag from the source container may mean nothing in MP4; 0 lets the muxer choose its
        // own.
        to->codecpar->codec_tag = 0;
        // Just a hint: avformat_write_header may replace it.
        to->time_base = from->time_base;
        for (int i = 0; i < from->nb_side_data; ++i) {
            const AVPacketSideData& side = from->side_data[i];
            uint8_t* data = ffmpeg().av_stream_new_side_data(to, side.type, side.size);
            if (data != nullptr) memcpy(data, side.data, side.size);
        }
        mapping[index] = to->index;
    }
    if (picked[0] < 0) {
        error = "the input has no video track";
        return false;
    }
    if (!description.empty())
        ffmpeg().av_dict_set(&out.context->metadata, "description", description.c_str(), 0);

    AVDictionary* ioOptions = nullptr;
    ffmpeg().av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
    r = ffmpeg().avio_open2(&out.context->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
    ffmpeg().av_dict_free(&ioOptions);
    if (r < 0) {
        error = "cannot open the output file: " + MediaInput::errorText(r);
        return false;
    }
    AVDictionary* muxOptions = nullptr;
    ffmpeg().av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    r = ffmpeg().avformat_write_header(out.context, &muxOptions);
    ffmpeg().av_dict_free(&muxOptions);
    if (r < 0) {
        error = "the mp4 muxer refuses the input's streams: " + MediaInput::errorText(r);
        return false;
    }

    AVPacket* packet = ffmpeg().av_packet_alloc();
    if (packet == nullptr) {
        error = "out of memory";
        return false;
    }
    bool ok = true;
    // No stream was deselected in the demuxer, so packets of dropped streams arrive here too and
    // are filtered by mapping. Cancellation is looked at once per packet.
    while (ok && (r = ffmpeg().av_read_frame(source, packet)) >= 0) {
        if (cancel != nullptr && cancel->load()) {
            error = "cancelled";
            ok = false;
        } else if (packet->stream_index >= 0 && size_t(packet->stream_index) < mapping.size() &&
                   mapping[packet->stream_index] >= 0) {
            const AVStream* from = source->streams[packet->stream_index];
            AVStream* to = out.context->streams[mapping[packet->stream_index]];
            // Uses the time base the muxer settled on in the header: a pts of 40 at 1/1000 becomes
            // 640 at 1/16000.
            ffmpeg().av_packet_rescale_ts(packet, from->time_base, to->time_base);
            packet->stream_index = to->index;
            // The byte position belonged to the input file; -1 marks it unknown.
            packet->pos = -1;
            r = ffmpeg().av_interleaved_write_frame(out.context, packet);
            if (r < 0) {
                error = "cannot write a packet: " + MediaInput::errorText(r);
                ok = false;
            }
        }
        // Needed for dropped packets; after a write the muxer has already taken the data and the
        // packet is blank.
        ffmpeg().av_packet_unref(packet);
    }
    ffmpeg().av_packet_free(&packet);
    if (ok && (r = ffmpeg().av_write_trailer(out.context)) < 0) {
        error = "cannot complete the file: " + MediaInput::errorText(r);
        ok = false;
    }
    // Closing writes out what is still buffered, so it comes before commit.
    if (out.context->pb != nullptr) ffmpeg().avio_closep(&out.context->pb);
    if (!ok) return false;
    if (!staged.commit()) {
        error = "cannot move the file into place";
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
