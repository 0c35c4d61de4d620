/*
 * Fills the process's landmark table from symbols looked up in a library opened at run time. The
 * other entries point straight into the library, but the per-frame one is an adapter, because the
 * library takes a counted buffer while callers hand over a SharedFrameBuffer. The adapter finds
 * the library's own function in an atomic, which loading sets before the table is installed and
 * unloading clears after it is emptied.
 */
#include "Camera/FaceLandmarkLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <new>

#include "Camera/FaceLibraryAbi.h"
#include "Camera/RuntimeLibrary.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/SharedFrameBuffer.h"

namespace Tolvane::Core {

namespace {

using FaceLibraryAbi::BgraBuffer;

// The library's own frame entry; the table's entry wraps the frame for it.
std::atomic<FaceLibraryAbi::ProcessFrame> gProcessFrame{nullptr};

// A frame handed to the library: holds one reference on the shared frame until the library's
// last release.
struct WrappedFrame {
    BgraBuffer buffer;
    // Starts at one: that reference goes to the library with the process call, and the library has
    // to release it.
    std::atomic<int> references{1};
    SharedFrameBuffer* frame;
};

void retainWrapped(BgraBuffer* buffer) {
    static_cast<WrappedFrame*>(buffer->owner)->references.fetch_add(1, std::memory_order_relaxed);
}

void releaseWrapped(BgraBuffer* buffer) {
    auto* wrapped = static_cast<WrappedFrame*>(buffer->owner);
    // fetch_sub returns the count before the decrement, so 1 marks the last release. After one
    // retain the count is 2: the first release sees 2 and returns, the second sees 1 and frees.
    if (wrapped->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    wrapped->frame->release();
    delete wrapped;
}

// Takes over the caller's reference on the frame: it is released here when there is no entry or no
// memory, otherwise by the last releaseWrapped.
void processFrame(void* graph, SharedFrameBuffer* frame, int width, int height) {
    const FaceLibraryAbi::ProcessFrame process = gProcessFrame.load();
    auto* wrapped = process != nullptr ? new (std::nothrow) WrappedFrame : nullptr;
    if (wrapped == nullptr) {
        frame->release();
        return;
    }
    wrapped->frame = frame;
    wrapped->buffer = BgraBuffer{frame->data(),  frame->width(),  frame->height(), frame->stride(),
                                 &retainWrapped, &releaseWrapped, wrapped};
    // The library may drop the last reference during this call, so wrapped must not be touched
    // afterwards.
    process(graph, &wrapped->buffer, width, height);
}

template <typename Function>
Function lookUp(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

bool FaceLandmarkLibrary::load(const std::string& path) {
    // Kept open for the process's life: graphs made from it may outlive a later load.
    void* library = RuntimeLibrary::open(path, "face-landmark library");
    if (library == nullptr) return false;
    FaceLandmarkFunctions table;
    table.createGraph =
        lookUp<FaceLibraryAbi::CreateGraph>(library, "tl_createFaceLandmarkGpuGraph");
    table.destroyGraph =
        lookUp<FaceLibraryAbi::DestroyGraph>(library, "tl_destroyFaceLandmarkGpuGraph");
    table.startGraph = lookUp<FaceLibraryAbi::StartGraph>(library, "tl_startFaceGraph");
    table.stopGraph = lookUp<FaceLibraryAbi::StopGraph>(library, "tl_stopFaceGraph");
    table.faceCount = lookUp<FaceLibraryAbi::FaceCount>(library, "tl_getFaceNum");
    table.faceLandmarks = lookUp<FaceLibraryAbi::FaceLandmarks>(library, "tl_getFaceLandmarkData");
    const auto process = lookUp<FaceLibraryAbi::ProcessFrame>(library, "tl_processPixelbuffer");
    gProcessFrame.store(process);
    table.processPixelBuffer = process != nullptr ? &processFrame : nullptr;
    setFaceLandmarkFunctions(table);
    ZELogInfo("face-landmark library '%s' loaded", path.c_str());
    return true;
}

void FaceLandmarkLibrary::unload() {
    setFaceLandmarkFunctions(FaceLandmarkFunctions());
    gProcessFrame.store(nullptr);
}

}  // namespace Tolvane::Core
