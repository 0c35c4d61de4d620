/*
 * Turns the landmarks reported by the graph of a layer's source into flat x, y lists in layer
 * pixels, one list per accepted face.
 */
#include "Render/Effects/Face/FaceLandmarkReader.h"

#include <cstdlib>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

namespace {

// A graph reporting more faces than this is read for its first ones only.
constexpr int kMaxFacesRead = 16;

}  // namespace

// False means there is no content or graph, and faces is left untouched. True means faces was
// rebuilt, possibly empty, as when the landmark functions are not available.
bool ReadLayerFaces(const RenderEffect& effect, std::vector<std::vector<float>>& faces) {
    auto* layer = dynamic_cast<RenderAVLayer*>(effect.parent());
    if (layer == nullptr || !layer->hasContent()) return false;
    AVSource* source = layer->layerSource();
    void* graph = source != nullptr ? source->faceLandmarkGraph() : nullptr;
    if (graph == nullptr) return false;
    faces.clear();
    const FaceLandmarkFunctions functions = faceLandmarkFunctions();
    if (functions.faceCount == nullptr || functions.faceLandmarks == nullptr) return true;
    const Vec2i size = EffectWorkingSize(effect);
    const int count = functions.faceCount(graph);
    for (int face = 0; face < count && face < kMaxFacesRead; ++face) {
        float* points = nullptr;
        void* extra = nullptr;
        int values = 0;
        functions.faceLandmarks(graph, face, &points, &values, &extra);
        // Faces of any other layout are skipped, so each list holds exactly 2 x kFacePoints
        // floats.
        if (points != nullptr && values == 3 * kFacePoints) {
            std::vector<float> face2d(2 * kFacePoints);
            for (int i = 0; i < kFacePoints; ++i) {
                // Scales by the working size: 0.5 at width 640 gives 320. Each point's third value
                // is dropped.
                face2d[2 * i] = points[3 * i] * static_cast<float>(size.x);
                face2d[2 * i + 1] = points[3 * i + 1] * static_cast<float>(size.y);
            }
            faces.push_back(std::move(face2d));
        }
        // Runs for skipped faces too; free accepts null.
        std::free(points);
        std::free(extra);
    }
    return true;
}

}  // namespace Tolvane::Core
