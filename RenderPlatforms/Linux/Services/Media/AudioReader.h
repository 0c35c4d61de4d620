// Decodes one audio track of a media file (the first unless told otherwise) into interleaved PCM of
// a chosen rate, channel count and sample format (resampled and remixed through libswresample),
// block by block in file order. seek() positions to the exact sample. Each block carries its
// presentation time on the output rate's timescale, counted from the start of the file like the
// video reader's frames.
//
// Not thread-safe: one thread at a time. Failures are results with a log line.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/MediaInfo.h"
#include "RenderPlatforms/Linux/Services/Media/AudioFormat.h"
#include "RenderPlatforms/Linux/Services/Media/DecoderFeed.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Tolvane::Core {

class MediaInput;

class AudioReader {
public:
    AudioReader();
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Opens the file's audio track that comes `track`-th (from 0) in the file. False, with a
    // log line, when the file cannot be read, has no such audio track, or the output format is
    // not usable (rate 1..768000, 1..8 channels). A rate or channel count of
    // AudioFormat::kSourceValue takes the track's own. info() describes the file's first tracks.
    bool open(const std::string& path, const AudioFormat& output = AudioFormat(), int track = 0);
    void close();
    bool isOpen() const { return mDecoder != nullptr; }
    // Decoding or resampling failed: readNext delivers nothing more until the next open.
    bool failed() const { return mFailed; }

    const MediaInfo& info() const { return mInfo; }
    // The output format, with the track's own values in place of kSourceValue once open.
    const AudioFormat& outputFormat() const { return mOutput; }
    // The open input and the index of the track read (null and -1 when closed).
    const MediaInput* input() const { return mInput.get(); }
    int stream() const { return mStreamIndex; }
    // Bits per sample of the decoder's own samples (16 for 16-bit PCM); 0 when closed.
    int sourceBitsPerSample() const;

    // The next read starts with the sample at seconds (0 or later).
    bool seek(double seconds);
    // The next block of samples into out.pcm / out.frameCount / out.pts (memory reused).
    // False at the end of the track or on error.
    bool readNext(SampleBuffer& out);

private:
    bool receiveFrame();
    bool prepareResampler(const AVFrame* frame);
    bool emit(int converted, int64_t blockStart, SampleBuffer& out);
    void closeAll();

    std::unique_ptr<MediaInput> mInput;
    MediaInfo mInfo;
    AudioFormat mOutput;
    AVCodecContext* mDecoder = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    SwrContext* mSwr = nullptr;
    int mStreamIndex = -1;
    int64_t mOriginTicks = 0;  // stream time of the file's start
    int mSwrInRate = 0, mSwrInFormat = -1, mSwrInChannels = 0;
    DecoderFeed mFeed;  // demuxer end and undecodable packets in a row
    bool mResamplerFlushed = false;
    bool mFailed = false;
    bool mNeedPosition = true;        // the next block's start comes from its time stamp
    int64_t mNextSample = 0;          // output sample at which the next block starts
    int64_t mSkipBefore = INT64_MIN;  // output samples before this one are dropped (after a seek)
};

}  // namespace Tolvane::Core
