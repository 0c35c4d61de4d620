/*
 * Fills camera frames with one colour in memory, without waiting between them. The first capture
 * into a buffer sizes it, and later ones check its padding before filling it again. The options
 * are copied, while results go to the test's own state.
 */
#include "support/FakeCameraDevice.h"

#include <cstring>

#include "Camera/CameraFrameBuffer.h"

namespace TolvaneTest {

FakeCameraDevice::FakeCameraDevice(const Options& options, FakeCameraState& state)
    : mOptions(options), mState(state) {}

bool FakeCameraDevice::capture(Tolvane::Core::CameraFrameBuffer& frame) {
    const int w = mOptions.width;
    const int h = mOptions.height;
    const int packed = w * 4;
    // A matching size is taken to mean an earlier capture filled this buffer, padding included.
    const bool refill = frame.width() == w && frame.height() == h;
    if (refill) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* pad = frame.row(y) + packed;
            for (int i = 0; i < mOptions.padding; ++i) {
                if (pad[i] != kPadding) mState.paddingTouched = true;
            }
        }
    } else if (!frame.allocate(w, h, packed + mOptions.padding)) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame.row(y);
        for (int x = 0; x < w; ++x) std::memcpy(row + x * 4, mOptions.bgra, 4);
        std::memset(row + packed, kPadding, static_cast<size_t>(mOptions.padding));
    }
    // Numbers start at 0, and a failed allocation uses none up.
    frame.setFrameNumber(mState.captures++);
    return true;
}

bool FakeCameraDevice::setPosition(bool) { return !mOptions.positionRefused; }

void FakeCameraDevice::focusAt(float x, float y) {
    mState.focusX = x;
    mState.focusY = y;
}

bool FakeCameraDevice::setTorch(bool on) {
    if (mOptions.torchRefused) return false;
    mState.torch = on;
    return true;
}

}  // namespace TolvaneTest
