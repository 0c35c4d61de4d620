// Sums any number of sources. The mixer owns its inputs: removing one releases and deletes it.
// Its lock is held for a whole block and while inputs are prepared; inputs are released and
// deleted outside it.
#pragma once

#include <string>
#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioSource.h"
#include "Audio/CriticalSection.h"

namespace Tolvane::Audio {

class MixerAudioSource : public AudioSource {
public:
    MixerAudioSource() = default;
    ~MixerAudioSource() override;

    MixerAudioSource(const MixerAudioSource&) = delete;
    MixerAudioSource& operator=(const MixerAudioSource&) = delete;

    // The mixer takes ownership whatever deleteWhenRemoved says.
    void addInputSource(AudioSource* newInput, bool deleteWhenRemoved);
    void removeInputSource(AudioSource* input);
    void removeAllInputs();
    int getNumInputs() const;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    // Answers from trackIds, which the owner may fill with the ids of the tracks it mixes.
    bool containsTrack(const std::string& trackId) const;
    void addTrackId(const std::string& trackId);
    void removeTrackId(const std::string& trackId);

private:
    std::vector<AudioSource*> mInputs;
    std::vector<std::string> mTrackIds;
    CriticalSection mLock;
    AudioBuffer<float> mSumBuffer;
    double mPreparedRate = 0;
    int mPreparedBlockSize = 0;
};

}  // namespace Tolvane::Audio
