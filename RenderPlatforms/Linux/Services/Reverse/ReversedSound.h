// The sound of a clip for a reversal: its first audio track decoded into memory in full, as
// 44100 Hz stereo float samples, kept as the decoder's blocks in file order. The reversal writes
// these blocks in reverse order (see ReversedSoundWriter); the samples inside a block keep their
// order, which is what reversing by buffers means.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Core {

class ReversedSound {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    struct Block {
        size_t offset;   // first sample frame of the block in the sample store
        int frameCount;  // sample frames (one sample per channel) in the block
    };

    // Decodes the first audio track of the file. False (with error()) when the file has no
    // audio track that can be read, or when the cancel flag was raised; what a damaged file
    // yields up to the damage is kept. expectedSeconds sizes the store up front (0: unknown).
    bool read(const std::string& path, const std::atomic<bool>& cancelled,
              double expectedSeconds = 0);
    // Adds one block of interleaved stereo samples (the reader's step; also for building a
    // sound by hand).
    void appendBlock(const float* interleaved, int frameCount);
    void clear();

    bool empty() const { return mBlocks.empty(); }
    size_t blockCount() const { return mBlocks.size(); }
    const Block& block(size_t index) const { return mBlocks[index]; }
    // The interleaved samples of a block.
    const float* samples(const Block& block) const {
        return mSamples.data() + block.offset * kChannels;
    }
    int64_t totalFrames() const { return mTotalFrames; }
    const std::string& error() const { return mError; }

private:
    std::vector<float> mSamples;
    std::vector<Block> mBlocks;
    int64_t mTotalFrames = 0;
    std::string mError;
};

}  // namespace Tolvane::Core
