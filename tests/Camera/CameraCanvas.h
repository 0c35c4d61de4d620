// A blank canvas of the camera tests: a render context of w x h at 10 frames per second over a
// transparent background whose camera-template manager shows a camera, drawn a frame at a time
// with its picture read back through the context's output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraSourceProvider.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "support/GLTestContext.h"

namespace CameraTest {

class CameraCanvas {
public:
    CameraCanvas(void* glContext, int width, int height,
                 std::shared_ptr<Tolvane::Core::CameraSourceProvider> provider);
    ~CameraCanvas();

    // Draws the frame at the canvas's clock, reads it back and steps the clock on.
    void draw();
    // The last picture drawn, (0, 0) at the top left.
    TolvaneTest::Rgba8 at(int x, int y) const;

    Tolvane::Core::RenderContext& context() { return *mContext; }
    Tolvane::Core::CameraSourceProvider& provider() { return *mProvider; }

private:
    int mWidth;
    int mHeight;
    std::unique_ptr<Tolvane::Core::Config> mConfig;
    std::unique_ptr<Tolvane::Core::RenderContext> mContext;
    std::shared_ptr<Tolvane::Core::CameraSourceProvider> mProvider;
    std::vector<TolvaneTest::Rgba8> mPixels;
};

// A synthetic camera of 480 x 640 (size code 0) in the colour, captured on request.
std::shared_ptr<Tolvane::Core::CameraSourceProvider> SyntheticCamera(
    const std::string& colour = "00FF00", int frameRate = 10, bool onRequest = true);

// The running number of the synthetic camera's block in a pixel (red + 256 x green, blue 255);
// -1 for a pixel that is no block.
int BlockNumber(const TolvaneTest::Rgba8& pixel);

}  // namespace CameraTest
