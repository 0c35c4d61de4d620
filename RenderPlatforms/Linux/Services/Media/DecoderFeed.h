// A media reader's packet-feeding state between calls to MediaInput::feedDecoder.
#pragma once

namespace Tolvane::Core {

struct DecoderFeed {
    // Undecodable packets in a row after which a track is given up.
    static constexpr int kMaxBadPackets = 64;

    bool demuxerEnded = false;  // the file has no more packets; the decoder was told so
    int badPackets = 0;         // undecodable packets in a row
};

}  // namespace Tolvane::Core
