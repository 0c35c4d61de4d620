#include "Render/Sources/VideoFrameDecoder.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {
std::atomic<VideoFrameDecoderFactory> gFactory{nullptr};
}  // namespace

VideoFrameDecoderFactory setVideoFrameDecoderFactory(VideoFrameDecoderFactory factory) {
    return gFactory.exchange(factory);
}

std::unique_ptr<VideoFrameDecoder> makeVideoFrameDecoder(const std::string& path, void* glContext) {
    VideoFrameDecoderFactory factory = gFactory.load();
    if (!factory) {
        ZELogError("no video decoder is installed: cannot read %s", path.c_str());
        return nullptr;
    }
    return factory(path, glContext);
}

}  // namespace Tolvane::Core
