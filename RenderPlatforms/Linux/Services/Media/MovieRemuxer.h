// Copies the first video track and every audio track of a media file, packets untouched,
// into an MP4 file with the index at the front (faststart) and optional "description" metadata:
// the compositor's pass-through export. The display matrix and other stream side data go along.
// The file is staged beside the output path and moved there only when complete.
#pragma once

#include <atomic>
#include <string>

namespace Tolvane::Core {

class MovieRemuxer {
public:
    // False, with error set, when the input cannot be read, the MP4 muxer refuses one of its
    // streams (a codec MP4 cannot carry), writing fails, or cancel becomes true.
    static bool copy(const std::string& input, const std::string& output,
                     const std::string& description, std::string& error,
                     const std::atomic<bool>* cancel = nullptr);
};

}  // namespace Tolvane::Core
