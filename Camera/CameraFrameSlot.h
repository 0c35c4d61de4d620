// The hand-off of camera pictures between the capture side (the capture thread, or the drawing
// thread itself when pictures are captured on request) and the drawing thread, under one mutex.
//
// The drawing thread asks for a picture once per drawn frame (request); the capture side offers
// every picture it captures, and the slot keeps it only while a request is outstanding, which
// that picture then serves; pictures captured with no request outstanding are dropped. The next
// draw takes the pending picture (take) to convert it. So at most one picture is converted per
// drawn frame, and the picture shown is one draw behind the request that brought it.
//
// Buffers change owners by exchange and are never copied: a picture offered while an older one
// is still pending replaces it (the older buffer goes back to the capture side to be filled
// again), a picture taken is taken once, and the buffer the drawing thread gives back is kept as
// the capture side's next buffer. Three buffers circulate in all.
#pragma once

#include <memory>
#include <mutex>

#include "Camera/CameraFrameBuffer.h"

namespace Tolvane::Core {

class CameraFrameSlot {
public:
    // Drawing thread: asks for the next picture captured.
    void request();
    bool requested() const;
    // Capture side: true when the picture in `frame` served an outstanding request; `frame` then
    // holds the buffer to fill next (an older pending picture, the spare, or null: the caller
    // makes one). False (frame kept) when no request is outstanding.
    bool offer(std::unique_ptr<CameraFrameBuffer>& frame);
    // Drawing thread: true when a picture was pending; it is exchanged with `frame`, whose old
    // buffer becomes the spare. A picture taken while a skip is set is not given out (false; the
    // skip is used up and the buffer becomes the spare).
    bool take(std::unique_ptr<CameraFrameBuffer>& frame);
    // The next picture taken is dropped (the first picture after a change of camera).
    void skipNextTake();
    // Drops the pending picture and the request (the camera stopped).
    void clear();

private:
    mutable std::mutex mMutex;
    bool mRequested = false;
    bool mSkipNext = false;
    std::unique_ptr<CameraFrameBuffer> mPending;
    std::unique_ptr<CameraFrameBuffer> mSpare;
};

}  // namespace Tolvane::Core
