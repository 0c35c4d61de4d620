// Kinds of media file a source shows.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum AVFileType : int32_t {
    kAVFileTypeNone = 0,
    kAVFileTypeVideo = 1,
    kAVFileTypeImage = 2,
    kAVFileTypeImageSequence = 3,
    kAVFileTypeGif = 4,
    kAVFileTypeVideoSequence = 5,
};

}  // namespace Tolvane::Core
