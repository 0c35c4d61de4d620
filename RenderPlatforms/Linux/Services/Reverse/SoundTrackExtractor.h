// Writes the first sound track of a media file on its own into an M4A file (AAC 44100 Hz
// stereo, Apple's MP4 audio profile), from the track's start to its end: the sound of a clip
// kept apart from its picture, for an application that reverses the picture and the sound by
// different routes. The file is staged beside the output and moved there only when complete.
#pragma once

#include <string>

namespace Tolvane::Core {

class SoundTrackExtractor {
public:
    // False, with error set and nothing at outputPath, when the input has no readable sound
    // track or the file cannot be written.
    static bool write(const std::string& inputPath, const std::string& outputPath,
                      std::string& error);
};

}  // namespace Tolvane::Core
