// Several audio files played back to back, each for its own duration. The sample rate and
// channel count come from the first file (isValid fills them in when unknown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Audio {

struct AudioSequenceData {
    struct AudioData {
        double duration = 0;  // seconds
        std::string path;
    };

    // False without items or when the durations sum to 0; otherwise opens the first file when
    // the rate and channel count are still unknown.
    bool isValid();

    int64_t sampleRate = 0;
    int numChannels = 0;
    std::vector<AudioData> items;
};

}  // namespace Tolvane::Audio
