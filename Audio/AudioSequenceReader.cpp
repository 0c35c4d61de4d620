/*
 * Maps positions in a sequence of files to positions within one of them. The constructor turns
 * durations into a map from start sample to path; readSamples splits a request at those starts,
 * and readFromSegment serves one piece, swapping the open file when the path changes. A piece
 * whose file cannot be opened becomes zeros and makes the result false.
 */
#include "Audio/AudioSequenceReader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Audio/AudioFileReader.h"
#include "Render/Common/RegularFile.h"

namespace Tolvane::Audio {

namespace {
// A regular file that can be read; a named pipe in its place is refused without blocking.
bool canOpenForReading(const std::string& path) {
    const int fd = Core::RegularFile::openForReading(path, "audio");
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
}  // namespace

AudioSequenceReader::AudioSequenceReader(AudioSequenceData& data) {
    if (!data.isValid()) return;
    double total = 0;
    for (const AudioSequenceData::AudioData& item : data.items) {
        if (item.duration <= 0) continue;
        // Each start is truncated from the running total, so rounding does not add up over many
        // items. At 48,000 Hz, items of 1.5 s and 2 s start at 0 and 72,000, for a length of
        // 168,000.
        mSegmentStarts[static_cast<int64_t>(total * static_cast<double>(data.sampleRate))] =
            item.path;
        total += item.duration;
    }
    mTotalDuration = total;
    sampleRate = static_cast<double>(data.sampleRate);
    lengthInSamples = static_cast<int64_t>(total * sampleRate);
    numChannels = data.numChannels;
    usesFloatingPointData = true;
}

bool AudioSequenceReader::readSamples(int** destChannels, int numDestChannels,
                                      int startOffsetInDestBuffer, int64_t startSampleInFile,
                                      int numSamples) {
    if (mSegmentStarts.empty()) return false;
    bool ok = true;
    while (numSamples > 0) {
        // The segment holding the start, and how much of the request it covers.
        auto next = mSegmentStarts.upper_bound(startSampleInFile);
        int count = numSamples;
        if (next != mSegmentStarts.end())
            count =
                static_cast<int>(std::min<int64_t>(numSamples, next->first - startSampleInFile));
        // The call stands before ok so that an earlier failure does not short-circuit it and later
        // segments are still read.
        ok = readFromSegment(destChannels, numDestChannels, startOffsetInDestBuffer,
                             startSampleInFile, count) &&
             ok;
        startOffsetInDestBuffer += count;
        startSampleInFile += count;
        numSamples -= count;
    }
    return ok;
}

bool AudioSequenceReader::readFromSegment(int** destChannels, int numDestChannels, int offset,
                                          int64_t start, int numSamples) {
    auto segment = mSegmentStarts.upper_bound(start);
    int64_t localStart = start;
    // upper_bound gives the first start beyond the position, so the segment holding it is one step
    // back.
    if (segment != mSegmentStarts.begin()) {
        --segment;
        localStart = start - segment->first;
    }

    if (segment->second != mCurrentPath || mCurrentReader == nullptr) {
        // The old reader goes before the new one is made, so the two are not open together. A file
        // that failed leaves no reader and is tried again at the next read.
        mCurrentReader.reset();
        mCurrentPath = segment->second;
        if (canOpenForReading(mCurrentPath)) {
            auto reader = std::make_unique<AudioFileReader>(mCurrentPath);
            if (reader->valid()) mCurrentReader = std::move(reader);
        }
    }
    if (mCurrentReader == nullptr) {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c] + offset, 0,
                            sizeof(float) * static_cast<size_t>(numSamples));
        return false;
    }
    return mCurrentReader->readSamples(destChannels, numDestChannels, offset, localStart,
                                       numSamples);
}

}  // namespace Tolvane::Audio
