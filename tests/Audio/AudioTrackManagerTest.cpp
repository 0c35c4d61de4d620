/*
 * Plays tracks through AudioTrackManager block by block and compares the output with values worked
 * out from the sample index in the source file. Most tests add tracks, call startManager, collect
 * output with pullBlocks and hand it to expectMix, whose expectation is a formula built on fileAt
 * or rampedTrack. Pulling moves the manager's playhead, so consecutive pulls continue one another
 * until a test sets a new position. The four-track test instead runs MixModel beside the manager;
 * the model carries gains and read positions from block to block, so both must be asked for the
 * same blocks in the same order. Resampled and time-stretched tracks are judged by zero crossings
 * and level, since their samples are no longer file samples.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "Audio/AudioFileReader.h"
#include "Audio/AudioTrackManager.h"
#include "AudioTestFileWriter.h"

using namespace Tolvane::Audio;
using AudioTestFiles::FileFormat;

namespace {

// Gains and the choice whether a track sounds are settled once per block, so the expectations
// below depend on this size. Half seconds fall on block boundaries (22050 / 1470 = 15), while
// quarter seconds fall in the middle of a block (11025 / 1470 = 7.5).
constexpr int kBlock = 1470;  // 44100 / 30: the samples of one video frame at 30 fps
constexpr double kRate = 44100.0;
// One 16-bit step is 1 / 32768, about 3.05e-5, so at full gain a value that is off by a single
// step already fails.
constexpr float kTolerance = 1e-5f;

// Any channel other than 0 gets the right-hand signal.
int16_t fileSample(int channel, int64_t index, int salt) {
    return channel == 0 ? AudioTestFiles::positionSampleLeft(index, salt)
                        : AudioTestFiles::positionSampleRight(index, salt);
}

// What a track at speed 1 hands on for a 16-bit file sample s: the decoded s / 32768, passed
// through the speed stage untouched.
float played(int16_t value) { return static_cast<float>(value / 32768.0); }

// The name carries both salt and length because cachedFile writes a name just once; two different
// signals under one name would both get the file written first.
std::string positionWav(double seconds, int salt) {
    FileFormat format;
    return AudioTestFiles::cachedFile(
        "track-" + std::to_string(salt) + "-" + std::to_string(seconds) + ".wav", format,
        static_cast<int64_t>(kRate * seconds), AudioTestFiles::positionSignal(salt));
}

// Both vectors have the same length; index i is the sample i places after the playhead at the time
// of the pull.
struct Mix {
    std::vector<float> left, right;
};

// Leaves the playhead blocks * blockSize samples further on while the manager plays, so a second
// call continues the first.
Mix pullBlocks(AudioTrackManager& manager, int blocks, int blockSize = kBlock) {
    Mix mix;
    AudioBuffer<float> buffer(2, blockSize);
    for (int b = 0; b < blocks; ++b) {
        // The buffer is reused without clearing, so silence has to be written by the manager;
        // samples left over from the block before would otherwise show up in the mix.
        manager.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, blockSize));
        mix.left.insert(mix.left.end(), buffer.getReadPointer(0),
                        buffer.getReadPointer(0) + blockSize);
        mix.right.insert(mix.right.end(), buffer.getReadPointer(1),
                         buffer.getReadPointer(1) + blockSize);
    }
    return mix;
}

// Expected value of both channels at timeline sample t, pulled in the block starting at blockStart.
using Expected = std::function<std::array<float, 2>(int64_t t)>;
using BlockExpected = std::function<std::array<float, 2>(int64_t t, int64_t blockStart)>;

// Needs a mix pulled in blocks of kBlock. A failed ASSERT leaves this helper but not the calling
// test, which goes on with its next statement.
void expectMix(const Mix& mix, int64_t firstSample, const BlockExpected& expected) {
    for (size_t i = 0; i < mix.left.size(); ++i) {
        const int64_t t = firstSample + static_cast<int64_t>(i);
        // Block starts are counted from the first pulled sample, not from timeline 0. After a seek
        // to 37485, sample i = 2000 lies in the block starting at 37485 + 1470 = 38955.
        const std::array<float, 2> want =
            expected(t, firstSample + static_cast<int64_t>(i / kBlock) * kBlock);
        ASSERT_NEAR(mix.left[i], want[0], kTolerance)
            << "left channel at sample " << t << " (block " << t / kBlock << ")";
        ASSERT_NEAR(mix.right[i], want[1], kTolerance)
            << "right channel at sample " << t << " (block " << t / kBlock << ")";
    }
}

// A lambda can be passed straight to expectMix because std::function accepts just callables that
// fit its arguments: one parameter selects this overload, two select the one above.
void expectMix(const Mix& mix, int64_t firstSample, const Expected& expected) {
    expectMix(mix, firstSample, BlockExpected([&](int64_t t, int64_t) { return expected(t); }));
}

// The index is not checked against the file's length, so expectations must return silence
// themselves outside the part that plays.
std::array<float, 2> fileAt(int64_t index, int salt, float gain = 1.0f) {
    return {played(fileSample(0, index, salt)) * gain, played(fileSample(1, index, salt)) * gain};
}

// The gain the transport applies to sample i of a block ramping from one gain to the next: the
// first sample gets the start, each following one a step (end − start) / n more.
std::vector<float> rampGains(float start, float end, int n) {
    // The fill value is already the answer for a constant gain, which therefore skips the stepping
    // below.
    std::vector<float> gains(static_cast<size_t>(n), start);
    if (start == end) return gains;
    // Dividing by n, not n - 1, keeps the end gain out of this block: 0 to 1 over 4 samples gives
    // 0, 0.25, 0.5, 0.75, and the next block begins at 1.
    const float step = (end - start) / static_cast<float>(n);
    float gain = start;
    for (int i = 0; i < n; ++i, gain += step) gains[static_cast<size_t>(i)] = gain;
    return gains;
}

// Expected output of one track whose block gains are known: file sample of t (or silence) times
// the ramp of t's block from the previous block's gain.
Expected rampedTrack(const std::function<bool(int64_t block)>& sounding,
                     const std::function<float(int64_t block)>& gain, float firstStartGain,
                     const std::function<int64_t(int64_t t)>& fileIndex, int salt) {
    // Captures by value because the returned function outlives the reference parameters. Since t /
    // kBlock names the block, it fits pulls that begin on a multiple of kBlock.
    return [=](int64_t t) -> std::array<float, 2> {
        const int64_t block = t / kBlock;
        if (!sounding(block)) return {0, 0};
        // A block after silence, like block 0, has no earlier gain to continue from and starts at
        // firstStartGain.
        const float start = block > 0 && sounding(block - 1) ? gain(block - 1) : firstStartGain;
        const float g = rampGains(start, gain(block), kBlock)[static_cast<size_t>(t % kBlock)];
        const std::array<float, 2> value = fileAt(fileIndex(t), salt);
        return {value[0] * g, value[1] * g};
    };
}

// Everything but the path keeps its default, which the tests expect to mean the whole file, at
// full gain, from the start of the timeline.
AudioTrackInfo wholeFile(const std::string& path) {
    AudioTrackInfo info;
    info.path = path;
    return info;
}

// Also serves to restart a used manager with another block size: setPosition(0) takes back the
// playhead that the earlier run left behind.
void startManager(AudioTrackManager& manager, int blockSize = kBlock) {
    manager.prepareToPlay(blockSize, kRate);
    manager.setPosition(0);
    manager.start();
}

// The rules of the mix, worked through sample by sample for tracks of 44.1 kHz position files
// at speed 1: which blocks sound, their gains and ramps, where the transport reads after a jump.
class MixModel {
public:
    // Positions and lengths are in samples at 44.1 kHz. clipFirst and subLength are fixed by add,
    // while the gains, needsSeek and subPosition change as block goes along.
    struct Track {
        AudioTrackInfo info;
        std::vector<std::array<float, 3>> volumeRanges;
        int salt;
        int64_t fileLength;
        int64_t clipFirst = 0, subLength = 0;
        float previousGain = 1, gainTarget = 1;
        // Starts true so that the first block that sounds works out its read position and starting
        // gain afresh.
        bool needsSeek = true;
        // Counts from clipFirst and keeps growing through the repeats of a loop; it is folded back
        // into the subsection when a sample is read.
        int64_t subPosition = 0;
    };

    // Takes the same info and ranges as the manager gets. Seconds are cut down to whole samples
    // here, so a fraction of a sample is dropped.
    void add(const AudioTrackInfo& info, int salt, int64_t fileLength,
             std::vector<std::array<float, 3>> ranges = {}) {
        Track track{info, std::move(ranges), salt, fileLength};
        track.clipFirst = info.clipStart < 0 ? 0 : static_cast<int64_t>(kRate * info.clipStart);
        const int64_t last =
            info.clipEnd <= 0 ? fileLength : static_cast<int64_t>(kRate * info.clipEnd);
        // The subsection cannot reach past the file. A clip from 0.25 to 0.75 s of a one-second
        // file gives min(33075 - 11025, 44100 - 11025) = 22050. A clip that begins at or after the
        // file's end gives zero or less, which block reads as silence.
        track.subLength =
            std::min(last - track.clipFirst, std::max<int64_t>(0, fileLength - track.clipFirst));
        track.previousGain = track.gainTarget = info.fadeInTime > 0 ? 0.0f : info.gain;
        mTracks.push_back(track);
    }

    // Overwrites left and right with n samples from position on. mixEnd, in samples, closes the
    // window of tracks that have no out point of their own.
    void block(int64_t position, int n, int64_t mixEnd, float* left, float* right) {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        for (Track& track : mTracks) {
            const AudioTrackInfo& info = track.info;
            const double out =
                info.outPoint > 0 ? info.outPoint : static_cast<double>(mixEnd) / kRate;
            double endSamples = kRate * out;
            // Without a loop the material itself ends the window. The two-second track of the
            // four-track test has no out point, so its end is min(441000, 88200) = 88200, and its
            // fade-out is measured from there.
            if (!info.loop)
                endSamples = std::min(
                    endSamples, kRate * static_cast<float>(track.subLength / kRate) / info.speed +
                                    kRate * info.startTime);
            const auto end = static_cast<int64_t>(endSamples);
            const auto in = static_cast<int64_t>(kRate * info.inPoint);
            // The block's midpoint decides for the whole block. With an in point of 3.25 s
            // (143325), the block starting at 142590 has its middle exactly there and sounds from
            // its first sample, 735 samples before the in point; at the end of the window an equal
            // midpoint is already outside.
            const double middle = static_cast<double>(position) + 0.5 * n;
            if (!(middle >= static_cast<double>(in) && middle < static_cast<double>(end) &&
                  info.enabled)) {
                // A silent block does not advance subPosition, so the next one that sounds must
                // compute it again.
                track.needsSeek = true;
                track.previousGain = track.gainTarget;
                continue;
            }
            float gain = info.gain, startGain = info.gain;
            const int fadeIn = static_cast<int>(kRate * info.fadeInTime);
            // Fade-in is asked first, and a block inside it ignores the fade-out. The gain to
            // reach is taken at the block's end: fading over 44100 samples to 0.8, the first block
            // ramps from 0 to 1470 / 44100 * 0.8, about 0.027.
            if (fadeIn > 0 && position < in + fadeIn) {
                gain = std::min(1.0f, static_cast<float>(position + n - in) /
                                          static_cast<float>(fadeIn)) *
                       info.gain;
                startGain =
                    std::clamp(static_cast<float>(position - in) / static_cast<float>(fadeIn), 0.0f,
                               1.0f) *
                    info.gain;
            } else {
                const int fadeOut = static_cast<int>(kRate * info.fadeOutTime);
                // Fade-out is measured at the block's start, and a block starting exactly where it
                // begins keeps full gain. With end 88200 and a fade of 22050, block 45 (66150) is
                // still at full gain, block 46 goes to 20580 / 22050 of it, and the last block,
                // 59, ends at 1 / 15 rather than 0.
                if (fadeOut > 0 && position > end - fadeOut)
                    gain = std::max(0.0f, static_cast<float>(end - position) /
                                              static_cast<float>(fadeOut)) *
                           info.gain;
                startGain = gain;
            }
            // Searched from the back so that the range added last wins. Its value replaces gain
            // and fades instead of multiplying them, and the block's start alone decides whether
            // it applies.
            for (auto r = track.volumeRanges.rbegin(); r != track.volumeRanges.rend(); ++r) {
                if ((*r)[0] * kRate <= static_cast<double>(position) &&
                    static_cast<double>(position) < (*r)[1] * kRate) {
                    gain = startGain = (*r)[2];
                    break;
                }
            }
            // A block that does not continue the one before, or follows silence for this track, is
            // a jump: the read position comes from the timeline and the ramp starts at startGain.
            // Otherwise both carry on from the previous block.
            if (position != mNextPosition || track.needsSeek) {
                // The clamp makes a block that begins before startTime read from the start of the
                // subsection. At 142590 with a start time of 3 s the result is 142590 - 132300 =
                // 10290.
                track.subPosition = std::llround(
                    kRate * std::max(0.0, static_cast<double>(position) / kRate - info.startTime));
                track.previousGain = startGain;
                track.needsSeek = false;
            }
            track.gainTarget = gain;
            const std::vector<float> gains = rampGains(track.previousGain, gain, n);
            for (int i = 0; i < n; ++i) {
                int64_t sub = track.subPosition + i;
                // The looped half second that starts at 1 s and enters at 1.5 s has sub = 22050
                // there, which folds to 0 and reads file sample 11025. The length check keeps the
                // remainder from dividing by zero.
                if (info.loop && track.subLength > 0) sub %= track.subLength;
                std::array<float, 2> value = {0, 0};
                // Reads beyond the subsection or the file add silence, yet the position still
                // advances, so later samples stay aligned.
                if (sub >= 0 && sub < track.subLength && track.clipFirst + sub < track.fileLength)
                    value = fileAt(track.clipFirst + sub, track.salt);
                left[i] += value[0] * gains[static_cast<size_t>(i)];
                right[i] += value[1] * gains[static_cast<size_t>(i)];
            }
            // The next block ramps from this gain, which keeps the level free of steps across the
            // boundary.
            track.previousGain = gain;
            track.subPosition += n;
        }
        // Set after the loop because every track compares position with the end of the previous
        // block. It also moves on when no track sounds.
        mNextPosition = position + n;
    }

private:
    std::vector<Track> mTracks;
    int64_t mNextPosition = 0;
};

}  // namespace

TEST(AudioTrackManager, TrimmedSubsectionPlaysFromItsStartTime) {
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(positionWav(2.0, 1));
    info.clipStart = 0.25f;  // file samples 11025 .. 33075
    info.clipEnd = 0.75f;
    info.startTime = 1.0f;
    // The in point has to move along with the start time; a track whose in point lies before its
    // start is refused.
    info.inPoint = 1.0f;
    const std::string id = manager.addTrack(info);
    ASSERT_FALSE(id.empty());
    // The duration is that of the whole file, while the out point follows the trimmed half second:
    // 1.0 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(manager.getTrackInfo(id)->duration, 2.0f);
    EXPECT_FLOAT_EQ(manager.getMaxOutPoint(), 1.5f);
    EXPECT_FLOAT_EQ(manager.getDuration(), 1.5f);

    startManager(manager);
    const Mix mix = pullBlocks(manager, 60);
    expectMix(mix, 0, [](int64_t t) -> std::array<float, 2> {
        if (t < 44100 || t >= 66150) return {0, 0};
        return fileAt(11025 + (t - 44100), 1);
    });
}

TEST(AudioTrackManager, LoopedSubsectionRepeatsAndSeeksLandInsideTheLoop) {
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(positionWav(2.0, 2));
    info.clipStart = 0.5f;  // a loop of 11025 samples from file sample 22050
    info.clipEnd = 0.75f;
    info.loop = true;
    info.startTime = 0.2f;
    info.inPoint = 0.2f;
    info.outPoint = 1.2f;
    ASSERT_FALSE(manager.addTrack(info).empty());
    // A block sounds when its midpoint lies in the window [8820, 52920); the loop then reads
    // 22050 + (t − 8820) mod 11025.
    const BlockExpected expected = [](int64_t t, int64_t blockStart) -> std::array<float, 2> {
        // Blocks that straddle the window's edge sound entirely or not at all, which is why the
        // block's start is needed besides t.
        const int64_t middle = blockStart + kBlock / 2;
        if (middle < 8820 || middle >= static_cast<int64_t>(kRate * 1.2f)) return {0, 0};
        return fileAt(22050 + (t - 8820) % 11025, 2);
    };

    startManager(manager);
    expectMix(pullBlocks(manager, 36), 0, expected);

    // Seek out of order: into the fourth repeat (mid-block position), back into the first, to 0.
    // The first of these runs past the mix end, which stops playback until the next start.
    for (float seconds : {0.85f, 0.3f, 0.0f}) {
        manager.setPosition(seconds);
        manager.start();
        // For 0.85 s this is 37485, in the middle of a block of the first run. The loop offset is
        // (37485 - 8820) mod 11025 = 6615, so playback resumes at file sample 22050 + 6615.
        const auto first = static_cast<int64_t>(std::llround(kRate * seconds));
        EXPECT_EQ(std::llround(manager.getCurrentPosition() * kRate), first);
        expectMix(pullBlocks(manager, 12), first, expected);
    }
}

TEST(AudioTrackManager, SequenceOfFilesPlaysBackToBack) {
    AudioTrackManager manager;
    AudioTrackInfo info;
    // Each item plays its file from the beginning for the given seconds. The first gives 22050
    // samples, 15 whole blocks, so the change of file falls on a block boundary.
    info.sequenceData.items = {{0.5, positionWav(1.0, 3)}, {0.75, positionWav(1.0, 4)}};
    const std::string id = manager.addTrack(info);
    ASSERT_FALSE(id.empty());
    EXPECT_FLOAT_EQ(manager.getMaxOutPoint(), 1.25f);

    startManager(manager);
    expectMix(pullBlocks(manager, 40), 0, [](int64_t t) -> std::array<float, 2> {
        if (t < 22050) return fileAt(t, 3);
        // Block 37 starts at 54390 and its midpoint, 54390 + 735 = 55125, equals the end of the
        // sequence, which is exclusive.
        if (t < 54390) return fileAt(t - 22050, 4);  // the block reaching past 1.25 s is not played
        return {0, 0};
    });
}

TEST(AudioTrackManager, FadeInAndFadeOutRampBlockByBlock) {
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(positionWav(2.0, 5));
    info.outPoint = 2.0f;
    info.fadeInTime = 0.5f;  // 15 blocks
    info.fadeOutTime = 0.5f;
    ASSERT_FALSE(manager.addTrack(info).empty());
    startManager(manager);
    const Mix mix = pullBlocks(manager, 62);

    // Block k (of 60 in the window) reaches (k + 1) / 15 while fading in, 1 in the middle, and
    // (60 − k) / 15 once its start is inside the last half second; it starts from the gain the
    // block before reached, the first block from 0.
    const auto blockGain = [](int64_t k) -> float {
        if (k < 15) return std::min(1.0f, static_cast<float>(kBlock * (k + 1)) / 22050.0f);
        // The strict comparison leaves block 45, which starts exactly at 66150, at full gain;
        // block 46 is the first to go down.
        if (k * kBlock > 88200 - 22050) return static_cast<float>(88200 - kBlock * k) / 22050.0f;
        return 1.0f;
    };
    expectMix(mix, 0,
              rampedTrack([](int64_t k) { return k < 60; }, blockGain, 0.0f,
                          [](int64_t t) { return t; }, 5));

    // Spot checks worked out by hand: block 0 ends one step short of 1/15, block 46 starts at 1.
    EXPECT_NEAR(mix.left[kBlock - 1] / played(fileSample(0, kBlock - 1, 5)),
                1.0f / 15 * (kBlock - 1) / kBlock, 1e-6);
    // Dividing by the file sample recovers the gain, so another salt or index must still give a
    // sample other than zero.
    EXPECT_NEAR(mix.right[46 * kBlock] / played(fileSample(1, 46 * kBlock, 5)), 1.0f, 1e-6);

    // Seeking back into the fade-in starts from the fade's gain there (0.5 at 0.25 s), not from
    // the full gain the track last played at.
    manager.setPosition(0.25f);
    // The 62 blocks pulled above ran past the end and stopped playback, so a new position alone
    // would give silence.
    manager.start();
    const Mix again = pullBlocks(manager, 2);
    // The seek lands at sample 11025, halfway through a block of the first run. The ramp goes from
    // 11025 / 22050 = 0.5 to 12495 / 22050, about 0.567.
    const std::vector<float> gains =
        rampGains(0.5f, static_cast<float>(11025 + kBlock) / 22050.0f, kBlock);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_NEAR(again.left[static_cast<size_t>(i)],
                    played(fileSample(0, 11025 + i, 5)) * gains[static_cast<size_t>(i)], kTolerance)
            << i;
}

TEST(AudioTrackManager, VolumeRangesOverrideTheGainAndTheLaterOneWins) {
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(positionWav(2.0, 6));
    info.outPoint = 2.0f;
    info.gain = 0.8f;
    const std::string id = manager.addTrack(info);
    // The value stands in for the track's gain: inside the range the level is 0.5, not 0.8 * 0.5 =
    // 0.4. Block 15 is the first one inside and ramps there from 0.8.
    manager.setTrackVolumeRange(id, 0.5f, 1.5f, 0.5f);
    manager.setTrackVolumeRange(id, 1.0f, 1.2f, 0.25f);
    startManager(manager);
    // A range holds a block when start × rate ≤ block start < end × rate; the later range is
    // asked first. (1.2f × 44100 lies just above 52920, so block 36 is still inside it.)
    const auto inRange = [](int64_t k, float start, float end) {
        const double position = static_cast<double>(k * kBlock);
        return start * kRate <= position && position < end * kRate;
    };
    const auto blockGain = [&](int64_t k) -> float {
        if (inRange(k, 1.0f, 1.2f)) return 0.25f;
        if (inRange(k, 0.5f, 1.5f)) return 0.5f;
        return 0.8f;
    };
    // Pins the helper at the range edges before it serves as the expectation, so a rounding slip
    // in it is not mistaken for one in the manager.
    EXPECT_FLOAT_EQ(blockGain(36), 0.25f);
    EXPECT_FLOAT_EQ(blockGain(37), 0.5f);
    EXPECT_FLOAT_EQ(blockGain(45), 0.8f);
    expectMix(pullBlocks(manager, 61), 0,
              rampedTrack([](int64_t k) { return k < 60; }, blockGain, 0.8f,
                          [](int64_t t) { return t; }, 6));
}

TEST(AudioTrackManager, ResamplesFortyEightKilohertzKeepingTheFrequency) {
    FileFormat format;
    format.sampleRate = 48000;
    const std::string path =
        AudioTestFiles::cachedFile("sine-48k.wav", format, 48000, [](int, int64_t i) {
            return 0.5f * static_cast<float>(
                              std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 48000.0));
        });
    AudioTrackManager manager;
    ASSERT_FALSE(manager.addTrack(path, 0.0f).empty());
    EXPECT_FLOAT_EQ(manager.getDuration(), 1.0f);
    startManager(manager);
    const Mix mix = pullBlocks(manager, 32);

    // Upward zero crossings over 0.1 .. 0.9 s: 800 cycles of 1 kHz at 44.1 kHz.
    int crossings = 0;
    double peak = 0;
    // Starts at 4411 because i - 1 is read too. The first and last tenth of a second stay out of
    // the count.
    for (size_t i = 4411; i < 39690; ++i) {
        if (mix.left[i - 1] < 0 && mix.left[i] >= 0) ++crossings;
        peak = std::max(peak, static_cast<double>(std::fabs(mix.right[i])));
    }
    // Played without resampling, the tone would drop to 1000 * 44100 / 48000 = 918.75 Hz and give
    // about 735 crossings. The margin of one covers a crossing at either edge.
    EXPECT_NEAR(crossings, 800, 1);
    EXPECT_NEAR(peak, 0.5, 0.02);
    for (size_t i = 44100; i < mix.left.size(); ++i) ASSERT_EQ(mix.left[i], 0.0f) << i;
}

TEST(AudioTrackManager, SpeedTwoHalvesTheDuration) {
    FileFormat format;
    const std::string path =
        AudioTestFiles::cachedFile("sine-441.wav", format, 88200, [](int, int64_t i) {
            return 0.5f *
                   static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / kRate));
        });
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(path);
    info.speed = 2.0f;
    const std::string id = manager.addTrack(info);
    ASSERT_FALSE(id.empty());
    EXPECT_FLOAT_EQ(manager.getMaxOutPoint(), 1.0f);
    startManager(manager);
    const Mix mix = pullBlocks(manager, 45);

    double energy = 0;
    int crossings = 0;
    for (size_t i = 4411; i < 39690; ++i) {
        energy += static_cast<double>(mix.left[i]) * mix.left[i];
        if (mix.left[i - 1] < 0 && mix.left[i] >= 0) ++crossings;
    }
    // The root mean square of a sine is its amplitude divided by the square root of 2, here about
    // 0.354.
    EXPECT_NEAR(std::sqrt(energy / (39690 - 4411)), 0.5 / std::sqrt(2.0), 0.03);
    // 0.8 s of 441 Hz gives 352.8 cycles; doubling the speed by skipping samples would double that
    // to about 706.
    EXPECT_NEAR(crossings, 441 * 0.8, 441 * 0.8 * 0.02);  // the pitch is kept
    for (size_t i = 44100; i < mix.left.size(); ++i) ASSERT_EQ(mix.left[i], 0.0f) << i;

    // Changing the speed rescales the window around the in point.
    manager.setTrackSpeed(id, 4.0f);
    EXPECT_FLOAT_EQ(manager.getTrackSpeed(id), 4.0f);
    // Two seconds of material at speed 4 last half a second.
    EXPECT_FLOAT_EQ(manager.getMaxOutPoint(), 0.5f);
    manager.setTrackSpeed(id, 0.0f);  // refused
    EXPECT_FLOAT_EQ(manager.getTrackSpeed(id), 4.0f);
}

TEST(AudioTrackManager, FourTracksMixedOverATenSecondTemplate) {
    struct TrackSetup {
        AudioTrackInfo info;
        int salt;
        double fileSeconds;
        std::vector<std::array<float, 3>> ranges;
    };
    // Each setup goes unchanged to both the manager and the model, so a new case needs its values
    // just here.
    std::vector<TrackSetup> setups(4);
    setups[0].salt = 11;  // from the start to the file's end, fading out
    setups[0].fileSeconds = 2.0;
    setups[0].info.gain = 0.5f;
    setups[0].info.fadeOutTime = 0.5f;
    setups[1].salt = 12;  // a looped half second, fading in from 1.5 s until 8 s
    setups[1].fileSeconds = 1.0;
    setups[1].info.clipStart = 0.25f;
    setups[1].info.clipEnd = 0.75f;
    setups[1].info.loop = true;
    setups[1].info.startTime = 1.0f;
    setups[1].info.inPoint = 1.5f;
    setups[1].info.outPoint = 8.0f;
    setups[1].info.gain = 0.8f;
    setups[1].info.fadeInTime = 1.0f;
    setups[2].salt =
        13;  // trimmed at its start, in point inside a block, quieter for half a second
    setups[2].fileSeconds = 2.0;
    setups[2].info.clipStart = 0.5f;
    setups[2].info.startTime = 3.0f;
    setups[2].info.inPoint = 3.25f;
    setups[2].info.outPoint = 4.5f;
    // Covers blocks 105 to 119, since 3.5 s is sample 154350 and 4.0 s is 176400; the end is
    // exclusive.
    setups[2].ranges = {{3.5f, 4.0f, 0.3f}};
    setups[3].salt = 14;  // the whole file looped to the template's end, fading out
    setups[3].fileSeconds = 1.0;
    // No out point is set, so the window closes at the mix end and the fade-out covers the tenth
    // second.
    setups[3].info.loop = true;
    setups[3].info.startTime = 5.0f;
    setups[3].info.inPoint = 5.0f;
    setups[3].info.fadeOutTime = 1.0f;
    setups[3].ranges = {{6.0f, 7.0f, 0.2f}};

    AudioTrackManager manager;
    MixModel model;
    for (TrackSetup& setup : setups) {
        setup.info.path = positionWav(setup.fileSeconds, setup.salt);
        const std::string id = manager.addTrack(setup.info);
        ASSERT_FALSE(id.empty());
        for (const auto& range : setup.ranges)
            manager.setTrackVolumeRange(id, range[0], range[1], range[2]);
        model.add(setup.info, setup.salt, static_cast<int64_t>(kRate * setup.fileSeconds),
                  setup.ranges);
    }
    // Must agree with the 441000 samples given to the model below, because tracks without an out
    // point take their end from it.
    manager.setTotalLength(10.0f);
    EXPECT_FLOAT_EQ(manager.getDuration(), 10.0f);
    startManager(manager);

    AudioBuffer<float> buffer(2, kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    for (int64_t block = 0; block < 300; ++block) {
        manager.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, kBlock));
        // Called exactly once per pulled block; skipping one would look like a jump to the model
        // and restart its ramps.
        model.block(block * kBlock, kBlock, 441000, left.data(), right.data());
        for (int i = 0; i < kBlock; ++i) {
            ASSERT_NEAR(buffer.getReadPointer(0)[i], left[static_cast<size_t>(i)], kTolerance)
                << "block " << block << " sample " << i;
            ASSERT_NEAR(buffer.getReadPointer(1)[i], right[static_cast<size_t>(i)], kTolerance)
                << "block " << block << " sample " << i;
        }
    }
    // 300 blocks of 1470 samples fill the ten seconds exactly. Reaching the end is noticed by the
    // pull after them, not by the last block that sounds.
    EXPECT_FALSE(manager.hasEnded());
    manager.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, kBlock));
    EXPECT_TRUE(manager.hasEnded());
    EXPECT_FALSE(manager.isPlaying());
}

TEST(AudioTrackManager, SplitAndCopiedTracksHaveTheirOwnIds) {
    AudioTrackManager manager;
    const std::string first = manager.addTrack(positionWav(2.0, 7), 0.0f);
    ASSERT_FALSE(first.empty());
    // A split at either edge of the track would leave one part empty; it returns an empty id, as
    // an unknown track does.
    EXPECT_EQ(manager.splitTrack(first, 0.0f), "");
    EXPECT_EQ(manager.splitTrack(first, 2.0f), "");
    EXPECT_EQ(manager.splitTrack("no such id", 1.0f), "");

    // Split at a frame boundary: the two parts together play the file without a gap.
    const std::string second = manager.splitTrack(first, 1.0f);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_FLOAT_EQ(manager.getTrackInfo(first)->outPoint, 1.0f);
    EXPECT_FLOAT_EQ(manager.getTrackInfo(second)->inPoint, 1.0f);
    EXPECT_FLOAT_EQ(manager.getTrackInfo(second)->outPoint, 2.0f);
    startManager(manager);
    // The second part keeps reading the file at its timeline position, so one formula covers both
    // sides of the cut at 44100.
    expectMix(pullBlocks(manager, 61), 0, [](int64_t t) -> std::array<float, 2> {
        return t < 88200 ? fileAt(t, 7) : std::array<float, 2>{0, 0};
    });

    // The new part can be removed on its own.
    manager.removeTrack(second);
    ASSERT_EQ(manager.allTracks().size(), 1u);
    EXPECT_EQ(manager.allTracks()[0].id, first);
    // The run above reached the end, so playback has to be rewound and started again. Silence from
    // 44100 on then shows that the first part really was shortened.
    manager.setPosition(0);
    manager.start();
    expectMix(pullBlocks(manager, 61), 0, [](int64_t t) -> std::array<float, 2> {
        return t < 44100 ? fileAt(t, 7) : std::array<float, 2>{0, 0};
    });

    const std::string copy = manager.copyTrack(first);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy, first);
    EXPECT_EQ(manager.allTracks().size(), 2u);
    manager.removeTrack(copy);
    ASSERT_EQ(manager.allTracks().size(), 1u);
    EXPECT_EQ(manager.allTracks()[0].id, first);
    EXPECT_EQ(manager.copyTrack("no such id"), "");
}

TEST(AudioTrackManager, MovedTrackKeepsItsAlignment) {
    AudioTrackManager manager;
    AudioTrackInfo info = wholeFile(positionWav(1.0, 8));
    info.clipStart = 0.25f;
    const std::string id = manager.addTrack(info);
    manager.moveTrackTo(id, 0.5f);
    EXPECT_FLOAT_EQ(manager.getTrackInfo(id)->startTime, 0.5f);
    // The clip leaves 0.75 s of the file, which now ends at 0.5 + 0.75 = 1.25.
    EXPECT_FLOAT_EQ(manager.getMaxOutPoint(), 1.25f);
    startManager(manager);
    expectMix(pullBlocks(manager, 40), 0, [](int64_t t) -> std::array<float, 2> {
        // The end, 55125, is the midpoint of the block starting at 54390, so that block is silent
        // as a whole.
        if (t < 22050 || t >= 55125 - kBlock / 2) return {0, 0};
        return fileAt(11025 + t - 22050, 8);
    });

    AudioTrackInfo bad = info;
    bad.startTime = 1.0f;  // in point before the start
    EXPECT_FALSE(manager.updateTrackInfo(id, bad));
    // An unknown id is not reported as a failure; false is kept for settings that are refused.
    EXPECT_TRUE(manager.updateTrackInfo("no such id", info));
    info.gain = 0.5f;
    EXPECT_TRUE(manager.updateTrackInfo(id, info));
    EXPECT_FLOAT_EQ(manager.getTrackGain(id), 0.5f);
    // info never received the id, which addTrack just returned, so this checks that an update
    // keeps the stored one.
    EXPECT_EQ(manager.getTrackInfo(id)->id, id);
}

TEST(AudioTrackManager, RejectedTracksLeaveNoRecordAndDeleteTheirReader) {
    // Reports its destruction through a flag owned by the test, since the pointer may no longer be
    // used once addTrack has taken it.
    class WatchedReader : public AudioFileReader {
    public:
        WatchedReader(const std::string& path, bool& deleted)
            : AudioFileReader(path), mDeleted(deleted) {}
        ~WatchedReader() override { mDeleted = true; }

    private:
        bool& mDeleted;
    };
    AudioTrackManager manager;
    const std::string path = positionWav(1.0, 9);
    AudioTrackInfo info = wholeFile(path);
    info.clipStart = 3.0f;
    info.clipEnd = 2.0f;
    bool deleted = false;
    // The manager owns the reader from the call on, even when it refuses the track; the caller
    // must not delete it.
    EXPECT_EQ(manager.addTrack(info, new WatchedReader(path, deleted)), "");
    EXPECT_TRUE(deleted);

    info = wholeFile(path);
    info.startTime = 1.0f;
    info.inPoint = 0.5f;
    EXPECT_EQ(manager.addTrack(info), "");
    info = wholeFile(path);
    info.speed = 0.0f;
    EXPECT_EQ(manager.addTrack(info), "");
    EXPECT_EQ(manager.addTrack(wholeFile(AudioTestFiles::scratchFolder() + "/missing.wav")), "");
    EXPECT_EQ(manager.addTrack("http://127.0.0.1:9/a.wav", 0.0f), "");
    EXPECT_TRUE(manager.allTracks().empty());

    float seconds = 0;
    EXPECT_TRUE(AudioTrackManager::isAudioValid(path, &seconds));
    EXPECT_FLOAT_EQ(seconds, 1.0f);
    EXPECT_FALSE(AudioTrackManager::isAudioValid(AudioTestFiles::scratchFolder() + "/missing.wav",
                                                 &seconds));
}

TEST(AudioTrackManager, StopFadesTheLastBlockAndEndingStopsThePlayhead) {
    FileFormat format;
    const std::string path = AudioTestFiles::cachedFile("constant.wav", format, 44100,
                                                        [](int, int64_t) { return 0.5f; });
    const float level = played(16384);
    AudioTrackManager manager;
    ASSERT_FALSE(manager.addTrack(path, 0.0f).empty());

    // One size is shorter than the 256-sample fade and one is longer, so the fade is tested both
    // cut to the block and followed by silence.
    for (int blockSize : {100, 2048}) {
        startManager(manager, blockSize);
        Mix mix = pullBlocks(manager, 1, blockSize);
        ASSERT_NEAR(mix.left.back(), level, kTolerance);

        // stop waits for the block that carries the fade, and this thread is the one that pulls
        // it; calling stop here directly would leave it waiting.
        std::thread stopper([&] { manager.stop(); });
        while (manager.isPlaying()) std::this_thread::yield();
        // isPlaying is already false, yet this block still sounds, since it carries the fade down
        // to silence.
        mix = pullBlocks(manager, 1, blockSize);
        stopper.join();
        const int fade = std::min(blockSize, 256);
        // For 100 samples the step is -0.01 and the last sample has gain 0.01; for 2048 the ramp
        // takes 256 samples and the rest is silent.
        const std::vector<float> gains = rampGains(1.0f, 0.0f, fade);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR(mix.right[static_cast<size_t>(i)],
                        i < fade ? level * gains[static_cast<size_t>(i)] : 0.0f, kTolerance)
                << blockSize << " at " << i;

        // Stopped: silent, and the playhead stands.
        const double standing = manager.getCurrentPosition();
        mix = pullBlocks(manager, 2, blockSize);
        for (float sample : mix.left) ASSERT_EQ(sample, 0.0f);
        EXPECT_DOUBLE_EQ(manager.getCurrentPosition(), standing);
        // The fading block counts as played time, and the two silent blocks after it do not.
        EXPECT_DOUBLE_EQ(standing, 2.0 * blockSize / kRate);
    }

    // Reaching the end stops by itself and reports it; a new position and start play again.
    startManager(manager);
    // The second of sound fills 30 blocks; the 31st finds the end.
    pullBlocks(manager, 31);
    EXPECT_TRUE(manager.hasEnded());
    EXPECT_FALSE(manager.isPlaying());
    manager.stop();  // already stopped: returns at once
    manager.setPosition(0);
    EXPECT_FALSE(manager.hasEnded());
    manager.start();
    EXPECT_NEAR(pullBlocks(manager, 1).left[0], level, kTolerance);
}

// A block whose mix fails (here every read of the track's file runs out of memory while the
// switch is on, after a jump that leaves the read-ahead nothing to give) reaches the consumer as
// the exception, its buffer cleared, and still takes its time: the playhead moves on block by
// block. Once reads succeed again the track plays what belongs at the playhead.
TEST(AudioTrackManager, BlocksWhoseMixFailsStillMoveThePlayhead) {
    class FailingReader : public AudioFileReader {
    public:
        FailingReader(const std::string& path, std::atomic<bool>& fail)
            : AudioFileReader(path), mFail(fail) {}
        // Throws before touching dest, so a failed read leaves nothing behind in the caller's
        // buffers.
        bool readSamples(int** dest, int channels, int offset, int64_t start,
                         int samples) override {
            if (mFail.load()) throw std::bad_alloc();
            return AudioFileReader::readSamples(dest, channels, offset, start, samples);
        }

    private:
        // Atomic because reads ahead of the playhead may run on another thread than the one that
        // flips the switch.
        std::atomic<bool>& mFail;
    };
    const std::string path = positionWav(2.0, 4);
    // Declared before the manager so that it is destroyed after it; the reader the manager owns
    // refers to this flag.
    std::atomic<bool> fail{false};
    AudioTrackManager manager;
    ASSERT_FALSE(manager.addTrack(wholeFile(path), new FailingReader(path, fail)).empty());
    startManager(manager);
    pullBlocks(manager, 2);

    // Switched on before the jump, so that reads for the new position already fail.
    fail = true;
    manager.setPosition(1.0f);
    AudioBuffer<float> buffer(2, kBlock);
    for (int b = 1; b <= 3; ++b) {
        // Fills the buffer with a value the track cannot produce, so the zeros checked below must
        // come from the manager clearing it.
        for (int i = 0; i < kBlock; ++i) buffer.getWritePointer(0)[i] = 7.0f;
        EXPECT_THROW(manager.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, kBlock)),
                     std::bad_alloc);
        for (int i = 0; i < kBlock; ++i) ASSERT_EQ(buffer.getReadPointer(0)[i], 0.0f);
        EXPECT_NEAR(manager.getCurrentPosition(), 1.0 + b * kBlock / kRate, 1e-9);
    }

    fail = false;
    const Mix mix = pullBlocks(manager, 1);
    // The three failed blocks took their time, so the track resumes at 44100 + 4410 = 48510 and
    // not where the first failure happened.
    const int64_t at = 44100 + 3 * kBlock;
    for (int i = 0; i < kBlock; i += 97)
        ASSERT_NEAR(mix.left[static_cast<size_t>(i)], played(fileSample(0, at + i, 4)), kTolerance)
            << "sample " << at + i;
    EXPECT_NEAR(manager.getCurrentPosition(), 1.0 + 4.0 * kBlock / kRate, 1e-9);
}
