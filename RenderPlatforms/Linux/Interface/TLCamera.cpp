#include "tolvane/TLCamera.h"

#include "Camera/CameraSizes.h"
#include "Camera/CameraSourceProvider.h"

using Tolvane::Core::CameraSourceProvider;

std::shared_ptr<TLCamera> TLCamera::create(unsigned size, unsigned frameRate, unsigned position,
                                           unsigned type) {
    return std::shared_ptr<TLCamera>(new TLCamera(size, frameRate, position, type));
}

TLCamera::TLCamera(unsigned size, unsigned frameRate, unsigned position, unsigned type)
    : mSize(size), mFrameRate(frameRate), mType(type), mPosition(position) {}

TLCamera::~TLCamera() = default;

TLPoint TLCamera::getSizeFromCamera() const {
    const int code = mSize <= 2 ? static_cast<int>(mSize) : 0;
    const Tolvane::Core::Vec2i size = Tolvane::Core::CameraReportedSize(code);
    return TLPoint{static_cast<double>(size.x), static_cast<double>(size.y)};
}

int TLCamera::getFrameRateFromCamera() const {
    return mFrameRate >= 1 && mFrameRate <= 3 ? 5 * static_cast<int>(mFrameRate) + 15 : 15;
}

void TLCamera::setPosition(unsigned position) {
    mPosition = position;
    if (mSource) mSource->setPosition(position == kPositionBack);
}

bool TLCamera::start() { return mSource && mSource->start(); }

void TLCamera::stop() {
    if (mSource) mSource->stop();
}

void TLCamera::focusAt(const TLPoint& point) {
    if (mSource) mSource->focusAt(static_cast<float>(point.x), static_cast<float>(point.y));
}

bool TLCamera::enableTorch(bool on) { return mSource && mSource->enableTorch(on); }

void TLCamera::videoMirrored(bool mirrored) {
    if (mSource) mSource->videoMirrored(mirrored);
}

void TLCamera::setMattingEnabled(bool enabled) {
    if (mSource) mSource->setMattingEnabled(enabled);
}

bool TLCamera::isMattingEnabled() const { return mSource && mSource->isMattingEnabled(); }

void TLCamera::setSourceProvider(std::shared_ptr<CameraSourceProvider> provider) {
    mSource = std::move(provider);
}

bool TLCamera::isValid() const { return mSource && mSource->hasDevice(); }
