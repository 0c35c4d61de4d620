/*
 * Keeps the process-wide decoder factory in one slot and makes decoders through it.
 */
#include "Render/Sources/VideoFrameDecoder.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<VideoFrameDecoderFactory> gFactory{"video decoder"};
}  // namespace

VideoFrameDecoderFactory setVideoFrameDecoderFactory(VideoFrameDecoderFactory factory) {
    return gFactory.install(factory);
}

std::unique_ptr<VideoFrameDecoder> makeVideoFrameDecoder(const std::string& path, void* glContext) {
    // The local copy lets the null test and the call use the same pointer.
    VideoFrameDecoderFactory factory = gFactory.require("cannot read ", path.c_str());
    return factory ? factory(path, glContext) : nullptr;
}

}  // namespace Tolvane::Core
