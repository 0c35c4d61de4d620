// How a layer that shows the camera is fitted into its composition by the camera record's fit
// type ("filling"): scale factors sx = composition width / source width and sy = composition
// height / source height; the layer is centred and scaled evenly by
//   0: max(sx, sy) (fills, cropping)    1: min(sx, sy), over a blurred fill
//   2: min(sx, sy) (fits inside)        3: sx (fits the width)   4: sx, over a blurred fill
//   5: sy (fits the height)             6: sy, over a blurred fill
// Any other type leaves the scale as it is (the layer is still centred). The blurred fill is a
// second layer showing the camera fill-scaled (max(sx, sy)) and blurred, below the camera layer.
#pragma once

namespace Tolvane::Core {

struct CameraLayerFit {
    bool setsScale = false;
    float scale = 1.0f;
    bool blurredFill = false;
};

CameraLayerFit CameraFitForType(int fitType, float sx, float sy);

}  // namespace Tolvane::Core
