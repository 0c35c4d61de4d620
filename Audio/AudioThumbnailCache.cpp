/*
 * Turns waveform summaries into bytes with AudioThumbnail's own saveTo and loadFrom, and finds
 * them again by comparing hashes. The entries sit in a list guarded by one lock, and each carries
 * the time by which the one to replace is chosen. Loading copies the bytes under the lock and
 * parses them after it is released; storing writes into the entry with the lock held and then
 * calls the hook for other storage.
 */
#include "Audio/AudioThumbnailCache.h"

#include <algorithm>
#include <chrono>

#include "Audio/AudioThumbnail.h"
#include "Audio/MemoryInputStream.h"
#include "Audio/MemoryOutputStream.h"
#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

// At least one slot is kept even when 0 or less is asked for, so the replacing branch of
// storeThumb has an entry to choose from.
AudioThumbnailCache::AudioThumbnailCache(int maxNumThumbsToStore)
    : TimeSliceThread("thumb cache"), mMaxNumThumbsToStore(std::max(1, maxNumThumbsToStore)) {
    startThread();
}

AudioThumbnailCache::~AudioThumbnailCache() {
    clear();
    stopThread(2000);
}

// A steady clock does not jump when the system time is changed, so ages stay comparable.
int64_t AudioThumbnailCache::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AudioThumbnailCache::Entry* AudioThumbnailCache::find(int64_t hash) {
    for (auto it = mThumbs.rbegin(); it != mThumbs.rend(); ++it) {
        if ((*it)->hash == hash) return it->get();
    }
    return nullptr;
}

bool AudioThumbnailCache::loadThumb(AudioThumbnail& thumb, int64_t hash) {
    MemoryBlock copy;
    {
        ScopedLock lock(mLock);
        Entry* entry = find(hash);
        // The hook runs with mLock still held.
        if (entry == nullptr) return loadNewThumb(thumb, hash);
        entry->lastUsed = nowMs();
        copy = entry->data;
    }
    MemoryInputStream input(copy, false);
    return thumb.loadFrom(input);
}

void AudioThumbnailCache::storeThumb(const AudioThumbnail& thumb, int64_t hash) {
    {
        ScopedLock lock(mLock);
        Entry* entry = find(hash);
        if (entry == nullptr) {
            auto made = std::make_unique<Entry>();
            made->hash = hash;
            made->lastUsed = nowMs();
            entry = made.get();
            if (static_cast<int>(mThumbs.size()) < mMaxNumThumbsToStore) {
                mThumbs.push_back(std::move(made));
            } else {
                // The least recently used entry makes room (scanning from the last one, only a
                // strictly older entry replaces the choice).
                size_t oldest = mThumbs.size() - 1;
                for (size_t i = mThumbs.size(); i-- > 0;) {
                    if (mThumbs[i]->lastUsed < mThumbs[oldest]->lastUsed) oldest = i;
                }
                // The pointer in entry stays good, since the move hands over ownership and leaves
                // the Entry where it is.
                mThumbs[oldest] = std::move(made);
            }
        }
        MemoryOutputStream output(entry->data, false);
        thumb.saveTo(output);
    }
    saveNewlyFinishedThumbnail(thumb, hash);
}

void AudioThumbnailCache::removeThumb(int64_t hash) {
    ScopedLock lock(mLock);
    for (auto it = mThumbs.begin(); it != mThumbs.end(); ++it) {
        if ((*it)->hash == hash) {
            mThumbs.erase(it);
            return;
        }
    }
}

void AudioThumbnailCache::clear() {
    ScopedLock lock(mLock);
    mThumbs.clear();
}

int AudioThumbnailCache::numStored() const {
    ScopedLock lock(mLock);
    return static_cast<int>(mThumbs.size());
}

void AudioThumbnailCache::saveNewlyFinishedThumbnail(const AudioThumbnail& thumb, int64_t hash) {
    (void)thumb;
    (void)hash;
}

bool AudioThumbnailCache::loadNewThumb(AudioThumbnail& thumb, int64_t hash) {
    (void)thumb;
    (void)hash;
    return false;
}

}  // namespace Tolvane::Audio
