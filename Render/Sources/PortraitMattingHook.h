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

// Runs the installed pass; false when none is installed or it fails.
bool runPortraitMatting(unsigned char* pixels, int width, int height, int orientation,
                        int pixelFormat, int stride);

}  // namespace Tolvane::Core
