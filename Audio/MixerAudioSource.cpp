/*
 * Mixes by letting the first input render straight into the output, then rendering each further
 * input into mSumBuffer and adding it on top. mLock guards the input list, the prepared rate and
 * block size, and the track ids. A prepared rate of 0 means the mixer is not prepared, so inputs
 * added then wait for prepareToPlay. The track ids are a separate list that adding or removing
 * inputs does not touch.
 */
#include "Audio/MixerAudioSource.h"

#include <algorithm>

#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

MixerAudioSource::~MixerAudioSource() { removeAllInputs(); }

void MixerAudioSource::addInputSource(AudioSource* newInput, bool /*deleteWhenRemoved*/) {
    if (newInput == nullptr) return;
    double rate;
    int blockSize;
    {
        ScopedLock lock(mLock);
        rate = mPreparedRate;
        blockSize = mPreparedBlockSize;
    }
    // If the mixer is already running, the input is prepared before it joins the list, so a block
    // cannot pull from it too early. The call is made without the lock, so slow preparation does
    // not hold up rendering.
    if (rate > 0) newInput->prepareToPlay(blockSize, rate);
    ScopedLock lock(mLock);
    mInputs.push_back(newInput);
}

void MixerAudioSource::removeInputSource(AudioSource* input) {
    if (input == nullptr) return;
    bool wasInput;
    {
        ScopedLock lock(mLock);
        auto found = std::find(mInputs.begin(), mInputs.end(), input);
        wasInput = found != mInputs.end();
        if (wasInput) mInputs.erase(found);
    }
    input->releaseResources();
    // Only a pointer found in the list is owned, so only that is deleted.
    if (wasInput) delete input;
}

void MixerAudioSource::removeAllInputs() {
    std::vector<AudioSource*> removed;
    {
        ScopedLock lock(mLock);
        // Swapping empties the list in one short locked step; from then on no block can reach the
        // inputs being deleted.
        removed.swap(mInputs);
    }
    for (AudioSource* input : removed) {
        input->releaseResources();
        delete input;
    }
}

int MixerAudioSource::getNumInputs() const {
    ScopedLock lock(mLock);
    return static_cast<int>(mInputs.size());
}

void MixerAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    mSumBuffer.setSize(2, samplesPerBlockExpected);
    ScopedLock lock(mLock);
    mPreparedRate = sampleRate;
    mPreparedBlockSize = samplesPerBlockExpected;
    for (AudioSource* input : mInputs) input->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void MixerAudioSource::releaseResources() {
    ScopedLock lock(mLock);
    for (AudioSource* input : mInputs) input->releaseResources();
    mSumBuffer.setSize(2, 0);
    mPreparedRate = 0;
    mPreparedBlockSize = 0;
}

void MixerAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(mLock);
    if (mInputs.empty()) {
        info.clearActiveBufferRegion();
        return;
    }
    mInputs.front()->getNextAudioBlock(info);
    // With one input the output is already complete. With no buffer there is nothing to add into.
    if (mInputs.size() < 2 || info.buffer == nullptr) return;

    const int channels = std::max(1, info.buffer->getNumChannels());
    const int length = info.buffer->getNumSamples();
    // The scratch takes the full length of the output buffer, not just this block's numSamples, so
    // varying block lengths within one buffer cause no resizing.
    if (mSumBuffer.getNumChannels() != channels || mSumBuffer.getNumSamples() != length)
        mSumBuffer.setSize(channels, length, false, false, true);

    // Scratch audio starts at 0 while the output starts at info.startSample, which is why addFrom
    // gets two different offsets.
    const AudioSourceChannelInfo scratch(&mSumBuffer, 0, info.numSamples);
    for (size_t i = 1; i < mInputs.size(); ++i) {
        mInputs[i]->getNextAudioBlock(scratch);
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->addFrom(c, info.startSample, mSumBuffer, c, 0, info.numSamples);
    }
}

bool MixerAudioSource::containsTrack(const std::string& trackId) const {
    ScopedLock lock(mLock);
    return std::find(mTrackIds.begin(), mTrackIds.end(), trackId) != mTrackIds.end();
}

void MixerAudioSource::addTrackId(const std::string& trackId) {
    ScopedLock lock(mLock);
    mTrackIds.push_back(trackId);
}

void MixerAudioSource::removeTrackId(const std::string& trackId) {
    ScopedLock lock(mLock);
    auto found = std::find(mTrackIds.begin(), mTrackIds.end(), trackId);
    // Only the first match goes: an id added twice must be removed twice before containsTrack
    // returns false.
    if (found != mTrackIds.end()) mTrackIds.erase(found);
}

}  // namespace Tolvane::Audio
