/*
 * Checks the description of a sequence, completing it from the first file when needed, and adds up
 * its durations.
 */
#include "Render/Sources/VideoSequenceData.h"

#include "Render/Foundation/FileManager.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Sources/VideoSourceTiming.h"

namespace Tolvane::Core {

bool VideoSequenceData::isVideoValid() {
    if (videos.empty()) return false;
    if (width > 0 && height > 0 && fps > 0) return true;
    if (!FileManager::exist(videos.front().path)) return false;
    VideoSourceProvider first(videos.front().path, nullptr);
    VideoSourceMetadata& m = first.getMetadata();
    if (!m.hasVideo) return false;
    // Given values win: with width 640 and height 0, only the height is taken from the file. The
    // rotation below is overwritten regardless.
    if (width < 1) width = m.width;
    if (height < 1) height = m.height;
    if (fps <= 0) fps = MetadataFps(m);
    rotation = static_cast<int32_t>(m.rotation);
    return true;
}

double VideoSequenceData::duration() const {
    double sum = 0;
    for (const VideoData& video : videos) sum += video.duration;
    return sum;
}

}  // namespace Tolvane::Core
