// Person segmentation through a library loaded at run time: one handle opened for a model file,
// and the person mask written into the alpha bytes of four-byte pictures in place. The process's
// instance installs itself as the portrait-matting hook of the sources
// (Render/Sources/PortraitMattingHook.h), which the camera, image loading, video frames and the
// template handle's matting methods call.
//
// The library is opened from an absolute path the application gives (never a template name);
// a name it lacks is a null entry. Before a model is handed to it, the model file must be a
// regular file of at most kMaxModelBytes whose SHA-256 digest is one of the accepted digests
// the application set.
//
// One mutex guards the handle: opening, closing, segmentation and grade run one at a time, from
// any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Camera/FaceLibraryAbi.h"

namespace Tolvane::Core {

class PortraitMatting {
public:
    // The process's instance (made on first use, never freed).
    static PortraitMatting& instance();

    // The largest model file read for its digest; a larger one is refused unread.
    static constexpr int64_t kMaxModelBytes = int64_t{512} << 20;

    // How the last createHandle ended (kOpened before the first).
    enum class OpenResult {
        kOpened,
        // No library, or one without the create entry.
        kNoLibrary,
        // No model path, or no file there.
        kModelMissing,
        // Not a readable regular file (a pipe or a device is refused without reading it).
        kModelUnreadable,
        kModelTooLarge,
        // Its digest is none of the accepted ones.
        kModelNotAccepted,
        // The library's create entry failed on it.
        kModelRefused,
    };

    PortraitMatting() = default;
    ~PortraitMatting();
    PortraitMatting(const PortraitMatting&) = delete;
    PortraitMatting& operator=(const PortraitMatting&) = delete;

    // Opens the library at libraryPath and remembers the model and the accepted digests
    // (64 hexadecimal characters each, either case) for createHandle. False, with one log line,
    // for a relative or empty path or a library that does not open; the entries stay as they
    // were then.
    bool loadLibrary(const std::string& libraryPath, const std::string& modelPath,
                     const std::vector<std::string>& acceptedDigests);
    // Makes this instance the sources' matting hook.
    void install();

    // Opens a handle on the model set with the library (device 0 CPU, 1 GPU, any other value
    // automatic), closing an open one first. False, with a log line, when the library has no
    // create entry, or the model is refused (an open handle then stays open), or the open fails
    // (no handle is left).
    bool createHandle(unsigned device);
    bool createHandle(const std::string& modelPath, unsigned device);
    // Whether the file is a model that may be handed to the library (log line when not):
    // kOpened for an accepted model, else what is wrong with it.
    OpenResult checkModel(const std::string& modelPath) const;
    OpenResult lastOpenResult() const;
    void destroyHandle();
    bool hasHandle() const;

    // One segmentation of the picture under the lock; the mask stays the library's.
    bool matting(const unsigned char* pixels, int format, int width, int height, int orientation,
                 int mode, unsigned char** mask, int* report1, int* report2, int stride);
    // Segments the picture and writes the mask into byte 3 of every pixel (stride 0: rows of
    // 4 x width bytes). False, the pixels untouched, with no handle or a failed segmentation.
    bool portraitMatting(unsigned char* pixels, int width, int height, int orientation, int format,
                         int stride);
    // False when no handle is open or the library refuses.
    bool setGrade(int grade);

    // The segmentation mode every call passes.
    static constexpr int kMode = 3;

private:
    mutable std::mutex mMutex;
    void* mHandle = nullptr;
    FaceLibraryAbi::SegmentCreate mCreate = nullptr;
    FaceLibraryAbi::SegmentRun mRun = nullptr;
    FaceLibraryAbi::SegmentSetGrade mSetGrade = nullptr;
    FaceLibraryAbi::SegmentDestroy mDestroy = nullptr;
    std::string mModelPath;
    std::vector<std::string> mDigests;
    OpenResult mLastOpen = OpenResult::kOpened;
};

}  // namespace Tolvane::Core
