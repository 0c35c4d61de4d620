// The camera half of `tolvane preview`: a live camera on a canvas of the template folder's size
// and frame rate (the folder's layers are not drawn), optionally inside a camera template, and
// the dump of every presented picture as a PNG file.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandInputs.h"
#include "tolvane/TLCamera.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLPlayerView.h"
#include "tolvane/TLTemplate.h"

namespace TolvaneHost {

struct CameraPreviewOptions {
    // "v4l2:/dev/videoN", "file:PATH" or "synthetic:WxH[:RRGGBB]"; empty: no camera.
    std::string device;
    int size = 0;
    std::string templateFolder;
    bool mirror = false;
    // Run-time libraries (absolute paths): face landmarks, person segmentation with its model
    // and the model's accepted SHA-256 digests.
    std::string faceLibrary;
    std::string segmentationLibrary;
    std::string segmentationModel;
    std::vector<std::string> modelDigests;
    // Face-sticker descriptions (JSON files; their pictures are files of the same folder), put
    // on the layers that show the camera.
    std::vector<std::string> faceStickers;
};

// Adds the files a camera preview reads to inputs: the video of a "file:" camera, the camera
// template's folder, the libraries and model, and the face stickers with their pictures.
void addCameraInputs(const CameraPreviewOptions& options, CommandInputs& inputs);

// The form of a --camera value (the device itself is opened later): true for the three kinds,
// a synthetic size of 1 to 16384 a side and a six-digit colour.
bool isCameraDescription(const std::string& text);

class PreviewCamera {
public:
    // A camera canvas of the host template's size and rate. A headless run captures each
    // picture as the player asks for it, so that what is drawn does not depend on timing.
    PreviewCamera(const CameraPreviewOptions& options, const TLTemplate& host, bool headless);

    const std::shared_ptr<TLTemplate>& handle() const { return mHandle; }
    // After the player committed: starts the camera, its mirroring and the camera template.
    // Empty on success, else why not.
    std::string start();
    void stop();
    // Why the camera template given could not be shown after all: the drawing thread takes it
    // out again, before the first frame that would show it, when it cannot be built or would
    // make a frame draw more layers than the limit. Empty while it shows (or none was given).
    std::string refusal() const;

private:
    CameraPreviewOptions mOptions;
    std::shared_ptr<TLCamera> mCamera;
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLCameraTemplate> mCameraTemplate;
    mutable std::atomic<bool> mRefused{false};
};

// Writes the first `limit` pictures a view presents as DIR/frame-NNNNN.png (00000 first).
class FrameDump {
public:
    FrameDump(std::string folder, long long limit);
    // Makes the folder when it is missing; false when it cannot be made.
    bool prepare();
    // For a run that failed after all: removes the folder again when prepare made it and
    // nothing was written into it.
    void discard();
    // Pictures presented while withheld() is true are not written (a run that is to fail
    // leaves nothing).
    void attach(TLPlayerView& view, std::function<bool()> withheld);
    void detach(TLPlayerView& view);
    // Empty when no file the dump would write over is one of inputs; else the message naming it.
    std::string refusal(const CommandInputs& inputs) const;
    long long written() const { return mWritten.load(); }
    bool failed() const { return mFailed.load(); }

private:
    void write(const TLImage& picture);

    std::string mFolder;
    long long mLimit;
    std::function<bool()> mWithheld;
    bool mMade = false;
    std::atomic<long long> mWritten{0};
    std::atomic<bool> mFailed{false};
};

}  // namespace TolvaneHost
