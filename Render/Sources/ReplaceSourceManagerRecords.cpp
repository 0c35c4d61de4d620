// "source_type" records of the first-generation replace manager: media files fitted through a
// composition and placed at a point, and text overrides, found by UI key.
#include <set>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Unique.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// "source_type" values.
constexpr int32_t kMediaRecord = 0;
// Takes the same path as 0: applyRecords sends both numbers to processMediaFile_s, and a number
// that is none of the three is passed over.
constexpr int32_t kMediaRecordToo = 1;
constexpr int32_t kTextRecord = 2;
// "ui_key_mode" that targets sources by the "ui_key" of their asset description.
constexpr int32_t kSourceKeyMode = 1;

// An absent key leaves `out` untouched, so a caller may preset a default and ignore the result.
bool stringOf(const JsonValue& object, const char* key, std::string& out) {
    const JsonValue* value = JsonReader::FindLast(object, key);
    return value != nullptr && JsonReader::ToString(*value, out);
}

bool intOf(const JsonValue& object, const char* key, int32_t& out) {
    const JsonValue* value = JsonReader::FindLast(object, key);
    return value != nullptr && JsonReader::ToInt32(*value, out);
}

// [x, y] of an array of numbers: at least `least` elements; a missing y is 0. False when an
// element read is not a number within the float range.
bool pointOf(const JsonValue& object, unsigned least, Vec2T<float>& out) {
    // The key is fixed, so media and text records share it and differ only in `least`: [5] gives a
    // media record the point (5, 0), while a text record, which asks for two elements, gets no
    // position.
    const JsonValue* value = JsonReader::FindLast(object, "position_ali");
    if (value == nullptr || !value->IsArray() || value->Size() < least) return false;
    // Filled as a local first, so that a bad y does not leave `out` with only its x changed.
    Vec2T<float> point(0.0f, 0.0f);
    if (!JsonReader::ToFloat((*value)[0], point.x)) return false;
    if (value->Size() > 1 && !JsonReader::ToFloat((*value)[1], point.y)) return false;
    out = point;
    return true;
}

// The attributes of a media record's "attr".
struct MediaAttr {
    // A missing or non-object "attr" keeps the defaults below: no position, no size, cover.
    explicit MediaAttr(const JsonValue* attr) {
        if (attr == nullptr || !attr->IsObject()) return;
        hasPosition = pointOf(*attr, 1, position);
        const JsonValue* size = JsonReader::FindLast(*attr, "size");
        if (size != nullptr && size->IsArray() && size->Size() > 0) {
            int32_t w = 0;
            int32_t h = 0;
            // Both numbers must convert before either is stored. One element is enough: [300]
            // counts as a size of 300 by 0.
            hasSize = JsonReader::ToInt32((*size)[0], w) &&
                      (size->Size() < 2 || JsonReader::ToInt32((*size)[1], h));
            if (hasSize) {
                width = w;
                height = h;
            }
        }
        intOf(*attr, "adapt_type", adaptType);
    }
    Vec2T<float> position{0.0f, 0.0f};
    int32_t width = 0;
    int32_t height = 0;
    int32_t adaptType = ReplaceSourceManager::kMediaAdaptCover;
    bool hasPosition = false;
    bool hasSize = false;
};

// The overrides of a text record's "power_text", and where to place its text box.
struct TextAttr {
    // Only keys that are present and convert reach a setter; the others leave `data` as it was
    // constructed.
    explicit TextAttr(const JsonValue* power) {
        if (power == nullptr || !power->IsObject()) return;
        const JsonValue* value = JsonReader::FindLast(*power, "text");
        if (value != nullptr && JsonReader::ToString(*value, text)) data.setContent(text);
        std::string family;
        if (stringOf(*power, "font_family", family) && !family.empty()) {
            data.setFontFamily(family);
        }
        std::string fill;
        if (stringOf(*power, "fill", fill)) {
            const ColorT<float> colour(fill);
            // A colour with a negative component is dropped, and the fill then stays unset.
            if (colour.r >= 0 && colour.g >= 0 && colour.b >= 0 && colour.a >= 0) {
                data.setFillColor(colour);
            }
        }
        // Through single precision, then truncated toward zero; a size outside the int range,
        // or not finite, is no size.
        float size = 0.0f;
        value = JsonReader::FindLast(*power, "size");
        // The range is tested before the cast because converting a float outside the int range is
        // undefined. 12.9 becomes 12, -0.5 truncates to 0 and is accepted, -1 is refused.
        if (value != nullptr && JsonReader::ToFloat(*value, size) && size >= -2147483648.0f &&
            size < 2147483648.0f && static_cast<int32_t>(size) >= 0) {
            data.setFontSize(static_cast<int32_t>(size));
        }
        bool flag = false;
        value = JsonReader::FindLast(*power, "adapt");
        if (value != nullptr && JsonReader::ToBool(*value, flag)) data.setAdapt(flag ? 1 : 0);
        value = JsonReader::FindLast(*power, "truncate");
        if (value != nullptr && JsonReader::ToBool(*value, flag)) truncate = flag;
        hasPosition = pointOf(*power, 2, position);
    }
    // Truncation is written in every case, from its default of true when the record says nothing,
    // so even a record without "power_text" yields overrides that carry it.
    UserTextData overrides() const {
        UserTextData result = data;
        result.setTruncate(truncate ? 1 : 0);
        return result;
    }
    UserTextData data;
    std::string text;
    bool truncate = true;
    Vec2T<float> position{0.0f, 0.0f};
    bool hasPosition = false;
};

// The origin of the text box behind a text source; (0, 0) without one.
Vec2T<float> textBoxOrigin(AVSource* source) {
    std::shared_ptr<TextSourceProvider> provider =
        source != nullptr ? source->getTextProvider() : nullptr;
    return provider ? provider->textBoxCorner() : Vec2T<float>(0.0f, 0.0f);
}

}  // namespace

// The text is parsed before the draw lock is taken, so the lock spans only the applying of
// records. Text that does not parse as an array returns zero counts, with nothing reported as
// passed over.
ReplaceSourceManager::Counts ReplaceSourceManager::replace_s(const std::string& json) {
    JsonDocument document;
    if (mManager == nullptr || !JsonReader::ParseArray(json, document)) return Counts();
    DrawLockHold hold(mManager);
    return applyRecords(document);
}

ReplaceSourceManager::Counts ReplaceSourceManager::replace_s(const JsonValue& root) {
    if (mManager == nullptr || !root.IsArray()) return Counts();
    DrawLockHold hold(mManager);
    return applyRecords(root);
}

// Runs the records in array order, so a later one works on the sources an earlier one left behind.
// Each record adds to exactly one counter, and the two add up to the array's size.
ReplaceSourceManager::Counts ReplaceSourceManager::applyRecords(const JsonValue& root) {
    Counts counts;
    // A list over the limit is refused whole, not cut short: no record runs and all are counted as
    // passed over.
    const std::string tooMany = WorkLimits::recordsProblem(root.Size());
    if (!tooMany.empty()) {
        ZELogError("First-generation records refused: %s", tooMany.c_str());
        counts.passedOver = static_cast<int>(root.Size());
        return counts;
    }
    for (const JsonValue& record : root.GetArray()) {
        // Stays -1, which matches no record type, unless the record supplies a number.
        int32_t type = -1;
        bool applied = false;
        if (record.IsObject() && intOf(record, "source_type", type)) {
            if (type == kMediaRecord || type == kMediaRecordToo) {
                applied = processMediaFile_s(record);
            } else if (type == kTextRecord) {
                applied = processText_s(record);
            }
        }
        ++(applied ? counts.applied : counts.passedOver);
    }
    if (counts.applied > 0) {
        // Told once after the whole batch instead of after each record, and not at all when
        // nothing was applied.
        if (SourceManager* cache = mManager->sourceManager()) cache->timeChanged();
    }
    return counts;
}

// Looks at every source of the manager and parses its description anew, so one call costs time in
// proportion to all sources. The pointers returned stay owned by the manager and hold only until a
// source is removed.
std::vector<AVSource*> ReplaceSourceManager::sourcesWithUIKey(const std::string& key,
                                                              bool textOnly) const {
    std::vector<std::string> keys;
    // The keys are copied first, so the loop below holds no iterator into the manager's map while
    // it calls back into the manager.
    for (const auto& entry : mManager->allSources()) keys.push_back(entry.first);
    std::vector<AVSource*> found;
    for (const std::string& sourceKey : keys) {
        AVSource* source = mManager->source(sourceKey);
        if (source == nullptr || (textOnly && source->sourceType() != kAVSourceTypeText)) continue;
        JsonDocument asset;
        std::string uiKey;
        if (JsonReader::ParseObject(source->getConfigJson(), asset) &&
            stringOf(asset, "ui_key", uiKey) && uiKey == key) {
            found.push_back(source);
        }
    }
    return found;
}

bool ReplaceSourceManager::processMediaFile_s(const JsonValue& record) {
    if (mManager == nullptr || !record.IsObject()) return false;
    std::string uiKey;
    std::string mainFile;
    int32_t mode = 0;
    stringOf(record, "ui_key", uiKey);
    stringOf(record, "main_file", mainFile);
    intOf(record, "ui_key_mode", mode);
    const MediaAttr attr(JsonReader::FindLast(record, "attr"));
    // Tested before anything is created, so a record with a missing file leaves the manager
    // unchanged.
    if (mainFile.empty() || !FileManager::exist(mainFile)) return false;

    bool applied = false;
    bool warned = false;
    // Old sources are let go only after every target is done: a deleted composition may hold
    // layers that are still to be visited.
    std::vector<std::string> release;
    // Makes a source for the file under a fresh ID and removes it at once if it is not valid. A
    // valid one joins the release list immediately, so it is cleaned up even if no layer ends up
    // using it.
    auto newMedia = [&]() -> AVSource* {
        const std::string key =
            mManager->createAVFileSource(mainFile, Unique::GenerateID(), 0.0, std::string(), true);
        AVSource* made = key.empty() ? nullptr : mManager->source(key);
        if (made != nullptr && !made->isValid()) {
            mManager->removeSource(key, true);
            made = nullptr;
        }
        if (made != nullptr) release.push_back(key);
        return made;
    };
    if (mode == kSourceKeyMode) {
        for (AVSource* old : sourcesWithUIKey(uiKey, false)) {
            // Taken before the switch: the loop below moves these layers off `old`, so it walks a
            // copy of the set.
            const std::set<RenderAVLayer*> users = old->passesUseThisSource();
            AVSource* media = newMedia();
            if (media == nullptr) continue;
            // In this mode the box is the replaced source's own size; the record's "size" and
            // position are not consulted.
            const std::string shown = fitted(media, old->width(false), old->height(false),
                                             attr.adaptType, old->getConfigJson(), warned);
            for (RenderAVLayer* user : users) user->setSourceID(shown, true);
            // When the media is shown unfitted this key is already in the list; a repeat is
            // harmless, since releaseUnused looks each key up again.
            release.push_back(shown);
            release.push_back(old->key());
            applied = true;
        }
    } else {
        std::vector<RenderLayer*> found;
        if (!uiKey.empty()) mManager->digLayersByUIKey(uiKey, found);
        // One media source serves all layers found, unlike the mode above, which makes one for
        // each source replaced.
        AVSource* media = found.empty() ? nullptr : newMedia();
        for (RenderLayer* candidate : found) {
            auto* layer = dynamic_cast<RenderAVLayer*>(candidate);
            if (media == nullptr || layer == nullptr || !layer->hasContent()) continue;
            // The record's size wins over the layer's. With "size" [640, 360] a 1920x1080 file is
            // fitted into a 640x360 box; without it the box is the layer's present size.
            const int width = attr.hasSize ? attr.width : layer->width(false);
            const int height = attr.hasSize ? attr.height : layer->height(false);
            AVSource* old = layer->layerSource();
            // Read before setSourceID overwrites it; otherwise the old source could not be named
            // for release.
            const std::string oldId = layer->sourceID();
            const std::string shown =
                fitted(media, width, height, attr.adaptType,
                       old != nullptr ? old->getConfigJson() : std::string(), warned);
            layer->setSourceID(shown, true);
            release.push_back(shown);
            release.push_back(oldId);
            // Done after the switch, when the layer already has its new source.
            if (attr.hasPosition) place(layer, attr.position);
            applied = true;
        }
    }
    releaseUnused(release);
    return applied;
}

// Edits the matching text sources in place, so unlike the media path it creates no source and has
// nothing to release.
bool ReplaceSourceManager::processText_s(const JsonValue& record) {
    if (mManager == nullptr || !record.IsObject()) return false;
    std::string uiKey;
    int32_t mode = 0;
    stringOf(record, "ui_key", uiKey);
    intOf(record, "ui_key_mode", mode);
    const TextAttr attr(JsonReader::FindLast(record, "power_text"));
    const UserTextData overrides = attr.overrides();
    // Shifts the layer so that the corner of the text box, not the layer's origin, lands on the
    // point: for a point (100, 50) and a corner at (10, 5) the layer goes to (90, 45).
    auto placeText = [&attr](RenderLayer* layer, AVSource* source) {
        const Vec2T<float> origin = textBoxOrigin(source);
        place(layer, Vec2T<float>(attr.position.x - origin.x, attr.position.y - origin.y));
    };
    bool applied = false;
    if (mode == kSourceKeyMode) {
        for (AVSource* source : sourcesWithUIKey(uiKey, true)) {
            // Set before placeText runs, because that reads the box corner from the source's text
            // provider.
            source->setUserTextData(overrides);
            if (attr.hasPosition) {
                for (RenderAVLayer* user : source->passesUseThisSource()) placeText(user, source);
            }
            applied = true;
        }
        return applied;
    }
    std::vector<RenderLayer*> found;
    if (!uiKey.empty()) mManager->digLayersByUIKey(uiKey, found);
    for (RenderLayer* candidate : found) {
        auto* layer = dynamic_cast<RenderAVLayer*>(candidate);
        AVSource* source = layer != nullptr ? layer->layerSource() : nullptr;
        // A candidate that is no AV layer leaves `source` null, so this first test also keeps
        // `layer` from being dereferenced when null.
        if (source == nullptr || !layer->hasContent() ||
            source->sourceType() != kAVSourceTypeText) {
            continue;
        }
        source->setUserTextData(overrides);
        if (attr.hasPosition) placeText(layer, source);
        applied = true;
    }
    return applied;
}

// Returns the key a layer should show: the media's own when the sizes match or no fit can be
// built, otherwise that of a new source wrapping a composition of the box size. A failure
// therefore still yields something to show.
std::string ReplaceSourceManager::fitted(AVSource* media, int width, int height, int32_t adapt,
                                         const std::string& assetJson, bool& warned) {
    if (media->width(false) == width && media->height(false) == height) return media->key();
    if (!ReplaceSourceManager2::fitBoxUsable(width, height, media->width(false),
                                             media->height(false))) {
        // The flag belongs to the caller, so one record logs this once however many targets it
        // has.
        if (!warned) {
            ZELogWarn(
                "Replace: no fit composition for a %dx%d box and %dx%d media; the media is "
                "used unfitted",
                width, height, media->width(false), media->height(false));
            warned = true;
        }
        return media->key();
    }
    RenderComp* comp = createCompToCrop(width, height, media, static_cast<MediaAdaptType>(adapt));
    if (comp == nullptr) return media->key();
    const std::string key = mManager->createCompSource(comp, Unique::GenerateID(), std::string());
    AVSource* shown = key.empty() ? nullptr : mManager->source(key);
    if (shown == nullptr) {
        // Without a source nothing would show the new composition or lead releaseUnused to it, so
        // it is removed here.
        mManager->removeComp(comp->name(), true);
        return media->key();
    }
    // The description is that of the asset replaced, whose "size" is the slot's: the source
    // keeps the size of its composition, the box the media was fitted into.
    shown->setSizeFromDescription(false);
    // Carrying the description over also keeps its "ui_key", by which sourcesWithUIKey can find
    // this source for a later record.
    shown->setConfigJson(assetJson);
    return key;
}

RenderComp* ReplaceSourceManager::createCompToCrop(int32_t width, int32_t height, AVSource* source,
                                                   MediaAdaptType type) {
    // The same fitting as the current manager's, whose adapt types are numbered otherwise.
    ReplaceSourceManager2::MediaAttr attr;
    // Mapped by name, and any value other than fit or stretch becomes cover, including unknown
    // numbers cast in fitted.
    attr.adaptType = type == kMediaAdaptFit       ? ReplaceSourceManager2::kMediaAdaptFit
                     : type == kMediaAdaptStretch ? ReplaceSourceManager2::kMediaAdaptStretch
                                                  : ReplaceSourceManager2::kMediaAdaptCover;
    return ReplaceSourceManager2::createCompToCrop(mManager, width, height, source, attr, true);
}

// Say S shows composition C, whose layer shows M, and S is no longer used: S goes, M's key is
// appended, C goes, and the same pass then reaches M and removes it if nothing else uses it.
void ReplaceSourceManager::releaseUnused(const std::vector<std::string>& given) {
    auto shownBySource = [this](const RenderComp* comp) {
        for (const auto& entry : mManager->allSources()) {
            if (entry.second->sourceComp() == comp) return true;
        }
        return false;
    };
    // The sources a deleted composition's layers showed join the list: a fitting composition
    // of an earlier record takes its media with it, so that records do not pile up sources
    // (each record's work would grow with the number before it). Each round that deletes a
    // composition deletes at least one source of the list, so the rounds end.
    std::vector<std::string> keys = given;
    bool again = true;
    while (again) {
        again = false;
        // Indexed because the body appends to `keys`, which would invalidate iterators; for the
        // same reason the key is copied, not referenced. Appended keys are visited in the same
        // pass.
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string key = keys[k];
            AVSource* source = key.empty() ? nullptr : mManager->source(key);
            // Repeated keys and sources already removed end here, as the lookup finds nothing.
            if (source == nullptr || !source->noneUseThisSource()) continue;
            RenderComp* comp =
                source->sourceType() == kAVSourceTypeComp ? source->sourceComp() : nullptr;
            // The composition pointer is fetched above because `source` must not be touched after
            // this call. Removing first also means that shownBySource counts only other sources.
            mManager->removeSource(key, true);
            // The parts of a laid-out dynamic template stay: the layout keeps records of them.
            if (comp == nullptr || shownBySource(comp) || dynamic_cast<DynamicComp*>(comp) ||
                mManager->comp(comp->name()) != comp) {
                // Removal goes by name, so a composition is deleted only if the manager holds this
                // very object under its name.
                continue;
            }
            // The IDs are collected before removeComp, while the layers still exist.
            for (RenderLayer* layer : comp->layers()) {
                if (auto* av = dynamic_cast<RenderAVLayer*>(layer)) keys.push_back(av->sourceID());
            }
            mManager->removeComp(comp->name(), true);
            // Another round is needed for keys passed earlier in this one, which may have been in
            // use only by the layers just deleted.
            again = true;
        }
    }
}

// A failure is only logged: callers still count the record as applied, with its content replaced.
void ReplaceSourceManager::place(RenderLayer* layer, const Vec2T<float>& point) {
    if (!ReplaceSourceManager2::placeLayerUnderParentAt(layer, point)) {
        ZELogWarn("Replace: layer %s is not placed: its parent's transform cannot be undone",
                  layer != nullptr ? layer->layerID().c_str() : "");
    }
}

}  // namespace Tolvane::Core
