/*
 * Carries pictures from the capture side into one GL texture and hands copies of them to other
 * readers. A draw enters at readNextFrame, which runs convertPending: take a buffer into mCurrent,
 * mask it if matting is on, upload it. Success sets mConverted, which opens the reading methods,
 * and clears mSharedCurrent, which limits the shared copy to one per picture. The texture,
 * mCurrent and these two flags have no lock and belong to the drawing thread; the matting switch
 * is atomic, and the controls go straight to mCapture.
 */
#include "Camera/CameraSourceProvider.h"

#include <cstdlib>
#include <cstring>

#include "Camera/CameraSizes.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Sources/SharedFrameBuffer.h"

namespace Tolvane::Core {

namespace {

// Orientation and pixel-format codes of the matting pass: upright, B, G, R, A.
constexpr int kMattingUpright = 1;
constexpr int kMattingBGRA = 1;

std::unique_ptr<CameraDevice> openDevice(int frameRate, int cameraSize, bool isBack,
                                         const CameraSourceOptions& options) {
    CameraDeviceRequest request;
    request.device =
        options.device.empty() ? std::string(CameraSourceOptions::kDefaultDevice) : options.device;
    const Vec2i capture = CameraCaptureSize(cameraSize);
    const Vec2i reported = CameraReportedSize(cameraSize);
    request.captureWidth = capture.x;
    request.captureHeight = capture.y;
    request.width = reported.x;
    request.height = reported.y;
    request.frameRate = frameRate;
    request.back = isBack;
    request.paced = !options.captureOnRequest;
    std::unique_ptr<CameraDevice> device = makeCameraDevice(request);
    if (!device) ZELogError("The camera %s cannot be opened", request.device.c_str());
    return device;
}

}  // namespace

CameraSourceProvider::CameraSourceProvider(void* glContext, int frameRate, int cameraSize,
                                           bool isBack, const CameraSourceOptions& options)
    : mGLContext(glContext),
      mCapture(openDevice(frameRate, cameraSize, isBack, options), isBack,
               options.captureOnRequest) {
    fillMetadata(frameRate, cameraSize);
}

CameraSourceProvider::CameraSourceProvider(std::unique_ptr<CameraDevice> device, int frameRate,
                                           int cameraSize, bool isBack, bool captureOnRequest)
    : mCapture(std::move(device), isBack, captureOnRequest) {
    fillMetadata(frameRate, cameraSize);
}

CameraSourceProvider::~CameraSourceProvider() {
    mCapture.stop();
    // Gives up the provider's own reference; a reader that retained the buffer still holds its
    // own.
    if (mShared != nullptr) mShared->release();
    // The texture belongs to the context it was made in; elsewhere its name is left to it.
    if (mTexture != 0 && mGLContext != nullptr && GLContextGetCurrentContext() == mGLContext) {
        releaseTextures();
    }
}

void CameraSourceProvider::fillMetadata(int frameRate, int cameraSize) {
    const Vec2i size = CameraReportedSize(cameraSize);
    mMetadata.hasVideo = true;
    mMetadata.hasAudio = false;
    mMetadata.colorFormat = outputColorFormat();
    mMetadata.width = size.x;
    mMetadata.height = size.y;
    mMetadata.fps = static_cast<double>(frameRate);
    // No length: the camera is live, and media sources serve it frame by frame.
    mMetadata.duration = 0.0;
}

bool CameraSourceProvider::isValid() const { return mCapture.isRunning(); }

ColorFormat CameraSourceProvider::outputColorFormat() const {
    return isValid() ? ColorFormatRGBA : ColorFormatNone;
}

bool CameraSourceProvider::readFrame(RenderManager* manager, const TimeUnit&) {
    return readNextFrame(manager);
}

bool CameraSourceProvider::readNextFrame(RenderManager*) {
    // A provider made without a context adopts the one current at its first draw, which the
    // destructor later compares with.
    if (mGLContext == nullptr) mGLContext = GLContextGetCurrentContext();
    // Converting comes before requesting: with capture on request, the new picture is already
    // there when request returns, and the reverse order would show it in this same draw.
    convertPending();
    mCapture.request();
    return true;
}

void CameraSourceProvider::convertPending() {
    // The exchange gives the previous mCurrent buffer back for refilling, so pointers into the old
    // picture must not be kept across draws. When nothing is pending, the last picture and its
    // texture stay in use.
    if (!mCapture.take(mCurrent)) return;
    CameraFrameBuffer& picture = *mCurrent;
    const int w = picture.width();
    const int h = picture.height();
    // The mask is written into the picture itself before the upload, so the texture and the copies
    // made later from mCurrent all carry it.
    if (mMattingEnabled.load()) {
        runPortraitMatting(picture.data(), w, h, kMattingUpright, kMattingBGRA, picture.stride());
    }
    OpenGLSuite* gl = Driver::GL();
    // Storage is allocated for the first picture and again when the size changes, say from 720 x
    // 1280 to 1080 x 1920; pictures of the same size overwrite what is there.
    const bool allocate = mTexture == 0 || w != mTextureWidth || h != mTextureHeight;
    if (mTexture == 0) gl->glGenTextures(1, &mTexture);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    if (allocate) {
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Four-byte pixels make every row a multiple of 4 bytes, so this alignment adds no padding of
    // its own.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool uploaded = UploadTextureRows(allocate, w, h, picture.stride(), GL_BGRA_EXT,
                                            picture.data(), mPackedRows);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    if (!uploaded) {
        // The texture keeps the last picture it took.
        ZELogError("Error at camera texture upload (%d x %d)", w, h);
        return;
    }
    // Recorded after a successful upload, so that a failed first picture or change of size leads
    // to another allocation at the next try.
    mTextureWidth = w;
    mTextureHeight = h;
    mConverted = true;
    mSharedCurrent = false;
}

bool CameraSourceProvider::updateTextureWithCurrentFrameData(RenderManager*,
                                                             std::shared_ptr<GLTexture>& texture) {
    if (!mConverted) return false;
    if (texture) {
        texture->id = mTexture;
        texture->width = mTextureWidth;
        texture->height = mTextureHeight;
        texture->upsideDown = true;
    } else {
        texture = std::make_shared<GLTexture>(mTexture, mTextureWidth, mTextureHeight, true,
                                              ColorFormatRGBA);
    }
    return true;
}

uint8_t* CameraSourceProvider::getCurrentFrameData() {
    if (!mConverted || !mCurrent) return nullptr;
    // Widened before multiplying; 1080 x 1920 needs 8,294,400 bytes. The caller releases the copy
    // with free.
    const size_t bytes = static_cast<size_t>(mCurrent->width()) * mCurrent->height() *
                         CameraFrameBuffer::kBytesPerPixel;
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes));
    if (copy != nullptr) mCurrent->copyPackedTo(copy);
    return copy;
}

SharedFrameBuffer* CameraSourceProvider::retainCurrentFrameBuffer() {
    if (!mConverted || !mCurrent || mSharedCurrent) return nullptr;
    const int w = mCurrent->width();
    const int h = mCurrent->height();
    // The old buffer is refilled if the provider holds the sole reference and the size matches.
    // Otherwise a reader may still be using it, so the provider lets go of it and makes another.
    const bool reusable = mShared != nullptr && mShared->unshared() && mShared->width() == w &&
                          mShared->height() == h;
    if (!reusable) {
        if (mShared != nullptr) mShared->release();
        mShared = SharedFrameBuffer::create(w, h);
        if (mShared == nullptr) return nullptr;
    }
    mCurrent->copyPackedTo(mShared->data());
    // Set once the copy is made; a failed create returns earlier and leaves the picture available
    // to the next call.
    mSharedCurrent = true;
    // This second reference is the caller's to release; the first stays with mShared.
    mShared->retain();
    return mShared;
}

// Needs the texture's context to be current. Clearing mConverted closes the reading methods until
// another picture is converted, even though mCurrent keeps its buffer.
void CameraSourceProvider::releaseTextures() {
    if (mTexture != 0) Driver::GL()->glDeleteTextures(1, &mTexture);
    mTexture = 0;
    mTextureWidth = mTextureHeight = 0;
    mConverted = false;
}

bool CameraSourceProvider::start() { return mCapture.start(); }

void CameraSourceProvider::stop() { mCapture.stop(); }

void CameraSourceProvider::setPosition(bool isBack) { mCapture.setPosition(isBack); }

bool CameraSourceProvider::isBack() const { return mCapture.isBack(); }

void CameraSourceProvider::focusAt(float x, float y) { mCapture.focusAt(x, y); }

bool CameraSourceProvider::enableTorch(bool on) { return mCapture.enableTorch(on); }

void CameraSourceProvider::videoMirrored(bool mirrored) { mCapture.setMirrored(mirrored); }

}  // namespace Tolvane::Core
