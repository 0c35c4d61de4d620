/*
 * Joins the fill brush and the gradient pattern, two bases that each keep their own streams and
 * change marker. The overrides therefore run or ask the fill's part first and then the pattern's.
 */
#include "Render/Shape/PLGradientFillBrush.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

PLGradientFillBrush::PLGradientFillBrush()
    : PLFillBrush(kPLPatternGradient, "ADBE Vector Graphic - G-Fill") {
    enterPatternStreams();
}

// The pattern base duplicates its streams, so the copy files its own ones; edits to them leave the
// original brush alone.
PLGradientFillBrush::PLGradientFillBrush(const PLGradientFillBrush& other)
    : PLFillBrush(other), PLGradientPattern(other) {
    enterPatternStreams();
}

PLGradientFillBrush::~PLGradientFillBrush() = default;

void PLGradientFillBrush::enterPatternStreams() {
    mStreamGroup->addStream(colorsStream());
    mStreamGroup->addStream(startStream());
    mStreamGroup->addStream(endStream());
    mStreamGroup->addStream(highlightAngleStream());
    mStreamGroup->addStream(highlightLengthStream());
    mStreamGroup->addStream(typeStream());
}

std::shared_ptr<PLBrush> PLGradientFillBrush::copy() const {
    return std::make_shared<PLGradientFillBrush>(*this);
}

bool PLGradientFillBrush::stateChanged() const {
    return PLFillBrush::stateChanged() || patternMarker().stateChanged();
}

// Both markers have to be cleared, or stateChanged would keep reporting the one left over.
void PLGradientFillBrush::handleChanged() {
    PLFillBrush::handleChanged();
    patternMarker().handleChanged();
}

void PLGradientFillBrush::prepareForTime(const TimeUnit& time) {
    PLFillBrush::prepareForTime(time);
    PLGradientPattern::prepareForTime(time);
}

}  // namespace Tolvane::Core
