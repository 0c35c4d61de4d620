// The multi-track mixer of one render tree. Every sound of a template is one track; each track
// plays through its own chain (reader → subsection → looping reader source → transport) and the
// mixer sums the transports. Consumers pull blocks: the device output during preview, the
// exporter once per rendered frame (44100 / frame rate samples, playhead set to 0 first).
//
// Times on the manager's side are output samples at sampleRate (the playhead, the mix length);
// track times are float seconds.
//
// Threads: getNextAudioBlock runs on the consumer's thread and holds the manager's lock for the
// whole block. Track operations come from the application's threads; those documented as
// "no lock" must not run concurrently with addTrack, removeTrack or removeAllTracks. A small pool
// of "audio buffer" threads fills the tracks' read-ahead, each track served by one of them (the
// tracks are dealt out in turn), so that several files decode at once for consumers faster than
// real time. Lock order: manager, mixer, transport, speed stage, resampler, read-ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioSource.h"
#include "Audio/AudioTrack.h"
#include "Audio/AudioTrackInfo.h"
#include "Audio/CriticalSection.h"
#include "Audio/MixerAudioSource.h"
#include "Audio/TimeSliceThread.h"

namespace Tolvane::Audio {

class AudioReader;

class AudioTrackManager : public AudioSource {
public:
    static constexpr double SAMPLERATE = 44100.0;
    static constexpr int CHANNELCOUNT = 2;

    AudioTrackManager();
    ~AudioTrackManager() override;

    AudioTrackManager(const AudioTrackManager&) = delete;
    AudioTrackManager& operator=(const AudioTrackManager&) = delete;

    // Builds a track; returns its id, or "" when the description is rejected or the file cannot
    // be read. A given reader is owned from here on (deleted on rejection).
    std::string addTrack(const AudioTrackInfo& info, AudioReader* reader = nullptr);
    // A whole-file track starting at startSecond.
    std::string addTrack(const std::string& path, float startSecond);
    void removeTrack(const std::string& id);
    void removeAllTracks();
    // The records themselves (no lock).
    std::vector<AudioTrack>& allTracks() { return mTracks; }
    AudioTrack* getTrackInfo(const std::string& id);
    // Stores a new description; the reader chain is not rebuilt (path and clip changes keep the
    // range the track was built with). False when the description is rejected.
    bool updateTrackInfo(const std::string& id, const AudioTrackInfo& info);
    // Ends the track offset seconds after its in point and adds the rest as a new track; returns
    // the new track's own id, or "" when the offset is not inside the window.
    std::string splitTrack(const std::string& id, float offset);
    // Adds a copy of the description (without volume ranges) under a new id.
    std::string copyTrack(const std::string& id);
    // Shifts the whole window (start, in and out points) so that the in point lands at time.
    void moveTrackTo(const std::string& id, float time);

    void setTrackSpeed(const std::string& id, float speed);
    float getTrackSpeed(const std::string& id);
    void setTrackPitch(const std::string& id, float pitch);
    float getTrackPitch(const std::string& id);
    void setTrackGain(const std::string& id, float gain);
    float getTrackGain(const std::string& id);
    void setTrackFadeInTime(const std::string& id, float seconds);
    void setTrackFadeOutTime(const std::string& id, float seconds);
    float getTrackFadeInTime(const std::string& id);
    float getTrackFadeOutTime(const std::string& id);
    void setTrackLoop(const std::string& id, bool loop);
    bool getTrackLoop(const std::string& id);
    void setTrackStartTime(const std::string& id, float seconds);
    void setTrackInPoint(const std::string& id, float seconds);
    void setTrackOutPoint(const std::string& id, float seconds);
    // Appends a timeline range with a fixed gain; a later range wins where ranges overlap.
    void setTrackVolumeRange(const std::string& id, float startSecond, float endSecond,
                             float volume);
    void updateSubsectionReaderRange(AudioTrack* track);

    void setPosition(float seconds);
    double getCurrentPosition() const {
        return static_cast<double>(mPosition.load()) / mSampleRate;
    }
    void setTotalLength(float seconds);
    float getDuration();
    float getMaxOutPoint();
    // Take effect for tracks added and devices opened afterwards.
    void setSampleRate(int sampleRate) { mSampleRate = sampleRate; }
    void setChannelCount(int channelCount) { mChannelCount = channelCount; }
    double getSampleRate() const noexcept { return mSampleRate; }
    int getChannelCount() const noexcept { return mChannelCount; }
    bool hasEnded() const noexcept { return mEnded.load(); }
    bool isPlaying() const noexcept { return mPlaying.load(std::memory_order_acquire); }

    static bool isAudioValid(const std::string& path, float* seconds);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    // A block whose mix throws is cleared and still moves the playhead before the exception goes
    // on to the consumer: its time passes as silence.
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void start();
    // Lets the next block fade out, waiting up to about a second for the consumer to render it.
    void stop();

private:
    AudioTrack* trackFromID(const std::string& id);
    static bool isRejected(const AudioTrackInfo& info);
    int64_t mixEndSamples();
    float trackLengthSeconds(const AudioTrack& track) const;
    // The read-ahead thread of the next track (started on first use).
    TimeSliceThread* nextBufferThread();

    MixerAudioSource mMixer;
    double mSampleRate = SAMPLERATE;
    int mChannelCount = CHANNELCOUNT;
    std::atomic<bool> mPlaying{false};
    std::atomic<bool> mStopped{true};
    std::atomic<bool> mEnded{false};
    int64_t mTotalLength = -1;
    std::atomic<int64_t> mPosition{0};
    int64_t mNextPosition = 0;
    std::vector<AudioTrack> mTracks;
    CriticalSection mLock;
    std::vector<std::unique_ptr<TimeSliceThread>> mBufferThreads;
    size_t mNextBufferThread = 0;
};

}  // namespace Tolvane::Audio
