/*
 * Turns animator groups into per-character changes in two steps. prepare brings each valid group
 * to the frame's time and gathers what moved. apply then starts from default records and adds up
 * the visible groups' properties, each weighted by the amounts its animator's selector mixer
 * writes into mAmounts. prepare must come first, since apply is given no time of its own. Apply
 * holds the arithmetic for one property and builds on what earlier properties left in the record.
 */
#include "Render/Text/Animators/TextAnimatorPass.h"

#include <algorithm>

#include "Render/Text/Animators/AnimateAnchor.h"
#include "Render/Text/Animators/AnimateColor.h"
#include "Render/Text/Animators/AnimateLineSpace.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateRotation.h"
#include "Render/Text/Animators/AnimateScale.h"
#include "Render/Text/Animators/AnimateSkew.h"
#include "Render/Text/Animators/AnimateStrokeWidth.h"
#include "Render/Text/Animators/AnimateTracking.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"

namespace Tolvane::Core {

namespace {

// From the top byte down the order is alpha, red, green, blue, each scaled to 0..1: 0xFF804000
// gives red 0.502, green 0.251, blue 0 and alpha 1.
ColorT<float> unpack(uint32_t packed) {
    auto channel = [packed](int shift) {
        return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f;
    };
    return ColorT<float>(channel(16), channel(8), channel(0), channel(24));
}

// One negative channel is enough to mark a colour as not yet set; unpack returns 0 to 1, so its
// results do not count as unset.
bool unset(const ColorT<float>& c) { return c.r < 0 || c.g < 0 || c.b < 0 || c.a < 0; }

void applyColor(AnimateColor& property, const std::vector<float>& amounts, uint32_t packed,
                bool fill, std::vector<AnimationData>& data) {
    const size_t n = std::min(amounts.size(), data.size());
    for (size_t i = 0; i < n; ++i) {
        ColorT<float>& color = fill ? data[i].fillColor : data[i].strokeColor;
        // The first colour property to reach a record starts from the text's own colour, even
        // where the amount is 0; a later one continues from the result so far.
        if (unset(color)) color = unpack(packed);
        color = property.readValue(color, amounts[i]);
    }
}

}  // namespace

// The loop does not stop at the first change, because the remaining groups must still be prepared
// and add their types. Visibility is not tested here, so a hidden group counts too.
bool TextAnimatorPass::prepare(const Groups& groups, const TimeUnit& time,
                               uint32_t& animatedTypes) {
    animatedTypes = 0;
    bool moved = false;
    for (const auto& group : groups) {
        if (!group || !group->isValid()) continue;
        group->prepareForFrame(time);
        if (group->changed()) moved = true;
        animatedTypes |= group->typeMask();
    }
    return moved;
}

uint32_t TextAnimatorPass::apply(const Groups& groups, const Layout& layout,
                                 const TextBuilder& builder, std::vector<AnimationData>& data) {
    // Apply adds to and multiplies what a record holds, so without this reset a second call would
    // pile its changes on those of the first.
    data.assign(layout.size(), AnimationData());
    uint32_t flags = 0;
    bool selectorsMoved = false;
    for (const auto& group : groups) {
        if (!group || !group->isVisible()) continue;
        const float k = group->sizeRatio(builder.fontSize);
        for (const auto& animator : group->animators()) {
            if (!animator->enabled() || !animator->isValid()) continue;
            // Latched across animators and groups: once one selector has moved, later colour,
            // stroke width, tracking and line space properties raise their flag even if their own
            // values stood still.
            if (!selectorsMoved) selectorsMoved = animator->selectorMixer()->changed();
            animator->selectorMixer()->readValue(layout, mAmounts);
            for (const auto& entry : animator->animations()) {
                BaseAnimation& property = *entry.second;
                // Asked before the values are read: reading clears the flag.
                const bool moved = property.changed();
                Apply(property, mAmounts, k, builder.fontColor, builder.strokeColor, data);
                switch (property.type()) {
                    case BaseAnimation::kDocument:
                        break;
                    case BaseAnimation::kFillColor:
                    case BaseAnimation::kStrokeColor:
                    case BaseAnimation::kStrokeWidth:
                        if (moved || selectorsMoved) flags |= kDataChanged;
                        break;
                    case BaseAnimation::kTracking:
                    case BaseAnimation::kLineSpace:
                        if (moved || selectorsMoved) flags |= kLayoutChanged;
                        break;
                    default:
                        // A selector move needs no test here, since kDataChanged is added for it
                        // after the loops.
                        if (moved) flags |= kDataChanged;
                        break;
                }
            }
        }
    }
    if (selectorsMoved) flags |= kDataChanged;
    return flags;
}

// The cast in each case relies on type() naming the property's real class. Lengths (anchor,
// position, stroke width, tracking, line spacing) are multiplied by k; scale, skew, rotation,
// opacity and colours are not.
void TextAnimatorPass::Apply(BaseAnimation& property, const std::vector<float>& amounts, float k,
                             uint32_t fontColor, uint32_t strokeColor,
                             std::vector<AnimationData>& data) {
    const size_t n = std::min(amounts.size(), data.size());
    switch (property.type()) {
        case BaseAnimation::kAnchor: {
            const Vec2T<float> v = static_cast<AnimateAnchor&>(property).readValue() * k;
            for (size_t i = 0; i < n; ++i) data[i].anchor += v * amounts[i];
            break;
        }
        case BaseAnimation::kPosition: {
            const Vec2T<float> v = static_cast<AnimatePosition&>(property).readValue() * k;
            for (size_t i = 0; i < n; ++i) data[i].position += v * amounts[i];
            break;
        }
        case BaseAnimation::kScale: {
            const Vec2T<float> v = static_cast<AnimateScale&>(property).readValue();
            for (size_t i = 0; i < n; ++i) {
                // The amount fades the factor towards 1, and the factors of several animators
                // multiply: a scale of 1.5 gives 1.25 at amount 0.5 and 1 at amount 0.
                data[i].scale.x *= (v.x - 1.0f) * amounts[i] + 1.0f;
                data[i].scale.y *= (v.y - 1.0f) * amounts[i] + 1.0f;
            }
            break;
        }
        case BaseAnimation::kSkew: {
            const Vec2T<float> v = static_cast<AnimateSkew&>(property).readValue();
            for (size_t i = 0; i < n; ++i) data[i].skew += v * amounts[i];
            break;
        }
        case BaseAnimation::kRotation: {
            const float v = static_cast<AnimateRotation&>(property).readValue();
            for (size_t i = 0; i < n; ++i) data[i].rotation += v * amounts[i];
            break;
        }
        case BaseAnimation::kOpacity: {
            const float v = static_cast<AnimateOpacity&>(property).readValue();
            for (size_t i = 0; i < n; ++i) {
                float& opacity = data[i].opacity;
                // A blend towards v, not a sum: from 1, with v 0.2 and amount 0.5, the result is
                // 0.6. A record already at v is left alone.
                if (opacity != v) opacity = v * amounts[i] + opacity * (1.0f - amounts[i]);
            }
            break;
        }
        case BaseAnimation::kFillColor:
            applyColor(static_cast<AnimateColor&>(property), amounts, fontColor, true, data);
            break;
        case BaseAnimation::kStrokeColor:
            applyColor(static_cast<AnimateColor&>(property), amounts, strokeColor, false, data);
            break;
        case BaseAnimation::kStrokeWidth: {
            const double v = static_cast<AnimateStrokeWidth&>(property).readValue();
            for (size_t i = 0; i < n; ++i)
                data[i].strokeWidth += static_cast<double>(k) * v * static_cast<double>(amounts[i]);
            break;
        }
        case BaseAnimation::kTracking: {
            const Vec2T<float> v = static_cast<AnimateTracking&>(property).readValue() * k;
            for (size_t i = 0; i < n; ++i) data[i].tracking += v * amounts[i];
            break;
        }
        case BaseAnimation::kLineSpace: {
            const Vec2T<float> v = static_cast<AnimateLineSpace&>(property).readValue() * k;
            for (size_t i = 0; i < n; ++i) data[i].lineSpacing += v * amounts[i];
            break;
        }
        default:
            break;
    }
}

}  // namespace Tolvane::Core
