/*
 * Feeds a movie writer from two threads on one clock. begin() opens the writer and sets mActive
 * last; from then on appendSound() advances mSoundSamples, and appendPicture() reads it for its
 * stamp unless the frame count is the clock. mActive is the gate they share: finish(), cancel()
 * and an error reported through fail() clear it, and later appends are skipped. An append that
 * fails once the gate is closed is therefore taken as a result of that ending, not as a new error.
 */
#include "RenderPlatforms/Linux/Services/Player/PreviewRecording.h"

#include <algorithm>
#include <cmath>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

PreviewRecording::~PreviewRecording() { cancel(); }

bool PreviewRecording::begin(const std::string& path, const PreviewRecordingSettings& settings) {
    cancel();
    mSettings = settings;
    mPath = path;
    mSoundSamples = 0;
    mPictures = 0;
    mLastStamp = -1;
    {
        std::lock_guard<std::mutex> lock(mErrorMutex);
        mError.clear();
    }
    // The form !(frameRate > 0) refuses NaN too. mSettings already holds the refused values at
    // this point, hence the guards against a zero rate in soundSeconds() and duration().
    if (settings.width < 2 || settings.height < 2 || !(settings.frameRate > 0) ||
        settings.sampleRate <= 0 || settings.channels < 1) {
        fail("unusable recording settings");
        return false;
    }
    MovieWriterSettings movie;
    movie.width = settings.width;
    movie.height = settings.height;
    // The bit rate set next grows with the pixels per second: 1280 x 720 at 30 fps gives
    // 27,648,000 pixels, so 6,912,000 bit/s.
    movie.frameRate = settings.frameRate;
    // (fps x width x height) x 0.25 bit/s.
    movie.videoBitRate = static_cast<int64_t>(static_cast<float>(settings.frameRate) *
                                              static_cast<float>(settings.width) *
                                              static_cast<float>(settings.height) * 0.25f);
    movie.inputFormat = PixelFormat::RGBA;
    movie.audio = true;
    movie.audioInputSampleRate = settings.sampleRate;
    movie.audioInputChannels = settings.channels;
    mWriter = std::make_unique<MovieWriter>();
    if (!mWriter->open(path, movie)) {
        fail("cannot start the movie writer: " + mWriter->errorMessage());
        mWriter.reset();
        return false;
    }
    mActive = true;
    return true;
}

PreviewRecording::Append PreviewRecording::appendPicture(const PixelBuffer& picture) {
    if (!mActive.load()) return Append::Skipped;
    MediaTime pts;
    if (mSettings.clockFromFrames) {
        const int64_t n = mPictures.load();
        // Counting the rate in thousandths keeps fractional rates: at 29.97 the timescale is
        // 29970, and the picture with n = 3 gets 3000 / 29970, about 0.1001 s.
        const auto timescale = static_cast<int32_t>(std::llround(mSettings.frameRate * 1000.0));
        pts = MediaTime(n * 1000, timescale);
    } else {
        // The first picture at 0, then only when sound was played since the last one.
        const int64_t stamp = mLastStamp < 0 ? 0 : mSoundSamples.load();
        // At 44100 Hz a picture shown after 1024 samples is stamped about 0.023 s; another one
        // before the next block would get the same stamp and is skipped, so the stamps strictly
        // increase.
        if (stamp == mLastStamp) return Append::Skipped;
        mLastStamp = stamp;
        pts = MediaTime(stamp, mSettings.sampleRate);
    }
    if (!mWriter->appendVideoFrame(picture, pts)) {
        if (!mActive.load()) return Append::Skipped;  // finished or cancelled meanwhile
        fail("Error appending pixel mBuffer at " + std::to_string(pts.seconds()) +
             " s: " + mWriter->errorMessage());
        return Append::Failed;
    }
    ++mPictures;
    return Append::Written;
}

PreviewRecording::Append PreviewRecording::appendSound(const float* interleaved, int frames) {
    if (!mActive.load() || frames <= 0) return Append::Skipped;
    const int64_t at = mSoundSamples.load();
    if (!mWriter->appendAudio(interleaved, frames, MediaTime(at, mSettings.sampleRate))) {
        if (!mActive.load()) return Append::Skipped;  // finished or cancelled meanwhile
        fail("Error appending audio SampleBuffer at " +
             std::to_string(static_cast<double>(at) / mSettings.sampleRate) +
             " s: " + mWriter->errorMessage());
        return Append::Failed;
    }
    // Advanced only after the writer has taken the block, so a picture is not stamped past the
    // sound already handed over. The load and this store are separate steps, which relies on a
    // single thread appending sound.
    mSoundSamples = at + frames;
    return Append::Written;
}

bool PreviewRecording::finish() {
    // The exchange lets one caller through; a second finish(), or one after a failure or cancel(),
    // returns false.
    if (!mActive.exchange(false) || !mWriter) return false;
    if (!mWriter->finish()) {
        fail("the movie writer failed to finish: " + mWriter->errorMessage());
        mWriter->cancel();
        return false;
    }
    ZELogInfo("PreviewRecording: wrote %s", mPath.c_str());
    return true;
}

void PreviewRecording::cancel() {
    mActive = false;
    // A writer that has finished is left alone, so destroying this object after finish() keeps the
    // movie. The writer object is not released here, since an append on another thread may still
    // be using it.
    if (mWriter && mWriter->status() == MovieWriterStatus::Writing) mWriter->cancel();
}

double PreviewRecording::soundSeconds() const {
    return static_cast<double>(mSoundSamples.load()) / std::max(1, mSettings.sampleRate);
}

double PreviewRecording::duration() const {
    // With the frame clock, 90 pictures at 30 fps make 3 seconds.
    if (mSettings.clockFromFrames) {
        return mSettings.frameRate > 0 ? static_cast<double>(mPictures.load()) / mSettings.frameRate
                                       : 0.0;
    }
    return soundSeconds();
}

std::string PreviewRecording::errorMessage() const {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    return mError;
}

void PreviewRecording::fail(const std::string& message) {
    ZELogError("TLTemplatePlayer Record: %s", message.c_str());
    mActive = false;
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mError = message;
}

}  // namespace Tolvane::Core
