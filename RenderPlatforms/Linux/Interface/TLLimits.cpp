/*
 * Gives users of the interface the bounds that the engine's WorkLimits and JsonReader hold. The
 * calls forward to them and no number is kept here, so a bound is changed in one place. The
 * functions that check something answer with text rather than a flag.
 */
#include "tolvane/TLLimits.h"

#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"

using Tolvane::Core::JsonReader;
using Tolvane::Core::PictureKind;
using Tolvane::Core::WorkLimits;

namespace {

// Whatever is not video, even a kind added later, gets the bounds of a picture.
PictureKind pictureKind(TLLimits::Kind kind) {
    return kind == TLLimits::kVideo ? PictureKind::kVideo : PictureKind::kPicture;
}

}  // namespace

int64_t TLLimits::maxSide(Kind kind) { return WorkLimits::limit(pictureKind(kind)).maxSide; }

int64_t TLLimits::maxPixels(Kind kind) { return WorkLimits::limit(pictureKind(kind)).maxPixels; }

int64_t TLLimits::maxFrames() { return WorkLimits::kMaxFrames; }

double TLLimits::maxFrameRate() { return WorkLimits::kMaxFrameRate; }

unsigned TLLimits::maxJsonDepth() { return JsonReader::kMaxJsonDepth; }

std::string TLLimits::jsonProblem(const std::string& text) {
    return JsonReader::BoundProblem(text);
}

int64_t TLLimits::maxRecords() { return WorkLimits::kMaxRecords; }

int64_t TLLimits::maxTemplateFileBytes() { return WorkLimits::kMaxTemplateFileBytes; }

std::string TLLimits::templateFileProblem() { return WorkLimits::templateFileProblem(); }

// An empty answer means the size fits: the reverse tool refuses a clip when the same engine check
// returns text.
std::string TLLimits::sizeProblem(Kind kind, int64_t width, int64_t height) {
    return WorkLimits::sizeProblem(pictureKind(kind), width, height);
}

std::string TLLimits::lengthProblem(double frameRate, int64_t frames) {
    return WorkLimits::lengthProblem(frameRate, frames);
}
