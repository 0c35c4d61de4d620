/*
 * Builds a property group with four keyframe streams and turns one of them, the render order, into
 * a cached integer for each frame. Both constructors fill a fresh group and keep the stream
 * pointers it returns. prepareForFrame compares the newly loaded value with the cached one, stores
 * it and reports a difference.
 */
#include "Render/Text/TextMoreOptions.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kMatchName = "ADBE Text More Options";
constexpr const char* kDisplayName = "More Options";

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

}  // namespace

TextMoreOptions::TextMoreOptions()
    : group(std::make_shared<NamedGroupStream>(kMatchName, kDisplayName)) {
    anchorPointOption = group->addKeyframeStream("ADBE Text Anchor Point Option",
                                                 "Anchor Point Option", PropertyValue::kNumber);
    anchorPointAlign = group->addKeyframeStream("ADBE Text Anchor Point Align",
                                                "Anchor Point Align", PropertyValue::kVector2D);
    renderOrder =
        group->addKeyframeStream("ADBE Text Render Order", "Render Order", PropertyValue::kNumber);
    characterBlendMode = group->addKeyframeStream("ADBE Text Character Blend Mode", "Blend Mode",
                                                  PropertyValue::kNumber);
    anchorPointOption->setDefaultValue(number(1));
    renderOrder->setDefaultValue(number(1));
    characterBlendMode->setDefaultValue(number(1));
}

TextMoreOptions::TextMoreOptions(const TextMoreOptions& other)
    : group(std::make_shared<NamedGroupStream>(kMatchName, kDisplayName)) {
    // renderOrderValue and changed are not copied: the new object starts at 0 and true, so its
    // first frame is treated as changed whatever the source had evaluated.
    anchorPointOption = group->addKeyframeStreamByCopy(other.anchorPointOption);
    anchorPointAlign = group->addKeyframeStreamByCopy(other.anchorPointAlign);
    renderOrder = group->addKeyframeStreamByCopy(other.renderOrder);
    characterBlendMode = group->addKeyframeStreamByCopy(other.characterBlendMode);
}

TextMoreOptions::~TextMoreOptions() = default;

bool TextMoreOptions::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    int value = renderOrderValue;
    // A failed load returns before the cached value or the flag is touched, so the last good
    // render order stays in use.
    if (!KeyframeStream::LoadValueForTime(renderOrder, ms, value, true)) return false;
    const bool differs = value != renderOrderValue;
    renderOrderValue = value;
    // The flag is set here but not cleared, while the return value speaks of this call alone.
    if (differs) changed = true;
    return differs;
}

}  // namespace Tolvane::Core
