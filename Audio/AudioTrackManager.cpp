/*
 * Plays a timeline of audio tracks as one mixed stream. Adding a track builds a chain from reader
 * through subsection and reader source to transport; the transport joins the mixer, and a record
 * in the track list keeps pointers to the chain. Edits mostly change that record, which
 * getNextAudioBlock reads under the same lock: block by block it decides which tracks sound, sets
 * their place and gain, lets the mixer fill the buffer and moves the playhead on. Starting and
 * stopping pass through two atomic flags, one for the wish to play and one for the render side's
 * answer.
 */
#include "Audio/AudioTrackManager.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "Audio/AudioFileReader.h"
#include "Audio/AudioReaderSource.h"
#include "Audio/AudioSequenceReader.h"
#include "Audio/AudioSubsectionReader.h"
#include "Audio/AudioTransportSource.h"
#include "Audio/ScopedLock.h"
#include "Audio/Thread.h"
#include "Audio/Unique.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Audio {

namespace {
// Samples each track reads ahead on its "audio buffer" thread.
constexpr int kReadAheadSamples = 32768;
// Most read-ahead threads of one manager; fewer on machines with fewer cores.
constexpr unsigned kMaxBufferThreads = 2;
// Samples over which the last block before a stop fades out.
constexpr int kStopFadeSamples = 256;
// stop() polls this often, this many times (about one second), for the render side to notice.
constexpr int kStopPolls = 500;
constexpr int kStopPollMs = 2;
}  // namespace

AudioTrackManager::AudioTrackManager() {
    ZELogInfo("Create Audio track manager");
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and the clamp still gives one
    // thread. Two cores give 1 thread, four or more give 2. They are not started here but when
    // nextBufferThread first hands them out.
    const unsigned count = std::clamp(cores / 2, 1u, kMaxBufferThreads);
    for (unsigned i = 0; i < count; ++i)
        mBufferThreads.push_back(std::make_unique<TimeSliceThread>("audio buffer"));
}

AudioTrackManager::~AudioTrackManager() {
    // The tracks go before the threads are stopped, because their transports were given these
    // threads to read ahead on.
    removeAllTracks();
    for (auto& thread : mBufferThreads) thread->stopThread(-1);
}

// Hands out the threads in turn, so that with two of them successive tracks get 0, 1, 0 and so on.
TimeSliceThread* AudioTrackManager::nextBufferThread() {
    ScopedLock lock(mLock);
    TimeSliceThread* thread = mBufferThreads[mNextBufferThread].get();
    mNextBufferThread = (mNextBufferThread + 1) % mBufferThreads.size();
    if (!thread->isThreadRunning()) thread->startThread();
    return thread;
}

AudioTrack* AudioTrackManager::trackFromID(const std::string& id) {
    for (AudioTrack& track : mTracks)
        if (track.id == id) return &track;
    return nullptr;
}

// A clipEnd of 0 or less means no end and passes the first test, so clip 5..3 is rejected while
// 5..0 is accepted. An inPoint before startTime is refused because it would lie before the first
// used sample. The negated comparisons on speed and pitch also catch NaN, which a plain "<= 0"
// would let through.
bool AudioTrackManager::isRejected(const AudioTrackInfo& info) {
    if ((info.clipEnd > 0 && info.clipEnd <= info.clipStart) || info.inPoint < info.startTime) {
        ZELogError("audio track rejected: clip %f..%f, start %f, in point %f", info.clipStart,
                   info.clipEnd, info.startTime, info.inPoint);
        return true;
    }
    // Speed and pitch divide track times; a zero or negative factor has no meaning.
    if (!(info.speed > 0) || !(info.pitch > 0)) {
        ZELogError("audio track rejected: speed %f, pitch %f", info.speed, info.pitch);
        return true;
    }
    return false;
}

// Gives the length of the used part in file time, before speed is applied, so callers divide by
// the speed themselves: 441000 samples at 44100 Hz are 10 seconds here, and at speed 2 they fill 5
// seconds of the timeline.
float AudioTrackManager::trackLengthSeconds(const AudioTrack& track) const {
    const AudioSubsectionReader* reader = track.subsectionReader;
    if (reader == nullptr || reader->sampleRate <= 0) return 0;
    return static_cast<float>(static_cast<double>(reader->lengthInSamples) / reader->sampleRate);
}

// Takes over the reader whatever the outcome: on failure it is deleted and an empty id is
// returned, so a caller must not touch it afterwards. With no reader given, one is made here. The
// chain is built before this method takes mLock for the mixer and the list, so a direct call does
// not hold up rendering while a file is opened.
std::string AudioTrackManager::addTrack(const AudioTrackInfo& info, AudioReader* reader) {
    if (isRejected(info)) {
        delete reader;
        return "";
    }
    AudioSequenceData sequence = info.sequenceData;
    if (reader == nullptr) {
        if (sequence.isValid())
            reader = new AudioSequenceReader(sequence);
        else
            reader = new AudioFileReader(info.path);
    }
    if (!reader->valid() || reader->sampleRate <= 0) {
        ZELogError("invalid audio source %s", info.path.c_str());
        delete reader;
        return "";
    }

    const double fileRate = reader->sampleRate;
    const int64_t wholeLength = reader->lengthInSamples;
    // The clip is turned from seconds into file samples at the file's own rate. At 48000 Hz, a
    // clip of 2..5 seconds gives first 96000, last 240000 and a length of 144000; the default of
    // -1 for both takes the whole file.
    const int64_t first = info.clipStart < 0 ? 0 : static_cast<int64_t>(fileRate * info.clipStart);
    const int64_t last =
        info.clipEnd <= 0 ? wholeLength : static_cast<int64_t>(fileRate * info.clipEnd);
    auto* subsection = new AudioSubsectionReader(reader, first, last - first, true);
    auto* readerSource = new AudioReaderSource(subsection, true);
    readerSource->setLooping(info.loop);

    auto* transport = new AudioTransportSource();
    transport->setSource(readerSource, kReadAheadSamples, nextBufferThread(), fileRate,
                         mChannelCount);
    transport->setSpeed(info.speed);
    transport->setPitch(info.pitch);
    // A fading-in track starts silent; the ramp then rises from 0.
    transport->resetGain(info.fadeInTime > 0 ? 0.0f : info.gain);

    ScopedLock lock(mLock);
    mMixer.addInputSource(transport, true);
    AudioTrack record;
    static_cast<AudioTrackInfo&>(record) = info;
    record.sequenceData = sequence;
    record.id = info.id.empty() ? Unique::generateId() : info.id;
    record.duration = static_cast<float>(static_cast<double>(wholeLength) / fileRate);
    record.transport = transport;
    record.readerSource = readerSource;
    record.subsectionReader = subsection;
    record.needsSeek = true;
    mTracks.push_back(record);
    mMixer.addTrackId(record.id);
    // A new track can move the end of the mix. A playhead at 500000 is past an end of 480000, but
    // no longer once a track reaching 960000 is added. Only the ended flag is worked out again;
    // playing resumes through start().
    mEnded = mPosition.load() > mixEndSamples() + 1;
    return record.id;
}

// The reader opened to learn the length is handed on to the other addTrack, so the file is not
// opened a second time.
std::string AudioTrackManager::addTrack(const std::string& path, float startSecond) {
    auto* reader = new AudioFileReader(path);
    if (!reader->valid() || reader->sampleRate <= 0) {
        ZELogError("invalid audio source %s", path.c_str());
        delete reader;
        return "";
    }
    const auto length =
        static_cast<float>(static_cast<double>(reader->lengthInSamples) / reader->sampleRate);
    AudioTrackInfo info;
    info.path = path;
    info.startTime = startSecond;
    // A negative start cuts off the beginning of the file: 10 seconds starting at -3 sound from 0
    // to 7, beginning 3 seconds into the file.
    info.inPoint = std::max(startSecond, 0.0f);
    info.outPoint = startSecond + length;
    info.duration = length;
    return addTrack(info, reader);
}

void AudioTrackManager::removeTrack(const std::string& id) {
    ScopedLock lock(mLock);
    auto found = std::find_if(mTracks.begin(), mTracks.end(),
                              [&](const AudioTrack& t) { return t.id == id; });
    if (found == mTracks.end()) return;
    // The transport leaves the mixer before its reader source is deleted, since it reads from that
    // source. Deleting the source also disposes of the subsection reader it owns. The lock keeps a
    // block from being rendered between these steps.
    mMixer.removeInputSource(found->transport);
    mMixer.removeTrackId(found->id);
    delete found->readerSource;
    mTracks.erase(found);
}

void AudioTrackManager::removeAllTracks() {
    ScopedLock lock(mLock);
    mMixer.removeAllInputs();
    for (AudioTrack& track : mTracks) {
        mMixer.removeTrackId(track.id);
        delete track.readerSource;
    }
    mTracks.clear();
}

// The pointer leads to the record in the list itself, not to a copy, and the lock is released on
// return. It must not be used after the track has been removed.
AudioTrack* AudioTrackManager::getTrackInfo(const std::string& id) {
    ScopedLock lock(mLock);
    return trackFromID(id);
}

bool AudioTrackManager::updateTrackInfo(const std::string& id, const AudioTrackInfo& info) {
    if (isRejected(info)) return false;
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return true;
    static_cast<AudioTrackInfo&>(*track) = info;
    // The assignment above also overwrites the id with the one in info, which may be empty or
    // different, so the id the track is known by is put back.
    track->id = id;
    track->readerSource->setLooping(info.loop);
    track->transport->setSpeed(info.speed);
    track->transport->setPitch(info.pitch);
    track->transport->setGain(info.gain);
    track->needsSeek = true;
    return true;
}

// Both parts keep the same startTime, so the second goes on in the file where the first leaves
// off. With in point 2, out point 10 and offset 3, the first part sounds over 2..5 and the second
// over 5..10. A track without an out point of its own cannot be split, nor can one at an offset on
// or outside its edges.
std::string AudioTrackManager::splitTrack(const std::string& id, float offset) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr || track->outPoint <= 0 || !(offset > 0) ||
        !(offset < track->outPoint - track->inPoint))
        return "";
    AudioTrackInfo secondPart = *track;
    secondPart.id.clear();  // the new part answers to its own id
    secondPart.inPoint = track->inPoint + offset;
    secondPart.outPoint = track->outPoint;
    // The description was copied first, so the second part keeps the old out point. This call and
    // addTrack take mLock again on the same thread, which requires the lock to be re-entrant.
    setTrackOutPoint(id, track->inPoint + offset);
    return addTrack(secondPart);
}

std::string AudioTrackManager::copyTrack(const std::string& id) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return "";
    // Taking just the AudioTrackInfo part leaves the chain pointers behind, so addTrack builds a
    // separate chain for the copy.
    AudioTrackInfo copy = *track;
    copy.id.clear();
    return addTrack(copy);
}

void AudioTrackManager::moveTrackTo(const std::string& id, float time) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return;
    // All times shift by the same amount, so the in point keeps its place in the file. Start 1, in
    // 3 and out 8 moved to 10 become 8, 10 and 15. An out point of 0 or less is left alone because
    // it is a marker, not a time.
    const float shift = time - track->inPoint;
    track->startTime += shift;
    track->inPoint = time;
    if (track->outPoint > 0) track->outPoint += shift;
    track->needsSeek = true;
}

void AudioTrackManager::setTrackSpeed(const std::string& id, float speed) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return;
    if (!(speed > 0)) {
        ZELogError("audio track speed %f refused: it must be greater than 0", speed);
        return;
    }
    const float oldSpeed = track->speed;
    // The in point stays put, and the distances to either side of it scale by old speed over new,
    // so the same stretch of the file is heard. From speed 1 to 2, start 0, in 4 and out 10 become
    // start 2, in 4 and out 7: the in point still falls 4 seconds into the file, as (4 - 2) * 2.
    track->startTime = track->inPoint - (track->inPoint - track->startTime) * oldSpeed / speed;
    track->outPoint = track->inPoint + oldSpeed * (track->outPoint - track->inPoint) / speed;
    track->speed = speed;
    track->transport->setSpeed(speed);
}

float AudioTrackManager::getTrackSpeed(const std::string& id) {
    AudioTrack* track = trackFromID(id);
    return track != nullptr ? track->speed : 0.0f;
}

void AudioTrackManager::setTrackPitch(const std::string& id, float pitch) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return;
    if (!(pitch > 0)) {
        ZELogError("audio track pitch %f refused: it must be greater than 0", pitch);
        return;
    }
    track->pitch = pitch;
    track->transport->setPitch(pitch);
}

float AudioTrackManager::getTrackPitch(const std::string& id) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    return track != nullptr ? track->pitch : 1.0f;
}

void AudioTrackManager::setTrackGain(const std::string& id, float gain) {
    ScopedLock lock(mLock);
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return;
    // The record must hold the new gain as well, because getNextAudioBlock computes the gain of a
    // sounding track from it at each block and would otherwise set the old one again.
    track->gain = gain;
    track->transport->setGain(gain);
}

float AudioTrackManager::getTrackGain(const std::string& id) {
    AudioTrack* track = trackFromID(id);
    return track != nullptr ? track->gain : 0.0f;
}

// Fade times are read from the record at each block, so nothing has to be passed to the transport.
void AudioTrackManager::setTrackFadeInTime(const std::string& id, float seconds) {
    if (AudioTrack* track = trackFromID(id)) track->fadeInTime = seconds;
}

void AudioTrackManager::setTrackFadeOutTime(const std::string& id, float seconds) {
    if (AudioTrack* track = trackFromID(id)) track->fadeOutTime = seconds;
}

float AudioTrackManager::getTrackFadeInTime(const std::string& id) {
    AudioTrack* track = trackFromID(id);
    return track != nullptr ? track->fadeInTime : 0.0f;
}

float AudioTrackManager::getTrackFadeOutTime(const std::string& id) {
    AudioTrack* track = trackFromID(id);
    return track != nullptr ? track->fadeOutTime : 0.0f;
}

void AudioTrackManager::setTrackLoop(const std::string& id, bool loop) {
    AudioTrack* track = trackFromID(id);
    if (track == nullptr) return;
    // Both places need the flag: in the record it lifts the limit that the file's length puts on
    // the track's end, and in the reader source it governs the reading.
    track->loop = loop;
    track->readerSource->setLooping(loop);
}

bool AudioTrackManager::getTrackLoop(const std::string& id) {
    AudioTrack* track = trackFromID(id);
    return track != nullptr && track->loop;
}

void AudioTrackManager::setTrackStartTime(const std::string& id, float seconds) {
    ScopedLock lock(mLock);
    if (AudioTrack* track = trackFromID(id)) {
        track->startTime = seconds;
        track->needsSeek = true;
    }
}

void AudioTrackManager::setTrackInPoint(const std::string& id, float seconds) {
    ScopedLock lock(mLock);
    if (AudioTrack* track = trackFromID(id)) {
        track->inPoint = seconds;
        track->needsSeek = true;
    }
}

void AudioTrackManager::setTrackOutPoint(const std::string& id, float seconds) {
    ScopedLock lock(mLock);
    // No seek is needed, because moving the end does not change which part of the file belongs to
    // the current position.
    if (AudioTrack* track = trackFromID(id)) track->outPoint = seconds;
}

void AudioTrackManager::setTrackVolumeRange(const std::string& id, float startSecond,
                                            float endSecond, float volume) {
    ScopedLock lock(mLock);
    if (AudioTrack* track = trackFromID(id))
        track->volumeRanges.push_back({startSecond, endSecond, volume});
}

void AudioTrackManager::updateSubsectionReaderRange(AudioTrack*) {}

void AudioTrackManager::setPosition(float seconds) {
    ScopedLock lock(mLock);
    // Rounded: a time that is a whole number of samples must land on that sample.
    mPosition = std::llround(mSampleRate * static_cast<double>(seconds));
    // The tracks need no seek mark here: the new position differs from mNextPosition, which makes
    // getNextAudioBlock reposition the sounding ones.
    mEnded = mPosition.load() > mixEndSamples() + 1;
}

void AudioTrackManager::setTotalLength(float seconds) {
    mTotalLength = static_cast<int64_t>(mSampleRate * static_cast<double>(seconds));
}

// A track without an out point ends where its used part runs out: start 2 with 10 seconds at speed
// 2 ends at 7. Disabled tracks count too, and with no tracks the result is 0.
float AudioTrackManager::getMaxOutPoint() {
    ScopedLock lock(mLock);
    float maxOut = 0;
    for (const AudioTrack& track : mTracks) {
        const float out = track.outPoint > 0
                              ? track.outPoint
                              : track.startTime + trackLengthSeconds(track) / track.speed;
        maxOut = std::max(maxOut, out);
    }
    return maxOut;
}

float AudioTrackManager::getDuration() {
    if (mTotalLength > 0)
        return static_cast<float>(static_cast<double>(mTotalLength) / mSampleRate);
    return getMaxOutPoint();
}

// A set total length wins over the tracks, whether it is shorter or longer than they are; at 0 the
// end follows the tracks as they change.
int64_t AudioTrackManager::mixEndSamples() {
    if (mTotalLength >= 1) return mTotalLength;
    return static_cast<int64_t>(mSampleRate * static_cast<double>(getMaxOutPoint()));
}

// On failure the value behind seconds is left as it was; a null pointer asks for the check alone.
bool AudioTrackManager::isAudioValid(const std::string& path, float* seconds) {
    AudioFileReader reader(path);
    if (!reader.valid() || reader.sampleRate <= 0) return false;
    if (seconds != nullptr)
        *seconds =
            static_cast<float>(static_cast<double>(reader.lengthInSamples) / reader.sampleRate);
    return true;
}

// The rate passed in is ignored: positions and track edges are counted in mSampleRate, so the
// mixer is prepared with that one.
void AudioTrackManager::prepareToPlay(int samplesPerBlockExpected, double) {
    mMixer.prepareToPlay(samplesPerBlockExpected, mSampleRate);
    mEnded = false;
}

void AudioTrackManager::releaseResources() { mMixer.releaseResources(); }

void AudioTrackManager::start() {
    ScopedLock lock(mLock);
    if (!mPlaying.load(std::memory_order_acquire)) {
        mPlaying.store(true, std::memory_order_release);
        mStopped.store(false, std::memory_order_release);
    }
}

// Clearing mPlaying is a request; the next rendered block fades out and answers by setting
// mStopped. This method must wait without holding mLock, since getNextAudioBlock needs it to give
// that answer. If no block is rendered, the wait runs out and the method returns anyway.
void AudioTrackManager::stop() {
    if (!mPlaying.load(std::memory_order_acquire)) return;
    mPlaying.store(false, std::memory_order_release);
    for (int i = 0; i < kStopPolls && !mStopped.load(std::memory_order_acquire); ++i)
        Thread::sleep(kStopPollMs);
}

void AudioTrackManager::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(mLock);
    // While stopped the buffer is silenced and the playhead stays where it is.
    if (mStopped.load(std::memory_order_acquire)) {
        info.clearActiveBufferRegion();
        return;
    }

    const int numSamples = info.numSamples;
    const int64_t position = mPosition.load();
    const double rate = mSampleRate;
    const int64_t mixEnd = mixEndSamples();
    const double mixEndSeconds = static_cast<double>(mixEnd) / rate;

    for (AudioTrack& track : mTracks) {
        // Without an out point the track may run to the end of the mix. Unless it loops, it also
        // ends when its file part is used up: at 48000 Hz, start 2, 10 seconds at speed 2 and an
        // out point of 20 give an end of 336000 (7 seconds), not 960000.
        const double out = track.outPoint > 0 ? track.outPoint : mixEndSeconds;
        double endSamples = rate * out;
        if (!track.loop)
            endSamples = std::min(endSamples, rate * trackLengthSeconds(track) / track.speed +
                                                  rate * track.startTime);
        const auto end = static_cast<int64_t>(endSamples);
        const auto in = static_cast<int64_t>(rate * track.inPoint);

        // A block belongs to the track when its midpoint lies in [in, end). Using the midpoint at
        // both edges gives every block to exactly one of two abutting windows (the parts of a
        // split), so no block between them falls silent.
        const double middle = static_cast<double>(position) + 0.5 * numSamples;
        // With 512-sample blocks and a split at 700, the block at 512 has its midpoint at 768 and
        // goes whole to the second part, while the block at 0, midpoint 256, goes to the first.
        const bool sounding =
            middle >= static_cast<double>(in) && middle < static_cast<double>(end) && track.enabled;
        if (!sounding) {
            // The playhead moves on while the transport stands still, so the track has to be
            // repositioned when it sounds again.
            track.needsSeek = true;
            track.transport->stop();
            continue;
        }

        // The gain to reach by the end of this block, and the gain at its start (used when the
        // transport is repositioned and has no previous block to ramp from).
        float gain = track.gain;
        float startGain = track.gain;
        const int fadeIn = static_cast<int>(rate * track.fadeInTime);
        // With a fade of 48000 samples from in point 0, a 480-sample block at 24000 starts at 0.50
        // and ends at 0.51 of the track's gain. A block may begin slightly before the in point,
        // which makes its start value negative; the clamp turns that into silence.
        if (fadeIn > 0 && position < in + fadeIn) {
            gain = std::min(1.0f, static_cast<float>(position + numSamples - in) /
                                      static_cast<float>(fadeIn)) *
                   track.gain;
            startGain = std::clamp(static_cast<float>(position - in) / static_cast<float>(fadeIn),
                                   0.0f, 1.0f) *
                        track.gain;
        } else {
            // The fade-out is considered only once the fade-in is over. With end 480000, a fade of
            // 48000 samples and startSample 0, a block at 456000 gets half of the track's gain.
            const int fadeOut = static_cast<int>(rate * track.fadeOutTime);
            if (fadeOut > 0 && position > end - fadeOut)
                gain = std::max(0.0f, static_cast<float>(end - position - info.startSample) /
                                          static_cast<float>(fadeOut)) *
                       track.gain;
            startGain = gain;
        }
        // Searching from the back lets the range added last win, tested at the block's first
        // sample. Its volume replaces the track's gain and fades instead of scaling them. With
        // 0..10 at 0.5 and then 4..6 at 0.2, second 5 gets 0.2 and second 6 gets 0.5 again, as the
        // end is exclusive.
        for (auto range = track.volumeRanges.rbegin(); range != track.volumeRanges.rend();
             ++range) {
            if ((*range)[0] * rate <= static_cast<double>(position) &&
                static_cast<double>(position) < (*range)[1] * rate) {
                gain = startGain = (*range)[2];
                break;
            }
        }

        // A sounding track is repositioned only after a jump of the playhead or when marked;
        // otherwise its transport simply reads on. The lower limit of 0 serves a block that begins
        // before the track: with startTime at sample 1000, a 512-sample block at 768 has its
        // midpoint inside but begins 232 samples early.
        if (position != mNextPosition || track.needsSeek) {
            track.transport->setPosition(
                std::max(0.0, static_cast<double>(position) / rate - track.startTime));
            track.transport->resetGain(startGain);
            track.needsSeek = false;
        }
        track.transport->setGain(gain);
        if (!track.transport->hasStreamEnded()) track.transport->start();
    }

    try {
        mMixer.getNextAudioBlock(info);
    } catch (...) {
        // A block whose mix failed (memory short, say) is played as silence by the consumer,
        // and its time passes all the same: the playhead moves on, so that the sound's clock
        // keeps time with the device instead of standing still while the same block fails
        // again and again. Every track finds its place again at the next block.
        info.clearActiveBufferRegion();
        mPosition = mNextPosition = position + numSamples;
        for (AudioTrack& track : mTracks) track.needsSeek = true;
        throw;
    }

    mPosition = mNextPosition = position + numSamples;
    // The end is checked after mixing, so the block that crosses it is still heard. With an end of
    // 48000, the 512-sample block at 47616 moves the playhead to 48128, past 48001, and becomes
    // the last one.
    if (mPosition.load() > mixEnd + 1) {
        mPlaying.store(false, std::memory_order_release);
        mEnded = true;
    }
    // This is the answer stop() polls for. It is given after the mix, so the block just mixed
    // still gets its fade below.
    mStopped.store(!mPlaying.load(std::memory_order_acquire), std::memory_order_release);
    if (mPlaying.load(std::memory_order_acquire)) return;

    // The last audible block: fade its start out and silence the rest.
    if (info.buffer != nullptr && !info.buffer->hasBeenCleared()) {
        // A 512-sample block fades over its first 256 samples and is silent after them; a
        // 128-sample block fades over its whole length, with nothing left to clear.
        const int fade = std::min(numSamples, kStopFadeSamples);
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->applyGainRamp(c, info.startSample, fade, 1.0f, 0.0f);
        if (numSamples > kStopFadeSamples)
            info.buffer->clear(info.startSample + kStopFadeSamples, numSamples - kStopFadeSamples);
    }
}

}  // namespace Tolvane::Audio
