/*
 * Plays a GIF by composing frames onto one canvas that persists between calls. A time goes through
 * seekToMicroseconds to a frame index, and readNextFrame(index) has the decoder bring the canvas
 * from mCurrentFrame to that frame. Texture updates and pixel copies then take whatever the canvas
 * holds, so a read has to come first. mCurrentFrame must match the canvas, because the decoder
 * builds on it.
 */
#include "Render/Sources/GifSourceProvider.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/GifFrameDecoder.h"

namespace Tolvane::Core {

namespace {
// A frame without a usable delay, and a single-frame GIF, last this long.
constexpr uint64_t kDefaultFrameMilliseconds = 100;
}  // namespace

GifSourceProvider::GifSourceProvider(const std::string& path, bool decode)
    : mPath(path), mDecoder(makeGifFrameDecoder(path, decode)) {
    if (!mDecoder || !mDecoder->isValid()) return;
    mMetadata.width = mDecoder->width();
    mMetadata.height = mDecoder->height();
    mMetadata.colorFormat = ColorFormatRGBA;
    mMetadata.hasVideo = true;
    // A loop count of 0 means one play, so this count is at least 1 for any count from 0 up and
    // can serve as a divisor.
    mPlayCount = static_cast<uint32_t>(mDecoder->loopCount()) + 1;

    const int n = mDecoder->frameCount();
    uint64_t total = 0;
    if (n == 1) {
        mFrameStarts[0] = 0;
        total = kDefaultFrameMilliseconds;
    } else {
        for (int j = 0; j < n; ++j) {
            // The key is the start time, so a zero delay left as it is would give two frames the
            // same key and lose the earlier one. Delays 50, 0 and 200 give starts 0, 50 and 150
            // and a total of 350.
            mFrameStarts[total] = j;
            const int delay = mDecoder->delay(j);
            total += delay == 0 ? kDefaultFrameMilliseconds : static_cast<uint64_t>(delay);
        }
    }
    mTotalMilliseconds = static_cast<int64_t>(total) * mPlayCount;
    const double seconds = total / 1000.0 * mPlayCount;
    mMetadata.frameCount = static_cast<int64_t>(n) * mPlayCount;
    mMetadata.duration = seconds;
    // Frames and length both include the plays, so the rate is the average of one play: 3 frames
    // in 350 ms played twice give 6 / 0.7, about 8.57.
    mMetadata.fps = static_cast<double>(mMetadata.frameCount) / seconds;
}

GifSourceProvider::~GifSourceProvider() { std::free(mCanvas); }

bool GifSourceProvider::isValid() const { return mMetadata.hasVideo || mMetadata.hasAudio; }

// Returns false both on failure and when the canvas already shows the frame, so false alone does
// not mean an error.
bool GifSourceProvider::readNextFrame(long long index) {
    if (!mDecoder || !mDecoder->isValid()) return false;
    if (mMetadata.frameCount == 0) {
        mMetadata.frameCount = ZeSeconds2Frames(mMetadata.duration, mMetadata.fps, true);
    }
    const long long all = mMetadata.frameCount;
    const long long perPlay = mPlayCount == 0 ? 0 : all / mPlayCount;
    if (all <= 0 || perPlay <= 0) return false;
    // With 3 frames and 2 plays, index 7 is clamped to 5 and becomes frame 2 of a play; a negative
    // index becomes frame 0.
    const int i = static_cast<int>(std::clamp(index, 0LL, all - 1) % perPlay);

    if (mCanvas == nullptr) {
        const size_t words = static_cast<size_t>(mMetadata.width) * mMetadata.height;
        // Zeroed memory makes the canvas start out fully transparent.
        mCanvas = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
        if (mCanvas == nullptr) return false;
    } else if (i == mCurrentFrame) {
        return false;
    }
    if (i < mCurrentFrame) mCurrentFrame = -1;  // compose from the start
    const int shown = mDecoder->drawFrame(i, mCanvas, mCurrentFrame);
    // The decoder may stop short of the target. If only frames up to 6 can be decoded, asking for
    // 9 while 6 is shown returns 6 again, and nothing has changed.
    if (shown == mCurrentFrame) return false;
    mCurrentFrame = shown;
    return true;
}

bool GifSourceProvider::seekToMicroseconds(long long time) {
    if (mFrameStarts.empty()) return false;
    const long long milliseconds = std::max(time / 1000, 0LL);
    const uint64_t d =
        static_cast<uint64_t>(std::min<long long>(mTotalMilliseconds, milliseconds)) / mPlayCount;
    // Finds the first start not before d; the frame wanted is the one before it. With starts 0, 50
    // and 150, d = 100 finds 150 and gives frame 1, while d = 50 finds 50 itself and gives frame
    // 0.
    auto found = mFrameStarts.lower_bound(d);
    int index;
    if (found == mFrameStarts.begin()) {
        index = found->second;
    } else if (found == mFrameStarts.end()) {
        // Past the last start there is no later entry to step back from, so the last frame is
        // shown.
        index = mFrameStarts.rbegin()->second;
    } else {
        index = std::prev(found)->second;
    }
    return readNextFrame(static_cast<long long>(index));
}

bool GifSourceProvider::readNextFrame(RenderManager*) {
    // After the last of 3 frames, a GIF with one play is clamped to that frame and returns false;
    // one with more plays goes back to frame 0.
    return readNextFrame(static_cast<long long>(mCurrentFrame) + 1);
}

bool GifSourceProvider::readFrame(RenderManager*, const TimeUnit& time) {
    const double microseconds = time.seconds() * 1000000.0;
    if (!(microseconds == microseconds)) return seekToMicroseconds(0);  // NaN
    // The bounds lie just inside the 64-bit range, since converting a larger double to an integer
    // is undefined.
    const double bounded = std::clamp(microseconds, -9.2e18, 9.2e18);
    return seekToMicroseconds(static_cast<long long>(bounded));
}

bool GifSourceProvider::updateTextureWithCurrentFrameData(RenderManager*,
                                                          std::shared_ptr<GLTexture>& texture) {
    if (mCanvas == nullptr) return false;  // nothing composed yet
    const int w = mMetadata.width;
    const int h = mMetadata.height;
    // A texture that already has a GL name is refilled in place, so its name stays the same for
    // whoever holds it.
    if (texture && texture->id != 0) {
        OpenGLSuite* gl = Driver::GL();
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, texture->id);
        UploadTexturePixels(true, w, h, GL_RGBA, mCanvas);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        texture->width = w;
        texture->height = h;
    } else {
        const GLTexture created = CreateTexture(w, h, true, mCanvas);
        // Filling the existing object, instead of replacing the pointer, lets other holders of it
        // see the new texture too.
        if (texture) {
            *texture = created;
        } else {
            texture = std::make_shared<GLTexture>(created);
        }
    }
    // The canvas rows go up top first.
    texture->upsideDown = true;
    return true;
}

// The copy is malloc'd, belongs to the caller and is unaffected by later frames; null when there
// is no canvas or no memory.
uint8_t* GifSourceProvider::getCurrentFrameData() {
    if (mCanvas == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(mMetadata.width) * mMetadata.height * 4;
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes));
    if (copy != nullptr) std::memcpy(copy, mCanvas, bytes);
    return copy;
}

// Gives the start of the shown frame within one play, without counting earlier plays. Before any
// frame is composed it gives the first start.
TimeUnit GifSourceProvider::getCurrentTimeStamp() const {
    if (mFrameStarts.empty()) return TimeUnit();
    uint64_t start;
    if (mCurrentFrame < 1) {
        start = mFrameStarts.begin()->first;
    } else if (mCurrentFrame >= static_cast<int32_t>(mFrameStarts.size())) {
        start = mFrameStarts.rbegin()->first;
    } else {
        // Relies on the map holding one entry per frame in index order, so the position in it
        // equals the frame index.
        start = std::next(mFrameStarts.begin(), mCurrentFrame)->first;
    }
    return TimeUnit(start / 1000.0, mMetadata.fps);
}

}  // namespace Tolvane::Core
