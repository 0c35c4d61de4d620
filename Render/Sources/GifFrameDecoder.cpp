#include "Render/Sources/GifFrameDecoder.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {
std::atomic<GifFrameDecoderFactory> gFactory{nullptr};
}  // namespace

GifFrameDecoderFactory setGifFrameDecoderFactory(GifFrameDecoderFactory factory) {
    return gFactory.exchange(factory);
}

std::unique_ptr<GifFrameDecoder> makeGifFrameDecoder(const std::string& path, bool decode) {
    GifFrameDecoderFactory factory = gFactory.load();
    if (!factory) {
        ZELogError("no GIF decoder is installed: cannot read %s", path.c_str());
        return nullptr;
    }
    return factory(path, decode);
}

}  // namespace Tolvane::Core
