// Runs a text layer's animator groups and folds them into one AnimationData record per laid-out
// character. Keep one pass per text source (it keeps its scratch between frames) and call, every
// frame at the layer's local time t:
//
//   uint32_t types = 0;
//   const bool moved = pass.prepare(groups, TimeUnit(t, 1.0), types);
//
// which prepares every valid group (time window, time mapping, every enabled animator's
// properties and selectors); `moved` says an animator or a selector changed and `types` is the
// OR of the groups' property types. Then, after TextBuilder::layout and whenever the layout, the
// animators or the text's colours changed:
//
//   const uint32_t flags = pass.apply(groups, layout, builder, animationData);
//
// which resets animationData to one default record per layout record and applies every visible
// group's enabled animators in list order, properties in increasing AnimationType, each weighted
// per character by its selector mixer. The result holds kDataChanged when the records' look
// changed and kLayoutChanged when tracking or line spacing changed (run
// TextBuilder::layoutWithAnim then).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/TimeUnit.h"
#include "Render/Text/AnimationData.h"
#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core {

class BaseAnimation;
class TextAnimatorGroup;

class TextAnimatorPass {
public:
    static constexpr uint32_t kLayoutChanged = 4;
    static constexpr uint32_t kDataChanged = 8;

    using Groups = std::vector<std::shared_ptr<TextAnimatorGroup>>;
    using Layout = std::vector<TextBuilder::LayoutData3>;

    bool prepare(const Groups& groups, const TimeUnit& time, uint32_t& animatedTypes);
    uint32_t apply(const Groups& groups, const Layout& layout, const TextBuilder& builder,
                   std::vector<AnimationData>& data);

    // The change of every record by one property, with per-character amounts and the size ratio
    // k of its group. Packed colours are 0xAARRGGBB; a record's unset colour starts from them.
    static void Apply(BaseAnimation& property, const std::vector<float>& amounts, float k,
                      uint32_t fontColor, uint32_t strokeColor, std::vector<AnimationData>& data);

private:
    std::vector<float> mAmounts;
};

}  // namespace Tolvane::Core
