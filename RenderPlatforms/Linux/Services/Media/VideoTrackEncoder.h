// The video half of MovieWriter: BGRA/RGBA frames to yuv420p (directly at the encoded size,
// through libswscale when they must be scaled), encoded with libx264 at an average bit rate,
// packets stamped with the frames' presentation times on a 90 kHz clock. Internal to the media
// layer.
#pragma once

#include <string>
#include <vector>

#include "Render/Foundation/MediaTime.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace Tolvane::Core {

class VideoTrackEncoder {
public:
    using PacketSink = EncodedPacketSink;

    VideoTrackEncoder() = default;
    ~VideoTrackEncoder();
    VideoTrackEncoder(const VideoTrackEncoder&) = delete;
    VideoTrackEncoder& operator=(const VideoTrackEncoder&) = delete;

    // Adds the track to the muxer and opens the encoder. error receives the reason on failure.
    bool open(const MovieWriterSettings& settings, AVFormatContext* muxer, std::string& error);
    // Encodes one frame. A time not after the previous frame's is refused (false, nothing
    // written, timeOrderError set) without harming the track.
    bool encode(const uint8_t* pixels, int stride, int width, int height, PixelFormat format,
                MediaTime pts, const PacketSink& sink, std::string& error, bool& timeOrderError);
    // Drains the encoder. The last frame lasts until end when end is later than it, else one
    // nominal frame.
    bool finish(MediaTime end, const PacketSink& sink, std::string& error);
    void close();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int64_t framesEncoded() const { return mFramesEncoded; }

private:
    bool prepareScaler(int width, int height, PixelFormat format);
    // Sets a packet's duration: the time to the frame sent after its own.
    void stampDuration(AVPacket* packet);
    bool drain(const PacketSink& sink, std::string& error);

    AVCodecContext* mCodec = nullptr;
    AVStream* mStream = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mSws = nullptr;
    int mSwsWidth = 0, mSwsHeight = 0;
    PixelFormat mSwsFormat = PixelFormat::BGRA;
    int mWidth = 0, mHeight = 0;
    int64_t mFrameTicks = 0;  // nominal frame length on the 90 kHz clock
    int64_t mLastPts = 0;
    int64_t mFramesEncoded = 0;
    bool mFinishing = false;
    int64_t mEndTicks = 0;
    int64_t mFirstPts = 0;  // the first frame's time
    // The first packet's decode time and the latest packet as stamped (encoder clock).
    bool mStampedAny = false;
    int64_t mFirstDts = 0;
    struct StampedPacket {
        int64_t pts = 0;
        int64_t dts = 0;
        int64_t duration = 0;
    } mLastStamped;
    // Times of the frames sent from the oldest whose packet is still inside the encoder on,
    // ascending (frames arrive in time order). Packets leave in decode order, so a frame's
    // successor may have left before it: an entry is dropped only once it and every older one
    // have left.
    struct PendingFrame {
        int64_t pts;
        bool written;
    };
    std::vector<PendingFrame> mPending;
};

}  // namespace Tolvane::Core
