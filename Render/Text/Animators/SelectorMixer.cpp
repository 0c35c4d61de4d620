/*
 * Folds the values of a list of selectors into one amount per character. Each frame
 * prepareForFrame runs first, as it loads the settings that the other two steps work from. A range
 * selector lowers its changed flag in readValue, so changed has to be asked before that. All three
 * steps skip disabled selectors by the same test.
 */
#include "Render/Text/Animators/SelectorMixer.h"

#include <algorithm>
#include <cmath>

#include "Render/Text/Animators/SelectorRange.h"

namespace Tolvane::Core {

namespace {

// Zero counts as positive, so a Subtract value of 0 becomes 1 - 0 = 1 and leaves the running
// amount as it was.
float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool enabled(const BaseSelector& selector) { return selector.streamGroup()->enabled(); }

}  // namespace

SelectorMixer::SelectorMixer() : IndexedStreamCollector("ADBE Text Selectors", "Selectors") {}

SelectorMixer::SelectorMixer(const SelectorMixer& other) : IndexedStreamCollector(other) {
    for (const auto& selector : other.mSelectors) {
        if (selector->type() != BaseSelector::kRange) continue;
        const auto* range = dynamic_cast<const SelectorRange*>(selector.get());
        // Going through addSelector files the copy's root group along with the copy itself.
        if (range != nullptr) addSelector(std::make_shared<SelectorRange>(*range));
    }
}

void SelectorMixer::addSelector(const std::shared_ptr<BaseSelector>& selector) {
    if (!selector) return;
    mSelectors.push_back(selector);
    mStreamGroup->addStream(selector->streamGroup());
}

void SelectorMixer::prepareForFrame(const TimeUnit& time) {
    for (const auto& selector : mSelectors) {
        if (enabled(*selector)) selector->prepareForFrame(time);
    }
}

bool SelectorMixer::changed() const {
    for (const auto& selector : mSelectors) {
        if (enabled(*selector) && selector->changed()) return true;
    }
    return false;
}

void SelectorMixer::readValue(const BaseSelector::Layout& layout, std::vector<float>& amounts) {
    const size_t n = layout.size();
    amounts.assign(n, 1.0f);
    bool first = true;
    for (const auto& selector : mSelectors) {
        if (!enabled(*selector)) continue;
        const int32_t mode = selector->getMixMode();
        selector->readValue(layout, mValues);
        // The first enabled selector overwrites the initial 1s instead of mixing with them; an Add
        // on top of 1 would clamp to 1 for every positive value.
        if (first) {
            first = false;
            for (size_t i = 0; i < n; ++i) {
                const float v = mValues[i];
                // Subtract inverts and keeps the sign: 0.25 gives 0.75 and -0.25 gives -0.75.
                amounts[i] = mode == BaseSelector::kSubtract ? sign(v) - v : v;
            }
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            const float v = mValues[i];
            float& r = amounts[i];
            switch (mode) {
                case BaseSelector::kAdd:
                    r = r + v;
                    break;
                case BaseSelector::kSubtract:
                    r = r * (sign(v) - v);
                    break;
                case BaseSelector::kIntersect:
                    r = r * v;
                    break;
                case BaseSelector::kMin:
                    r = std::min(r, v);
                    break;
                case BaseSelector::kMax:
                    r = std::max(r, v);
                    break;
                case BaseSelector::kDifference:
                    r = std::fabs(r - v);
                    break;
                default:
                    continue;  // an unknown mode leaves the value as it is
            }
            // Clamping after each selector makes the order count: 0.8 plus 0.8 becomes 1, and a
            // Difference of 0.3 after it gives 0.7, where a single clamp at the end would give 1.
            r = std::clamp(r, -1.0f, 1.0f);
        }
    }
}

}  // namespace Tolvane::Core
