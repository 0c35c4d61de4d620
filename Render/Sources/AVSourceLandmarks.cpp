// The face-landmark graph of a media source: made, started, fed with each new frame of a live
// custom provider, stopped and destroyed through the landmark library's table; kept while any
// user holds a claim on it.
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/SharedFrameBuffer.h"

namespace Tolvane::Core {

void AVSource::addFaceLandmarkDetection(bool flag, int mode) {
    if (mLandmarkGraph != nullptr) return;
    const FaceLandmarkFunctions functions = faceLandmarkFunctions();
    // Without the library there is no graph, which every landmark user reads as no faces.
    if (functions.createGraph == nullptr) return;
    void* graph = functions.createGraph(flag, mode);
    if (graph == nullptr) return;
    const bool started =
        functions.startGraph != nullptr && (functions.startGraph(graph, nullptr) & 1) != 0;
    if (!started) {
        ZELogError("Start face detection failed!");
        if (functions.destroyGraph != nullptr) functions.destroyGraph(graph);
        return;
    }
    mLandmarkGraph = graph;
}

void AVSource::removeFaceLandmarkDetection() {
    if (mLandmarkGraph == nullptr) return;
    const FaceLandmarkFunctions functions = faceLandmarkFunctions();
    if (functions.stopGraph != nullptr) functions.stopGraph(mLandmarkGraph);
    if (functions.destroyGraph != nullptr) functions.destroyGraph(mLandmarkGraph);
    mLandmarkGraph = nullptr;
}

bool AVSource::claimFaceLandmarks(const void* user, bool flag, int mode) {
    if (!mLandmarkClaims.insert(user).second) return false;
    addFaceLandmarkDetection(flag, mode);
    return true;
}

void AVSource::releaseFaceLandmarks(const void* user) {
    if (mLandmarkClaims.erase(user) == 0) return;
    if (mLandmarkClaims.empty()) removeFaceLandmarkDetection();
}

void AVSource::feedLandmarkGraph(const VideoSourceMetadata& metadata) {
    const FaceLandmarkFunctions functions = faceLandmarkFunctions();
    if (functions.processPixelBuffer == nullptr || !mProvider) return;
    SharedFrameBuffer* frame = mProvider->retainCurrentFrameBuffer();
    if (frame == nullptr) return;
    // The graph takes the reference over.
    functions.processPixelBuffer(mLandmarkGraph, frame, metadata.width, metadata.height);
}

}  // namespace Tolvane::Core
