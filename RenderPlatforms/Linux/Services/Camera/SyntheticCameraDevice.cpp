/*
 * Generates camera pictures in memory. capture() waits its turn, takes the next number and calls
 * paint(), either straight on the caller's buffer when the sizes agree or on mPicture, which the
 * fitter then crops and scales.
 */
#include "RenderPlatforms/Linux/Services/Camera/SyntheticCameraDevice.h"

#include <algorithm>
#include <cstring>

#include "Camera/CameraFrameBuffer.h"

namespace Tolvane::Core {

SyntheticCameraDevice::SyntheticCameraDevice(const CameraDeviceRequest& request, int width,
                                             int height, uint32_t colour)
    : mRequest(request),
      mWidth(width),
      mHeight(height),
      mColour(colour),
      mPacer(static_cast<double>(request.frameRate)) {}

void SyntheticCameraDevice::paint(uint8_t* pixels, int width, int height, int stride,
                                  uint32_t colour, int64_t number) {
    // Bytes lie in B, G, R, A order: the colour 0x112233 becomes 33, 22, 11, FF.
    const uint8_t fill[4] = {static_cast<uint8_t>(colour & 0xFF),
                             static_cast<uint8_t>((colour >> 8) & 0xFF),
                             static_cast<uint8_t>((colour >> 16) & 0xFF), 0xFF};
    // Picture 300 gets green 1 and red 44, as 300 = 1 * 256 + 44; the marks repeat after 65536
    // pictures.
    const uint8_t block[4] = {0xFF, static_cast<uint8_t>((number >> 8) & 0xFF),
                              static_cast<uint8_t>(number & 0xFF), 0xFF};
    // Keeps the block inside small pictures: one of 8 x 4 gets a 4 x 4 block.
    const int blockSide = std::min({kBlockSide, width, height});
    uint8_t* first = pixels;
    for (int x = 0; x < width; ++x) std::memcpy(first + x * 4, fill, 4);
    // The first row serves as the pattern for the others, so the block must be painted after this
    // loop or it would be smeared down and overwritten.
    for (int y = 1; y < height; ++y) {
        std::memcpy(pixels + static_cast<size_t>(stride) * y, first,
                    static_cast<size_t>(width) * 4);
    }
    for (int y = 0; y < blockSide; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(stride) * y;
        for (int x = 0; x < blockSide; ++x) std::memcpy(row + x * 4, block, 4);
    }
}

bool SyntheticCameraDevice::capture(CameraFrameBuffer& frame) {
    if (mRequest.paced && !mPacer.wait()) return false;
    // The number is used up even if an allocation or the fitting fails later, which leaves a gap
    // in the sequence.
    const int64_t number = mNumber++;
    frame.setFrameNumber(number);
    if (mWidth == mRequest.width && mHeight == mRequest.height) {
        if (frame.width() != mWidth || frame.height() != mHeight) {
            if (!frame.allocate(mWidth, mHeight)) return false;
        }
        paint(frame.data(), mWidth, mHeight, frame.stride(), mColour, number);
        return true;
    }
    if (!mPicture.allocate(mWidth, mHeight, PixelFormat::BGRA)) return false;
    paint(mPicture.data(), mWidth, mHeight, mPicture.stride(), mColour, number);
    return mFitter.fit(mPicture, mRequest.width, mRequest.height, frame);
}

bool SyntheticCameraDevice::setPosition(bool back) {
    mRequest.back = back;
    return true;
}

void SyntheticCameraDevice::focusAt(float, float) {}

}  // namespace Tolvane::Core
