// Keeps the saved form of a bounded number of waveform summaries, keyed by a 64-bit hash of their
// sound, and runs the background thread ("thumb cache") that reads sounds for them. When full, a
// new entry takes the place of the least recently used one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Audio/CriticalSection.h"
#include "Audio/MemoryBlock.h"
#include "Audio/TimeSliceThread.h"

namespace Tolvane::Audio {

class AudioThumbnail;

class AudioThumbnailCache : public TimeSliceThread {
public:
    explicit AudioThumbnailCache(int maxNumThumbsToStore);
    ~AudioThumbnailCache() override;  // clears and stops the thread (within 2 s)
    AudioThumbnailCache(const AudioThumbnailCache&) = delete;
    AudioThumbnailCache& operator=(const AudioThumbnailCache&) = delete;

    // Loads the stored summary of the hash into the thumbnail; false when none is stored (and
    // loadNewThumb declines).
    bool loadThumb(AudioThumbnail& thumb, int64_t hash);
    // Saves the thumbnail under the hash.
    void storeThumb(const AudioThumbnail& thumb, int64_t hash);
    void removeThumb(int64_t hash);
    void clear();
    int numStored() const;

protected:
    // Hooks for caches that keep summaries elsewhere too; nothing here.
    virtual void saveNewlyFinishedThumbnail(const AudioThumbnail& thumb, int64_t hash);
    virtual bool loadNewThumb(AudioThumbnail& thumb, int64_t hash);

private:
    struct Entry {
        int64_t hash = 0;
        int64_t lastUsed = 0;
        MemoryBlock data;
    };
    Entry* find(int64_t hash);
    static int64_t nowMs();

    std::vector<std::unique_ptr<Entry>> mThumbs;
    CriticalSection mLock;
    int mMaxNumThumbsToStore;
};

}  // namespace Tolvane::Audio
