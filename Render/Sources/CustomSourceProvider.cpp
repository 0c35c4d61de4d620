/*
 * Keeps a source time and hands each request on to the application object. The constructor copies
 * size, rate and length into the metadata, readFrame and readNextFrame only move the time, and
 * updateTextureWithCurrentFrameData then asks the application to draw at it. A read must therefore
 * come before the texture update that should show it.
 */
#include "Render/Sources/CustomSourceProvider.h"

#include <utility>

#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

namespace {
constexpr double kTimeStampFallbackFps = 30.0;
}

CustomSourceProvider::CustomSourceProvider(std::shared_ptr<CustomFrameClient> application)
    : mApplication(std::move(application)) {
    const CustomFrameClient* app = mApplication.get();
    mMetadata.hasVideo = app != nullptr && app->isAlive();
    // Without a live application the metadata keeps its defaults; it is not read again later.
    if (!mMetadata.hasVideo) return;
    mMetadata.colorFormat = app->outputColorFormat();
    mMetadata.fps = app->fps();
    mMetadata.timeBase = TimeUnit(int64_t{1}, mMetadata.fps);
    mMetadata.width = app->width();
    mMetadata.height = app->height();
    mMetadata.duration = app->duration();
}

CustomSourceProvider::~CustomSourceProvider() = default;

// Asks the application on each call, whereas hasVideo in the metadata stays as it was at
// construction.
bool CustomSourceProvider::isValid() const {
    const auto& app = mApplication;
    return app && app->isValid();
}

std::string CustomSourceProvider::getFilePath() const {
    const auto& app = mApplication;
    return app ? app->getFilePath() : std::string();
}

bool CustomSourceProvider::readNextFrame(RenderManager* manager) {
    double fps = mMetadata.fps;
    if (fps == 0 && manager != nullptr) fps = manager->frameRate();
    // At 25 frames per second this adds 0.04 s. If neither rate is positive, the time stays put
    // and the call still returns true.
    if (fps > 0) mTime += 1.0 / fps;
    return true;
}

bool CustomSourceProvider::readFrame(RenderManager*, const TimeUnit& time) {
    mTime = time.seconds();
    return true;
}

bool CustomSourceProvider::updateTextureWithCurrentFrameData(RenderManager*,
                                                             std::shared_ptr<GLTexture>& texture) {
    const auto& app = mApplication;
    return app ? app->updateTexture(&texture, mTime) : false;
}

uint8_t* CustomSourceProvider::getCurrentFrameData() {
    const auto& app = mApplication;
    return app ? app->getCurrentFrameData() : nullptr;
}

TimeUnit CustomSourceProvider::getCurrentTimeStamp() const {
    return TimeUnit(mTime, mMetadata.fps != 0 ? mMetadata.fps : kTimeStampFallbackFps);
}

ColorFormat CustomSourceProvider::outputColorFormat() const {
    const auto& app = mApplication;
    return app ? app->outputColorFormat() : ColorFormatNone;
}

}  // namespace Tolvane::Core
