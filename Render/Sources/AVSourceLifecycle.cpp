// Users, unloading, copying and destruction of AVSource.
#include "Render/Sources/AVSource.h"

#include <cstdlib>

#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/RotateRenderPass.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

void AVSource::useThisSource(RenderAVLayer* layer) {
    if (layer != nullptr) mUsers.insert(layer);
}

void AVSource::unuseThisSource(RenderAVLayer* layer) { mUsers.erase(layer); }

void AVSource::unload(RenderAVLayer* layer) {
    if (mUsers.empty()) {
        forceUnload(false, true);
        return;
    }
    if (mUnloadedUsers.size() < mUsers.size() && mUsers.count(layer) != 0 &&
        mUnloadedUsers.count(layer) == 0) {
        mUnloadedUsers.insert(layer);
        if (mUnloadedUsers.size() >= mUsers.size()) forceUnload(false, true);
    }
}

void AVSource::handleSourceRelease(bool releaseProvider) {
    if (mUsers.empty() || mUnloadedUsers.size() >= mUsers.size())
        forceUnload(releaseProvider, true);
}

void AVSource::forceUnload(bool releaseProvider, bool unloadComp) {
    if (mSourceType != kAVSourceTypeTexture) {
        // Only a texture this source made is deleted; pooled textures (composition frames) go
        // back to their pool when the last holder lets go, and a provider's own texture is the
        // provider's.
        if (mMainTexture && mOwnsMainTexture) DeleteTexture(*mMainTexture);
        if (mProvider && (mSourceType != kAVSourceTypeCustom || releaseProvider)) {
            mProvider->releaseTextures();
            mProvider.reset();
        }
        // The provider's own texture goes with its render object.
        if (mTextProvider) mTextProvider->unprepare();
        mMainTexture.reset();
        mOwnsMainTexture = false;
        mCompTextureCache.clear();
        if (mSourceType == kAVSourceTypeComp && mSourceComp != nullptr && unloadComp) {
            mSourceComp->unprepare();
        }
        // A pass of the decode cache's entry stays: the entry owns it.
        if (!mRotatePassShared) dropRotatePass();
    }
    mLastTime = TimeUnit(static_cast<int64_t>(-1), 1.0);
    mLivePulledFrame = kNoFramePulled;
    mLastSourceTime = kNoSourceTime;
    mUserTextDirty = true;
    mRotatedTexture.reset();
}

AVSource::AVSource(const AVSource& other)
    : GLBase(other),
      mTimeOffset(other.mTimeOffset),
      mPlayback(other.mPlayback),
      mValid(other.mValid),
      mExtraAttribute(other.mExtraAttribute),
      mSize(other.mSize),
      mFrameRate(other.mFrameRate),
      mKey(Unique::GenerateID()),
      mMainFile(other.mMainFile),
      mResolvedMainFile(other.mResolvedMainFile),
      mConfigJson(other.mConfigJson),
      mImageSequenceFiles(other.mImageSequenceFiles),
      mResolvedSequenceFiles(other.mResolvedSequenceFiles),
      mColorFormat(other.mColorFormat),
      mFileType(other.mFileType),
      mSourceType(other.mSourceType),
      mColor(other.mColor),
      mManager(other.mManager) {
    if (other.mUserTextData) mUserTextData = std::make_unique<UserTextData>(*other.mUserTextData);
    mUserTextDirty = other.mUserTextDirty;
    if (other.mVideoSequenceData)
        mVideoSequenceData = std::make_unique<VideoSequenceData>(*other.mVideoSequenceData);
    mLastTime = TimeUnit(static_cast<int64_t>(-1), 1.0);
    // An image held in memory is not copied: the copy keeps the size and shows nothing.
    registerWithManager();
    if (mSourceType == kAVSourceTypeCustom) {
        mProvider = other.mProvider;
    } else if (other.mTextProvider) {
        mTextProvider = std::make_shared<TextSourceProvider>(*other.mTextProvider);
    } else if (mSourceType == kAVSourceTypeComp && other.mSourceComp != nullptr &&
               mManager != nullptr) {
        std::map<std::string, std::string> sourceIds;
        const std::string name =
            mManager->duplicateCompWithReusedSource(other.mSourceComp, sourceIds);
        RenderComp* duplicate = mManager->comp(name);
        // A composition that shows itself is shown as it is at the point of re-entry.
        setSourceComp(duplicate != nullptr ? duplicate : other.mSourceComp);
        return;
    }
    loadSourceInfo(false);
}

void AVSource::dropRotatePass() {
    if (!mRotatePassShared) delete mRotatePass;
    mRotatePass = nullptr;
    mRotatePassShared = false;
}

void AVSource::releaseSharedRotatePass() {
    if (!mRotatePassShared) return;
    mRotatePass = nullptr;
    mRotatePassShared = false;
    mRotatedTexture.reset();
}

SourceManager* AVSource::sourceCache() const {
    return mManager != nullptr ? mManager->sourceManager() : nullptr;
}

void AVSource::registerWithCache() {
    if (mSourceType != kAVSourceTypeFile) return;
    if (SourceManager* cache = sourceCache()) cache->addSource(this);
}

AVSource::~AVSource() {
    if (mLandmarkGraph != nullptr) {
        // Destroyed without stopping it first: the graph goes with the source.
        if (auto destroy = faceLandmarkFunctions().destroyGraph) destroy(mLandmarkGraph);
        mLandmarkGraph = nullptr;
    }
    forceUnload(true, false);
    if (mManager != nullptr && mManager->sourceManager() != nullptr) {
        mManager->sourceManager()->deleteSource(mKey);
    }
    std::free(mImageData);
    mImageData = nullptr;
}

}  // namespace Tolvane::Core
