// The keyframeable "More Options" parameters of a text layer: anchor point grouping, grouping
// alignment, fill-and-stroke render order and the inter-character blend mode. Only the render
// order is evaluated each frame (zero-based, for the builder's stroke-style-all setting).
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class KeyframeStream;
class NamedGroupStream;

class TextMoreOptions {
public:
    TextMoreOptions();
    // A fresh group holding copies of the source's streams (no stream is shared).
    TextMoreOptions(const TextMoreOptions& other);
    TextMoreOptions& operator=(const TextMoreOptions&) = delete;
    ~TextMoreOptions();

    // Evaluates the render order at the time; true when it changed.
    bool prepareForFrame(const TimeUnit& time);

    std::shared_ptr<NamedGroupStream> group;
    std::shared_ptr<KeyframeStream> anchorPointOption;
    std::shared_ptr<KeyframeStream> anchorPointAlign;
    std::shared_ptr<KeyframeStream> renderOrder;
    std::shared_ptr<KeyframeStream> characterBlendMode;
    int32_t renderOrderValue = 0;
    bool changed = true;
};

}  // namespace Tolvane::Core
