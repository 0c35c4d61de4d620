// Media replacement: the box of an asset, fit compositions and precise media entries.
#include <algorithm>
#include <cmath>
#include <set>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
// File names that start with this are accepted by preciseMediaReplace without a check that a file
// exists.
const char kProviderPrefix[] = "customProvider_";

// Zero by zero stands for a box whose size is not known.
struct Box {
    int width = 0;
    int height = 0;
};

// The attributes' size, else the asset description's root "size", else the old source's size.
Box findBox(const ReplaceSourceManager2::MediaAttr& attr, AVSource* oldSource) {
    if (attr.hasSize) return {attr.width, attr.height};
    if (oldSource == nullptr) return {};
    const std::string& text = oldSource->getConfigJson();
    if (!text.empty()) {
        JsonDocument document;
        if (JsonReader::ParseObject(text, document)) {
            auto size = document.FindMember("size");
            // Both leading entries must be integers. [720, 1280] is taken, while [720, 1280.0]
            // falls through to the old source's own size.
            if (size != document.MemberEnd() && size->value.IsArray() && size->value.Size() > 1 &&
                size->value[0].IsInt() && size->value[1].IsInt()) {
                return {size->value[0].GetInt(), size->value[1].GetInt()};
            }
        }
    }
    return {oldSource->width(false), oldSource->height(false)};
}

bool isProviderKey(const std::string& file) {
    // The sizeof includes the terminating null, hence the minus one. A name shorter than the
    // prefix compares as unequal, so no length check is needed.
    return file.compare(0, sizeof(kProviderPrefix) - 1, kProviderPrefix) == 0;
}

}  // namespace

// Returns the source the caller has to show: newSource itself, or a composition source that fits
// it into the box. The layers' source is not changed here; that is left to the caller. With an
// invalid newSource or no oldSource, newSource comes back unfitted, and neither the extra
// attributes nor the position are applied. A non-null newSource never gives a null result.
AVSource* ReplaceSourceManager2::replaceMediaFile(AVSource* newSource, AVSource* oldSource,
                                                  const MediaAttr& attr, RenderAVLayer* layer) {
    std::set<RenderAVLayer*> targets;
    // The targets are used only for placing at a position. A given layer is moved alone; without
    // one, all users of the old source are moved.
    if (layer != nullptr) {
        targets.insert(layer);
    } else if (oldSource != nullptr) {
        targets = oldSource->passesUseThisSource();
    }
    const Box box = findBox(attr, oldSource);
    if (newSource == nullptr || !newSource->isValid() || oldSource == nullptr) return newSource;

    std::map<std::string, ReplaceAdaptCompData>& registry = mManager->adaptTempComps();
    auto earlier = registry.find(oldSource->key());
    if (earlier != registry.end()) {
        // Released once the old source is swapped out: it may still show the composition.
        mPendingRelease.push_back(std::move(earlier->second));
        // The entry has to be moved out first, since erase destroys it.
        registry.erase(earlier);
    }

    AVSource* result = newSource;
    const int sw = newSource->width(false);
    const int sh = newSource->height(false);
    // A transform needs a composition even at equal sizes, while the other modes need one only
    // when the sizes differ. A 1080x1080 picture for a 1080x1080 box is used directly; a 1920x1080
    // one is wrapped.
    const bool needed =
        attr.adaptType != kMediaAdaptNone &&
        (attr.adaptType == kMediaAdaptTransform || sw != box.width || sh != box.height);
    if (needed) {
        // The composition and its source are created in the manager that holds the old source,
        // falling back to this object's manager when the old source has none.
        RenderManager* owner = oldSource->manager() != nullptr ? oldSource->manager() : mManager;
        RenderComp* comp = createCompToCrop(owner, box.width, box.height, newSource, attr, true);
        const std::string key =
            comp != nullptr ? owner->createCompSource(comp, Unique::GenerateID(), std::string())
                            : std::string();
        AVSource* compSource = key.empty() ? nullptr : owner->source(key);
        if (compSource != nullptr) {
            result = compSource;
            mNewComps.push_back(comp->name());
            // Records the composition and the media inside it under the old source's key, so that
            // both can be released together through ReleaseAdaptCompData.
            ReplaceAdaptCompData data;
            data.comps.push_back(comp->name());
            data.sources.push_back(newSource->key());
            owner->adaptTempComps()[oldSource->key()] = std::move(data);
        } else if (comp != nullptr) {
            // Without a source nothing can show the composition, so it is removed and the media is
            // used unfitted.
            owner->removeComp(comp->name(), true);
        }
    }
    // The attributes go to the media source itself, even when a composition around it is returned.
    newSource->setSourceExtraAttribute(attr.info);
    if (attr.hasPosition) {
        for (RenderAVLayer* target : targets) placeLayerAt(target, attr.position);
    }
    return result;
}

// The media sides must be positive because the scales divide by them; the limits on the box come
// from WorkLimits.
bool ReplaceSourceManager2::fitBoxUsable(int width, int height, int mediaWidth, int mediaHeight) {
    return WorkLimits::sizeFits(PictureKind::kPicture, width, height) && mediaWidth > 0 &&
           mediaHeight > 0;
}

// Shorthand for callers that have just a fit mode: the other attributes keep their defaults, and
// moving media keeps its own duration.
RenderComp* ReplaceSourceManager2::createCompToCrop(RenderManager* manager, int width, int height,
                                                    AVSource* source, MediaAdaptType type) {
    MediaAttr attr;
    attr.adaptType = type;
    return createCompToCrop(manager, width, height, source, attr, false);
}

// Builds a composition of the box's size holding a single layer that shows the source, and returns
// it still registered with the manager. Null means there is nothing to fit, the sizes are unusable
// or the composition could not be created; replaceMediaFile then goes on with the plain media.
RenderComp* ReplaceSourceManager2::createCompToCrop(RenderManager* manager, int width, int height,
                                                    AVSource* source, const MediaAttr& attr,
                                                    bool endless) {
    if (attr.adaptType == kMediaAdaptNone || manager == nullptr || source == nullptr) {
        return nullptr;
    }
    const int sw = source->width(false);
    const int sh = source->height(false);
    if (!fitBoxUsable(width, height, sw, sh)) {
        // An empty box divides by zero, a huge one asks for a texture past the limit: the
        // replacement is used unfitted.
        ZELogWarn("No fit composition for a %dx%d box and a %dx%d replacement", width, height, sw,
                  sh);
        return nullptr;
    }
    // An image gets the same short duration whether or not endless is set; the flag matters only
    // for other file types.
    TimeUnit duration;
    if (source->fileType() == kAVFileTypeImage) {
        duration = TimeUnit(static_cast<int64_t>(1), 1.0);
    } else if (endless) {
        duration = TimeUnit(static_cast<int64_t>(100000000), TimeUnit::kDefaultFps);
    } else {
        duration = source->sourceDuration();
    }
    // The lower bound of 1 keeps a duration of zero frames from giving an empty composition, and a
    // negative count from wrapping to a huge unsigned one.
    const std::string name = manager->createPreComp(
        width, height, static_cast<unsigned long>(std::max<int64_t>(duration.frame(false), 1)),
        duration.fps(), Unique::GenerateID());
    RenderComp* comp = name.empty() ? nullptr : manager->comp(name);
    if (comp == nullptr) return nullptr;
    // The layer is a raw allocation until addLayer hands it to the composition, so a return added
    // in between would have to delete it.
    auto* layer = new RenderAVLayer(comp);
    layer->setSourceID(source->key(), true);

    const float boxW = static_cast<float>(width);
    const float boxH = static_cast<float>(height);
    const float fw = static_cast<float>(sw);
    const float fh = static_cast<float>(sh);
    switch (attr.adaptType) {
        case kMediaAdaptTransform: {
            // The first six values are two rows of three: x' = t0*x + t1*y + t2 and y' = t3*x +
            // t4*y + t5. They are laid out column by column for the matrix, with the translation
            // in the last column. {1, 0, 100, 0, 1, 50} leaves the picture as it is and moves it
            // to (100, 50).
            const float* t = attr.transform;
            Mat4T<float> matrix;
            const float columns[16] = {t[0], t[3], 0, 0, t[1], t[4], 0, 0,
                                       0,    0,    1, 0, t[2], t[5], 0, 1};
            matrix.set(columns);
            Vec3T<float> position;
            QuaternionT<float> rotation;
            Vec3T<float> scale;
            matrix.decompose(position, rotation, scale);
            Mat4T<float> rotationMatrix;
            rotationMatrix.setWithQuaternion(rotation);
            EulerT<float> euler;
            euler.setWithMat4(rotationMatrix, EulerT<float>::XYZ);
            // The anchor stays at the origin, since the matrix already describes the move from the
            // media's corner. Of the rotation, just the angle about z is kept, converted to
            // degrees.
            layer->setTransform(Vec3T<float>(0, 0, 0), position,
                                Vec3T<float>(0, 0, euler.z * kDegreesPerRadian), scale);
            break;
        }
        case kMediaAdaptFit:
        case kMediaAdaptStretch:
        default: {
            float sx = boxW / fw;
            float sy = boxH / fh;
            // For 1920x1080 media in a 1080x1080 box the ratios are 0.5625 and 1. Fit takes the
            // smaller, so the whole picture shows at 1080x607.5. Stretch keeps both and distorts.
            // Any other mode takes the larger, which fills the box and leaves 840 pixels of width
            // outside it.
            if (attr.adaptType == kMediaAdaptFit) {
                sx = sy = std::min(sx, sy);
            } else if (attr.adaptType != kMediaAdaptStretch) {
                sx = sy = std::max(sx, sy);
            }
            layer->setScale(Vec3T<float>(sx, sy, 1.0f));
            // Anchoring the media's centre on the box's centre spreads bars or overflow evenly. In
            // the 1920x1080 example the anchor is (960, 540) and the position (540, 540).
            layer->setAnchor(Vec3T<float>(fw / 2.0f, fh / 2.0f, 0.0f));
            layer->setPosition(Vec3T<float>(boxW / 2.0f, boxH / 2.0f, 0.0f));
            break;
        }
    }
    layer->setLayerDuration(duration);
    comp->addLayer(layer, false, GroupContent);
    comp->contentLoaded();
    return comp;
}

// Compositions go before media sources, because the layer inside a composition still uses its
// media; in the other order the media would count as used and be kept. Names and keys that no
// longer exist are passed over.
void ReplaceSourceManager2::ReleaseAdaptCompData(RenderManager* manager, Config* config,
                                                 const ReplaceAdaptCompData& data) {
    if (manager == nullptr) return;
    for (const std::string& name : data.comps) {
        RenderComp* comp = manager->comp(name);
        if (comp == nullptr) continue;
        // A composition source left without users would point at the deleted composition.
        std::vector<std::string> showing;
        // The keys are gathered first, since removing a source inside this loop would change the
        // container being walked.
        for (const auto& entry : manager->allSources()) {
            if (entry.second->sourceComp() == comp && entry.second->noneUseThisSource()) {
                showing.push_back(entry.first);
            }
        }
        for (const std::string& key : showing) manager->removeSource(key, true);
        manager->removeComp(name, true);
    }
    for (const std::string& key : data.sources) {
        AVSource* source = manager->source(key);
        // Media that something else still shows is kept.
        if (source == nullptr || !source->noneUseThisSource()) continue;
        if (config != nullptr) config->customProviderSourceIds().erase(key);
        manager->removeSource(key, true);
    }
}

// Handles one media entry aimed at a UI key. With key_mode 1, the default, it replaces the sources
// whose description carries the key, for all their users; with another value it replaces the
// source of the matching layers of mComp one by one. Every way out reports through note.
void ReplaceSourceManager2::preciseMediaReplace(const JsonValue& entry) {
    std::string file;
    std::string key;
    int keyMode = 1;
    MediaAttr attr;
    // Members may come in any order. One with an unexpected type is ignored and leaves the
    // default, and of a repeated name the last well-typed value counts.
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (name == "file" && it->value.IsString()) {
            file.assign(it->value.GetString(), it->value.GetStringLength());
        } else if (name == "d_key" && it->value.IsString()) {
            key.assign(it->value.GetString(), it->value.GetStringLength());
        } else if (name == "key_mode" && it->value.IsInt()) {
            keyMode = it->value.GetInt();
        } else if (name == "attr" && it->value.IsObject()) {
            attr = MediaAttr(it->value);
        }
    }
    ReplaceOutcome outcome;
    outcome.type = 1;
    outcome.target = key;
    if (key.empty()) {
        outcome.reason = "empty d_key";
        note(outcome);
        return;
    }
    if (!isProviderKey(file) && !FileManager::exist(file)) {
        ZELogWarn("file:%s is not exist!", file.c_str());
        outcome.reason = "missing file";
        note(outcome);
        return;
    }
    if (keyMode == 1) {
        std::vector<AVSource*> targets = sourcesWithUIKey(key, false);
        if (targets.empty()) {
            ZELogWarn("Can't find source with key '%s'!", key.c_str());
            outcome.reason = "no target";
        }
        for (AVSource* target : targets) {
            // Each target gets its own source, because the result takes over that target's
            // description below; a shared one would end up with the last target's.
            const std::string made = createReplacementSource(file, std::string());
            AVSource* created = made.empty() ? nullptr : mManager->source(made);
            if (created == nullptr) continue;
            if (!created->isValid()) {
                mManager->removeSource(made, true);
                outcome.reason = "file did not open";
                continue;
            }
            AVSource* result = replaceMediaFile(created, target, attr, nullptr);
            result->setSizeFromDescription(false);
            // sourcesWithUIKey matches on this text, so the result has to carry the target's key.
            // The copy is made before swapIn, while the target is certain to be there.
            result->setConfigJson(target->getConfigJson());
            swapIn(target, result);
            // When the media was wrapped, swapIn received the composition source, so the key of
            // the media inside is recorded separately.
            if (created->key() != result->key()) mNewSources.push_back(created->key());
            outcome.applied = true;
        }
        note(outcome);
        return;
    }
    std::vector<RenderLayer*> layers;
    if (mComp != nullptr) mComp->digLayersByUIKey(key, layers);
    if (layers.empty()) {
        ZELogWarn("Can't find replaceable layer with key '%s'!", key.c_str());
        outcome.reason = "no target";
        note(outcome);
        return;
    }
    // In this mode one source serves all matching layers.
    const std::string made = createReplacementSource(file, std::string());
    AVSource* created = made.empty() ? nullptr : mManager->source(made);
    if (created == nullptr) {
        outcome.reason = "no source for the file";
        note(outcome);
        return;
    }
    for (RenderLayer* found : layers) {
        auto* layer = dynamic_cast<RenderAVLayer*>(found);
        if (layer == nullptr || !created->isValid()) continue;
        AVSource* old = layer->layerSource();
        AVSource* result = replaceMediaFile(created, old, attr, layer);
        layer->setSourceID(result->key(), true);
        letGoOfSource(old);
        // Runs after the layer has left its old source, which is the moment the compositions
        // parked by replaceMediaFile are waiting for.
        releasePending();
        if (result->key() != created->key()) mNewSources.push_back(result->key());
        outcome.applied = true;
    }
    if (!created->isValid()) outcome.reason = "file did not open";
    mNewSources.push_back(created->key());
    note(outcome);
}

// Returns the sources listed in mKeys whose description has exactly this "ui_key", in the order of
// mKeys. Descriptions that do not parse as an object are passed over. With needUI the description
// must also have a "ui" member, which drawing text requires.
std::vector<AVSource*> ReplaceSourceManager2::sourcesWithUIKey(const std::string& key,
                                                               bool needUI) {
    std::vector<AVSource*> found;
    for (const std::string& sourceKey : mKeys) {
        AVSource* source = mManager->source(sourceKey);
        if (source == nullptr) continue;
        const std::string& text = source->getConfigJson();
        JsonDocument document;
        if (!JsonReader::ParseObject(text, document)) continue;
        auto uiKey = document.FindMember("ui_key");
        if (uiKey == document.MemberEnd() || !uiKey->value.IsString() ||
            key != std::string(uiKey->value.GetString(), uiKey->value.GetStringLength())) {
            continue;
        }
        if (needUI && !document.HasMember("ui")) continue;
        found.push_back(source);
    }
    return found;
}

}  // namespace Tolvane::Core
