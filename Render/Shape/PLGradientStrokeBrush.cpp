/*
 * Joins the stroke brush and the gradient pattern, two bases that each keep their own streams and
 * change marker. The overrides therefore run or ask the stroke's part first and then the
 * pattern's.
 */
#include "Render/Shape/PLGradientStrokeBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

PLGradientStrokeBrush::PLGradientStrokeBrush()
    : PLStrokeBrush(kPLPatternGradient, "ADBE Vector Graphic - G-Stroke") {
    enterPatternStreams();
}

// The pattern base duplicates its streams, so the copy files its own ones and can be edited apart
// from the original.
PLGradientStrokeBrush::PLGradientStrokeBrush(const PLGradientStrokeBrush& other)
    : PLStrokeBrush(other), PLGradientPattern(other) {
    enterPatternStreams();
}

PLGradientStrokeBrush::~PLGradientStrokeBrush() = default;

void PLGradientStrokeBrush::enterPatternStreams() {
    mStreamGroup->addStream(colorsStream());
    mStreamGroup->addStream(startStream());
    mStreamGroup->addStream(endStream());
    mStreamGroup->addStream(highlightAngleStream());
    mStreamGroup->addStream(highlightLengthStream());
    // A gradient stroke's type is set only through its pattern.
}

std::shared_ptr<PLBrush> PLGradientStrokeBrush::copy() const {
    return std::make_shared<PLGradientStrokeBrush>(*this);
}

bool PLGradientStrokeBrush::stateChanged() const {
    return PLStrokeBrush::stateChanged() || patternMarker().stateChanged();
}

// Both markers have to be cleared, or stateChanged would keep reporting the one left over.
void PLGradientStrokeBrush::handleChanged() {
    PLStrokeBrush::handleChanged();
    patternMarker().handleChanged();
}

void PLGradientStrokeBrush::prepareForTime(const TimeUnit& time) {
    PLStrokeBrush::prepareForTime(time);
    PLGradientPattern::prepareForTime(time);
}

}  // namespace Tolvane::Core
