// Bounds on what the image readers accept, checked before anything is allocated: image files
// are downloaded content, and a header that claims 60000 x 60000 pixels must fail the call
// instead of asking for 14 GB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Render/Common/WorkLimits.h"

namespace Tolvane::Core {

// Largest width or height of a decoded image, in pixels (the pictures' row of WorkLimits).
constexpr int kMaxImageDimension = static_cast<int>(WorkLimits::kPictureLimit.maxSide);
// Largest number of pixels of a decoded image (8192 x 8192: 256 MB of BGRA).
constexpr int64_t kMaxImagePixels = WorkLimits::kPictureLimit.maxPixels;
// Largest image file read into memory.
constexpr uint64_t kMaxImageFileBytes = uint64_t{256} << 20;

// True when width x height lies within the limits above (both at least 1); otherwise logs
// "<format> image of <w> x <h> pixels refused" and returns false.
bool ImageSizeAllowed(int64_t width, int64_t height, const char* format);

// Reads a whole regular file of at most kMaxImageFileBytes. False (with a log line) when the
// file is missing, unreadable, not a regular file or too large.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& data);

// Reads up to `capacity` bytes from the start of the file; the count read (0 when missing).
size_t ReadImageFileHead(const std::string& path, uint8_t* into, size_t capacity);

}  // namespace Tolvane::Core
