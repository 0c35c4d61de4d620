#include "Camera/StickerManager.h"

namespace Tolvane::Core {

StickerManager::StickerManager(RenderManager* context, OverlayTemplateBuilder builder) {
    (void)context;
    (void)builder;
}

StickerManager::~StickerManager() { clearRemovedSticker(true); }

void StickerManager::clearRemovedSticker(bool all) { (void)all; }

}  // namespace Tolvane::Core
