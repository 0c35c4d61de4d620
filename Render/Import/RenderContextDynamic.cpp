/*
 * Lays a dynamic template out over the user's files and answers which placed segment shows which
 * file. setDynamicParts supplies the parts; constructDynamicCompWithFiles then has
 * DynamicFileDistribution plan the placements, weighs the plan against a budget of layer
 * instances, and walks it with a frame cursor counted at the main composition's rate. The final
 * cursor becomes the composition's length, over which the background and foreground are tiled. The
 * walk also fills mPlacedSegments and mConstructResults, so the file lookups and the construct
 * records describe the latest layout only.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/DynamicFileDistribution.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/UserVideoLength.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

using Distribution = DynamicFileDistribution;

// The length of a composition in frames at another rate.
int64_t framesAt(const RenderComp& comp, double fps) {
    // 50 frames at 25 fps last 2 seconds, which makes 60 frames at 30 fps. When either rate is not
    // positive the count is returned unscaled; the negated comparisons send NaN the same way.
    const double rate = comp.frameRate();
    if (!(rate > 0.0) || !(fps > 0.0)) return comp.durationFrame();
    return std::llround(static_cast<double>(comp.durationFrame()) * fps / rate);
}

// Rounds to the nearest frame instead of cutting, so 1.9999 s at 30 fps counts as 60 frames and
// not 59.
int64_t layerFrames(const RenderLayer& layer, double fps) {
    return std::llround(layer.layerDuration().seconds() * fps);
}

// How the reader's layout sees a part of the tree.
Distribution::Part partOf(const DynamicSegmentComp& comp, double fps) {
    Distribution::Part part;
    part.duration = framesAt(comp, fps);
    part.startOffset = comp.entranceDuration();
    part.fps = comp.frameRate();
    part.sourceCount = comp.replaceableSourceCount();
    // Only a part with exactly one source, whose replaceable layer exists, is offered for
    // spreading a video over several placements. Its piece is the shorter of the source
    // composition and that layer: 4 s and 3 s give 3 s. The absolute value keeps the piece length
    // from going negative with the layer's duration.
    if (part.sourceCount == 1) {
        DynamicSourceComp* source = comp.getSources().front();
        RenderAVLayer* layer = source != nullptr ? source->getReplaceableLayer() : nullptr;
        if (layer != nullptr) {
            const double rate = source->frameRate();
            const double sourceSeconds =
                rate > 0.0 ? static_cast<double>(source->durationFrame()) / rate : 0.0;
            part.spreadCandidate = true;
            part.pieceSeconds =
                std::min(sourceSeconds, std::fabs(layer->layerDuration().seconds()));
        }
    }
    return part;
}

// Layer instances one layer showing the part adds to a frame: the layer and the part's own.
int64_t shownInstances(const RenderComp& part) {
    return 1 + part.layerInstances(WorkLimits::kMaxLayerInstances);
}

void logTooManyLayers(size_t files) {
    ZELogError(
        "Template refused: laid out over %zu user files, one frame would draw more than %lld "
        "layers",
        files, static_cast<long long>(WorkLimits::kMaxLayerInstances));
}

std::vector<ZeReplaceableAssetInfo> slice(const std::vector<ZeReplaceableAssetInfo>& files,
                                          int64_t first, int64_t count) {
    // Both ends are clamped to the list: first 3 and count 4 of 5 files give the files at 3 and 4,
    // and a start past the end gives an empty list. first must not be negative, as only the upper
    // side is clamped.
    const auto begin = files.begin() + std::min<int64_t>(first, files.size());
    const auto end = files.begin() + std::min<int64_t>(first + count, files.size());
    return std::vector<ZeReplaceableAssetInfo>(begin, end);
}

}  // namespace

// Keeps the pointers as given. The entrance, exit, foreground and background may be null, but the
// entries of segments may not: the layout and getRandomSegmentSupportNumOfSource dereference them
// unchecked.
void RenderContext::setDynamicParts(const std::vector<DynamicSourceComp*>& sources,
                                    const std::vector<DynamicSegmentComp*>& segments,
                                    DynamicSegmentComp* entrance, DynamicSegmentComp* exit,
                                    RenderComp* foreground, RenderComp* background) {
    mDynamicSourceComps = sources;
    mSegmentComps = segments;
    mEntranceComp = entrance;
    mExitComp = exit;
    mForegroundComp = foreground;
    mBackgroundComp = background;
}

RenderComp* RenderContext::dynamicSourceComp(const std::string& name) const {
    for (DynamicSourceComp* comp : mDynamicSourceComps) {
        if (comp != nullptr && comp->name() == name) return comp;
    }
    return nullptr;
}

// Nothing is drawn at random: the search runs in template order, so the same n gives the same
// segment while the list is unchanged.
DynamicSegmentComp* RenderContext::getRandomSegmentSupportNumOfSource(uint64_t n) const {
    for (DynamicSegmentComp* segment : mSegmentComps) {
        if (segment->replaceableSourceCount() == n) return segment;
    }
    return nullptr;
}

// The pointer leads into the vector itself, so it is no longer valid once another layout clears
// and refills the records.
void* RenderContext::dynamicConstructResult(unsigned long index) {
    return index < mConstructResults.size() ? &mConstructResults[index] : nullptr;
}

// Registers the composition as a source under a fresh id and returns a layer that is not yet part
// of the main composition: the caller shifts it into place and adds it. The duration is given at
// the part's own rate, not the main one, so its length in seconds is kept.
RenderAVLayer* RenderContext::newCompLayer(RenderComp* comp) {
    const std::string id = createCompSource(comp, Unique::GenerateID(), std::string());
    if (id.empty()) return nullptr;
    const double fps = frameRate();
    auto* layer = new RenderAVLayer(this);
    layer->setSourceID(id, true);
    layer->setLayerStartTime(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
    layer->setLayerDuration(TimeUnit(comp->durationFrame(), comp->frameRate()));
    return layer;
}

void RenderContext::stackPlacedLayer(RenderAVLayer* layer, int style) {
    // A layer can go beneath only when there is something to go under; in an empty composition it
    // is added the normal way.
    const bool beneath = style == kDynamicStyleBeneath && layerCount() > 0;
    addLayer(layer, beneath, GroupContent);
}

// Works on a copy, so one template segment can be placed many times with different files. The
// cursor and mPlacedSegments change only once the layer exists, so a call that returns null leaves
// both as they were, and constructDynamicCompWithFiles relies on that to notice the failure.
RenderAVLayer* RenderContext::addNewSegmentLayer(int64_t& cursor, DynamicSegmentComp* segment,
                                                 const std::vector<ZeReplaceableAssetInfo>& files,
                                                 std::vector<RenderAVLayer*>* outLayers) {
    if (segment == nullptr) return nullptr;
    std::map<std::string, std::string> sourceIds;
    auto* copy =
        dynamic_cast<DynamicSegmentComp*>(comp(duplicateCompWithReusedSource(segment, sourceIds)));
    if (copy == nullptr) {
        ZELogError("Dynamic template: segment %s could not be copied", segment->name().c_str());
        return nullptr;
    }
    copy->loadSourceComps();
    copy->setReplaceableFiles(files, outLayers);
    RenderAVLayer* layer = newCompLayer(copy);
    if (layer == nullptr) return nullptr;
    const double fps = frameRate();
    // The entrance offset moves the cursor before the layer is placed. From cursor 100, an offset
    // of -10 and a layer of 60 frames start the layer at 90 and leave the cursor at 150, so a
    // negative offset overlaps the part before and a positive one leaves a gap.
    cursor += copy->entranceDuration();
    layer->offsetLayerTime(TimeUnit(cursor, fps));
    cursor += layerFrames(*layer, fps);
    stackPlacedLayer(layer, segment->getDynamicStyle());
    mPlacedSegments.push_back(copy);
    return layer;
}

// False means only that the tiles do not fit into the budget. A null part, a part without length
// and a source that could not be made all return true with nothing laid, so the layout goes on
// without them.
bool RenderContext::tile(RenderComp* part, bool below, int64_t& budget) {
    if (part == nullptr) return true;
    const double fps = frameRate();
    const int64_t total = durationFrame();
    const int64_t step = framesAt(*part, fps);
    if (step <= 0) {
        ZELogWarn("Dynamic template: %s has no length and is not laid", part->name().c_str());
        return true;
    }
    // At most kMaxFrames / 1 tiles of at most kMaxLayerInstances + 1 instances: no overflow.
    const int64_t needed = (std::max<int64_t>(total, 0) + step - 1) / step * shownInstances(*part);
    // The division rounds up: 250 frames covered by a part of 100 take 3 tiles, the last running
    // past the end, and at 4 instances each they use 12 of the budget. The check comes before the
    // source is made, so a refusal leaves nothing behind.
    if (needed > budget) return false;
    budget -= needed;
    // One source serves all the tiles; only the layers are repeated.
    const std::string id = createCompSource(part, Unique::GenerateID(), std::string());
    if (id.empty()) return true;
    for (int64_t start = 0; start < total; start += step) {
        auto* layer = new RenderAVLayer(this);
        layer->setSourceID(id, true);
        layer->setLayerStartTime(TimeUnit(start, fps));
        layer->setLayerInPoint(TimeUnit(start, fps));
        layer->setLayerDuration(TimeUnit(part->durationFrame(), part->frameRate()));
        if (below) {
            insertLayerAt(layer, 0, GroupContent);
        } else {
            addLayer(layer, false, GroupContent);
        }
    }
    return true;
}

bool RenderContext::constructDynamicCompWithFiles(
    const std::vector<ZeReplaceableAssetInfo>& files) {
    Config* cfg = config();
    if (cfg == nullptr || (cfg->templateType() & TemplateTypeDynamic) == 0) {
        ZELogError("Dynamic layout asked of a template that is not dynamic");
        return false;
    }
    if (mSegmentComps.empty()) {
        ZELogError("Dynamic template without segments: nothing to lay out");
        return false;
    }
    if (files.empty()) {
        ZELogError("Dynamic template without user files: nothing to lay out");
        return false;
    }
    const std::string tooMany = WorkLimits::recordsProblem(static_cast<int64_t>(files.size()));
    if (!tooMany.empty()) {
        ZELogError("Template refused: its user files are refused: %s", tooMany.c_str());
        return false;
    }
    // Cleared after the input checks: a call refused by those keeps the records of the previous
    // layout, while one refused by weight leaves them empty.
    mPlacedSegments.clear();
    mConstructResults.clear();
    // The source compositions are loaded before partOf describes the parts, since it reads how
    // many sources a part has and looks into the first one.
    if (mEntranceComp != nullptr) mEntranceComp->loadSourceComps();
    if (mExitComp != nullptr) mExitComp->loadSourceComps();
    for (DynamicSegmentComp* segment : mSegmentComps) segment->loadSourceComps();

    const double fps = frameRate();
    Distribution::Part entrance;
    Distribution::Part exit;
    if (mEntranceComp != nullptr) entrance = partOf(*mEntranceComp, fps);
    if (mExitComp != nullptr) exit = partOf(*mExitComp, fps);
    std::vector<Distribution::Part> segments;
    for (DynamicSegmentComp* segment : mSegmentComps) segments.push_back(partOf(*segment, fps));
    // A missing entrance or exit is passed as null, so that the default Part standing in its
    // variable is not taken for a real part of the template.
    const Distribution::Result layout = Distribution::Distribute(
        mEntranceComp != nullptr ? &entrance : nullptr, segments,
        mExitComp != nullptr ? &exit : nullptr, files, cfg->adaptVideo(), UserVideoLength);

    // The layout is weighed before anything is laid: a copy of a segment costs a few hundred
    // kilobytes per layer, and thousands of placements would take gigabytes before the bound on
    // the tree's layers refused it.
    const auto weigh = [](const RenderComp* part) -> int64_t {
        return part != nullptr ? shownInstances(*part) : 0;
    };
    const int64_t entranceWeight = weigh(mEntranceComp);
    const int64_t exitWeight = weigh(mExitComp);
    std::vector<int64_t> segmentWeights;
    for (DynamicSegmentComp* segment : mSegmentComps) segmentWeights.push_back(weigh(segment));
    // Every placement is charged, so a segment used four times counts four times: at weight 30
    // against a bound of 100 the fourth brings the budget to -20 and refuses the layout. Exactly 0
    // is still accepted. What remains afterwards is all that the background and foreground may
    // use.
    int64_t budget = WorkLimits::kMaxLayerInstances;
    for (const Distribution::Placement& placement : layout.placements) {
        const int part = placement.part;
        if (part == Distribution::kEntrance) {
            budget -= entranceWeight;
        } else if (part == Distribution::kExit) {
            budget -= exitWeight;
        } else if (part >= 0 && static_cast<size_t>(part) < segmentWeights.size()) {
            budget -= segmentWeights[static_cast<size_t>(part)];
        }
        if (budget < 0) {
            logTooManyLayers(files.size());
            return false;
        }
    }

    int64_t cursor = 0;
    // With nothing placed, the entrance is still shown and alone sets the length (0 without one),
    // but the result is a failure. When loadTemplate made the call, loadOrInvalidate then
    // invalidates the tree and sets the length to 0.
    if (layout.placements.empty()) {
        if (mEntranceComp != nullptr) {
            if (RenderAVLayer* layer = newCompLayer(mEntranceComp)) {
                addLayer(layer, false, GroupContent);
                cursor += layerFrames(*layer, fps);
            }
        }
        setCompDuration(static_cast<unsigned long>(std::max<int64_t>(cursor, 0)), false);
        ZELogError("Dynamic template: no segment takes a user file");
        return false;
    }

    int64_t openVideo = -1;  // the video whose pieces the last record collects
    for (const Distribution::Placement& placement : layout.placements) {
        const std::vector<ZeReplaceableAssetInfo> given =
            slice(files, placement.firstFile, placement.fileCount);
        std::vector<RenderAVLayer*> layers;
        // The entrance and the exit are shown themselves, while a segment is copied for each
        // placement. The entrance layer needs no offset because newCompLayer already starts it at
        // frame 0.
        if (placement.part == Distribution::kEntrance) {
            if (placement.fileCount > 0) {
                mEntranceComp->setReplaceableFiles(files, &layers);
                mPlacedSegments.push_back(mEntranceComp);
                for (size_t f = 0; f < given.size(); ++f)
                    mConstructResults.push_back({given[f], {mEntranceComp}, {layers[f]}});
            }
            if (RenderAVLayer* layer = newCompLayer(mEntranceComp)) {
                addLayer(layer, false, GroupContent);
                cursor += layerFrames(*layer, fps);
            }
            openVideo = -1;
        } else if (placement.part == Distribution::kExit) {
            if (!given.empty()) {
                mExitComp->setReplaceableFiles(given, &layers);
                mPlacedSegments.push_back(mExitComp);
                for (size_t f = 0; f < given.size(); ++f)
                    mConstructResults.push_back({given[f], {mExitComp}, {layers[f]}});
            }
            if (RenderAVLayer* layer = newCompLayer(mExitComp)) {
                // Same order as in addNewSegmentLayer: the offset first, then the layer's length,
                // so a negative offset lets the exit overlap the part before it.
                cursor += mExitComp->entranceDuration();
                layer->offsetLayerTime(TimeUnit(cursor, fps));
                cursor += layerFrames(*layer, fps);
                stackPlacedLayer(layer, mExitComp->getDynamicStyle());
            }
            openVideo = -1;
        } else {
            DynamicSegmentComp* segment = mSegmentComps[static_cast<size_t>(placement.part)];
            // addNewSegmentLayer returns the layer and not the copy, so the copy is fetched from
            // the end of mPlacedSegments. An unchanged size means the placement failed, and copy
            // stays null.
            const size_t placedBefore = mPlacedSegments.size();
            addNewSegmentLayer(cursor, segment, given, &layers);
            DynamicSegmentComp* copy =
                mPlacedSegments.size() > placedBefore ? mPlacedSegments.back() : nullptr;
            // Brought to one entry per file, so that layers[f] exists even when no copy was made;
            // the records of such files then hold null for the segment and the layer.
            layers.resize(given.size(), nullptr);
            if (!placement.piece) {
                for (size_t f = 0; f < given.size(); ++f)
                    mConstructResults.push_back({given[f], {copy}, {layers[f]}});
                openVideo = -1;
                continue;
            }
            // A piece of a video: the copy shows it from the piece's start.
            if (copy != nullptr && !copy->getSources().empty()) {
                RenderAVLayer* shown = copy->getSources().front()->getReplaceableLayer();
                AVSource* source = shown != nullptr ? shown->boundSource() : nullptr;
                if (source != nullptr) {
                    // The attribute is read, changed and written back whole, so the file's other
                    // settings, such as its volume, are kept. Looping is turned off for the last
                    // piece only; earlier pieces keep the file's own value.
                    ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
                    record.clipStart = placement.clipStart;
                    if (placement.lastPiece) record.loop = 0;
                    source->setSourceExtraAttribute(record);
                }
            }
            // All pieces of one video share a record, opened at its first piece: a video cut over
            // three segments gives one record with three segments and three layers.
            if (openVideo != placement.firstFile) {
                mConstructResults.push_back({files[placement.firstFile], {}, {}});
                openVideo = placement.firstFile;
            }
            // back() is the open video's record, because every placement that is not a piece
            // resets openVideo and so forces a new record for the next piece.
            mConstructResults.back().segments.push_back(copy);
            mConstructResults.back().layers.push_back(layers.empty() ? nullptr : layers.front());
            if (placement.lastPiece) openVideo = -1;
        }
    }
    // Files left out are only logged; the layout still succeeds.
    if (!layout.leftOut.empty()) {
        std::string names;
        for (int64_t index : layout.leftOut) {
            names += (names.empty() ? "" : ", ") + files[static_cast<size_t>(index)].path;
        }
        ZELogWarn("Dynamic template: user files left out by spreading a video: %s", names.c_str());
    }
    // Has to come before the tiling, which takes durationFrame() as the length to cover.
    setCompDuration(static_cast<unsigned long>(std::max<int64_t>(cursor, 0)), false);
    // The background draws on the budget first and the foreground must fit into the rest. On a
    // refusal here the parts placed above stay in the tree, so the caller has to discard it, as
    // loadOrInvalidate does by marking it invalid.
    if (!tile(mBackgroundComp, true, budget) || !tile(mForegroundComp, false, budget)) {
        logTooManyLayers(files.size());
        return false;
    }
    return true;
}

DynamicSegmentComp* RenderContext::segmentThatUsesFile(const std::string& path) const {
    if (path.empty()) return nullptr;
    for (DynamicSegmentComp* segment : mPlacedSegments) {
        if (segment->getSourceForFile(path) != nullptr) return segment;
    }
    return nullptr;
}

void RenderContext::segmentsThatUsesFile(const std::string& path,
                                         std::vector<DynamicSegmentComp*>& out) const {
    if (path.empty()) return;
    for (DynamicSegmentComp* segment : mPlacedSegments) {
        std::vector<DynamicSourceComp*> sources;
        segment->getSourcesForFile(path, sources);
        out.insert(out.end(), sources.size(), segment);
    }
}

DynamicSourceComp* RenderContext::sourceCompThatUsesFile(const std::string& path) const {
    DynamicSegmentComp* segment = segmentThatUsesFile(path);
    return segment != nullptr ? segment->getSourceForFile(path) : nullptr;
}

// Walks the placed segments with a running sum of their source counts. With segments of 2, 3 and 1
// sources, index 4 falls to the second, whose run covers 2 to 4. An index past the Config's files,
// or past the last run, gives null.
DynamicSegmentComp* RenderContext::segmentThatUsesFileAt(int64_t index) const {
    Config* cfg = config();
    if (cfg == nullptr || index < 0 ||
        index >= static_cast<int64_t>(cfg->replaceableAssetInfos().size())) {
        return nullptr;
    }
    uint64_t sum = 0;
    for (DynamicSegmentComp* segment : mPlacedSegments) {
        const uint64_t count = segment->replaceableSourceCount();
        if (static_cast<uint64_t>(index) >= sum && static_cast<uint64_t>(index) < sum + count)
            return segment;
        sum += count;
    }
    return nullptr;
}

}  // namespace Tolvane::Core
