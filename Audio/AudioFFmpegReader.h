// Decodes one audio file with FFmpeg. Whole codec frames are decoded into two float arrays
// (left, right) and handed out piecewise, so sequential reads cost one decode per codec frame;
// any read that does not continue the previous one seeks.
//
// The path is opened with the "file" protocol only, and playlist and composition demuxers (HLS,
// DASH, concat, IMF) are refused, so a path can never reach the network or other files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Audio/AudioReader.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace Tolvane {
namespace Audio {

class AudioFFmpegReader : public AudioReader {
public:
    explicit AudioFFmpegReader(const std::string& path);
    ~AudioFFmpegReader() override;

    AudioFFmpegReader(const AudioFFmpegReader&) = delete;
    AudioFFmpegReader& operator=(const AudioFFmpegReader&) = delete;

    bool valid() const override { return readerValid_; }
    bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer, int64_t startSampleInFile,
                     int numSamples) override;

private:
    bool openInputFile(const std::string& path);
    // Counts the frames of a raw ADTS stream; 0 when a header is damaged or the file is cut short.
    int64_t countAdtsFrames();
    int getAdtsFrameLength(int64_t offset);
    bool setUpConversion();
    bool readNextBlock();
    // 0: a frame was decoded (count = its samples); > 0: nothing yet (count −1 at the end of the
    // stream); < 0: an FFmpeg error.
    int decodeNextBlock(int& count);
    bool deliverFrame(int& count);
    void ensureDecodeCapacity(int numSamples);
    void createEmptyDecodedData();

    std::vector<float> decodedLeft_;
    std::vector<float> decodedRight_;
    int decodedIndex_ = 0;
    int decodedCount_ = -1;
    int decodeBufferSize_ = 0;
    bool readerValid_ = false;
    int64_t streamStart_ = 0;  // in the stream's time base
    int64_t currentPosition_ = 0;
    int streamIndex_ = -1;
    bool dropPrimingFrame_ = false;
    bool decoderDrained_ = false;

    AVFormatContext* formatContext_ = nullptr;
    AVCodecContext* codecContext_ = nullptr;
    SwrContext* resampleContext_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::vector<float> convertedSamples_;
    std::vector<uint8_t*> convertedPlanes_;
};

}  // namespace Audio
}  // namespace Tolvane
