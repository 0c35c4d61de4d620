// The video half of MovieWriter: BGRA/RGBA frames to yuv420p through libswscale, encoded with
// libx264 at an average bit rate, packets stamped with the frames' presentation times on a
// 90 kHz clock. Internal to the media layer.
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
    bool encode(const uint8_t* pixels, int stride, int width, int height, PixelFormat format, MediaTime pts,
                const PacketSink& sink, std::string& error, bool& timeOrderError);
    // Drains the encoder. The last frame lasts until end when end is later than it, else one
    // nominal frame.
    bool finish(MediaTime end, const PacketSink& sink, std::string& error);
    void close();

    int width() const { return width_; }
    int height() const { return height_; }
    int64_t framesEncoded() const { return framesEncoded_; }

private:
    bool prepareScaler(int width, int height, PixelFormat format);
    // Sets a packet's duration from the times of the frames still inside the encoder.
    void stampDuration(AVPacket* packet);
    bool drain(const PacketSink& sink, std::string& error);

    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int swsWidth_ = 0, swsHeight_ = 0;
    PixelFormat swsFormat_ = PixelFormat::BGRA;
    int width_ = 0, height_ = 0;
    int64_t frameTicks_ = 0;     // nominal frame length on the 90 kHz clock
    int64_t lastPts_ = 0;
    int64_t framesEncoded_ = 0;
    bool finishing_ = false;
    int64_t endTicks_ = 0;
    // Times of the frames whose packets are still inside the encoder, ascending (frames arrive in
    // time order; packets leave in decode order).
    std::vector<int64_t> pending_;
};

}  // namespace Tolvane::Core
