// The sticker templates laid over a render context's main composition (its sticker band). The
// render context makes one manager with the builder of overlay templates, calls
// clearRemovedSticker(false) at the start of every draw (after the filter manager, before the
// camera-template manager), on the drawing thread and outside the draw lock, and deletes it
// second of the three managers. Removals asked for by the application only disable a sticker
// and queue it; clearRemovedSticker frees what is queued and applies queued replacements
// (everything with true), taking the draw lock itself for its changes of the tree.
//
// Stickers are not drawn yet: the manager holds none, and the removal step has nothing to do.
#pragma once

#include "Camera/OverlayTemplateBuilder.h"

namespace Tolvane::Core {

class RenderManager;

class StickerManager {
public:
    StickerManager(RenderManager* context, OverlayTemplateBuilder builder);
    virtual ~StickerManager();
    StickerManager(const StickerManager&) = delete;
    StickerManager& operator=(const StickerManager&) = delete;

    // Drawing thread: frees the stickers queued for removal (all of them with all).
    void clearRemovedSticker(bool all);
};

}  // namespace Tolvane::Core
