/*
 * Builds the general reads on the virtual readSamples. The integer-pointer read does the
 * groundwork: it zeros what lies before sample 0, asks readSamples for the rest and fills
 * destination channels the file lacks. The float and buffer overloads and the level scan go
 * through it, and samples delivered as integers are scaled afterwards, in place or, in the scan,
 * on the extremes alone.
 */
#include "Audio/AudioReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tolvane::Audio {

namespace {
// Block size of the level scan.
constexpr int kLevelBlockSize = 4096;
// Scale of integer samples: full scale is 2^31.
constexpr float kIntToFloat = 1.0f / 2147483648.0f;

// Converts in place, reading the integer's bits through memcpy because the storage is declared
// float; 2^30 becomes 0.5. A sample must pass through once: a second pass would take the bits of a
// float for an integer.
void convertIntsToFloats(float* data, int numSamples) {
    for (int i = 0; i < numSamples; ++i) {
        int value;
        std::memcpy(&value, data + i, sizeof value);
        data[i] = static_cast<float>(value) * kIntToFloat;
    }
}
}  // namespace

bool AudioReader::read(int* const* destChannels, int numDestChannels, int64_t startSampleInSource,
                       int numSamplesToRead, bool fillLeftoverChannelsWithCopies) {
    if (numSamplesToRead <= 0) return true;
    const int totalSamples = numSamplesToRead;
    int startOffsetInDest = 0;

    if (startSampleInSource < 0) {
        // A read of 256 samples from -100 writes 100 zeros, then asks for 156 samples from 0 at
        // destination offset 100.
        const int silence =
            static_cast<int>(std::min<int64_t>(-startSampleInSource, numSamplesToRead));
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c], 0, sizeof(int) * static_cast<size_t>(silence));
        startOffsetInDest = silence;
        numSamplesToRead -= silence;
        startSampleInSource = 0;
    }
    if (numSamplesToRead <= 0) return true;

    const int fileChannels = std::min(numDestChannels, numChannels);
    if (!readSamples(const_cast<int**>(destChannels), fileChannels, startOffsetInDest,
                     startSampleInSource, numSamplesToRead))
        return false;

    if (numDestChannels > numChannels) {
        const int* lastFull = nullptr;
        // Looks backwards for the last file channel the caller supplied, since a pointer may be
        // null. The copy spans totalSamples from the start of the destination, so zeros written
        // for negative positions are carried along.
        for (int c = fileChannels - 1; c >= 0 && lastFull == nullptr; --c)
            lastFull = destChannels[c];
        for (int c = std::max(0, numChannels); c < numDestChannels; ++c) {
            if (destChannels[c] == nullptr) continue;
            if (fillLeftoverChannelsWithCopies && lastFull != nullptr)
                std::memcpy(destChannels[c], lastFull,
                            sizeof(int) * static_cast<size_t>(totalSamples));
            else
                std::memset(destChannels[c], 0, sizeof(int) * static_cast<size_t>(totalSamples));
        }
    }
    return true;
}

bool AudioReader::read(float* const* destChannels, int numDestChannels, int64_t startSampleInSource,
                       int numSamplesToRead) {
    auto* const* asInts = reinterpret_cast<int* const*>(destChannels);
    if (!read(asInts, numDestChannels, startSampleInSource, numSamplesToRead, false)) return false;
    // Zeros written for negative positions or extra channels also pass through here unharmed, as
    // integer 0 becomes 0.0f.
    if (!usesFloatingPointData)
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr) convertIntsToFloats(destChannels[c], numSamplesToRead);
    return true;
}

void AudioReader::read(AudioBuffer<float>* buffer, int startInDestBuffer, int numSamples,
                       int64_t readerStartSample, bool useReaderLeftChan, bool useReaderRightChan) {
    if (buffer == nullptr || numSamples <= 0) return;
    const int bufferChannels = buffer->getNumChannels();
    if (bufferChannels <= 0) return;

    // With more than two channels both flags are ignored; file channels map one to one and the
    // last is copied into the surplus.
    if (bufferChannels > 2) {
        std::vector<int*> channels(static_cast<size_t>(bufferChannels));
        for (int c = 0; c < bufferChannels; ++c)
            channels[static_cast<size_t>(c)] =
                reinterpret_cast<int*>(buffer->getWritePointer(c, startInDestBuffer));
        read(channels.data(), bufferChannels, readerStartSample, numSamples, true);
        if (!usesFloatingPointData)
            for (int c = 0; c < bufferChannels; ++c)
                convertIntsToFloats(buffer->getWritePointer(c, startInDestBuffer), numSamples);
        return;
    }

    int* left = reinterpret_cast<int*>(buffer->getWritePointer(0, startInDestBuffer));
    int* right = bufferChannels > 1
                     ? reinterpret_cast<int*>(buffer->getWritePointer(1, startInDestBuffer))
                     : nullptr;
    int* pair[2] = {nullptr, nullptr};
    // Equal flags, even both false, read the channels straight across. With one flag set, the
    // chosen file channel goes to the buffer's first channel; a mono file supplies its single
    // channel whichever flag is set.
    if (useReaderLeftChan == useReaderRightChan) {
        pair[0] = left;
        pair[1] = numChannels > 1 ? right : nullptr;
    } else if (useReaderLeftChan || numChannels == 1) {
        pair[0] = left;
    } else {
        pair[1] = left;  // the file's second channel lands in the buffer's first
    }
    read(pair, 2, readerStartSample, numSamples, true);

    // In each of these cases the buffer's first channel holds the samples; copying before the
    // conversion lets both channels be scaled once.
    if (bufferChannels == 2 && (pair[0] == nullptr || pair[1] == nullptr))
        std::memcpy(right, left, sizeof(float) * static_cast<size_t>(numSamples));
    if (!usesFloatingPointData)
        for (int c = 0; c < bufferChannels; ++c)
            convertIntsToFloats(buffer->getWritePointer(c, startInDestBuffer), numSamples);
    buffer->setNotClear();
}

void AudioReader::readMaxLevels(int64_t startSample, int64_t numSamples, Range<float>* results,
                                int numChannelsToRead) {
    for (int c = 0; c < numChannelsToRead; ++c) results[c] = Range<float>();
    if (numSamples <= 0 || numChannelsToRead <= 0) return;

    const int blockSize = static_cast<int>(std::min<int64_t>(numSamples, kLevelBlockSize));
    AudioBuffer<float> scratch(numChannelsToRead, blockSize);
    bool first = true;
    while (numSamples > 0) {
        const int count = static_cast<int>(std::min<int64_t>(numSamples, blockSize));
        // 10,000 samples are scanned as 4,096, 4,096 and 1,808. A failed read ends the scan and
        // keeps the ranges gathered so far.
        if (!read(reinterpret_cast<int* const*>(scratch.getArrayOfWritePointers()),
                  numChannelsToRead, startSample, count, false))
            break;
        for (int c = 0; c < numChannelsToRead; ++c) {
            float low, high;
            if (usesFloatingPointData) {
                const float* data = scratch.getReadPointer(c);
                const auto minmax = std::minmax_element(data, data + count);
                low = *minmax.first;
                high = *minmax.second;
            } else {
                // Extremes are found on the raw integers, so just two values per channel and block
                // need scaling.
                const auto* data = reinterpret_cast<const int*>(scratch.getReadPointer(c));
                const auto minmax = std::minmax_element(data, data + count);
                low = static_cast<float>(*minmax.first) * kIntToFloat;
                high = static_cast<float>(*minmax.second) * kIntToFloat;
            }
            // The first block replaces the default ranges; merging with them could pull their
            // bounds into the result.
            if (first) {
                results[c] = {low, high};
            } else {
                results[c].start = std::min(results[c].start, low);
                results[c].end = std::max(results[c].end, high);
            }
        }
        first = false;
        startSample += count;
        numSamples -= count;
    }
}

}  // namespace Tolvane::Audio
