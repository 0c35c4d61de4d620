// A segment of a dynamic template: a part that shows one or more user-media compositions
// (DynamicSourceComp). It finds them inside its layers (through plain and dynamic nesting,
// never inside a source composition), pairs each with the first layer showing it, and gives
// them the user's files in that order. Entrances and exits are segments with roles 3 and 4.
//
// The render context duplicates a segment per placement (duplicateCompWithReusedSource), calls
// loadSourceComps on the duplicate, then setReplaceableFiles. The two lists borrow pointers into
// the segment's own nesting, valid while the segment lives and refilled by loadSourceComps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Tree/Dynamic/DynamicComp.h"

namespace Tolvane::Core {

class DynamicSourceComp;
class RenderAVLayer;

class DynamicSegmentComp : public DynamicComp {
public:
    DynamicSegmentComp(RenderComp* parent, const std::string& name);
    // Copies find the source compositions of their own layers.
    DynamicSegmentComp(const DynamicSegmentComp& other);
    DynamicSegmentComp(DynamicSegmentComp* other, std::map<std::string, std::string>& sourceIds);

    RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds) override;

    // Finds the source compositions again (after the layers changed).
    void loadSourceComps();
    uint64_t replaceableSourceCount() const { return mSourceComps.size(); }
    std::vector<DynamicSourceComp*> getSources() const { return mSourceComps; }
    const std::vector<RenderAVLayer*>& sourceLayers() const { return mSourceLayers; }

    // The first source composition showing the file; null for an empty name or none.
    DynamicSourceComp* getSourceForFile(const std::string& file) const;
    // Every source composition showing the file, in order.
    void getSourcesForFile(const std::string& file, std::vector<DynamicSourceComp*>& out) const;
    // The layer paired with the first source composition showing the file.
    RenderAVLayer* getLayerForFile(const std::string& file) const;
    // Every layer using the same source as the paired layer of each composition showing it.
    void getLayerForFile(const std::string& file, std::vector<RenderAVLayer*>& out) const;

    // Source composition i gets file i (at frame 0); outLayers (when given) is resized to the
    // number of files and gets the paired layers, other slots null. Fewer files than source
    // compositions, or none to give them to, change nothing.
    void setReplaceableFiles(const std::vector<ZeReplaceableAssetInfo>& files,
                             std::vector<RenderAVLayer*>* outLayers);

protected:
    // The copies of the entrance and exit set their role after the segment's copy.
    using DynamicComp::setDynamicElement;

private:
    std::vector<DynamicSourceComp*> mSourceComps;
    std::vector<RenderAVLayer*> mSourceLayers;
};

}  // namespace Tolvane::Core
