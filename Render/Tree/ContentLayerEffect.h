// What the tree asks of an effect that draws another layer of its composition as its content
// (the frame generator "ZE_Super_Frame"): the id of that layer. A dynamic source composition
// whose fill type says so finds the frame on one of its solid layers by match name and puts the
// user's file into the content layer, without knowing the effect's class (the effects stand a
// floor above the tree). The effect implements it beside RenderEffect.
#pragma once

#include <string>

namespace Tolvane::Core {

class ContentLayerEffect {
public:
    // The match name of the frame generator, whose content layer takes a dynamic template's
    // user file.
    static constexpr const char* kSuperFrameMatchName = "ZE_Super_Frame";

    virtual ~ContentLayerEffect() = default;

    // The content layer's id as the effect's parameter gives it at time 0; empty when none.
    virtual std::string getContentLayerId() = 0;
};

}  // namespace Tolvane::Core
