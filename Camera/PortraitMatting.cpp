/*
 * Writes a mask computed by a segmentation library, loaded at run time, into the alpha bytes of a
 * picture. loadLibrary must come first: it looks up the entry points and stores the model path and
 * accepted digests. createHandle then checks the model file and opens the one handle, on which
 * portraitMatting and setGrade work. install passes plain functions to the render sources, which
 * forward to the single instance. mMutex guards all this shared state and is not recursive, so no
 * method calls another locking one while it holds the mutex.
 */
#include "Camera/PortraitMatting.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Camera/RuntimeLibrary.h"
#include "Render/Common/RegularFile.h"
#include "Render/Foundation/Packs/SHA256.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/PortraitMattingHook.h"

namespace Tolvane::Core {

namespace {

// The device codes the library knows: 0 CPU, 1 GPU, 2 automatic.
constexpr unsigned kAutomaticDevice = 2;
// Indexed by device code, so createHandle must bring the code into 0 to 2 before it reads a name.
const char* const kDeviceNames[] = {"CPU", "GPU", "AUTO"};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hookMatting(unsigned char* pixels, int width, int height, int orientation, int format,
                 int stride) {
    return PortraitMatting::instance().portraitMatting(pixels, width, height, orientation, format,
                                                       stride);
}

bool hookOpen(unsigned device) { return PortraitMatting::instance().createHandle(device); }

bool hookGrade(int grade) { return PortraitMatting::instance().setGrade(grade); }

}  // namespace

PortraitMatting& PortraitMatting::instance() {
    // Never deleted, so the installed hooks still find a live object while other statics are
    // destroyed at exit.
    static PortraitMatting* matting = new PortraitMatting;
    return *matting;
}

PortraitMatting::~PortraitMatting() { destroyHandle(); }

bool PortraitMatting::loadLibrary(const std::string& libraryPath, const std::string& modelPath,
                                  const std::vector<std::string>& acceptedDigests) {
    void* library = RuntimeLibrary::open(libraryPath, "segmentation library");
    if (library == nullptr) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    // The library stays loaded: a handle it opened is closed through it.
    mCreate = reinterpret_cast<FaceLibraryAbi::SegmentCreate>(dlsym(library, "tl_segment_create"));
    mRun = reinterpret_cast<FaceLibraryAbi::SegmentRun>(dlsym(library, "tl_segment_run"));
    mSetGrade =
        reinterpret_cast<FaceLibraryAbi::SegmentSetGrade>(dlsym(library, "tl_segment_setgrade"));
    mDestroy =
        reinterpret_cast<FaceLibraryAbi::SegmentDestroy>(dlsym(library, "tl_segment_destroy"));
    mModelPath = modelPath;
    mDigests.clear();
    // checkModel compares digests as exact strings, so the caller's are folded to lower case
    // first: "AB12" is kept as "ab12".
    for (const std::string& digest : acceptedDigests) mDigests.push_back(lowerCase(digest));
    return true;
}

void PortraitMatting::install() {
    setPortraitMattingFunction(&hookMatting);
    setPortraitMattingControls(&hookOpen, &hookGrade);
}

bool PortraitMatting::createHandle(unsigned device) {
    std::string model;
    {
        // The path is copied and the lock let go before the other overload runs, since that one
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(mMutex);
        model = mModelPath;
    }
    return createHandle(model, device);
}

bool PortraitMatting::createHandle(const std::string& modelPath, unsigned device) {
    FaceLibraryAbi::SegmentCreate create;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        create = mCreate;
    }
    // Records the outcome and turns it into the return value. It takes the mutex, so the code
    // below that already holds it sets mLastOpen directly.
    const auto ended = [this](OpenResult result) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLastOpen = result;
        return result == OpenResult::kOpened;
    };
    if (create == nullptr) {
        ZELogError("segmentation library load failed: no segmentation is available");
        return ended(OpenResult::kNoLibrary);
    }
    // The model is checked before the old handle is closed, so a refused file leaves an earlier
    // handle working. Once the check has passed the old handle goes, and a failed open then leaves
    // none.
    const OpenResult check = checkModel(modelPath);
    if (check != OpenResult::kOpened) return ended(check);
    // Every code above 1 becomes automatic: 7 turns into 2.
    if (device > kAutomaticDevice - 1) device = kAutomaticDevice;
    ZELogInfo("Init portrait matting, model path: '%s', device: %s", modelPath.c_str(),
              kDeviceNames[device]);
    destroyHandle();
    std::lock_guard<std::mutex> lock(mMutex);
    const int result = mCreate(modelPath.c_str(), static_cast<int>(device), &mHandle);
    // A zero result with no handle counts as a failure too.
    if (result != 0 || mHandle == nullptr) {
        mHandle = nullptr;
        mLastOpen = OpenResult::kModelRefused;
        ZELogError("portrait matting did not open, error %d", result);
        return false;
    }
    mLastOpen = OpenResult::kOpened;
    return true;
}

PortraitMatting::OpenResult PortraitMatting::lastOpenResult() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastOpen;
}

// Here kOpened means only that the model is accepted; nothing has been opened yet.
PortraitMatting::OpenResult PortraitMatting::checkModel(const std::string& modelPath) const {
    if (modelPath.empty()) {
        ZELogError("Model path is null");
        return OpenResult::kModelMissing;
    }
    struct stat status {};
    // Only a path that does not exist is reported as missing; any other stat error falls through
    // to the open below, which reports the file as unreadable.
    if (::stat(modelPath.c_str(), &status) != 0 && errno == ENOENT) {
        ZELogError("Failed to open model file '%s', error '%s'", modelPath.c_str(),
                   std::strerror(ENOENT));
        return OpenResult::kModelMissing;
    }
    // The whole file is read for its digest: a pipe or a device (which would be read for ever,
    // or wait for a writer) is refused unopened, and so is a file larger than any model.
    FILE* file = RegularFile::openStream(modelPath, "segmentation model");
    if (file == nullptr) {
        ZELogError("Model file '%s' is not a readable regular file", modelPath.c_str());
        return OpenResult::kModelUnreadable;
    }
    // The size is asked of the open stream, not of the path again, so it belongs to the very file
    // whose digest is read.
    if (::fstat(::fileno(file), &status) != 0) {
        std::fclose(file);
        return OpenResult::kModelUnreadable;
    }
    if (status.st_size > kMaxModelBytes) {
        std::fclose(file);
        ZELogError("Model file '%s' is larger than %lld bytes", modelPath.c_str(),
                   static_cast<long long>(kMaxModelBytes));
        return OpenResult::kModelTooLarge;
    }
    const std::string digest = FileSHA256(file);
    std::fclose(file);
    if (digest.empty()) {
        ZELogError("Model file '%s' could not be read", modelPath.c_str());
        return OpenResult::kModelUnreadable;
    }
    // Locked only now, so reading a large file does not hold up matting on another thread. With no
    // accepted digests, every model is refused.
    std::lock_guard<std::mutex> lock(mMutex);
    if (std::find(mDigests.begin(), mDigests.end(), digest) != mDigests.end())
        return OpenResult::kOpened;
    ZELogError("Model not accepted, path: '%s', sha256: '%s'", modelPath.c_str(), digest.c_str());
    return OpenResult::kModelNotAccepted;
}

void PortraitMatting::destroyHandle() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mHandle == nullptr) return;
    // The handle is forgotten even when the library reports an error, so closing is not tried
    // again.
    const int result = mDestroy != nullptr ? mDestroy(mHandle) : 0;
    if (result != 0) ZELogError("destroy handle failed, err: %d", result);
    mHandle = nullptr;
}

bool PortraitMatting::hasHandle() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHandle != nullptr;
}

bool PortraitMatting::matting(const unsigned char* pixels, int format, int width, int height,
                              int orientation, int mode, unsigned char** mask, int* report1,
                              int* report2, int stride) {
    // Held for the whole run, so destroyHandle on another thread waits until the library is done
    // with the handle.
    std::lock_guard<std::mutex> lock(mMutex);
    if (mHandle == nullptr || mRun == nullptr) return false;
    return mRun(mHandle, pixels, format, stride, width, height, orientation, mode, mask, report1,
                report2) == 0;
}

bool PortraitMatting::portraitMatting(unsigned char* pixels, int width, int height, int orientation,
                                      int format, int stride) {
    if (pixels == nullptr || width < 0 || height < 0 || stride < 0) return false;
    // A row shorter than its pixels would be written past.
    if (stride != 0 && stride < 4 * width) return false;
    if (!hasHandle()) return false;
    unsigned char* mask = nullptr;
    int report1 = 0;
    int report2 = 0;
    const bool ok = matting(pixels, format, width, height, orientation, kMode, &mask, &report1,
                            &report2, stride);
    // With no rows there is nothing to write, so the library's answer is passed on without a look
    // at the mask.
    if (!ok || height < 1) return ok;
    if (mask == nullptr) return false;
    // A stride of 0 means rows packed without padding. The mask has one byte per pixel and no
    // padding: with width 100 and stride 416, row 2, column 5 takes mask byte 205 and writes pixel
    // byte 2 * 416 + 4 * 5 + 3 = 855.
    const size_t rowBytes = stride != 0 ? static_cast<size_t>(stride) : 4u * width;
    for (int r = 0; r < height; ++r) {
        unsigned char* row = pixels + r * rowBytes;
        const unsigned char* maskRow = mask + static_cast<size_t>(r) * width;
        for (int c = 0; c < width; ++c) row[4 * c + 3] = maskRow[c];
    }
    return true;
}

bool PortraitMatting::setGrade(int grade) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A grade set before a handle is open is refused and not remembered, so it has to be set again
    // after createHandle.
    if (mHandle == nullptr || mSetGrade == nullptr) return false;
    return mSetGrade(grade, &mHandle) == 0;
}

}  // namespace Tolvane::Core
