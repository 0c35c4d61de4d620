#include "Audio/AudioFileDecoder.h"

#include <atomic>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Audio {

namespace {
std::atomic<AudioFileDecoderFactory> gFactory{nullptr};
}  // namespace

AudioFileDecoderFactory setAudioFileDecoderFactory(AudioFileDecoderFactory factory) {
    return gFactory.exchange(factory);
}

std::unique_ptr<AudioFileDecoder> makeAudioFileDecoder() {
    AudioFileDecoderFactory factory = gFactory.load();
    if (!factory) {
        ZELogError("no audio file decoder is installed: audio files cannot be read");
        return nullptr;
    }
    return factory();
}

}  // namespace Tolvane::Audio
