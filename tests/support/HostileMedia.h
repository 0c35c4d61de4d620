// Small damaged or lying media files for the tests of what a command or class refuses.
#pragma once

#include <string>

namespace HostileMedia {

// The first 200 bytes of a real 64 x 48 PNG of noise: the header reads, the pixels end early.
std::string pngCutShort();

// A 16-bit PCM WAV whose header claims `channels` channels, with a little silence.
std::string wavClaimingChannels(int channels);

}  // namespace HostileMedia
