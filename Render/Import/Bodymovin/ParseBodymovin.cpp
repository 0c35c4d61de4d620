/*
 * Builds the layer tree of a render manager from an already parsed Bodymovin description. The
 * constructor checks its inputs and the frame rate, then runs the whole build through loadJson.
 * addLayers turns rows into layers through createLayer, which sets the common properties, binds a
 * source and parses the JSON text kept in the row for shapes, masks, effects and styles. A
 * precomposition row leads through assetSource and createComp back into addLayers, so nested
 * compositions are built depth first; mWalk stops cycles and mSourceIds lets layers share an
 * asset's source. Once all layers exist, the compositions and then the manager are told that their
 * content is loaded.
 */
#include "Render/Import/Bodymovin/ParseBodymovin.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Render/Common/DataUri.h"
#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/LayerGroupType.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

// Indexed by the "bm" number of a layer, so order matters: 1 gives multiply, 3 overlay and 16 add.
// BMConvertToZEBlendMode reads it after a range check.
const BlendMode ParseBodymovin::AELayerBlendModes[AELayerBlendModesCount] = {
    kBlendNormal,     kBlendMultiply,   kBlendScreen,    kBlendOverlay,    kBlendDarken,
    kBlendLighten,    kBlendColorDodge, kBlendColorBurn, kBlendHardLight,  kBlendSoftLight,
    kBlendDifference, kBlendExclusion,  kBlendHue,       kBlendSaturation, kBlendColor,
    kBlendLuminosity, kBlendAdd,
};

// Indexed by the "bm" number of a layer style, which is numbered differently from a layer's: 5 is
// multiply here, while the layer table has multiply at 1. Slots without a mode of their own hold
// normal so that the later positions stay right; removing one would shift the modes after it.
const BlendMode ParseBodymovin::AELayerStyleBlendModes[AELayerStyleBlendModesCount] = {
    kBlendNormal,      kBlendNormal,    kBlendNormal,     kBlendNormal,      kBlendDarken,
    kBlendMultiply,    kBlendColorBurn, kBlendLinearBurn, kBlendNormal,      kBlendNormal,
    kBlendLighten,     kBlendScreen,    kBlendColorDodge, kBlendLinearDodge, kBlendNormal,
    kBlendNormal,      kBlendOverlay,   kBlendSoftLight,  kBlendHardLight,   kBlendVividLight,
    kBlendLinearLight, kBlendPinLight,  kBlendHardMix,    kBlendNormal,      kBlendDifference,
    kBlendNormal,      kBlendNormal,    kBlendHue,        kBlendSaturation,  kBlendColor,
    kBlendLuminosity,  kBlendNormal,    kBlendSubtract,   kBlendNormal,
};

namespace {

// Bodymovin layer types.
constexpr int kTypePrecomp = 0;
constexpr int kTypeSolid = 1;
constexpr int kTypeImage = 2;
constexpr int kTypeNull = 3;
constexpr int kTypeShape = 4;
constexpr int kTypeText = 5;
constexpr int kTypeFootage = 9;
constexpr int kTypeCamera = 13;

// Precompositions last as long as any layer that shows them.
constexpr unsigned long kPrecompFrames = 2147483647ul;

// Ties a style item to the engine: name is compared with the item's "nm", registryName is what the
// style manager creates the style from, and members lists the streams to fill.
struct StyleRow {
    const char* name;
    const char* registryName;
    const BMStyleMember* members;
};

const BMStyleMember kColorOverlayMembers[] = {{"c", "solidFill/color"},
                                              {"so", "solidFill/opacity"},
                                              {"bm", "solidFill/mode2"},
                                              {nullptr, nullptr}};
const BMStyleMember kDropShadowMembers[] = {{"c", "dropShadow/color"},
                                            {"o", "dropShadow/opacity"},
                                            {"a", "dropShadow/localLightingAngle"},
                                            {"d", "dropShadow/distance"},
                                            {"s", "dropShadow/blur"},
                                            {"bm", "dropShadow/mode2"},
                                            {nullptr, nullptr}};
const BMStyleMember kStrokeMembers[] = {
    {"c", "frameFX/color"}, {"s", "frameFX/size"}, {nullptr, nullptr}};

// Two names share the drop shadow's registry name and members, so either spelling gives the same
// style. A style whose name is not listed here is skipped by parseLayerStyles.
const StyleRow kStyleRows[] = {
    {"Color Overlay", "solidFill/enabled", kColorOverlayMembers},
    {"Drop Shadow", "dropShadow/enabled", kDropShadowMembers},
    {"\xE6\x8A\x95\xE5\xBD\xB1", "dropShadow/enabled", kDropShadowMembers},
    {"Stroke", "frameFX/enabled", kStrokeMembers},
};

// The mask mode of a "mode" letter, or -1 for another text.
int maskMode(const std::string& letter) {
    // A letter's position is its mode number: "n" gives 0, "a" gives 1 and "f" gives 6. Reordering
    // the letters would change the modes that masks receive.
    static const char kLetters[] = "nasildf";
    if (letter.size() != 1) return -1;
    for (int i = 0; kLetters[i] != '\0'; ++i) {
        if (kLetters[i] == letter[0]) return i;
    }
    return -1;
}

// Turns a frame count into seconds: 48 frames at 24 fps are 2 seconds. The rate must not be 0; the
// constructor and loadJson make sure of that before a layer is built.
TimeUnit seconds(double frames, double fps) { return TimeUnit(frames / fps, fps); }

}  // namespace

BlendMode BMConvertToZEBlendMode(int mode) {
    // Numbers outside the table fall back to normal. This differs from the style table, where an
    // unknown number passes through unchanged. Mode 0 takes the same early return, as its table
    // entry is normal too.
    if (mode < 1 || mode >= ParseBodymovin::AELayerBlendModesCount) return kBlendNormal;
    return ParseBodymovin::AELayerBlendModes[mode];
}

ParseBodymovin::ParseBodymovin(RenderManager* manager, Config* config)
    : mManager(manager), mConfig(config) {
    // With either pointer null the object is left without a reader, and a later loadJson refuses
    // to build.
    if (manager == nullptr || config == nullptr) return;
    // The cast gives null both for a missing utility object and for one of another format, so one
    // test covers the two cases.
    mReader = dynamic_cast<BM_ConfigUtils*>(config->configUtils());
    if (mReader == nullptr) {
        ZELogError("BMParse: error config type");
        return;
    }
    mFrameRate = mReader->getFps();
    // Layer times are divided by this rate. Writing the test as a negation also rejects NaN, for
    // which each comparison is false. The rate is then set to 0 so that a later loadJson call
    // refuses as well.
    if (!(mFrameRate > 0.0) || !std::isfinite(mFrameRate)) {
        ZELogError("BMParse: the frame rate \"fr\" must be a positive number; nothing built");
        mFrameRate = 0.0;
        return;
    }
    mOk = loadJson(std::string());
}

// Builds from the reader that the constructor found; the text argument is ignored. It returns true
// only for the one call that builds the tree.
bool ParseBodymovin::loadJson(const std::string& /*json*/) {
    if (mReader == nullptr || mManager == nullptr || !(mFrameRate > 0.0)) {
        ZELogError("BMParse: no description to build");
        return false;
    }
    if (mLoaded) {
        ZELogWarn("BMParse: the layers are built already; a second build is refused");
        return false;
    }
    // Set before the build starts, so a call made during or after it is refused and layers are not
    // added twice.
    mLoaded = true;
    createMainComp();
    // Notified only after the whole tree stands. Compositions come in the order they were created,
    // an outer one before those nested in it, and the manager comes last.
    for (RenderComp* comp : mComps) comp->contentLoaded();
    mManager->contentLoaded();
    return true;
}

ParseBodymovin::~ParseBodymovin() = default;

void ParseBodymovin::createMainComp() {
    if (mReader == nullptr || mManager == nullptr) return;
    // The manager is itself the main composition, so the top-level rows are added straight to it.
    addLayers(mManager, mReader->layers);
}

void ParseBodymovin::addLayers(RenderComp* comp,
                               const std::vector<std::unique_ptr<BMLayer>>& rows) {
    // The format lists the topmost layer first, and the rows are added from last to first: for A,
    // B, C the layer of C goes in first and that of A last. Empty rows, and rows for which
    // createLayer gives null, are passed over without stopping the rest.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!*it) continue;
        RenderLayer* layer = createLayer(comp, **it);
        if (layer != nullptr) comp->addLayer(layer, false, GroupContent);
    }
}

// The returned pointer still belongs to the reader's asset map, so it must not be deleted or kept
// beyond the reader.
const BMAsset* ParseBodymovin::findAsset(const std::string& id) const {
    if (mReader == nullptr) return nullptr;
    const auto it = mReader->assets.find(id);
    return it == mReader->assets.end() ? nullptr : it->second.get();
}

RenderComp* ParseBodymovin::createComp(const BMLayer& layer, const BMAsset& asset) {
    if (asset.id.empty() || mManager == nullptr) return nullptr;
    auto* comp = new RenderComp(mManager, asset.id);
    // The new composition has to be the one the manager finds under this id. If the lookup gives
    // another or none, for example because the id is taken, the new object is deleted here and its
    // layers are not built.
    if (mManager->comp(asset.id) != comp) {
        ZELogWarn("BMParse: composition '%s' could not be registered; skipped", asset.id.c_str());
        delete comp;
        return nullptr;
    }
    comp->setFrameRate(mFrameRate);
    comp->setCompDuration(kPrecompFrames, false);
    // Each side prefers the layer's size and falls back to the asset's. A layer of 0 x 200 with an
    // asset of 640 x 360 gives 640 x 200. If either side is still not positive, both are taken
    // from the main composition, so sizes of different origin are not mixed at that step.
    int width = layer.w > 0 ? layer.w : asset.w;
    int height = layer.h > 0 ? layer.h : asset.h;
    if (width <= 0 || height <= 0) {
        width = mManager->compWidth(false);
        height = mManager->compHeight(false);
    }
    comp->setCompSize(width, height);
    // Recorded before its layers are added, because adding them can create further compositions
    // that must follow it in the list.
    mComps.push_back(comp);
    addLayers(comp, asset.layers);
    return comp;
}

std::string ParseBodymovin::assetSource(const BMLayer& row, const BMAsset& asset) {
    // One source serves all layers that refer to the same asset. The first layer to show a
    // precomposition therefore also decides its size. An empty id is cached for failed media too,
    // so a broken file is tried and reported once, not for each layer.
    const auto cached = mSourceIds.find(asset.id);
    if (cached != mSourceIds.end()) return cached->second;
    std::string id;
    if (row.ty == kTypePrecomp) {
        // A precomposition that shows itself, directly or through others, is not entered again.
        if (!mWalk.enter(&asset, asset.id)) return std::string();
        // The leave call follows at once, before the result is looked at, so that a failed
        // composition does not stay on the walk and block later layers that show it. When enter
        // refuses, there is nothing to leave.
        RenderComp* comp = createComp(row, asset);
        mWalk.leave();
        // This return skips the cache, so another layer that refers to the same asset will try
        // again.
        if (comp == nullptr) return std::string();
        id = mManager->createCompSource(comp, asset.id, std::string());
    } else if (DataUri::IsDataUri(asset.p)) {
        // An embedded image: decoded from memory by the image decoder, never through a file.
        std::vector<unsigned char> bytes;
        std::string problem;
        if (DataUri::DecodeImage(asset.p, bytes, problem)) {
            id = mManager->createImageSourceFromMemory(reinterpret_cast<const char*>(bytes.data()),
                                                       bytes.size(),
                                                       "avfile_" + Unique::GenerateID(), "");
            // Bytes the decoder cannot read (its log line says why) make no source.
            const AVSource* made = id.empty() ? nullptr : mManager->source(id);
            if (made != nullptr && !made->isValid()) {
                mManager->removeSource(id, true);
                id.clear();
            }
        } else {
            ZELogWarn(
                "BMParse: the embedded image of asset '%s' is refused (%s); its layers show "
                "nothing",
                asset.id.c_str(), problem.c_str());
        }
    } else {
        const std::string path = mConfig->resolver().resolveBodymovinAsset(asset.u, asset.p);
        if (path.empty()) {
            ZELogWarn("BMParse: asset '%s' has no usable file; its layers show nothing",
                      asset.id.c_str());
        } else {
            id = mManager->createAVFileSource(path, "avfile_" + Unique::GenerateID(), 0.0,
                                              std::string(), true);
        }
    }
    if (row.ty != kTypePrecomp) {
        // A medium that could not be made or read leaves its layers empty: noted for the
        // application's summary, by its file name or (embedded) its id.
        const AVSource* made = id.empty() ? nullptr : mManager->source(id);
        if (made == nullptr || !made->isValid())
            mManager->noteMissingMedia(
                DataUri::IsDataUri(asset.p) || asset.p.empty() ? asset.id : asset.u + asset.p);
    }
    // Stored even when empty, which is what keeps failed media from being loaded again.
    mSourceIds[asset.id] = id;
    return id;
}

// Makes the layer for one row, or gives null when the type is not handled, the asset is unknown or
// a precomposition has no source. Each type sets its common properties through updateRenderLayer;
// those that leave the switch by break then share the matte, blend, mask and style steps at the
// end.
RenderLayer* ParseBodymovin::createLayer(RenderComp* parent, const BMLayer& row) {
    if (parent == nullptr) return nullptr;
    RenderAVLayer* avLayer = nullptr;
    switch (row.ty) {
        case kTypePrecomp:
        case kTypeImage:
        case kTypeFootage: {
            const BMAsset* asset = findAsset(row.refId);
            if (asset == nullptr) return nullptr;
            const std::string source = assetSource(row, *asset);
            // A precomposition without a source makes no layer at all. An image or footage layer
            // is still made and only lacks its picture, so other layers can go on using it as a
            // parent.
            if (row.ty == kTypePrecomp && source.empty()) return nullptr;
            avLayer = new RenderAVLayer(parent);
            updateRenderLayer(avLayer, row);
            if (!source.empty()) avLayer->setSourceID(source, true);
            break;
        }
        case kTypeSolid: {
            avLayer = new RenderAVLayer(parent);
            updateRenderLayer(avLayer, row);
            // Solids bypass the asset cache: each layer gets a source under a fresh id, even when
            // colour and size are equal.
            const std::string source =
                mManager->createSolidSource(ColorT<float>(row.sc), row.sw, row.sh,
                                            "color_" + Unique::GenerateID(), std::string());
            if (!source.empty()) avLayer->setSourceID(source, true);
            break;
        }
        case kTypeNull:
            avLayer = new RenderAdjustmentLayer(parent);
            updateRenderLayer(avLayer, row);
            break;
        case kTypeShape: {
            auto* shape = new RenderShapeLayer(parent);
            avLayer = shape;
            updateRenderLayer(avLayer, row);
            if (!row.shapes.empty()) parseShape(shape, shape->rootShapeGroup(), row.shapes);
            break;
        }
        case kTypeText: {
            // The layer makes and binds its own text source.
            auto* text = new RenderTextLayer(parent);
            avLayer = text;
            updateRenderLayer(avLayer, row);
            if (!row.t.empty()) parseText(text, text->provider(), row.t);
            break;
        }
        case kTypeCamera: {
            auto* camera = new RenderCameraLayer(parent);
            updateRenderLayer(camera, row);
            if (!row.pe.empty()) parseCameraZoom(camera, row.pe);
            // Returns past the shared steps below, which need a RenderAVLayer, so a camera gets no
            // matte type, blend mode, masks or styles.
            return camera;
        }
        default:
            return nullptr;
    }
    avLayer->setMatteType(row.tt);
    avLayer->setBlendMode(BMConvertToZEBlendMode(row.bm));
    if (!row.masksProperties.empty()) parseMaskData(avLayer, row.masksProperties);
    if (!row.sy.empty()) parseLayerStyles(avLayer, row.sy);
    return avLayer;
}

void ParseBodymovin::updateRenderLayer(RenderLayer* layer, const BMLayer& row) {
    if (layer == nullptr) return;
    // The row's index written as text is the id that other rows name as their parent: "ind" 3
    // becomes "3", and a row with parent 3 links to "3". The link is by id and needs no pointer to
    // the parent here. A parent of -1 means there is none.
    layer->setLayerId(std::to_string(row.ind));
    // A stretch of 0 would stop the layer's time (and divide by it); the format's default is 1.
    layer->setStretch(row.sr != 0.0 && std::isfinite(row.sr) ? row.sr : 1.0);
    if (row.parent != -1) layer->setLinkedLayerID(std::to_string(row.parent));
    if (row.ddd == 1) layer->addLayerFlags(RenderLayer::kFlag3D);
    if (row.ao == 1) layer->addLayerFlags(RenderLayer::kFlagAutoOrient);
    // Effects and layer styles apply only to layers that carry this flag.
    layer->addLayerFlags(RenderLayer::kFlagEffects);
    // Row times are frames. At 24 fps, an "ip" of 24 and an "op" of 72 give an in point of 1
    // second and a duration of 2 seconds. An "op" at or before "ip" gives a duration of 0, not a
    // negative one. Keep these and the stretch ahead of the parsers below, since key times are
    // converted to the layer's own time.
    layer->setLayerStartTime(seconds(row.st, mFrameRate));
    layer->setLayerInPoint(seconds(row.ip, mFrameRate));
    layer->setLayerDuration(seconds(row.op > row.ip ? row.op - row.ip : 0.0, mFrameRate));
    if (!row.ks.empty()) parseTransformData(layer, row.ks);
    if (!row.ef.empty()) parseEffects(layer, row.ef);
    if (!row.tm.empty()) {
        parseTimeRemap(layer, row.tm);
        layer->addLayerFlags(RenderLayer::kFlagTimeRemap);
    }
    // A track matte and a hidden layer are not drawn by themselves; they still serve as matte
    // or parent.
    if (row.td == 1 || row.hd) layer->removeLayerFlags(RenderLayer::kFlagEnabled);
}

// Routes each member of the transform object to its stream by key. Text that is not a JSON object
// changes nothing, and members that are not objects are skipped, so the transform keeps its
// defaults for them.
void ParseBodymovin::parseTransformData(RenderLayer* layer, const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !layer->transformManager() || !JsonReader::ParseObject(json, doc)) {
        return;
    }
    TransformManager& transform = *layer->transformManager();
    for (const auto& member : doc.GetObject()) {
        if (!member.value.IsObject()) continue;
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "a") {
            BMSetStreamValue(value, transform.anchorStream(), layer);
        } else if (key == "p") {
            bool separate = false;
            // Inside "p", "s" is a flag that splits the position into one property per axis; the
            // "s" of the transform itself is the scale. When the flag is missing, separate stays
            // false and "p" is read as one vector property.
            JsonReader::GetBool(value, "s", separate);
            if (separate) {
                transform.setSeparatePosition(true);
                if (const JsonValue* x = JsonReader::GetObject(value, "x")) {
                    BMSetStreamValue(*x, transform.xPositionStream(), layer);
                }
                if (const JsonValue* y = JsonReader::GetObject(value, "y")) {
                    BMSetStreamValue(*y, transform.yPositionStream(), layer);
                }
            } else {
                BMSetStreamValue(value, transform.positionStream(), layer);
            }
        } else if (key == "s") {
            BMSetStreamValue(value, transform.scaleStream(), layer);
        } else if (key == "r" || key == "rz") {
            BMSetStreamValue(value, transform.zRotationStream(), layer);
        } else if (key == "rx") {
            BMSetStreamValue(value, transform.xRotationStream(), layer);
        } else if (key == "ry") {
            BMSetStreamValue(value, transform.yRotationStream(), layer);
        } else if (key == "or") {
            BMSetStreamValue(value, transform.orientationStream(), layer);
        } else if (key == "o") {
            BMSetStreamValue(value, transform.opacityStream(), layer);
        }
    }
}

void ParseBodymovin::parseTimeRemap(RenderLayer* layer, const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !JsonReader::ParseObject(json, doc)) return;
    // The document root is itself the animatable property, with "k" at its top level, so it goes
    // to the stream reader directly.
    BMSetStreamValue(doc, layer->timeRemapStream(), layer);
}

void ParseBodymovin::parseCameraZoom(RenderCameraLayer* camera, const std::string& json) {
    JsonDocument doc;
    if (camera == nullptr || !JsonReader::ParseObject(json, doc)) return;
    BMSetStreamValue(doc, camera->zoomStream(), camera);
}

void ParseBodymovin::parseShape(RenderLayer* layer, const std::shared_ptr<PLGroup>& root,
                                const std::string& json) {
    JsonDocument doc;
    // The items are the top-level array. A null root or text that is not an array leaves the layer
    // without shapes.
    if (!root || !JsonReader::ParseArray(json, doc)) return;
    BMParseShapeGroup(root, doc, layer);
}

void ParseBodymovin::parseEffects(RenderLayer* layer, const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !JsonReader::ParseArray(json, doc)) return;
    for (const JsonValue& item : doc.GetArray()) {
        // One past the table's count is enough for the tree to be refused when it is weighed.
        if (layer->carriesTooManyEffects()) break;
        std::string matchName;
        // An item without a match name is skipped silently, while one whose name the manager does
        // not know is logged below. Neither stops the remaining effects.
        if (!item.IsObject() || !JsonReader::GetString(item, "mn", matchName)) continue;
        RenderEffect* effect = RenderEffectManager::createEffect(matchName, layer);
        if (effect == nullptr) {
            ZELogWarn("Unsupported effect: '%s'", matchName.c_str());
            continue;
        }
        BMParseEffectItem(effect, item, layer);
        // The effect is filled before it is offered to the layer. When addEffect returns false the
        // layer has not taken it, so it is deleted here; after true it must not be touched as
        // owned.
        if (!layer->addEffect(effect)) delete effect;
    }
}

void ParseBodymovin::parseMaskData(RenderAVLayer* layer, const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !layer->maskGroup() || !JsonReader::ParseArray(json, doc)) return;
    for (const JsonValue& item : doc.GetArray()) {
        // One past the table's count is enough for the tree to be refused when it is weighed.
        if (layer->maskGroup()->carriesTooManyMasks()) break;
        // A mask needs its path object "pt"; an item without one is dropped together with its
        // opacity, offset and mode.
        const JsonValue* shape = item.IsObject() ? JsonReader::GetObject(item, "pt") : nullptr;
        if (shape == nullptr) continue;
        auto mask = std::make_shared<MaskPath>();
        BMParsePoint(mask, *shape, layer);
        // The group and this function share the mask, so the settings made below still reach it
        // after it has been added.
        layer->maskGroup()->addMask(mask);
        if (const JsonValue* opacity = JsonReader::GetObject(item, "o")) {
            BMSetStreamValue(*opacity,
                             mask->streamGroup()->getKeyframeStreamByMatchName("ADBE Mask Opacity"),
                             layer);
        }
        if (const JsonValue* offset = JsonReader::GetObject(item, "x")) {
            BMSetStreamValue(*offset,
                             mask->streamGroup()->getKeyframeStreamByMatchName("ADBE Mask Offset"),
                             layer);
        }
        bool inverted = false;
        if (JsonReader::GetBool(item, "inv", inverted)) mask->setInverse(inverted);
        std::string mode;
        // Only a one-letter mode from the known set is applied. Anything else, such as "add",
        // gives -1 and leaves the mask's initial mode in place.
        if (JsonReader::GetString(item, "mode", mode) && maskMode(mode) >= 0) {
            mask->setMaskMode(maskMode(mode));
        }
    }
}

void ParseBodymovin::parseLayerStyles(RenderAVLayer* layer, const std::string& json) {
    JsonDocument doc;
    if (layer == nullptr || !JsonReader::ParseArray(json, doc)) return;
    // Styles use their own blend numbering, so this table is passed along and not the one used for
    // layers.
    const BMBlendTable table{AELayerStyleBlendModes, AELayerStyleBlendModesCount};
    for (const JsonValue& item : doc.GetArray()) {
        if (!item.IsObject()) continue;
        std::string name;
        // A missing name leaves the string empty, which matches no row, so the item is skipped.
        JsonReader::GetString(item, "nm", name);
        const StyleRow* row = nullptr;
        for (const StyleRow& candidate : kStyleRows) {
            if (name == candidate.name) row = &candidate;
        }
        if (row == nullptr) continue;
        RenderLayerStyle* created =
            RenderLayerStyleManager::createLayerStyle(row->registryName, layer);
        if (created == nullptr) continue;
        // Ownership is taken at once, so the style is freed if it is not kept by the layer. Its
        // streams are filled before the layer receives it.
        std::shared_ptr<RenderLayerStyle> style(created);
        BMParseLayerStyle(style.get(), item, layer, row->members, table);
        layer->addLayerStyle(style);
    }
}

}  // namespace Tolvane::Core
