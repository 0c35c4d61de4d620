#include "Render/Sources/ImageCodec.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

std::atomic<ImageCodec*> gCodec{nullptr};
std::atomic<bool> gMissingReported{false};

}  // namespace

ImageCodec* setImageCodec(ImageCodec* codec) {
    gMissingReported.store(false);
    return gCodec.exchange(codec);
}

ImageCodec* installedImageCodec() {
    ImageCodec* codec = gCodec.load();
    if (!codec && !gMissingReported.exchange(true)) {
        ZELogError("no image codec is installed: images cannot be read or written");
    }
    return codec;
}

}  // namespace Tolvane::Core
