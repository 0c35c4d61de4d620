/*
 * Keeps the installed segmentation entry points in process-wide atomics and forwards each call to
 * the one held at that moment. Each forwarder loads its pointer once into a local, so the null
 * test and the call use the same function even if another thread installs a different one in
 * between. The two controls are stored one after the other, so a concurrent reader can briefly
 * meet a new open function beside the old grade function.
 */
#include "Render/Sources/PortraitMattingHook.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

std::atomic<PortraitMattingFunction> gMattingFunction{nullptr};
std::atomic<bool> gMissingReported{false};
std::atomic<PortraitMattingOpenFunction> gOpenFunction{nullptr};
std::atomic<PortraitMattingGradeFunction> gGradeFunction{nullptr};

}  // namespace

void setPortraitMattingFunction(PortraitMattingFunction function) {
    gMattingFunction.store(function);
}

void setPortraitMattingControls(PortraitMattingOpenFunction open,
                                PortraitMattingGradeFunction grade) {
    gOpenFunction.store(open);
    gGradeFunction.store(grade);
}

bool openPortraitMatting(unsigned device) {
    PortraitMattingOpenFunction open = gOpenFunction.load();
    if (!open) {
        ZELogError("portrait matting cannot be opened: no segmentation is available");
        return false;
    }
    return open(device);
}

bool setPortraitMattingGrade(int grade) {
    PortraitMattingGradeFunction setGrade = gGradeFunction.load();
    if (!setGrade) {
        ZELogError("portrait matting grade not set: no segmentation is available");
        return false;
    }
    return setGrade(grade);
}

bool runPortraitMatting(unsigned char* pixels, int width, int height, int orientation,
                        int pixelFormat, int stride) {
    PortraitMattingFunction function = gMattingFunction.load();
    if (!function) {
        // exchange returns the earlier flag, so only the first call without a function logs, even
        // when threads race. Installing a function later does not reset it.
        if (!gMissingReported.exchange(true)) {
            ZELogWarn("portrait matting asked for, but no segmentation is available");
        }
        return false;
    }
    return function(pixels, width, height, orientation, pixelFormat, stride);
}

}  // namespace Tolvane::Core
