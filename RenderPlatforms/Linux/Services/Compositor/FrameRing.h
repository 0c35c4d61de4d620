// A few picture slots handed between two threads: the compositor's producer (decode, warp,
// watermarks) fills a free slot while the consumer encodes the previous one, so the two halves
// of the export overlap instead of adding up. Slots are reused in turn, so nothing is allocated
// per frame once every slot has its size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class FrameRing {
public:
    explicit FrameRing(int slots);

    // Producer: the next free slot, waiting while all are full; null once stopped.
    PixelBuffer* acquire();
    // Producer: the slot from acquire() is filled.
    void publish();
    // Producer: no more frames come (after the last publish, or on failure).
    void close();

    // Consumer: the oldest filled slot, waiting for one; null when the producer closed without
    // more frames, or once stopped.
    PixelBuffer* take();
    // Consumer: the slot from take() may be filled again.
    void release();
    // Either side: ends the exchange; waiting calls return null.
    void stop();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<PixelBuffer> mSlots;
    int64_t mProduced = 0;  // slots published
    int64_t mConsumed = 0;  // slots released
    bool mClosed = false;
    bool mStopped = false;
};

}  // namespace Tolvane::Core
