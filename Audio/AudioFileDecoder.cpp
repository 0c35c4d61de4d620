/*
 * Keeps the process-wide decoder factory in one slot: installing exchanges the function pointer,
 * and making a decoder fetches and calls it, giving null when there is none.
 */
#include "Audio/AudioFileDecoder.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Audio {

namespace {
Core::ServiceSlot<AudioFileDecoderFactory> gFactory{"audio file decoder"};
}  // namespace

AudioFileDecoderFactory setAudioFileDecoderFactory(AudioFileDecoderFactory factory) {
    return gFactory.install(factory);
}

std::unique_ptr<AudioFileDecoder> makeAudioFileDecoder() {
    AudioFileDecoderFactory factory = gFactory.require("audio files cannot be read");
    return factory ? factory() : nullptr;
}

}  // namespace Tolvane::Audio
