/*
 * Turns an audio file into float samples that are read by position. The constructor probes and
 * opens the file, picks an audio stream, works out its length and, for anything but planar float,
 * sets up a converter. readSamples hands out samples from two arrays; when they run dry,
 * readNextBlock has decodeNextBlock fetch a frame and deliverFrame copy or convert it into them.
 * decodedIndex_ and decodedCount_ mark what is left there, and currentPosition_ decides between
 * reading on and seeking. The demuxer, decoder and arrays are shared by these steps without a
 * lock, so calls on one reader must not overlap.
 */
#include "Audio/AudioFFmpegReader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane {
namespace Audio {

namespace {
// Decode buffer size for streams that do not name a frame size; larger frames grow the buffers.
constexpr int kDefaultDecodeBufferSize = 4096;
// Samples per AAC frame, for raw ADTS streams that do not name a frame size.
constexpr int kAacFrameSize = 1024;
// Packets tried for one decoded block before a read gives up (packets of other streams, decoder
// warm-up, dropped frames).
constexpr int kMaxDecodeAttempts = 30;
// The frame length ends in the sixth header byte, so the rest of the header need not be read.
constexpr int kAdtsHeaderBytes = 6;

// Demuxers that follow a playlist or a composition to further files or URLs.
constexpr const char* kRefusedDemuxers[] = {"hls", "applehttp", "dash", "concat", "imf"};

// A demuxer's name can be a comma-separated list of aliases, so each entry is compared as a whole:
// "hls,applehttp" is tested as "hls" and then "applehttp". A missing format or name counts as not
// refused.
bool isRefusedDemuxer(const AVInputFormat* format) {
    if (format == nullptr || format->name == nullptr) return false;
    std::string names = format->name;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        for (const char* refused : kRefusedDemuxers)
            if (name == refused) return true;
        start = end + 1;
    }
    return false;
}

// The caller owns the dictionary and frees it after the open call, which may have replaced it with
// the entries it did not use.
AVDictionary* fileOnlyOptions() {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}
}  // namespace

// Any failure returns early with readerValid_ still false and leaves what was opened to the
// destructor. The length comes from the first source that yields one: counted ADTS frames, then
// the stream's duration, then the container's.
AudioFFmpegReader::AudioFFmpegReader(const std::string& path) {
    usesFloatingPointData = true;
    if (!openInputFile(path)) return;

    AVStream* stream = formatContext_->streams[streamIndex_];
    const AVCodecParameters* parameters = stream->codecpar;
    sampleRate = parameters->sample_rate;
    // Taken from the decoder's sample format, not from the float output: 16-bit samples give 2 × 8
    // = 16.
    bitsPerSample = av_get_bytes_per_sample(codecContext_->sample_fmt) * 8;
    numChannels = parameters->ch_layout.nb_channels;
    streamStart_ = stream->start_time == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(0, stream->start_time);
    decodeBufferSize_ = parameters->frame_size >= 1 ? parameters->frame_size : kDefaultDecodeBufferSize;
    decodedLeft_.assign(static_cast<size_t>(decodeBufferSize_), 0.0f);
    decodedRight_.assign(static_cast<size_t>(decodeBufferSize_), 0.0f);
    // Only a raw ADTS stream leaves the encoder's priming frame in place; containers such as MP4
    // trim it themselves (edit lists, skip samples), so there the frame at 0 is real audio.
    dropPrimingFrame_ = parameters->codec_id == AV_CODEC_ID_AAC && std::strcmp(formatContext_->iformat->name, "aac") == 0;
    if (sampleRate <= 0 || numChannels <= 0) {
        ZELogError("Could not find audio stream (error '%d')", AVERROR_INVALIDDATA);
        return;
    }

    // Other containers with a single AAC stream get here too; a file that does not start with an
    // ADTS header counts 0 frames and falls through to the durations. 100 frames of 1024 samples
    // give 102400.
    if (formatContext_->nb_streams == 1 && parameters->codec_id == AV_CODEC_ID_AAC) {
        const int64_t frames = countAdtsFrames();
        if (frames > 0) lengthInSamples = frames * (parameters->frame_size >= 1 ? parameters->frame_size : kAacFrameSize);
    }
    if (lengthInSamples == 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        int64_t duration = stream->duration;
        if (std::strcmp(formatContext_->iformat->name, "mpegts") != 0) duration -= streamStart_;
        const int64_t micros = av_rescale_q(duration, stream->time_base, AV_TIME_BASE_Q);
        // Durations go through microseconds, and the fraction of a sample is cut off: 2500000 at
        // 44100 Hz give 110250 samples.
        lengthInSamples = static_cast<int64_t>(sampleRate * static_cast<double>(micros) / 1000000.0);
    }
    if (lengthInSamples <= 0 && formatContext_->duration != AV_NOPTS_VALUE) {
        // The container's duration is in microseconds and the stream start in the stream's own
        // time base, so the start is rescaled before the subtraction.
        const int64_t micros = formatContext_->duration - av_rescale_q(streamStart_, stream->time_base, AV_TIME_BASE_Q);
        lengthInSamples = static_cast<int64_t>(sampleRate * static_cast<double>(micros) / 1000000.0);
    }

    readerValid_ = decodeBufferSize_ >= 1 && lengthInSamples >= 1;
    if (!readerValid_) return;

    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) {
        readerValid_ = false;
        return;
    }
    // Planar float frames are copied as they are; every other format needs the resampler before
    // the first read.
    if (codecContext_->sample_fmt != AV_SAMPLE_FMT_FLTP && !setUpConversion()) readerValid_ = false;
}

// Each of these calls accepts a pointer that is still null, so this also cleans up after a
// constructor that stopped halfway.
AudioFFmpegReader::~AudioFFmpegReader() {
    swr_free(&resampleContext_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codecContext_);
    avformat_close_input(&formatContext_);
}

// Returns false after logging the step that failed. Contexts created by then stay in the members
// for the destructor to free.
bool AudioFFmpegReader::openInputFile(const std::string& path) {
    // Probe first, so that a playlist is refused before its demuxer opens anything it names.
    AVDictionary* probeOptions = fileOnlyOptions();
    AVIOContext* probe = nullptr;
    int error = avio_open2(&probe, path.c_str(), AVIO_FLAG_READ, nullptr, &probeOptions);
    av_dict_free(&probeOptions);
    const AVInputFormat* format = nullptr;
    if (error >= 0) {
        error = av_probe_input_buffer2(probe, &format, path.c_str(), nullptr, 0, 0);
        // The probe handle is closed whether or not a format was found, because
        // avformat_open_input opens the path itself.
        avio_closep(&probe);
    }
    if (error < 0) {
        ZELogError("Could not open audio input file '%s' (error '%d')", path.c_str(), error);
        return false;
    }
    if (isRefusedDemuxer(format)) {
        ZELogError("Could not open audio input file '%s': playlist formats are not accepted", path.c_str());
        return false;
    }

    AVDictionary* openOptions = fileOnlyOptions();
    // Passing the probed format makes FFmpeg use the demuxer that was just checked instead of
    // detecting one again.
    error = avformat_open_input(&formatContext_, path.c_str(), format, &openOptions);
    av_dict_free(&openOptions);
    if (error < 0) {
        ZELogError("Could not open audio input file '%s' (error '%d')", path.c_str(), error);
        formatContext_ = nullptr;
        return false;
    }
    error = avformat_find_stream_info(formatContext_, nullptr);
    if (error < 0) {
        ZELogError("Could not find stream info (error '%d')", error);
        return false;
    }
    const AVCodec* codec = nullptr;
    // The result is either the stream index or a negative error, hence the assignment to
    // streamIndex_ below.
    error = av_find_best_stream(formatContext_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (error < 0 || codec == nullptr) {
        ZELogError("Could not find audio stream (error '%d')", error);
        return false;
    }
    streamIndex_ = error;
    codecContext_ = avcodec_alloc_context3(codec);
    if (codecContext_ == nullptr) {
        ZELogError("Could not allocate a decoding context");
        return false;
    }
    if (avcodec_parameters_to_context(codecContext_, formatContext_->streams[streamIndex_]->codecpar) < 0) {
        ZELogError("Could not initialize the stream parameters with demuxer information");
        return false;
    }
    error = avcodec_open2(codecContext_, codec, nullptr);
    if (error < 0) {
        ZELogError("Could not open input codec (error '%d')", error);
        return false;
    }
    return true;
}

// Returns the length of the frame at offset, header included, or 0 when no valid header can be
// read there. It moves the I/O position that the demuxer also uses.
int AudioFFmpegReader::getAdtsFrameLength(int64_t offset) {
    AVIOContext* io = formatContext_->pb;
    uint8_t header[kAdtsHeaderBytes];
    if (avio_seek(io, offset, SEEK_SET) < 0 || avio_read(io, header, kAdtsHeaderBytes) != kAdtsHeaderBytes) return 0;
    // Checks the 12 sync bits and the two layer bits, which must be 0. The mask leaves out the
    // MPEG version bit and the protection bit, so a second byte of 0xF1 or 0xF9 passes.
    if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0) return 0;
    const bool protectionAbsent = (header[1] & 1) != 0;
    // The 13-bit length is spread over three bytes as 2 + 8 + 3 bits: low bits 0 in the fourth
    // byte, 0x2E in the fifth and 0x7F in the sixth give 0 + 368 + 3 = 371.
    const int length = ((header[3] & 3) << 11) | (header[4] << 3) | (header[5] >> 5);
    const int headerLength = protectionAbsent ? 7 : 9;
    // A length shorter than the header is refused, so every accepted frame moves the loop in
    // countAdtsFrames forward.
    return length < headerLength ? 0 : length;
}

// Hops from header to header without decoding anything. One bad header discards the whole count,
// so the constructor falls back to a duration instead of using a partial length.
int64_t AudioFFmpegReader::countAdtsFrames() {
    AVIOContext* io = formatContext_->pb;
    int64_t frames = 0;
    const int64_t fileSize = io != nullptr ? avio_size(io) : -1;
    if (fileSize > 0) {
        int64_t offset = 0;
        while (offset < fileSize) {
            const int length = getAdtsFrameLength(offset);
            if (length == 0) {
                frames = 0;
                break;
            }
            offset += length;
            ++frames;
        }
        // The count moved the I/O position under the demuxer, so both the I/O layer and the
        // demuxer are sent back to the start before packets are read.
        avio_seek(io, 0, SEEK_SET);
    }
    av_seek_frame(formatContext_, -1, 0, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    return frames;
}

// Layout and rate are the same on both sides, so only the sample format changes and the sample
// count stays the same. Any earlier converter is freed first, which lets deliverFrame call this
// again when the format changes. On failure resampleContext_ is null.
bool AudioFFmpegReader::setUpConversion() {
    swr_free(&resampleContext_);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, numChannels);
    const int rate = static_cast<int>(sampleRate);
    int error = swr_alloc_set_opts2(&resampleContext_, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                    codecContext_->sample_fmt, rate, 0, nullptr);
    if (error >= 0) error = swr_init(resampleContext_);
    av_channel_layout_uninit(&layout);
    if (error < 0) {
        ZELogError("Could not open resample context: (error '%d')", error);
        swr_free(&resampleContext_);
        return false;
    }
    return true;
}

// Both arrays grow together and never shrink. decodeBufferSize_ follows them, so it also sets the
// length of a silent block.
void AudioFFmpegReader::ensureDecodeCapacity(int numSamples) {
    // A codec frame may hold more samples than the stream announces: grow rather than overrun.
    if (numSamples <= decodeBufferSize_) return;
    decodeBufferSize_ = numSamples;
    decodedLeft_.resize(static_cast<size_t>(numSamples));
    decodedRight_.resize(static_cast<size_t>(numSamples));
}

// Offers a whole buffer of zeros as if it had been decoded; readSamples consumes it like any other
// block.
void AudioFFmpegReader::createEmptyDecodedData() {
    std::fill(decodedLeft_.begin(), decodedLeft_.end(), 0.0f);
    std::fill(decodedRight_.begin(), decodedRight_.end(), 0.0f);
    decodedIndex_ = 0;
    decodedCount_ = decodeBufferSize_;
}

// Puts the frame's first two channels into the decoded arrays and releases the frame on every
// path. False means that the frame could not be used, and count is then left unchanged.
bool AudioFFmpegReader::deliverFrame(int& count) {
    const int samples = frame_->nb_samples;
    // The channel count was fixed when the file was opened, and the planes below are addressed by
    // it, so a frame with another count is dropped.
    if (frame_->ch_layout.nb_channels != numChannels || samples < 0) {
        av_frame_unref(frame_);
        return false;
    }
    ensureDecodeCapacity(samples);
    const float* left;
    const float* right = nullptr;
    int delivered = samples;
    if (frame_->format == AV_SAMPLE_FMT_FLTP) {
        left = reinterpret_cast<const float*>(frame_->extended_data[0]);
        if (numChannels > 1) right = reinterpret_cast<const float*>(frame_->extended_data[1]);
    } else {
        if (resampleContext_ == nullptr || frame_->format != codecContext_->sample_fmt) {
            // setUpConversion takes its input format from the codec context, so the frame's format
            // has to be stored there first.
            codecContext_->sample_fmt = static_cast<AVSampleFormat>(frame_->format);
            if (!setUpConversion()) {
                av_frame_unref(frame_);
                return false;
            }
        }
        const size_t planeSize = static_cast<size_t>(samples);
        if (convertedSamples_.size() < planeSize * static_cast<size_t>(numChannels))
            convertedSamples_.resize(planeSize * static_cast<size_t>(numChannels));
        // The plane pointers are set again for each frame, since the sample vector may have moved
        // and the spacing follows the frame's length: with 1024 samples, the second plane starts
        // at 1024. The converter needs a plane for every channel, although only two are kept.
        convertedPlanes_.resize(static_cast<size_t>(numChannels));
        for (int c = 0; c < numChannels; ++c)
            convertedPlanes_[static_cast<size_t>(c)] =
                reinterpret_cast<uint8_t*>(convertedSamples_.data() + planeSize * static_cast<size_t>(c));
        const int converted = swr_convert(resampleContext_, convertedPlanes_.data(), samples,
                                          const_cast<const uint8_t**>(frame_->extended_data), samples);
        if (converted < 0) {
            av_frame_unref(frame_);
            return false;
        }
        left = convertedSamples_.data();
        if (numChannels > 1) right = convertedSamples_.data() + planeSize;
        delivered = std::min(converted, samples);
    }
    // The samples must be copied before the frame is released, as left and right may point into
    // it. ensureDecodeCapacity has already made room.
    std::copy(left, left + delivered, decodedLeft_.begin());
    if (right != nullptr) std::copy(right, right + delivered, decodedRight_.begin());
    count = delivered;
    av_frame_unref(frame_);
    return true;
}

// Sends at most one packet per call. A result above 0 with count 0 asks the caller to try again,
// which is how foreign packets, decoder warm-up and dropped frames are passed over.
int AudioFFmpegReader::decodeNextBlock(int& count) {
    count = 0;
    // Stays set until readSamples seeks and flushes the decoder, so reads past the end do not
    // touch FFmpeg again.
    if (decoderDrained_) {
        count = -1;
        return 1;
    }
    // Frames still held by the decoder come first; only then is another packet read.
    int error = avcodec_receive_frame(codecContext_, frame_);
    if (error == AVERROR(EAGAIN)) {
        error = av_read_frame(formatContext_, packet_);
        if (error == AVERROR_EOF) {
            error = avcodec_send_packet(codecContext_, nullptr);  // drain what the decoder holds
            // AVERROR_EOF here means that the decoder was already told to drain, so it is not a
            // failure.
            if (error < 0 && error != AVERROR_EOF) {
                ZELogError("Could not send packet for decoding (error '%d')", error);
                return error;
            }
        } else if (error < 0) {
            ZELogError("Could not read frame (error '%d')", error);
            return error;
        } else {
            const bool ours = packet_->stream_index == streamIndex_;
            if (ours) error = avcodec_send_packet(codecContext_, packet_);
            // The packet is released before any of the returns below, since packet_ is reused for
            // the next read.
            av_packet_unref(packet_);
            if (!ours) return 1;
            if (error < 0) {
                ZELogError("Could not send packet for decoding (error '%d')", error);
                return error;
            }
        }
        error = avcodec_receive_frame(codecContext_, frame_);
        if (error == AVERROR(EAGAIN)) return 1;
    }
    if (error == AVERROR_EOF) {
        decoderDrained_ = true;
        count = -1;
        return 1;
    }
    if (error < 0) {
        ZELogError("Could not decode frame (error '%d')", error);
        return error;
    }
    // The AAC encoder's priming frame carries time stamp 0: dropping it aligns sample 0 of the
    // file with the first sample the encoder was given.
    if (dropPrimingFrame_ && frame_->pts == 0) {
        av_frame_unref(frame_);
        return 1;
    }
    if (!deliverFrame(count)) {
        count = 0;
        return 1;
    }
    return 0;
}

// Replaces the contents of the decoded arrays with the next block. True can also mean a frame of
// zero samples, so the caller checks again before copying. On an error decodedCount_ becomes 0,
// and the next read tries to decode again.
bool AudioFFmpegReader::readNextBlock() {
    for (int attempt = 0; attempt < kMaxDecodeAttempts; ++attempt) {
        int count = 0;
        const int result = decodeNextBlock(count);
        if (result > 0 && count < 0) {
            createEmptyDecodedData();  // past the end: silence
            return true;
        }
        if (result <= 0) {
            decodedIndex_ = 0;
            decodedCount_ = count;
            return result == 0;
        }
    }
    return false;
}

// The int pointers carry float samples, which have the same size. On success only the first two
// destination channels are written, and null ones are skipped.
bool AudioFFmpegReader::readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    int64_t startSampleInFile, int numSamples) {
    if (!readerValid_) return false;
    // Reading on from the last sample handed out skips all of this and uses up the arrays first.
    if (startSampleInFile != currentPosition_) {
        // A count below the index marks the arrays as empty, so the loop below has to decode from
        // the new place.
        decodedCount_ = -1;
        // Drops frames from the old position and lets a drained decoder accept packets again.
        avcodec_flush_buffers(codecContext_);
        decoderDrained_ = false;
        AVStream* stream = formatContext_->streams[streamIndex_];
        // Converts a sample number into stream time: with a time base of 1/90000, sample 44100 at
        // 44100 Hz lies 90000 units after the stream's start.
        const int64_t target =
            streamStart_ + av_rescale_q(startSampleInFile, AVRational{1, static_cast<int>(sampleRate)}, stream->time_base);
        if (av_seek_frame(formatContext_, streamIndex_, target, AVSEEK_FLAG_ANY) < 0) {
            // Counting goes on from -1, so a read that continues this one does not match the
            // position and tries to seek again.
            currentPosition_ = -1;
            createEmptyDecodedData();
        } else {
            currentPosition_ = startSampleInFile;
        }
    }
    // Comes after the seek, so a call for zero samples can be used to position the reader.
    if (numSamples <= 0) return true;

    auto* left = numDestChannels > 0 ? reinterpret_cast<float*>(destChannels[0]) : nullptr;
    auto* right = numDestChannels > 1 ? reinterpret_cast<float*>(destChannels[1]) : nullptr;
    int offset = startOffsetInDestBuffer;
    while (numSamples > 0) {
        // Loops back after decoding because a block may turn out empty. With frames of 1024
        // samples, reads of 480 take 480, 480, and then 64 plus 416 from the next frame.
        if (decodedIndex_ >= decodedCount_) {
            if (!readNextBlock()) {
                // Samples already copied stay; only the part that could not be decoded is zeroed,
                // in every destination channel.
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                        std::memset(destChannels[c] + offset, 0, sizeof(float) * static_cast<size_t>(numSamples));
                return false;
            }
            continue;
        }
        const int count = std::min(numSamples, decodedCount_ - decodedIndex_);
        const float* fromLeft = decodedLeft_.data() + decodedIndex_;
        // A mono file feeds its one channel to both outputs.
        const float* fromRight = (numChannels > 1 ? decodedRight_.data() : decodedLeft_.data()) + decodedIndex_;
        if (left != nullptr) std::memcpy(left + offset, fromLeft, sizeof(float) * static_cast<size_t>(count));
        if (right != nullptr) std::memcpy(right + offset, fromRight, sizeof(float) * static_cast<size_t>(count));
        decodedIndex_ += count;
        offset += count;
        numSamples -= count;
        // Advances by the samples handed out, not by those decoded, so the position matches the
        // start of the next sequential read.
        currentPosition_ += count;
    }
    return true;
}

}  // namespace Audio
}  // namespace Tolvane
