/*
 * Keeps a count of blocks left and a running length of sound written, which together pick the next
 * block and its time.
 */
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSoundWriter.h"

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"

namespace Tolvane::Core {

ReversedSoundWriter::ReversedSoundWriter(const ReversedSound& sound, MovieWriter& writer)
    : mSound(sound), mWriter(writer), mNext(sound.blockCount()) {}

// Needs mNext > 0, which both callers check. The counters move only after a successful append.
bool ReversedSoundWriter::writeNext() {
    const ReversedSound::Block& block = mSound.block(mNext - 1);
    if (!mWriter.appendAudio(mSound.samples(block), block.frameCount,
                             MediaTime(mWritten, ReversedSound::kSampleRate))) {
        mFailed = true;
        return false;
    }
    mWritten += block.frameCount;
    --mNext;
    return true;
}

bool ReversedSoundWriter::writeUntil(const MediaTime& until) {
    const MediaTime limit = until;
    // May run past the limit by part of a block: with 1024-frame blocks and a limit of 735 frames,
    // one block is written.
    while (!mFailed && mNext > 0 && MediaTime(mWritten, ReversedSound::kSampleRate) < limit) {
        if (!writeNext()) return false;
    }
    return !mFailed;
}

bool ReversedSoundWriter::writeRest() {
    while (!mFailed && mNext > 0) {
        if (!writeNext()) return false;
    }
    return !mFailed;
}

}  // namespace Tolvane::Core
