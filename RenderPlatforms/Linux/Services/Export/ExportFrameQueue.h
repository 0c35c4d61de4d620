// A few frame slots handed from the export's render thread to its encoder thread: each slot holds
// one picture and the block of mixed audio written with it. The render thread fills the next free
// slot while the encoder appends the previous ones, so drawing and encoding overlap; slots are
// reused in turn, so nothing is allocated per frame once every slot has its size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct ExportFrame {
    int64_t frame = 0;         // the template frame drawn into pixels
    PixelBuffer pixels;        // the picture, top row first
    std::vector<float> audio;  // interleaved stereo samples
    int audioFrames = 0;       // samples per channel held in audio
};

class ExportFrameQueue {
public:
    explicit ExportFrameQueue(int slots);

    // Render thread: the next free slot, waiting while all are full; null once stopped.
    ExportFrame* acquire();
    // Render thread: the slot from acquire() is filled.
    void publish();
    // Render thread: no more frames come.
    void close();

    // Encoder thread: the oldest filled slot, waiting for one; null when the render thread
    // closed the queue and every frame was taken, or once stopped.
    ExportFrame* take();
    // Encoder thread: the slot from take() may be filled again.
    void release();

    // Either side (and cancel): ends the exchange at once; frames not yet taken are dropped and
    // waiting calls return null.
    void stop();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<ExportFrame> mSlots;
    int64_t mProduced = 0;
    int64_t mConsumed = 0;
    bool mClosed = false;
    bool mStopped = false;
};

}  // namespace Tolvane::Core
