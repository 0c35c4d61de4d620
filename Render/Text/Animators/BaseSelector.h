// A selector decides how strongly a text animator acts on each laid-out character: one value per
// character, combined with the animator's other selectors by its mix mode (SelectorMixer). The
// range selector (SelectorRange) is the only kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core {

class BaseSelector : public NamedStreamCollector {
public:
    enum SelectorType : int32_t { kRange = 1 };
    enum MixMode : int32_t {
        kAdd = 1,
        kSubtract = 2,
        kIntersect = 3,
        kMin = 4,
        kMax = 5,
        kDifference = 6,
    };
    using Layout = std::vector<TextBuilder::LayoutData3>;

    ~BaseSelector() override = default;

    SelectorType type() const { return mType; }

    virtual void prepareForFrame(const TimeUnit& time) = 0;
    virtual bool changed() const = 0;
    // The mode as the stream holds it; a value outside 1..6 is kept as it is.
    virtual int32_t getMixMode() const = 0;
    // Exactly one value per layout record into values (resized); clears the changed flag.
    virtual void readValue(const Layout& layout, std::vector<float>& values) = 0;

protected:
    BaseSelector(SelectorType type, std::string matchName)
        : NamedStreamCollector(std::move(matchName), std::string()), mType(type) {}
    // A root group with the same names and no members.
    BaseSelector(const BaseSelector& other) = default;

private:
    SelectorType mType;
};

}  // namespace Tolvane::Core
