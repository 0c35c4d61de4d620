// Text replacement: text images painted into text areas, by the application's callback or, when
// the callback only names the file, by the engine's text builder; power text: user text
// overrides handed to text sources, which lay the text out anew with them.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// Largest accepted side of a text box: 4096 passes, 4097 is refused.
constexpr int kMaxTextBox = 4096;

std::string toText(const JsonValue& value) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Sets object[name] to value, adding the member when missing.
void setMember(JsonValue& object, const char* name, JsonValue value,
               JsonDocument::AllocatorType& allocator) {
    // Adding a member can move the object's member storage, so iterators and references into the
    // object taken earlier must be looked up again afterwards. The allocator has to be that of the
    // document the object belongs to.
    auto member = object.FindMember(name);
    if (member != object.MemberEnd()) {
        member->value = std::move(value);
    } else {
        object.AddMember(JsonValue(name, allocator), std::move(value), allocator);
    }
}

// Gives 0 for anything unusable, so callers treat a bad entry like a missing one: for [300.5, 80],
// index 0 gives 0 and index 1 gives 80.
int intAt(const JsonValue& array, unsigned index) {
    return array.IsArray() && array.Size() > index && array[index].IsInt() ? array[index].GetInt()
                                                                           : 0;
}

bool parseObject(const std::string& text, JsonDocument& document) {
    return JsonReader::ParseObject(text, document);
}

// The value must be a JSON object before this is called, as FindMember requires one; the callers
// check that first.
bool isTextArea(const JsonValue& ui) {
    auto type = ui.FindMember("type");
    return type != ui.MemberEnd() && type->value.IsInt() && type->value.GetInt() == 2;
}

}  // namespace

// Writes the overrides into the document's "ui", hands the document to the painter as JSON and
// returns the path of the picture. An empty path means failure: no usable "ui", a box out of
// range, no painter or a failed drawing. The document stays changed, so callers that need the
// original description keep its text. A path that is returned does not prove that the file exists.
std::string ReplaceSourceManager2::drawTextImage(JsonDocument& document, const TextAttr& attr,
                                                 const ReplaceTextPainter& painter) {
    if (!document.IsObject()) return std::string();
    auto uiMember = document.FindMember("ui");
    if (uiMember == document.MemberEnd() || !uiMember->value.IsObject()) return std::string();
    JsonDocument::AllocatorType& allocator = document.GetAllocator();
    // Stays valid to the end, because members are added to "ui" and never to the document's root.
    JsonValue& ui = uiMember->value;
    int w = 0;
    int h = 0;
    auto edit = ui.FindMember("editSize");
    if (edit != ui.MemberEnd()) {
        // When "editSize" is present it alone decides the box; a malformed one gives 0 and is
        // refused below, with no fallback to "area" or "size".
        w = intAt(edit->value, 0);
        h = intAt(edit->value, 1);
    } else {
        auto area = ui.FindMember("area");
        if (area != ui.MemberEnd() && area->value.IsArray() && area->value.Size() >= 4) {
            // The third and fourth entries are width and height: [10, 20, 300, 80] gives a box of
            // 300x80.
            w = intAt(area->value, 2);
            h = intAt(area->value, 3);
        }
        auto size = document.FindMember("size");
        if (size != document.MemberEnd() && size->value.IsArray() && size->value.Size() > 1) {
            const int sw = intAt(size->value, 0);
            const int sh = intAt(size->value, 1);
            JsonValue canvas(rapidjson::kArrayType);
            canvas.PushBack(sw, allocator).PushBack(sh, allocator);
            // The canvas is written even when "area" has already given the box. This can add a
            // member to "ui", which is why "area" is looked up again below.
            setMember(ui, "canvas", std::move(canvas), allocator);
            // One missing side replaces both. With area [0, 0, 300, 0] and size [720, 200] the box
            // becomes 720x200, not 300x200, and the area is rewritten to [0, 0, 720, 200].
            if (w == 0 || h == 0) {
                area = ui.FindMember("area");
                if (area == ui.MemberEnd() || !area->value.IsArray()) {
                    setMember(ui, "area", JsonValue(rapidjson::kArrayType), allocator);
                    area = ui.FindMember("area");
                }
                // The list is padded to four entries so that indexes 2 and 3 exist; [5] becomes
                // [5, 0, 0, 0] before the size is stored. An offset already present is kept.
                JsonValue& list = area->value;
                while (list.Size() < 4) list.PushBack(0, allocator);
                list[2] = sw;
                list[3] = sh;
                w = sw;
                h = sh;
            }
        }
    }
    // Checked before the painter is asked or a pixel is drawn, so a description cannot demand an
    // arbitrarily large picture.
    if (w <= 0 || h <= 0 || w > kMaxTextBox || h > kMaxTextBox) return std::string();

    // From here on only attributes that were set are written; the others keep the values of the
    // asset's description.
    if (!attr.fontFamily.empty()) {
        setMember(ui, "font_family", JsonValue(attr.fontFamily.c_str(), allocator), allocator);
    }
    if (!attr.fontFile.empty()) {
        setMember(ui, "font_file", JsonValue(attr.fontFile.c_str(), allocator), allocator);
    }
    // The font size has no flag of its own, so a value above zero counts as set. This "size" is a
    // number inside "ui", not the root's "size" array read above.
    if (attr.fontSize > 0) setMember(ui, "size", JsonValue(attr.fontSize), allocator);
    if (attr.hasAdapt) setMember(ui, "adapt", JsonValue(attr.adapt), allocator);
    if (attr.hasText) {
        setMember(ui, "default", JsonValue(attr.text.c_str(), allocator), allocator);
    }
    if (colorIsSet(attr.fill)) {
        // The hex string is a temporary that dies with this statement; passing the allocator makes
        // the value keep a copy instead of a pointer into it.
        setMember(ui, "fill", JsonValue(attr.fill.toHexString(false).c_str(), allocator),
                  allocator);
    }
    if (colorIsSet(attr.stroke)) {
        setMember(ui, "stroke", JsonValue(attr.stroke.toHexString(false).c_str(), allocator),
                  allocator);
    }
    if (attr.hasStrokeWidth) {
        setMember(ui, "width", JsonValue(attr.strokeWidth), allocator);
    }
    if (attr.hasStrokeOverFill) {
        setMember(ui, "strokeOverFill", JsonValue(attr.strokeOverFill), allocator);
    }
    if (attr.hasLineSpacingMode) {
        setMember(ui, "line_h_s", JsonValue(attr.standardLineSpacing), allocator);
    }
    if (attr.hasLineSpacing) {
        setMember(ui, "line_height", JsonValue(attr.lineSpacing), allocator);
    }
    if (attr.hasTruncate) setMember(ui, "truncate", JsonValue(attr.truncate), allocator);

    // The painter is needed even when the engine does the drawing, because the file name comes
    // from it.
    if (!painter) return std::string();
    const std::pair<std::string, bool> answer = painter(toText(document));
    // True means the painter has dealt with the picture itself; its path is passed on unchecked.
    if (answer.second) return answer.first;
    // The painter only named the file: the engine draws the text into it. The image is kept in
    // straight alpha, as the PNG file stores it.
    const std::string& path = answer.first;
    if (path.empty()) return std::string();
    // Draws from the same "ui" that received the overrides, so both ways of painting see the same
    // settings.
    TextBuilder::ImageDataS* image = TextBuilder::DrawImage(ui, attr.fontFile, nullptr, false);
    if (image == nullptr) return std::string();
    if (!image->valid) {
        // An image marked as not valid is still allocated and has to be released like a good one.
        TextBuilder::ReleaseImage(image);
        return std::string();
    }
    if (!ImageLoader::instance()->saveToImage(image->pixels, image->width, image->height,
                                              image->rowBytes, path, false)) {
        // A failed save is logged and the path still returned; callers notice it when the file is
        // missing or the source made from it is not valid.
        ZELogWarn("save image to '%s' failed!", path.c_str());
    }
    TextBuilder::ReleaseImage(image);
    return path;
}

// Replaces a single text asset and writes the result into outcome, which the caller has to report,
// as note is not called here. The old source must not be null.
void ReplaceSourceManager2::replaceTextRecord(AVSource* oldSource, const TextAttr& attr,
                                              ReplaceOutcome& outcome) {
    JsonDocument document;
    if (!parseObject(oldSource->getConfigJson(), document) || !document.HasMember("ui")) {
        outcome.reason = "asset is not a text area";
        return;
    }
    const JsonValue& ui = document["ui"];
    // IsObject is tested before isTextArea, which looks up a member and needs an object.
    if (!document.HasMember("type") || !ui.IsObject() || !isTextArea(ui)) {
        ZELogError("asset type not match");
        outcome.reason = "asset type not match";
        return;
    }
    const std::string path = drawTextImage(document, attr, mPainter);
    if (path.empty()) {
        ZELogError("draw text failed!");
        outcome.reason = "draw text failed!";
        return;
    }
    // The new source gets the old source's original description; the overrides exist just in the
    // local document and in the picture.
    const std::string key = createReplacementSource(path, oldSource->getConfigJson());
    AVSource* created = key.empty() ? nullptr : mManager->source(key);
    if (created == nullptr) {
        outcome.reason = "no source for the text image";
        return;
    }
    swapIn(oldSource, created);
    outcome.applied = created->isValid();
    if (!outcome.applied) outcome.reason = "text image did not open";
}

// Handles one text entry aimed at a UI key. With key_mode 1, the default, it repaints the sources
// whose description carries the key and a "ui"; with another value it starts from the matching
// layers of the whole manager. A source that cannot be repainted keeps its place, and the
// remaining targets are still tried.
void ReplaceSourceManager2::preciseTextReplace(const JsonValue& entry) {
    std::string key;
    int keyMode = 1;
    TextAttr attr;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (name == "d_key" && it->value.IsString()) {
            key.assign(it->value.GetString(), it->value.GetStringLength());
        } else if (name == "key_mode" && it->value.IsInt()) {
            keyMode = it->value.GetInt();
        } else if (name == "attr" && it->value.IsObject()) {
            attr = TextAttr(it->value);
        }
    }
    ReplaceOutcome outcome;
    outcome.type = 2;
    outcome.target = key;
    if (keyMode != 1) {
        std::vector<RenderLayer*> layers;
        // An empty key is not searched, so it ends as "no target".
        if (!key.empty()) mManager->digLayersByUIKey(key, layers);
        if (layers.empty()) {
            ZELogWarn("Can't find replaceable layer with key '%s'!", key.c_str());
            outcome.reason = "no target";
        }
        for (RenderLayer* found : layers) {
            auto* layer = dynamic_cast<RenderAVLayer*>(found);
            AVSource* source = layer != nullptr ? layer->layerSource() : nullptr;
            if (source == nullptr) continue;
            std::string path;
            JsonDocument document;
            if (parseObject(source->getConfigJson(), document)) {
                auto uiKey = document.FindMember("ui_key");
                auto ui = document.FindMember("ui");
                // The layer matched by its UI key, but the source it shows must carry the same key
                // and describe a text area as well. Otherwise the path stays empty and the layer
                // is reported as a failed drawing.
                if (uiKey != document.MemberEnd() && uiKey->value.IsString() &&
                    key == uiKey->value.GetString() && ui != document.MemberEnd() &&
                    ui->value.IsObject() && isTextArea(ui->value)) {
                    path = drawTextImage(document, attr, mPainter);
                }
            }
            if (path.empty()) {
                ZELogError("draw text failed!");
                outcome.reason = "draw text failed!";
                continue;
            }
            const std::string made = createReplacementSource(path, source->getConfigJson());
            AVSource* created = made.empty() ? nullptr : mManager->source(made);
            if (created == nullptr) continue;
            if (!created->isValid()) {
                mManager->removeSource(made, true);
                outcome.reason = "text image did not open";
                continue;
            }
            swapIn(source, created);
            // Moves just the layer that was found, whereas the key_mode 1 branch moves all former
            // users of the source.
            if (attr.hasPosition) placeLayerAt(layer, attr.position);
            outcome.applied = true;
        }
        note(outcome);
        return;
    }
    std::vector<AVSource*> targets = sourcesWithUIKey(key, true);
    if (targets.empty()) {
        ZELogWarn("Can't find source with key '%s'!", key.c_str());
        outcome.reason = "no target";
    }
    // All pictures are drawn before the first swap. A failed drawing adds an empty path rather
    // than being left out, so paths[i] goes on belonging to targets[i] in the second loop.
    std::vector<std::string> paths;
    for (AVSource* target : targets) {
        JsonDocument document;
        // The result needs no check: sourcesWithUIKey has already parsed this text as an object
        // with a "ui".
        parseObject(target->getConfigJson(), document);
        paths.push_back(drawTextImage(document, attr, mPainter));
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        AVSource* target = targets[i];
        // Catches both a refused drawing and a picture that was named but not saved.
        if (paths[i].empty() || !FileManager::exist(paths[i])) {
            ZELogError("draw text failed!");
            outcome.reason = "draw text failed!";
            continue;
        }
        // Copied before swapIn, because the layers to be placed are the users the target has now,
        // not those it has after the swap.
        const std::set<RenderAVLayer*> users = target->passesUseThisSource();
        const std::string made = createReplacementSource(paths[i], target->getConfigJson());
        AVSource* created = made.empty() ? nullptr : mManager->source(made);
        if (created == nullptr) continue;
        if (!created->isValid()) {
            // The failed source is removed before any swap, so the layers go on showing the
            // target.
            mManager->removeSource(made, true);
            outcome.reason = "text image did not open";
            continue;
        }
        swapIn(target, created);
        if (attr.hasPosition) {
            for (RenderAVLayer* layer : users) placeLayerAt(layer, attr.position);
        }
        outcome.applied = true;
    }
    note(outcome);
}

namespace {

// The overrides a power-text record carries: only what it sets; a font file wins over a family.
UserTextData userTextOf(const ReplaceSourceManager2::TextAttr& attr) {
    UserTextData data;
    if (attr.hasText) data.setContent(attr.text);
    if (!attr.fontFile.empty()) {
        data.setFontFile(attr.fontFile);
    } else if (!attr.fontFamily.empty()) {
        data.setFontFamily(attr.fontFamily);
    }
    if (ReplaceSourceManager2::colorIsSet(attr.fill)) data.setFillColor(attr.fill);
    if (ReplaceSourceManager2::colorIsSet(attr.stroke)) data.setStrokeColor(attr.stroke);
    if (attr.hasStrokeWidth) data.setStrokeWidth(attr.strokeWidth);
    if (attr.hasStrokeOverFill) data.setStrokeOverFill(attr.strokeOverFill);
    if (attr.fontSize > 0) data.setFontSize(attr.fontSize);
    // The separate flag tells "set to false" from "not set": hasAdapt with adapt false passes 0,
    // without hasAdapt nothing is passed. Truncate works the same way.
    if (attr.hasAdapt) data.setAdapt(attr.adapt ? 1 : 0);
    if (attr.hasLineSpacingMode) data.setUseStandardLineSpace(attr.standardLineSpacing);
    if (attr.hasLineSpacing) data.setLineSpace(attr.lineSpacing);
    if (attr.hasTruncate) data.setTruncate(attr.truncate ? 1 : 0);
    return data;
}

}  // namespace

// Hands the overrides to the existing text source instead of making a new one, so all layers that
// show the source are affected, even when one layer is given. That layer only limits which one is
// moved. Returns false for a source that is not text, and also when no layer shows it, although
// the overrides have been set by then.
bool ReplaceSourceManager2::replacePowerText(AVSource* source, const TextAttr& attr,
                                             RenderLayer* layer) {
    if (source == nullptr) return false;
    const std::shared_ptr<TextSourceProvider> provider = source->getTextProvider();
    if (source->sourceType() != kAVSourceTypeText || !provider) {
        ZELogWarn("Power text for '%s': not a text source", source->key().c_str());
        return false;
    }
    source->setUserTextData(userTextOf(attr));
    if (attr.hasPosition) {
        // The position is meant for the corner of the text box, not of the picture, so the box's
        // offset is taken off: position (100, 50) with the corner at (12, 8) places the layer at
        // (88, 42). The corner is read after the overrides are handed over, as they can change the
        // layout.
        const Vec2T<float> corner = provider->textBoxCorner();
        const Vec2T<float> at(attr.position.x - corner.x, attr.position.y - corner.y);
        if (layer != nullptr) {
            placeLayerAt(layer, at);
        } else {
            for (RenderAVLayer* user : source->passesUseThisSource()) placeLayerAt(user, at);
        }
    }
    // The overrides reach the picture through the layers that show the source.
    return !source->noneUseThisSource();
}

// Handles one power-text entry. With key_mode 1, the default, it goes through the sources that
// carry the key; with another value, through the matching layers of mComp. No sources are created,
// so there is nothing to swap or remove on failure.
void ReplaceSourceManager2::precisePowerTextReplace(const JsonValue& entry) {
    std::string key;
    int keyMode = 1;
    TextAttr attr;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (name == "d_key" && it->value.IsString()) {
            key.assign(it->value.GetString(), it->value.GetStringLength());
        } else if (name == "key_mode" && it->value.IsInt()) {
            keyMode = it->value.GetInt();
        } else if (name == "attr" && it->value.IsObject()) {
            attr = TextAttr(it->value);
        }
    }
    ReplaceOutcome outcome;
    outcome.type = 3;
    outcome.target = key;
    if (keyMode != 1) {
        // An empty key is matched like any other: it names the layers without a UI key.
        std::vector<RenderLayer*> layers;
        if (mComp != nullptr) mComp->digLayersByUIKey(key, layers);
        if (layers.empty()) {
            ZELogWarn("Can't find replaceable layer with key '%s'!", key.c_str());
            outcome.reason = "no target";
        }
        for (RenderLayer* found : layers) {
            auto* layer = dynamic_cast<RenderAVLayer*>(found);
            AVSource* source = layer != nullptr ? layer->layerSource() : nullptr;
            // Passed over without a reason of its own; if nothing else succeeds, the general
            // reason at the end applies.
            if (source == nullptr || source->sourceType() != kAVSourceTypeText) continue;
            // The call comes before the || so that later layers still get their overrides after a
            // first success.
            outcome.applied = replacePowerText(source, attr, layer) || outcome.applied;
        }
    } else {
        std::vector<AVSource*> targets;
        // The description need not have a "ui" here, as the text is not drawn from it; being a
        // text source is what counts.
        for (AVSource* source : sourcesWithUIKey(key, false)) {
            if (source->sourceType() == kAVSourceTypeText) targets.push_back(source);
        }
        if (targets.empty()) {
            ZELogWarn("Can't find source with key '%s'!", key.c_str());
            outcome.reason = "no target";
        }
        for (AVSource* target : targets) {
            outcome.applied = replacePowerText(target, attr, nullptr) || outcome.applied;
        }
    }
    // Fills in a reason only when none was set, so "no target" is not overwritten.
    if (!outcome.applied && outcome.reason.empty()) outcome.reason = "no text layer shows it";
    note(outcome);
}

}  // namespace Tolvane::Core
