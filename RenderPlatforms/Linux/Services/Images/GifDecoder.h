// Reads an animated GIF for the GIF frame source: the platform's GifFrameDecoder (giflib),
// installed for the engine when the library loads.
//
// Opening scans the block structure only: every frame's delay and disposal method (one frame per
// graphic control extension, or with framePerImage one frame per image, an image without a
// control extension taking disposal 0 and the delay read last) and the loop count of the
// application extension, so the length of a GIF is known without decoding a picture. giflib then
// decodes images lazily, only as far as the frame asked for (Slurp), and drawFrame composes frames
// onto a full-size canvas of 32-bit words whose bytes are R, G, B, A in memory:
//  - disposal 2 clears the previous frame's rectangle to transparent black; disposal 3 restores
//    the canvas as it was before that frame, from a preserve buffer saved along the way;
//  - a following opaque frame that covers the previous rectangle skips the disposal;
//  - a snapshot of the canvas every 20 frames lets jumps start near the target.
// Composition stops at the last image the file really holds: a truncated file, or a control
// extension without an image after it, shows the last decodable frame.
//
// Not thread-safe; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Sources/GifFrameDecoder.h"

struct GifFileType;
class GifByteReader;

class GifDecoder : public Tolvane::Core::GifFrameDecoder {
public:
    // Snapshots of the composed canvas are taken once every this many frames.
    static constexpr int kSnapshotInterval = 20;
    // Total memory the snapshots may take; past it no further snapshot is kept and jumps redraw
    // from the nearest kept one, so a huge screen with many frames stays near one canvas.
    static constexpr size_t kMaxSnapshotBytes = size_t{64} << 20;

    // Opens and scans the file; with decode, also decodes the first frame and takes the
    // background colour. An unreadable file leaves the decoder invalid. framePerImage counts
    // frames by image (what a video of the GIF shows) rather than by control extension (the
    // engine's GIF frame source).
    GifDecoder(const char* path, bool decode, bool framePerImage = false);
    ~GifDecoder() override;
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    bool isValid() const override { return mGif != nullptr; }
    int width() const override;
    int height() const override;
    int frameCount() const override { return mFrameCount; }
    int loopCount() const override { return mLoopCount; }
    uint32_t backgroundColor() const { return mBackgroundColor; }
    // Delay of the frame in milliseconds (0 for an index out of range).
    int delay(int frame) const override;
    int disposal(int frame) const;
    // Images decoded so far.
    int decodedImageCount() const { return mDecodedImages; }

    // Decodes records until the file holds more than index images or its end was reached.
    // False when reading failed or the file ended without any image.
    bool Slurp(GifFileType* file, int index);

    // Composes frame target onto a canvas of screen width x height words that shows frame last
    // now (-1: nothing valid). Returns the frame the canvas shows afterwards: target, the last
    // decodable frame when the file holds fewer images, or last when nothing could be drawn.
    int drawFrame(int target, uint32_t* canvas, int last) override;

    void savePreserveBuffer(const uint32_t* canvas, int stride, int frame);
    // Copies the preserved canvas back; fills with the background when none was saved.
    void restorePreserveBuffer(uint32_t* canvas, int stride);
    // Keeps a snapshot of the canvas as frame; an existing snapshot of that frame stays, and none
    // is taken when it would bring the snapshots past kMaxSnapshotBytes.
    void saveCacheBuffer(const uint32_t* canvas, int stride, int frame);
    // False, with "Cache buffer not allocated!", when there is no snapshot of the frame.
    bool restoreCacheBuffer(uint32_t* canvas, int stride, int frame);
    // Number of snapshots held.
    size_t cacheBufferCount() const { return mCacheBuffers.size(); }

    // Skips data sub-blocks up to and including the zero-length terminator.
    static bool gif_skip_subblocks(GifByteReader& reader);

private:
    struct ScannedFrame {
        int disposal;
        int delay;  // hundredths of a second
    };

    bool scan(const char* path, std::vector<ScannedFrame>& frames);
    bool readImage(GifFileType* file);
    bool readExtension(GifFileType* file);
    void setUpFrames(const std::vector<ScannedFrame>& frames);
    void takeBackgroundColor();
    void drawImage(int image, uint32_t* canvas) const;
    bool covers(int image, int previous) const;
    void clearRect(int image, uint32_t* canvas) const;
    void fill(uint32_t* canvas, int stride, uint32_t colour) const;
    size_t canvasWords() const;

    GifFileType* mGif = nullptr;
    bool mFramePerImage = false;
    int mFrameCount = 0;
    int mLoopCount = 0;
    uint32_t mBackgroundColor = 0;
    std::vector<int> mDelays;  // milliseconds
    std::vector<int> mDisposals;
    std::vector<uint8_t> mPreserveFlags;
    std::vector<int> mRestoreFrom;
    int mPreservedIndex = -1;
    std::unique_ptr<uint32_t[]> mPreserveBuffer;
    std::map<int, std::unique_ptr<uint32_t[]>> mCacheBuffers;

    // Incremental decoding state.
    int mDecodedImages = 0;         // images whose pixels were read completely
    bool mDecodingEnded = false;    // trailer reached or reading failed: read no further
    std::vector<int> mTransparent;  // per decoded image: transparent index or -1
};
