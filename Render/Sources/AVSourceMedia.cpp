// Moving media of AVSource: video and GIF files and custom frame providers.
#include "Render/Sources/AVSource.h"

#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/RenderManager.h"

namespace Tolvane {
namespace Core {

void AVSource::loadMovingMediaInfo(bool gif, const std::string&, bool) {
    mFileType = gif ? kAVFileTypeGif : kAVFileTypeVideo;
    mValid = false;
    ZELogError("Unsupported file:%s", mMainFile.c_str());
}

void AVSource::loadCustomInfo(bool) { mValid = mProvider != nullptr; }

double AVSource::movingMediaLength() { return 0.0; }

TimeUnit AVSource::movingMediaDuration() { return TimeUnit(); }

double AVSource::movingMediaFrameRate() { return 0.0; }

TimeUnit AVSource::customDuration() { return TimeUnit(); }

double AVSource::customFrameRate() { return 0.0; }

void AVSource::updateCustomProvider(RenderAVLayer*, const TimeUnit&) {}

}  // namespace Core
}  // namespace Tolvane
