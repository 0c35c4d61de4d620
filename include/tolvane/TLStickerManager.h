// TLStickerManager: the stickers of one bound render context. Sticker templates (template folders
// of the sticker kind, type bit 0x80) are loaded from their folders and laid over the picture;
// each is known by its id (the name of its main composition), by which it is removed, paused,
// moved and hit-tested. TLTemplate makes one when it is bound to a render context
// (TLTemplate::stickerManager) and detaches it when unbound; a detached manager does nothing and
// answers the neutral values below. Application's thread; the changes take effect at the next
// frame, and a removed sticker goes at the next frame.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class Config;
class RenderContext;
}  // namespace Tolvane::Core

class TLStickerManager {
public:
    explicit TLStickerManager(Tolvane::Core::RenderContext* context);
    ~TLStickerManager();
    TLStickerManager(const TLStickerManager&) = delete;
    TLStickerManager& operator=(const TLStickerManager&) = delete;

    // Loads the sticker template in the folder and shows it on top of the stickers, from the
    // start of the host's timeline. The id; nullopt with "sticker path error" in the log for a
    // folder without a sticker template, with "sticker add failed" for one that cannot be built.
    // A sticker already held (the same id) is placed anew and keeps its first description.
    std::optional<std::string> addSticker(const std::string& folder);
    void removeSticker(const std::string& id);
    void pauseSticker(const std::string& id);
    void resumeSticker(const std::string& id);
    bool getStickerPaused(const std::string& id) const;
    // The uppermost sticker under the output point; "" when none.
    std::string getStickerAtPoint(const TLPoint& point) const;
    // The size (width, height) of the sticker's main composition; (0, 0) for an id not held.
    TLPoint getStickerOriginalSize(const std::string& id) const;
    // The sticker's box on the output; empty for an id of no sticker.
    TLRect getBoundingBox(const std::string& id) const;
    void setStickerPosition(const std::string& id, const TLPoint& position);
    void setStickerAnchor(const std::string& id, const TLPoint& anchor);
    void setStickerScale(const std::string& id, float scaleX, float scaleY);
    void setStickerRotate(const std::string& id, float degrees);
    // (0, 0), (0, 0), (1, 1) and 0 for an id of no sticker.
    TLPoint getStickerPositon(const std::string& id) const;
    TLPoint getStickerAnchor(const std::string& id) const;
    TLPoint getStickerScale(const std::string& id) const;
    float getStickerRotation(const std::string& id) const;
    // --- Media of the sticker's replaceable assets (by index in its description's list) ---
    // Shows the media file in asset `index`, cropped to the old media's size (covering it);
    // isAdapt lets a replaced video or GIF run on across the sticker's repetitions. False when
    // the sticker, the asset or the media is missing.
    bool replaceSource(const std::string& id, int index, const std::string& path,
                       bool isAdapt = false);
    // The media shown as it is, without the crop.
    bool replaceSourceWithNoCrop(const std::string& id, int index, const std::string& path);
    // The placement of replaced media inside its crop (after replaceSource); the getters answer
    // (0, 0), (1, 1) and 0 when there is no crop.
    void setSourcePosition(const std::string& id, int index, const TLPoint& position);
    void setSourceScale(const std::string& id, int index, float scaleX, float scaleY);
    void setSourceRotate(const std::string& id, int index, float degrees);
    TLPoint getSourcePositon(const std::string& id, int index) const;
    TLPoint getSourceScale(const std::string& id, int index) const;
    float getSourceRotation(const std::string& id, int index) const;
    // The placement of replaced media inside its crop as one matrix: local is its transform in
    // the crop, world the same on the output (through the sticker and the asset's layer). False,
    // both left alone, when there is no crop.
    bool getCropLayerTransform(const std::string& id, int index, TLMatrix4& local,
                               TLMatrix4& world) const;
    // Places the replaced media by a local matrix: its position and scale, and its turn about
    // the axis out of the picture (other turns are dropped). False when there is no crop.
    bool setCropLayerTransform(const std::string& id, int index, const TLMatrix4& matrix);
    // The description of the first id in id order; null when none is held.
    Tolvane::Core::Config* getFirstStickerConfig() const;

    // The context goes: every later call does nothing.
    void detach();

private:
    Tolvane::Core::RenderContext* mRenderContext;
    std::map<std::string, std::shared_ptr<Tolvane::Core::Config>> mConfigs;
};
