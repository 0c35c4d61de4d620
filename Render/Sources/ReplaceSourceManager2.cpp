/*
 * Carries out one replacement pass: it reads the attribute objects, chooses between the normal and
 * the dynamic pass, swaps sources in the tree and places layers. The normal pass runs in two
 * phases: first each record is applied to the asset with the same index, then the collected
 * "replaces" lists run, so precise entries see the tree after the records' swaps. Media goes from
 * createReplacementSource through replaceMediaFile to swapIn, which also releases the fit
 * compositions queued in mPendingRelease. mRecord and mPrecise hold the current position, and note
 * stamps them on each outcome, so they must be set before anything is noted.
 */
#include "Render/Sources/ReplaceSourceManager2.h"

#include <cmath>
#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

namespace Tolvane::Core {

namespace {

// A file value that starts with this text is looked up in the config as a provider key and is not
// opened as a file.
const char kProviderPrefix[] = "customProvider_";
// 180 divided by pi: the Euler angles are worked out in radians and handed to setTransform in
// degrees, so 1.5708 becomes 90.
constexpr float kDegreesPerRadian = 57.29578f;

// A snapshot taken while the constructor initialises its members: sources registered later in the
// pass are not in it. A null manager gives an empty list, because the constructor calls this
// before anything has checked the pointer.
std::vector<std::string> allKeys(RenderManager* manager) {
    std::vector<std::string> keys;
    if (manager == nullptr) return keys;
    for (const auto& entry : manager->allSources()) keys.push_back(entry.first);
    return keys;
}

// Lets a null composition through the constructors; replace then returns at once on the null
// manager.
RenderManager* managerOf(RenderComp* comp) { return comp != nullptr ? comp->manager() : nullptr; }

}  // namespace

// --- Attributes ---

namespace {

// Elements 0 and 1 of an array as numbers; missing or non-number elements stay 0.
Vec2T<float> readPoint(const JsonValue& value) {
    // Each index is tested against the size first, because indexing a JSON array past its end is
    // not allowed. The elements are independent: ["a", 5] gives (0, 5).
    Vec2T<float> point(0.0f, 0.0f);
    if (value.Size() > 0 && value[0].IsNumber()) point.x = static_cast<float>(value[0].GetDouble());
    if (value.Size() > 1 && value[1].IsNumber()) point.y = static_cast<float>(value[1].GetDouble());
    return point;
}

// Clip values pass through single precision.
double throughFloat(const JsonValue& value) {
    // Rounds to the nearest float and widens again, so 0.1 comes out as about 0.1000000015 and
    // does not equal the double 0.1.
    return static_cast<double>(static_cast<float>(value.GetDouble()));
}

}  // namespace

// Members are taken in document order, so the later of two equal keys wins, and so does the later
// of "position" and "position_ali", which share a field. A value of the wrong type matches no
// branch and leaves the field as it was.
ReplaceSourceManager2::MediaAttr::MediaAttr(const JsonValue& object) {
    if (!object.IsObject()) return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const JsonValue& value = it->value;
        if ((key == "position" || key == "position_ali") && value.IsArray()) {
            position = readPoint(value);
            hasPosition = true;
        } else if (key == "size" && value.IsArray()) {
            // Only integers are taken: a 100.5 leaves its side at 0.
            if (value.Size() > 0 && value[0].IsInt()) width = value[0].GetInt();
            if (value.Size() > 1 && value[1].IsInt()) height = value[1].GetInt();
            // Says that a non-empty array was given, not that its sides are usable: [200] sets the
            // flag with height 0, and ["a", 50] sets it with width 0.
            if (value.Size() > 0) hasSize = true;
        } else if (key == "adapt_type" && value.IsInt()) {
            adaptType = value.GetInt();
        } else if (key == "transform" && value.IsArray() && value.Size() == 6) {
            // All six elements are checked before the first is stored, so one bad element leaves
            // the previous matrix whole and never a mixture of old and new values.
            bool numbers = true;
            for (const auto& element : value.GetArray()) numbers = numbers && element.IsNumber();
            if (numbers) {
                for (unsigned i = 0; i < 6; ++i) {
                    transform[i] = static_cast<float>(value[i].GetDouble());
                }
            }
        } else if (key == "loop" && value.IsInt()) {
            info.loop = value.GetInt();
        } else if (key == "volume" && value.IsNumber()) {
            info.volume = static_cast<float>(value.GetDouble());
        } else if (key == "clip_start" && value.IsNumber()) {
            info.clipStart = throughFloat(value);
        } else if (key == "clip_end" && value.IsNumber()) {
            info.clipEnd = throughFloat(value);
        } else if (key == "matting" && value.IsBool()) {
            info.matting = value.GetBool();
        }
    }
}

// Follows the same rules as MediaAttr for order and wrong types. The has flags let later steps
// tell a given false or 0 from an absent key; the colours need none, because their default of
// negative channels already reads as unset in colorIsSet.
ReplaceSourceManager2::TextAttr::TextAttr(const JsonValue& object) {
    if (!object.IsObject()) return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const JsonValue& value = it->value;
        if ((key == "position" || key == "position_ali") && value.IsArray()) {
            position = readPoint(value);
            hasPosition = true;
        } else if (key == "fill" && value.IsString()) {
            fill = ColorT<float>(std::string(value.GetString(), value.GetStringLength()));
        } else if (key == "stroke" && value.IsString()) {
            stroke = ColorT<float>(std::string(value.GetString(), value.GetStringLength()));
        } else if (key == "size" && value.IsNumber()) {
            const float size = static_cast<float>(value.GetDouble());
            // Converting a float outside the range of int32_t is undefined, so the bound is the
            // largest float below 2^31. A size refused here leaves the field as it was.
            if (std::isfinite(size) && size > 0.0f && size < 2147483520.0f) {
                fontSize = static_cast<int32_t>(size);
                // The conversion drops the fraction: 12.9 gives 12, while 0.5 gives 0 and is
                // turned back into -1, the unset value.
                if (fontSize <= 0) fontSize = -1;
            }
        } else if (key == "stroke_width" && value.IsNumber()) {
            strokeWidth = static_cast<float>(value.GetDouble());
            hasStrokeWidth = true;
        } else if (key == "font_family" && value.IsString()) {
            fontFamily.assign(value.GetString(), value.GetStringLength());
        } else if (key == "font_file" && value.IsString()) {
            fontFile.assign(value.GetString(), value.GetStringLength());
        } else if (key == "text" && value.IsString()) {
            text.assign(value.GetString(), value.GetStringLength());
            hasText = true;
        } else if (key == "adapt" && value.IsBool()) {
            adapt = value.GetBool();
            hasAdapt = true;
        } else if (key == "stroke_over_fill" && value.IsBool()) {
            strokeOverFill = value.GetBool();
            hasStrokeOverFill = true;
        } else if (key == "truncate" && value.IsBool()) {
            truncate = value.GetBool();
            hasTruncate = true;
        } else if (key == "line_h_s" && value.IsBool()) {
            standardLineSpacing = value.GetBool();
            hasLineSpacingMode = true;
        } else if (key == "line_h" && value.IsNumber()) {
            lineSpacing = static_cast<float>(value.GetDouble());
            hasLineSpacing = true;
        }
    }
}

// A NaN channel also makes the colour unset, because its comparison with 0 is false.
bool ReplaceSourceManager2::colorIsSet(const ColorT<float>& color) {
    return color.r >= 0 && color.g >= 0 && color.b >= 0 && color.a >= 0;
}

// --- Construction and entry points ---

ReplaceSourceManager2::ReplaceSourceManager2(RenderManager* manager, RenderContext* context,
                                             ReplaceTextPainter painter)
    : mRenderContext(context),
      mManager(manager),
      mComp(manager),
      mKeys(allKeys(manager)),
      mConfig(manager != nullptr ? manager->config() : nullptr),
      mPainter(std::move(painter)) {}

// The render context stays null here, so replace takes the normal pass even when the config
// describes a dynamic template.
ReplaceSourceManager2::ReplaceSourceManager2(RenderComp* comp, std::vector<std::string> keys,
                                             Config* config, ReplaceTextPainter painter)
    : mManager(managerOf(comp)),
      mComp(comp),
      mKeys(std::move(keys)),
      mConfig(config),
      mPainter(std::move(painter)) {}

// Without a config no record can be matched to an asset and no provider key resolves; only the
// "replaces" lists of the records have an effect.
ReplaceSourceManager2::ReplaceSourceManager2(RenderComp* comp, std::vector<std::string> keys,
                                             ReplaceTextPainter painter)
    : ReplaceSourceManager2(comp, std::move(keys), nullptr, std::move(painter)) {}

// The worker lives for this call only, so the outcomes are returned as a copy.
std::vector<ReplaceOutcome> ReplaceSourceManager2::replace(RenderComp* comp,
                                                           std::vector<std::string> keys,
                                                           const std::string& json, Config* config,
                                                           const ReplaceTextPainter& painter) {
    ReplaceSourceManager2 worker(comp, std::move(keys), config, painter);
    worker.replace(json);
    return worker.outcomes();
}

std::vector<ReplaceOutcome> ReplaceSourceManager2::replace(RenderComp* comp,
                                                           std::vector<std::string> keys,
                                                           const std::string& json,
                                                           const ReplaceTextPainter& painter) {
    return replace(comp, std::move(keys), json, nullptr, painter);
}

// An empty text or a null manager ends the call before any outcome is noted and before the
// config's custom providers are cleared.
void ReplaceSourceManager2::replace(const std::string& json) {
    if (json.empty() || mManager == nullptr) return;
    if (mRenderContext != nullptr && mConfig != nullptr &&
        (mConfig->templateType() & TemplateTypeDynamic) != 0) {
        // The slots of a dynamic template lie inside what each user file's layout placed.
        dynamicPass(json);
    } else {
        normalPass(json);
    }
    // Runs after either pass, also when the text did not parse.
    if (SourceManager* cache = mManager->sourceManager()) cache->timeChanged();
    // This has to stay last: createReplacementSource looks providers up in the config while the
    // pass runs.
    if (mConfig != nullptr) mConfig->clearCustomProviders();
}

void ReplaceSourceManager2::noteSkip(int type, const char* reason) {
    ReplaceOutcome outcome;
    outcome.type = type;
    outcome.reason = reason;
    note(std::move(outcome));
}

// Overwrites the position fields with the current ones, so callers fill in only the type, target,
// result and reason.
void ReplaceSourceManager2::note(ReplaceOutcome outcome) {
    outcome.record = mRecord;
    outcome.precise = mPrecise;
    mOutcomes.push_back(std::move(outcome));
}

// Record i belongs to asset i, and a skipped record still uses up its index: if record 0 is not an
// object, record 1 still goes to asset 1. Each record notes one outcome of its own, whatever its
// "replaces" list adds later. A text that is not an array is logged and notes nothing.
void ReplaceSourceManager2::normalPass(const std::string& json) {
    JsonDocument document;
    if (!JsonReader::ParseArray(json, document)) {
        ZELogError("replace json parse error!");
        return;
    }
    // Fetched once and held by value, so the pairing of records and assets stays fixed while
    // sources are swapped.
    const std::vector<TemplateAsset> assets =
        mConfig != nullptr ? mConfig->replaceableAssets() : std::vector<TemplateAsset>();
    // The pointers lead into document, which lives until the end of the method and must not be
    // modified between the two phases.
    std::vector<std::pair<int, const JsonValue*>> precise;
    const rapidjson::SizeType count = document.Size();
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        const JsonValue& record = document[i];
        mRecord = static_cast<int>(i);
        // -1 marks an outcome as the record's own and not that of one of its precise entries.
        mPrecise = -1;
        if (!record.IsObject()) {
            noteSkip(0, "record is not an object");
            continue;
        }
        bool skipReplaces = false;
        if (mConfig != nullptr) {
            // A record with no integer "type" counts as media.
            int type = 1;
            auto member = record.FindMember("type");
            if (member != record.MemberEnd() && member->value.IsInt())
                type = member->value.GetInt();
            std::string mainFile;
            member = record.FindMember("main_file");
            if (member != record.MemberEnd() && member->value.IsString()) {
                mainFile.assign(member->value.GetString(), member->value.GetStringLength());
            }
            // A text record that names a file is handled as media: type 2 with "main_file" set
            // becomes 1, unless a "power_text" object below makes it 3.
            if (type == 2 && !mainFile.empty()) type = 1;
            const JsonValue* attrObject = nullptr;
            member = record.FindMember("power_text");
            if (member != record.MemberEnd() && member->value.IsObject()) {
                // A "power_text" object overrides whatever type was read and stands in for "attr",
                // which is then not looked at.
                type = 3;
                attrObject = &member->value;
            } else {
                member = record.FindMember("attr");
                if (member != record.MemberEnd() && member->value.IsObject()) {
                    attrObject = &member->value;
                }
            }
            ReplaceOutcome outcome;
            outcome.type = type;
            const bool inAssets = i < assets.size();
            AVSource* oldSource = inAssets ? mManager->source(assets[i].key) : nullptr;
            if (inAssets) outcome.target = assets[i].key;
            // The checks run in order and the first that fails gives the reason. The index has to
            // be tested first, since the later branches read assets[i].
            if (!inAssets) {
                outcome.reason = "index past the assets";
            } else if (oldSource == nullptr) {
                outcome.reason = "asset has no source";
            } else if (type == 1) {
                if (mainFile.empty()) {
                    outcome.reason = "no main_file";
                } else if (assets[i].sourceType != 1) {
                    outcome.reason = "type mismatch";
                } else {
                    MediaAttr attr;
                    if (attrObject != nullptr) {
                        attr = MediaAttr(*attrObject);
                    } else {
                        // Read only when there is no "attr" object; with one, "volume" and "loop"
                        // on the record itself are ignored.
                        member = record.FindMember("volume");
                        if (member != record.MemberEnd() && member->value.IsNumber()) {
                            attr.info.volume = static_cast<float>(member->value.GetDouble());
                        }
                        member = record.FindMember("loop");
                        if (member != record.MemberEnd() && member->value.IsInt()) {
                            attr.info.loop = member->value.GetInt();
                        }
                    }
                    // The asset description is left empty here because the old source's
                    // description is copied to the result below.
                    const std::string key = createReplacementSource(mainFile, std::string());
                    AVSource* created = key.empty() ? nullptr : mManager->source(key);
                    if (created == nullptr) {
                        outcome.reason = "no source for the file";
                        // When no source can be made, the record's "replaces" list is dropped too.
                        // The other failures, such as a type mismatch, still let that list run.
                        skipReplaces = true;
                    } else {
                        // The result may be the new media itself or another source that stands for
                        // it, so everything meant for the layers is set on result and not on
                        // created.
                        AVSource* result = replaceMediaFile(created, oldSource, attr, nullptr);
                        result->setSizeFromDescription(false);
                        // The description is carried over before the swap; the old source is not
                        // read again after it.
                        result->setConfigJson(oldSource->getConfigJson());
                        swapIn(oldSource, result);
                        // When another source takes the media's place in the swap, the media's own
                        // key is recorded here.
                        if (created->key() != result->key()) mNewSources.push_back(created->key());
                        // Judged by the media and not by the result: a source wrapped around a
                        // file that did not open does not count as applied.
                        outcome.applied = created->isValid();
                        if (!outcome.applied) outcome.reason = "file did not open";
                    }
                }
            } else if (type == 3 && assets[i].sourceType != 6) {
                outcome.reason = "type mismatch";
            } else if (attrObject == nullptr) {
                // The format requires the object: never read a missing one.
                ZELogWarn("Replacement record %d has no \"attr\" object; skipped", mRecord);
                outcome.reason = "no attr object";
            } else {
                // An unknown type gets its own reason only with an attribute object present; type
                // 7 without one has already been reported as "no attr object".
                const TextAttr attr(*attrObject);
                if (type == 2) {
                    replaceTextRecord(oldSource, attr, outcome);
                } else if (type == 3) {
                    outcome.applied = replacePowerText(oldSource, attr, nullptr);
                    if (!outcome.applied) outcome.reason = "no text layer shows it";
                } else {
                    outcome.reason = "unknown type";
                }
            }
            note(outcome);
        } else {
            noteSkip(0, "no template description");
        }
        // This point is also reached without a config, which is how precise entries work on a tree
        // that has no template description.
        if (skipReplaces) continue;
        auto replaces = record.FindMember("replaces");
        if (replaces != record.MemberEnd() && replaces->value.IsArray()) {
            // The index is kept with the list so that the second phase can set mRecord again for
            // its outcomes.
            precise.emplace_back(static_cast<int>(i), &replaces->value);
        }
    }
    for (const auto& list : precise) {
        mRecord = list.first;
        int index = 0;
        for (const auto& entry : list.second->GetArray()) {
            // Invalid entries are counted too, so the index in an outcome matches the position in
            // the JSON list.
            mPrecise = index++;
            preciseReplace(entry);
        }
    }
    // Outcomes noted outside a pass, for instance by a direct call of preciseReplace, then carry
    // -1 for both positions.
    mRecord = -1;
    mPrecise = -1;
}

// Unlike a record, an entry has no default type: one without an integer "type", or one that is not
// an object, stays at 0 and is noted as skipped.
void ReplaceSourceManager2::preciseReplace(const JsonValue& entry) {
    int type = 0;
    if (entry.IsObject()) {
        auto member = entry.FindMember("type");
        if (member != entry.MemberEnd() && member->value.IsInt()) type = member->value.GetInt();
    }
    switch (type) {
        case 1:
            preciseMediaReplace(entry);
            break;
        case 2:
            preciseTextReplace(entry);
            break;
        case 3:
            precisePowerTextReplace(entry);
            break;
        default:
            noteSkip(type, "no valid type");
            break;
    }
}

// --- Shared steps ---

std::string ReplaceSourceManager2::createReplacementSource(const std::string& file,
                                                           const std::string& assetJson) {
    std::string key;
    // sizeof also counts the closing zero, hence the 1 taken off: 15 characters are compared. A
    // file value shorter than the prefix compares as unequal and is treated as a file.
    if (file.compare(0, sizeof(kProviderPrefix) - 1, kProviderPrefix) == 0) {
        std::shared_ptr<BaseVideoSourceProvider> provider =
            mConfig != nullptr ? mConfig->getProviderByKey(file) : nullptr;
        // An unknown provider key fails here and is not tried as a file path.
        if (!provider) return std::string();
        key = mManager->createCustomVideoProviderSource(provider, Unique::GenerateID(), 0.0);
        // mConfig cannot be null at this point, since the provider came from it. The recorded key
        // is what later allows letGoOfSource to remove the source.
        if (!key.empty()) mConfig->customProviderSourceIds().insert(key);
    } else {
        key = mManager->createAVFileSource(file, Unique::GenerateID(), 0.0, assetJson, true);
    }
    return key;
}

void ReplaceSourceManager2::letGoOfSource(AVSource* oldSource) {
    if (oldSource == nullptr) return;
    oldSource->handleSourceRelease(false);
    // Only custom sources that nothing uses any more go on to removal; a source of another kind
    // stays registered.
    if (!oldSource->noneUseThisSource() || oldSource->sourceType() != kAVSourceTypeCustom ||
        mConfig == nullptr) {
        return;
    }
    // Copied first, because the key is still needed while the source it belongs to is being
    // removed.
    const std::string key = oldSource->key();
    // erase returns 0 for a key that createReplacementSource did not record, and such a source is
    // left in place. Erasing in the same step keeps the config's set from holding the key of a
    // removed source.
    if (mConfig->customProviderSourceIds().erase(key) != 0) mManager->removeSource(key, true);
}

// The order matters: until the swap, layers may still show the old source, and with it a fit
// composition that is waiting for release.
void ReplaceSourceManager2::swapIn(AVSource* oldSource, AVSource* result) {
    mManager->replaceAVSource(oldSource, result);
    releasePending();
}

void ReplaceSourceManager2::releasePending() {
    std::vector<ReplaceAdaptCompData> pending;
    // Swapping into a local empties the member before the loop, so an entry is handed on for
    // release once only.
    pending.swap(mPendingRelease);
    for (const ReplaceAdaptCompData& data : pending) ReleaseAdaptCompData(mManager, mConfig, data);
}

// Without a usable inverse the parent is ignored: the point itself becomes the layer's position.
void ReplaceSourceManager2::placeLayerAt(RenderLayer* layer, const Vec2T<float>& point) {
    placeLayer(layer, point, false);
}

bool ReplaceSourceManager2::placeLayerUnderParentAt(RenderLayer* layer, const Vec2T<float>& point) {
    return placeLayer(layer, point, true);
}

// Solves parent * local = translation(point) for the layer's own transform, so local =
// inverse(parent) * translation(point). With a parent at (100, 50) scaled by 2 and the point (300,
// 150), the layer gets position (100, 50) and scale 0.5, and so appears unscaled at the point.
bool ReplaceSourceManager2::placeLayer(RenderLayer* layer, const Vec2T<float>& point,
                                       bool needInverse) {
    if (layer == nullptr) return false;
    Mat4T<float> parent;
    if (RenderLayer* link = layer->linkedLayer()) {
        // The parent is evaluated at this one time. If it is animated, the layer sits on the point
        // at its in point and moves with the parent afterwards.
        const TimeUnit at = layer->layerInPoint();
        // The 2D form is needed in one case only: a 3D parent with a 2D layer.
        parent = (!link->is3D() || layer->is3D())
                     ? link->getWorldAETransformNoCollapse(at, false)
                     : link->getWorldAETransformNoCollapse2d(at, false);
    }
    Mat4T<float> inverse;
    bool invertible = parent.getInverse(inverse);
    // A determinant too small for its reciprocal gives infinite entries.
    for (int i = 0; invertible && i < 16; ++i) invertible = std::isfinite(inverse.data()[i]);
    if (!invertible) {
        // Returns before anything on the layer has changed, which is what placeLayerUnderParentAt
        // promises.
        if (needInverse) return false;
        inverse.setIdentity();
    }
    Mat4T<float> translation;
    translation.translate(point.x, point.y, 0.0f);
    const Mat4T<float> placed = inverse * translation;
    Vec3T<float> position;
    QuaternionT<float> rotation;
    Vec3T<float> scale;
    // Splits the matrix into the parts setTransform takes; the rotation then goes from quaternion
    // through a matrix to XYZ Euler angles.
    placed.decompose(position, rotation, scale);
    Mat4T<float> rotationMatrix;
    rotationMatrix.setWithQuaternion(rotation);
    EulerT<float> euler;
    euler.setWithMat4(rotationMatrix, EulerT<float>::XYZ);
    // Cleared only now, after the last early return, and before setTransform, so that the clearing
    // cannot undo the new values.
    if (layer->transformManager()) layer->transformManager()->clear();
    layer->setTransform(Vec3T<float>(0.0f, 0.0f, 0.0f), position,
                        Vec3T<float>(euler.x * kDegreesPerRadian, euler.y * kDegreesPerRadian,
                                     euler.z * kDegreesPerRadian),
                        scale);
    return true;
}

}  // namespace Tolvane::Core
