// The template handle's watermarks and layer access on the bound render context.
#include <rapidjson/document.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include <unistd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/RegularFile.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTextCanvasInside.h"

using Tolvane::Core::DrawLockHold;
using Tolvane::Core::DynamicSegmentComp;
using Tolvane::Core::DynamicSourceComp;
using Tolvane::Core::RenderAVLayer;
using Tolvane::Core::RenderLayer;
using Tolvane::Core::RenderManager;
using Tolvane::Core::Vec2T;

namespace {

// Narrows to float, so times and positions keep about seven significant digits.
Vec2T<float> pair(double a, double b) {
    return Vec2T<float>(static_cast<float>(a), static_cast<float>(b));
}

}  // namespace

std::string TLTemplate::addWaterMark(const std::string& path, const TLPoint& position,
                                     const TLPoint& scale, double startTime, double duration) {
    return addWaterMarks(std::vector<std::string>{path}, position, scale, startTime, duration);
}

// The context takes the position first, then the time, then the scale, unlike the parameter order
// here. The time goes as start and duration: 2 and 5 are sent as (2, 5), not as an end at 7.
std::string TLTemplate::addWaterMarks(const std::vector<std::string>& paths,
                                      const TLPoint& position, const TLPoint& scale,
                                      double startTime, double duration) {
    if (mRenderContext == nullptr) return std::string();
    DrawLockHold hold(mRenderContext);
    return mRenderContext->addWatermark(paths, pair(position.x, position.y),
                                        pair(startTime, duration), pair(scale.x, scale.y));
}

void TLTemplate::removeWaterMark(const std::string& id) {
    if (mRenderContext == nullptr) return;
    DrawLockHold hold(mRenderContext);
    mRenderContext->removeWatermark(id);
}

// No value means there is no render context; an empty list means that the search added nothing for
// this key.
std::optional<std::vector<TLTemplate::CompHandle>> TLTemplate::getCompsForUIKey(
    const std::string& uiKey) const {
    if (mRenderContext == nullptr) return std::nullopt;
    std::vector<CompHandle> comps;
    mRenderContext->getCompForUIKey(uiKey, comps);
    return comps;
}

// The handle is a plain pointer that does not own the layer, so it must not be used once the layer
// is gone.
TLTemplate::LayerHandle TLTemplate::getLayerForUIKey(const std::string& uiKey,
                                                     CompHandle from) const {
    if (mRenderContext == nullptr || from == nullptr) return nullptr;
    return from->getLayerByUIKey(uiKey);
}

bool TLTemplate::isLayerEnable(LayerHandle layer) const {
    return mRenderContext != nullptr && layer != nullptr && layer->enabled();
}

// The draw lock keeps the change from landing in the middle of a frame.
void TLTemplate::setLayerEnabled(LayerHandle layer, bool enabled) {
    if (mRenderContext == nullptr || layer == nullptr) return;
    DrawLockHold hold(mRenderContext);
    layer->setEnabled(enabled);
}

// A size of 0 by 0 stands for a missing layer or context, so it cannot be told apart from a layer
// that really is empty.
TLPoint TLTemplate::getLayerSize(LayerHandle layer) const {
    if (mRenderContext == nullptr || layer == nullptr) return TLPoint{0, 0};
    return TLPoint{static_cast<double>(layer->width(false)),
                   static_cast<double>(layer->height(false))};
}

// Gives no value for a layer that is not a RenderAVLayer or that has no source, so callers can
// tell this from an empty config.
std::optional<std::string> TLTemplate::getLayerAssetJson(LayerHandle layer) const {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) {
        return std::nullopt;
    }
    return av->layerSource()->getConfigJson();
}

// Creates a file source under a fresh id and points the layer at it. The layer must be a
// RenderAVLayer that already has a source; if no new source can be made, it keeps the old one.
bool TLTemplate::setLayerAVSource(LayerHandle layer, const std::string& path) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) return false;
    DrawLockHold hold(mRenderContext);
    const std::string id = mRenderContext->createAVFileSource(
        path, Tolvane::Core::Unique::GenerateID(), 0.0, std::string(), true);
    if (!id.empty()) av->setSourceID(id, true);
    return false;
}

// With isImage the content is the path of a picture. Otherwise it is text, which is first painted
// to a new PNG in the temporary folder; from there both cases go the same way, as a file source
// for the layer.
void TLTemplate::replaceTextLayer(LayerHandle layer, const std::string& content, bool isImage) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (mRenderContext == nullptr || av == nullptr || av->layerSource() == nullptr) return;
    std::string path = content;
    if (!isImage) {
        // The canvas starts from the config of the source the layer shows now, so this has to be
        // read before setSourceID replaces that source.
        TLTextCanvasInside canvas(av->layerSource()->getConfigJson());
        canvas.setContent(content);
        canvas.adjustSize();
        std::string folder = TLCommon::getTempPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        // A generated name per call keeps layers that are filled one after another from
        // overwriting each other's picture.
        path = folder + Tolvane::Core::Unique::GenerateID() + ".png";
        if (!canvas.saveToPath(path)) {
            ZELogWarn("replaceTextLayer: the text could not be painted to %s", path.c_str());
            return;
        }
    }
    // Taken only now, so that painting and saving the text do not hold up drawing.
    DrawLockHold hold(mRenderContext);
    const std::string id = mRenderContext->createAVFileSource(
        path, Tolvane::Core::Unique::GenerateID(), 0.0, std::string(), true);
    if (!id.empty()) av->setSourceID(id, true);
}

// Handles each entry by itself: one with a non-empty "img_path" goes to fillFileSlots, which
// spreads the list over numbered slots, while another puts the list's first text into the
// RenderAVLayers found for its key prefix. Malformed entries are logged and skipped. False means
// no context or no JSON array, so true does not promise that a layer changed.
bool TLTemplate::setDynamicText(const std::string& entries, bool isImage) {
    if (mRenderContext == nullptr) return false;
    Tolvane::Core::JsonDocument doc;
    if (!Tolvane::Core::JsonReader::ParseArray(entries, doc)) {
        ZELogWarn("setDynamicText: the entries are not a JSON array");
        return false;
    }
    const char* listKey = isImage ? "d_img_paths" : "d_texts";
    for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
        const Tolvane::Core::JsonValue& entry = doc[i];
        if (!entry.IsObject()) {
            ZELogWarn("setDynamicText: entry %u is not an object; skipped", i);
            continue;
        }
        auto list = entry.FindMember(listKey);
        auto prefix = entry.FindMember("d_key_prefix");
        // The emptiness test must come before the first item is read. Later items are checked only
        // on the file path below, since the plain path uses just the first.
        if (list == entry.MemberEnd() || !list->value.IsArray() || list->value.Empty() ||
            !list->value[0].IsString()) {
            ZELogWarn("setDynamicText: entry %u has no \"%s\" list of texts; skipped", i, listKey);
            continue;
        }
        if (prefix == entry.MemberEnd() || !prefix->value.IsString()) {
            ZELogWarn("setDynamicText: entry %u has no \"d_key_prefix\" text; skipped", i);
            continue;
        }
        auto file = entry.FindMember("img_path");
        // A missing "img_path" and an empty one both choose the plain path. A value of another
        // type enters this branch and is then rejected by the type check.
        if (file != entry.MemberEnd() &&
            !(file->value.IsString() && file->value.GetStringLength() == 0)) {
            auto index = entry.FindMember("index");
            // "index" may be left out and then counts as 0, but when present it must be an
            // integer: 1.5 or "2" skips the entry.
            if (!file->value.IsString() ||
                (index != entry.MemberEnd() && !index->value.IsInt64())) {
                ZELogWarn(
                    "setDynamicText: entry %u has a wrong-typed \"img_path\" or \"index\"; "
                    "skipped",
                    i);
                continue;
            }
            std::vector<std::string> contents;
            for (const Tolvane::Core::JsonValue& item : list->value.GetArray()) {
                if (!item.IsString()) break;
                contents.emplace_back(item.GetString(), item.GetStringLength());
            }
            // The copy stops at the first item that is not a text, so a shorter copy reveals it.
            // The entry is then skipped whole instead of being filled in part.
            if (contents.size() != list->value.Size()) {
                ZELogWarn("setDynamicText: entry %u has a list item that is not a text; skipped",
                          i);
                continue;
            }
            // The result is not used here: fillFileSlots logs why it gave up, and the remaining
            // entries still run.
            fillFileSlots(file->value.GetString(),
                          index == entry.MemberEnd() ? 0 : index->value.GetInt64(),
                          prefix->value.GetString(), contents, isImage);
            continue;
        }
        std::vector<Tolvane::Core::RenderLayer*> layers;
        {
            // Held only for the search, because replaceTextLayer paints without the lock and then
            // takes it itself for each layer.
            DrawLockHold hold(mRenderContext);
            mRenderContext->digLayersByUIKey(prefix->value.GetString(), layers);
        }
        const std::string first = list->value[0].GetString();
        for (Tolvane::Core::RenderLayer* layer : layers) {
            if (dynamic_cast<RenderAVLayer*>(layer) != nullptr) {
                replaceTextLayer(layer, first, isImage);
            }
        }
    }
    return true;
}

// Finds the given use of a file, reads the number from its "dimg" layer, and fills the slots named
// prefix, number, dot, position. With prefix "t_", layer "dimg3" and two contents, these are
// "t_3.1" and "t_3.2". The render context is not checked here, so the caller has to ensure it
// exists.
bool TLTemplate::fillFileSlots(const std::string& file, int64_t index, const std::string& prefix,
                               const std::vector<std::string>& contents, bool isImage) {
    // Targets are gathered under the draw lock and replaced after its release, since
    // replaceTextLayer takes the lock itself. Each pair holds a layer and the position of its
    // content.
    std::vector<std::pair<RenderAVLayer*, size_t>> targets;
    {
        DrawLockHold hold(mRenderContext);
        std::vector<DynamicSegmentComp*> segments;
        mRenderContext->segmentsThatUsesFile(file, segments);
        // The negative test comes first, so the unsigned cast never turns -1 into a huge position.
        if (index < 0 || static_cast<uint64_t>(index) >= segments.size()) {
            ZELogWarn("setDynamicText: use %lld of %s is out of range; skipped",
                      static_cast<long long>(index), file.c_str());
            return false;
        }
        const size_t at = static_cast<size_t>(index);
        // The list holds a segment once per use. For A, A, B, index 1 is the second use inside A,
        // so use becomes 1, while index 2 is the first inside B and gives 0.
        DynamicSegmentComp* segment = segments[at];
        // The use's number inside its segment: the equal entries directly before it.
        size_t use = 0;
        while (use < at && segments[at - use - 1] == segment) ++use;

        std::vector<RenderAVLayer*> layers;
        segment->getLayerForFile(file, layers);
        std::vector<std::pair<long long, std::string>> keys;
        for (RenderAVLayer* layer : layers) {
            const std::string& key = layer->uiKey();
            // A key shorter than four characters also compares unequal here, so the substr below
            // starts within the key or at its end.
            if (key.compare(0, 4, "dimg") != 0) continue;
            const std::string rest = key.substr(4);
            long long number = 0;
            const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            // The rest has to be a number as a whole: "dimg12" gives 12, while "dimg" and
            // "dimg12a" are passed over, as is a number too large for the type.
            if (rest.empty() || parsed.ec != std::errc() ||
                parsed.ptr != rest.data() + rest.size()) {
                ZELogWarn("setDynamicText: the UI key %s has no number; passed over", key.c_str());
                continue;
            }
            // The number serves the sorting and the text serves the slot name: "dimg07" sorts as
            // 7, but its slots are looked up with "07".
            keys.emplace_back(number, rest);
        }
        // The key list can be shorter than the layer list, because layers without a numbered key
        // were left out; this check keeps keys[use] in range.
        if (use >= layers.size() || use >= keys.size()) {
            ZELogWarn("setDynamicText: use %lld of %s has no numbered layer; skipped",
                      static_cast<long long>(index), file.c_str());
            return false;
        }
        // Sorting by number puts "dimg2" before "dimg10", which text order would reverse. Equal
        // numbers keep the order of their layers.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::string stem = prefix + keys[use].second + ".";

        std::vector<RenderLayer*> slots;
        segment->digLayersWithUIKeyStartWith(prefix, slots);
        for (size_t j = 0; j < contents.size(); ++j) {
            // Slot names count from 1, the contents from 0.
            const std::string name = stem + std::to_string(j + 1);
            // Only the first RenderAVLayer with the name is taken, and a content without such a
            // slot is passed over silently.
            for (RenderLayer* slot : slots) {
                auto* av = dynamic_cast<RenderAVLayer*>(slot);
                if (av != nullptr && slot->uiKey() == name) {
                    targets.emplace_back(av, j);
                    break;
                }
            }
        }
    }
    for (const auto& [layer, j] : targets) replaceTextLayer(layer, contents[j], isImage);
    return true;
}

// The lock covers only the search, so the returned handle is usable just as long as the segment
// itself exists.
TLTemplate::SegmentHandle TLTemplate::segmentThatUsesFile(const std::string& path) const {
    if (mRenderContext == nullptr) return nullptr;
    DrawLockHold hold(mRenderContext);
    return mRenderContext->segmentThatUsesFile(path);
}

// Swaps the file behind the source that shows oldPath in this segment. It returns true only if the
// source accepted the new file, and false with a log line when the segment has no source for
// oldPath.
bool TLTemplate::replaceOldFile(const std::string& oldPath, const std::string& newPath,
                                SegmentHandle segment) {
    if (mRenderContext == nullptr || segment == nullptr) return false;
    // A file that cannot be read would leave the slot blank: refuse it before anything changes.
    // Custom providers' names are not files.
    if (newPath.rfind(DynamicSourceComp::kCustomProviderPrefix, 0) != 0) {
        // The file is opened only to prove that it can be read and is closed at once, before the
        // draw lock is taken.
        const int fd = Tolvane::Core::RegularFile::openForReading(newPath, "replacement file");
        if (fd < 0) {
            ZELogWarn("replaceOldFile: cannot read %s", newPath.c_str());
            return false;
        }
        ::close(fd);
    }
    DrawLockHold hold(mRenderContext);
    DynamicSourceComp* source = segment->getSourceForFile(oldPath);
    if (source == nullptr) {
        ZELogWarn("replaceOldFile: the segment does not show %s", oldPath.c_str());
        return false;
    }
    Tolvane::Core::ZeReplaceableAssetInfo file;
    file.path = newPath;
    return source->setNewSourceFile(file, Tolvane::Core::TimeUnit()) != nullptr;
}
