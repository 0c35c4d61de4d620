#include "Render/Sources/PortraitMattingHook.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

std::atomic<PortraitMattingFunction> gMattingFunction{nullptr};
std::atomic<bool> gMissingReported{false};

}  // namespace

void setPortraitMattingFunction(PortraitMattingFunction function) {
    gMattingFunction.store(function);
}

bool runPortraitMatting(unsigned char* pixels, int width, int height, int orientation,
                        int pixelFormat, int stride) {
    PortraitMattingFunction function = gMattingFunction.load();
    if (!function) {
        if (!gMissingReported.exchange(true)) {
            ZELogWarn("portrait matting asked for, but no segmentation is available");
        }
        return false;
    }
    return function(pixels, width, height, orientation, pixelFormat, stride);
}

}  // namespace Tolvane::Core
