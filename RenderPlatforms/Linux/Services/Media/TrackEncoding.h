// The steps the movie writer's track encoders share: opening an FFmpeg encoder for a muxer's
// stream, and handing the packets it has ready to the muxer. Internal to the media layer.
#pragma once

#include <functional>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace Tolvane::Core {

// Receives each finished packet, already on the stream's time base; false stops encoding.
using EncodedPacketSink = std::function<bool(AVPacket*)>;

// Makes the context of encoder, or null with the reason in error: "cannot open the H.264 encoder:
// this process may map only 2 MiB more of its 600 MiB (ulimit -v)" where the address space
// leaves too little to make it safely, "out of memory" where FFmpeg could not make it.
AVCodecContext* makeTrackEncoderContext(const AVCodec* encoder, const char* encoderName,
                                        std::string& error);

// Opens codec (configured by the caller) for the muxer and describes stream from it, on the
// encoder's time base. track ("audio", "video") and encoderName name the failure in error, with
// what ran short when the encoder was refused the threads (`threads` of them it wanted to start)
// or the memory it asked for (ResourceShortage).
bool openTrackEncoder(AVCodecContext* codec, const AVCodec* encoder, AVFormatContext* muxer,
                      AVStream* stream, const char* encoderName, const char* track, int threads,
                      std::string& error);

// Hands every packet the encoder has ready to sink. stamp, when given, sees each packet first
// (on the encoder's time base).
bool drainTrackEncoder(AVCodecContext* codec, AVPacket* packet, AVStream* stream, const char* track,
                       const std::function<void(AVPacket*)>& stamp, const EncodedPacketSink& sink,
                       std::string& error);

// Tells the encoder no more frames come, then drains it.
bool finishTrackEncoder(AVCodecContext* codec, AVPacket* packet, AVStream* stream,
                        const char* track, const std::function<void(AVPacket*)>& stamp,
                        const EncodedPacketSink& sink, std::string& error);

}  // namespace Tolvane::Core
