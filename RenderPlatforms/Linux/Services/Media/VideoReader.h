// Decodes the first video track of a media file into BGRA (or RGBA) pictures, in presentation
// order, and positions itself on any time.
//
// Two ways to use it:
//  - seek(t) then readNextFrame() repeatedly: the first frame read is the one shown at t (the
//    last frame starting at or before t; the first frame when t lies before it), then each
//    following frame. This is the shape of a platform asset reader started at a time.
//  - readFrameAt(t) for random access: it keeps the decoder open and decodes forward while the
//    target lies before the next key frame, and seeks (to the key frame at or before the target,
//    then decodes forward) for backward jumps and long jumps. Frames skipped on the way are never
//    converted. Past the last frame it keeps reporting the last frame.
//
// Frames carry their presentation times in the track's own timescale, counted from the start of
// the file (containers with an arbitrary clock origin, such as MPEG-TS, start at 0 too). The
// display rotation is reported in info(); with VideoReaderOptions::rotateUpright the pictures come
// out turned upright (a 90-degree portrait clip then yields height x width pictures).
//
// Not thread-safe: one thread at a time. Failures are results with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Render/Sources/MediaInfo.h"
#include "RenderPlatforms/Linux/Services/Media/DecoderFeed.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoFrameConverter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace Tolvane::Core {

class MediaInput;

struct VideoReaderOptions {
    PixelFormat pixelFormat = PixelFormat::BGRA;
    bool rotateUpright = false;
    // Decoder threads; 0 lets the decoder choose from the machine's cores.
    int decoderThreads = 0;
};

class VideoReader {
public:
    enum class FrameResult {
        NewFrame,   // out was filled with the frame shown at the time
        SameFrame,  // the frame delivered last already covers the time; out left as it was
        Error,      // nothing could be decoded
    };

    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens the file's first video track. False, with a log line, when the file cannot be read or
    // has no video track (info() still describes what was found).
    bool open(const std::string& path, const VideoReaderOptions& options = VideoReaderOptions());
    // As open, on size bytes at data that stay valid and unchanged until close; name is shown in
    // log lines and hints at the format.
    bool openMemory(const uint8_t* data, size_t size, const std::string& name,
                    const VideoReaderOptions& options = VideoReaderOptions());
    // As open, on a demuxer already opened (and so already probed) by the caller, which the
    // reader takes over: the file is read and probed once. False, with a log line, for a null
    // or closed input.
    bool open(std::unique_ptr<MediaInput> input,
              const VideoReaderOptions& options = VideoReaderOptions());
    void close();
    bool isOpen() const { return mDecoder != nullptr; }
    // False once decoding failed beyond recovery (a reader that reached the end stays valid).
    bool isValid() const { return isOpen() && !mFailed; }
    // Why the last open failed once the file was read: "no video track", "cannot open the video
    // decoder: Resource temporarily unavailable"; empty otherwise.
    const std::string& openError() const { return mOpenError; }

    const MediaInfo& info() const { return mInfo; }
    // Size of the delivered pictures (turned when rotateUpright applies).
    int outputWidth() const;
    int outputHeight() const;

    bool seek(double seconds);
    // The next frame in presentation order into out. False at the end of the track or on error.
    bool readNextFrame(SampleBuffer& out);
    // Makes out hold the frame shown at seconds. out must be the buffer given to the previous
    // readFrameAt or readNextFrame call (SameFrame leaves it as it is).
    FrameResult readFrameAt(double seconds, SampleBuffer& out);

private:
    // The rest of opening, once mInput is open.
    bool openStream(const VideoReaderOptions& options);
    bool decodeNext(AVFrame* frame);
    bool fillReady();
    bool fillPeek();
    void advanceWhileBefore(int64_t target);
    bool seekInternal(int64_t target);
    bool deliver(SampleBuffer& out);
    bool seekCheaperThanDecoding(int64_t target) const;
    int64_t toTicks(double seconds) const;
    MediaTime toTime(int64_t ticks) const;
    void resetPosition();
    void closeDecoder();
    void fail(const char* what);

    std::unique_ptr<MediaInput> mInput;
    MediaInfo mInfo;
    VideoReaderOptions mOptions;
    VideoFrameConverter mConverter;
    AVCodecContext* mDecoder = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mReady = nullptr;  // decoded, delivered next
    AVFrame* mPeek = nullptr;   // decoded, after mReady
    bool mReadyValid = false;
    bool mPeekValid = false;
    int mStreamIndex = -1;
    int mQuarterTurns = 0;
    int64_t mFrameTicks = 0;      // nominal frame duration in stream ticks
    int64_t mOriginTicks = 0;     // stream time of the file's start
    int64_t mLastDecodedPts = 0;  // for frames without a time stamp
    bool mHaveDecoded = false;
    DecoderFeed mFeed;  // demuxer end and undecodable packets in a row
    bool mDecoderDrained = false;
    bool mFailed = false;
    std::string mOpenError;
    bool mHaveCurrent = false;  // a frame was delivered since the last seek
    int64_t mCurrentPts = 0;
};

}  // namespace Tolvane::Core
