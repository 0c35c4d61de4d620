// Creation of the libswresample contexts of the audio reader and the movie writer, so both mix
// channels the same way: downmixes keep the level of their loudest input rather than adding
// channels up, and a mono source is copied at full level into every output channel (as the
// audio engine's own file reader does), not spread at -3 dB.
#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

namespace Tolvane::Core {

// A ready resampler, or null (with the FFmpeg error in *error when given).
SwrContext* createAudioResampler(const AVChannelLayout& inLayout, AVSampleFormat inFormat,
                                 int inRate, int outChannels, AVSampleFormat outFormat, int outRate,
                                 int* error = nullptr);

}  // namespace Tolvane::Core
