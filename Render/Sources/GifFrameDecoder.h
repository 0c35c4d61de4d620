// The platform's animated-GIF decoder behind GifSourceProvider: the frame timing of one file and
// the composition of any frame onto a full-size canvas. The engine owns this interface; the
// platform's image service implements it and installs its factory when the library loads.
//
// Canvases are screen width x height 32-bit words whose bytes are R, G, B, A in memory. One
// thread at a time per decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Tolvane::Core {

class GifFrameDecoder {
public:
    virtual ~GifFrameDecoder() = default;

    // The file was opened and scanned; the other answers are 0 otherwise.
    virtual bool isValid() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int frameCount() const = 0;
    // Extra plays after the first one (0: play once).
    virtual int loopCount() const = 0;
    // Delay of the frame in milliseconds (0 for an index out of range).
    virtual int delay(int frame) const = 0;

    // Composes frame target onto a canvas that shows frame last now (-1: nothing valid). Returns
    // the frame the canvas shows afterwards: target, the last decodable frame when the file holds
    // fewer images, or last when nothing could be drawn.
    virtual int drawFrame(int target, uint32_t* canvas, int last) = 0;
};

// Opens the file; with decode, also decodes the first frame. The result may be invalid.
using GifFrameDecoderFactory = std::unique_ptr<GifFrameDecoder> (*)(const std::string& path,
                                                                    bool decode);

// Installs the process-wide factory (null uninstalls it); returns the one installed before.
GifFrameDecoderFactory setGifFrameDecoderFactory(GifFrameDecoderFactory factory);
// A decoder from the installed factory; null, with a log line, when none is installed.
std::unique_ptr<GifFrameDecoder> makeGifFrameDecoder(const std::string& path, bool decode);

}  // namespace Tolvane::Core
