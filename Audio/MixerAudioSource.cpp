#include "Audio/MixerAudioSource.h"

#include <algorithm>

#include "Audio/ScopedLock.h"

namespace Tolvane {
namespace Audio {

MixerAudioSource::~MixerAudioSource() { removeAllInputs(); }

void MixerAudioSource::addInputSource(AudioSource* newInput, bool /*deleteWhenRemoved*/) {
    if (newInput == nullptr) return;
    double rate;
    int blockSize;
    {
        ScopedLock lock(lock_);
        rate = preparedRate_;
        blockSize = preparedBlockSize_;
    }
    if (rate > 0) newInput->prepareToPlay(blockSize, rate);
    ScopedLock lock(lock_);
    inputs_.push_back(newInput);
}

void MixerAudioSource::removeInputSource(AudioSource* input) {
    if (input == nullptr) return;
    bool wasInput;
    {
        ScopedLock lock(lock_);
        auto found = std::find(inputs_.begin(), inputs_.end(), input);
        wasInput = found != inputs_.end();
        if (wasInput) inputs_.erase(found);
    }
    input->releaseResources();
    if (wasInput) delete input;
}

void MixerAudioSource::removeAllInputs() {
    std::vector<AudioSource*> removed;
    {
        ScopedLock lock(lock_);
        removed.swap(inputs_);
    }
    for (AudioSource* input : removed) {
        input->releaseResources();
        delete input;
    }
}

int MixerAudioSource::getNumInputs() const {
    ScopedLock lock(lock_);
    return static_cast<int>(inputs_.size());
}

void MixerAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    sumBuffer_.setSize(2, samplesPerBlockExpected);
    ScopedLock lock(lock_);
    preparedRate_ = sampleRate;
    preparedBlockSize_ = samplesPerBlockExpected;
    for (AudioSource* input : inputs_) input->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void MixerAudioSource::releaseResources() {
    ScopedLock lock(lock_);
    for (AudioSource* input : inputs_) input->releaseResources();
    sumBuffer_.setSize(2, 0);
    preparedRate_ = 0;
    preparedBlockSize_ = 0;
}

void MixerAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(lock_);
    if (inputs_.empty()) {
        info.clearActiveBufferRegion();
        return;
    }
    inputs_.front()->getNextAudioBlock(info);
    if (inputs_.size() < 2 || info.buffer == nullptr) return;

    const int channels = std::max(1, info.buffer->getNumChannels());
    const int length = info.buffer->getNumSamples();
    if (sumBuffer_.getNumChannels() != channels || sumBuffer_.getNumSamples() != length)
        sumBuffer_.setSize(channels, length, false, false, true);

    const AudioSourceChannelInfo scratch(&sumBuffer_, 0, info.numSamples);
    for (size_t i = 1; i < inputs_.size(); ++i) {
        inputs_[i]->getNextAudioBlock(scratch);
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->addFrom(c, info.startSample, sumBuffer_, c, 0, info.numSamples);
    }
}

bool MixerAudioSource::containsTrack(const std::string& trackId) const {
    ScopedLock lock(lock_);
    return std::find(trackIds_.begin(), trackIds_.end(), trackId) != trackIds_.end();
}

void MixerAudioSource::addTrackId(const std::string& trackId) {
    ScopedLock lock(lock_);
    trackIds_.push_back(trackId);
}

void MixerAudioSource::removeTrackId(const std::string& trackId) {
    ScopedLock lock(lock_);
    auto found = std::find(trackIds_.begin(), trackIds_.end(), trackId);
    if (found != trackIds_.end()) trackIds_.erase(found);
}

}  // namespace Audio
}  // namespace Tolvane
