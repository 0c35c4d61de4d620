// The main composition of a sticker template built into a host tree. Its only difference from a
// composition is its clock: the host time is mapped by its manager through the sticker's looping
// rules (and its pause switch) before it is set.
#pragma once

#include <string>

#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

class StickerManager;

class StickerMainComp : public RenderComp {
public:
    // Registered with the tree under the name, as every composition is.
    StickerMainComp(StickerManager* manager, RenderComp* parent, const std::string& name);
    ~StickerMainComp() override;

    // The manager's mapped frame becomes the current time; false when the manager knows no
    // sticker shown by this composition.
    bool setCurrentCompTime(const TimeUnit& time) override;

private:
    StickerManager* mStickerManager;
};

}  // namespace Tolvane::Core
