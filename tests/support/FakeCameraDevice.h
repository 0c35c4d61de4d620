// A capture device for the camera tests: pictures of one B, G, R, A colour with rows padded by a
// chosen number of bytes (filled with kPadding), unpaced. It records the focus point it was
// given, can refuse a position change or a torch change, and checks on every refill that nobody
// wrote into the padding of the buffer it filled before.
#pragma once

#include <cstdint>

#include "Camera/CameraDevice.h"

namespace TolvaneTest {

struct FakeCameraState {
    float focusX = -1;
    float focusY = -1;
    bool paddingTouched = false;
    bool torch = false;
    int captures = 0;
};

class FakeCameraDevice : public Tolvane::Core::CameraDevice {
public:
    static constexpr uint8_t kPadding = 0xEE;

    struct Options {
        int width = 8;
        int height = 8;
        int padding = 0;
        uint8_t bgra[4] = {10, 20, 30, 255};
        bool hasTorch = false;
        bool torchRefused = false;
        bool positionRefused = false;
    };

    // The state is the test's and outlives the device.
    FakeCameraDevice(const Options& options, FakeCameraState& state);

    bool capture(Tolvane::Core::CameraFrameBuffer& frame) override;
    bool setPosition(bool back) override;
    void focusAt(float x, float y) override;
    bool hasTorch() const override { return mOptions.hasTorch; }
    bool torchOn() const override { return mState.torch; }
    bool setTorch(bool on) override;

private:
    Options mOptions;
    FakeCameraState& mState;
};

}  // namespace TolvaneTest
