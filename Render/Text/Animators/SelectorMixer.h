// The selectors of one text animator, combined in order into one amount per character: the first
// enabled selector gives its values (in Subtract mode sgn(v) - v), every later one combines with
// the running value by its mix mode and the result is clamped to -1..1. Without an enabled
// selector every amount is 1. A selector is enabled when its root group is.
#pragma once

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/IndexedStreamCollector.h"
#include "Render/Text/Animators/BaseSelector.h"

namespace Tolvane::Core {

class SelectorMixer : public IndexedStreamCollector {
public:
    SelectorMixer();
    // Copies of the range selectors only, in order; the root group holds their root groups.
    SelectorMixer(const SelectorMixer& other);

    // Appends the selector and its root group.
    void addSelector(const std::shared_ptr<BaseSelector>& selector);
    const std::vector<std::shared_ptr<BaseSelector>>& selectors() const { return mSelectors; }

    void prepareForFrame(const TimeUnit& time);
    // True when an enabled selector changed; the selectors after the first that did are not
    // asked.
    bool changed() const;
    // One amount per layout record into amounts (resized).
    void readValue(const BaseSelector::Layout& layout, std::vector<float>& amounts);

private:
    std::vector<std::shared_ptr<BaseSelector>> mSelectors;
    std::vector<float> mValues;  // one selector's values, kept between frames
};

}  // namespace Tolvane::Core
