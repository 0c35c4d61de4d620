// The composition of a dynamic template that shows one user file (role 0). Segments find it
// among their layers and hand it the user's file; it binds the file to its target layer and fits
// it into the frame by the fill type (w, h the composition's size, sw, sh the file's; wr = w / sw,
// hr = h / sh):
//
//   0 cover: max(wr, hr)           4 fit the width: wr, over a blurred cover
//   1 fit: min(wr, hr), over a     5 fit the height: hr
//     blurred cover                6 fit the height: hr, over a blurred cover
//   2 fit: min(wr, hr)             7 the content layer of the composition's super frame
//   3 fit the width: wr
//
// Type 7 puts the file, unscaled, into the content layer of the frame generator on the
// composition's first solid layer that carries one (ContentLayerEffect); the frame fits it.
//
// The blurred cover is a layer below the file's, showing the same source at max(wr, hr) through
// a Gaussian blur of 20 pixels. A "_source_img_" layer takes the file as it stands: it is never
// rescaled. A composition whose content cannot change over time (a still picture, no animation,
// every layer shown throughout) is drawn once and its picture reused.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Tree/Dynamic/DynamicComp.h"

namespace Tolvane::Core {

class RenderAVLayer;

class DynamicSourceComp : public DynamicComp {
public:
    // UI keys of the layers that show the user's file, in order of preference.
    static constexpr const char* kSourceImageKey = "_source_img_";
    static constexpr const char* kDynamicImageKey = "_dynamic_img_";

    DynamicSourceComp(RenderComp* parent, const std::string& name);
    DynamicSourceComp(RenderComp* parent, int width, int height, int frames,
                      const std::string& name);
    // Copies show no file yet.
    DynamicSourceComp(const DynamicSourceComp& other);
    DynamicSourceComp(DynamicSourceComp* other, std::map<std::string, std::string>& sourceIds);

    RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds) override;

    static constexpr uint32_t kFillCover = 0;
    static constexpr uint32_t kFillFitBlurred = 1;
    static constexpr uint32_t kFillFit = 2;
    static constexpr uint32_t kFillWidth = 3;
    static constexpr uint32_t kFillWidthBlurred = 4;
    static constexpr uint32_t kFillHeight = 5;
    static constexpr uint32_t kFillHeightBlurred = 6;
    static constexpr uint32_t kFillSuperFrame = 7;
    // The blur of the blurred cover, in template pixels.
    static constexpr float kBackgroundBlur = 20.0f;
    // Paths of this prefix name a frame provider the application registered in the Config.
    static constexpr const char* kCustomProviderPrefix = "customProvider_";

    uint32_t fillType() const { return mFillType; }
    // Types above 7 act as 0 (with one warning).
    void setFillType(uint32_t type);
    // The path of the last file given.
    const std::string& sourceFile() const { return mSourceFile; }
    // The layer that shows the user file: "_source_img_" (with content), else "_dynamic_img_",
    // else the first layer; null when that is not an AV layer with content.
    RenderAVLayer* getReplaceableLayer() const;
    // Shows the file (an application path, used as given) on the target layer through a new
    // file source; returns the layer, or null when there is none to show it.
    // The file goes through a new source (a custom provider's for "customProvider_" names);
    // except on a "_source_img_" layer and with type 7 it is fitted by the fill type, starting
    // at start. Null when there is no layer to show it, when a provider is missing, and (after
    // binding) when the file cannot be read.
    virtual RenderAVLayer* setNewSourceFile(const ZeReplaceableAssetInfo& file,
                                            const TimeUnit& start);
    // Draws unless the unchanging content was drawn already (then false).
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Whether the current source changes over time (video, GIF or provider).
    bool animated() const { return mAnimated; }
    // How many times the composition drew its layers.
    uint64_t drawCount() const { return mDrawCount; }
    // The blurred cover made for the current file; null when none.
    RenderAVLayer* blurredBackground() const { return mBlurLayer; }

private:
    // The source for the file, registered under a fresh id; empty when none could be made.
    std::string makeSource(const ZeReplaceableAssetInfo& file) const;
    // The layer named as content by the frame generator of the first solid layer (with content)
    // that carries one; null when there is none or its id names no layer.
    RenderLayer* superFrameContentLayer() const;
    void fitLayer(RenderAVLayer& layer, AVSource& source, const TimeUnit& start);
    void addBlurredBackground(RenderAVLayer& target, AVSource& source, float cover);
    void removeBlurredBackground();
    bool contentIsStill();

    uint32_t mFillType = 0;
    std::string mSourceFile;
    bool mAnimated = false;
    bool mDrawnOnce = false;
    uint64_t mDrawCount = 0;
    RenderAVLayer* mBlurLayer = nullptr;
};

}  // namespace Tolvane::Core
