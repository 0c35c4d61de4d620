/*
 * Compares requested sizes, lengths and counts with the limits of the class and words the
 * refusals. The checks that return a string give an empty one when the request fits. The figures
 * in the messages are built from the constants, so a changed limit shows up in the text as well.
 */
#include "Render/Common/WorkLimits.h"

#include <cmath>

namespace Tolvane::Core {

// Both bounds count: a picture of 16384 x 4096 has exactly the 67108864 pixels allowed and passes,
// while 16384 x 8192 keeps to the side limit but has twice too many.
bool WorkLimits::sizeFits(PictureKind kind, int64_t width, int64_t height) {
    const PictureLimit& l = limit(kind);
    // Each side is checked first, so the product cannot overflow.
    return width >= 1 && height >= 1 && width <= l.maxSide && height <= l.maxSide &&
           width * height <= l.maxPixels;
}

std::string WorkLimits::sizeProblem(PictureKind kind, int64_t width, int64_t height) {
    if (sizeFits(kind, width, height)) return std::string();
    const std::string size = "the size " + std::to_string(width) + "x" + std::to_string(height);
    if (width < 1 || height < 1) return size + " is not usable";
    const PictureLimit& l = limit(kind);
    return size + " is too large" + (kind == PictureKind::kVideo ? " for a video" : "") +
           " (at most " + std::to_string(l.maxSide) + " pixels a side and " +
           std::to_string(l.maxPixels) + " in all)";
}

std::string WorkLimits::lengthProblem(double frameRate, int64_t frames) {
    // NaN compares false with everything and would slip through the two range tests, hence
    // isfinite.
    if (!std::isfinite(frameRate) || frameRate <= 0.0 || frameRate > kMaxFrameRate)
        return "the frame rate " + std::to_string(frameRate) + " is not usable (above 0, at most " +
               std::to_string(static_cast<int>(kMaxFrameRate)) + ")";
    if (frames < 1 || frames > kMaxFrames)
        return "the frame count " + std::to_string(frames) + " is not usable (1 to " +
               std::to_string(kMaxFrames) + ")";
    return std::string();
}

std::string WorkLimits::recordsProblem(int64_t count) {
    // Only the upper bound is tested, so an empty list is accepted.
    if (count <= kMaxRecords) return std::string();
    return std::to_string(count) + " records are too many (at most " + std::to_string(kMaxRecords) +
           ")";
}

std::string WorkLimits::templateFileProblem() {
    // The shift turns bytes into whole MiB, rounding down.
    return "is larger than " + std::to_string(kMaxTemplateFileBytes >> 20) + " MiB";
}

std::string WorkLimits::jsonDocumentProblem() {
    return "would take more than " + std::to_string(kMaxJsonDocumentBytes >> 20) +
           " MiB of memory once parsed";
}

}  // namespace Tolvane::Core
