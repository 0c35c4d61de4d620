/*
 * Encodes computed signals into audio files with the FFmpeg libraries and keeps them in a scratch
 * folder for reuse. Samples are requested by channel and index, gathered into frames, sent to the
 * encoder, and the resulting packets go to the muxer. The position signal gives samples from which
 * a reader can tell where in the file they came from.
 */
#include "AudioTestFileWriter.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "support/ScratchFolder.h"

namespace AudioTestFiles {

namespace {

// Owns the FFmpeg objects of one file. Pointers stay null until allocated, so writeAudioFile can
// return at any step and the destructor frees whatever exists by then.
struct Writer {
    AVFormatContext* output = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Belongs to output and is freed with it.
    AVStream* stream = nullptr;
    int packets = 0;

    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (output != nullptr) {
            // The file has to be closed while output still exists, because its handle is stored
            // there.
            if (output->pb != nullptr) avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    // Sends one frame, or a null frame to start flushing, then writes out the packets that are
    // ready. One frame may yield none or several.
    bool drain(bool flushing) {
        if (avcodec_send_frame(encoder, flushing ? nullptr : frame) < 0) return false;
        for (;;) {
            const int result = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, and EOF that flushing is complete; both
            // are normal ends.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            // The encoder counts in samples, but the muxer may have chosen another time base for
            // the stream when the header was written.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so it can be reused
            // without an unref.
            if (av_interleaved_write_frame(output, packet) < 0) return false;
            ++packets;
        }
    }
};

bool fail(const char* what) {
    std::fprintf(stderr, "audio test file: %s\n", what);
    return false;
}

}  // namespace

bool writeAudioFile(const std::string& path, const FileFormat& format, int64_t numSamples,
                    const Signal& signal, int* packetsWritten) {
    Writer w;
    const AVCodec* codec = avcodec_find_encoder_by_name(format.encoder.c_str());
    if (codec == nullptr) return fail("no such encoder");
    if (avformat_alloc_output_context2(&w.output, nullptr, format.muxer.c_str(), path.c_str()) < 0)
        return fail("no such muxer");
    w.encoder = avcodec_alloc_context3(codec);
    w.encoder->sample_rate = format.sampleRate;
    // Takes the encoder's first listed format, or S16 if it lists none. This decides which case of
    // the switch below runs.
    w.encoder->sample_fmt =
        codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&w.encoder->ch_layout, format.channels);
    // One tick is one sample, so a frame's pts is simply the index of its first sample.
    w.encoder->time_base = AVRational{1, format.sampleRate};
    if (format.encoder == "aac") w.encoder->bit_rate = 192000;
    // Such containers store the codec setup in the file header, so the encoder must be told before
    // it is opened.
    if (w.output->oformat->flags & AVFMT_GLOBALHEADER)
        w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.encoder, codec, nullptr) < 0) return fail("cannot open encoder");

    w.stream = avformat_new_stream(w.output, nullptr);
    if (w.stream == nullptr || avcodec_parameters_from_context(w.stream->codecpar, w.encoder) < 0)
        return fail("cannot add stream");
    w.stream->time_base = w.encoder->time_base;
    if (avio_open(&w.output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail("cannot open output file");
    if (avformat_write_header(w.output, nullptr) < 0) return fail("cannot write header");

    // Encoders that accept any frame length report 0; the format's samplesPerPacket then decides,
    // or 1024 if that is not set.
    const int frameSize = w.encoder->frame_size > 0
                              ? w.encoder->frame_size
                              : (format.samplesPerPacket > 0 ? format.samplesPerPacket : 1024);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    w.frame->format = w.encoder->sample_fmt;
    w.frame->nb_samples = frameSize;
    av_channel_layout_copy(&w.frame->ch_layout, &w.encoder->ch_layout);
    if (av_frame_get_buffer(w.frame, 0) < 0) return fail("cannot allocate frame");

    const auto sampleFormat = static_cast<AVSampleFormat>(w.encoder->sample_fmt);
    for (int64_t done = 0; done < numSamples; done += frameSize) {
        // The last frame may be short: 2500 samples in frames of 1024 give 1024, 1024 and 452.
        const int count = static_cast<int>(std::min<int64_t>(frameSize, numSamples - done));
        // The encoder may still hold a reference to the previous frame's data, which must not be
        // overwritten.
        if (av_frame_make_writable(w.frame) < 0) return fail("frame not writable");
        w.frame->nb_samples = count;
        w.frame->pts = done;
        for (int c = 0; c < format.channels; ++c) {
            for (int i = 0; i < count; ++i) {
                const float value = signal(c, done + i);
                switch (sampleFormat) {
                    case AV_SAMPLE_FMT_S16: {
                        // 0.5 becomes 16384, while 1.0 becomes 32768 and is clamped to 32767.
                        const long scaled = std::lrint(static_cast<double>(value) * 32768.0);
                        // Interleaved layout: in stereo, sample 3 of channel 1 goes to slot 3 × 2
                        // + 1 = 7.
                        reinterpret_cast<int16_t*>(w.frame->data[0])[i * format.channels + c] =
                            static_cast<int16_t>(std::max(-32768L, std::min(32767L, scaled)));
                        break;
                    }
                    case AV_SAMPLE_FMT_FLTP:
                        reinterpret_cast<float*>(w.frame->extended_data[c])[i] = value;
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        reinterpret_cast<float*>(w.frame->data[0])[i * format.channels + c] = value;
                        break;
                    default:
                        return fail("unsupported sample format");
                }
            }
        }
        if (!w.drain(false)) return fail("encoding failed");
    }
    // Fetches the packets the encoder still holds; they must be written before the trailer.
    if (!w.drain(true)) return fail("flushing failed");
    if (av_write_trailer(w.output) < 0) return fail("cannot write trailer");
    if (packetsWritten != nullptr) *packetsWritten = w.packets;
    return true;
}

// The folder is created on the first call and shared by later ones until the program exits.
const std::string& scratchFolder() {
    static TolvaneTest::ScratchFolder folder("tolvane-audio");
    return folder.path();
}

// An existing file is matched by name alone, so different contents need different names. Returns
// an empty string if writing fails.
std::string cachedFile(const std::string& name, const FileFormat& format, int64_t numSamples,
                       const Signal& signal) {
    const std::string path = scratchFolder() + "/" + name;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) return path;
    return writeAudioFile(path, format, numSamples, signal) ? path : std::string();
}

// Sawtooth from -8820 to 8816 in steps of 4, repeating after 4410 samples. Each unit of salt
// shifts it by 997 samples.
int16_t positionSampleLeft(int64_t index, int salt) {
    return static_cast<int16_t>((((index + salt * 997) % 4410) - 2205) * 4);
}

// Rises by one every 4 samples and repeats after 96000, so it tells apart the repeats of the left
// channel: at index 4410 the left is back at -8820, while the right has gone from -12000 to
// -10898.
int16_t positionSampleRight(int64_t index, int salt) {
    return static_cast<int16_t>(((index / 4 + salt * 1500) % 24000) - 12000);
}

Signal positionSignal(int salt) {
    return [salt](int channel, int64_t index) {
        const int16_t value =
            channel == 0 ? positionSampleLeft(index, salt) : positionSampleRight(index, salt);
        // Dividing by 32768 is exact in float, so the S16 path above restores the same integer.
        return static_cast<float>(value) / 32768.0f;
    };
}

}  // namespace AudioTestFiles
