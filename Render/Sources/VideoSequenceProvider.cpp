/*
 * Plays a list of files as one source by turning a sequence time into a file and a time inside it.
 * The constructor builds a sorted map from start time to path; read() looks the time up there,
 * swaps the open provider when needed and passes the local time on. Both readFrame() and
 * readNextFrame() go through read(), and pixel and texture requests go to the file it left open.
 */
#include "Render/Sources/VideoSequenceProvider.h"

#include <utility>

#include "Render/Foundation/FileManager.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/VideoSequenceDelegate.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Sources/VideoSourceTiming.h"

namespace Tolvane::Core {

VideoSequenceProvider::VideoSequenceProvider(VideoSequenceData data, void* glContext,
                                             VideoSequenceDelegate* delegate)
    : mGLContext(glContext), mData(std::move(data)), mDelegate(delegate) {
    mValid = init();
}

// The delegate is called last, after the file is closed, so it must outlive the provider or be
// cleared with setDelegate(nullptr) first.
VideoSequenceProvider::~VideoSequenceProvider() {
    if (mFallbackTexture.id != 0 && GLContextGetCurrentContext() != nullptr) {
        DeleteTexture(mFallbackTexture);
    }
    mCurrent.reset();
    if (mDelegate != nullptr) mDelegate->didReleaseProvider();
}

bool VideoSequenceProvider::init() {
    if (mData.videos.empty()) return false;
    // With all three values given no file is touched here, so a missing one shows up only when a
    // read reaches it.
    if (mData.width > 0 && mData.height > 0 && mData.fps > 0) {
        mMetadata.width = mData.width;
        mMetadata.height = mData.height;
        mMetadata.fps = mData.fps;
        mMetadata.rotation = mData.rotation;
        mMetadata.hasVideo = true;
        mMetadata.colorFormat = ColorFormatRGBA;
    } else {
        const std::string& first = mData.videos.front().path;
        if (!FileManager::exist(first)) return false;
        VideoSourceProvider probe(first, nullptr);
        if (!probe.getMetadata().hasVideo) return false;
        mMetadata = probe.getMetadata();
    }
    double start = 0;
    mFileStarts.clear();
    // Durations 2, 3 and 5 give the starts 0, 2 and 5 and a total of 10. A file of duration 0
    // shares its start with the next one, which replaces it in the map.
    for (const VideoData& video : mData.videos) {
        mFileStarts[start] = video.path;
        start += video.duration;
    }
    mMetadata.duration = start;
    return true;
}

bool VideoSequenceProvider::read(RenderManager* manager, double seconds) {
    // An empty (invalid) sequence has no file to look up.
    if (mFileStarts.empty()) return false;

    // Finds the first start after the time; the entry before it covers the time. With starts 0, 2
    // and 5, time 2 gives the second file at 0, and time 12 stays in the last file at 7. A
    // negative time has no entry before it and shows the start of the first file.
    auto after = mFileStarts.upper_bound(seconds);
    std::string path;
    double local;
    if (after == mFileStarts.begin()) {
        path = after->second;
        local = 0;
    } else {
        const auto covering = std::prev(after);
        path = covering->second;
        local = seconds - covering->first;
    }

    // Neighbours with the same path share the open provider. After a refusal or a failed open
    // mCurrent stays null, so the next read asks the delegate again. The old file is released
    // before the new one is opened, which keeps one open at a time.
    if (path != mCurrentPath || !mCurrent) {
        mCurrent.reset();
        if (mDelegate != nullptr && !mCurrentPath.empty()) mDelegate->didCloseFile(mCurrentPath);
        mCurrentPath.clear();
        if ((mDelegate == nullptr || mDelegate->willOpenFile(path, local)) &&
            FileManager::exist(path)) {
            mCurrentPath = path;
            auto provider = std::make_unique<VideoSourceProvider>(path, mGLContext);
            if (provider->getMetadata().hasVideo) mCurrent = std::move(provider);
        }
    }

    // Stored even when no file is open, so readNextFrame() can step on through a gap.
    mCurrentTime = seconds;
    if (!mCurrent) return true;
    return mCurrent->readFrame(manager, TimeUnit(local, mMetadata.fps));
}

bool VideoSequenceProvider::readNextFrame(RenderManager* manager) {
    const double fps = MetadataFps(mMetadata);
    if (fps <= 0) return false;
    return read(manager, mCurrentTime + 1.0 / fps);
}

bool VideoSequenceProvider::readFrame(RenderManager* manager, const TimeUnit& time) {
    return read(manager, time.seconds());
}

bool VideoSequenceProvider::updateTextureWithCurrentFrameData(RenderManager* manager,
                                                              std::shared_ptr<GLTexture>& texture) {
    if (!mCurrent) return false;
    if (!mCurrent->ownTexture() && !texture && mFallbackTexture.id == 0) {
        mFallbackTexture = CreateTexture(mMetadata.width, mMetadata.height, true, nullptr);
    }
    if (mFallbackTexture.id != 0) texture = std::make_shared<GLTexture>(mFallbackTexture);
    return mCurrent->updateTextureWithCurrentFrameData(manager, texture);
}

bool VideoSequenceProvider::currentFrameSize(int& width, int& height) const {
    if (!mCurrent) return false;
    width = mCurrent->getMetadata().width;
    height = mCurrent->getMetadata().height;
    return true;
}

// The caller owns the returned copy.
uint8_t* VideoSequenceProvider::getCurrentFrameData() {
    return mCurrent ? mCurrent->getCurrentFrameData() : nullptr;
}

// This is the sequence time last asked for, not the time of the decoded frame.
TimeUnit VideoSequenceProvider::getCurrentTimeStamp() const {
    return TimeUnit(mCurrentTime, mMetadata.fps);
}

}  // namespace Tolvane::Core
