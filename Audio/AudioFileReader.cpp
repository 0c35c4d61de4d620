/*
 * Serves reads at any sample position from a decoder that delivers whole blocks in order.
 * readSamples compares the wanted start with mPosition, seeks when they differ, then copies from
 * the current block and calls readNextBlock whenever it runs out. mIndex and mCount track the
 * block, and mSilent turns reads into zeros until a seek succeeds.
 */
#include "Audio/AudioFileReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Tolvane::Audio {

namespace {
void zero(int** destChannels, int numDestChannels, int offset, int numSamples) {
    for (int c = 0; c < numDestChannels; ++c) {
        if (destChannels[c] != nullptr) {
            std::memset(destChannels[c] + offset, 0,
                        sizeof(float) * static_cast<size_t>(numSamples));
        }
    }
}
}  // namespace

AudioFileReader::AudioFileReader(const std::string& path)
    : AudioFileReader(makeAudioFileDecoder(), path) {}

AudioFileReader::AudioFileReader(std::unique_ptr<AudioFileDecoder> decoder, const std::string& path)
    : mDecoder(std::move(decoder)) {
    usesFloatingPointData = true;
    AudioFileFormat format;
    // An early return leaves mValid false, and readSamples tests that before it touches mDecoder,
    // which may be null here.
    if (!mDecoder || !mDecoder->open(path, format)) return;
    sampleRate = format.sampleRate;
    numChannels = format.numChannels;
    bitsPerSample = format.bitsPerSample;
    lengthInSamples = format.lengthInSamples;
    mValid = sampleRate > 0 && numChannels > 0 && lengthInSamples >= 1;
}

AudioFileReader::~AudioFileReader() = default;

void AudioFileReader::useSilence() {
    mSilent = true;
    mIndex = 0;
    mCount = -1;
}

bool AudioFileReader::readNextBlock() {
    const int count = mDecoder->readBlock(mLeft, mRight);
    if (count < 0) return false;
    if (count == 0) {
        useSilence();  // past the end
        return true;
    }
    mIndex = 0;
    mCount = count;
    return true;
}

bool AudioFileReader::readSamples(int** destChannels, int numDestChannels,
                                  int startOffsetInDestBuffer, int64_t startSampleInFile,
                                  int numSamples) {
    if (!mValid) return false;
    // mPosition is the sample the next copy would deliver: after 1,000 samples from 0, a read at
    // 1,000 goes on within the block, while one at 500 drops it and seeks.
    if (startSampleInFile != mPosition) {
        mCount = -1;
        if (mDecoder->seek(startSampleInFile)) {
            mPosition = startSampleInFile;
            mSilent = false;
        } else {
            mPosition = -1;
            useSilence();
        }
    }
    // Tested after the seek, so an empty read still positions the decoder.
    if (numSamples <= 0) return true;

    auto* left = numDestChannels > 0 ? reinterpret_cast<float*>(destChannels[0]) : nullptr;
    auto* right = numDestChannels > 1 ? reinterpret_cast<float*>(destChannels[1]) : nullptr;
    int offset = startOffsetInDestBuffer;
    while (numSamples > 0) {
        if (mSilent) {
            // Past the end, or where the file could not be positioned: zeros written straight
            // into the destination, so that silence never needs memory (a reader short of it
            // would otherwise fail every read from here on).
            zero(destChannels, numDestChannels, offset, numSamples);
            mPosition += numSamples;
            break;
        }
        if (mIndex >= mCount) {
            // readNextBlock also succeeds at the end of the audio, having set mSilent, so the loop
            // starts over rather than copying at once. On a decoding error, samples already copied
            // stay and the rest is zeroed.
            if (!readNextBlock()) {
                zero(destChannels, numDestChannels, offset, numSamples);
                return false;
            }
            continue;
        }
        const int count = std::min(numSamples, mCount - mIndex);
        const float* fromLeft = mLeft.data() + mIndex;
        // A mono file feeds both channels from mLeft, as when a two-channel sequence reaches a
        // mono file.
        const float* fromRight = (numChannels > 1 ? mRight.data() : mLeft.data()) + mIndex;
        const size_t bytes = sizeof(float) * static_cast<size_t>(count);
        if (left != nullptr) std::memcpy(left + offset, fromLeft, bytes);
        if (right != nullptr) std::memcpy(right + offset, fromRight, bytes);
        mIndex += count;
        offset += count;
        numSamples -= count;
        mPosition += count;
    }
    return true;
}

}  // namespace Tolvane::Audio
