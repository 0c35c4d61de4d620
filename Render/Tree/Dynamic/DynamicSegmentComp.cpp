/*
 * Hands user files to the source compositions nested in a segment and finds them again by path.
 * loadSourceComps fills two parallel lists, in which index i pairs a source composition with a
 * layer showing it; setReplaceableFiles and the lookups then work on those lists. The copy
 * constructors refill them, but after plain construction they stay empty until loadSourceComps is
 * called.
 */
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"

#include "Render/Sources/AVSource.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

DynamicSegmentComp::DynamicSegmentComp(RenderComp* parent, const std::string& name)
    : DynamicComp(parent, name, kDynamicElementSegment) {}

// The lists are rebuilt rather than copied, since the pointers held by other lead into its own
// nesting.
DynamicSegmentComp::DynamicSegmentComp(const DynamicSegmentComp& other) : DynamicComp(other) {
    loadSourceComps();
}

DynamicSegmentComp::DynamicSegmentComp(DynamicSegmentComp* other,
                                       std::map<std::string, std::string>& sourceIds)
    : DynamicComp(other, sourceIds) {
    loadSourceComps();
}

RenderComp* DynamicSegmentComp::duplicateWithSources(
    std::map<std::string, std::string>& sourceIds) {
    return new DynamicSegmentComp(this, sourceIds);
}

void DynamicSegmentComp::loadSourceComps() {
    mSourceComps.clear();
    mSourceLayers.clear();
    digCompForDynamicSources(mSourceComps, mSourceLayers);
}

DynamicSourceComp* DynamicSegmentComp::getSourceForFile(const std::string& file) const {
    if (file.empty()) return nullptr;
    for (DynamicSourceComp* comp : mSourceComps) {
        if (comp->sourceFile() == file) return comp;
    }
    return nullptr;
}

void DynamicSegmentComp::getSourcesForFile(const std::string& file,
                                           std::vector<DynamicSourceComp*>& out) const {
    if (file.empty()) return;
    for (DynamicSourceComp* comp : mSourceComps) {
        if (comp->sourceFile() == file) out.push_back(comp);
    }
}

RenderAVLayer* DynamicSegmentComp::getLayerForFile(const std::string& file) const {
    if (file.empty()) return nullptr;
    for (size_t i = 0; i < mSourceComps.size() && i < mSourceLayers.size(); ++i) {
        if (mSourceComps[i]->sourceFile() == file) return mSourceLayers[i];
    }
    return nullptr;
}

// Appends to out without clearing it or removing repeats: if two matching compositions have layers
// bound to one source, that source's users are added twice.
void DynamicSegmentComp::getLayerForFile(const std::string& file,
                                         std::vector<RenderAVLayer*>& out) const {
    if (file.empty()) return;
    for (size_t i = 0; i < mSourceComps.size() && i < mSourceLayers.size(); ++i) {
        if (mSourceComps[i]->sourceFile() != file) continue;
        AVSource* source = mSourceLayers[i]->boundSource();
        if (source == nullptr) continue;
        for (RenderAVLayer* user : source->passesUseThisSource()) out.push_back(user);
    }
}

void DynamicSegmentComp::setReplaceableFiles(const std::vector<ZeReplaceableAssetInfo>& files,
                                             std::vector<RenderAVLayer*>* outLayers) {
    // Done before the check below, so that the caller gets nulls even when nothing is placed. With
    // two source compositions, one file gives [null] and three files give [layer 0, layer 1,
    // null].
    if (outLayers != nullptr) outLayers->assign(files.size(), nullptr);
    if (mSourceComps.empty() || files.size() < mSourceComps.size()) return;
    for (size_t i = 0; i < mSourceComps.size(); ++i) {
        // DynamicSourceComp::fitLayer recognises frame 0 at kDefaultFps as the default start and
        // restates it at the composition's own rate.
        mSourceComps[i]->setNewSourceFile(files[i],
                                          TimeUnit(static_cast<int64_t>(0), TimeUnit::kDefaultFps));
        if (outLayers != nullptr) (*outLayers)[i] = mSourceLayers[i];
    }
}

}  // namespace Tolvane::Core
