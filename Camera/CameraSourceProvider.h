// The live camera as a frame source of the render tree (a custom provider of AVSource). It owns
// the capture side (CameraCapture: the device, the capture thread, the hand-off slot) and, on
// the drawing thread, converts the picture each draw takes into one texture of its own.
//
// One frame is requested per drawn frame: readNextFrame (and readFrame, whose time is ignored)
// first converts the picture that arrived for the previous request, then requests the next. So
// the picture drawn is one draw behind the camera, at most one picture is converted per draw,
// and pictures that arrive with no request outstanding are dropped. Before the first conversion
// there is no texture and the source shows nothing (transparent).
//
// The conversion uploads the picture (B, G, R, A, padded rows as they are) into the texture;
// with matting on, the portrait-matting pass first writes the person mask into the picture's
// alpha bytes, given the picture's real row stride. The converted picture stays as the current
// frame: a packed copy of it goes to a landmark graph once per new frame
// (retainCurrentFrameBuffer) and to any caller of getCurrentFrameData.
//
// The reported size follows the size code (CameraSizes.h); the length is 0, so media sources
// serve the camera as a live provider. Camera controls (start, stop, position, focus, torch,
// mirroring, matting) come from the application's thread; the frame operations from the drawing
// thread, whose GL context is current. The texture goes with releaseTextures (the media source
// lets go, on the drawing thread) or with the provider when its GL context is current then.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraCapture.h"
#include "Camera/CameraFrameBuffer.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Sources/BaseVideoSourceProvider.h"

namespace Tolvane::Core {

class SharedFrameBuffer;

// Where the camera's pictures come from and how they are captured.
struct CameraSourceOptions {
    // A device description (CameraDevice.h); empty: kDefaultDevice.
    std::string device;
    // Pictures are captured on the drawing thread when a frame is requested, unpaced, so every
    // request is served before readNextFrame returns (deterministic pictures, for tests and
    // headless runs); otherwise a capture thread takes them as the device delivers them.
    bool captureOnRequest = false;

    static constexpr const char* kDefaultDevice = "v4l2:/dev/video0";
};

class CameraSourceProvider : public BaseVideoSourceProvider {
public:
    // Opens the device for the size code (outside 0..2: 0) at the frame rate, at the back or the
    // front; capture does not run before start(). A device that cannot be opened is logged and
    // leaves a provider that never becomes valid.
    CameraSourceProvider(void* glContext, int frameRate, int cameraSize, bool isBack,
                         const CameraSourceOptions& options = CameraSourceOptions());
    // The same on a device the caller made (null: none).
    CameraSourceProvider(std::unique_ptr<CameraDevice> device, int frameRate, int cameraSize,
                         bool isBack, bool captureOnRequest);
    ~CameraSourceProvider() override;
    CameraSourceProvider(const CameraSourceProvider&) = delete;
    CameraSourceProvider& operator=(const CameraSourceProvider&) = delete;

    // --- Frame source ---
    // Capture is running.
    bool isValid() const override;
    std::string getFilePath() const override { return std::string(); }
    // Converts the picture that arrived, then requests the next; always true.
    bool readNextFrame(RenderManager* manager) override;
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    // Describes the texture of the last conversion into texture (a held texture takes its name;
    // an empty pointer receives a new texture of the reported size, rows stored top first). False,
    // leaving texture alone, before the first conversion.
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    bool ownTexture() const override { return true; }
    // A malloc'd packed copy of the current picture; null before the first conversion.
    uint8_t* getCurrentFrameData() override;
    // The current picture, once per conversion; null otherwise.
    SharedFrameBuffer* retainCurrentFrameBuffer() override;
    // Four-byte pictures while capture runs, else none.
    ColorFormat outputColorFormat() const override;
    void releaseTextures() override;

    // --- Controls ---
    // False when the device could not be opened.
    bool start();
    void stop();
    // A device that cannot switch keeps the position it has.
    void setPosition(bool isBack);
    bool isBack() const;
    // Focus and exposure at a point in fractions of the picture (the point is passed as given).
    void focusAt(float x, float y);
    // True when the torch is now as asked; false when there is no torch or it could not be set.
    bool enableTorch(bool on);
    void videoMirrored(bool mirrored);
    void setMattingEnabled(bool enabled) { mMattingEnabled.store(enabled); }
    bool isMattingEnabled() const { return mMattingEnabled.load(); }
    // The device was opened.
    bool hasDevice() const { return mCapture.hasDevice(); }

private:
    void fillMetadata(int frameRate, int cameraSize);
    // Uploads the picture taken for the last request, when one arrived.
    void convertPending();

    void* mGLContext = nullptr;
    CameraCapture mCapture;
    std::atomic<bool> mMattingEnabled{false};
    // Drawing thread only.
    std::unique_ptr<CameraFrameBuffer> mCurrent;
    bool mConverted = false;
    GLuint mTexture = 0;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    std::vector<uint8_t> mPackedRows;  // OpenGL ES 2 uploads of padded rows
    // The last picture handed to a landmark reader, refilled while nobody else holds it.
    SharedFrameBuffer* mShared = nullptr;
    bool mSharedCurrent = false;
};

}  // namespace Tolvane::Core
