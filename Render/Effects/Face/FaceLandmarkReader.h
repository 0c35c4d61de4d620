// The faces of a layer's picture, read from the face-landmark graph of the layer's media source
// (Render/Sources/FaceLandmarkFunctions.h) for the face effects: per face, x and y per point in
// layer pixels (origin top left, y down). Only faces of exactly kFacePoints points are kept.
// Drawing thread only.
#pragma once

#include <vector>

namespace Tolvane::Core {

class RenderEffect;

// Points of a face as the landmark library reports them.
constexpr int kFacePoints = 468;

// False when the effect's layer is not a media layer with content and a landmark graph (the
// faces are then left as they are); otherwise faces holds the faces of the last frame the graph
// processed, scaled by the effect's working size.
bool ReadLayerFaces(const RenderEffect& effect, std::vector<std::vector<float>>& faces);

}  // namespace Tolvane::Core
