// Writes a ReversedSound into a movie by whole blocks in reverse order: the last block first,
// then the one before it, and so on, laid end to end from time 0 (each block keeps its length;
// gaps between blocks of the original are closed). Writing can be spread over the video frames
// (writeUntil) so that the two tracks are interleaved in the file.
#pragma once

#include <cstdint>

#include "Render/Foundation/MediaTime.h"

namespace Tolvane::Core {

class MovieWriter;
class ReversedSound;

class ReversedSoundWriter {
public:
    ReversedSoundWriter(const ReversedSound& sound, MovieWriter& writer);

    // Writes blocks while the sound written so far ends before `until`. False when an append
    // failed; later calls then write nothing and return false again.
    bool writeUntil(const MediaTime& until);
    // Writes every block left.
    bool writeRest();

    bool done() const { return mNext == 0; }
    bool failed() const { return mFailed; }
    // Sample frames written so far (the time of the next block on the 44100 Hz clock).
    int64_t framesWritten() const { return mWritten; }

private:
    bool writeNext();

    const ReversedSound& mSound;
    MovieWriter& mWriter;
    size_t mNext;  // blocks still to write; the next one is mNext - 1
    int64_t mWritten = 0;
    bool mFailed = false;
};

}  // namespace Tolvane::Core
