// One entry of the decode cache: a media file (or file list) shared by every media source that
// shows it. It owns the file's two decoders (one for background tasks, which synchronous loads
// share while no task uses it, and one for synchronous loads while a task does), the
// quarter-turn pass of a rotated video and the decoded frames, keyed by
// SourceFrameKey.
//
// Locks (held by the SourceManager): users, requested and weight under the manager's weight
// lock; frames under its data lock; provider under providerLock and syncProvider under
// syncProviderLock. Lock order: weight, data, decoder. The description fields (kind, paths, size,
// rate, sequence, image bytes) are written once at registration and only read afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Render/GPU/ColorFormat.h"
#include "Render/Sources/AVFileType.h"
#include "Render/Sources/SourceFrameKey.h"
#include "Render/Sources/TLPixelData.h"
#include "Render/Sources/VideoSequenceData.h"

namespace Tolvane::Core {

class BaseVideoSourceProvider;
class RotateRenderPass;
class VideoSequenceDelegate;

class SourceData {
public:
    SourceData();
    ~SourceData();
    SourceData(const SourceData&) = delete;
    SourceData& operator=(const SourceData&) = delete;

    bool isVideoLike() const {
        return fileType == kAVFileTypeVideo || fileType == kAVFileTypeVideoSequence;
    }
    // Bytes of one decoded frame of this entry.
    int64_t frameByteSize() const;

    std::map<std::string, int> users;
    AVFileType fileType = kAVFileTypeNone;
    std::vector<std::string> paths;
    std::map<int64_t, std::shared_ptr<TLPixelData>> frames;
    SourceFrameRequests requested;
    // The keys the running background video task will decode (under the data lock); the
    // drawing thread waits for such a frame rather than decoding it a second time.
    SourceFrameRequests taskKeys;
    int64_t weight = 0;
    bool valid = true;
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0.0;
    double duration = 0.0;
    float pixelAspectRatio = 1.0f;
    // An in-memory image (a copy of the media source's bytes).
    std::vector<uint8_t> imageData;
    std::mutex providerLock;
    std::mutex syncProviderLock;
    // A background task is decoding this entry; unloading clears it, which stops the task.
    std::atomic<bool> loading{false};
    // A task that opens the background decoder ahead of the first request is queued or
    // running (cleared when it ends or is dropped); the drawing thread then waits for that
    // decoder rather than opening the file a second time.
    std::atomic<bool> openingAhead{false};
    // The source time the read-ahead task reads: where the tree is expected to draw the file
    // first, 0 when that is unknown. It may still change (under the cache's data lock) until
    // the task takes it and sets aheadTaken.
    double aheadSeconds = 0.0;
    bool aheadTaken = false;
    ColorFormat colorFormat = ColorFormatNone;
    std::unique_ptr<BaseVideoSourceProvider> provider;
    std::unique_ptr<BaseVideoSourceProvider> syncProvider;
    // Made on the drawing thread with the tree's GL state; destroyed with the entry.
    RotateRenderPass* rotatePass = nullptr;
    std::unique_ptr<VideoSequenceData> sequenceData;
    VideoSequenceDelegate* sequenceDelegate = nullptr;
    std::atomic<bool> matting{false};
    // The drawing thread could not decode a frame of the file, also after the cache gave back
    // everything it held and tried again: the file is left out of the frames from then on (no
    // task or request decodes it any more).
    std::atomic<bool> lost{false};
};

}  // namespace Tolvane::Core
