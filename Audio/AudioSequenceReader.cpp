#include "Audio/AudioSequenceReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Audio/AudioFileReader.h"

namespace Tolvane {
namespace Audio {

namespace {
bool canOpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}
}  // namespace

AudioSequenceReader::AudioSequenceReader(AudioSequenceData& data) {
    if (!data.isValid()) return;
    double total = 0;
    for (const AudioSequenceData::AudioData& item : data.items) {
        if (item.duration <= 0) continue;
        segmentStarts_[static_cast<int64_t>(total * static_cast<double>(data.sampleRate))] = item.path;
        total += item.duration;
    }
    totalDuration_ = total;
    sampleRate = static_cast<double>(data.sampleRate);
    lengthInSamples = static_cast<int64_t>(total * sampleRate);
    numChannels = data.numChannels;
    usesFloatingPointData = true;
}

bool AudioSequenceReader::readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      int64_t startSampleInFile, int numSamples) {
    if (segmentStarts_.empty()) return false;
    bool ok = true;
    while (numSamples > 0) {
        // The segment holding the start, and how much of the request it covers.
        auto next = segmentStarts_.upper_bound(startSampleInFile);
        int count = numSamples;
        if (next != segmentStarts_.end())
            count = static_cast<int>(std::min<int64_t>(numSamples, next->first - startSampleInFile));
        ok = readFromSegment(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, count) && ok;
        startOffsetInDestBuffer += count;
        startSampleInFile += count;
        numSamples -= count;
    }
    return ok;
}

bool AudioSequenceReader::readFromSegment(int** destChannels, int numDestChannels, int offset, int64_t start,
                                          int numSamples) {
    auto segment = segmentStarts_.upper_bound(start);
    int64_t localStart = start;
    if (segment != segmentStarts_.begin()) {
        --segment;
        localStart = start - segment->first;
    }

    if (segment->second != currentPath_ || currentReader_ == nullptr) {
        currentReader_.reset();
        currentPath_ = segment->second;
        if (canOpenForReading(currentPath_)) {
            auto reader = std::make_unique<AudioFileReader>(currentPath_);
            if (reader->valid()) currentReader_ = std::move(reader);
        }
    }
    if (currentReader_ == nullptr) {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c] + offset, 0, sizeof(float) * static_cast<size_t>(numSamples));
        return false;
    }
    return currentReader_->readSamples(destChannels, numDestChannels, offset, localStart, numSamples);
}

}  // namespace Audio
}  // namespace Tolvane
