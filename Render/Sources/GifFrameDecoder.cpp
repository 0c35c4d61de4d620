/*
 * Makes GIF decoders through a factory kept in a process-wide slot. The result is null without a
 * factory, and even a decoder that was made may report itself invalid.
 */
#include "Render/Sources/GifFrameDecoder.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<GifFrameDecoderFactory> gFactory{"GIF decoder"};
}  // namespace

GifFrameDecoderFactory setGifFrameDecoderFactory(GifFrameDecoderFactory factory) {
    return gFactory.install(factory);
}

std::unique_ptr<GifFrameDecoder> makeGifFrameDecoder(const std::string& path, bool decode) {
    GifFrameDecoderFactory factory = gFactory.require("cannot read ", path.c_str());
    return factory ? factory(path, decode) : nullptr;
}

}  // namespace Tolvane::Core
