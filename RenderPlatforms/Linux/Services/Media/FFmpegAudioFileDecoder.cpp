/*
 * Serves the audio engine from an AudioReader, as 32-bit float at the track's own rate and channel
 * count, split into left and right. open also settles the track's length, which for raw ADTS files
 * means walking the frame headers through the reader's own input. That moves the file position
 * under the reader, so open ends with a seek in that case. Sample positions given to seek are
 * shifted by mPrimingSamples, which stays 0 for other files.
 */
#include "RenderPlatforms/Linux/Services/Media/FFmpegAudioFileDecoder.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

namespace {

// Samples per AAC frame, for raw ADTS streams that do not name a frame size.
constexpr int kAacFrameSize = 1024;
// The frame length field ends in the sixth byte, so the rest of the header need not be read.
constexpr int kAdtsHeaderBytes = 6;

// The codec alone does not tell: AAC in a container such as MP4 has the same codec id but another
// demuxer name.
bool isRawAdts(const MediaInput& input, int stream) {
    const AVFormatContext* context = input.context();
    return context->streams[stream]->codecpar->codec_id == AV_CODEC_ID_AAC &&
           std::strcmp(context->iformat->name, "aac") == 0;
}

// Length of the ADTS frame at offset; 0 when there is no valid header.
int adtsFrameLength(AVIOContext* io, int64_t offset) {
    uint8_t header[kAdtsHeaderBytes];
    if (ffmpeg().avio_seek(io, offset, SEEK_SET) < 0 ||
        ffmpeg().avio_read(io, header, kAdtsHeaderBytes) != kAdtsHeaderBytes) {
        return 0;
    }
    // Twelve set bits mark the start of a frame, and the two layer bits must be 0. The mask leaves
    // out the version and protection bits, so a second byte of 0xF1 or 0xF9 passes.
    if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0) return 0;
    const bool protectionAbsent = (header[1] & 1) != 0;
    // The length has 13 bits spread over three bytes and includes the header. Bytes 0x50, 0x2F,
    // 0xFC give 0 + 376 + 7 = 383.
    const int length = ((header[3] & 3) << 11) | (header[4] << 3) | (header[5] >> 5);
    // The header is two bytes longer when it carries a checksum. Refusing a length below the
    // header's also guarantees that the walk in countAdtsFrames moves forward.
    const int headerLength = protectionAbsent ? 7 : 9;
    return length < headerLength ? 0 : length;
}

std::unique_ptr<Audio::AudioFileDecoder> makeDecoder() {
    return std::make_unique<FFmpegAudioFileDecoder>();
}

// Installs the decoder for the audio engine when the library loads.
const bool kRegistered = (Audio::setAudioFileDecoderFactory(&makeDecoder), true);

}  // namespace

bool FFmpegAudioFileDecoder::open(const std::string& path, Audio::AudioFileFormat& format) {
    AudioFormat output;
    output.sampleRate = AudioFormat::kSourceValue;
    output.channels = AudioFormat::kSourceValue;
    output.sampleFormat = AudioSampleFormat::Float32;
    if (!mReader.open(path, output)) return false;
    const MediaInfo& info = mReader.info();
    mChannels = mReader.outputFormat().channels;
    format.sampleRate = mReader.outputFormat().sampleRate;
    format.numChannels = info.audioChannels;
    format.bitsPerSample = mReader.sourceBitsPerSample();

    const MediaInput& input = *mReader.input();
    const AVCodecParameters* parameters = input.context()->streams[mReader.stream()]->codecpar;
    if (isRawAdts(input, mReader.stream())) {
        // One frame's worth of samples at the start is treated as encoder priming and skipped by
        // seek.
        mPrimingSamples = parameters->frame_size >= 1 ? parameters->frame_size : kAacFrameSize;
    }
    format.lengthInSamples = lengthInSamples();
    if (format.lengthInSamples < 1) {
        ZELogError("Could not read the length of the audio of '%s'", path.c_str());
        return false;
    }
    // For raw ADTS this starts reading after the priming samples and repositions the reader after
    // the header walk.
    return mPrimingSamples == 0 || seek(0);
}

// One invalid header voids the whole count. The result 0 sends lengthInSamples on to the durations
// the demuxer reports.
int64_t FFmpegAudioFileDecoder::countAdtsFrames() {
    AVFormatContext* context = mReader.input()->context();
    AVIOContext* io = context->pb;
    int64_t frames = 0;
    const int64_t fileSize = io != nullptr ? ffmpeg().avio_size(io) : -1;
    if (fileSize > 0) {
        int64_t offset = 0;
        while (offset < fileSize) {
            const int length = adtsFrameLength(io, offset);
            if (length == 0) {
                frames = 0;
                break;
            }
            offset += length;
            ++frames;
        }
        ffmpeg().avio_seek(io, 0, SEEK_SET);
    }
    // The walk read from the file behind the demuxer's back, so the demuxer is sent to the start
    // again.
    ffmpeg().av_seek_frame(context, -1, 0, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    return frames;
}

int64_t FFmpegAudioFileDecoder::lengthInSamples() {
    const AVFormatContext* context = mReader.input()->context();
    const AVStream* stream = context->streams[mReader.stream()];
    const double rate = mReader.outputFormat().sampleRate;
    // A missing or negative start time counts as 0, so it never lengthens the track.
    const int64_t start =
        stream->start_time == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(0, stream->start_time);
    int64_t length = 0;
    // 430 frames of 1024 samples make 440320. The walk expects ADTS frames back to back, hence the
    // single stream.
    if (mPrimingSamples > 0 && context->nb_streams == 1) {
        length = countAdtsFrames() * mPrimingSamples;
    }
    if (length == 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        int64_t duration = stream->duration;
        // MPEG-TS streams count their duration from their own start already.
        if (std::strcmp(context->iformat->name, "mpegts") != 0) duration -= start;
        // The duration goes through microseconds: 2.5 s become 2500000, which at 44100 Hz is
        // 110250 samples.
        const int64_t micros = ffmpeg().av_rescale_q(duration, stream->time_base, AV_TIME_BASE_Q);
        length = static_cast<int64_t>(rate * static_cast<double>(micros) / 1000000.0);
    }
    // The last resort is the file's duration, which FFmpeg keeps in microseconds, so the start is
    // converted before it is subtracted. The result can still be 0 or less, which open refuses.
    if (length <= 0 && context->duration != AV_NOPTS_VALUE) {
        const int64_t micros =
            context->duration - ffmpeg().av_rescale_q(start, stream->time_base, AV_TIME_BASE_Q);
        length = static_cast<int64_t>(rate * static_cast<double>(micros) / 1000000.0);
    }
    return length;
}

bool FFmpegAudioFileDecoder::seek(int64_t sample) {
    const int rate = mReader.outputFormat().sampleRate;
    if (!mReader.isOpen() || rate <= 0 || sample < 0) return false;
    // With 1024 priming samples, sample 0 at 44100 Hz is sought at 1024 / 44100 s.
    return mReader.seek(static_cast<double>(sample + mPrimingSamples) / rate);
}

// Returns the samples per channel, 0 at the end and -1 after a failure. The vectors grow but do
// not shrink, so the count, not their size, tells how much is valid.
int FFmpegAudioFileDecoder::readBlock(std::vector<float>& left, std::vector<float>& right) {
    if (!mReader.readNext(mBlock)) return mReader.failed() ? -1 : 0;
    const int count = mBlock.frameCount;
    const auto* samples = reinterpret_cast<const float*>(mBlock.pcm.data());
    if (left.size() < static_cast<size_t>(count)) left.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) left[i] = samples[static_cast<size_t>(i) * mChannels];
    // A mono track leaves right untouched. Channels beyond the second are not delivered.
    if (mChannels > 1) {
        if (right.size() < static_cast<size_t>(count)) right.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) right[i] = samples[static_cast<size_t>(i) * mChannels + 1];
    }
    return count;
}

}  // namespace Tolvane::Core
