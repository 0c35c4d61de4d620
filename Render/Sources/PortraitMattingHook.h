// The person-segmentation pass that image loading runs for replaceable assets marked for
// matting. The segmentation adapter of the camera subsystem installs its entry point here;
// until one is installed, matting leaves the pixels as decoded, which is also what the adapter
// does when no segmentation model is open.
#pragma once

namespace Tolvane::Core {

// Writes the person mask into the alpha byte of every pixel of a four-byte frame, in place.
// Orientation codes 1 (upright), 6, 3, 8; pixel format 1 is B, G, R, A; stride 0 means
// width x 4. False, with the pixels unchanged, when no segmentation could be done.
using PortraitMattingFunction = bool (*)(unsigned char* pixels, int width, int height,
                                         int orientation, int pixelFormat, int stride);

void setPortraitMattingFunction(PortraitMattingFunction function);

// The segmentation's controls, installed with it: opening it for its model on a device (0 CPU,
// 1 GPU, other values automatic) and setting its quality grade; each false when refused.
using PortraitMattingOpenFunction = bool (*)(unsigned device);
using PortraitMattingGradeFunction = bool (*)(int grade);
void setPortraitMattingControls(PortraitMattingOpenFunction open,
                                PortraitMattingGradeFunction grade);
// The installed control's answer; false, with a log line, when none is installed.
bool openPortraitMatting(unsigned device);
bool setPortraitMattingGrade(int grade);

// Runs the installed pass; false when none is installed or it fails.
bool runPortraitMatting(unsigned char* pixels, int width, int height, int orientation,
                        int pixelFormat, int stride);

}  // namespace Tolvane::Core
