/*
 * Makes media files in memory whose opening bytes look genuine while the rest does not live up to
 * them. One is a real PNG truncated inside its data, the other a WAV written field by field around
 * a fixed block of zero samples.
 */
#include "support/HostileMedia.h"

#include <cstdint>

#include "support/ImageSamples.h"

namespace HostileMedia {

namespace {

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string pngCutShort() {
    // Two colours in a pattern without repeats deflate poorly: the file is well over 200 bytes.
    ImageSamples::Picture picture;
    // The fixed seed makes the same file on every run.
    uint32_t seed = 12345;
    for (int i = 0; i < 64 * 48; ++i) {
        seed = seed * 1103515245u + 12345u;
        picture.push_back((seed >> 16) & 1 ? ImageSamples::Rgba{255, 0, 0, 255}
                                           : ImageSamples::Rgba{0, 0, 255, 255});
    }
    return ImageSamples::palettePng(picture, 64, 48).substr(0, 200);
}

std::string wavClaimingChannels(int channels) {
    const uint32_t dataBytes = 4096;
    const uint32_t rate = 44100;
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    putLittleEndian(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2);  // PCM
    putLittleEndian(wav, static_cast<uint32_t>(channels), 2);
    putLittleEndian(wav, rate, 4);
    putLittleEndian(wav, rate * 2 * static_cast<uint32_t>(channels), 4);  // bytes a second
    // Kept to 16 bits like the channel count: 40000 channels give 80000, stored as 14464.
    putLittleEndian(wav, static_cast<uint32_t>(channels) * 2, 2);         // bytes a frame
    putLittleEndian(wav, 16, 2);
    wav += "data";
    putLittleEndian(wav, dataBytes, 4);
    wav.append(dataBytes, '\0');
    return wav;
}

}  // namespace HostileMedia
