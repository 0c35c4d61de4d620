// The composition of a dynamic template that shows one user file (role 0). Segments find it
// among their layers and hand it the user's file; it binds the file to its target layer.
//
// This is the part segments need: the file shown, the target layer, and binding a new file
// source to it. Fitting the file into the frame by fill type, the blurred background and
// drawing a still picture only once belong to the complete class.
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

    uint32_t fillType() const { return mFillType; }
    void setFillType(uint32_t type) { mFillType = type; }
    // The path of the last file given.
    const std::string& sourceFile() const { return mSourceFile; }
    // The layer that shows the user file: "_source_img_" (with content), else "_dynamic_img_",
    // else the first layer; null when that is not an AV layer with content.
    RenderAVLayer* getReplaceableLayer() const;
    // Shows the file (an application path, used as given) on the target layer through a new
    // file source; returns the layer, or null when there is none to show it.
    virtual RenderAVLayer* setNewSourceFile(const ZeReplaceableAssetInfo& file,
                                            const TimeUnit& start);

private:
    uint32_t mFillType = 0;
    std::string mSourceFile;
    bool mAnimated = false;
};

}  // namespace Tolvane::Core
