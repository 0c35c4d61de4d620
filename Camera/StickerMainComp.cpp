/*
 * Passes the time set on a sticker's main composition to its manager, which sets the mapped frame
 * through the base class's own setter.
 */
#include "Camera/StickerMainComp.h"

#include "Camera/StickerManager.h"

namespace Tolvane::Core {

StickerMainComp::StickerMainComp(StickerManager* manager, RenderComp* parent,
                                 const std::string& name)
    : RenderComp(parent, name), mStickerManager(manager) {}

StickerMainComp::~StickerMainComp() = default;

bool StickerMainComp::setCurrentCompTime(const TimeUnit& time) {
    return mStickerManager->setStickerCurrentTime(this, time);
}

}  // namespace Tolvane::Core
